#include "reportrenderer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace report
{

QFont layoutFont(const ReportFont &font)
{
    QFont f(font.family);
    // 1 pt = 25.4 / 72 mm; in hundredths of a millimetre.
    f.setPixelSize(qMax(1, qRound(font.pointSize * 2540.0 / 72.0)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Unhinted outlines keep the advances the same at every resolution, so
    // the measured width is the drawn width on screen, paper and PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QSizeF measureText(const QString &text, const ReportFont &font, bool wrap, double maxWidth)
{
    const QFontMetricsF fm(layoutFont(font));
    if (wrap && maxWidth > 0) {
        const QRectF r = fm.boundingRect(QRectF(0, 0, maxWidth * UnitsPerTenth, 1e9),
                                         Qt::AlignLeft | Qt::TextWordWrap, text);
        return QSizeF(r.width(), r.height()) / UnitsPerTenth;
    }
    return QSizeF(fm.horizontalAdvance(text), fm.height()) / UnitsPerTenth;
}

void renderPage(QPainter &painter, const ReportPage &page, double pixelsPerMm)
{
    painter.save();
    const double s = pixelsPerMm / 10.0 / UnitsPerTenth;
    painter.scale(s, s);
    const auto units = [](const QRectF &tenths) {
        return QRectF(tenths.topLeft() * UnitsPerTenth, tenths.size() * UnitsPerTenth);
    };
    for (const Primitive &p : page.primitives) {
        const QRectF r = units(p.rect);
        switch (p.kind) {
        case Primitive::Kind::Fill:
            painter.fillRect(r, p.colour);
            break;
        case Primitive::Kind::Frame: {
            QPen pen(p.colour, 0, Qt::DashLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case Primitive::Kind::Text: {
            if (p.whiteBackground)
                painter.fillRect(r, Qt::white);
            painter.save();
            // The text stays inside its item, which fits it unless it was cut
            // at a band's edge; a tenth of a millimetre spares the glyphs' ink.
            painter.setClipRect(r.adjusted(-UnitsPerTenth, -UnitsPerTenth, UnitsPerTenth, UnitsPerTenth),
                                Qt::IntersectClip);
            painter.setFont(layoutFont(p.font));
            painter.setPen(p.font.colour);
            painter.drawText(
                r, int(p.alignment) | Qt::TextDontClip | (p.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                p.text);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

} // namespace report
