#include "widgets/do_rovu_label.h"

#include <QPainter>

#include "widgets/look.h"

DoRovuLabel::DoRovuLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void DoRovuLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    update();
}

void DoRovuLabel::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QLabel::enterEvent(event);
}

void DoRovuLabel::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QLabel::leaveEvent(event);
}

void DoRovuLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    const QRect area = contentsRect();
    const int flags = int(alignment()) | Qt::TextSingleLine;
    if (m_hovered) {
        painter.setPen(Qt::white);
        for (const QPoint offset : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)})
            painter.drawText(area.translated(offset), flags, text());
    }
    painter.setPen(m_textColor);
    painter.drawText(area, flags, text());
}
