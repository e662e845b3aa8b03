#include "storage/folder/dictionary_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "storage/files/file_io.h"
#include "storage/folder/history_store.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The canonical path of path, every link followed; none when it cannot be resolved (a link to nothing).
std::optional<QByteArray> canonical(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QByteArray(resolved);
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The folder a link leads into, and the name it has there.
struct LinkEnd
{
    QByteArray folder;
    QByteArray name;
};

LinkEnd splitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return { slash <= 0 ? QByteArray("/") : path.first(slash), path.sliced(slash + 1) };
}

} // namespace

DictionaryFolder::DictionaryFolder(const QString &path)
    : m_path(path.isEmpty() ? QStringLiteral(".") : path)
{
}

QString DictionaryFolder::filePath(const QString &name) const
{
    return joinedPath(m_path, name);
}

bool DictionaryFolder::holdsDictionary() const
{
    return QFileInfo::exists(forwardPath()) || QFileInfo::exists(reversePath());
}

QString DictionaryFolder::forwardPath() const
{
    return filePath(kForwardDictionaryFile);
}

QString DictionaryFolder::reversePath() const
{
    return filePath(kReverseDictionaryFile);
}

QString DictionaryFolder::storagePath() const
{
    const QString forward = forwardPath();
    const QString reverse = reversePath();
    if (!isLink(forward) && !isLink(reverse))
        return m_path;
    const std::optional<QByteArray> here = canonical(m_path);
    if (!here)
        throw StorageError(QStringLiteral("Cannot reach %1").arg(m_path), m_path,
            QStringLiteral("Složku databáze nelze otevřít."));
    // Where each file really lives: a link followed to its end, a plain file (or none yet) in this
    // folder.
    LinkEnd ends[2];
    const QString paths[2] = { forward, reverse };
    const QString names[2] = { kForwardDictionaryFile, kReverseDictionaryFile };
    for (int i = 0; i < 2; ++i) {
        if (!isLink(paths[i])) {
            ends[i] = { *here, QFile::encodeName(names[i]) };
            continue;
        }
        const std::optional<QByteArray> target = canonical(paths[i]);
        if (!target)
            throw StorageError(QStringLiteral("%1 is a symbolic link to nothing").arg(paths[i]), paths[i],
                QStringLiteral("Soubor %1 je odkaz na soubor, který neexistuje; uložení by odkaz nahradilo "
                               "obyčejným souborem, proto se nic neuložilo.")
                    .arg(names[i]));
        ends[i] = splitPath(*target);
    }
    const bool oneFolder = ends[0].folder == ends[1].folder
        && ends[0].name == QFile::encodeName(kForwardDictionaryFile)
        && ends[1].name == QFile::encodeName(kReverseDictionaryFile);
    if (!oneFolder) {
        auto end = [&](int i) { return shown(QFile::decodeName(ends[i].folder + '/' + ends[i].name)); };
        throw StorageError(
            QStringLiteral("%1 and %2 are links that do not lead into one folder").arg(forward, reverse),
            m_path,
            QStringLiteral("Soubory databáze jsou odkazy, které nevedou do jedné složky (%1 → %2, %3 → %4). "
                           "Uložit lze jen oba soubory jedné složky najednou, proto se nic neuložilo.")
                .arg(names[0], end(0), names[1], end(1)));
    }
    if (ends[0].folder == *here)
        return m_path;
    const QString folder = QFile::decodeName(ends[0].folder);
    if (QFile::encodeName(folder) != ends[0].folder)
        throw StorageError(QStringLiteral("%1 lead into a folder whose name cannot be written").arg(forward),
            m_path,
            QStringLiteral("Odkazy %1 a %2 vedou do složky, jejíž název program neumí zapsat; nic se "
                           "neuložilo.")
                .arg(names[0], names[1]));
    return folder;
}

namespace {

// The folder a reader looks at: where the files live, or, when links lead apart, this folder as it is
// (reading through links harms nothing).
QString readingPath(const DictionaryFolder &folder)
{
    try {
        return folder.storagePath();
    } catch (const StorageError &) {
        return folder.path();
    }
}

// A file's committed bytes; a failure names the file it is about.
QByteArray readNamingFile(const QString &path)
{
    try {
        return readCommittedFile(path, kMaxDictionaryTextSize);
    } catch (const StorageError &error) {
        throw StorageError(error.message(), path, error.reason());
    }
}

} // namespace

PendingReplacement DictionaryFolder::finishInterruptedCommit() const
{
    return finishPendingReplacement(readingPath(*this), m_lockWait);
}

std::optional<DictionaryFileVersion> DictionaryFolder::forwardVersion() const
{
    return dictionaryFileVersion(joinedPath(readingPath(*this), kForwardDictionaryFile), m_lockWait);
}

std::optional<DictionaryFileVersion> DictionaryFolder::reverseVersion() const
{
    return dictionaryFileVersion(joinedPath(readingPath(*this), kReverseDictionaryFile), m_lockWait);
}

DictionaryPairVersions DictionaryFolder::versions() const
{
    return { forwardVersion(), reverseVersion() };
}

VersionedDictionaryText DictionaryFolder::readForward(const WrittenDictionaryFile *written) const
{
    return readVersionedDictionaryText(
        joinedPath(readingPath(*this), kForwardDictionaryFile), written, m_lockWait);
}

VersionedDictionaryText DictionaryFolder::readReverse(const WrittenDictionaryFile *written) const
{
    return readVersionedDictionaryText(
        joinedPath(readingPath(*this), kReverseDictionaryFile), written, m_lockWait);
}

std::unique_ptr<FolderLock> DictionaryFolder::lockForReading() const
{
    const QString directory = readingPath(*this);
    finishPendingReplacement(directory, m_lockWait);
    if (QFile::exists(pendingReplacementJournal(directory)))
        return nullptr;
    auto lock = std::make_unique<FolderLock>(directory, FolderLock::Mode::Shared, m_lockWait);
    // A commit may have left a journal between the look and the lock; this reader then goes without.
    if (QFile::exists(pendingReplacementJournal(directory)))
        return nullptr;
    return lock;
}

DictionaryFolder::CompressedPair DictionaryFolder::readCompressedPair() const
{
    const QString directory = readingPath(*this);
    finishPendingReplacement(directory, m_lockWait);
    CompressedPair pair;
    // No commit can come between the two reads.
    const FolderLock lock(directory, FolderLock::Mode::Shared, m_lockWait);
    pair.forward = readNamingFile(joinedPath(directory, kForwardDictionaryFile));
    pair.reverse = readNamingFile(joinedPath(directory, kReverseDictionaryFile));
    return pair;
}

DictionaryFolder::CompressedFile DictionaryFolder::readCompressedForward() const
{
    const QString directory = readingPath(*this);
    finishPendingReplacement(directory, m_lockWait);
    const FolderLock lock(directory, FolderLock::Mode::Shared, m_lockWait);
    const QString file = joinedPath(directory, kForwardDictionaryFile);
    CompressedFile result;
    for (int read = 0; read < 3; ++read) {
        const std::optional<DictionaryFileVersion> before = statVersion(file);
        result.bytes = readNamingFile(file);
        const std::optional<DictionaryFileVersion> after = statVersion(file);
        if (before && before == after) {
            result.version = after;
            break;
        }
    }
    return result;
}

DictionaryPairTexts DictionaryFolder::readPair() const
{
    const QString directory = readingPath(*this);
    finishPendingReplacement(directory, m_lockWait);
    DictionaryPairTexts texts;
    QByteArray forward;
    QByteArray reverse;
    {
        const FolderLock lock(directory, FolderLock::Mode::Shared, m_lockWait);
        const QString forwardFile = joinedPath(directory, kForwardDictionaryFile);
        const QString reverseFile = joinedPath(directory, kReverseDictionaryFile);
        // While a journal is pending the bytes read may be its new files, which no version names.
        const bool pending = QFile::exists(pendingReplacementJournal(directory));
        forward = readNamingFile(forwardFile);
        reverse = readNamingFile(reverseFile);
        if (!pending && lock.isHeld()) {
            texts.forward.version = statVersion(forwardFile);
            texts.reverse.version = statVersion(reverseFile);
        }
    }
    texts.forward.text = decompressText(forward);
    forward.clear();
    texts.reverse.text = decompressText(reverse);
    return texts;
}

CommitOutcome DictionaryFolder::commit(const DictionaryLines &forwardLines, const CommitBase &base,
    Files files, const LockWait &wait, const LineCollation &collation) const
{
    return commit(forwardLines, base, CommitRequest {}, files, wait, collation);
}

CommitOutcome DictionaryFolder::commit(const DictionaryLines &forwardLines, const CommitBase &base,
    const CommitRequest &request, Files files, const LockWait &wait, const LineCollation &collation) const
{
    CommitOutcome outcome;
    WrittenDictionaryPair written;
    std::optional<QFuture<std::optional<ChangesAhead>>> ahead;
    try {
        // Files the program could not read back are never put down: the dictionary would be lost to
        // the program and the tool alike.
        if (forwardLines.count() > kMaxDictionaryLines)
            throw StorageError(QStringLiteral("%1 pairs are more than a dictionary may hold (%2)")
                                   .arg(forwardLines.count())
                                   .arg(kMaxDictionaryLines),
                QString(),
                QStringLiteral("Databáze by měla %1 dvojic, víc, než smí mít (nejvýše %2); nic se "
                               "neuložilo.")
                    .arg(forwardLines.count())
                    .arg(kMaxDictionaryLines));
        qsizetype textSize = 0;
        for (qsizetype row = 0; row < forwardLines.count(); ++row)
            textSize += forwardLines.at(row).size() + 2;
        if (textSize > kMaxDictionaryTextSize)
            throw StorageError(QStringLiteral("%1 bytes of text are more than a dictionary may hold (%2)")
                                   .arg(textSize)
                                   .arg(kMaxDictionaryTextSize),
                QString(),
                QStringLiteral("Text databáze by měl %1 bajtů, víc, než program přečte (nejvýše %2); nic "
                               "se neuložilo.")
                    .arg(textSize)
                    .arg(kMaxDictionaryTextSize));
        if (files == Files::Both) {
            // What the save changes is worked out from the old file meanwhile, on a thread of its own:
            // the compression takes longer, so the history costs the save next to nothing.
            if (!request.changes) {
                const QString forwardFile = joinedPath(storagePath(), kForwardDictionaryFile);
                ahead = QtConcurrent::run(
                    [forwardFile, &forwardLines] { return changesAhead(forwardFile, forwardLines); });
            }
            written = compressDictionaryPair(forwardLines, collation);
        } else {
            written.reverse.text = DeriveReverseLines(forwardLines, collation).joined();
            written.reverse.compressed = compressText(written.reverse.text);
        }
    } catch (const std::exception &error) {
        if (ahead)
            ahead->waitForFinished();
        return CommitOutcome::failed(error);
    }
    const std::optional<ChangesAhead> changes = ahead ? ahead->takeResult() : std::nullopt;
    return commitWritten(std::move(written), forwardLines, base, request, files, wait,
        changes ? &changes->changes : nullptr, changes ? std::optional(changes->version) : std::nullopt);
}

CommitOutcome DictionaryFolder::commitWritten(WrittenDictionaryPair written,
    const DictionaryLines &forwardLines, const CommitBase &base, const CommitRequest &request, Files files,
    const LockWait &wait, const SaveChanges *changesAhead,
    const std::optional<DictionaryFileVersion> &changesAheadOf) const
{
    CommitOutcome outcome;
    try {
        const QString directory = storagePath();
        const QString forwardFile = joinedPath(directory, kForwardDictionaryFile);
        const QString reverseFile = joinedPath(directory, kReverseDictionaryFile);
        outcome.written = std::move(written);
        std::vector<std::pair<QString, QByteArray>> replaced;
        outcome.written.reverse.path = reverseFile;
        if (files == Files::Both) {
            outcome.written.forward.path = forwardFile;
            replaced = { { forwardFile, outcome.written.forward.compressed },
                { reverseFile, outcome.written.reverse.compressed } };
        } else {
            replaced = { { reverseFile, outcome.written.reverse.compressed } };
        }
        const HistoryStore history(directory);
        std::optional<HistoryRecord> record;
        const QString dateNow = m_versionDate ? m_versionDate() : QString();
        const std::optional<PendingReplacement> replacement = replaceFilesTogether(
            replaced,
            [&] {
                return (!base.forwardToo || statVersion(forwardFile) == base.versions.forward)
                    && (!base.reverseToo || statVersion(reverseFile) == base.versions.reverse);
            },
            wait ? wait : m_lockWait,
            [&](const std::vector<QString> &newFiles) {
                if (!request.recordHistory || !m_recordHistory) {
                    outcome.historyProblem
                        = QStringLiteral("Uložení se na vaše přání do historie uložení nezaznamenalo.");
                    return;
                }
                HistoryStore::SaveInput input;
                input.source = request.source;
                input.changes = request.changes ? &*request.changes : nullptr;
                input.newLines = &forwardLines;
                input.bound = m_historyBound;
                input.mergedVersion = request.mergedVersion ? &*request.mergedVersion : nullptr;
                input.changesAhead = changesAhead;
                input.changesAheadOf = changesAheadOf;
                input.dateBefore = dateNow;
                input.dateAfter = request.newDate.value_or(dateNow);
                if (files == Files::Both) {
                    input.newForwardPath = newFiles.at(0);
                    input.newForwardBytes = outcome.written.forward.compressed;
                    input.newReversePath = newFiles.at(1);
                } else {
                    input.newReversePath = newFiles.at(0);
                }
                input.newReverseBytes = outcome.written.reverse.compressed;
                record = history.recordSave(input, &outcome.historyProblem);
                if (record)
                    outcome.recorded = record->entry;
            },
            [&] {
                // The renames are done: the save is complete, whatever the files hold later.
                if (record)
                    history.markComplete(*record);
            });
        if (!replacement) {
            // A file was no longer the version of the base: nothing was written.
            outcome = {};
            outcome.state = CommitOutcome::State::ChangedMeanwhile;
        } else if (replacement->state == PendingReplacement::State::Invalid) {
            return CommitOutcome::failed(StorageFailure {
                StorageFailure::Kind::Other, replacement->detail, QString(), QString(), QString() });
        } else if (replacement->state == PendingReplacement::State::Blocked) {
            outcome.state = CommitOutcome::State::CompletedOnNextOpen;
            outcome.detail = replacement->detail;
        } else {
            outcome.state = CommitOutcome::State::Committed;
        }
    } catch (const HistoryUnwritable &error) {
        CommitOutcome failed = CommitOutcome::failed(error);
        failed.historyUnwritable = true;
        return failed;
    } catch (const std::exception &error) {
        return CommitOutcome::failed(error);
    }
    return outcome;
}

CommitOutcome DictionaryFolder::commitCopyOf(const DictionaryFolder &source, const LockWait &wait) const
{
    try {
        const CompressedPair pair = source.readCompressedPair();
        WrittenDictionaryPair written;
        written.forward.compressed = pair.forward;
        written.reverse.compressed = pair.reverse;
        written.forward.text = decompressText(pair.forward);
        written.reverse.text = decompressText(pair.reverse);
        const DictionaryLines lines = DictionaryLines::fromText(written.forward.text);
        // Only over no files at all: the base is both files missing.
        return commitWritten(std::move(written), lines, CommitBase::bothFiles({}),
            CommitRequest { SaveSource::Import, std::nullopt, std::nullopt }, Files::Both, wait);
    } catch (const std::exception &error) {
        return CommitOutcome::failed(error);
    }
}

QString DictionaryFolder::historyPath() const
{
    return HistoryStore(storagePath()).directory();
}

std::vector<HistoryEntry> DictionaryFolder::history() const
{
    const QString directory = readingPath(*this);
    finishPendingReplacement(directory, m_lockWait);
    const HistoryStore store(directory);
    std::vector<HistoryEntry> entries;
    const std::vector<HistoryRecord> records = store.records();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        HistoryEntry entry = it->entry;
        const qint64 n = entry.number;
        // A save always leaves both files: a record without them is nothing to restore.
        entry.restorable = it->afterForward.size >= 0 && it->afterReverse.size >= 0
            && store.looksKept(n, QStringLiteral("after.csdat.vrn"), it->afterForward)
            && store.looksKept(n, QStringLiteral("after.ruddat.vrn"), it->afterReverse);
        entry.beforeKept = store.looksKept(n, QStringLiteral("before.csdat.vrn"), it->beforeForward)
            && store.looksKept(n, QStringLiteral("before.ruddat.vrn"), it->beforeReverse);
        entries.push_back(entry);
    }
    return entries;
}

bool DictionaryFolder::streamChangesOf(qint64 number, const ChangedLineSink &sink, QString *problem) const
{
    const HistoryStore store(readingPath(*this));
    for (const HistoryRecord &record : store.records()) {
        if (record.entry.number == number)
            return store.readChanges(record, sink, problem);
    }
    if (problem)
        *problem = QStringLiteral("Uložení č. %1 v historii není.").arg(number);
    return false;
}

std::optional<SaveChanges> DictionaryFolder::changesOf(qint64 number, QString *problem) const
{
    SaveChanges changes;
    const bool read = streamChangesOf(
        number,
        [&changes](char mark, QByteArrayView line) {
            switch (mark) {
            case '+':
                changes.added.append(line);
                break;
            case '-':
                changes.deleted.append(line);
                break;
            case '<':
                changes.editedOld.append(line);
                break;
            default:
                changes.editedNew.append(line);
                break;
            }
            return true;
        },
        problem);
    if (!read)
        return std::nullopt;
    return changes;
}

CommitOutcome DictionaryFolder::undo(qint64 expectedNewest, const LockWait &wait, bool recordHistory) const
{
    return commitKept(0, true, SaveSource::Undo, expectedNewest, wait, recordHistory);
}

CommitOutcome DictionaryFolder::restore(
    qint64 number, qint64 expectedNewest, const LockWait &wait, bool recordHistory) const
{
    return commitKept(number, false, SaveSource::Restore, expectedNewest, wait, recordHistory);
}

namespace {

// How often an undo or a restore that finds the files changed by another program starts again.
constexpr int kKeptAttempts = 5;

// An undo or a restore that cannot be made, and why, in Czech for the user and the tool alike.
CommitOutcome refused(const QString &czech)
{
    return CommitOutcome::failed(
        StorageFailure { StorageFailure::Kind::Other, czech, QString(), czech, QString() });
}

} // namespace

CommitOutcome DictionaryFolder::commitKept(qint64 number, bool before, SaveSource source,
    qint64 expectedNewest, const LockWait &wait, bool recordHistory) const
{
    CommitOutcome outcome;
    // Every wait of this one undo or restore goes through the caller's wait.
    DictionaryFolder folder = *this;
    if (wait)
        folder.m_lockWait = wait;
    for (int attempt = 1; attempt <= kKeptAttempts; ++attempt) {
        try {
            const QString directory = storagePath();
            finishPendingReplacement(directory, folder.m_lockWait);
            // The versions first, then the records: a save of another program after either makes the
            // commit below meet it.
            const DictionaryPairVersions versions = folder.versions();
            const HistoryStore store(directory);
            const std::vector<HistoryRecord> records = store.records();
            // The user was asked about another newest save: that one is undone or restored over, or none.
            if (records.empty() ? expectedNewest != 0 : records.back().entry.number != expectedNewest) {
                outcome = {};
                outcome.state = CommitOutcome::State::ChangedMeanwhile;
                return outcome;
            }
            const HistoryRecord *record = nullptr;
            if (before) {
                if (records.empty())
                    return refused(QStringLiteral("Není co vrátit zpět: v historii není žádné uložení."));
                record = &records.back();
            } else {
                for (const HistoryRecord &r : records) {
                    if (r.entry.number == number)
                        record = &r;
                }
                if (!record)
                    return refused(QStringLiteral("Uložení č. %1 v historii není.").arg(number));
            }
            const qint64 n = record->entry.number;
            const KeptFileIdentity &forwardId = before ? record->beforeForward : record->afterForward;
            const KeptFileIdentity &reverseId = before ? record->beforeReverse : record->afterReverse;
            const QString prefix = before ? QStringLiteral("before.") : QStringLiteral("after.");
            // A file that was not there before the save comes back as an empty dictionary file; after
            // a save both files are always there.
            auto kept = [&](const KeptFileIdentity &id, const QString &name) -> std::optional<QByteArray> {
                if (id.size < 0 && before)
                    return compressText(QByteArray());
                if (id.size < 0)
                    return std::nullopt;
                return store.readKept(n, prefix + name, id);
            };
            const std::optional<QByteArray> forward = kept(forwardId, kForwardDictionaryFile);
            const std::optional<QByteArray> reverse = kept(reverseId, kReverseDictionaryFile);
            if (!forward || !reverse)
                return refused(before
                        ? QStringLiteral("Verze před uložením č. %1 už v historii uložena není nebo je "
                                         "poškozená; nelze ji vrátit.")
                              .arg(n)
                        : QStringLiteral("Verze po uložení č. %1 už v historii uložena není nebo je "
                                         "poškozená; nelze ji obnovit.")
                              .arg(n));
            WrittenDictionaryPair written;
            written.forward.compressed = *forward;
            written.reverse.compressed = *reverse;
            written.forward.text = decompressText(*forward);
            written.reverse.text = decompressText(*reverse);
            const DictionaryLines lines = DictionaryLines::fromText(written.forward.text);
            // The date of the version brought back, where the record knows it.
            const QString date = before ? record->entry.dateBefore : record->entry.dateAfter;
            CommitRequest request { source, std::nullopt, std::nullopt };
            if (!date.isEmpty())
                request.newDate = date;
            request.recordHistory = recordHistory;
            outcome = folder.commitWritten(std::move(written), lines, CommitBase::bothFiles(versions),
                request, Files::Both, folder.m_lockWait);
            if (outcome.saved() && !date.isEmpty())
                outcome.versionDate = date;
            if (outcome.state != CommitOutcome::State::ChangedMeanwhile)
                return outcome;
        } catch (const std::exception &error) {
            return CommitOutcome::failed(error);
        }
    }
    return outcome;
}

std::optional<DictionaryLines> DictionaryFolder::mergeBase() const
{
    // The base is the one that belongs to the version now in the folder: followed back from the newest
    // save through the versions each save came from. A merge brought its own base; an undo or a restore
    // brought back an earlier version (known by its files: the newest earlier save whose files after
    // it, or before it, are these), whose base is then the one; any other save changed the version
    // before it. The files as they were before the first save ever recorded are the database as the
    // user got it: the base of a first merge, when they are still kept.
    const HistoryStore store(readingPath(*this));
    const std::vector<HistoryRecord> records = store.records();
    const auto readBase = [&store](qint64 number, const QString &kind,
                              const KeptFileIdentity &identity) -> std::optional<DictionaryLines> {
        if (identity.size <= 0)
            return std::nullopt;
        const std::optional<QByteArray> bytes = store.readKept(number, kind, identity);
        if (!bytes)
            return std::nullopt;
        try {
            return DictionaryLines::fromText(decompressText(*bytes));
        } catch (const StorageError &) {
            return std::nullopt;
        }
    };
    // at: the version after records[at - 1] (or before records[at] when before is set); a walk takes at
    // most one step back per record, so it ends.
    qsizetype at = qsizetype(records.size()) - 1;
    bool before = false;
    while (at >= 0) {
        const HistoryRecord &record = records[size_t(at)];
        if (before) {
            if (at == 0) {
                if (record.entry.number != 1)
                    return std::nullopt;
                return readBase(
                    record.entry.number, QStringLiteral("before.csdat.vrn"), record.beforeForward);
            }
            --at;
            before = false;
            continue;
        }
        if (record.entry.merge)
            return readBase(record.entry.number, QStringLiteral("base.csdat.vrn"), record.base);
        if (record.entry.source == SaveSource::Undo || record.entry.source == SaveSource::Restore) {
            qsizetype found = -1;
            bool foundBefore = false;
            for (qsizetype earlier = at - 1; earlier >= 0 && found < 0; --earlier) {
                const HistoryRecord &other = records[size_t(earlier)];
                if (other.afterForward == record.afterForward) {
                    found = earlier;
                } else if (other.beforeForward == record.afterForward) {
                    found = earlier;
                    foundBefore = true;
                }
            }
            if (found < 0)
                return std::nullopt;
            at = found;
            before = foundBefore;
            continue;
        }
        before = true;
    }
    return std::nullopt;
}
