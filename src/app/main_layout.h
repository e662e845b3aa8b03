#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's controls stand for a given outer window size. The window is designed for an
// outer size of 586 x 375 (client 578 x 341); both lookup panes take half of any extra width each and
// all of any extra height, the button panel stays between them, and what sits under the lists moves
// with their bottom edge.
namespace main_layout {

// The frame and title bar of the designed window. Qt reports the client size, and window managers
// differ in their frames, so the outer size is always derived with these figures; the smallest window
// then gives exactly the designed layout whatever window manager runs.
inline constexpr int kFrameWidth = 8;
inline constexpr int kFrameHeight = 34;
inline constexpr QSize kMinimumOuterSize(586, 375);
inline constexpr QSize kMinimumClientSize(586 - kFrameWidth, 375 - kFrameHeight);

inline QSize outerSize(QSize clientSize)
{
    return clientSize + QSize(kFrameWidth, kFrameHeight);
}

struct Geometry
{
    QRect comboBox1;
    QRect comboBox2;
    QRect panel1;
    QRect doRovuLabel1;
    QRect doRovuLabel2;
    // The four captions are sized to their text: only their top-left corner is laid out.
    QPoint label1;
    QPoint label2;
    QPoint label3;
    QPoint label4;
    QRect labelCZ1;
    QRect labelRUD1;
    QRect labelRUD2;
    QRect labelCZ2;
    QRect lbSpeedButton5;
    int statusPanel0Width = 0;
};

// The layout for outer width w and outer height h (frame and title bar included).
Geometry forOuterSize(int w, int h);

} // namespace main_layout
