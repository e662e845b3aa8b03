/*
 * Answers the desktop's search either from a look-up cache handed in at the start or from the
 * loaded dictionary, and decides when to change from one to the other. Each question goes through
 * answer(), which first checks whether the cache may still speak. The signals of the dictionary
 * drop a cache that no longer fits, are passed on to the owner, and start the writing of a new
 * cache once a load and all its indexes are there.
 */
#include "core/dictionary_core.h"

#include "dictionary/damaged_index_data.h"

namespace {

bool sameFiles(const LoadedDictionary::FileVersions &loaded, const LoadedDictionary::FileVersions &other)
{
    // Both loaded versions must be present: without that test, two missing versions would compare
    // equal and a failed load would pass for the cache's files.
    return loaded.forward && loaded.reverse && loaded.forward == other.forward
        && loaded.reverse == other.reverse;
}

DirectionIndexes indexesOf(const LookupData &data)
{
    // The lambda keeps a reference to data, so a search made from this must not outlive the cached
    // look-up.
    return { data.pairs(), data.completion(false),
        [&data]() -> const SuggestionIndex & { return data.suggestions(); } };
}

} // namespace

// The initializers build on each other in the order the members are declared: the look-up needs
// the dictionary that m_dictionary points to. Its constructor also connects to the dictionary
// before connectDictionary() does, so its remembered answers are gone before the handlers here
// run.
DictionaryCore::DictionaryCore(DictionaryReadAhead readAhead, const QString &historyPath, QObject *parent)
    : QObject(parent)
    , m_ownDictionary(std::make_unique<LoadedDictionary>(std::move(readAhead)))
    , m_dictionary(m_ownDictionary.get())
    , m_lookup(*m_dictionary)
    , m_lookupHistory(historyPath)
{
    connectDictionary();
}

DictionaryCore::DictionaryCore(LoadedDictionary &dictionary, const QString &historyPath, QObject *parent)
    : QObject(parent)
    , m_dictionary(&dictionary)
    , m_lookup(*m_dictionary)
    , m_lookupHistory(historyPath)
{
    connectDictionary();
}

DictionaryCore::~DictionaryCore() = default;

void DictionaryCore::connectDictionary()
{
    connect(m_dictionary, &LoadedDictionary::cleared, this, [this] {
        // What follows is another load, of other files than the cache's.
        m_cached.reset();
        m_refreshPending = false;
        m_lookupHistory.forgetShown();
        emit cleared();
    });
    connect(m_dictionary, &LoadedDictionary::loadFinished, this, [this](bool succeeded) {
        // The cache is checked before the signal goes out, so that a listener which searches at
        // once is not answered from files that differ from the loaded ones. The pending mark is
        // set before it too, and the refresh is tried last, after the listeners have had their
        // turn.
        keepCacheOnlyForTheLoadedFiles();
        m_refreshPending = succeeded && m_refreshCache;
        emit loadFinished(succeeded);
        refreshLookupCacheWhenReady();
    });
    connect(m_dictionary, &LoadedDictionary::filesFollowed, this, [this] {
        m_cached.reset();
        emit filesFollowed();
    });
    connect(&m_lookup, &DictionaryLookup::suggestionsReady, this, [this] {
        emit suggestionsReady();
        // Whichever suggestion index comes last makes the search ready, so each arrival tries the
        // refresh again.
        refreshLookupCacheWhenReady();
    });
}

void DictionaryCore::answerFromCacheUntilLoaded(CachedLookup forward, CachedLookup reverse)
{
    if (!forward.data || !reverse.data)
        return;
    // The versions are copied before forward and reverse are moved from. They stay in
    // m_cacheSoundFor after the cache itself is dropped, as the refresh compares against them
    // later.
    const LoadedDictionary::FileVersions cachedFiles { forward.version, reverse.version };
    m_cacheSoundFor = cachedFiles;
    m_cached = std::make_unique<CachedAnswers>(CachedAnswers { std::move(forward), std::move(reverse) });
    // A dictionary that has loaded already must hold the cache's files.
    if (m_dictionary->loadedVersions().forward || m_dictionary->loadedVersions().reverse)
        keepCacheOnlyForTheLoadedFiles();
}

void DictionaryCore::setRefreshingLookupCache(bool refresh)
{
    m_refreshCache = refresh;
    // A load that has finished already is the first to be written.
    m_refreshPending
        = refresh && m_dictionary->loadedVersions().forward && m_dictionary->loadedVersions().reverse;
    refreshLookupCacheWhenReady();
}

bool DictionaryCore::answersFromCache()
{
    return cacheAnswers();
}

void DictionaryCore::keepCacheOnlyForTheLoadedFiles()
{
    if (m_cached
        && !sameFiles(
            m_dictionary->loadedVersions(), { m_cached->forward.version, m_cached->reverse.version }))
        m_cached.reset();
}

// Asking can change the state: the cache is let go by the first question after the indexes are
// ready, not at the moment they become so.
bool DictionaryCore::cacheAnswers()
{
    if (!m_cached)
        return false;
    // Until the dictionary has loaded, only the cache knows the pairs; after, until its indexes are there.
    const bool loaded = m_dictionary->loadedVersions().forward.has_value();
    if (loaded && m_lookup.isDesktopSearchReady())
        m_cached.reset();
    return m_cached != nullptr;
}

DesktopSearch DictionaryCore::cachedSearch() const
{
    return DesktopSearch(indexesOf(*m_cached->forward.data), indexesOf(*m_cached->reverse.data));
}

template <typename Answer> auto DictionaryCore::answer(Answer &&answer)
{
    if (cacheAnswers()) {
        try {
            // The callable may run twice, once on the cache and again on the loaded dictionary, so
            // it must collect its results inside itself and leave nothing half done outside. The
            // temporary search, which refers into m_cached, is destroyed before the handler resets
            // it.
            return answer(cachedSearch());
        } catch (const DamagedIndexData &) {
            // A cache whose indexes name what is not in it is asked nothing more.
            m_cached.reset();
        }
    }
    return answer(m_lookup.desktopSearch());
}

void DictionaryCore::refreshLookupCacheWhenReady()
{
    if (!m_refreshPending || !m_lookup.isDesktopSearchReady())
        return;
    // Cleared before the comparison, so one load leads to at most one write. The earlier return
    // leaves the mark set, and the next suggestionsReady tries again.
    m_refreshPending = false;
    const LoadedDictionary::FileVersions loaded = m_dictionary->loadedVersions();
    if (!loaded.forward || !loaded.reverse || (m_cacheSoundFor && sameFiles(loaded, *m_cacheSoundFor)))
        return;
    m_cacheWriter.refresh(m_dictionary->folder(),
        { { false, m_dictionary->forwardPairs().text(), *loaded.forward },
            { true, m_dictionary->reversePairs().text(), *loaded.reverse } });
}

std::vector<DesktopSearch::Result> DictionaryCore::search(const QStringList &terms)
{
    return answer([&terms](const DesktopSearch &search) { return search.find(terms); });
}

std::vector<DesktopSearch::Result> DictionaryCore::resultsFor(const QStringList &ids)
{
    return answer([&ids](const DesktopSearch &search) {
        // Ids whose word is gone are left out, so the results can be fewer than the ids and must
        // be matched by id, not by position.
        std::vector<DesktopSearch::Result> results;
        // A search never gives more than a page of results, so more ids than that were never ours.
        for (const QString &id : ids.mid(0, DesktopSearch::kMaxResults)) {
            if (std::optional<DesktopSearch::Result> result = search.resultFor(id))
                results.push_back(std::move(*result));
        }
        return results;
    });
}

std::optional<DesktopSearch::Result> DictionaryCore::resultFor(const QString &id)
{
    return answer([&id](const DesktopSearch &search) { return search.resultFor(id); });
}
