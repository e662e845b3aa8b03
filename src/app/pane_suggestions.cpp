/*
 * Connects one combo box, one label and a look-up direction. Each change of the edit's text runs
 * refresh, which works the suggestions out without waiting and keeps the words to name; say then
 * fits them into the label, and runs again alone when the label is resized. Taking or listing a
 * suggestion works them out once more, this time waiting for the index. Suggestions are held as
 * positions in the direction's pair list, and such a position is what the combo box is told to
 * pick.
 */
#include "app/pane_suggestions.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QShortcut>

#include "storage/text/pair_list.h"
#include "widgets/simple_combo_box.h"

namespace {

const QString kNotFound = QStringLiteral("Nenalezeno");

} // namespace

PaneSuggestions::PaneSuggestions(SimpleComboBox *comboBox, DictionaryLookup &lookup,
    LookupDirection direction, QLabel *label, QObject *parent)
    : QObject(parent)
    , m_comboBox(comboBox)
    , m_lookup(lookup)
    , m_direction(direction)
    , m_label(label)
{
    connect(m_comboBox, &SimpleComboBox::changed, this, &PaneSuggestions::refresh);
    // Enter completes nothing in the edit; where nothing matched, it takes the best suggestion.
    connect(m_comboBox->lineEdit(), &QLineEdit::returnPressed, this, &PaneSuggestions::takeFirst);
    // The shortcut belongs to this combo box and its children, so that it works while the edit
    // inside has the focus; with the window-wide default, two panes in one window would claim the
    // same key and Qt would report it as ambiguous.
    auto *more = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), m_comboBox);
    more->setContext(Qt::WidgetWithChildrenShortcut);
    connect(more, &QShortcut::activated, this, &PaneSuggestions::showList);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
}

bool PaneSuggestions::notFound() const
{
    const QString text = m_comboBox->text();
    // The completion has just asked the look-up about this very text, which still knows the answer.
    return !text.isEmpty() && m_comboBox->currentIndex() < 0 && !m_lookup.completes(m_direction, text);
}

bool PaneSuggestions::update(bool wait)
{
    // Cleared before the test, so a text that is empty or completes leaves no old suggestions
    // behind. That case returns true: nothing is pending.
    m_suggestions.clear();
    if (!notFound())
        return true;
    DictionaryLookup::Suggestions found
        = m_lookup.suggestions(m_direction, m_comboBox->text(), kListed, wait);
    m_suggestions = std::move(found.items);
    return found.ready;
}

void PaneSuggestions::refresh()
{
    const bool ready = update(false);
    // Kept in a member so that a later resize can lay the label out again without asking the
    // look-up.
    m_saying = notFound();
    // While the index is still being built the label says what it knows; the rest follows.
    m_named = m_saying && ready ? suggestedWords().mid(0, kNamed) : QStringList();
    say();
}

void PaneSuggestions::say()
{
    if (!m_saying) {
        m_label->clear();
        m_label->setToolTip(QString());
        m_label->setAccessibleName(QString());
        return;
    }
    const QString lead = kNotFound + QStringLiteral(". Možná: ");
    const QString full = m_named.isEmpty() ? kNotFound : lead + m_named.join(u", ");
    // The line ends where the label does, after the last whole suggestion that fits there, so that no
    // word is ever cut; the tooltip and a screen reader have them all.
    const QFontMetrics metrics(m_label->font());
    const int room = m_label->contentsRect().width();
    const auto fits = [&](const QString &text) { return metrics.horizontalAdvance(text) <= room; };
    QString said = full;
    if (!fits(full)) {
        const QString more = QStringLiteral("…");
        said = fits(lead + more) ? lead + more : kNotFound;
        // With three names a, b and c that do not fit whole, this tries "a…" and then "a, b…",
        // keeping the last that fits. It stops before all three, since that is the full text
        // already found too wide. If not even the lead fits, only the bare "Nenalezeno" is left.
        for (qsizetype named = 1; named < m_named.size(); ++named) {
            const QString shorter = lead + m_named.first(named).join(u", ") + more;
            if (!fits(shorter))
                break;
            said = shorter;
        }
    }
    m_label->setText(said);
    m_label->setToolTip(said == full ? QString() : full);
    m_label->setAccessibleName(full);
}

QStringList PaneSuggestions::suggestedWords() const
{
    QStringList words;
    for (const SuggestionIndex::Suggestion &suggestion : m_suggestions)
        words << m_lookup.pairs(m_direction).leftText(suggestion.item);
    return words;
}

bool PaneSuggestions::takeFirst()
{
    if (!notFound())
        return false;
    update(true);
    if (m_suggestions.empty()) {
        // The wait may have outlasted what the label last showed, so it is brought up to date.
        refresh();
        return false;
    }
    take(m_suggestions.front().item);
    return true;
}

// The position is passed by value: picking may change the text, and refresh then empties
// m_suggestions.
void PaneSuggestions::take(qsizetype item)
{
    closeList();
    m_comboBox->setFocus(Qt::OtherFocusReason);
    m_comboBox->pickItem(int(item));
}

bool PaneSuggestions::showList()
{
    if (!notFound())
        return false;
    update(true);
    // Lets the label name words it could not name while the index was being built. It also fills
    // m_suggestions again, which the rows below are made from.
    refresh();
    if (m_suggestions.empty())
        return false;
    closeList();
    m_list = new QListWidget(m_comboBox);
    m_list->setObjectName(QStringLiteral("suggestionList"));
    m_list->setWindowFlags(Qt::Popup);
    m_list->setAttribute(Qt::WA_DeleteOnClose);
    m_list->setAccessibleName(QStringLiteral("Návrhy"));
    const PairList &pairs = m_lookup.pairs(m_direction);
    for (const SuggestionIndex::Suggestion &suggestion : m_suggestions) {
        auto *row = new QListWidgetItem(
            pairs.leftText(suggestion.item) + QStringLiteral(" - ") + pairs.rightText(suggestion.item),
            m_list);
        // The row's text cannot be traced back to its pair, so the row carries the position
        // itself.
        row->setData(Qt::UserRole, qlonglong(suggestion.item));
    }
    m_list->setCurrentRow(0);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *row) { take(qsizetype(row->data(Qt::UserRole).toLongLong())); });
    connect(m_list, &QObject::destroyed, this, [this] { m_list = nullptr; });
    QLineEdit *edit = m_comboBox->lineEdit();
    const int rows = std::min<int>(int(m_suggestions.size()), 8);
    // The popup is as wide as the edit and at most 8 rows high: 3 suggestions give 3 rows, 20 give
    // 8 and the rest scroll.
    m_list->setGeometry(QRect(edit->mapToGlobal(QPoint(0, edit->height())),
        QSize(edit->width(), rows * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth())));
    m_list->show();
    m_list->setFocus(Qt::PopupFocusReason);
    return true;
}

void PaneSuggestions::closeList()
{
    if (m_list) {
        QListWidget *list = m_list;
        // Cleared before closing, so code that runs during the close finds no open list. With
        // WA_DeleteOnClose Qt defers the deletion, so the list still exists while its own key or
        // click handler returns.
        m_list = nullptr;
        list->close();
    }
}

bool PaneSuggestions::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the label still gets its resize event.
    if (watched == m_label && event->type() == QEvent::Resize)
        say();
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        showList();
        return true;
    }
    if (m_list && watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list->currentItem()) {
            take(qsizetype(m_list->currentItem()->data(Qt::UserRole).toLongLong()));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closeList();
            m_comboBox->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
