#include "widgets/lb_speed_button.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QToolTip>

#include "widgets/look.h"

LbSpeedButton::LbSpeedButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(16, 16));
    usePlainColors();
}

void LbSpeedButton::setPicture(const QString &resourcePath)
{
    m_picturePath = resourcePath;
    setIcon(QIcon(resourcePath));
}

void LbSpeedButton::useActionColors()
{
    m_downColor = look::actionDownColor();
    m_hotColor = look::actionHotColor();
    m_lightColor = Qt::black;
    m_shadowColor = look::plainDownColor();
    update();
}

void LbSpeedButton::usePlainColors()
{
    m_downColor = look::plainDownColor();
    m_hotColor = look::plainHotColor();
    m_lightColor = look::plainDownColor();
    m_shadowColor = look::plainDownColor();
    update();
}

void LbSpeedButton::setKeyHint(const QString &keys)
{
    m_keyHint = keys;
}

QString LbSpeedButton::shownToolTip() const
{
    if (m_keyHint.isEmpty())
        return toolTip();
    return toolTip() + QStringLiteral(" (") + m_keyHint + QLatin1Char(')');
}

bool LbSpeedButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !m_keyHint.isEmpty() && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), shownToolTip(), this);
        return true;
    }
    return QAbstractButton::event(event);
}

QSize LbSpeedButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return QSize(textWidth + 16 + 16, 23);
}

void LbSpeedButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LbSpeedButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LbSpeedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void LbSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const bool enabled = isEnabled();
    const bool pressed = enabled && isDown();
    const bool hot = enabled && (m_hot || underMouse());

    QColor background = palette().color(QPalette::Window);
    if (pressed)
        background = m_downColor;
    else if (hot)
        background = m_hotColor;
    painter.fillRect(rect(), background);
    if (pressed || hot) {
        // The Encarta look: a one-pixel frame in the light colour, the shadow colour when pressed.
        painter.setPen(pressed ? m_shadowColor : m_lightColor);
        painter.drawRect(frame);
    }

    const QPixmap picture
        = icon().pixmap(iconSize(), devicePixelRatioF(), enabled ? QIcon::Normal : QIcon::Disabled);
    const QString caption = text();
    const int gap = caption.isEmpty() || picture.isNull() ? 0 : 4;
    const int pictureWidth = picture.isNull() ? 0 : iconSize().width();
    const int textWidth = fontMetrics().horizontalAdvance(caption);
    const int total = pictureWidth + gap + textWidth;
    int x = std::max(2, (width() - total) / 2);
    if (pressed)
        x += 1;
    const int shift = pressed ? 1 : 0;
    if (!picture.isNull()) {
        painter.drawPixmap(
            QRect(QPoint(x, (height() - iconSize().height()) / 2 + shift), iconSize()), picture);
        x += pictureWidth + gap;
    }
    painter.setFont(font());
    painter.setPen(enabled ? palette().color(QPalette::ButtonText) : QColor(128, 128, 128));
    painter.drawText(QRect(x, shift, width() - x, height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}
