#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include "dictionary/completion_index.h"
#include "dictionary/folder_watch.h"
#include "dictionary/main_dictionary.h"
#include "dictionary/pair_words_model.h"
#include "dictionary/suggestion_index.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/pair_list.h"

struct PreparedPairs;
struct FollowedFiles;
// One direction's pairs being prepared (read, inflated, split and indexed) on a thread of its own.
using PairsPreparation = std::optional<QFuture<std::shared_ptr<PreparedPairs>>>;

// Both dictionary files being read, inflated, split and indexed on threads of their own, started before
// anything needs them (main() starts it before Qt and the windows start up). The dictionary that takes
// it over uses pairs prepared ahead only while their file is still the version they came from.
struct DictionaryReadAhead
{
    static DictionaryReadAhead start(const DictionaryFolder &folder);

    // The folder being read (a read-ahead that was never started has nothing under way).
    DictionaryFolder folder;
    PairsPreparation forward;
    PairsPreparation reverse;
};

// The dictionary as the program holds it in memory for the whole run: each direction is one pair list
// (its left words are the items of a lookup pane, its right words the items of the hidden list at the
// same positions), with a completion index over the left words and two list models that show the
// words without copying them. The program makes one and hands it to the main window, which shows it,
// and to the dialogs, which read it and reload it after a commit.
//
// The owner of the models' views listens to cleared() and loadFinished() to clear its edits and to
// report a failed load; the dictionary itself shows nothing.
//
// The dictionary follows its files: when another program commits to the folder (the tool, a copy of
// the program in another session), a watch on the folder sees it, both files are read again on a
// thread, as one commit, and the pairs are replaced at once by theirs; filesFollowed() then tells the
// owner of the views, which keeps what its user typed. A load or a commit of this program's own is
// seen as the version it loaded and reloads nothing more.
class LoadedDictionary : public QObject, public MainDictionary
{
    Q_OBJECT
public:
    // The versions of the two files that the pairs were loaded from; a direction that holds no loaded
    // file has none. A commit compares them with the files now, to tell whether another process has
    // changed a file since.
    struct FileVersions
    {
        std::optional<DictionaryFileVersion> forward;
        std::optional<DictionaryFileVersion> reverse;
    };

    // The dictionary of the folder the read-ahead reads.
    explicit LoadedDictionary(DictionaryReadAhead readAhead, QObject *parent = nullptr);
    // The dictionary of folder, with nothing read ahead.
    explicit LoadedDictionary(const DictionaryFolder &folder, QObject *parent = nullptr);
    ~LoadedDictionary() override;
    LoadedDictionary(const LoadedDictionary &) = delete;
    LoadedDictionary &operator=(const LoadedDictionary &) = delete;

    const DictionaryFolder &folder() const override { return m_folder; }
    const PairList &forwardPairs() const override { return m_forward.pairs; }
    const PairList &reversePairs() const override { return m_reverse.pairs; }
    // Makes the completion index of a direction ready to be looked at. At the start of the program it
    // is built on a thread while the window shows the pairs, and the first call after a load waits
    // for it; one that could not be built there is built here once more, and when that fails too, the
    // direction is emptied and the load reported as failed once the caller has returned.
    void finishForwardIndex() { finishIndex(m_forward); }
    void finishReverseIndex() { finishIndex(m_reverse); }
    // Whether finishing the completion index of each direction would not wait.
    bool isForwardIndexReady() const { return isIndexReady(m_forward); }
    bool isReverseIndexReady() const { return isIndexReady(m_reverse); }
    // The completion index of each direction, as it is: a look at it comes after finishing it.
    const CompletionIndex &forwardIndex() const { return finishedIndex(m_forward); }
    const CompletionIndex &reverseIndex() const { return finishedIndex(m_reverse); }
    // The suggestion index of each direction, for a typed text that begins no word. After every load it
    // is built on a thread, once the completion indexes are; until it is there, the first form gives
    // null (suggestionsReady() tells when it has come) and the second waits for it. A direction whose
    // index could not be built has an empty one: no suggestions, and nothing else lost.
    const SuggestionIndex *forwardSuggestionsIfReady() { return suggestionsOf(m_forward, false); }
    const SuggestionIndex *reverseSuggestionsIfReady() { return suggestionsOf(m_reverse, false); }
    const SuggestionIndex &forwardSuggestions() { return *suggestionsOf(m_forward, true); }
    const SuggestionIndex &reverseSuggestions() { return *suggestionsOf(m_reverse, true); }
    // The left and right words of each direction, as list models.
    PairWordsModel *forwardWords() { return &m_forward.left; }
    PairWordsModel *forwardTranslations() { return &m_forward.right; }
    PairWordsModel *reverseWords() { return &m_reverse.left; }
    PairWordsModel *reverseTranslations() { return &m_reverse.right; }

    FileVersions loadedVersions() const { return { m_forward.version, m_reverse.version }; }
    // Whether the dictionary follows other programs' commits to its folder (it does unless told not
    // to: a program that only answers one question and ends needs no watch).
    void setFollowingFiles(bool follow);
    bool isFollowingFiles() const { return m_watch.isActive(); }
    // Whether the files are being read again after another program's commit (which waits while that
    // program still holds the folder's lock); filesFollowed() comes once they are read.
    bool isReadingFollowedFiles() const { return m_following.has_value(); }
    // Why the last load failed (none after a load that succeeded), for the box that reports it.
    const std::optional<StorageFailure> &loadFailure() const { return m_loadFailure; }

    // Empties both directions, then emits cleared().
    void ClearDictionary() override;
    // Appends the pairs of both dictionary files, then emits loadFinished(). A forward file that
    // cannot be loaded loads nothing; a reverse file that cannot be loaded leaves the forward direction
    // loaded and the reverse one as it was. Running out of memory anywhere in the load is a failed load
    // like any other, and a direction it hit is left empty.
    void LoadDictionary() override;
    void reloadAfterCommit(const WrittenDictionaryPair &written) override;
    std::optional<VersionedDictionaryText> loadedForwardText() const override;
    // The line order of the latest version of the forward file that a dialog worked one out for; it
    // outlives the loads, as a dialog may open on that version again after any number of them.
    std::shared_ptr<const ForwardLineOrder> forwardLineOrder(
        const DictionaryFileVersion &version) const override
    {
        return m_forwardLineOrder && m_forwardLineOrder->version == version ? m_forwardLineOrder : nullptr;
    }
    void rememberForwardLineOrder(std::shared_ptr<const ForwardLineOrder> order) override
    {
        m_forwardLineOrder = std::move(order);
    }

signals:
    void cleared();
    void loadFinished(bool succeeded);
    // A suggestion index built on a thread has been taken over.
    void suggestionsReady();
    // The pairs are now those of a commit that another program made to the folder.
    void filesFollowed();

private:
    struct Direction
    {
        PairList pairs;
        PairWordsModel left { pairs, PairWordsModel::Side::Left };
        PairWordsModel right { pairs, PairWordsModel::Side::Right };
        CompletionIndex index;
        std::optional<DictionaryFileVersion> version;
        // Whether the pairs are those of one file, the version loaded, and no more.
        bool oneFile = false;
        // Whether index is still to be built over pairs (after the start); while it is being built on
        // a thread, nothing may change pairs.
        bool indexPending = false;
        std::optional<QFuture<std::shared_ptr<CompletionIndex>>> indexing;
        // Tells when an index built on a thread of its own is there.
        QFutureWatcher<std::shared_ptr<CompletionIndex>> indexingWatcher;
        SuggestionIndex suggestions;
        // Whether suggestions is still to be built over pairs; while it is being built on a thread,
        // nothing may change pairs.
        bool suggestionsPending = false;
        std::optional<QFuture<std::shared_ptr<SuggestionIndex>>> suggesting;
        QFutureWatcher<std::shared_ptr<SuggestionIndex>> suggestingWatcher;
    };

    bool load(const WrittenDictionaryPair *written);
    template <typename Change> static void changeDirection(Direction &direction, Change &&change);
    // Empties a direction: no pairs, no index, no version.
    static void emptyDirection(Direction &direction);
    // Appends prepared to direction; an empty direction takes its pairs and index over as they are,
    // or, for pairs prepared without one, has its index built on a thread.
    static void appendPrepared(Direction &direction, PreparedPairs &prepared);
    // Puts prepared's pairs and index (or the index still to build) into a direction being changed.
    static void takePreparedOver(Direction &into, PreparedPairs &prepared);
    // Starts building the indexes left to be built, each on a thread of its own; each direction's
    // suggestion index follows its completion index.
    void indexPendingDirections();
    // Starts building the suggestion indexes left to be built whose completion index is there, on a
    // thread.
    void suggestPendingDirections();
    void finishIndex(Direction &direction);
    static bool isIndexReady(const Direction &direction)
    {
        return !direction.indexPending || (direction.indexing && direction.indexing->isFinished());
    }
    static const CompletionIndex &finishedIndex(const Direction &direction)
    {
        Q_ASSERT(!direction.indexPending);
        return direction.index;
    }
    // Stops an index being built unless it has begun, waits for its thread and drops it.
    static void dropIndexing(Direction &direction);
    // Stops a suggestion index being built, waits for its thread and drops it.
    static void dropSuggestions(Direction &direction);
    // The direction's suggestion index once it is built (waiting for it when wait is true), else null.
    const SuggestionIndex *suggestionsOf(Direction &direction, bool wait);
    // Replaces the pairs of a direction by prepared ones, in one change of its models.
    static void replaceByPrepared(Direction &direction, PreparedPairs &prepared);
    // A look at the files after the watch saw a change: when they are no longer what was loaded last,
    // they are read again on a thread.
    void lookAtFiles();
    // Takes the files read on the thread over, unless a load came in between.
    void takeFollowedFiles();
    void dropFollowing();

    DictionaryFolder m_folder;
    Direction m_forward;
    Direction m_reverse;
    DictionaryReadAhead m_readAhead;
    std::optional<StorageFailure> m_loadFailure;
    // How many loads have begun, so that a failure found later is reported for its own load only.
    quint64 m_loads = 0;
    std::shared_ptr<const ForwardLineOrder> m_forwardLineOrder;

    FolderWatch m_watch;
    // The files as the watch saw them when the pairs shown were read (none before the first load).
    std::optional<WatchedFiles> m_seen;
    // Both files being read again after another program's commit, what the watch saw before, and the
    // load it follows; a look that comes meanwhile is made again once it is over.
    std::optional<QFuture<std::shared_ptr<FollowedFiles>>> m_following;
    QFutureWatcher<std::shared_ptr<FollowedFiles>> m_followingWatcher;
    WatchedFiles m_followingSeen;
    quint64 m_followingLoads = 0;
    bool m_lookAgain = false;
    // Set when the dictionary goes, so that a reading waiting for another program's lock gives up.
    std::shared_ptr<std::atomic_bool> m_stopFollowing = std::make_shared<std::atomic_bool>(false);
};
