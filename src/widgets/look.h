#pragma once

#include <QColor>
#include <QFont>

// The look shared by every window of the program.
namespace look {

// #ECE9D8, RGB(236, 233, 216): windows, panels and the status bar.
inline QColor windowColor()
{
    return QColor(236, 233, 216);
}
// #FFFF00: tooltips.
inline QColor tooltipColor()
{
    return QColor(255, 255, 0);
}
inline QColor green()
{
    return QColor(0, 128, 0);
}
inline QColor blue()
{
    return QColor(0, 0, 255);
}
inline QColor maroon()
{
    return QColor(128, 0, 0);
}
inline QColor navy()
{
    return QColor(0, 0, 128);
}

// Colours of the two kinds of flat picture buttons.
// #BCDA24, RGB(188, 218, 36): action button pressed.
inline QColor actionDownColor()
{
    return QColor(188, 218, 36);
}
// #E4F68C, RGB(228, 246, 140): action button under the pointer.
inline QColor actionHotColor()
{
    return QColor(228, 246, 140);
}
// #8492B5, RGB(132, 146, 181): plain button pressed.
inline QColor plainDownColor()
{
    return QColor(132, 146, 181);
}
// #D6D3DE, RGB(214, 211, 222): plain button under the pointer.
inline QColor plainHotColor()
{
    return QColor(214, 211, 222);
}

// "MS Sans Serif" 8 points, 11 pixels high; a sans-serif face of the same pixel size where that face is
// missing, so that every text fits the box it was designed for.
QFont windowFont();
} // namespace look

class QLabel;
class QPalette;
class QWidget;
namespace look {
// The designed light palette: the window colour with black text, white edits and lists with black
// text, the yellow hints. Each face comes with its own text colour, whatever the desktop's theme.
QPalette windowPalette();

// Applies the window palette and the window font to a window, and makes sure that the focus shows
// wherever it is (see VisibleFocusStyle).
void applyWindowLook(QWidget *window);

// A label of fixed size was laid out for "MS Sans Serif"; a wider face standing in for it would cut off
// the end of its text (the last line of a word-wrapped label). So the label's font, starting from the
// window font's size, gets a little smaller until all of the text fits (down to 8 pixels). Call it again
// after changing the text.
void fitText(QLabel *label);
} // namespace look
