#pragma once

#include "dbnavigator.h"

#include <QIcon>

class QPainter;

namespace NavigatorIcons
{
// The button's glyph, drawn at whatever pixel size is asked for, so it stays
// sharp at any size and device pixel ratio.
QIcon icon(DBNavigator::Button b);
// Draws the glyph into a square; disabled glyphs are grey.
void paint(QPainter *p, const QRect &rect, DBNavigator::Button b, bool enabled);
} // namespace NavigatorIcons
