#include "storage/folder/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "storage/text/huge_pages.h"

namespace {

FaultHook &replacementFaults()
{
    static FaultHook faults;
    return faults;
}

bool injectedFault(FileOperation operation, const QString &path)
{
    return replacementFaults().fails(operation, path);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// what is said for logs and the tool, czech for the user, with the system's reason in the user's
// language after it.
[[noreturn]] void fail(const QString &what, const QString &path, int error, const QString &czech)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, reason), path,
        QStringLiteral("%1: %2.").arg(czech, reason));
}

// Closes its descriptor on every way out of a scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes at once; false (errno set) when the close reports an error.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// The folder of path as path names it: a relative path stays relative, so that a folder is reached by
// the bytes of its own name even where that name is no UTF-8.
QString directoryOf(const QString &path)
{
    return QFileInfo(path).path();
}

void syncDirectory(const QString &directory)
{
    const Descriptor fd(::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        ::fsync(fd.get());
}

void removeQuietly(const QString &path)
{
    ::unlink(nativePath(path).constData());
}

std::optional<struct stat> statWithoutFollowing(const QString &path)
{
    struct stat st;
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("no regular file");
}

const char kJournalName[] = ".vuvedida-replace.journal";
const char kLockName[] = ".vuvedida.lock";
const char kNewSuffix[] = ".new";
// The only files a journal may name, and so the only files replaced together.
const QStringList kDictionaryNames { QStringLiteral("csdat.vrn"), QStringLiteral("ruddat.vrn") };
constexpr qsizetype kMaxJournalSize = 4096;

// A name of our own for the new content of target: the target's name, a random part and ".new".
QString uniqueNameBeside(const QString &target)
{
    const QString random = QString::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull, 16)
                               .rightJustified(12, QLatin1Char('0'));
    return target + QLatin1Char('.') + random + QLatin1String(kNewSuffix);
}

// Matches the new files of any replacement in a folder (see uniqueNameBeside).
const QRegularExpression &leftoverPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(csdat\\.vrn|ruddat\\.vrn|\\.vuvedida-replace\\.journal)\\.[0-9a-f]{12}\\.new$"));
    return pattern;
}

// Writes bytes to a new file beside target under a name of its own, synced and closed, and returns
// that name. Only a file this call created is ever removed again.
QString writeNewFileBeside(const QString &target, const QByteArray &bytes, mode_t mode,
    const FaultHook &faults = replacementFaults())
{
    const auto injectedFault
        = [&faults](FileOperation operation, const QString &path) { return faults.fails(operation, path); };
    QString path;
    Descriptor fd;
    for (int attempt = 0; attempt < 16 && !fd.isOpen(); ++attempt) {
        path = uniqueNameBeside(target);
        if (injectedFault(FileOperation::Open, path))
            fail(QStringLiteral("Cannot create"), path, errno, QStringLiteral("Soubor nelze vytvořit"));
        fd.reset(
            ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd.isOpen() && errno != EEXIST)
            fail(QStringLiteral("Cannot create"), path, errno, QStringLiteral("Soubor nelze vytvořit"));
    }
    if (!fd.isOpen())
        fail(QStringLiteral("Cannot create"), path, EEXIST, QStringLiteral("Soubor nelze vytvořit"));
    ::fchmod(fd.get(), mode);
    auto failAndRemove = [&](const QString &what, int error, const QString &czech) {
        fd.reset();
        removeQuietly(path);
        fail(what, path, error, czech);
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        ssize_t n = -1;
        if (!injectedFault(FileOperation::Write, path))
            n = ::write(fd.get(), bytes.constData() + written,
                size_t(std::min<qsizetype>(bytes.size() - written, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failAndRemove(QStringLiteral("Cannot write"), n < 0 ? errno : ENOSPC,
                QStringLiteral("Do souboru nelze zapsat"));
        written += n;
    }
    if (injectedFault(FileOperation::Sync, path) || ::fsync(fd.get()) != 0)
        failAndRemove(QStringLiteral("Cannot sync"), errno, QStringLiteral("Soubor nelze uložit na disk"));
    if (injectedFault(FileOperation::Close, path)) {
        const int error = errno;
        fd.close();
        failAndRemove(QStringLiteral("Cannot close"), error, QStringLiteral("Soubor nelze uložit na disk"));
    }
    if (!fd.close())
        failAndRemove(QStringLiteral("Cannot close"), errno, QStringLiteral("Soubor nelze uložit na disk"));
    return path;
}

void renameFile(const QString &from, const QString &to, const FaultHook &faults = replacementFaults())
{
    if (faults.fails(FileOperation::Rename, to)
        || ::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        fail(QStringLiteral("Cannot replace"), to, errno, QStringLiteral("Soubor nelze nahradit novým"));
}

mode_t modeForReplacement(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool hasWriteBits(const struct stat &st)
{
    return (st.st_mode & 0222) != 0;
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
        return invalid(QStringLiteral("it is %1").arg(kindOf(st->st_mode)));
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
                return invalid(QStringLiteral("%1 is %2").arg(name, kindOf(file->st_mode)));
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
            fail(QStringLiteral("Cannot remove"), journal, errno, QStringLiteral("Soubor nelze odstranit"));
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

void setFaultInjector(FaultInjector injector, int error)
{
    replacementFaults().set(std::move(injector), error);
}

void ensureWritable(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw StorageError(QStringLiteral("%1 is a directory").arg(path), path,
                QStringLiteral("Na místě souboru je složka."));
        if (!S_ISREG(st.st_mode))
            throw StorageError(QStringLiteral("%1 is %2, not a regular file").arg(path, kindOf(st.st_mode)),
                path, QStringLiteral("Není to obyčejný soubor."));
        if (!hasWriteBits(st))
            throw StorageError(QStringLiteral("%1 is read-only").arg(path), path,
                QStringLiteral("Soubor je jen pro čtení."));
    }
    const QString directory = directoryOf(path);
    if (::stat(nativePath(directory).constData(), &st) != 0)
        fail(QStringLiteral("Cannot reach"), directory, errno, QStringLiteral("Složka není dostupná"));
    if (!hasWriteBits(st))
        throw StorageError(QStringLiteral("%1 is read-only").arg(directory), directory,
            QStringLiteral("Složka je jen pro čtení."));
}

QByteArray readWholeFile(const QString &path, qsizetype maxSize, bool anyKind)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (anyKind ? 0 : O_NONBLOCK);
    const Descriptor fd(::open(nativePath(path).constData(), flags));
    if (!fd.isOpen())
        fail(QStringLiteral("Cannot open"), path, errno, QStringLiteral("Soubor nelze otevřít"));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        fail(QStringLiteral("Cannot read"), path, errno, QStringLiteral("Soubor nelze přečíst"));
    if (S_ISDIR(st.st_mode))
        fail(QStringLiteral("Cannot read"), path, EISDIR, QStringLiteral("Soubor nelze přečíst"));
    if (!S_ISREG(st.st_mode) && !anyKind)
        throw StorageError(
            QStringLiteral("Cannot read %1: it is %2, not a regular file").arg(path, kindOf(st.st_mode)),
            path, QStringLiteral("Není to obyčejný soubor."));
    if (st.st_size > maxSize)
        throw StorageError(
            QStringLiteral("%1 is too large").arg(path), path, QStringLiteral("Soubor je příliš velký."));
    QByteArray bytes;
    // One byte more than the file holds lets the read that finds its end land in the buffer, so a
    // file read whole is never copied into a larger one just to learn that nothing follows.
    bytes.resize(std::min<qsizetype>(qsizetype(st.st_size) + 1, maxSize + 1));
    adviseHugePages(bytes.data(), size_t(bytes.size()));
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxSize)
                throw StorageError(QStringLiteral("%1 is too large").arg(path), path,
                    QStringLiteral("Soubor je příliš velký."));
            // The file grew since it was measured, or is a stream of unknown size: read on, the
            // buffer doubling so that a long stream is not copied once per step.
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 2, 64 * 1024), maxSize + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("Cannot read"), path, errno, QStringLiteral("Soubor nelze přečíst"));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

void replaceFileWhole(const QString &path, const QByteArray &bytes, const FaultHook &faults)
{
    const QString temporary = writeNewFileBeside(path, bytes, modeForReplacement(path), faults);
    try {
        renameFile(temporary, path, faults);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    ensureWritable(path);
    const QString temporary = writeNewFileBeside(path, bytes, modeForReplacement(path));
    try {
        renameFile(temporary, path);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
    syncDirectory(directoryOf(path));
}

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

// Takes the lock on fd, waiting as wait says while another holds it. The wait itself happens in the
// kernel, on a thread of its own that blocks in flock on a duplicate of fd (the lock belongs to the
// open file, which both share), so that this process queues for the lock as any blocked waiter does
// while wait looks on. Throws LockNotHad when the wait gave up; the thread then lets the lock go the
// moment it gets it.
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
    std::thread([duplicate, mode, state] {
        const Locking locking = lockDescriptor(duplicate, mode, true);
        int expected = Waiting;
        if (!state->compare_exchange_strong(expected, locking == Locking::Got ? Got : Failed)
            && locking == Locking::Got)
            ::flock(duplicate, LOCK_UN);
        ::close(duplicate);
    }).detach();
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
        m_fd = folder.release();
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
        throw StorageError(QStringLiteral("Cannot lock %1").arg(directory), directory,
            QStringLiteral("Složku nelze zamknout pro zápis."));
    }
    m_fd = fd.release();
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of the open file releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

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

PendingReplacement replaceFilesTogether(const std::vector<std::pair<QString, QByteArray>> &files,
    const std::function<void()> &beforeReplace, const LockWait &wait,
    const std::function<void(const std::vector<QString> &newFiles)> &beforeJournal,
    const std::function<void()> &afterReplace)
{
    if (files.empty())
        return {};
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
    if (beforeReplace)
        beforeReplace();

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
