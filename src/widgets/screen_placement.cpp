#include "widgets/screen_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace screen_placement {

namespace {

// How much of a window stays on the area whatever its stored position: enough of the title bar to
// take hold of it with the pointer and drag the window back.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 40;

// One axis: the extent is brought between the minimum and the room there is (the minimum wins); the
// start may let the window stand out past the end of the room (and, where allowed, the beginning) as
// long as reach pixels of it stay inside.
void clampAxis(
    int &start, int &extent, int roomStart, int roomExtent, int minimum, int reach, bool mayStandOutBefore)
{
    extent = std::clamp(extent, minimum, std::max(minimum, roomExtent));
    const int kept = std::min(extent, reach);
    const qint64 firstStart = mayStandOutBefore ? qint64(roomStart) - (extent - kept) : qint64(roomStart);
    const qint64 lastStart = std::max<qint64>(roomStart, qint64(roomStart) + roomExtent - kept);
    start = int(std::clamp<qint64>(start, firstStart, lastStart));
}

} // namespace

Placement clampedToArea(QPoint position, QSize size, const QRect &area, QSize minimum)
{
    if (area.isEmpty()) {
        // No screen to measure against: only the size is kept within what a window can have.
        return { position,
            QSize(std::clamp(size.width(), minimum.width(), std::max(minimum.width(), QWIDGETSIZE_MAX)),
                std::clamp(size.height(), minimum.height(), std::max(minimum.height(), QWIDGETSIZE_MAX))) };
    }
    int left = position.x();
    int top = position.y();
    int width = size.width();
    int height = size.height();
    clampAxis(left, width, area.left(), area.width(), minimum.width(), kReachableWidth, true);
    // The title bar is at the top: the window never stands out above the area.
    clampAxis(top, height, area.top(), area.height(), minimum.height(), kReachableHeight, false);
    return { QPoint(left, top), QSize(width, height) };
}

QRect availableAreaAt(QPoint position)
{
    QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace screen_placement
