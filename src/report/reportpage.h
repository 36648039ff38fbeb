#pragma once

// Generated pages: immutable lists of device-independent primitives in
// tenths of a millimetre from the paper's top-left corner, in drawing order.
// They are laid out once and only painted afterwards, on any device.

#include "reportdefinition.h"

#include <QRectF>
#include <QString>
#include <vector>

class QIODevice;

namespace report
{

struct Primitive {
    enum class Kind : quint8 {
        Fill,  // a filled rectangle: a band's colour
        Frame, // an outline, dashed: the band edges of the layout drawing
        Text,
    };
    // The small members together, as a report holds a hundred of these a page.
    Kind kind = Kind::Text;
    bool wordWrap = false;
    bool whiteBackground = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QRectF rect;   // tenths of a millimetre
    QColor colour; // fill or outline colour; text colour is the font's
    QString text;
    ReportFont font;
    QString name; // the item or band it came from, for finding it again

    friend bool operator==(const Primitive &, const Primitive &) = default;
};

struct ReportPage {
    QSizeF size; // the paper as printed, orientation applied
    std::vector<Primitive> primitives;

    // The texts drawn by the named item, in drawing order.
    std::vector<const Primitive *> byName(const QString &name) const;
    const Primitive *first(const QString &name) const;

    friend bool operator==(const ReportPage &, const ReportPage &) = default;
};

struct ReportPages {
    PageSetup setup; // how to put them on paper
    std::vector<ReportPage> pages;

    int count() const { return int(pages.size()); }

    // Our own file format: a magic word, a version and the primitives as a
    // QDataStream. read() throws TbError on a file that is not one of ours.
    void write(QIODevice *device) const;
    static ReportPages read(QIODevice *device);
    void save(const QString &path) const;
    static ReportPages load(const QString &path);

    friend bool operator==(const ReportPages &, const ReportPages &) = default;
};

} // namespace report
