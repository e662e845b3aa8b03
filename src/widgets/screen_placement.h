#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a restored window may stand: on the usable area of a screen (without panels and docks), no
// larger than that area and never smaller than the window's designed minimum, its top edge on the area
// and enough of its title bar on it to drag it. The same rule serves when a placement is stored, so
// what data.ini holds is restored exactly. The stored numbers come from data.ini and may be anything a hand
// or another program wrote there.
namespace screen_placement {

struct Placement
{
    QPoint position;
    QSize size;
};

// Moves and shrinks a window's outer frame (position and size as stored, any 32-bit values) onto
// area. A minimum larger than the area wins over the area; the window then starts at the area's top
// edge, so its title bar is still on the screen.
Placement clampedToArea(QPoint position, QSize size, const QRect &area, QSize minimum);

// The usable area of the screen that holds position (the top-left corner of a window), or of the
// primary screen when no screen holds it.
QRect availableAreaAt(QPoint position);

} // namespace screen_placement
