#pragma once

// The folder library's own view of the history folder (see save_history.h); nothing outside the
// library includes this.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "storage/folder/dictionary_file.h"
#include "storage/folder/save_history.h"

// What a record says about one file: its size (-1: there was no file) and the CRC-32 of its bytes.
struct KeptFileIdentity
{
    qint64 size = -1;
    quint32 crc = 0;
    bool operator==(const KeptFileIdentity &) const = default;
};
KeptFileIdentity identityOf(const QByteArray &bytes);

struct HistoryRecord
{
    HistoryEntry entry;
    KeptFileIdentity beforeForward;
    KeptFileIdentity beforeReverse;
    KeptFileIdentity afterForward;
    KeptFileIdentity afterReverse;
    KeptFileIdentity base; // a merge's kept new version
    // A save onto a folder without a forward file added every line it wrote: its changed lines are
    // those of its kept forward file, not stored twice.
    bool changesInAfter = false;
    // Put down before the journal of its save: complete only once the live files are the new files
    // it names by inode (0: the forward file was not replaced).
    bool pending = false;
    quint64 pendingForwardInode = 0;
    quint64 pendingReverseInode = 0;
};

class HistoryStore
{
public:
    // storageDirectory: where the dictionary files really live.
    explicit HistoryStore(const QString &storageDirectory);

    QString directory() const { return m_directory; }
    // The path of one file of entry number: kind is "record", "changes", "before.csdat.vrn", ...
    QString filePath(qint64 number, const QString &kind) const;

    // Every record that can be read, in ascending number, stale ones left out (see save_history.h).
    // problem, when given, collects what was ignored.
    std::vector<HistoryRecord> records(QString *problem = nullptr) const;
    std::vector<HistoryRecord> allRecords(QString *problem = nullptr) const;
    // The records of saves that were never completed: at most the newest, when it is still pending and
    // the live files are not the new files it names (its journal never went down). A complete record
    // is never stale, whatever the live files hold.
    std::vector<qint64> staleNumbers(const std::vector<HistoryRecord> &all) const;
    // Rewrites a pending record as complete, once its renames are done (under the folder's lock).
    void markComplete(const HistoryRecord &record) const;

    // The bytes of a kept file when it is present, regular and as the record says; none otherwise.
    std::optional<QByteArray> readKept(
        qint64 number, const QString &kind, const KeptFileIdentity &identity) const;
    // Whether it is present and regular with the recorded size (no reading).
    bool looksKept(qint64 number, const QString &kind, const KeptFileIdentity &identity) const;

    // What one save hands the history, under the folder's exclusive lock, once its new files are
    // written (newForward and newReverse are their paths, before the journal renames them).
    struct SaveInput
    {
        SaveSource source = SaveSource::Import;
        const SaveChanges *changes = nullptr; // the caller's, or none to work them out
        const DictionaryLines *newLines = nullptr; // the new forward lines
        QByteArray newForwardBytes; // empty with reverseOnly
        QByteArray newReverseBytes;
        QString newForwardPath; // empty with reverseOnly: the forward file stays
        QString newReversePath;
        const QByteArray *mergedVersion = nullptr;
        HistoryBound bound;
        QString dateBefore; // the [Date] Update of the folder's version now
        QString dateAfter; // of the version the save puts down
        // The changes worked out ahead, outside the lock, against the forward file of that version:
        // taken when the file is still that version.
        const SaveChanges *changesAhead = nullptr;
        std::optional<DictionaryFileVersion> changesAheadOf;
    };
    // Records the save (pending, see markComplete); the record, or none with problem (Czech) saying
    // why the history could not be used, the save going ahead all the same. Throws HistoryUnwritable
    // when the entry could not be written even after the history was cut down to make room.
    std::optional<HistoryRecord> recordSave(const SaveInput &input, QString *problem) const;

    // The changed lines of a record, streamed to sink without holding them all; false with problem
    // (Czech) when they are gone, damaged or not what the record counts.
    bool readChanges(const HistoryRecord &record, const ChangedLineSink &sink, QString *problem) const;

private:
    QString m_directory; // the history folder
    QString m_storage; // the dictionary's folder
};

// The changes from the forward file at forwardPath to newLines, worked out without the folder's lock
// (while the new files are compressed), with the version of the file they were worked out against;
// none when the file is missing, unreadable or changed while it was read.
struct ChangesAhead
{
    SaveChanges changes;
    DictionaryFileVersion version;
};
std::optional<ChangesAhead> changesAhead(const QString &forwardPath, const DictionaryLines &newLines);

// A record's text and back; parseHistoryRecord gives none for anything that is not one whole record.
QByteArray historyRecordText(const HistoryRecord &record);
std::optional<HistoryRecord> parseHistoryRecord(const QByteArray &text);
