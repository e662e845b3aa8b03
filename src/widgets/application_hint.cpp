#include "widgets/application_hint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

QString afterFirstBar(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

ApplicationHintTracker *ApplicationHintTracker::s_running = nullptr;

void ApplicationHintTracker::showHint(const QString &hint)
{
    if (!s_running || s_running->m_hint == hint)
        return;
    s_running->m_hint = hint;
    emit s_running->hintChanged();
}

ApplicationHintTracker::ApplicationHintTracker(QObject *parent)
    : QObject(parent)
{
    s_running = this;
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &ApplicationHintTracker::update);
    qApp->installEventFilter(this);
}

ApplicationHintTracker::~ApplicationHintTracker()
{
    if (s_running == this)
        s_running = nullptr;
    qApp->removeEventFilter(this);
}

bool ApplicationHintTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (watched->isWidgetType()) {
            // Enter events come from the outermost widget inwards, so the last one is the innermost.
            m_hovered = static_cast<QWidget *>(watched);
            m_idle.start();
        }
        break;
    case QEvent::Leave:
        // Leave events come from the innermost widget outwards: the pointer is now over the container,
        // unless the container is left as well.
        if (watched->isWidgetType() && m_hovered
            && (watched == m_hovered || static_cast<QWidget *>(watched)->isAncestorOf(m_hovered))) {
            QWidget *left = static_cast<QWidget *>(watched);
            m_hovered = left->isWindow() ? nullptr : left->parentWidget();
            m_idle.start();
        }
        break;
    case QEvent::ToolTipChange:
        m_idle.start();
        break;
    default:
        break;
    }
    return false;
}

void ApplicationHintTracker::update()
{
    QString hint;
    for (QWidget *widget = m_hovered; widget; widget = widget->parentWidget()) {
        if (!widget->toolTip().isEmpty()) {
            hint = widget->toolTip();
            break;
        }
        if (widget->isWindow())
            break;
    }
    hint = afterFirstBar(hint);
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged();
}
