#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "storage/text/storage_error.h"

// The file operations every file of this program goes through: one descriptor that closes itself, whole-file
// reads, syncs, and replacing a file whole without ever leaving it truncated or half-written (new content is
// written to a file beside the target, synced, and renamed over the target only when complete).

// The bytes the system knows path by.
QByteArray nativePath(const QString &path);

// A file of folder. The working directory's files go by their bare names, as the messages about them
// always named them.
QString joinedPath(const QString &folder, const QString &name);

// The folder of path as path names it: a relative path stays relative, so that a folder is reached by
// the bytes of its own name even where that name is no UTF-8.
QString directoryOf(const QString &path);

// Closes its descriptor on every way out of a scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);
    // Closes at once; false (errno set) when the close reports an error.
    bool close();

private:
    int m_fd;
};

// Throws the StorageError of a failed file operation: "what path: reason" for logs and the tool, and
// for the user czech followed by the system's reason in the user's language. kind says what failed.
[[noreturn]] void failOnFile(const QString &what, const QString &path, int error, const QString &czech,
    StorageFailure::Kind kind = StorageFailure::Kind::Other);

// The status of path itself (a link is not followed); none when there is nothing at path.
std::optional<struct stat> statWithoutFollowing(const QString &path);

// What kind of file mode is, in words for the tool and the logs ("a FIFO", "a directory").
QString fileKindName(mode_t mode);

// Whether a file has any write permission bit: one without is read-only for this program, whoever runs
// it (root ignores the bits, so they are checked here).
bool hasWriteBits(const struct stat &st);

// Flushes the entries of directory (a rename or a new file in it) to the disk; quietly does nothing
// where the folder cannot be opened.
void syncDirectory(const QString &directory);

// Removes the file at path, when there is one.
void removeQuietly(const QString &path);

// The whole content of the regular file at path; throws StorageError when it cannot be opened or read,
// and at once when path is a FIFO, a device or a directory (it is opened without waiting for a writer).
// A file larger than maxSize is refused. With anyKind, a pipe or FIFO is read too (for the text a user
// hands the database tool).
QByteArray readWholeFile(const QString &path, qsizetype maxSize = qsizetype(1) << 31, bool anyKind = false);

// The whole content of the regular file at path itself: a link is never followed and a FIFO never
// waited on, and a file larger than maxSize is refused. None on any problem.
std::optional<QByteArray> readRegularFile(const QString &path, qsizetype maxSize);

// The file operations that a replacement performs, each of which can fail.
enum class FileOperation { Open, Write, Sync, Close, Rename, Remove };

// Tests make chosen operations fail through this hook; it returns true to make the operation fail,
// which then reports error (an errno value: EIO, or ENOSPC for a full disk). An empty function (the
// default) fails nothing.
using FaultInjector = std::function<bool(FileOperation operation, const QString &path)>;

// A set of such failures. The replacement of files has one (setFaultInjector), the history of saves one
// of its own, so that a test counts the file operations of each apart.
class FaultHook
{
public:
    void set(FaultInjector injector, int error)
    {
        m_injector = std::move(injector);
        m_error = error;
    }
    // Whether the operation is to fail; then errno is the planted error.
    bool fails(FileOperation operation, const QString &path) const
    {
        if (!m_injector || !m_injector(operation, path))
            return false;
        errno = m_error;
        return true;
    }

private:
    FaultInjector m_injector;
    int m_error = EIO;
};

// The failures planted in the replacement of files (of the dictionary files and of data.ini).
const FaultHook &replacementFaults();
void setFaultInjector(FaultInjector injector, int error = EIO);

// Throws StorageError when path exists and is read-only in the sense of hasWriteBits or is no regular
// file, or when its directory is read-only.
void ensureWritable(const QString &path);

// The mode a new file replacing path gets: that of path, or for a new file what the umask leaves.
mode_t modeForReplacement(const QString &path);

// A name of our own for the new content of target: the target's name, a random part and ".new".
QString uniqueNameBeside(const QString &target);

// Writes bytes to a new file beside target under a name of its own (uniqueNameBeside), synced and
// closed, and returns that name. Only a file this call created is ever removed again.
QString writeNewFileBeside(const QString &target, const QByteArray &bytes, mode_t mode,
    const FaultHook &faults = replacementFaults());

// Renames from over to; throws StorageError when that fails.
void renameFile(const QString &from, const QString &to, const FaultHook &faults = replacementFaults());

// Replaces path with bytes atomically. On failure the old file is exactly as it was.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Replaces path with bytes whole, as writeFileAtomically does (a new file beside it, synced, then
// renamed over it), with the failures of faults, and without looking at write bits or syncing the
// folder: for the files of a folder that its owner writes under its lock. Throws StorageError; the old
// file stays as it was and no new file is left.
void replaceFileWhole(const QString &path, const QByteArray &bytes, const FaultHook &faults);
