/*
 * Reads files whole and replaces them whole through raw POSIX calls, turning failures into
 * StorageError with one text for logs and one in Czech for the user. A replacement passes through
 * fixed steps: the write bits are checked, a uniquely named file beside the target is created,
 * filled, synced and closed, it is renamed over the target, and the folder is synced. Until the
 * rename the target is untouched, so a failure before it costs only the new file. Descriptor
 * closes what an exception leaves open, and a FaultHook is asked before the steps that tests can
 * make fail.
 */
#include "storage/files/file_io.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "storage/text/huge_pages.h"

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString joinedPath(const QString &folder, const QString &name)
{
    if (folder == QStringLiteral("."))
        return name;
    // Keeps the root folder from gaining a second slash: "/" and "a" give "/a".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString directoryOf(const QString &path)
{
    // A bare name such as "data.ini" gives ".", which can be opened and examined like any other
    // folder.
    return QFileInfo(path).path();
}

void Descriptor::reset(int fd)
{
    // The old descriptor is closed before the new one is stored, so never pass the number already
    // held: it would be kept after being closed.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool Descriptor::close()
{
    // The number is forgotten before the result is known. Were it kept after a failed close, the
    // destructor would close it again, by which time another thread may have been given the same
    // number.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

void failOnFile(
    const QString &what, const QString &path, int error, const QString &czech, StorageFailure::Kind kind)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    throw StorageError(StorageFailure { kind, QStringLiteral("%1 %2: %3").arg(what, path, reason), path,
        QStringLiteral("%1: %2.").arg(czech, reason), reason });
}

std::optional<struct stat> statWithoutFollowing(const QString &path)
{
    struct stat st;
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString fileKindName(mode_t mode)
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
    // A regular file would end here too, so ask only after S_ISREG has said no. The link case
    // above needs a mode from lstat, since stat and fstat report on the link's target.
    return QStringLiteral("no regular file");
}

bool hasWriteBits(const struct stat &st)
{
    // 0222 joins the write bits of owner, group and others: 0444 gives 0 and counts as read-only,
    // 0464 gives 020 and does not.
    return (st.st_mode & 0222) != 0;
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

namespace {

[[noreturn]] void failAsTooLarge(const QString &path)
{
    throw StorageError(
        StorageFailure { StorageFailure::Kind::TooLarge, QStringLiteral("%1 is too large").arg(path), path,
            QStringLiteral("Soubor je příliš velký."), QString() });
}

} // namespace

QByteArray readWholeFile(const QString &path, qsizetype maxSize, bool anyKind)
{
    using Kind = StorageFailure::Kind;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (anyKind ? 0 : O_NONBLOCK);
    const Descriptor fd(::open(nativePath(path).constData(), flags));
    if (!fd.isOpen())
        failOnFile(
            QStringLiteral("Cannot open"), path, errno, QStringLiteral("Soubor nelze otevřít"), Kind::Open);
    // Examines the open descriptor rather than the path, so the checks below hold for the very
    // file that is read, even if the name is given to another one meanwhile.
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        failOnFile(
            QStringLiteral("Cannot read"), path, errno, QStringLiteral("Soubor nelze přečíst"), Kind::Read);
    // Opening a directory for reading succeeds, so it has to be refused here, with anyKind as
    // well.
    if (S_ISDIR(st.st_mode))
        failOnFile(
            QStringLiteral("Cannot read"), path, EISDIR, QStringLiteral("Soubor nelze přečíst"), Kind::Read);
    if (!S_ISREG(st.st_mode) && !anyKind) {
        const QString cause = QStringLiteral("it is %1, not a regular file").arg(fileKindName(st.st_mode));
        throw StorageError(StorageFailure { Kind::Read, QStringLiteral("Cannot read %1: %2").arg(path, cause),
            path, QStringLiteral("Není to obyčejný soubor."), cause });
    }
    // A pipe reports size 0 and passes; for it the limit is kept by the loop below.
    if (st.st_size > maxSize)
        failAsTooLarge(path);
    QByteArray bytes;
    // One byte more than the file holds lets the read that finds its end land in the buffer, so a
    // file read whole is never copied into a larger one just to learn that nothing follows.
    bytes.resize(std::min<qsizetype>(qsizetype(st.st_size) + 1, maxSize + 1));
    adviseHugePages(bytes.data(), size_t(bytes.size()));
    qsizetype done = 0;
    for (;;) {
        // The buffer never exceeds maxSize + 1, so filling it proves the content too large: with
        // maxSize 10, an eleventh byte fails while exactly ten are accepted. In the other case the
        // resize always adds room, which matters because a read of zero bytes would look like the
        // end of the file. A pipe starts with 1 byte, then gets 65536, then 131072.
        if (done == bytes.size()) {
            if (done > maxSize)
                failAsTooLarge(path);
            // The file grew since it was measured, or is a stream of unknown size: read on, the
            // buffer doubling so that a long stream is not copied once per step.
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 2, 64 * 1024), maxSize + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failOnFile(QStringLiteral("Cannot read"), path, errno, QStringLiteral("Soubor nelze přečíst"),
                Kind::Read);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

std::optional<QByteArray> readRegularFile(const QString &path, qsizetype maxSize)
{
    // O_NOFOLLOW makes the open fail when the last part of path is a link. O_NONBLOCK lets a FIFO
    // open at once, and S_ISREG then refuses it.
    const Descriptor fd(
        ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen())
        return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxSize)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // Reads no further than the measured size; a file that shrank meanwhile ends the loop early
    // and the truncate below drops the unused rest.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

namespace {

FaultHook &plantedReplacementFaults()
{
    static FaultHook faults;
    return faults;
}

} // namespace

const FaultHook &replacementFaults()
{
    return plantedReplacementFaults();
}

void setFaultInjector(FaultInjector injector, int error)
{
    plantedReplacementFaults().set(std::move(injector), error);
}

void ensureWritable(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw StorageError(QStringLiteral("%1 is a directory").arg(path), path,
                QStringLiteral("Na místě souboru je složka."));
        if (!S_ISREG(st.st_mode))
            throw StorageError(
                QStringLiteral("%1 is %2, not a regular file").arg(path, fileKindName(st.st_mode)), path,
                QStringLiteral("Není to obyčejný soubor."));
        // A rename needs permission on the folder only, so without this check a read-only file
        // would be replaced all the same.
        if (!hasWriteBits(st))
            throw StorageError(QStringLiteral("%1 is read-only").arg(path), path,
                QStringLiteral("Soubor je jen pro čtení."));
    }
    // The folder matters even when the file exists, because the new file is created in it and
    // renamed there.
    const QString directory = directoryOf(path);
    if (::stat(nativePath(directory).constData(), &st) != 0)
        failOnFile(QStringLiteral("Cannot reach"), directory, errno, QStringLiteral("Složka není dostupná"));
    if (!hasWriteBits(st))
        throw StorageError(QStringLiteral("%1 is read-only").arg(directory), directory,
            QStringLiteral("Složka je jen pro čtení."));
}

mode_t modeForReplacement(const QString &path)
{
    struct stat st;
    // 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100640
    // becomes 0640.
    if (::stat(nativePath(path).constData(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can be read only by setting it, hence the second call that puts it back. A mask of
    // 022 gives a new file 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString uniqueNameBeside(const QString &target)
{
    // Keeps 48 random bits, which are at most 12 hex digits, and pads them to that length: 0xab
    // becomes "0000000000ab".
    const QString random = QString::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull, 16)
                               .rightJustified(12, QLatin1Char('0'));
    return target + QLatin1Char('.') + random + QStringLiteral(".new");
}

QString writeNewFileBeside(
    const QString &target, const QByteArray &bytes, mode_t mode, const FaultHook &faults)
{
    QString path;
    Descriptor fd;
    for (int attempt = 0; attempt < 16 && !fd.isOpen(); ++attempt) {
        path = uniqueNameBeside(target);
        if (faults.fails(FileOperation::Open, path))
            failOnFile(QStringLiteral("Cannot create"), path, errno, QStringLiteral("Soubor nelze vytvořit"));
        // O_EXCL refuses a name that is already taken, and the loop then draws another. The umask
        // cuts mode here, 0664 to 0644 under 022, so the fchmod after the loop sets it in full.
        fd.reset(
            ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd.isOpen() && errno != EEXIST)
            failOnFile(QStringLiteral("Cannot create"), path, errno, QStringLiteral("Soubor nelze vytvořit"));
    }
    if (!fd.isOpen())
        failOnFile(QStringLiteral("Cannot create"), path, EEXIST, QStringLiteral("Soubor nelze vytvořit"));
    ::fchmod(fd.get(), mode);
    // Takes the error by value because closing and unlinking may change errno. It never returns,
    // as failOnFile throws.
    auto failAndRemove = [&](const QString &what, int error, const QString &czech) {
        fd.reset();
        removeQuietly(path);
        failOnFile(what, path, error, czech);
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        ssize_t n = -1;
        if (!faults.fails(FileOperation::Write, path))
            n = ::write(fd.get(), bytes.constData() + written,
                size_t(std::min<qsizetype>(bytes.size() - written, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so a full disk is reported in its place.
        if (n <= 0)
            failAndRemove(QStringLiteral("Cannot write"), n < 0 ? errno : ENOSPC,
                QStringLiteral("Do souboru nelze zapsat"));
        written += n;
    }
    // The sync must come before the caller's rename; otherwise a crash could leave the target's
    // name on content that never reached the disk.
    if (faults.fails(FileOperation::Sync, path) || ::fsync(fd.get()) != 0)
        failAndRemove(QStringLiteral("Cannot sync"), errno, QStringLiteral("Soubor nelze uložit na disk"));
    if (faults.fails(FileOperation::Close, path)) {
        const int error = errno;
        fd.close();
        failAndRemove(QStringLiteral("Cannot close"), error, QStringLiteral("Soubor nelze uložit na disk"));
    }
    // Some file systems report a failed write only at close, so this result also decides whether
    // the new file may be used.
    if (!fd.close())
        failAndRemove(QStringLiteral("Cannot close"), errno, QStringLiteral("Soubor nelze uložit na disk"));
    return path;
}

void renameFile(const QString &from, const QString &to, const FaultHook &faults)
{
    if (faults.fails(FileOperation::Rename, to)
        || ::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        failOnFile(
            QStringLiteral("Cannot replace"), to, errno, QStringLiteral("Soubor nelze nahradit novým"));
}

void replaceFileWhole(const QString &path, const QByteArray &bytes, const FaultHook &faults)
{
    const QString temporary = writeNewFileBeside(path, bytes, modeForReplacement(path), faults);
    try {
        // Only the rename needs the cleanup below: writeNewFileBeside removes its own file when it
        // fails.
        renameFile(temporary, path, faults);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    ensureWritable(path);
    replaceFileWhole(path, bytes, replacementFaults());
    // Makes the rename itself last through a crash. It comes after the replacement and reports no
    // failure, so the new content is in place either way.
    syncDirectory(directoryOf(path));
}
