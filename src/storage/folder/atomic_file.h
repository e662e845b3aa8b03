#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "storage/files/file_io.h"
#include "storage/text/storage_error.h"

// The replacement of a folder's dictionary files together, under the folder's lock and journal.

// How one who wants a folder's lock waits while another process holds it. tryLock tells whether the
// lock has come (this process queues for it meanwhile, as a blocked waiter does); the wait calls it as
// often as it likes and returns true once it did, or false to give up. An empty wait blocks until the
// lock is free.
using LockWait = std::function<bool(const std::function<bool()> &tryLock)>;

// A wait that tries the lock again every few milliseconds for at most limitMs (no limit when negative),
// running onWaiting once the first try failed (to tell the user what is waited for).
LockWait pollingLockWait(qint64 limitMs, std::function<void()> onWaiting = {});

// Thrown when the lock was not had because its wait gave up: another program holds it.
// Its failure is of the kind LockGivenUp.
class LockNotHad : public StorageError
{
public:
    LockNotHad(const QString &message, const QString &path, const QString &reason)
        : StorageError(StorageFailure { StorageFailure::Kind::LockGivenUp, message, path, reason, QString() })
    {
    }
};

// A lock across processes on a dictionary folder: an advisory flock on the folder itself (on a lock
// file ".vuvedida.lock" in it where a folder cannot be locked), so a holder that dies releases it at
// once and nothing is created for it. Every replacement of the dictionary files and every completion of
// an interrupted one holds it exclusively; a reader that must see the two files of one commit holds it
// shared while it reads them. A shared lock that cannot be had for another reason than its holder is
// not held (isHeld), and the reader reads without it; an exclusive one throws StorageError. While
// another process holds it, wait decides how long to wait; when it gives up, LockNotHad is thrown.
class FolderLock
{
public:
    enum class Mode { Shared, Exclusive };
    FolderLock(const QString &directory, Mode mode, const LockWait &wait = {});
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool isHeld() const { return m_fd.isOpen(); }

private:
    // Closing the only descriptor of the open file releases the flock.
    Descriptor m_fd;
};

// What finishPendingReplacement found in a folder.
struct PendingReplacement
{
    enum class State {
        None, // no journal
        Finished, // an interrupted replacement was completed
        Invalid, // the journal names something it may not name: left alone, nothing renamed
        Blocked, // it could not be completed now (read-only folder or file, a failed rename)
    };
    State state = State::None;
    QString detail; // for Invalid and Blocked: what was found, for the tool and the logs
};

// Replaces the dictionary files (csdat.vrn and ruddat.vrn, of one folder) so that either all of them
// take their new content or none does, also across a crash or a kill: under the folder's exclusive lock
// the new files are written under names of their own and synced, then a journal naming them is put
// down, then they are renamed over their targets. beforeReplace, when given, runs under the lock before
// anything is written and returns false to refuse the replacement (a caller checks there that the files
// are still the version it worked from); nothing is written then, and none is returned. Throws
// StorageError when nothing changed for another reason. Returns Finished when
// the files were replaced, and Blocked (with its detail) when the journal is down but a rename failed,
// also when tried again: the replacement is committed all the same, and whoever opens the folder next
// completes it (until then, readCommittedFile already reads the new content). A journal that could not
// be followed once down (a file turned into a link meanwhile) is taken back with the new files, and
// the replacement fails.
// beforeJournal, when given, runs under the lock once every new file is written and synced, just before
// the journal goes down, with the paths of the new files in the order of files (the history keeps them
// there). It may throw to refuse the replacement: the new files are then removed and nothing changed.
// afterReplace, when given, runs under the lock still held once every rename is done (Finished), and
// must not throw.
std::optional<PendingReplacement> replaceFilesTogether(
    const std::vector<std::pair<QString, QByteArray>> &files, const std::function<bool()> &beforeReplace = {},
    const LockWait &wait = {},
    const std::function<void(const std::vector<QString> &newFiles)> &beforeJournal = {},
    const std::function<void()> &afterReplace = {});

// Completes a replacement that was interrupted after its journal was put down. A journal may name
// only the dictionary files of its own folder and the new files of the same replacement beside them;
// anything else leaves it alone. Read-only files and folders are never replaced. Never throws.
PendingReplacement finishPendingReplacement(const QString &directory, const LockWait &wait = {});
QString pendingReplacementJournal(const QString &directory);

// The content of a dictionary file as committed: when a valid journal is pending that names new
// content for path, that content, else the file itself. Lets a reader who cannot complete a
// replacement still read the pair of one commit.
QByteArray readCommittedFile(const QString &path, qsizetype maxSize);

// One entry of a replacement journal: a dictionary file and the file holding its new content.
struct JournalEntry
{
    QString target;
    QString replacement;
};
// The entries of a journal's text; no value, and problem set, when the text is no valid journal.
std::optional<std::vector<JournalEntry>> parseReplacementJournal(
    const QByteArray &text, QString *problem = nullptr);
