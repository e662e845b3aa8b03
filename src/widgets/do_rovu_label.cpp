#include "widgets/do_rovu_label.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "widgets/look.h"
#include "widgets/shown_text.h"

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
    const int width = contentsRect().width();
    // A text far longer than the label is not measured: it does not fit.
    return text().size() > charactersShownIn(width) || QFontMetrics(font()).horizontalAdvance(text()) > width;
}

QString DoRovuLabel::shownText() const
{
    return shownPart(text(), charactersShownIn(contentsRect().width()));
}

bool DoRovuLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isTextCut()) {
        QToolTip::showText(
            static_cast<QHelpEvent *>(event)->globalPos(), shownPart(text(), kTooltipCharacters), this);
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
    const QString shown = shownText();
    // Drawn in the painter's pen, through the style as a label's text is.
    const auto draw = [&](const QRect &where) {
        style()->drawItemText(&painter, where, flags, palette(), isEnabled(), shown, QPalette::NoRole);
    };
    if (m_hovered) {
        painter.setPen(Qt::white);
        for (const QPoint offset : { QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1) })
            draw(area.translated(offset));
    }
    painter.setPen(m_textColor);
    draw(area);
}
