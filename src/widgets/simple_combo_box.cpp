#include "widgets/simple_combo_box.h"

#include <algorithm>
#include <limits>

#include <QAbstractItemModel>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "widgets/shown_text.h"
#include "widgets/uniform_list_view.h"

class SimpleComboBox::Edit : public QLineEdit
{
public:
    Edit(SimpleComboBox *owner)
        : QLineEdit(owner)
        , m_owner(owner)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_owner->handleKeyPress(event))
            event->accept();
        else
            QLineEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (m_owner->handleInputMethod(event))
            event->accept();
        else
            QLineEdit::inputMethodEvent(event);
    }

private:
    SimpleComboBox *m_owner;
};

namespace {

// Text that the completion may act on: printable characters only, so Enter, Escape and the control
// characters that shortcuts send reach the edit untouched.
bool isTypedText(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c == u' '; });
}

// The box as a whole is an editable combo box; its name comes from its buddy label, its value is the
// edit's text. The edit and the list are its children.
class AccessibleSimpleComboBox : public QAccessibleWidget
{
public:
    explicit AccessibleSimpleComboBox(SimpleComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const SimpleComboBox *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.expanded = true;
        return state;
    }
};

QAccessibleInterface *accessibleSimpleComboBox(const QString &className, QObject *object)
{
    if (className == QLatin1String("SimpleComboBox") && object && object->isWidgetType())
        return new AccessibleSimpleComboBox(static_cast<SimpleComboBox *>(object));
    return nullptr;
}

} // namespace

SimpleComboBox::SimpleComboBox(QWidget *parent)
    : QWidget(parent)
    , m_edit(new Edit(this))
    , m_list(new UniformListView(this))
{
    static const bool accessible = (QAccessible::installFactory(accessibleSimpleComboBox), true);
    Q_UNUSED(accessible);
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    m_edit->setObjectName(QStringLiteral("edit"));
    // The list belongs to the edit: clicks pick an item, but the keyboard stays in the edit.
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTextElideMode(Qt::ElideNone);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);

    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    m_edit->setPalette(white);
    m_list->setPalette(white);

    connect(m_edit, &QLineEdit::textEdited, this, &SimpleComboBox::plainEdit);
}

void SimpleComboBox::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = m_list->model())
        disconnect(old, nullptr, this, nullptr);
    m_list->setModel(model);
    m_current = -1;
    if (!model)
        return;
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { listCurrentChanged(current.isValid() ? current.row() : -1); });
    // A model that only grew keeps the current item; one that shrank below it has none.
    connect(
        model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_currentBeforeReset = m_current; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_current = -1;
        setCurrentRow(m_currentBeforeReset < count() ? m_currentBeforeReset : -1);
    });
}

void SimpleComboBox::setCaptionLabel(QLabel *label)
{
    label->setBuddy(this);
    m_edit->setAccessibleName(label->text());
    m_list->setAccessibleName(label->text());
}

int SimpleComboBox::count() const
{
    return m_list->model() ? m_list->model()->rowCount() : 0;
}

QString SimpleComboBox::itemText(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_list->model()->index(row, 0).data(Qt::DisplayRole).toString();
}

QString SimpleComboBox::text() const
{
    return m_edit->text();
}

void SimpleComboBox::clear()
{
    m_edit->clear();
    setCurrentRow(-1);
}

void SimpleComboBox::pickItem(int row)
{
    if (row >= 0 && row < count())
        pick(row);
}

void SimpleComboBox::enterText(const QString &text)
{
    // With no item current, a completion always announces the item it makes current.
    m_edit->clear();
    setCurrentRow(-1);
    if (!text.isEmpty() && completeTyped(text))
        return;
    m_edit->setText(text);
    plainEdit();
}

void SimpleComboBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edit->setGeometry(0, 0, width(), kEditHeight);
    m_list->setGeometry(0, kEditHeight, width(), std::max(0, height() - kEditHeight));
}

bool SimpleComboBox::handleKeyPress(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (modifiers != Qt::NoModifier)
            return false;
        const int page
            = std::max(1, m_list->viewport()->height() / std::max(1, m_list->sizeHintForRow(0)) - 1);
        const int rows = event->key() == Qt::Key_Up ? -1
            : event->key() == Qt::Key_Down          ? 1
            : event->key() == Qt::Key_PageUp        ? -page
                                                    : page;
        step(rows);
        return true;
    }
    case Qt::Key_Backspace:
        // With Ctrl it is the edit's own word deletion, an ordinary edit.
        if (modifiers != Qt::NoModifier)
            return false;
        backspace();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    // Shortcuts (copy, cut, paste, select all) belong to the edit. AltGr, reported as Ctrl+Alt on some
    // systems, types letters.
    const bool altGr = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !altGr)
        return false;
    if (!isTypedText(event->text()))
        return false;
    return completeTyped(event->text());
}

bool SimpleComboBox::handleInputMethod(QInputMethodEvent *event)
{
    // A character composed by an input method arrives here instead of as a key press.
    if (!event->preeditString().isEmpty() || event->replacementLength() != 0
        || !isTypedText(event->commitString()))
        return false;
    return completeTyped(event->commitString());
}

bool SimpleComboBox::completeTyped(const QString &typed)
{
    const QString filter = m_edit->text();
    const QString searchText
        = (m_edit->hasSelectedText() ? filter.left(m_edit->selectionStart()) : filter) + typed;
    const qsizetype found = m_finder ? m_finder(searchText) : -1;
    if (found < 0 || found >= count())
        return false;

    const int item = int(found);
    const bool itemChanged = item != m_current;
    setCurrentRow(item);
    // The typed part keeps the user's letter case; the rest comes from the item.
    // Of a very long word the edit holds a beginning far longer than it shows (see shown_text.h).
    const QString completed = editablePart(
        searchText + itemText(item).mid(searchText.size()), std::max(kEditCharacters, searchText.size()));
    m_edit->setText(completed);
    m_edit->setSelection(int(searchText.size()), int(completed.size() - searchText.size()));
    if (itemChanged)
        emit changed();
    return true;
}

void SimpleComboBox::backspace()
{
    QString text = m_edit->text();
    if (m_edit->hasSelectedText()) {
        const int start = m_edit->selectionStart();
        text.remove(start, m_edit->selectedText().size());
        m_edit->setText(text);
        m_edit->setCursorPosition(start);
        setCurrentRow(-1);
    } else if (!text.isEmpty()) {
        int caret = m_edit->cursorPosition();
        if (caret > 0) {
            // A character outside the basic plane is two code units; remove both.
            const int length
                = caret > 1 && text.at(caret - 1).isLowSurrogate() && text.at(caret - 2).isHighSurrogate()
                ? 2
                : 1;
            caret -= length;
            text.remove(caret, length);
            m_edit->setText(text);
        }
        m_edit->setCursorPosition(caret);
        setCurrentRow(-1);
    }
    emit changed();
}

void SimpleComboBox::step(int rows)
{
    const int n = count();
    if (n == 0)
        return;
    const int target = m_current < 0 ? 0 : std::clamp(m_current + rows, 0, n - 1);
    if (target != m_current)
        pick(target);
}

void SimpleComboBox::pick(int row)
{
    setCurrentRow(row);
    m_edit->setText(editablePart(itemText(row), kEditCharacters));
    m_edit->selectAll();
    emit changed();
}

void SimpleComboBox::plainEdit()
{
    // The text no longer stands for the item it was completed from.
    setCurrentRow(-1);
    emit changed();
}

void SimpleComboBox::setCurrentRow(int row)
{
    m_current = row;
    QItemSelectionModel *selection = m_list->selectionModel();
    if (!selection)
        return;
    m_settingCurrent = true;
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex index = m_list->model()->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    m_settingCurrent = false;
}

void SimpleComboBox::listCurrentChanged(int row)
{
    if (m_settingCurrent || row < 0 || row == m_current)
        return;
    // A click in the list: the keyboard goes on in the edit.
    m_edit->setFocus(Qt::MouseFocusReason);
    pick(row);
}
