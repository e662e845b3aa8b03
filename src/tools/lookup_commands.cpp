// lookup and search: the program's two ways of finding a word, from a terminal or a script.

#include <memory>
#include <optional>

#include <QDir>
#include <QFileInfo>

#include "dictionary/lookup_cache.h"
#include "search/substring_search.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "tools/command.h"
#include "tools/pairs_for_programs.h"
#include "tools/tool_io.h"

namespace {

const QString kReverse = QStringLiteral("--reverse");
const QString kFirst = QStringLiteral("--first");
const QString kIgnoreAccents = QStringLiteral("--ignore-accents");
const QString kCaseSensitive = QStringLiteral("--case-sensitive");
const QString kJson = QStringLiteral("--json");
const QString kSuggest = QStringLiteral("--suggest");
// As many suggestions as the lookup pane lists.
constexpr qsizetype kSuggestions = 20;

// The pairs of one direction and the look-up indexes over them: from the look-up cache when it holds
// them for the file exactly as it is now, else from a full read, which then refreshes the cache. A
// folder with an interrupted save that is read through its journal, or whose links lead apart, is
// always read in full (the full read says what is wrong). Without trustCache (a cache already found
// damaged), the cache is not even opened: the full read replaces it.
std::unique_ptr<LookupData> readLookupData(
    const DictionaryFolder &folder, bool reverse, bool trustCache = true)
{
    const auto fullRead = [&] {
        return LookupData::build(reverse ? readCheckedReverseText(folder) : readCheckedForwardText(folder));
    };
    finishPendingIn(folder);
    if (folder.finishInterruptedCommit().state != PendingReplacement::State::None)
        return fullRead();
    QString storage;
    try {
        storage = folder.storagePath();
    } catch (const StorageError &) {
        return fullRead();
    }
    const QString name = reverse ? DictionaryFolder::reverseFileName() : DictionaryFolder::forwardFileName();
    const QString source = QFileInfo(QDir(storage).filePath(name)).canonicalFilePath();
    const std::optional<LookupSourceStamp> stamp
        = source.isEmpty() ? std::nullopt : stampLookupSource(source);
    if (!stamp)
        return fullRead();
    const QString cache = lookupCachePath(source);
    if (trustCache) {
        if (std::unique_ptr<LookupData> cached = openLookupCache(cache, source, *stamp))
            return cached;
    }
    std::unique_ptr<LookupData> data = fullRead();
    // Only a file that stood still while it was read is what the cache would say it holds.
    if (stampLookupSource(source) == stamp)
        writeLookupCache(cache, source, *stamp, *data);
    return data;
}

// What answer gives for the pairs of one direction. A cache whose indexes turn out to be damaged
// while answer reads them (an item number or line start outside the pairs) throws before anything is
// printed; the answer is then given anew from a full read, which replaces the cache.
template <typename Answer> int answerFrom(const DictionaryFolder &folder, bool reverse, Answer &&answer)
{
    try {
        return answer(*readLookupData(folder, reverse));
    } catch (const DamagedIndexData &) {
    }
    return answer(*readLookupData(folder, reverse, false));
}

// "word - translation" and a line end, as UTF-8, for each of the pairs rows. The rows of a look-up lie
// anywhere in a large text, so each line is asked for a little before it is read, and several wait
// for memory at once instead of one after another.
void appendPairsAsText(QByteArray &output, const PairList &pairs, const std::vector<qsizetype> &rows)
{
    constexpr size_t kStartsAhead = 16;
    constexpr size_t kLinesAhead = 8;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k + kStartsAhead < rows.size())
            pairs.prefetchStart(rows[k + kStartsAhead]);
        if (k + kLinesAhead < rows.size())
            pairs.prefetchLine(rows[k + kLinesAhead]);
        const qsizetype row = rows[k];
        windows1250::appendUtf8(output, pairs.left(row));
        output += " - ";
        windows1250::appendUtf8(output, pairs.right(row));
        output += '\n';
    }
}

// Finishes the output before printing the message, and returns the code for the caller to pass on.
// run calls finishOutput once more afterwards, so a second call must do no harm.
int reportNothingFound(const QString &what)
{
    finishOutput();
    printError(what);
    return kExitCheckFailed;
}

// --json: the pairs found as one JSON array (an empty one when nothing is found, with the same message
// and exit code as the text form).
int writeJsonResult(
    const PairList &pairs, const std::vector<qsizetype> &rows, bool czechOnRight, const QString &nothingFound)
{
    writeOutput(QByteArrayView(pairsAsJson(pairs, rows, czechOnRight)));
    return rows.empty() ? reportNothingFound(nothingFound) : kExitSuccess;
}

int lookUp(const Invocation &invocation, const LookupData &data);
int searchIn(const Invocation &invocation, const LookupData &data);

int runLookup(const Invocation &invocation, const DictionaryFolder &folder)
{
    const QString &word = invocation.arguments.at(0);
    if (word.isEmpty())
        throw UsageError { QStringLiteral("lookup needs a WORD that is not empty"), invocation.command };
    const bool reverse = invocation.has(kReverse);
    return answerFrom(folder, reverse, [&](const LookupData &data) { return lookUp(invocation, data); });
}

// lookup over the pairs of its direction.
int lookUp(const Invocation &invocation, const LookupData &data)
{
    const QString &word = invocation.arguments.at(0);
    const bool reverse = invocation.has(kReverse);
    const PairList &pairs = data.pairs();

    // The lookup pane ignores letter case, accented letters included; the option drops the diacritics
    // too. The pairs come in file order: the first pair printed is the one the pane shows.
    const bool ignoreAccents = invocation.has(kIgnoreAccents);
    const unsigned char *fold
        = ignoreAccents ? windows1250::lowerBaseLetterTable() : windows1250::lowerCaseTable();
    const std::optional<QByteArray> prefix = windows1250::encode(word);
    std::vector<qsizetype> rows;
    if (prefix) {
        const CompletionIndex &index = data.completion(ignoreAccents);
        const QByteArray folded = windows1250::mapBytes(*prefix, fold);
        if (invocation.has(kFirst)) {
            const qsizetype first = index.firstItemWithFoldedPrefix(folded);
            if (first >= 0)
                rows.push_back(first);
        } else {
            rows = index.itemsWithFoldedPrefix(folded);
        }
    }
    const QString nothingFound = QStringLiteral("no word begins with \"%1\"").arg(word);
    if (rows.empty() && invocation.has(kSuggest)) {
        // What the pane offers for a text that begins no word, best first; still a lookup that failed.
        const SuggestionIndex &suggestions = data.suggestions();
        const qsizetype count = invocation.has(kFirst) ? 1 : kSuggestions;
        std::vector<qsizetype> suggested;
        for (const SuggestionIndex::Suggestion &suggestion : suggestions.suggestionsFor(word, count))
            suggested.push_back(suggestion.item);
        QByteArray output;
        if (invocation.has(kJson)) {
            output = pairsAsJson(pairs, suggested, reverse);
        } else {
            appendPairsAsText(output, pairs, suggested);
        }
        writeOutput(QByteArrayView(output));
        return reportNothingFound(nothingFound);
    }
    if (invocation.has(kJson))
        return writeJsonResult(pairs, rows, reverse, nothingFound);
    if (rows.empty())
        return reportNothingFound(nothingFound);
    QByteArray output;
    appendPairsAsText(output, pairs, rows);
    writeOutput(QByteArrayView(output));
    return kExitSuccess;
}

int runSearch(const Invocation &invocation, const DictionaryFolder &folder)
{
    const QString &text = invocation.arguments.at(0);
    // The detailed search asks for two characters at least; so does this command.
    if (text.size() < 2)
        throw UsageError { QStringLiteral("search needs a TEXT of at least 2 characters"),
            invocation.command };
    return answerFrom(folder, false, [&](const LookupData &data) { return searchIn(invocation, data); });
}

// search over the forward pairs.
int searchIn(const Invocation &invocation, const LookupData &data)
{
    const QString &text = invocation.arguments.at(0);
    const PairList &pairs = data.pairsForScan();
    if (invocation.has(kJson)) {
        const std::optional<QByteArray> needle = windows1250::encode(text);
        const std::vector<qsizetype> rows = needle
            ? findPairsContaining(pairs, *needle, invocation.has(kCaseSensitive), kTwoThreadSearchBytes,
                invocation.has(kIgnoreAccents))
            : std::vector<qsizetype>();
        return writeJsonResult(pairs, rows, false, QStringLiteral("no pair contains \"%1\"").arg(text));
    }

    SubstringSearchOptions options;
    options.caseSensitive = invocation.has(kCaseSensitive);
    options.ignoreAccents = invocation.has(kIgnoreAccents);
    options.czechFirst = !invocation.has(kReverse);
    const SubstringSearchResult result = searchPairs(pairs, text, options);
    if (result.count == 0)
        return reportNothingFound(QStringLiteral("no pair contains \"%1\"").arg(text));
    QByteArray output = result.lines.toUtf8();
    output += '\n';
    writeOutput(QByteArrayView(output));
    return kExitSuccess;
}

} // namespace

QList<Command> lookupCommands()
{
    const OptionDescription ignoreAccents { kIgnoreAccents,
        QStringLiteral("letters with and without diacritics count as the same (c finds č)") };
    const OptionDescription json { kJson,
        QStringLiteral("print one JSON array of {\"czech\": ..., \"rudlec\": ...} objects instead") };
    CommandDescription lookup {
        QStringLiteral("lookup"),
        QStringLiteral("WORD"),
        QStringLiteral("print the pairs whose Czech word begins with WORD"),
        QStringLiteral(
            "Prints, as UTF-8 \"word - translation\" lines, every pair of csdat.vrn in the current\n"
            "directory whose Czech word begins with WORD, ignoring letter case as the lookup pane of\n"
            "the program does, in the order of the file: the first line is the pair the pane shows.\n"
            "Exits with 1 and a message when no word begins with WORD; with --suggest it first prints\n"
            "the words the lookup pane suggests then, best first, each with its first pair.\n"
            "With --json the same pairs are one JSON array of objects with the keys \"czech\" and\n"
            "\"rudlec\" (the Czech word under \"czech\", also with --reverse), UTF-8; nothing found\n"
            "prints [] and exits with 1.\n"
            "What a look-up reads is kept in $XDG_CACHE_HOME/vuvedida/lookup (~/.cache/vuvedida/lookup),\n"
            "checked against the dictionary file before every use and made anew when it does not match."),
        { { kReverse, QStringLiteral("look up Rudlec words in ruddat.vrn instead") },
            { kFirst, QStringLiteral("print only the first pair, the one the lookup pane shows") },
            ignoreAccents, json,
            { kSuggest,
                QStringLiteral("when no word begins with WORD, print the words near it: without diacritics, "
                               "then up to two letters missing, extra, wrong or swapped") } },
        1,
        1,
    };
    CommandDescription search {
        QStringLiteral("search"),
        QStringLiteral("TEXT"),
        QStringLiteral("print every pair whose Czech or Rudlec word contains TEXT"),
        QStringLiteral(
            "Prints, as UTF-8 \"Czech - Rudlec\" lines in the order of csdat.vrn in the current\n"
            "directory, every pair whose Czech or Rudlec word contains TEXT (at least 2 characters),\n"
            "ignoring letter case, as the detailed search of the program does. Exits with 1 and a\n"
            "message when no pair contains TEXT. With --json the pairs are one JSON array of\n"
            "objects with the keys \"czech\" and \"rudlec\", UTF-8; nothing found prints [] and\n"
            "exits with 1. It reads csdat.vrn through the look-up cache, as lookup does."),
        { { kCaseSensitive, QStringLiteral("letter case counts") },
            { kReverse, QStringLiteral("print \"Rudlec - Czech\" lines") }, ignoreAccents, json },
        1,
        1,
    };
    return { { lookup, runLookup }, { search, runSearch } };
}
