#include "widgets/visible_focus_style.h"

#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace {

// Black on light faces, white on dark ones.
QColor standingOutFrom(const QColor &face)
{
    return face.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// Relative luminance as accessibility guidelines define it, for telling whether two colours differ
// enough to be told apart.
double luminance(const QColor &color)
{
    const auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ringColor(const QPalette &palette)
{
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor face = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // Three to one is what a part of a control needs to be seen.
    if (contrast(highlight, face) >= 3 && contrast(highlight, base) >= 3)
        return highlight;
    return contrast(palette.color(QPalette::WindowText), face)
            >= contrast(palette.color(QPalette::Text), face)
        ? palette.color(QPalette::WindowText)
        : palette.color(QPalette::Text);
}

// Two pixels inside the edge of the frame of a focused control, over whatever the style drew there.
void drawRing(const QStyleOption *option, QPainter *painter)
{
    if (!(option->state & QStyle::State_HasFocus) || !(option->state & QStyle::State_Enabled)
        || option->rect.width() < 6 || option->rect.height() < 6)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    QPen pen(ringColor(option->palette), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
    painter->restore();
}

void drawFocusRect(const QStyleOption *option, QPainter *painter)
{
    QColor face = option->palette.color(QPalette::Window);
    if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
        focus && focus->backgroundColor.isValid())
        face = focus->backgroundColor;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    // Every other pixel, as the classic focus rectangle.
    QPen pen(standingOutFrom(face), 1, Qt::CustomDashLine);
    pen.setDashPattern({ 1, 1 });
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

VisibleFocusStyle::VisibleFocusStyle(const QString &baseStyle)
    : QProxyStyle(QStyleFactory::create(baseStyle))
{
    // Frames are not always drawn anew when the focus comes or goes; the two widgets it moves
    // between are.
    if (qApp) {
        connect(qApp, &QApplication::focusChanged, this, [](QWidget *old, QWidget *now) {
            for (QWidget *widget : { old, now }) {
                if (widget)
                    widget->update();
            }
        });
    }
}

void VisibleFocusStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        drawFocusRect(option, painter);
        return;
    case PE_FrameLineEdit:
    case PE_PanelLineEdit:
    case PE_Frame:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A line edit inside a combo box or a spin box is framed by its owner.
        if (!(widget && widget->parentWidget() && element != PE_Frame
                && (widget->parentWidget()->inherits("QComboBox")
                    || widget->parentWidget()->inherits("QAbstractSpinBox"))))
            drawRing(option, painter);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void VisibleFocusStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_ShapedFrame) {
        drawRing(option, painter);
    } else if (element == CE_TabBarTabLabel && widget && widget->hasFocus()
        && (option->state & State_Selected)) {
        // The current tab of a focused tab bar: its caption is framed.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        focus.rect = proxy()->subElementRect(SE_TabBarTabText, option, widget).adjusted(-2, 0, 2, 0)
            & option->rect.adjusted(1, 1, -1, -1);
        focus.backgroundColor = option->palette.color(QPalette::Window);
        drawFocusRect(&focus, painter);
    } else if (element == CE_PushButton && (option->state & State_HasFocus)) {
        // A focused push button frames its caption, also where the style shows the focus only after a
        // key has moved it.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        focus.rect = proxy()->subElementRect(SE_PushButtonFocusRect, option, widget);
        focus.backgroundColor = option->palette.color(QPalette::Button);
        drawFocusRect(&focus, painter);
    }
}

void useVisibleFocusStyle()
{
    QStyle *current = QApplication::style();
    if (!current || qobject_cast<VisibleFocusStyle *>(current))
        return;
    // A fresh instance of the same style goes underneath: the application deletes the style it
    // replaces.
    QApplication::setStyle(new VisibleFocusStyle(current->name()));
}
