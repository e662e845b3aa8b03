#include "widgets/as_url_label.h"

#include <QMouseEvent>

#include "platform/desktop_opener.h"

AsUrlLabel::AsUrlLabel(DesktopOpener *opener, QWidget *parent)
    : QLabel(parent)
    , m_opener(opener)
{
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    m_normalFont = font();
    m_hoverFont = font();
}

void AsUrlLabel::setNormalLook(const QFont &font, const QColor &color)
{
    m_normalFont = font;
    m_normalColor = color;
    if (!m_hovered)
        applyLook(m_normalFont, m_normalColor);
}

void AsUrlLabel::setHoverLook(const QFont &font, const QColor &color)
{
    m_hoverFont = font;
    m_hoverColor = color;
    if (m_hovered)
        applyLook(m_hoverFont, m_hoverColor);
}

void AsUrlLabel::applyLook(const QFont &font, const QColor &color)
{
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void AsUrlLabel::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    applyLook(m_hoverFont, m_hoverColor);
    QLabel::enterEvent(event);
}

void AsUrlLabel::leaveEvent(QEvent *event)
{
    m_hovered = false;
    applyLook(m_normalFont, m_normalColor);
    QLabel::leaveEvent(event);
}

void AsUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_opener)
        m_opener->openUrl(m_url.trimmed());
    QLabel::mouseReleaseEvent(event);
}
