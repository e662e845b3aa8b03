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

LookupHistoryKeeper::LookupHistoryKeeper(const QString &path, QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_history(path)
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

void LookupHistoryKeeper::addPane(LookupPane pane, SimpleComboBox *comboBox, PairsSource pairs)
{
    auto &slot = m_panes[pane == LookupPane::Czech ? 0 : 1];
    slot = std::make_unique<Pane>();
    Pane &added = *slot;
    added.pane = pane;
    added.comboBox = comboBox;
    added.pairs = std::move(pairs);
    added.settleTimer.setSingleShot(true);
    added.settleTimer.setInterval(kSettleMs);
    connect(&added.settleTimer, &QTimer::timeout, this, [this, &added] { settle(added); });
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
        settle(*pane);
        break;
    case QEvent::MouseButtonRelease:
        // The press has picked the item under the pointer.
        settle(*pane);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Whatever Enter does in the pane happens first; the pair shown afterwards is the one taken.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QTimer::singleShot(0, this, [this, pane] { settle(*pane); });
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
    const PairList &pairs = pane.pairs();
    const int item = pane.comboBox->currentIndex();
    // Without a current item the pane goes on showing the pair it showed last.
    if (item < 0 || item >= pairs.count())
        return;
    LookupEntry entry { pane.pane, pairs.leftText(item), pairs.rightText(item) };
    if (pane.showingHistory) {
        pane.shown = std::move(entry);
        pane.pending = false;
        pane.settleTimer.stop();
        return;
    }
    if (pane.shown == entry)
        return;
    pane.shown = std::move(entry);
    pane.pending = true;
    pane.settleTimer.start();
}

void LookupHistoryKeeper::settle(Pane &pane)
{
    pane.settleTimer.stop();
    if (!pane.pending || !pane.shown)
        return;
    pane.pending = false;
    m_history.record(*pane.shown);
}

void LookupHistoryKeeper::settleAll()
{
    for (const auto &pane : m_panes) {
        if (pane)
            settle(*pane);
    }
}

void LookupHistoryKeeper::forgetShown()
{
    for (const auto &pane : m_panes) {
        if (!pane)
            continue;
        pane->settleTimer.stop();
        pane->shown.reset();
        pane->pending = false;
    }
}

bool LookupHistoryKeeper::available(Pane &pane, const LookupEntry &entry) const
{
    return findLookupEntry(pane.pairs(), entry) >= 0;
}

bool LookupHistoryKeeper::showEntry(Pane &pane, const LookupEntry &entry)
{
    const qsizetype row = findLookupEntry(pane.pairs(), entry);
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
    settle(pane);
    const auto isAvailable = [this, &pane](const LookupEntry &entry) { return available(pane, entry); };
    const std::optional<LookupEntry> entry
        = back ? m_history.back(pane.pane, isAvailable) : m_history.forward(pane.pane, isAvailable);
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
    settle(pane);
    const QList<LookupEntry> entries = m_history.entriesOf(pane.pane);
    QStringList lines;
    for (const LookupEntry &entry : entries)
        lines.append(entry.word + QStringLiteral(" - ") + entry.translation);
    LookupHistoryDialog dialog(paneTitle(pane.pane), lines, m_window);
    modal_seam::exec(dialog);
    const int row = dialog.pickedRow();
    if (row < 0 || row >= entries.size())
        return;
    // Picked from the list: a look-up of its own, counted at once.
    if (showEntry(pane, entries.at(row)) && pane.shown)
        m_history.record(*pane.shown);
}
