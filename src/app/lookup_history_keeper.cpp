#include "app/lookup_history_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include "app/lookup_history_dialog.h"
#include "platform/modal_seam.h"
#include "storage/text/pair_list.h"
#include "widgets/simple_combo_box.h"
#include "widgets/uniform_list_view.h"

namespace {

QString paneTitle(LookupPane pane)
{
    return pane == LookupPane::Czech ? QStringLiteral("Česko - Rudlecký")
                                     : QStringLiteral("Rudlecko - Český");
}

} // namespace

LookupHistoryKeeper::LookupHistoryKeeper(LookupRecorder &recorder, DictionaryLookup &lookup, QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_recorder(recorder)
    , m_lookup(lookup)
{
    const struct
    {
        QKeySequence key;
        void (LookupHistoryKeeper::*action)();
    } keys[] = {
        { QKeySequence(Qt::ALT | Qt::Key_Left), &LookupHistoryKeeper::goBack },
        { QKeySequence(Qt::ALT | Qt::Key_Right), &LookupHistoryKeeper::goForward },
        { QKeySequence(Qt::CTRL | Qt::Key_H), &LookupHistoryKeeper::showHistoryList },
    };
    for (const auto &key : keys) {
        auto *shortcut = new QShortcut(key.key, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, key.action);
    }
}

LookupHistoryKeeper::~LookupHistoryKeeper() = default;

void LookupHistoryKeeper::addPane(LookupPane pane, SimpleComboBox *comboBox, LookupDirection direction)
{
    auto &slot = m_panes[pane == LookupPane::Czech ? 0 : 1];
    slot = std::make_unique<Pane>();
    Pane &added = *slot;
    added.pane = pane;
    added.comboBox = comboBox;
    added.direction = direction;
    connect(comboBox, &SimpleComboBox::changed, this, [this, &added] { paneChanged(added); });
    comboBox->lineEdit()->installEventFilter(this);
    comboBox->listView()->viewport()->installEventFilter(this);
    if (!m_lastFocused)
        m_lastFocused = &added;
}

bool LookupHistoryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    Pane *pane = paneOf(watched);
    if (!pane)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_lastFocused = pane;
        break;
    case QEvent::FocusOut:
        m_recorder.settle(pane->pane);
        break;
    case QEvent::MouseButtonRelease:
        // The press has picked the item under the pointer.
        m_recorder.settle(pane->pane);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Whatever Enter does in the pane happens first; the pair shown afterwards is the one taken.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QTimer::singleShot(0, this, [this, pane] { m_recorder.settle(pane->pane); });
        break;
    }
    default:
        break;
    }
    return false;
}

LookupHistoryKeeper::Pane *LookupHistoryKeeper::paneOf(QObject *object)
{
    for (const auto &pane : m_panes) {
        if (pane
            && (object == pane->comboBox->lineEdit() || object == pane->comboBox->listView()->viewport()))
            return pane.get();
    }
    return nullptr;
}

LookupHistoryKeeper::Pane &LookupHistoryKeeper::focusedPane()
{
    QWidget *focus = QApplication::focusWidget();
    for (const auto &pane : m_panes) {
        if (pane && focus && (focus == pane->comboBox || pane->comboBox->isAncestorOf(focus)))
            return *pane;
    }
    return *m_lastFocused;
}

void LookupHistoryKeeper::paneChanged(Pane &pane)
{
    const PairList &pairs = m_lookup.pairs(pane.direction);
    const auto entryAt = [&](qsizetype item) {
        return LookupEntry { pane.pane, pairs.leftText(item), pairs.rightText(item) };
    };
    const int item = pane.comboBox->currentIndex();
    if (item >= 0 && item < pairs.count()) {
        if (pane.showingHistory)
            m_recorder.shownFromHistory(pane.pane, entryAt(item));
        else
            m_recorder.answered(pane.pane, entryAt(item));
        return;
    }
    // Without a current item the pane goes on showing the pair it showed last; that is the answer to
    // the text only while the text still completes to it (a Backspace), never after an edit that
    // completes to nothing or to another pair.
    const QString text = pane.comboBox->text();
    const qsizetype completed = text.isEmpty() ? -1 : m_lookup.completion(pane.direction, text);
    if (completed >= 0 && completed < pairs.count() && m_recorder.shown(pane.pane) == entryAt(completed))
        return;
    m_recorder.answered(pane.pane, std::nullopt);
}

void LookupHistoryKeeper::settleAll()
{
    m_recorder.settleAll();
}

bool LookupHistoryKeeper::available(Pane &pane, const LookupEntry &entry) const
{
    return m_lookup.itemOf(pane.direction, entry) >= 0;
}

bool LookupHistoryKeeper::showEntry(Pane &pane, const LookupEntry &entry)
{
    const qsizetype row = m_lookup.itemOf(pane.direction, entry);
    if (row < 0 || row >= pane.comboBox->count())
        return false;
    UniformListView *list = pane.comboBox->listView();
    // Making the row current in the list is what a click on it does: the pane shows it as picked.
    // (A row already current is shown already.)
    pane.showingHistory = true;
    list->selectionModel()->setCurrentIndex(
        list->model()->index(int(row), 0), QItemSelectionModel::ClearAndSelect);
    pane.showingHistory = false;
    return true;
}

void LookupHistoryKeeper::step(bool back)
{
    Pane &pane = focusedPane();
    // A pair shown but not yet counted is the newest look-up, the place to step from.
    m_recorder.settle(pane.pane);
    const auto isAvailable = [this, &pane](const LookupEntry &entry) { return available(pane, entry); };
    const std::optional<LookupEntry> entry = back ? m_recorder.history().back(pane.pane, isAvailable)
                                                  : m_recorder.history().forward(pane.pane, isAvailable);
    if (entry)
        showEntry(pane, *entry);
}

void LookupHistoryKeeper::goBack()
{
    step(true);
}

void LookupHistoryKeeper::goForward()
{
    step(false);
}

void LookupHistoryKeeper::showHistoryList()
{
    Pane &pane = focusedPane();
    m_recorder.settle(pane.pane);
    const QList<LookupEntry> entries = m_recorder.history().entriesOf(pane.pane);
    QStringList lines;
    for (const LookupEntry &entry : entries)
        lines.append(entry.word + QStringLiteral(" - ") + entry.translation);
    LookupHistoryDialog dialog(paneTitle(pane.pane), lines, m_window);
    modal_seam::exec(dialog);
    const int row = dialog.pickedRow();
    if (row < 0 || row >= entries.size())
        return;
    // Picked from the list: a look-up of its own, counted at once.
    if (showEntry(pane, entries.at(row)))
        m_recorder.recordShown(pane.pane);
}
