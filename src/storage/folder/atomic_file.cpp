#include "storage/folder/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

bool injectedFault(FileOperation operation, const QString &path)
{
    return replacementFaults().fails(operation, path);
}

const char kJournalName[] = ".vuvedida-replace.journal";
const char kLockName[] = ".vuvedida.lock";
const char kNewSuffix[] = ".new";
// The only files a journal may name, and so the only files replaced together.
const QStringList kDictionaryNames { QStringLiteral("csdat.vrn"), QStringLiteral("ruddat.vrn") };
constexpr qsizetype kMaxJournalSize = 4096;

// Matches the new files of any replacement in a folder (see uniqueNameBeside).
const QRegularExpression &leftoverPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(csdat\\.vrn|ruddat\\.vrn|\\.vuvedida-replace\\.journal)\\.[0-9a-f]{12}\\.new$"));
    return pattern;
}

// The journal of directory with every name it holds checked against the folder as it is now: each
// target and each new file is either absent or a regular file of this folder (no symbolic link).
struct JournalReading
{
    PendingReplacement::State state = PendingReplacement::State::None;
    QString detail;
    std::vector<JournalEntry> entries;
};

JournalReading readJournal(const QString &directory)
{
    JournalReading reading;
    const QString journal = pendingReplacementJournal(directory);
    const std::optional<struct stat> st = statWithoutFollowing(journal);
    if (!st)
        return reading;
    auto invalid = [&reading, &journal](const QString &problem) {
        reading.state = PendingReplacement::State::Invalid;
        reading.detail = QStringLiteral("%1 was left alone: %2").arg(journal, problem);
        reading.entries.clear();
        return reading;
    };
    if (!S_ISREG(st->st_mode))
        return invalid(QStringLiteral("it is %1").arg(fileKindName(st->st_mode)));
    QByteArray text;
    try {
        text = readWholeFile(journal, kMaxJournalSize);
    } catch (const StorageError &error) {
        reading.state = PendingReplacement::State::Blocked;
        reading.detail = error.message();
        return reading;
    }
    QString problem;
    std::optional<std::vector<JournalEntry>> entries = parseReplacementJournal(text, &problem);
    if (!entries)
        return invalid(problem);
    const QDir folder(directory);
    for (const JournalEntry &entry : *entries) {
        for (const QString &name : { entry.target, entry.replacement }) {
            const std::optional<struct stat> file = statWithoutFollowing(folder.filePath(name));
            if (file && !S_ISREG(file->st_mode))
                return invalid(QStringLiteral("%1 is %2").arg(name, fileKindName(file->st_mode)));
        }
    }
    reading.state = PendingReplacement::State::Finished;
    reading.entries = std::move(*entries);
    return reading;
}

// Why the replacement named by entries may not be completed now, or nothing when it may.
std::optional<QString> readOnlyReason(const QString &directory, const std::vector<JournalEntry> &entries)
{
    struct stat st;
    if (::stat(nativePath(directory).constData(), &st) != 0 || !hasWriteBits(st))
        return QStringLiteral("%1 is read-only").arg(directory);
    if (::access(nativePath(directory).constData(), W_OK) != 0)
        return QStringLiteral("%1 cannot be written by this user").arg(directory);
    for (const JournalEntry &entry : entries) {
        const QString target = QDir(directory).filePath(entry.target);
        if (::lstat(nativePath(target).constData(), &st) == 0 && !hasWriteBits(st))
            return QStringLiteral("%1 is read-only").arg(target);
    }
    return std::nullopt;
}

// Completes a pending replacement; the caller holds the folder's exclusive lock.
PendingReplacement rollForwardLocked(const QString &directory)
{
    using State = PendingReplacement::State;
    JournalReading reading = readJournal(directory);
    if (reading.state != State::Finished)
        return { reading.state, reading.detail };
    if (const std::optional<QString> reason = readOnlyReason(directory, reading.entries))
        return { State::Blocked, *reason };
    const QDir folder(directory);
    // The journal is only written after every new file is complete, so completing means renaming
    // whatever is still waiting.
    try {
        for (const JournalEntry &entry : reading.entries) {
            const QString waiting = folder.filePath(entry.replacement);
            if (statWithoutFollowing(waiting))
                renameFile(waiting, folder.filePath(entry.target));
        }
        syncDirectory(directory);
        const QString journal = pendingReplacementJournal(directory);
        if (injectedFault(FileOperation::Remove, journal) || ::unlink(nativePath(journal).constData()) != 0)
            failOnFile(
                QStringLiteral("Cannot remove"), journal, errno, QStringLiteral("Soubor nelze odstranit"));
    } catch (const StorageError &error) {
        return { State::Blocked, error.message() };
    }
    syncDirectory(directory);
    return { State::Finished, QString() };
}

// Removes the new files that holders of the lock before us left behind when they died. The caller
// holds the exclusive lock, and no pending journal names any of them: no one else can be writing them.
void removeLeftovers(const QString &directory)
{
    const QDir folder(directory);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!leftoverPattern().match(name).hasMatch())
            continue;
        const std::optional<struct stat> st = statWithoutFollowing(folder.filePath(name));
        if (st && S_ISREG(st->st_mode))
            removeQuietly(folder.filePath(name));
    }
}

} // namespace

namespace {

enum class Locking { Got, Busy, Failed };

Locking lockDescriptor(int fd, FolderLock::Mode mode, bool wait)
{
    const int operation = (mode == FolderLock::Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Locking::Got;
    return errno == EWOULDBLOCK ? Locking::Busy : Locking::Failed;
}

// The threads that wait in the kernel for a folder's lock. A wait that was given up may go on until the
// other program lets the lock go, so these are not the application's pool, which is waited for when
// the application ends: the pool is never destroyed, and a thread still waiting ends with the process.
QThreadPool *lockWaitThreads()
{
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(256);
        return pool;
    }();
    return threads;
}

// Takes the lock on fd, waiting as wait says while another holds it. The wait itself happens in the
// kernel, on a thread of lockWaitThreads that blocks in flock on a duplicate of fd (the lock belongs to
// the open file, which both share), so that this process queues for the lock as any blocked waiter
// does while wait looks on. Throws LockNotHad when the wait gave up; the thread then lets the lock go
// the moment it gets it.
bool lockWaiting(int fd, FolderLock::Mode mode, const LockWait &wait, const QString &directory)
{
    if (!wait)
        return lockDescriptor(fd, mode, true) == Locking::Got;
    const Locking first = lockDescriptor(fd, mode, false);
    if (first != Locking::Busy)
        return first == Locking::Got;
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return lockDescriptor(fd, mode, true) == Locking::Got;
    enum : int { Waiting, Got, Failed, GivenUp };
    auto state = std::make_shared<std::atomic<int>>(Waiting);
    // Nobody waits for the thread: state tells what it found.
    static_cast<void>(QtConcurrent::run(lockWaitThreads(), [duplicate, mode, state] {
        const Descriptor waiting(duplicate);
        const Locking locking = lockDescriptor(waiting.get(), mode, true);
        int expected = Waiting;
        if (!state->compare_exchange_strong(expected, locking == Locking::Got ? Got : Failed)
            && locking == Locking::Got)
            ::flock(waiting.get(), LOCK_UN);
    }));
    const bool waited = wait([&state] { return state->load() != Waiting; });
    int expected = Waiting;
    if (!waited && state->compare_exchange_strong(expected, GivenUp))
        throw LockNotHad(QStringLiteral("Databázi ve složce %1 právě ukládá jiný program; čekání na něj "
                                        "bylo ukončeno.")
                             .arg(QDir::toNativeSeparators(directory)),
            directory, QStringLiteral("Databázi právě ukládá jiný program."));
    if (state->load() == Waiting) {
        // The wait said it was done before the lock came: it is waited for here.
        while (state->load() == Waiting)
            ::usleep(1000);
    }
    return state->load() == Got;
}

} // namespace

LockWait pollingLockWait(qint64 limitMs, std::function<void()> onWaiting)
{
    return [limitMs, onWaiting = std::move(onWaiting)](const std::function<bool()> &tryLock) {
        if (onWaiting)
            onWaiting();
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (tryLock())
                return true;
            if (limitMs >= 0 && waited.elapsed() >= limitMs)
                return false;
            ::usleep(20 * 1000);
        }
    };
}

FolderLock::FolderLock(const QString &directory, Mode mode, const LockWait &wait)
{
    // The lock is held on the folder itself: nothing has to be created for it, so a reader who cannot
    // write the folder locks it all the same, and no file planted in the folder can stand in its way.
    Descriptor folder(::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen() && lockWaiting(folder.get(), mode, wait, directory)) {
        m_fd.reset(folder.release());
        return;
    }
    // Where a folder cannot be locked (some network file systems), a lock file in it stands in. It is
    // made only in a folder this program may write; an existing one is opened for reading elsewhere.
    const QString path = QDir(directory).filePath(QLatin1String(kLockName));
    const QByteArray native = nativePath(path);
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    struct stat st;
    const bool writable = ::stat(nativePath(directory).constData(), &st) == 0 && hasWriteBits(st);
    Descriptor fd(writable ? ::open(native.constData(), O_RDWR | O_CREAT | common, 0666) : -1);
    if (!fd.isOpen())
        fd.reset(::open(native.constData(), O_RDONLY | common));
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || !lockWaiting(fd.get(), mode, wait, directory)) {
        if (mode == Mode::Shared)
            return;
        throw StorageError(
            StorageFailure { StorageFailure::Kind::Lock, QStringLiteral("Cannot lock %1").arg(directory),
                directory, QStringLiteral("Složku nelze zamknout pro zápis."), QString() });
    }
    m_fd.reset(fd.release());
}

FolderLock::~FolderLock() = default;

QString pendingReplacementJournal(const QString &directory)
{
    return QDir(directory).filePath(QLatin1String(kJournalName));
}

std::optional<std::vector<JournalEntry>> parseReplacementJournal(const QByteArray &text, QString *problem)
{
    auto invalid = [problem](const QString &why) -> std::optional<std::vector<JournalEntry>> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    std::vector<JournalEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // "target TAB new file"; a bare target names the fixed new name that older versions used.
        const qsizetype tab = line.indexOf('\t');
        const QByteArray targetBytes = tab < 0 ? line : line.first(tab);
        const QString target = QString::fromUtf8(targetBytes);
        if (!kDictionaryNames.contains(target) || target.toUtf8() != targetBytes)
            return invalid(QStringLiteral("it names \"%1\", which is not a dictionary file of its folder")
                               .arg(QString::fromUtf8(targetBytes)));
        const QByteArray replacementBytes = tab < 0 ? targetBytes + kNewSuffix : line.sliced(tab + 1);
        const QString replacement = QString::fromUtf8(replacementBytes);
        const QRegularExpression ownNew(
            QStringLiteral("^%1(\\.[0-9a-f]{12})?\\.new$").arg(QRegularExpression::escape(target)));
        if (replacement.toUtf8() != replacementBytes || !ownNew.match(replacement).hasMatch())
            return invalid(QStringLiteral("it names \"%1\", which is not a new file of %2")
                               .arg(QString::fromUtf8(replacementBytes), target));
        for (const JournalEntry &entry : entries) {
            if (entry.target == target)
                return invalid(QStringLiteral("it names %1 twice").arg(target));
        }
        entries.push_back({ target, replacement });
    }
    if (entries.empty())
        return invalid(QStringLiteral("it names no file"));
    return entries;
}

PendingReplacement finishPendingReplacement(const QString &directory, const LockWait &wait)
{
    using State = PendingReplacement::State;
    // Looked at first without the lock: a folder without a journal, with one that may not be followed
    // or one that may not be completed here costs a reader nothing, not even a lock file.
    const JournalReading reading = readJournal(directory);
    if (reading.state != State::Finished)
        return { reading.state, reading.detail };
    if (const std::optional<QString> reason = readOnlyReason(directory, reading.entries))
        return { State::Blocked, *reason };
    try {
        const FolderLock lock(directory, FolderLock::Mode::Exclusive, wait);
        return rollForwardLocked(directory);
    } catch (const StorageError &error) {
        return { State::Blocked, error.message() };
    }
}

QByteArray readCommittedFile(const QString &path, qsizetype maxSize)
{
    const QString directory = directoryOf(path);
    const QString name = QFileInfo(path).fileName();
    const JournalReading reading = readJournal(directory);
    for (const JournalEntry &entry : reading.entries) {
        if (entry.target != name)
            continue;
        const QString waiting = QDir(directory).filePath(entry.replacement);
        if (!statWithoutFollowing(waiting))
            break;
        try {
            return readWholeFile(waiting, maxSize);
        } catch (const StorageError &) {
            // Renamed over its target meanwhile, which is then read; any other failure is this one.
            if (statWithoutFollowing(waiting))
                throw;
        }
    }
    return readWholeFile(path, maxSize);
}

std::optional<PendingReplacement> replaceFilesTogether(
    const std::vector<std::pair<QString, QByteArray>> &files, const std::function<bool()> &beforeReplace,
    const LockWait &wait, const std::function<void(const std::vector<QString> &newFiles)> &beforeJournal,
    const std::function<void()> &afterReplace)
{
    if (files.empty())
        return PendingReplacement {};
    const QString directory = directoryOf(files.front().first);
    for (const auto &file : files) {
        if (directoryOf(file.first) != directory)
            throw StorageError(QStringLiteral("Files replaced together must share one directory"), QString(),
                QStringLiteral("Oba soubory slovníku musí být v jedné složce."));
        if (!kDictionaryNames.contains(QFileInfo(file.first).fileName()))
            throw StorageError(QStringLiteral("%1 is not a dictionary file").arg(file.first), file.first,
                QStringLiteral("Není to soubor slovníku."));
        ensureWritable(file.first);
    }
    const FolderLock lock(directory, FolderLock::Mode::Exclusive, wait);
    // A replacement interrupted earlier is completed before a new one starts, so its journal is never
    // mistaken for this one's; one that cannot be completed stops this one, which would bury it.
    const PendingReplacement earlier = rollForwardLocked(directory);
    if (earlier.state == PendingReplacement::State::Invalid
        || earlier.state == PendingReplacement::State::Blocked)
        throw StorageError(earlier.detail, directory,
            QStringLiteral("Dřívější uložení slovníku v této složce nelze dokončit."));
    removeLeftovers(directory);
    if (beforeReplace && !beforeReplace())
        return std::nullopt;

    std::vector<QString> written;
    try {
        QByteArray listing;
        for (const auto &file : files) {
            const QString temporary
                = writeNewFileBeside(file.first, file.second, modeForReplacement(file.first));
            written.push_back(temporary);
            listing += QFile::encodeName(QFileInfo(file.first).fileName()) + '\t'
                + QFile::encodeName(QFileInfo(temporary).fileName()) + '\n';
        }
        if (beforeJournal)
            beforeJournal(written);
        const QString journal = pendingReplacementJournal(directory);
        const QString journalTemporary = writeNewFileBeside(journal, listing, 0644);
        written.push_back(journalTemporary);
        renameFile(journalTemporary, journal);
        syncDirectory(directory);
    } catch (...) {
        for (const QString &path : written)
            removeQuietly(path);
        throw;
    }
    // From here on the new content is committed: completing it is only a matter of renames, and the
    // next one to open the folder completes them too if this process dies now. A failed rename is
    // tried once more at once.
    PendingReplacement outcome = rollForwardLocked(directory);
    if (outcome.state == PendingReplacement::State::Invalid) {
        // No one would ever complete a journal that may not be followed: it is taken back with what it
        // names, under the lock still held, and the replacement has not happened.
        ::unlink(nativePath(pendingReplacementJournal(directory)).constData());
        for (const QString &path : written)
            removeQuietly(path);
        syncDirectory(directory);
        throw StorageError(outcome.detail);
    }
    if (outcome.state == PendingReplacement::State::Blocked)
        outcome = rollForwardLocked(directory);
    if (outcome.state == PendingReplacement::State::Finished && afterReplace)
        afterReplace();
    return outcome;
}
