#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QStringList>

#include "core/desktop_search.h"
#include "core/dictionary_lookup.h"
#include "core/lookup_recorder.h"
#include "dictionary/folder_lookup_cache.h"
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

    // The look-up cache of both directions, found sound for the files that the dictionary loads, for
    // the desktop's search to answer from until the dictionary's own load and all its indexes are
    // there: a copy that the bus has just started answers at once, with the answers the loaded
    // dictionary gives. It is dropped once those indexes are there, and at once when the load read
    // other files than the cache's, failed, or gave way to another load, or when the cache turns out
    // to be damaged; the loaded dictionary answers then, waiting for its indexes as it does without.
    void answerFromCacheUntilLoaded(CachedLookup forward, CachedLookup reverse);
    // Whether the desktop's search answers from the look-up cache for now.
    bool answersFromCache();
    // Whether, after each load, the look-up cache of the folder is written (when it does not hold the
    // files loaded already) on a thread that waits for everything else, so that the next start of a
    // copy, or the tool, answers from it at once. Off unless asked for.
    void setRefreshingLookupCache(bool refresh);
    // Waits for a refresh of the look-up cache under way.
    void waitForLookupCache() { m_cacheWriter.wait(); }

signals:
    void cleared();
    void loadFinished(bool succeeded);
    // The pairs are now those of a commit that another program made to the folder.
    void filesFollowed();
    void suggestionsReady();

private:
    void connectDictionary();
    // The desktop's search as the cache answers it, or none once the dictionary answers.
    bool cacheAnswers();
    DesktopSearch cachedSearch() const;
    template <typename Answer> auto answer(Answer &&answer);
    // Drops the cache unless it holds the files that the dictionary holds now.
    void keepCacheOnlyForTheLoadedFiles();
    // Starts writing the look-up cache once a load's indexes are there, when the cache is wanted.
    void refreshLookupCacheWhenReady();

    std::unique_ptr<LoadedDictionary> m_ownDictionary;
    LoadedDictionary *m_dictionary;
    DictionaryLookup m_lookup;
    LookupRecorder m_lookupHistory;
    struct CachedAnswers
    {
        CachedLookup forward;
        CachedLookup reverse;
    };
    std::unique_ptr<CachedAnswers> m_cached;
    // The files the cache was found sound for, which need no refresh after a load of the same.
    std::optional<LoadedDictionary::FileVersions> m_cacheSoundFor;
    bool m_refreshCache = false;
    bool m_refreshPending = false;
    LookupCacheWriter m_cacheWriter;
};
