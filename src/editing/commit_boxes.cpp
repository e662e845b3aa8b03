#include "editing/commit_boxes.h"

#include <functional>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QProxyStyle>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "platform/modal_seam.h"
#include "storage/folder/atomic_file.h"
#include "storage/text/storage_error.h"
#include "widgets/message_boxes.h"

namespace commit_boxes {

namespace {

// Lays out the buttons of a box left to right as they were added (Yes, No, Cancel), whatever order the
// desktop's own dialogs use.
class CreationOrderButtonsStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

ConfirmationBox::ConfirmationBox(const QString &question, bool withCancel, QWidget *parent)
    : QMessageBox(QMessageBox::Warning, kSavingTitle, question,
        withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                   : QMessageBox::Yes | QMessageBox::No,
        parent)
{
    button(QMessageBox::Yes)->setText(QStringLiteral("Ano"));
    button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    if (withCancel)
        button(QMessageBox::Cancel)->setText(QStringLiteral("Storno"));
    setDefaultButton(QMessageBox::Yes);
    setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    if (auto *buttons = findChild<QDialogButtonBox *>()) {
        auto *style = new CreationOrderButtonsStyle;
        style->setParent(this);
        buttons->setStyle(style);
    }
}

void ConfirmationBox::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool confirmSave(QWidget *parent, const QString &question)
{
    ConfirmationBox box(question, false, parent);
    return modal_seam::exec(box) == QMessageBox::Yes;
}

LockWait lockWaitWithBox(QWidget *parent)
{
    return [parent](const std::function<bool()> &tryLock) {
        // Most saves are over within a moment, and a box that flashes up and away is only noise.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500) {
            if (tryLock())
                return true;
            QThread::msleep(20);
        }
        QMessageBox box(QMessageBox::Information, kSavingTitle,
            QStringLiteral("Databázi právě ukládá jiný program. Vaše změny se uloží, jakmile skončí."),
            QMessageBox::Cancel, parent);
        box.setInformativeText(
            QStringLiteral("Můžete počkat, nebo ukládání zrušit; okno zůstane otevřené i se všemi změnami."));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Zrušit"));
        bool got = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (tryLock()) {
                got = true;
                poll.stop();
                box.done(QMessageBox::Ok);
            }
        });
        poll.start();
        modal_seam::exec(box);
        return got;
    };
}

LockWait windowLockWait()
{
    const LockWait withBox = lockWaitWithBox(nullptr);
    const LockWait none = pollingLockWait(0);
    return [withBox, none](const std::function<bool()> &tryLock) {
        const bool windowThread = QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
        return windowThread ? withBox(tryLock) : none(tryLock);
    };
}

bool askSaveWithoutHistory(QWidget *parent, const CommitOutcome &outcome)
{
    if (!outcome.historyUnwritable)
        return false;
    ConfirmationBox box(QStringLiteral("Na disku není místo pro záznam tohoto uložení v historii uložení, "
                                       "ani když se z historie uvolnilo vše kromě posledního uložení. "
                                       "Chcete slovník uložit bez záznamu v historii?"),
        false, parent);
    box.setInformativeText(outcome.reason()
        + QStringLiteral("\nBez záznamu v historii nepůjde toto uložení vrátit ani obnovit."));
    box.setDefaultButton(QMessageBox::No);
    return modal_seam::exec(box) == QMessageBox::Yes;
}

bool gaveUpWaiting(const CommitOutcome &outcome)
{
    return outcome.state == CommitOutcome::State::Failed
        && outcome.failure.kind == StorageFailure::Kind::LockGivenUp;
}

QString failureDetailOf(const CommitOutcome &outcome, const QString &location)
{
    if (outcome.state != CommitOutcome::State::Failed)
        return QString();
    return messages::failureDetail(outcome.failure, location);
}

void reportFailedSave(QWidget *parent, const CommitOutcome &outcome, const QString &location)
{
    if (!gaveUpWaiting(outcome))
        messages::showErrorBox(parent, messages::kSaveFailed, failureDetailOf(outcome, location));
}

} // namespace commit_boxes
