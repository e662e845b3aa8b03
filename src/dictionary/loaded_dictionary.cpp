#include "dictionary/loaded_dictionary.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include "storage/text/storage_error.h"

// One direction's pairs made ready to be shown: its file read, inflated, split into pairs and indexed,
// on whatever thread prepared it. The index points into the pairs, so the two travel together on the
// heap; the dictionary moves both into a direction of its own and lets the index follow.
struct PreparedPairs
{
    PairList pairs;
    CompletionIndex index;
    // Whether index covers pairs; pairs prepared ahead, at the start, leave it to be built later.
    bool indexed = false;
    std::optional<DictionaryFileVersion> version;
};

// Both files as another program's commit left them, prepared on a thread: both directions, or why
// they could not be read.
struct FollowedFiles
{
    std::unique_ptr<PreparedPairs> forward;
    std::shared_ptr<PreparedPairs> reverse;
    std::optional<StorageFailure> failure;
};

namespace {

enum class Indexing { Now, Later };

// One of the two files of a folder.
enum class Side { Forward, Reverse };

VersionedDictionaryText readSide(
    const DictionaryFolder &folder, Side side, const WrittenDictionaryFile *written)
{
    return side == Side::Forward ? folder.readForward(written) : folder.readReverse(written);
}

std::optional<DictionaryFileVersion> versionOf(const DictionaryFolder &folder, Side side)
{
    return side == Side::Forward ? folder.forwardVersion() : folder.reverseVersion();
}

std::unique_ptr<PreparedPairs> preparePairs(const DictionaryFolder &folder, Side side,
    const WrittenDictionaryFile *written, Indexing indexing = Indexing::Now)
{
    VersionedDictionaryText text = readSide(folder, side, written);
    auto prepared = std::make_unique<PreparedPairs>();
    prepared->version = text.version;
    prepared->pairs.appendText(std::move(text.text));
    if (indexing == Indexing::Now) {
        prepared->index.rebuild(prepared->pairs);
        prepared->indexed = true;
    }
    return prepared;
}

QFuture<std::shared_ptr<PreparedPairs>> prepareOnAThread(const DictionaryFolder &folder, Side side,
    std::optional<WrittenDictionaryFile> written = {}, Indexing indexing = Indexing::Now)
{
    return QtConcurrent::run([folder, side, written = std::move(written), indexing] {
        return std::shared_ptr<PreparedPairs>(
            preparePairs(folder, side, written ? &*written : nullptr, indexing));
    });
}

// Waits for work on a thread whose result nobody wants any more (a preparation, an index), so that no
// thread goes on working for nobody; its failure is nobody's either.
template <typename Result> void dropWork(std::optional<QFuture<Result>> &work)
{
    if (!work)
        return;
    try {
        work->waitForFinished();
    } catch (...) {
    }
    work.reset();
}

// What a preparation gave, or what it threw: a thread's exception reaches its future wrapped, and is
// unwrapped here so that the caller sees the StorageError or bad_alloc itself.
std::shared_ptr<PreparedPairs> resultOf(QFuture<std::shared_ptr<PreparedPairs>> &future)
{
    try {
        return future.takeResult();
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// The pairs of a file: those prepared on a thread when the file is still the version they came from,
// otherwise the file as it is now, prepared here.
std::shared_ptr<PreparedPairs> takePrepared(PairsPreparation &preparation, const DictionaryFolder &folder,
    Side side, const WrittenDictionaryFile *written)
{
    if (preparation) {
        QFuture<std::shared_ptr<PreparedPairs>> future = std::move(*preparation);
        preparation.reset();
        try {
            std::shared_ptr<PreparedPairs> result = resultOf(future);
            if (result->version && result->version == versionOf(folder, side))
                return result;
        } catch (const StorageError &) {
            // Read again below, so that a failure reported is the file's failure now. Memory that ran
            // out is no fault of the file and fails the load as it is.
        }
    }
    return preparePairs(folder, side, written);
}

// How often both files are read again, when a commit came between the reads of the two, before the
// last reading holds the folder's shared lock.
constexpr int kPairReadings = 4;

// Whether two texts read one after the other are the two files of one commit: each was read whole from
// one version of its file, and both files are still those versions. A commit replaces both files, so
// one that came between the two reads has replaced the first by now.
bool onePair(const DictionaryFolder &folder, const std::optional<DictionaryFileVersion> &forward,
    const std::optional<DictionaryFileVersion> &reverse)
{
    return forward && reverse && forward == folder.forwardVersion() && reverse == folder.reverseVersion();
}

// How a reading after another program's commit waits for the folder's lock while that program holds
// it: as long as it takes, unless the dictionary goes meanwhile.
LockWait followingLockWait(std::shared_ptr<std::atomic_bool> stop)
{
    return [stop = std::move(stop)](const std::function<bool()> &tryLock) {
        while (!stop->load()) {
            if (tryLock())
                return true;
            QThread::msleep(10);
        }
        return false;
    };
}

// Both files of one commit, read and split (the reverse one on a thread of its own), as a load reads
// them: read again while a commit comes between the two, the last time under the folder's shared
// lock. As at the start, the pairs are shown first and indexed on a thread after.
std::shared_ptr<FollowedFiles> readFollowedFiles(const DictionaryFolder &folder)
{
    auto followed = std::make_shared<FollowedFiles>();
    std::unique_ptr<FolderLock> lock;
    try {
        for (int reading = 1;; ++reading) {
            if (reading == kPairReadings)
                lock = folder.lockForReading();
            PairsPreparation reverse = prepareOnAThread(folder, Side::Reverse, std::nullopt, Indexing::Later);
            try {
                followed->forward = preparePairs(folder, Side::Forward, nullptr, Indexing::Later);
            } catch (...) {
                dropWork(reverse);
                throw;
            }
            followed->reverse = resultOf(*reverse);
            if (reading < kPairReadings
                && !onePair(folder, followed->forward->version, followed->reverse->version))
                continue;
            break;
        }
    } catch (const std::exception &error) {
        followed->forward.reset();
        followed->reverse.reset();
        followed->failure = StorageFailure::of(error);
    }
    return followed;
}

} // namespace

DictionaryReadAhead DictionaryReadAhead::start(const DictionaryFolder &folder)
{
    DictionaryReadAhead ahead { folder, std::nullopt, std::nullopt };
    // The first screen shows the pairs; the indexes are wanted only at the first typed letter, so
    // they are built once the pairs are shown.
    ahead.forward = prepareOnAThread(folder, Side::Forward, std::nullopt, Indexing::Later);
    ahead.reverse = prepareOnAThread(folder, Side::Reverse, std::nullopt, Indexing::Later);
    return ahead;
}

LoadedDictionary::LoadedDictionary(DictionaryReadAhead readAhead, QObject *parent)
    : QObject(parent)
    , m_folder(readAhead.folder)
    , m_readAhead(std::move(readAhead))
    , m_watch(m_folder)
{
    connect(&m_watch, &FolderWatch::changed, this, &LoadedDictionary::lookAtFiles);
    connect(&m_followingWatcher, &QFutureWatcherBase::finished, this, &LoadedDictionary::takeFollowedFiles);
    for (Direction *direction : { &m_forward, &m_reverse }) {
        connect(&direction->indexingWatcher, &QFutureWatcherBase::finished, this,
            &LoadedDictionary::suggestPendingDirections);
        connect(&direction->suggestingWatcher, &QFutureWatcherBase::finished, this, [this, direction] {
            if (direction->suggesting && direction->suggesting->isFinished()) {
                suggestionsOf(*direction, false);
                emit suggestionsReady();
            }
        });
    }
}

LoadedDictionary::LoadedDictionary(const DictionaryFolder &folder, QObject *parent)
    : LoadedDictionary(DictionaryReadAhead { folder, std::nullopt, std::nullopt }, parent)
{
}

LoadedDictionary::~LoadedDictionary()
{
    dropFollowing();
    dropWork(m_readAhead.forward);
    dropWork(m_readAhead.reverse);
    dropIndexing(m_forward);
    dropIndexing(m_reverse);
    dropSuggestions(m_forward);
    dropSuggestions(m_reverse);
}

void LoadedDictionary::dropIndexing(Direction &direction)
{
    direction.indexPending = false;
    // One that has not begun yet is not begun at all.
    if (direction.indexing)
        direction.indexing->cancel();
    dropWork(direction.indexing);
}

void LoadedDictionary::dropSuggestions(Direction &direction)
{
    direction.suggestionsPending = false;
    if (direction.suggesting)
        direction.suggesting->cancel();
    dropWork(direction.suggesting);
    direction.suggestions.clear();
}

const SuggestionIndex *LoadedDictionary::suggestionsOf(Direction &direction, bool wait)
{
    if (!direction.suggesting && direction.suggestionsPending) {
        if (!wait)
            return nullptr;
        // Its build follows the completion index as the event loop hears that one is done; a look-up
        // that finished that index meanwhile must not find the suggestions missing.
        finishIndex(direction);
        suggestPendingDirections();
    }
    if (direction.suggesting) {
        if (!wait && !direction.suggesting->isFinished())
            return nullptr;
        QFuture<std::shared_ptr<SuggestionIndex>> suggesting = std::move(*direction.suggesting);
        direction.suggesting.reset();
        direction.suggestionsPending = false;
        try {
            suggesting.waitForFinished();
            if (suggesting.resultCount() > 0)
                direction.suggestions = std::move(*suggesting.takeResult());
        } catch (...) {
            // Memory that ran short for the suggestions costs only the suggestions.
        }
    }
    return &direction.suggestions;
}

void LoadedDictionary::indexPendingDirections()
{
    // Each direction's index has a thread of its own, so that a first look-up, which needs both (the
    // desktop's search asks both directions), waits for the longer of the two builds, not for their sum.
    // Nothing changes a direction's pairs while its index is built: every change drops the build first.
    for (Direction *direction : { &m_forward, &m_reverse }) {
        if (!direction->indexPending || direction->indexing)
            continue;
        direction->indexing = QtConcurrent::run([pairs = &direction->pairs] {
            auto index = std::make_shared<CompletionIndex>();
            index->rebuild(*pairs);
            return index;
        });
        // Its suggestion index follows once it is there.
        direction->indexingWatcher.setFuture(*direction->indexing);
    }
    suggestPendingDirections();
}

void LoadedDictionary::suggestPendingDirections()
{
    using Promise = QPromise<std::shared_ptr<SuggestionIndex>>;
    std::vector<std::pair<const PairList *, std::shared_ptr<Promise>>> builds;
    for (Direction *direction : { &m_forward, &m_reverse }) {
        // Only over a completion index that is there: one still being built, or one whose thread
        // found no memory for it (finishIndex builds it again, and starts the suggestions then), would
        // have the suggestions compete with it for the same memory.
        const bool indexMissing = direction->indexing
            && (!direction->indexing->isFinished() || direction->indexing->resultCount() == 0);
        if (!direction->suggestionsPending || direction->suggesting || indexMissing)
            continue;
        auto promise = std::make_shared<Promise>();
        direction->suggesting = promise->future();
        direction->suggestingWatcher.setFuture(*direction->suggesting);
        promise->start();
        builds.emplace_back(&direction->pairs, std::move(promise));
    }
    if (builds.empty())
        return;
    QThreadPool::globalInstance()->start([builds = std::move(builds)] {
        for (const auto &[pairs, promise] : builds) {
            try {
                auto index = std::make_shared<SuggestionIndex>();
                if (index->rebuild(*pairs, [&promise = promise] { return promise->isCanceled(); }))
                    promise->addResult(std::move(index));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }
    });
}

void LoadedDictionary::finishIndex(Direction &direction)
{
    if (!direction.indexPending)
        return;
    direction.indexPending = false;
    if (direction.indexing) {
        QFuture<std::shared_ptr<CompletionIndex>> indexing = std::move(*direction.indexing);
        direction.indexing.reset();
        try {
            direction.index = std::move(*indexing.takeResult());
            return;
        } catch (...) {
            // Memory that ran short on the thread may be there now.
        }
    }
    try {
        direction.index.rebuild(direction.pairs);
        suggestPendingDirections();
    } catch (const std::exception &error) {
        // As for any load that runs out of memory: the direction is emptied and the failure reported,
        // once the handler that asked for the index has returned.
        // A load that came in between has replaced the pairs the index was for, and stands.
        m_loadFailure = StorageFailure::of(error);
        QMetaObject::invokeMethod(
            this,
            [this, &direction, loads = m_loads] {
                if (loads != m_loads)
                    return;
                emptyDirection(direction);
                emit loadFinished(false);
            },
            Qt::QueuedConnection);
    }
}

template <typename Change> void LoadedDictionary::changeDirection(Direction &direction, Change &&change)
{
    // Both models are reset around the change, and the index is made inside it, so that the views
    // never see pairs that the index does not cover.
    dropIndexing(direction);
    dropSuggestions(direction);
    direction.left.beginChange();
    direction.right.beginChange();
    direction.index.clear();
    try {
        change(direction);
    } catch (...) {
        // Pairs appended in part, or pairs without their index, are nothing to show: the direction
        // is emptied.
        dropIndexing(direction);
        direction.index.clear();
        direction.pairs.clear();
        direction.version.reset();
        direction.oneFile = false;
        direction.right.endChange();
        direction.left.endChange();
        throw;
    }
    direction.suggestionsPending = !direction.pairs.isEmpty();
    direction.right.endChange();
    direction.left.endChange();
}

void LoadedDictionary::emptyDirection(Direction &direction)
{
    changeDirection(direction, [](Direction &emptied) {
        emptied.pairs.clear();
        emptied.oneFile = false;
    });
    direction.version.reset();
}

void LoadedDictionary::takePreparedOver(Direction &into, PreparedPairs &prepared)
{
    into.pairs = std::move(prepared.pairs);
    if (prepared.indexed) {
        into.index = std::move(prepared.index);
        into.index.followMovedPairs(into.pairs);
    } else {
        into.indexPending = true;
    }
}

void LoadedDictionary::appendPrepared(Direction &direction, PreparedPairs &prepared)
{
    changeDirection(direction, [&prepared](Direction &into) {
        into.oneFile = into.pairs.isEmpty();
        if (into.oneFile) {
            // The usual case: an empty direction takes the prepared pairs and their index over.
            takePreparedOver(into, prepared);
        } else {
            into.pairs.appendText(prepared.pairs.text());
            into.index.rebuild(into.pairs);
        }
    });
    direction.version = prepared.version;
}

std::optional<VersionedDictionaryText> LoadedDictionary::loadedForwardText() const
{
    if (!m_forward.oneFile || !m_forward.version)
        return std::nullopt;
    try {
        if (m_folder.forwardVersion() != m_forward.version)
            return std::nullopt;
    } catch (const StorageError &) {
        // An interrupted commit that cannot be finished now: the caller reads the file as it is.
        return std::nullopt;
    }
    return VersionedDictionaryText { m_forward.pairs.text(), m_forward.version };
}

void LoadedDictionary::ClearDictionary()
{
    for (Direction *direction : { &m_forward, &m_reverse }) {
        emptyDirection(*direction);
    }
    emit cleared();
}

void LoadedDictionary::LoadDictionary()
{
    const bool succeeded = load(nullptr);
    emit loadFinished(succeeded);
}

void LoadedDictionary::reloadAfterCommit(const WrittenDictionaryPair &written)
{
    ClearDictionary();
    const bool succeeded = load(&written);
    emit loadFinished(succeeded);
}

bool LoadedDictionary::load(const WrittenDictionaryPair *written)
{
    ++m_loads;
    m_loadFailure.reset();
    // Looked at before the files are read: a commit that comes in between is seen as one more change
    // and followed, never missed.
    m_seen = m_watch.look();
    PairsPreparation reverseRead = std::move(m_readAhead.reverse);
    m_readAhead.reverse.reset();
    std::unique_ptr<FolderLock> lock;
    try {
        for (int reading = 1;; ++reading) {
            if (reading == kPairReadings) {
                dropWork(reverseRead);
                lock = m_folder.lockForReading();
            }
            // The reverse file is read, split and indexed on a second thread (unless that is under way
            // already, from the start of the program) while the forward one is here. When the forward
            // file fails, the reverse preparation is waited for and its pairs dropped.
            if (!reverseRead)
                reverseRead = prepareOnAThread(m_folder, Side::Reverse,
                    written ? std::optional<WrittenDictionaryFile>(written->reverse) : std::nullopt);
            const std::shared_ptr<PreparedPairs> forward = takePrepared(
                m_readAhead.forward, m_folder, Side::Forward, written ? &written->forward : nullptr);
            appendPrepared(m_forward, *forward);
            const std::shared_ptr<PreparedPairs> reverse
                = takePrepared(reverseRead, m_folder, Side::Reverse, written ? &written->reverse : nullptr);
            // A forward file of one commit is never shown with the reverse file of another: when a
            // commit came between the two reads, both are read again. The last reading holds the
            // folder's shared lock, when it can, so that no commit comes between.
            if (reading < kPairReadings && !onePair(m_folder, forward->version, reverse->version)) {
                emptyDirection(m_forward);
                continue;
            }
            appendPrepared(m_reverse, *reverse);
            break;
        }
    } catch (const std::exception &error) {
        // StorageError for a missing, unreadable or damaged file; bad_alloc for one too big to hold.
        m_loadFailure = StorageFailure::of(error);
        dropWork(m_readAhead.forward);
        dropWork(reverseRead);
        indexPendingDirections();
        return false;
    }
    indexPendingDirections();
    return true;
}

void LoadedDictionary::dropFollowing()
{
    m_stopFollowing->store(true);
    disconnect(&m_followingWatcher, nullptr, this, nullptr);
    dropWork(m_following);
}

void LoadedDictionary::setFollowingFiles(bool follow)
{
    m_watch.setActive(follow);
    // What changed while the watch was off is followed now.
    if (follow)
        lookAtFiles();
}

void LoadedDictionary::lookAtFiles()
{
    // A dictionary follows its files once it has loaded them.
    if (!m_watch.isActive() || !m_seen)
        return;
    if (m_following) {
        m_lookAgain = true;
        return;
    }
    const WatchedFiles files = m_watch.look();
    if (m_seen && files == *m_seen)
        return;
    // Read on a thread, so that the window goes on answering while another program still holds the
    // folder's lock and while a big dictionary is read.
    m_followingSeen = files;
    m_followingLoads = m_loads;
    DictionaryFolder folder = m_folder;
    folder.setLockWait(followingLockWait(m_stopFollowing));
    m_following = QtConcurrent::run([folder = std::move(folder)] { return readFollowedFiles(folder); });
    m_followingWatcher.setFuture(*m_following);
}

void LoadedDictionary::replaceByPrepared(Direction &direction, PreparedPairs &prepared)
{
    changeDirection(direction, [&prepared](Direction &into) {
        takePreparedOver(into, prepared);
        into.oneFile = true;
    });
    direction.version = prepared.version;
}

void LoadedDictionary::takeFollowedFiles()
{
    if (!m_following || !m_following->isFinished())
        return;
    std::shared_ptr<FollowedFiles> followed = m_following->takeResult();
    m_following.reset();
    // A load of this program's own that came meanwhile read the files later, and stands.
    const bool superseded = m_loads != m_followingLoads;
    if (!superseded) {
        if (!followed->failure) {
            ++m_loads;
            m_loadFailure.reset();
            try {
                replaceByPrepared(m_forward, *followed->forward);
                replaceByPrepared(m_reverse, *followed->reverse);
                // What was read under the lock is what the files are; else what the look saw before.
                const bool known = m_forward.version && m_reverse.version;
                m_seen = known ? WatchedFiles { { m_forward.version, m_reverse.version }, false }
                               : m_followingSeen;
            } catch (const std::exception &error) {
                m_loadFailure = StorageFailure::of(error);
                m_seen = m_followingSeen;
            }
            followed.reset();
            indexPendingDirections();
            emit filesFollowed();
        } else {
            // Files that cannot be read now (one being rewritten in place, say, or one removed) leave
            // the pairs shown as they are; the next change of the files is looked at again.
            m_seen = m_followingSeen;
        }
    }
    if (m_lookAgain || superseded) {
        m_lookAgain = false;
        lookAtFiles();
    }
}
