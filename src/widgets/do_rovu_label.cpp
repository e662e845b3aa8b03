#include "widgets/do_rovu_label.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "widgets/look.h"

namespace {

class AccessibleDoRovuLabel : public QAccessibleWidget
{
public:
    explicit AccessibleDoRovuLabel(DoRovuLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Qt's own label interface drops every "&" as a mnemonic marker, which would change the word.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const DoRovuLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleDoRovuLabel(const QString &className, QObject *object)
{
    if (className == QLatin1String("DoRovuLabel") && object && object->isWidgetType())
        return new AccessibleDoRovuLabel(static_cast<DoRovuLabel *>(object));
    return nullptr;
}

} // namespace

DoRovuLabel::DoRovuLabel(QWidget *parent)
    : QLabel(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleDoRovuLabel), true);
    Q_UNUSED(accessible);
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

bool DoRovuLabel::isTextCut() const
{
    return QFontMetrics(font()).horizontalAdvance(text()) > contentsRect().width();
}

bool DoRovuLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isTextCut()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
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
        for (const QPoint offset : { QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1) })
            painter.drawText(area.translated(offset), flags, text());
    }
    painter.setPen(m_textColor);
    painter.drawText(area, flags, text());
}
