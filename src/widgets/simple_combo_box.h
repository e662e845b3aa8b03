#pragma once

#include <functional>

#include <QWidget>

class QAbstractItemModel;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class UniformListView;

// A combo box in the "simple" style: an edit with its list always visible below it, completing what
// the user types from the list.
//
// Every typed character is first offered to the completion: the search text is the edit's text up to
// the selection (or all of it when nothing is selected) followed by the character. When an item begins
// with it, that item becomes current, the edit shows the search text as typed followed by the rest of
// the item, and that rest is selected so that the next character replaces it. Otherwise the character
// is an ordinary edit. Backspace removes the selection or the character before the caret and leaves no
// item current. Up, Down, Page Up and Page Down in the edit, or a click in the list, pick an item.
//
// changed() is emitted when the completion makes another item current, after every Backspace, when an
// item is picked, and after every ordinary change of the text (which leaves no item current).
//
// Assistive technology sees a combo box holding the edit and the list, all three named by the caption
// label given to setCaptionLabel().
class SimpleComboBox : public QWidget
{
    Q_OBJECT
public:
    // The first item, in list order, that begins with the text when letter case is ignored, or -1.
    using PrefixFinder = std::function<qsizetype(const QString &text)>;

    explicit SimpleComboBox(QWidget *parent = nullptr);

    // The items are the display texts of the model's rows; the model is not taken over.
    void setModel(QAbstractItemModel *model);
    // Without a finder nothing is ever completed.
    void setPrefixFinder(PrefixFinder finder) { m_finder = std::move(finder); }

    int count() const;
    QString itemText(int row) const;
    // The current item, or -1 when none is.
    int currentIndex() const { return m_current; }
    QString text() const;

    // Empties the edit and leaves no item current, without emitting changed().
    void clear();
    // Makes row current and shows it, as a click on it in the list does.
    void pickItem(int row);
    // Puts text in the edit as if it had been typed into the empty edit at once: completed when an
    // item begins with it, otherwise as it is with no item current; changed() follows either way.
    void enterText(const QString &text);

    // The label that names the box: it becomes the box's buddy, and the edit and the list, which a
    // screen reader meets on their own, carry its caption as their names.
    void setCaptionLabel(QLabel *label);

    QLineEdit *lineEdit() const { return m_edit; }
    UniformListView *listView() const { return m_list; }

    // The height of the edit part above the list.
    static constexpr int kEditHeight = 21;

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Edit;
    friend class Edit;

    // Both return true when they have dealt with the input, so the edit must not.
    bool handleKeyPress(QKeyEvent *event);
    bool handleInputMethod(QInputMethodEvent *event);

    bool completeTyped(const QString &typed);
    void backspace();
    void step(int rows);
    void pick(int row);
    void plainEdit();

    // Makes row the current item in the list (and scrolls it into view), or no item for -1.
    void setCurrentRow(int row);
    void listCurrentChanged(int row);

    QLineEdit *m_edit;
    UniformListView *m_list;
    PrefixFinder m_finder;
    int m_current = -1;
    int m_currentBeforeReset = -1;
    bool m_settingCurrent = false;
};
