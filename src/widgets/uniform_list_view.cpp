#include "widgets/uniform_list_view.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "widgets/shown_text.h"

namespace {

class AccessibleUniformListView;

// One row of the list as a screen reader meets it: a list item named by the row's text, selectable,
// focused while it is the current row of the focused list. A row keeps its number; what it reads
// follows the model, so a row read after a reload reads its new text.
class AccessibleListRow : public QAccessibleInterface
{
public:
    AccessibleListRow(UniformListView *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_view->model() && m_row < rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        const QModelIndex index = modelIndex();
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect area = m_view->visualRect(modelIndex());
        return QRect(m_view->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = modelIndex();
        state.selectable = true;
        state.focusable = m_view->focusPolicy() != Qt::NoFocus;
        if (m_view->selectionModel() && m_view->selectionModel()->isSelected(index))
            state.selected = true;
        if (m_view->hasFocus() && m_view->currentIndex() == index)
            state.focused = true;
        if (!m_view->isEnabled() || !(m_view->model()->flags(index) & Qt::ItemIsEnabled))
            state.disabled = true;
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(index)))
            state.offscreen = true;
        if (!m_view->isVisible())
            state.invisible = true;
        return state;
    }

    int row() const { return m_row; }

private:
    int rowCount() const { return m_view->model()->rowCount(m_view->rootIndex()); }
    QModelIndex modelIndex() const { return m_view->model()->index(m_row, 0, m_view->rootIndex()); }

    QPointer<UniformListView> m_view;
    int m_row;
};

// Screen readers meet the view as a list of its rows (the scroll bar is worked through the rows): its
// name is the caption it was given and its value the text of the current row. A row's interface is
// made when a reader first asks for it and lives as long as the view's, so a row has one identity on
// the accessibility bus. (Qt's own list interface belongs to QListView.)
class AccessibleUniformListView : public QAccessibleWidget
{
public:
    explicit AccessibleUniformListView(UniformListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    ~AccessibleUniformListView() override
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->currentIndex().data().toString();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = m_rows.constFind(index); found != m_rows.cend())
            return QAccessible::accessibleInterface(*found);
        auto *row = new AccessibleListRow(view(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
            return -1;
        return static_cast<const AccessibleListRow *>(child)->row();
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(point);
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    UniformListView *view() const { return static_cast<UniformListView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *accessibleUniformListView(const QString &className, QObject *object)
{
    if (className == QLatin1String("UniformListView") && object && object->isWidgetType())
        return new AccessibleUniformListView(static_cast<UniformListView *>(object));
    return nullptr;
}

// Tells a screen reader about row of view: event is Focus, Selection or SelectionRemove.
void announceRow(UniformListView *view, QAccessible::Event event, int row)
{
    if (!QAccessible::isActive() || row < 0)
        return;
    QAccessibleEvent announcement(view, event);
    announcement.setChild(row);
    QAccessible::updateAccessibility(&announcement);
}

} // namespace

void ShownTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shownPart(option->text, charactersShownIn(option->rect.width()));
}

bool ShownTextDelegate::isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.size() > charactersShownIn(option.rect.width()))
        return true;
    return sizeHint(option, index).width() > option.rect.width();
}

UniformListView::UniformListView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setItemDelegate(new ShownTextDelegate(this));
    static const bool accessible = (QAccessible::installFactory(accessibleUniformListView), true);
    Q_UNUSED(accessible);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // The pointer's row is drawn as hovered, as in a list view.
    viewport()->setAttribute(Qt::WA_Hover);
}

void UniformListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (!model)
        return;
    // A reset or an insertion lays the view out through QAbstractItemView; removals need telling.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &UniformListView::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &UniformListView::rowsChanged);
    rowsChanged();
}

int UniformListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int UniformListView::rowHeight() const
{
    if (m_rowHeight <= 0)
        measureRowHeight();
    return std::max(1, m_rowHeight);
}

int UniformListView::firstRow() const
{
    return verticalScrollBar()->value();
}

int UniformListView::rowsShown() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

int UniformListView::rowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = firstRow() + y / rowHeight();
    return row < rowCount() ? row : -1;
}

QRect UniformListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0)
        return QRect();
    return QRect(0, (index.row() - firstRow()) * rowHeight(), viewport()->width(), rowHeight());
}

void UniformListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    // The model may have changed since the last layout; the range must know its rows now.
    if (rowCount() != m_rowsInRange)
        updateGeometries();
    const int row = index.row();
    const int shown = rowsShown();
    int first = firstRow();
    switch (hint) {
    case EnsureVisible:
        if (row < first)
            first = row;
        else if (row >= first + shown)
            first = row - shown + 1;
        break;
    case PositionAtTop:
        first = row;
        break;
    case PositionAtBottom:
        first = row - shown + 1;
        break;
    case PositionAtCenter:
        first = row - shown / 2;
        break;
    }
    verticalScrollBar()->setValue(first);
}

QModelIndex UniformListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return QModelIndex();
    const int row = rowAt(point.y());
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

void UniformListView::doItemsLayout()
{
    m_rowHeight = 0;
    QAbstractItemView::doItemsLayout();
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    // Without a current row, any move starts at the first.
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= rowsShown();
        break;
    case MovePageDown:
        row += rowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int UniformListView::horizontalOffset() const
{
    return 0;
}

int UniformListView::verticalOffset() const
{
    return firstRow() * rowHeight();
}

bool UniformListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void UniformListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    const int rows = rowCount();
    const int top = std::max(0, firstRow() + area.top() / rowHeight());
    const int bottom = std::min(rows - 1, firstRow() + area.bottom() / rowHeight());
    QItemSelection selection;
    if (area.bottom() >= 0 && top <= bottom)
        selection.select(model()->index(top, 0, rootIndex()), model()->index(bottom, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int first = firstRow();
    const int last = first + rowsShown();
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += QRect(
                0, (top - first) * rowHeight(), viewport()->width(), (bottom - top + 1) * rowHeight());
    }
    return region;
}

void UniformListView::measureRowHeight() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = rowCount() > 0 ? model()->index(0, 0, rootIndex()) : QModelIndex();
    const QSize hint = itemDelegate() ? itemDelegate()->sizeHint(option, first) : QSize();
    m_rowHeight = hint.height() > 0 ? hint.height() : fontMetrics().height();
}

void UniformListView::updateGeometries()
{
    // The delegate is asked once per layout, not at every scroll: sizing a row's text costs more
    // than everything else a step through the list does.
    const int rows = rowCount();
    m_rowsInRange = rows;
    const int shown = rowsShown();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, rows - shown));
    bar->setPageStep(shown);
    bar->setSingleStep(1);
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void UniformListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_rowHeight = 0;
    QAbstractItemView::changeEvent(event);
}

void UniformListView::scrollContentsBy(int, int)
{
    // The scroll bar counts rows; the rows are drawn anew from the new first one.
    viewport()->update();
}

void UniformListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State baseState = option.state;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QModelIndex hovered
        = viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const int rows = rowCount();
    const int first = std::max(firstRow() + event->rect().top() / rowHeight(), 0);
    const int last = std::min(firstRow() + event->rect().bottom() / rowHeight(), rows - 1);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        option.state = baseState;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (isEnabled()) {
            const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, enabled);
            option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hovered);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void UniformListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    rowsChanged();
}

void UniformListView::rowsChanged()
{
    updateGeometries();
    viewport()->update();
}

void UniformListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus() && current.isValid())
        announceRow(this, QAccessible::Focus, current.row());
}

void UniformListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    // The lists select one row at a time: its first range's top is the row.
    if (!deselected.isEmpty())
        announceRow(this, QAccessible::SelectionRemove, deselected.first().top());
    if (!selected.isEmpty())
        announceRow(this, QAccessible::Selection, selected.first().top());
}

void UniformListView::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    // The view itself is announced as focused once this returns; the current row is announced after
    // that, so that a screen reader lands on the row, as in any list.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                announceRow(this, QAccessible::Focus, currentIndex().row());
        },
        Qt::QueuedConnection);
}

// A row wider than the list shows whole in a tooltip; over a row that fits, the list's own hint (if
// any) is shown as usual.
bool UniformListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
            const auto *shown = qobject_cast<ShownTextDelegate *>(delegate);
            if (shown ? shown->isCut(option, index)
                      : delegate->sizeHint(option, index).width() > option.rect.width()) {
                QToolTip::showText(help->globalPos(),
                    shownPart(index.data(Qt::DisplayRole).toString(), kTooltipCharacters), viewport(),
                    option.rect);
                return true;
            }
        }
    }
    return QAbstractItemView::viewportEvent(event);
}
