#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/save_history.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/line_collation.h"
#include "storage/text/storage_error.h"

// The versions of both files of a folder; a missing file has none.
struct DictionaryPairVersions
{
    std::optional<DictionaryFileVersion> forward;
    std::optional<DictionaryFileVersion> reverse;
    bool operator==(const DictionaryPairVersions &) const = default;
};

// Both texts of one commit, each with the version of its file.
struct DictionaryPairTexts
{
    VersionedDictionaryText forward;
    VersionedDictionaryText reverse;
};

// What a commit was worked out from: it goes ahead only while the forward file (and, with reverseToo,
// the reverse file) is still that version. An unconditional commit looks at neither.
struct CommitBase
{
    DictionaryPairVersions versions;
    bool forwardToo = true;
    bool reverseToo = false;

    static CommitBase forwardFile(const std::optional<DictionaryFileVersion> &forward)
    {
        return { { forward, std::nullopt }, true, false };
    }
    static CommitBase bothFiles(const DictionaryPairVersions &versions) { return { versions, true, true }; }
    static CommitBase unconditional() { return { {}, false, false }; }
};

// How a commit ended. A success is one of the first two states, never an exception.
struct CommitOutcome
{
    enum class State {
        Committed, // both files hold the new content
        CompletedOnNextOpen, // saved: the journal is down, and whoever opens the folder next completes it
        ChangedMeanwhile, // a file was no longer the version of the base; nothing was written
        Failed, // nothing was written; failure says why
    };
    State state = State::Failed;
    // What was written, for the reload that follows (Committed and CompletedOnNextOpen).
    WrittenDictionaryPair written;
    // Failed: what stopped the commit (its kind, the path and the reason); CompletedOnNextOpen: detail
    // says what stands in the way of completing it now.
    StorageFailure failure;
    QString detail;
    // The history entry this save recorded (Committed and CompletedOnNextOpen), none when it could not
    // be recorded; historyProblem then says why (in Czech), the save having gone ahead all the same.
    std::optional<HistoryEntry> recorded;
    QString historyProblem;
    // Failed because the history's entry could not be written (a full disk), even once the history was
    // cut down to make room: the same commit may be made again without recording it
    // (CommitRequest::recordHistory false).
    bool historyUnwritable = false;
    // An undo or a restore: the [Date] Update of the version it brought back, for the caller to write
    // to its settings; none when the history does not know it.
    std::optional<QString> versionDate;

    bool saved() const { return state == State::Committed || state == State::CompletedOnNextOpen; }
    // The reason of a failure as the user is told it; for CompletedOnNextOpen, the detail.
    QString reason() const { return state == State::Failed ? failure.shownReason() : detail; }

    static CommitOutcome failed(StorageFailure failure)
    {
        CommitOutcome outcome;
        outcome.state = State::Failed;
        outcome.failure = std::move(failure);
        return outcome;
    }
    static CommitOutcome failed(const std::exception &error) { return failed(StorageFailure::of(error)); }
};

// What a commit is, beyond its lines: what made it, for the history.
struct CommitRequest
{
    CommitRequest() = default;
    CommitRequest(SaveSource source, std::optional<SaveChanges> changes = std::nullopt,
        std::optional<QByteArray> mergedVersion = std::nullopt)
        : source(source)
        , changes(std::move(changes))
        , mergedVersion(std::move(mergedVersion))
    {
    }

    SaveSource source = SaveSource::Import;
    // The lines the save changes, when the caller knows them (a dialog); else they are worked out from
    // the files as they were (see diffDictionaryLines).
    std::optional<SaveChanges> changes;
    // A merge: the new version's csdat.vrn as it came, kept as the base of the next merge.
    std::optional<QByteArray> mergedVersion;
    // The [Date] Update the new version carries, when it is not the folder's version date now (a merge).
    std::optional<QString> newDate;
    // False: the save goes ahead without a history entry (when the history cannot be written).
    bool recordHistory = true;
};

// A dictionary folder: csdat.vrn and ruddat.vrn, the lock that keeps commits of several processes
// apart, and the journal that makes a commit all or nothing. Made from a folder path; several may be
// open at once (a second folder to read from, another to commit to), and none depends on the working
// directory beyond a relative path given to it.
//
// When both dictionary files are symbolic links into one other folder (a synced folder, say), that
// folder is the one read and committed to, with its own lock and journal. Links that lead elsewhere
// are refused for every commit, before anything is written.
class DictionaryFolder
{
public:
    // path may be relative: "." is the working directory as the process has it, reached by relative
    // names, so that a folder whose name is no UTF-8 is opened by its own bytes.
    explicit DictionaryFolder(const QString &path);
    static DictionaryFolder workingDirectory() { return DictionaryFolder(QStringLiteral(".")); }

    QString path() const { return m_path; }
    QString forwardPath() const;
    QString reversePath() const;
    static QString forwardFileName() { return kForwardDictionaryFile; }
    static QString reverseFileName() { return kReverseDictionaryFile; }
    // Whether the folder holds a dictionary: either of its two files (a link only where it leads to one).
    bool holdsDictionary() const;

    // How this folder waits for its lock while another program holds it (every read under the
    // shared lock, every completion of an interrupted commit, every commit without a wait of its own).
    // The default waits for as long as it takes; a wait that gives up makes the operation throw (or
    // fail) with LockNotHad.
    void setLockWait(LockWait wait) { m_lockWait = std::move(wait); }
    const LockWait &lockWait() const { return m_lockWait; }

    // Completes a commit that was interrupted here; never throws.
    PendingReplacement finishInterruptedCommit() const;
    // The version of each file now, once an interrupted commit is completed.
    DictionaryPairVersions versions() const;
    std::optional<DictionaryFileVersion> forwardVersion() const;
    std::optional<DictionaryFileVersion> reverseVersion() const;

    // The text of one file, with its version (see readVersionedDictionaryText). Throws StorageError.
    VersionedDictionaryText readForward(const WrittenDictionaryFile *written = nullptr) const;
    VersionedDictionaryText readReverse(const WrittenDictionaryFile *written = nullptr) const;
    // The shared lock for a last reading of both files one after the other, when it can be held safely.
    // A reader holding it must never want the exclusive lock, which it would wait for on itself: only
    // the completion of an interrupted commit asks for that, so one is completed first, and the lock is
    // taken only once no journal is left (none is held while one that cannot be completed stays, and
    // the files are read through it as ever).
    std::unique_ptr<FolderLock> lockForReading() const;
    // The compressed bytes of both files of one commit, read under the folder's shared lock (or the
    // new content of a pending commit that cannot be completed now). Throws StorageError naming the
    // file that failed.
    struct CompressedPair
    {
        QByteArray forward;
        QByteArray reverse;
    };
    CompressedPair readCompressedPair() const;
    // The compressed bytes of the forward file alone, read under the folder's shared lock, with the
    // version of the file (none when it kept changing while it was read, as a file written in place
    // does). Throws StorageError naming the file.
    struct CompressedFile
    {
        QByteArray bytes;
        std::optional<DictionaryFileVersion> version;
    };
    CompressedFile readCompressedForward() const;
    // Both texts of one commit. Throws StorageError.
    DictionaryPairTexts readPair() const;

    // Which files a commit replaces: both (the forward lines and their derived reverse lines), or the
    // reverse file alone, derived from the forward lines given (a repair).
    enum class Files { Both, ReverseOnly };
    // The one commit of this folder. The new files are worked out first, then, under the exclusive
    // lock, the base is checked and both files replaced together. A commit the program could not read
    // back (too many lines, too much text) and links that lead out of one folder are refused before
    // anything is written. wait, when given, stands in for the folder's own lock wait.
    CommitOutcome commit(const DictionaryLines &forwardLines, const CommitBase &base,
        Files files = Files::Both, const LockWait &wait = {},
        const LineCollation &collation = LineCollation()) const;

    // The same commit, recorded in the history as request says (the overload above records an import).
    CommitOutcome commit(const DictionaryLines &forwardLines, const CommitBase &base,
        const CommitRequest &request, Files files = Files::Both, const LockWait &wait = {},
        const LineCollation &collation = LineCollation()) const;

    // Puts both files of source here byte for byte as one commit (source import), as every commit goes:
    // under the lock, through the journal, recorded in the history. It goes ahead only while this folder
    // holds no dictionary file; one that another start put down meanwhile stands, as ChangedMeanwhile.
    // For a folder first filled from the one the installation ships.
    CommitOutcome commitCopyOf(const DictionaryFolder &source, const LockWait &wait = {}) const;

    // The [Date] Update of the version in the folder now, as the caller's settings hold it, asked at
    // every save for the history's record (the folder knows nothing of the settings).
    void setVersionDate(std::function<QString()> current) { m_versionDate = std::move(current); }
    // False: no save of this folder is recorded in the history (as CommitRequest::recordHistory).
    void setRecordHistory(bool record) { m_recordHistory = record; }

    // How much of the history keeps its files (see HistoryBound); the callers read it from their
    // settings. Applied at every save.
    void setHistoryBound(const HistoryBound &bound) { m_historyBound = bound; }
    const HistoryBound &historyBound() const { return m_historyBound; }
    // The hidden history folder (see save_history.h); throws StorageError as storagePath does.
    QString historyPath() const;
    // Every save recorded, newest first, stale entries left out. Reads only the records (no old version
    // is inflated). A missing or broken history gives what can be read of it, never throws.
    std::vector<HistoryEntry> history() const;
    // The lines save number changed; none when no listed entry has that number or its changed lines
    // are no longer readable (problem then says why, in Czech).
    std::optional<SaveChanges> changesOf(qint64 number, QString *problem = nullptr) const;
    // The dictionary as it was before the newest save, put back byte for byte as one more save (source
    // undo), so that an undo can be undone. expectedNewest is the save the user was shown as the newest:
    // when another one is newest by the time the folder's lock is had, nothing is written and the state
    // is ChangedMeanwhile (history() then names the new one). Fails (state Failed, a Czech reason) when
    // there is nothing to undo or the kept files are gone or damaged. outcome.versionDate is the date of
    // the version brought back.
    CommitOutcome undo(qint64 expectedNewest, const LockWait &wait = {}, bool recordHistory = true) const;
    // The dictionary as it was right after save number, put back byte for byte as one more save (source
    // restore), while expectedNewest is still the newest save. Fails as undo does, also for a number
    // that is not listed.
    CommitOutcome restore(
        qint64 number, qint64 expectedNewest, const LockWait &wait = {}, bool recordHistory = true) const;
    // The lines save number changed, streamed to sink (see ChangedLineSink); false with problem
    // (Czech) as changesOf says it.
    bool streamChangesOf(qint64 number, const ChangedLineSink &sink, QString *problem = nullptr) const;
    // The forward lines of the last version merged in, as it came; none when no merge is recorded (or
    // its kept file is gone or damaged, which a merge then treats as no known base).
    std::optional<DictionaryLines> mergeBase() const;

    // Where this folder's dictionary really lives: the folder itself, or the one folder both files
    // link into. Throws StorageError (with a Czech reason that names the links) when they lead apart.
    QString storagePath() const;

private:
    QString filePath(const QString &name) const;

    // The commit of files already worked out (written holds their bytes and texts, forwardLines the
    // forward lines they hold), recorded in the history as request says.
    // changesAhead: the changes worked out before the lock, and the forward file's version they hold for.
    CommitOutcome commitWritten(WrittenDictionaryPair written, const DictionaryLines &forwardLines,
        const CommitBase &base, const CommitRequest &request, Files files, const LockWait &wait,
        const SaveChanges *changesAhead = nullptr,
        const std::optional<DictionaryFileVersion> &changesAheadOf = std::nullopt) const;
    // Puts the kept files back byte for byte as one save of source, retrying while others save.
    CommitOutcome commitKept(qint64 number, bool before, SaveSource source, qint64 expectedNewest,
        const LockWait &wait, bool recordHistory) const;

    QString m_path;
    LockWait m_lockWait;
    HistoryBound m_historyBound;
    std::function<QString()> m_versionDate;
    bool m_recordHistory = true;
};
