#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QStringList>

#include "core/desktop_search.h"
#include "core/dictionary_lookup.h"
#include "core/lookup_recorder.h"
#include "dictionary/loaded_dictionary.h"

// The program's work on one open dictionary folder, below every window: the loaded dictionary, the one
// look-up that answers the panes, their suggestions and the desktop's search, the history of
// looked-up words and the history of saves. The main window shows it, the desktop's services answer
// from it, and neither needs the other.
//
// What changed is said by signals: the dictionary emptied and loaded again (after a commit of a
// dialog too), the pairs replaced by another program's commit, a suggestion index that has come.
class DictionaryCore : public QObject
{
    Q_OBJECT
public:
    // The core of the folder that readAhead reads, owning its dictionary; the looked-up words are kept
    // in the file at historyPath.
    explicit DictionaryCore(DictionaryReadAhead readAhead, const QString &historyPath = lookupHistoryPath(),
        QObject *parent = nullptr);
    // The core over a dictionary that outlives it.
    explicit DictionaryCore(LoadedDictionary &dictionary, const QString &historyPath = lookupHistoryPath(),
        QObject *parent = nullptr);
    ~DictionaryCore() override;

    LoadedDictionary &dictionary() { return *m_dictionary; }
    const DictionaryFolder &folder() const { return m_dictionary->folder(); }
    DictionaryLookup &lookup() { return m_lookup; }
    LookupRecorder &lookupHistory() { return m_lookupHistory; }
    // The saves of the folder, newest last, as its history keeps them.
    std::vector<HistoryEntry> saveHistory() const { return folder().history(); }

    // The desktop's search: the results for what was typed, and the pairs of the ids it hands back. Ids
    // beyond a page of results are not looked at.
    std::vector<DesktopSearch::Result> search(const QStringList &terms);
    std::vector<DesktopSearch::Result> resultsFor(const QStringList &ids);
    std::optional<DesktopSearch::Result> resultFor(const QString &id);

signals:
    void cleared();
    void loadFinished(bool succeeded);
    // The pairs are now those of a commit that another program made to the folder.
    void filesFollowed();
    void suggestionsReady();

private:
    void connectDictionary();

    std::unique_ptr<LoadedDictionary> m_ownDictionary;
    LoadedDictionary *m_dictionary;
    DictionaryLookup m_lookup;
    LookupRecorder m_lookupHistory;
};
