#include "dictionary/loaded_dictionary.h"

#include <exception>
#include <memory>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "storage/atomic_file.h"

namespace {

using TextRead = std::optional<QFuture<VersionedDictionaryText>>;

QFuture<VersionedDictionaryText> readOnAThread(
    const QString &name, std::optional<WrittenDictionaryFile> written = {})
{
    return QtConcurrent::run([name, written = std::move(written)] {
        return readVersionedDictionaryText(name, written ? &*written : nullptr);
    });
}

// Waits for a read whose text nobody wants any more, so that no thread goes on reading for nobody;
// its failure is nobody's either.
void dropRead(TextRead &read)
{
    if (!read)
        return;
    try {
        read->waitForFinished();
    } catch (...) {
    }
    read.reset();
}

// The text of a file: the one read on a thread when the file is still the version it came from,
// otherwise the file as it is now.
VersionedDictionaryText takeText(TextRead &read, const QString &name, const WrittenDictionaryFile *written)
{
    if (read) {
        QFuture<VersionedDictionaryText> future = std::move(*read);
        read.reset();
        try {
            VersionedDictionaryText result = future.takeResult();
            if (result.version && result.version == dictionaryFileVersion(name))
                return result;
        } catch (const std::exception &) {
            // Read again below, so that a failure reported is the file's failure now.
        }
    }
    return readVersionedDictionaryText(name, written);
}

// How often both files are read again, when a commit came between the reads of the two, before the
// last reading holds the folder's shared lock.
constexpr int kPairReadings = 4;

// Whether two texts read one after the other are the two files of one commit: each was read whole from
// one version of its file, and both files are still those versions. A commit replaces both files, so
// one that came between the two reads has replaced the first by now.
bool onePair(const VersionedDictionaryText &forward, const VersionedDictionaryText &reverse)
{
    return forward.version && reverse.version
        && forward.version == dictionaryFileVersion(kForwardDictionaryFile)
        && reverse.version == dictionaryFileVersion(kReverseDictionaryFile);
}

// The shared lock on the dictionary folder for a last reading of the pair, when it can be held safely.
// A reader holding it must never want the exclusive lock, which it would wait for on itself: only the
// finishing of an interrupted commit asks for that, so one is finished first, and the lock is taken
// only once no journal is left (one that cannot be finished now is read through, as ever).
std::unique_ptr<FolderLock> lockForLastReading()
{
    const QString directory = QFileInfo(kForwardDictionaryFile).absolutePath();
    finishPendingReplacement(directory);
    if (QFile::exists(pendingReplacementJournal(directory)))
        return nullptr;
    auto lock = std::make_unique<FolderLock>(directory, FolderLock::Mode::Shared);
    // A commit may have left a journal between the look and the lock; this reader then goes without.
    if (QFile::exists(pendingReplacementJournal(directory)))
        return nullptr;
    return lock;
}

} // namespace

DictionaryReadAhead DictionaryReadAhead::start()
{
    DictionaryReadAhead ahead;
    ahead.forward = readOnAThread(kForwardDictionaryFile);
    ahead.reverse = readOnAThread(kReverseDictionaryFile);
    return ahead;
}

LoadedDictionary::LoadedDictionary(DictionaryReadAhead readAhead, QObject *parent)
    : QObject(parent)
    , m_readAhead(std::move(readAhead))
{
}

LoadedDictionary::~LoadedDictionary()
{
    dropRead(m_readAhead.forward);
    dropRead(m_readAhead.reverse);
}

template <typename Change>
void LoadedDictionary::changeDirection(
    Direction &direction, CompletionIndexWorkspace *workspace, Change &&change)
{
    // Both models are reset around the change, and the index is rebuilt inside it, so that the views
    // never see pairs that the index does not cover.
    direction.left.beginChange();
    direction.right.beginChange();
    direction.index.clear();
    try {
        change(direction.pairs);
        if (workspace)
            direction.index.rebuild(direction.pairs, *workspace);
        else
            direction.index.rebuild(direction.pairs);
    } catch (...) {
        // Pairs appended in part, or pairs without their index, are nothing to show: the direction
        // is emptied.
        direction.index.clear();
        direction.pairs.clear();
        direction.version.reset();
        direction.right.endChange();
        direction.left.endChange();
        throw;
    }
    direction.right.endChange();
    direction.left.endChange();
}

void LoadedDictionary::ClearDictionary()
{
    for (Direction *direction : { &m_forward, &m_reverse }) {
        changeDirection(*direction, nullptr, [](PairList &pairs) { pairs.clear(); });
        direction->version.reset();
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
    m_loadFailure = nullptr;
    TextRead reverseRead = std::move(m_readAhead.reverse);
    m_readAhead.reverse.reset();
    std::unique_ptr<FolderLock> lock;
    try {
        // Both indexes are built in the same memory, one after the other.
        CompletionIndexWorkspace workspace;
        for (int reading = 1;; ++reading) {
            if (reading == kPairReadings) {
                dropRead(reverseRead);
                lock = lockForLastReading();
            }
            // The reverse file is read and inflated on a second thread (unless it is being read ahead
            // already) while the forward one is read, split and indexed here. When the forward file
            // fails, the reverse read is waited for and its text dropped.
            if (!reverseRead)
                reverseRead = readOnAThread(kReverseDictionaryFile,
                    written ? std::optional<WrittenDictionaryFile>(written->reverse) : std::nullopt);
            VersionedDictionaryText forward = takeText(
                m_readAhead.forward, kForwardDictionaryFile, written ? &written->forward : nullptr);
            changeDirection(m_forward, &workspace,
                [&forward](PairList &pairs) { pairs.appendText(std::move(forward.text)); });
            m_forward.version = forward.version;
            VersionedDictionaryText reverse
                = takeText(reverseRead, kReverseDictionaryFile, written ? &written->reverse : nullptr);
            // A forward file of one commit is never shown with the reverse file of another: when a
            // commit came between the two reads, both are read again. The last reading holds the
            // folder's shared lock, when it can, so that no commit comes between.
            if (reading < kPairReadings && !onePair(forward, reverse)) {
                changeDirection(m_forward, nullptr, [](PairList &pairs) { pairs.clear(); });
                continue;
            }
            changeDirection(m_reverse, &workspace,
                [&reverse](PairList &pairs) { pairs.appendText(std::move(reverse.text)); });
            m_reverse.version = reverse.version;
            break;
        }
    } catch (const std::exception &) {
        // StorageError for a missing, unreadable or damaged file; bad_alloc for one too big to hold.
        m_loadFailure = std::current_exception();
        dropRead(m_readAhead.forward);
        dropRead(reverseRead);
        return false;
    }
    return true;
}
