#pragma once

class QWidget;

// Where a window opens the first time it is shown: wholly inside its screen's
// free area (frame included), at least as large as its controls need and no
// larger than that area. Only the first show is placed; afterwards a window
// keeps the place and size the user gave it.
namespace WindowPlacement
{
enum class Place {
    Centred,  // in the middle of the desktop
    Cascaded, // under the main menu bar, a step down and right of the last one placed so
};

// Places the window this way when it is first shown.
void manage(QWidget *window, Place place);

} // namespace WindowPlacement
