#include "core/dictionary_core.h"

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
        m_lookupHistory.forgetShown();
        emit cleared();
    });
    connect(m_dictionary, &LoadedDictionary::loadFinished, this, &DictionaryCore::loadFinished);
    connect(m_dictionary, &LoadedDictionary::filesFollowed, this, &DictionaryCore::filesFollowed);
    connect(&m_lookup, &DictionaryLookup::suggestionsReady, this, &DictionaryCore::suggestionsReady);
}

std::vector<DesktopSearch::Result> DictionaryCore::search(const QStringList &terms)
{
    return m_lookup.desktopSearch().find(terms);
}

std::vector<DesktopSearch::Result> DictionaryCore::resultsFor(const QStringList &ids)
{
    std::vector<DesktopSearch::Result> results;
    const DesktopSearch search = m_lookup.desktopSearch();
    // A search never gives more than a page of results, so more ids than that were never ours.
    for (const QString &id : ids.mid(0, DesktopSearch::kMaxResults)) {
        if (std::optional<DesktopSearch::Result> result = search.resultFor(id))
            results.push_back(std::move(*result));
    }
    return results;
}

std::optional<DesktopSearch::Result> DictionaryCore::resultFor(const QString &id)
{
    return m_lookup.desktopSearch().resultFor(id);
}
