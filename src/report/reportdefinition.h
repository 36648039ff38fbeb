#pragma once

// A banded report as plain data: the paper, the report font and the bands with
// their items. Every length is in tenths of a millimetre, as the report
// settings store them; the generator rounds to whole tenths as it places
// things, so fractions (10.58 mm is 105.8) are kept here as designed.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace report
{

// Millimetres as the tenths the definition counts in: mm(10.58) == 105.8.
constexpr double mm(double millimetres)
{
    return millimetres * 10.0;
}

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor colour = Qt::black;

    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup {
    // The sheet as it comes from the tray (portrait); landscape turns it.
    double paperWidth = 2159;
    double paperHeight = 2794;
    Orientation orientation = Orientation::Portrait;
    double marginTop = 100;
    double marginBottom = 100;
    double marginLeft = 100;
    double marginRight = 100;
    int copies = 1;

    double width() const { return orientation == Orientation::Portrait ? paperWidth : paperHeight; }
    double height() const { return orientation == Orientation::Portrait ? paperHeight : paperWidth; }
    double bandWidth() const { return width() - marginLeft - marginRight; }

    friend bool operator==(const PageSetup &, const PageSetup &) = default;
};

enum class ItemKind {
    Text,        // the item's fixed text
    Field,       // display text of the field named by `text` in the band's dataset
    DateTime,    // the current date and time
    DetailCount, // the number of rows of the report's dataset
};

struct ReportItem {
    QString name; // QRLabel1, QRDBText2, QRSysData1 ...
    ItemKind kind = ItemKind::Text;
    QString text;    // fixed text, or the field name
    double left = 0; // from the band's top-left corner (page items: the paper's)
    double top = 0;
    std::optional<ReportFont> font; // none: the report font
    Qt::Alignment alignment = Qt::AlignLeft;
    bool autoSize = true;  // the width follows the text
    double width = 0;      // used when not autoSize
    bool wordWrap = false; // wraps at the width (autoSize: at the band's right edge)
    bool whiteBackground = true;
    bool omitMidnightTime = false; // DateTime: a time of exactly 00:00:00 is left out
};

enum class BandKind { Title, ColumnHeader, Detail, SubDetail, Summary };

struct ReportBand {
    QString name; // QRBand1, QRSubDetail1 ...
    BandKind kind = BandKind::Detail;
    double height = mm(10.58);
    QColor colour = Qt::white;
    std::vector<ReportItem> items;
};

struct ReportDefinition {
    PageSetup page;
    ReportFont font;
    bool printIfEmpty = true;
    // In any order; the generator picks each kind where it belongs. Sub-detail
    // bands print after the detail band in the order listed.
    std::vector<ReportBand> bands;
    // Placed on the paper itself, drawn when a page ends.
    std::vector<ReportItem> pageItems;

    const ReportBand *band(BandKind kind) const
    {
        for (const ReportBand &b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
};

} // namespace report
