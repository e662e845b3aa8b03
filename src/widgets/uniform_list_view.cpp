#include "widgets/uniform_list_view.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Screen readers meet the view as a list: its name is the caption it was given and its value the
// text of the current row. (Qt's own list interface belongs to QListView and would walk every row.)
class AccessibleUniformListView : public QAccessibleWidget
{
public:
    explicit AccessibleUniformListView(UniformListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const UniformListView *>(widget())->currentIndex().data().toString();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleUniformListView(const QString &className, QObject *object)
{
    if (className == QLatin1String("UniformListView") && object && object->isWidgetType())
        return new AccessibleUniformListView(static_cast<UniformListView *>(object));
    return nullptr;
}

} // namespace

UniformListView::UniformListView(QWidget *parent)
    : QAbstractItemView(parent)
{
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
