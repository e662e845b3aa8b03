#pragma once

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/dictionary_lookup.h"
#include "dictionary/suggestion_index.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class SimpleComboBox;

// What a lookup pane offers when its typed text begins no word of its list: its label says
// "Nenalezeno" with the best suggestions, Enter in the edit takes the first of them, and Ctrl+Space or
// a click on the label lists more of them to pick from. A suggestion taken is shown exactly as an item
// picked from the pane's list. Where the text completes, the pane is left wholly to its combo box.
class PaneSuggestions : public QObject
{
    Q_OBJECT
public:
    // The pane shows direction of the dictionary that lookup answers from.
    PaneSuggestions(SimpleComboBox *comboBox, DictionaryLookup &lookup, LookupDirection direction,
        QLabel *label, QObject *parent = nullptr);

    // How many suggestions the label names, and how many the list offers.
    static constexpr qsizetype kNamed = 3;
    static constexpr qsizetype kListed = 20;

    // The suggested words for the text in the edit, best first (none while the text completes).
    QStringList suggestedWords() const;
    // Takes the first suggestion, waiting for the index if need be; false when there is none.
    bool takeFirst();
    // Opens the list of suggestions under the edit; false when there is none to list.
    bool showList();
    // The open list of suggestions, or null.
    QListWidget *list() const { return m_list; }

    // The label's text for the text in the edit: "Nenalezeno" and the suggestions named, as many
    // whole ones as the label's width holds, then "…".
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Works the suggestions out afresh (waiting for the index if asked); false while it is missing.
    bool update(bool wait);
    bool notFound() const;
    // Puts what the label says for m_named into its width.
    void say();
    void take(qsizetype item);
    void closeList();

    SimpleComboBox *m_comboBox;
    DictionaryLookup &m_lookup;
    LookupDirection m_direction;
    QLabel *m_label;
    std::vector<SuggestionIndex::Suggestion> m_suggestions;
    // Whether the label says "Nenalezeno", and the suggestions it names.
    bool m_saying = false;
    QStringList m_named;
    QListWidget *m_list = nullptr;
};
