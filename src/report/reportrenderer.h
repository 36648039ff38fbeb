#pragma once

#include "reportpage.h"

#include <QFont>
#include <memory>
#include <vector>

class QPainter;

namespace report
{

// Texts are laid out and drawn in hundredths of a millimetre, fine enough
// that the font's size is exact to well under a percent on every device.
constexpr double UnitsPerTenth = 10.0;

// The QFont that draws `font` when one painter unit is a hundredth of a mm.
QFont layoutFont(const ReportFont &font);

// The size of `text` in tenths of a millimetre; with wrap, broken into words
// at maxWidth (tenths).
QSizeF measureText(const QString &text, const ReportFont &font, bool wrap = false, double maxWidth = 0);

// measureText() for one report's run: each font is made once and each text's
// size remembered, as a report measures the same few fonts and, row after
// row, mostly the same texts. It also keeps the first copy of each text it
// measured and puts it in place of every equal text measured later, so the
// pages hold each distinct text once however often it is printed.
class TextMeasures
{
  public:
    TextMeasures();
    ~TextMeasures();
    TextMeasures(const TextMeasures &) = delete;
    TextMeasures &operator=(const TextMeasures &) = delete;

    // As measureText(text, font, wrap, maxWidth); the text is replaced by
    // the copy kept of it.
    QSizeF measure(QString &text, const ReportFont &font, bool wrap = false, double maxWidth = 0);

  private:
    struct Face;
    Face &face(const ReportFont &font);

    std::vector<std::unique_ptr<Face>> m_faces;
    Face *m_last = nullptr;
};

// Paints the page's primitives with the paper's top-left corner at the
// painter's origin, pixelsPerMm device pixels to the millimetre. The paper
// itself is not painted; the painter's state is left as found.
void renderPage(QPainter &painter, const ReportPage &page, double pixelsPerMm);

} // namespace report
