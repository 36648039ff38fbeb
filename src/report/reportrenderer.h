#pragma once

#include "reportpage.h"

#include <QFont>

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

// Paints the page's primitives with the paper's top-left corner at the
// painter's origin, pixelsPerMm device pixels to the millimetre. The paper
// itself is not painted; the painter's state is left as found.
void renderPage(QPainter &painter, const ReportPage &page, double pixelsPerMm);

} // namespace report
