/*
 * Reads whole files and replaces one or several of them so that an interruption leaves old or new
 * content under a name, not a half-written mix. New content is first written and synced under a
 * neighbouring name, then renamed over its target, and the directory is synced so that the rename
 * itself lasts. For several files a journal listing the targets is renamed into place once all new
 * content is complete; from then on the renames can be resumed from the journal. Failures surface
 * as StorageError, and a process-wide fault hook can simulate them at the individual steps.
 */
#include "storage/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "storage/storage_error.h"

namespace {

FaultInjector &faultInjector()
{
    static FaultInjector injector;
    return injector;
}

int &injectedError()
{
    static int error = EIO;
    return error;
}

// Sets errno as a failing system call would, so callers take the same error path for an injected
// fault as for a real one. Callers test this first, and a fault skips the real call.
bool injectedFault(FileOperation operation, const QString &path)
{
    const FaultInjector &injector = faultInjector();
    if (injector && injector(operation, path)) {
        errno = injectedError();
        return true;
    }
    return false;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The error number is passed in because cleanup calls such as close and unlink may overwrite errno
// before the message is built.
[[noreturn]] void fail(const QString &what, const QString &path, int error)
{
    throw StorageError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

QString directoryOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Makes created, renamed and removed names durable, which syncing a file's content does not do.
// This is best effort: a directory that cannot be opened or synced raises no error.
void syncDirectory(const QString &directory)
{
    const int fd = ::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeQuietly(const QString &path)
{
    ::unlink(nativePath(path).constData());
}

// Writes bytes to a new file at path (which must not exist yet), synced and closed.
void writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QByteArray native = nativePath(path);
    // A leftover from an interrupted write would make O_EXCL fail, so it is removed first.
    removeQuietly(path);
    int fd = -1;
    if (!injectedFault(FileOperation::Open, path))
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail(QStringLiteral("Cannot create"), path, errno);
    ::fchmod(fd, mode);
    qsizetype written = 0;
    // A write may accept only part of the data. With 10 bytes, if the first call takes 4, the next
    // starts at offset 4 and asks for the remaining 6.
    while (written < bytes.size()) {
        ssize_t n = -1;
        if (!injectedFault(FileOperation::Write, path))
            n = ::write(fd, bytes.constData() + written, size_t(std::min<qsizetype>(bytes.size() - written, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its place.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            removeQuietly(path);
            fail(QStringLiteral("Cannot write"), path, error);
        }
        written += n;
    }
    // The content must reach the disk before the caller renames the file; otherwise a crash could
    // leave the final name pointing at incomplete data.
    if (injectedFault(FileOperation::Sync, path) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        removeQuietly(path);
        fail(QStringLiteral("Cannot sync"), path, error);
    }
    if (injectedFault(FileOperation::Close, path) || ::close(fd) != 0) {
        const int error = errno;
        removeQuietly(path);
        fail(QStringLiteral("Cannot close"), path, error);
    }
}

void renameFile(const QString &from, const QString &to)
{
    if (injectedFault(FileOperation::Rename, to) || ::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        fail(QStringLiteral("Cannot replace"), to, errno);
}

// The rename puts a new file in the old one's place, so the old permission bits are carried over.
// A target that does not exist gets the usual default: a umask of 022 gives 0644.
mode_t modeForReplacement(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writing and resuming must agree on these names: a waiting file is found only by adding this
// suffix to its target's name.
const char kJournalName[] = ".vuvedida-replace.journal";
const char kNewSuffix[] = ".new";

} // namespace

void setFaultInjector(FaultInjector injector, int error)
{
    faultInjector() = std::move(injector);
    injectedError() = error;
}

// A rename needs no write permission on the file it replaces, so a read-only target has to be
// refused here. A file that does not exist yet passes, provided its directory can be reached and
// has a write bit.
void ensureWritable(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw StorageError(QStringLiteral("%1 is a directory").arg(path));
        if ((st.st_mode & 0222) == 0)
            throw StorageError(QStringLiteral("%1 is read-only").arg(path));
    }
    const QString directory = directoryOf(path);
    if (::stat(nativePath(directory).constData(), &st) != 0)
        fail(QStringLiteral("Cannot reach"), directory, errno);
    if ((st.st_mode & 0222) == 0)
        throw StorageError(QStringLiteral("%1 is read-only").arg(directory));
}

QByteArray readWholeFile(const QString &path, qsizetype maxSize)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Cannot open"), path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail(QStringLiteral("Cannot read"), path, error);
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        throw StorageError(QStringLiteral("%1 is too large").arg(path));
    }
    QByteArray bytes;
    // One byte more than the file holds lets the read that finds its end land in the buffer, so a
    // file read whole is never copied into a larger one just to learn that nothing follows.
    bytes.resize(std::min<qsizetype>(qsizetype(st.st_size) + 1, maxSize));
    // For a 10-byte file the buffer holds 11: the first read returns 10, and the second returns 0
    // into the spare byte, ending the loop without growing the buffer.
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() >= maxSize)
                break;
            // The file grew since it was measured (or reports no size): read on in steps.
            bytes.resize(std::min<qsizetype>(bytes.size() + 64 * 1024, maxSize));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail(QStringLiteral("Cannot read"), path, error);
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    ensureWritable(path);
    const QString temporary = path + QLatin1String(kNewSuffix);
    writeNewFile(temporary, bytes, modeForReplacement(path));
    try {
        renameFile(temporary, path);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
    syncDirectory(directoryOf(path));
}

QString pendingReplacementJournal(const QString &directory)
{
    return QDir(directory).filePath(QLatin1String(kJournalName));
}

// Can be repeated after stopping at any point. If the journal lists a and b and a was already
// renamed, a has no waiting file and is skipped, while b is still renamed.
void finishPendingReplacement(const QString &directory)
{
    const QString journal = pendingReplacementJournal(directory);
    struct stat st;
    if (::stat(nativePath(journal).constData(), &st) != 0)
        return;
    QByteArray listing;
    try {
        listing = readWholeFile(journal, 1 << 20);
    } catch (const StorageError &) {
        return;
    }
    // Each line names a target; its new content waits beside it. The journal is only written after
    // every new file is complete, so finishing means renaming whatever is still waiting.
    const QList<QByteArray> targets = listing.split('\n');
    for (const QByteArray &target : targets) {
        if (target.isEmpty())
            continue;
        const QString path = QDir(directory).filePath(QFile::decodeName(target));
        const QString waiting = path + QLatin1String(kNewSuffix);
        if (::access(nativePath(waiting).constData(), F_OK) == 0)
            renameFile(waiting, path);
    }
    // The renames must be durable before the journal goes, or a crash could keep its removal but
    // lose a rename.
    syncDirectory(directory);
    if (injectedFault(FileOperation::Remove, journal) || ::unlink(nativePath(journal).constData()) != 0)
        fail(QStringLiteral("Cannot remove"), journal, errno);
    syncDirectory(directory);
}

void replaceFilesTogether(const std::vector<std::pair<QString, QByteArray>> &files)
{
    if (files.empty())
        return;
    // The journal holds bare file names, resolved against the directory it lies in, so one
    // directory must serve all targets.
    const QString directory = directoryOf(files.front().first);
    for (const auto &file : files) {
        if (directoryOf(file.first) != directory)
            throw StorageError(QStringLiteral("Files replaced together must share one directory"));
        ensureWritable(file.first);
    }
    // A replacement interrupted earlier is finished before a new one starts, so its journal is never
    // mistaken for this one's.
    finishPendingReplacement(directory);

    std::vector<QString> written;
    auto discard = [&written] {
        for (const QString &path : written)
            removeQuietly(path);
    };
    try {
        for (const auto &file : files) {
            const QString temporary = file.first + QLatin1String(kNewSuffix);
            // Recorded before writing, so that a failure partway also discards this file.
            written.push_back(temporary);
            writeNewFile(temporary, file.second, modeForReplacement(file.first));
        }
        QByteArray listing;
        for (const auto &file : files)
            listing += QFile::encodeName(QFileInfo(file.first).fileName()) + '\n';
        const QString journal = pendingReplacementJournal(directory);
        const QString journalTemporary = journal + QLatin1String(kNewSuffix);
        written.push_back(journalTemporary);
        writeNewFile(journalTemporary, listing, 0644);
        // This rename is the commit point: before it the targets are untouched and the new files
        // can be discarded.
        renameFile(journalTemporary, journal);
        syncDirectory(directory);
    } catch (...) {
        discard();
        throw;
    }
    // From here on the new content is committed: finishing is only a matter of renames, and a reader
    // finishes them too if this process dies now. A failed rename is tried once more at once.
    try {
        finishPendingReplacement(directory);
    } catch (const StorageError &) {
        // The retry reads the journal again and skips finished renames. If it fails too, the
        // exception reaches the caller.
        finishPendingReplacement(directory);
    }
}
