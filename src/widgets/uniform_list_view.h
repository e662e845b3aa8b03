#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

// The item delegate of our lists: a row's text is cut to what the row can show before the style lays
// it out (see shown_text.h), so that a pair of millions of characters draws as fast as a short one.
// A list's own delegate derives from it.
class ShownTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // True when the row's text does not fit its width and shows cut.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// A one-column list whose rows all have the height of the first: where each row lies follows from its
// number, so a model of a million rows is shown, scrolled and clicked at once. A QListView, even with
// uniform item sizes, visits every row when it lays the list out and keeps two numbers per row.
//
// It scrolls by whole rows, shows no horizontal scroll bar (texts longer than the list is wide are
// cut as the delegate cuts them, and shown in a tooltip, whole unless far longer than a screen), and
// draws every row through the item delegate (a ShownTextDelegate unless another is set), so it looks
// like a list view in the same style.
class UniformListView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit UniformListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int rowCount() const;
    int rowHeight() const;
    // The first row shown at the top.
    int firstRow() const;
    // Rows that fit the viewport whole, at least one.
    int rowsShown() const;
    int rowAt(int y) const;
    void rowsChanged();
    void measureRowHeight() const;

    // Measured from the first row when first needed after a layout or a change of font or style.
    mutable int m_rowHeight = 0;
    int m_rowsInRange = -1;
};
