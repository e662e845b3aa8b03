#include "widgets/dialog_frame.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>

#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/screen_placement.h"

namespace {

const QString kPlacementSection = QStringLiteral("Pozice");

// Brings forward every tab page between button and its window, so a key shows what it presses.
void showPagesOf(QWidget *widget)
{
    for (QWidget *child = widget; child && !child->isWindow(); child = child->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget());
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(child);
    }
}

} // namespace

void pressButton(QAbstractButton *button)
{
    if (!button || !button->isEnabled())
        return;
    showPagesOf(button);
    button->click();
}

DialogFrame::DialogFrame(QWidget *parent)
    : QDialog(parent)
{
}

void DialogFrame::setUpFrame(const QString &caption, const QSize &clientSize, const QPoint &designPosition)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    look::applyWindowLook(this);
    m_designPosition = designPosition;
    move(designPosition);
}

void DialogFrame::keepPlacement(const QString &topKey, const QString &leftKey)
{
    m_topKey = topKey;
    m_leftKey = leftKey;
}

void DialogFrame::restorePlacement()
{
    if (m_topKey.isEmpty())
        return;
    const int top = ReadIntegerSetting(kPlacementSection, m_topKey, m_designPosition.y());
    const int left = ReadIntegerSetting(kPlacementSection, m_leftKey, m_designPosition.x());
    const QPoint stored(left, top);
    move(screen_placement::clampedToArea(stored, size(), screen_placement::availableAreaAt(stored), size())
             .position);
}

void DialogFrame::savePlacement()
{
    if (m_topKey.isEmpty())
        return;
    // A dialog dragged partly off the screen is stored where the next opening will put it.
    const QPoint shown = pos();
    const QPoint kept
        = screen_placement::clampedToArea(shown, size(), screen_placement::availableAreaAt(shown), size())
              .position;
    WriteIntegerSetting(kPlacementSection, m_topKey, kept.y());
    WriteIntegerSetting(kPlacementSection, m_leftKey, kept.x());
}

void DialogFrame::setLeaveButton(QAbstractButton *button)
{
    m_leaveButton = button;
}

void DialogFrame::addButtonKeys(QAbstractButton *button, const QList<QKeySequence> &keys)
{
    auto *shortcut = new QShortcut(this);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [button] { pressButton(button); });
}

void DialogFrame::done(int result)
{
    QString failure;
    QString detail;
    try {
        FormClose();
    } catch (const StorageError &error) {
        failure = error.message();
        detail = messages::failureDetail(error);
    }
    QDialog::done(result);
    if (!failure.isEmpty())
        messages::showEscapedError(failure, detail);
}

void DialogFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window that comes back from being minimised gets a spontaneous show event; that is not an
    // opening.
    if (!event->spontaneous())
        FormActivate();
}

void DialogFrame::keyPressEvent(QKeyEvent *event)
{
    // Esc means the dialog's way back and nothing else; without one it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        pressButton(m_leaveButton);
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogFrame::closeEvent(QCloseEvent *event)
{
    if (m_refuseDesktopClose && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
