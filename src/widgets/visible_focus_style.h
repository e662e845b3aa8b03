#pragma once

#include <QProxyStyle>

// The desktop's own style, with the keyboard focus always in sight: wherever the focus is, a frame
// shows it, whether the focus came by a key, a click or because a window opened with it there. Styles
// tend to draw focus rectangles only after a key has moved the focus, and some draw nothing for a
// focused list or memo, so a dialog that opens with the focus on its tabs would not show where typing
// goes.
//
// - Focus rectangles (the current tab, a check box, the current row of a list, a link) are dotted, in
//   black or white, whichever stands out from what lies beneath them.
// - The frame of a focused edit, list, memo or tree gets a ring in the selection colour (in the text
//   colour where that would not stand out).
class VisibleFocusStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Wraps a new instance of the style named baseStyle (QStyle::name()), or the desktop's default
    // style when there is no style of that name.
    explicit VisibleFocusStyle(const QString &baseStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};

// Makes the application's style show the focus, keeping the style the desktop (or the user) chose
// underneath. Every window of the program calls it; after the first, it does nothing until someone
// sets another application style.
void useVisibleFocusStyle();
