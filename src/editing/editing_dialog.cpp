#include "editing/editing_dialog.h"

#include <memory>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "dictionary/main_dictionary.h"
#include "editing/commit_boxes.h"
#include "editing/text_input.h"
#include "editing/working_list_commit.h"
#include "platform/busy_cursor.h"
#include "platform/modal_seam.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/shown_text.h"
#include "widgets/uniform_list_view.h"

namespace {

constexpr QPoint kDesignPosition(310, 72);
constexpr int kItemHeight = 13;
constexpr int kWordTypingLimit = 40;
constexpr int kNoticeMilliseconds = 3000;
const QString kConfirmHint = QStringLiteral("Potvrdit všechny změny");
// Why "Potvrdit" stays disabled after the dictionary could not be read at this opening.
const QString kConfirmBlockedHint = QStringLiteral(
    "Databázi se nepodařilo načíst, změny proto nelze uložit. Zavřete okno a otevřete ho znovu.");

// Every row of a working list is one line of text 13 pixels high.
class WorkingListDelegate : public ShownTextDelegate
{
public:
    using ShownTextDelegate::ShownTextDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = ShownTextDelegate::sizeHint(option, index);
        size.setHeight(kItemHeight);
        return size;
    }

    // A pair wider than the list shows whole in a tooltip; over a pair that fits, the list's own hint
    // is shown.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            const int room = view->viewport()->width() - option.rect.left();
            // A text far longer than the row is not measured: it does not fit.
            if (text.size() > charactersShownIn(room)
                || option.fontMetrics.horizontalAdvance(text) + 6 > room) {
                QToolTip::showText(
                    event->globalPos(), shownPart(text, kTooltipCharacters), view->viewport(), option.rect);
                return true;
            }
        }
        return false;
    }
};

QString quoted(const QByteArray &line)
{
    return QStringLiteral("„%1“").arg(windows1250::decode(line));
}

// What a commit on a dictionary changed by another copy tells the user.
QString mergedCommitText(
    const std::vector<WorkingList::Change> &made, const std::vector<WorkingList::Change> &notMade)
{
    int added = 0;
    int removed = 0;
    int replaced = 0;
    for (const WorkingList::Change &change : made) {
        if (change.added && change.removed)
            ++replaced;
        else if (change.added)
            ++added;
        else
            ++removed;
    }
    QString text
        = QStringLiteral("Databázi mezitím změnil jiný spuštěný program. Vaše změny byly uloženy do databáze "
                         "v její nové podobě a dvojice uložené jiným programem zůstaly zachovány.\n"
                         "Přidáno dvojic: %1, smazáno: %2, opraveno: %3.")
              .arg(added)
              .arg(removed)
              .arg(replaced);
    if (!notMade.empty()) {
        text += QStringLiteral("\nTyto změny nebylo možné provést, protože jiný program dvojici mezitím "
                               "smazal nebo opravil:");
        for (const WorkingList::Change &change : notMade) {
            if (change.added)
                text += QStringLiteral("\noprava %1 na %2")
                            .arg(quoted(*change.removed), quoted(*change.added));
            else
                text += QStringLiteral("\nsmazání %1").arg(quoted(*change.removed));
        }
    }
    return text;
}

void showMergedCommitBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    modal_seam::exec(box);
}

} // namespace

EditingDialog::EditingDialog(MainDictionary *main, WorkingList::Order order, const QString &topKey,
    const QString &leftKey, QWidget *parent)
    : DialogFrame(parent)
    , m_main(main)
    , m_list(new WorkingList(order, this))
{
    keepPlacement(topKey, leftKey);
    // Leaving drops every pending change without a question, so the desktop cannot close the dialog
    // behind the user's back.
    refuseDesktopClose();
}

void EditingDialog::setUpWindow(const QString &caption, int clientWidth, int clientHeight)
{
    setUpFrame(caption, QSize(clientWidth, clientHeight), kDesignPosition);
}

UniformListView *EditingDialog::createWorkingListView(
    QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *view = place(new UniformListView(parent), name, geometry);
    view->setToolTip(QStringLiteral("Aktuální databáze"));
    // No label stands beside the working list; its hint says what it is.
    view->setAccessibleName(view->toolTip());
    view->setItemDelegate(new WorkingListDelegate(view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    view->setPalette(palette);
    view->setModel(m_list);
    return view;
}

LbSpeedButton *EditingDialog::createConfirmButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = place(new LbSpeedButton(parent), name, geometry);
    button->setText(QStringLiteral("Potvrdit"));
    button->setToolTip(kConfirmHint);
    button->setPicture(QStringLiteral(":/images/confirm.svg"));
    button->usePlainColors();
    button->setEnabled(false);
    connect(button, &LbSpeedButton::clicked, this, &EditingDialog::ConfirmChanges);
    addButtonKeys(button,
        { QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
            QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    return button;
}

LbSpeedButton *EditingDialog::createCancelButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = place(new LbSpeedButton(parent), name, geometry);
    button->setText(QStringLiteral("Zrušit"));
    button->setToolTip(QStringLiteral("Zrušit změny a vrátit se"));
    button->setPicture(QStringLiteral(":/images/cancel.svg"));
    button->usePlainColors();
    // Leaving drops every pending change without a question.
    connect(button, &LbSpeedButton::clicked, this, &QDialog::reject);
    setLeaveButton(button);
    return button;
}

LbSpeedButton *EditingDialog::createActionButton(QWidget *parent, const QString &name, const QRect &geometry,
    const QString &caption, const QString &hint, const QString &picture)
{
    auto *button = place(new LbSpeedButton(parent), name, geometry);
    button->setText(caption);
    button->setToolTip(hint);
    button->setPicture(picture);
    button->useActionColors();
    button->setEnabled(false);
    return button;
}

QLabel *EditingDialog::createLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = place(new QLabel(text, parent), name, geometry);
    label->resize(label->sizeHint());
    return label;
}

QLabel *EditingDialog::createWrappedLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = place(new QLabel(text, parent), name, geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    look::fitText(label);
    return label;
}

QLabel *EditingDialog::createNoticeLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = place(new QLabel(text, parent), name, geometry);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look::green());
    label->setPalette(palette);
    label->hide();
    return label;
}

QLineEdit *EditingDialog::createWordEdit(
    QWidget *parent, const QString &name, const QRect &geometry, PairHalf half)
{
    auto *edit = place(new QLineEdit(parent), name, geometry);
    edit->setValidator(new WordValidator(edit, half));
    limitTypedLength(edit, kWordTypingLimit);
    return edit;
}

QTimer *EditingDialog::createNoticeTimer(const QString &name)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(name);
    timer->setInterval(kNoticeMilliseconds);
    return timer;
}

void EditingDialog::setSharedControls(
    UniformListView *list, LbSpeedButton *confirm, QLabel *notice, QTimer *timer)
{
    m_view = list;
    m_confirm = confirm;
    m_notice = notice;
    m_timer = timer;
    connect(timer, &QTimer::timeout, this, &EditingDialog::Timer1Timer);
    list->installEventFilter(this);
}

void EditingDialog::LoadWorkingList()
{
    m_loadFailed = false;
    m_loadedVersion.reset();
    m_list->clear();
    QString failure;
    {
        BusyCursor busy;
        try {
            // The text the main window holds is the file's, while the file has not changed since.
            std::optional<VersionedDictionaryText> forward = m_main->loadedForwardText();
            if (!forward)
                forward = m_main->folder().readForward();
            DictionaryLines lines = DictionaryLines::fromText(forward->text);
            if (m_list->order() == WorkingList::Order::Sorted)
                putInLineOrder(lines, forward->version);
            m_list->loadOrdered(std::move(lines));
            m_loadedVersion = forward->version;
        } catch (const std::exception &error) {
            m_loadFailed = true;
            failure = messages::failureDetail(error, m_main->folder().path());
        }
    }
    clearSelection();
    m_confirm->setToolTip(m_loadFailed ? kConfirmBlockedHint : kConfirmHint);
    if (m_loadFailed)
        messages::showErrorBox(this, messages::kLoadFailed, failure);
}

void EditingDialog::putInLineOrder(
    DictionaryLines &lines, const std::optional<DictionaryFileVersion> &version)
{
    // Checking the order of a million lines, let alone sorting them, costs far more than reading the
    // file; it is done once for each version of the file, and the dialogs opened on it later reuse it.
    std::shared_ptr<const MainDictionary::ForwardLineOrder> order
        = version ? m_main->forwardLineOrder(*version) : nullptr;
    if (!order || order->lines != lines.count()) {
        const LineCollation collation;
        auto worked = std::make_shared<MainDictionary::ForwardLineOrder>();
        worked->lines = lines.count();
        if (!collation.isSorted(lines))
            worked->rows = collation.sortedOrder(lines);
        if (version) {
            worked->version = *version;
            m_main->rememberForwardLineOrder(worked);
        }
        order = std::move(worked);
    }
    if (!order->rows.empty())
        lines.reorder(order->rows);
}

void EditingDialog::ConfirmChanges()
{
    int answer = QMessageBox::Cancel;
    {
        commit_boxes::ConfirmationBox box(QStringLiteral("Opravdu chcete uložit změny?"), true, this);
        answer = modal_seam::exec(box);
    }
    switch (answer) {
    case QMessageBox::Yes:
        SaveChanges();
        break;
    case QMessageBox::No:
        reject();
        break;
    default:
        break;
    }
}

void EditingDialog::SaveChanges()
{
    commitLines(m_list->lines());
}

bool EditingDialog::commitLines(const DictionaryLines &lines, const DictionaryLines &memoPairs)
{
    // The confirm button is never enabled after a failed load; this guards the files should a commit
    // be reached some other way.
    if (m_loadFailed)
        return false;
    const DictionaryFolder &folder = m_main->folder();
    WorkingListCommit commit = commitWorkingList(folder, *m_list, lines, memoPairs, m_loadedVersion,
        saveSource(), commit_boxes::lockWaitWithBox(this));
    if (commit_boxes::askSaveWithoutHistory(this, commit.outcome)) {
        DictionaryFolder unrecorded = folder;
        unrecorded.setRecordHistory(false);
        commit = commitWorkingList(unrecorded, *m_list, lines, memoPairs, m_loadedVersion, saveSource(),
            commit_boxes::lockWaitWithBox(this));
    }
    if (!commit.outcome.saved()) {
        // A wait the user gave up is no failure to report: the dialog simply stays as it was.
        commit_boxes::reportFailedSave(this, commit.outcome, folder.path());
        return false;
    }
    // Saved, also when the files are completed only when the dictionary is next opened (which the
    // reload below already reads as saved).
    m_main->reloadAfterCommit(commit.outcome.written);
    if (commit.redone)
        showMergedCommitBox(this, mergedCommitText(commit.made, commit.notMade));
    accept();
    return true;
}

void EditingDialog::enableConfirm()
{
    if (!m_loadFailed)
        m_confirm->setEnabled(true);
}

void EditingDialog::showSuccessNotice()
{
    if (!m_timer->isActive())
        m_timer->start();
    m_notice->show();
}

void EditingDialog::Timer1Timer()
{
    m_notice->hide();
    m_timer->stop();
}

qsizetype EditingDialog::selectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void EditingDialog::clearSelection()
{
    m_view->selectionModel()->clear();
}

void EditingDialog::FormClose()
{
    savePlacement();
}

bool EditingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Taking the focus makes the first row current without selecting it; the first Down, Up or
        // Home then selects the row the list stands on instead of moving past it (Down) or doing
        // nothing (Up, Home).
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_view->currentIndex();
        if ((key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home) && current.isValid()
            && selectedRow() < 0) {
            const QModelIndex target = key == Qt::Key_Home ? m_list->index(0) : current;
            m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
            m_view->scrollTo(target);
            return true;
        }
    }
    return DialogFrame::eventFilter(watched, event);
}
