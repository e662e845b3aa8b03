#include "widgets/as_url_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "platform/desktop_opener.h"

namespace {

class AccessibleUrlLabel : public QAccessibleWidget
{
public:
    explicit AccessibleUrlLabel(AsUrlLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        if (t == QAccessible::Value)
            return label()->url().trimmed();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            label()->openUrl();
    }

private:
    AsUrlLabel *label() const { return static_cast<AsUrlLabel *>(widget()); }
};

QAccessibleInterface *accessibleUrlLabel(const QString &className, QObject *object)
{
    if (className == QLatin1String("AsUrlLabel") && object && object->isWidgetType())
        return new AccessibleUrlLabel(static_cast<AsUrlLabel *>(object));
    return nullptr;
}

} // namespace

AsUrlLabel::AsUrlLabel(DesktopOpener *opener, QWidget *parent)
    : QLabel(parent)
    , m_opener(opener)
{
    static const bool accessible = (QAccessible::installFactory(accessibleUrlLabel), true);
    Q_UNUSED(accessible);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab like every other control; a click opens the link without moving the focus.
    setFocusPolicy(Qt::TabFocus);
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openUrl();
    QLabel::mouseReleaseEvent(event);
}

void AsUrlLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            openUrl();
        return;
    }
    QLabel::keyPressEvent(event);
}

void AsUrlLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    // Whoever reached it, by key or by program, sees where the focus is.
    frame.state |= QStyle::State_KeyboardFocusChange;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void AsUrlLabel::openUrl()
{
    if (m_opener)
        openUrlOrSayWhy(*m_opener, m_url.trimmed(), window());
}
