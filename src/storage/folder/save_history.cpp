#include "storage/folder/save_history.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "storage/files/file_io.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/history_store.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/distinct_lines.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"

namespace {

const char kHistoryFolderName[] = ".vuvedida-history";
const char kRecordHeader[] = "vuvedida-history 1";
constexpr qsizetype kMaxRecordSize = 64 * 1024;
// A record's name has at most twelve digits.
constexpr qint64 kLargestNumber = 999999999999LL;
// The changed lines of one save are at most the lines of two dictionaries.
constexpr qsizetype kMaxChangesTextSize = 2 * kMaxDictionaryTextSize;

const QStringList &keptKinds()
{
    static const QStringList kinds { QStringLiteral("before.csdat.vrn"), QStringLiteral("before.ruddat.vrn"),
        QStringLiteral("after.csdat.vrn"), QStringLiteral("after.ruddat.vrn"),
        QStringLiteral("base.csdat.vrn") };
    return kinds;
}

const QStringList &allKinds()
{
    static const QStringList kinds
        = QStringList { QStringLiteral("record"), QStringLiteral("changes") } + keptKinds();
    return kinds;
}

FaultHook &historyFaults()
{
    static FaultHook faults;
    return faults;
}

bool historyFault(FileOperation operation, const QString &path)
{
    return historyFaults().fails(operation, path);
}

// Writes bytes to path whole: a new file of its own beside it, synced, then renamed over it.
void writeHistoryFile(const QString &path, const QByteArray &bytes)
{
    replaceFileWhole(path, bytes, historyFaults());
}

// The Czech word of a forward line: its text before the first "|", all of a line without one.
QByteArrayView czechOf(QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    return halves.hasBar ? halves.left : line;
}

} // namespace

QString saveSourceName(SaveSource source)
{
    switch (source) {
    case SaveSource::Add:
        return QStringLiteral("add");
    case SaveSource::Delete:
        return QStringLiteral("delete");
    case SaveSource::Edit:
        return QStringLiteral("edit");
    case SaveSource::Import:
        return QStringLiteral("import");
    case SaveSource::Repair:
        return QStringLiteral("repair");
    case SaveSource::Undo:
        return QStringLiteral("undo");
    case SaveSource::Restore:
        return QStringLiteral("restore");
    case SaveSource::Merge:
        return QStringLiteral("merge");
    }
    return QStringLiteral("import");
}

std::optional<SaveSource> saveSourceFromName(const QString &name)
{
    for (SaveSource source : { SaveSource::Add, SaveSource::Delete, SaveSource::Edit, SaveSource::Import,
             SaveSource::Repair, SaveSource::Undo, SaveSource::Restore, SaveSource::Merge }) {
        if (saveSourceName(source) == name)
            return source;
    }
    return std::nullopt;
}

QString HistoryEntry::isoTime() const
{
    // Always with its offset, also in UTC, where Qt would write "Z".
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

SaveChanges diffDictionaryLines(const DictionaryLines &before, const DictionaryLines &after)
{
    // The copies of a line in after up to as many as before holds are the ones kept, the first ones;
    // those beyond them are added. Of the copies before holds beyond those in after, the first ones
    // are deleted.
    enum { kBefore = 0, kAfter = 1 };
    const quint64 seed = QRandomGenerator::system()->generate64();
    DistinctLines<2> table(DistinctLines<2>::expectedLines({ before.count(), after.count() }), seed);
    std::vector<quint32> beforeNumbers;
    std::vector<quint32> afterNumbers;
    table.file(before, kBefore, lineHashes(before, seed), beforeNumbers);
    table.file(after, kAfter, lineHashes(after, seed), afterNumbers);
    const std::vector<CountedLine<2>> &lines = table.lines();
    std::vector<quint32> seen(lines.size(), 0);
    std::vector<qsizetype> addedRows;
    for (size_t row = 0; row < afterNumbers.size(); ++row) {
        const quint32 number = afterNumbers[row];
        if (seen[number]++ >= lines[number].count[kBefore])
            addedRows.push_back(qsizetype(row));
    }
    std::fill(seen.begin(), seen.end(), 0);
    std::vector<qsizetype> deletedRows;
    for (size_t row = 0; row < beforeNumbers.size(); ++row) {
        const quint32 number = beforeNumbers[row];
        const CountedLine<2> &line = lines[number];
        if (line.count[kBefore] > line.count[kAfter]
            && seen[number]++ < line.count[kBefore] - line.count[kAfter])
            deletedRows.push_back(qsizetype(row));
    }
    // A deleted and an added line of one Czech word make an edit, paired in their order.
    SaveChanges changes;
    QHash<QByteArrayView, std::vector<qsizetype>> deletedByWord;
    for (auto it = deletedRows.rbegin(); it != deletedRows.rend(); ++it)
        deletedByWord[czechOf(before.at(*it))].push_back(*it);
    std::vector<bool> deletedEdited(size_t(before.count()), false);
    for (qsizetype row : addedRows) {
        const QByteArrayView line = after.at(row);
        auto found = deletedByWord.find(czechOf(line));
        if (found != deletedByWord.end() && !found->empty()) {
            const qsizetype old = found->back();
            found->pop_back();
            deletedEdited[size_t(old)] = true;
            changes.editedOld.append(before.at(old));
            changes.editedNew.append(line);
        } else {
            changes.added.append(line);
        }
    }
    for (qsizetype row : deletedRows) {
        if (!deletedEdited[size_t(row)])
            changes.deleted.append(before.at(row));
    }
    return changes;
}

KeptFileIdentity identityOf(const QByteArray &bytes)
{
    KeptFileIdentity identity;
    identity.size = bytes.size();
    identity.crc
        = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), size_t(bytes.size())));
    return identity;
}

QByteArray historyRecordText(const HistoryRecord &record)
{
    auto identity = [](const char *name, const KeptFileIdentity &id) {
        return QByteArray(name) + ' ' + QByteArray::number(id.size) + ' ' + QByteArray::number(id.crc) + '\n';
    };
    const HistoryEntry &entry = record.entry;
    QByteArray text = QByteArray(kRecordHeader) + '\n';
    text += "number " + QByteArray::number(entry.number) + '\n';
    text += "time " + entry.isoTime().toUtf8() + '\n';
    text += "source " + saveSourceName(entry.source).toUtf8() + '\n';
    text += "added " + QByteArray::number(entry.added) + '\n';
    text += "deleted " + QByteArray::number(entry.deleted) + '\n';
    text += "edited " + QByteArray::number(entry.edited) + '\n';
    text += "pairs " + QByteArray::number(entry.pairs) + '\n';
    text += "merge " + QByteArray(entry.merge ? "1" : "0") + '\n';
    text += identity("before-forward", record.beforeForward);
    text += identity("before-reverse", record.beforeReverse);
    text += identity("after-forward", record.afterForward);
    text += identity("after-reverse", record.afterReverse);
    text += identity("base", record.base);
    if (record.changesInAfter)
        text += "changes-in-after 1\n";
    if (entry.changedOutsideSince > 0)
        text += "outside-since " + QByteArray::number(entry.changedOutsideSince) + '\n';
    if (!entry.dateBefore.isEmpty())
        text += "date-before " + entry.dateBefore.toUtf8().toPercentEncoding() + '\n';
    if (!entry.dateAfter.isEmpty())
        text += "date-after " + entry.dateAfter.toUtf8().toPercentEncoding() + '\n';
    if (record.pending)
        text += "pending " + QByteArray::number(record.pendingForwardInode) + ' '
            + QByteArray::number(record.pendingReverseInode) + '\n';
    text += "end\n";
    return text;
}

std::optional<HistoryRecord> parseHistoryRecord(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.front() != kRecordHeader || !text.endsWith("end\n"))
        return std::nullopt;
    QHash<QByteArray, QList<QByteArray>> fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i] == "end")
            continue;
        QList<QByteArray> words = lines[i].split(' ');
        const QByteArray key = words.takeFirst();
        if (fields.contains(key))
            return std::nullopt;
        fields.insert(key, words);
    }
    bool ok = true;
    auto number = [&](const char *key, qint64 minimum = 0) -> qint64 {
        const QList<QByteArray> words = fields.value(key);
        bool good = false;
        const qint64 value = words.size() == 1 ? words.front().toLongLong(&good) : 0;
        if (!good || value < minimum)
            ok = false;
        return value;
    };
    auto identity = [&](const char *key) {
        const QList<QByteArray> words = fields.value(key);
        KeptFileIdentity id;
        bool sizeGood = false;
        bool crcGood = false;
        if (words.size() == 2) {
            id.size = words[0].toLongLong(&sizeGood);
            id.crc = words[1].toUInt(&crcGood);
        }
        if (!sizeGood || !crcGood || id.size < -1)
            ok = false;
        return id;
    };
    HistoryRecord record;
    HistoryEntry &entry = record.entry;
    entry.number = number("number", 1);
    entry.added = number("added");
    entry.deleted = number("deleted");
    entry.edited = number("edited");
    entry.pairs = number("pairs");
    const qint64 merge = number("merge");
    entry.merge = merge == 1;
    if (fields.contains("changes-in-after")) {
        record.changesInAfter = number("changes-in-after") == 1;
    }
    if (fields.contains("outside-since"))
        entry.changedOutsideSince = number("outside-since", 1);
    auto date = [&](const char *key) {
        const QList<QByteArray> words = fields.value(key);
        if (words.size() != 1) {
            ok = false;
            return QString();
        }
        return QString::fromUtf8(QByteArray::fromPercentEncoding(words.front()));
    };
    if (fields.contains("date-before"))
        entry.dateBefore = date("date-before");
    if (fields.contains("date-after"))
        entry.dateAfter = date("date-after");
    if (fields.contains("pending")) {
        const QList<QByteArray> words = fields.value("pending");
        bool forwardGood = false;
        bool reverseGood = false;
        if (words.size() == 2) {
            record.pendingForwardInode = words[0].toULongLong(&forwardGood);
            record.pendingReverseInode = words[1].toULongLong(&reverseGood);
        }
        ok = ok && forwardGood && reverseGood;
        record.pending = true;
    }
    record.beforeForward = identity("before-forward");
    record.beforeReverse = identity("before-reverse");
    record.afterForward = identity("after-forward");
    record.afterReverse = identity("after-reverse");
    record.base = identity("base");
    const QList<QByteArray> time = fields.value("time");
    const QList<QByteArray> source = fields.value("source");
    if (!ok || merge > 1 || time.size() != 1 || source.size() != 1)
        return std::nullopt;
    // Counts and sizes no save can have are not believed: such a record was not written by a save.
    const qint64 largestFile = kMaxDictionaryTextSize;
    for (const KeptFileIdentity *id : { &record.beforeForward, &record.beforeReverse, &record.afterForward,
             &record.afterReverse, &record.base }) {
        if (id->size > largestFile)
            return std::nullopt;
    }
    if (entry.pairs > kMaxDictionaryLines || entry.added > 2 * kMaxDictionaryLines
        || entry.deleted > kMaxDictionaryLines || entry.edited > kMaxDictionaryLines
        || entry.changedOutsideSince >= entry.number || (record.changesInAfter && entry.added != entry.pairs))
        return std::nullopt;
    entry.time = QDateTime::fromString(QString::fromUtf8(time.front()), Qt::ISODate);
    const std::optional<SaveSource> from = saveSourceFromName(QString::fromUtf8(source.front()));
    if (!entry.time.isValid() || !from || entry.number > kLargestNumber)
        return std::nullopt;
    entry.source = *from;
    return record;
}

HistoryStore::HistoryStore(const QString &storageDirectory)
    : m_directory(joinedPath(storageDirectory, QLatin1String(kHistoryFolderName)))
    , m_storage(storageDirectory)
{
}

QString HistoryStore::filePath(qint64 number, const QString &kind) const
{
    return joinedPath(m_directory, QString::number(number) + QLatin1Char('.') + kind);
}

namespace {

// The history folder when it is one: a real directory, no link to one.
bool isHistoryFolder(const QString &directory)
{
    const std::optional<struct stat> st = statWithoutFollowing(directory);
    return st && S_ISDIR(st->st_mode);
}

} // namespace

std::vector<HistoryRecord> HistoryStore::allRecords(QString *problem) const
{
    std::vector<HistoryRecord> records;
    if (!isHistoryFolder(m_directory)) {
        if (problem && statWithoutFollowing(m_directory))
            *problem = QStringLiteral("%1 is no directory").arg(m_directory);
        return records;
    }
    static const QRegularExpression recordName(QStringLiteral("^([1-9][0-9]{0,11})\\.record$"));
    const QStringList names = QDir(m_directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList ignored;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = recordName.match(name);
        if (!match.hasMatch())
            continue;
        const std::optional<QByteArray> text = readRegularFile(joinedPath(m_directory, name), kMaxRecordSize);
        std::optional<HistoryRecord> record = text ? parseHistoryRecord(*text) : std::nullopt;
        if (!record || record->entry.number != match.captured(1).toLongLong()) {
            ignored.append(name);
            continue;
        }
        records.push_back(std::move(*record));
    }
    std::sort(records.begin(), records.end(),
        [](const HistoryRecord &a, const HistoryRecord &b) { return a.entry.number < b.entry.number; });
    if (problem && !ignored.isEmpty())
        *problem = QStringLiteral("ignored %1 in %2").arg(ignored.join(QStringLiteral(", ")), m_directory);
    return records;
}

namespace {

// The inode of a regular file at path, 0 when there is none.
quint64 inodeOf(const QString &path)
{
    const std::optional<struct stat> st = statWithoutFollowing(path);
    return st && S_ISREG(st->st_mode) ? quint64(st->st_ino) : 0;
}

} // namespace

std::vector<qint64> HistoryStore::staleNumbers(const std::vector<HistoryRecord> &all) const
{
    if (all.empty() || !all.back().pending)
        return {};
    // A pending record was written before its journal. While the journal is down the renames are
    // done by whoever opens the folder next; once they are done, the live files are the record's new
    // files themselves (the same inodes). Anything else: the journal never went down.
    const HistoryRecord &newest = all.back();
    if (statWithoutFollowing(pendingReplacementJournal(m_storage)))
        return {};
    const bool forwardNew = newest.pendingForwardInode == 0
        || inodeOf(joinedPath(m_storage, kForwardDictionaryFile)) == newest.pendingForwardInode;
    const bool reverseNew
        = inodeOf(joinedPath(m_storage, kReverseDictionaryFile)) == newest.pendingReverseInode;
    if (forwardNew && reverseNew)
        return {};
    return { newest.entry.number };
}

void HistoryStore::markComplete(const HistoryRecord &record) const
{
    HistoryRecord complete = record;
    complete.pending = false;
    complete.pendingForwardInode = 0;
    complete.pendingReverseInode = 0;
    try {
        replaceFileWhole(filePath(record.entry.number, QStringLiteral("record")), historyRecordText(complete),
            historyFaults());
    } catch (const StorageError &) {
        // Left pending: the next save finds its new files in place and marks it then.
    }
}

std::vector<HistoryRecord> HistoryStore::records(QString *problem) const
{
    std::vector<HistoryRecord> all = allRecords(problem);
    const std::vector<qint64> stale = staleNumbers(all);
    all.resize(all.size() - stale.size());
    return all;
}

bool HistoryStore::looksKept(qint64 number, const QString &kind, const KeptFileIdentity &identity) const
{
    if (identity.size < 0)
        return true;
    const std::optional<struct stat> st = statWithoutFollowing(filePath(number, kind));
    return st && S_ISREG(st->st_mode) && st->st_size == identity.size;
}

std::optional<QByteArray> HistoryStore::readKept(
    qint64 number, const QString &kind, const KeptFileIdentity &identity) const
{
    if (identity.size < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = readRegularFile(filePath(number, kind), kMaxDictionaryTextSize);
    if (!bytes || identityOf(*bytes) != identity)
        return std::nullopt;
    return bytes;
}

namespace {

QByteArray changesText(const SaveChanges &changes)
{
    QByteArray text;
    auto put = [&text](char mark, QByteArrayView line) {
        text += mark;
        text += line;
        text += '\n';
    };
    for (qsizetype i = 0; i < changes.added.count(); ++i)
        put('+', changes.added.at(i));
    for (qsizetype i = 0; i < changes.deleted.count(); ++i)
        put('-', changes.deleted.at(i));
    for (qsizetype i = 0; i < changes.editedOld.count() && i < changes.editedNew.count(); ++i) {
        put('<', changes.editedOld.at(i));
        put('>', changes.editedNew.at(i));
    }
    return text;
}

// Clears a name of the history that something the history never writes holds (a directory, a link, a
// FIFO, a socket): every file of the history is a regular file of its own. False when it cannot be
// cleared (a directory with something in it), and the name is then left alone.
bool clearName(const QString &path)
{
    const std::optional<struct stat> st = statWithoutFollowing(path);
    if (!st || S_ISREG(st->st_mode))
        return true;
    if (S_ISDIR(st->st_mode))
        return ::rmdir(nativePath(path).constData()) == 0;
    return ::unlink(nativePath(path).constData()) == 0;
}

QString temporaryBeside(const QString &path)
{
    return path
        + QStringLiteral(".%1.new").arg(
            QRandomGenerator::global()->generate64() & 0xffffffffffffull, 12, 16, QLatin1Char('0'));
}

// A reflink of source at target (its own file sharing the blocks until either is written), where the
// file system has them; false, with nothing left, where it has not.
bool cloneFile(const QString &source, const QString &target)
{
    const int from = ::open(nativePath(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return false;
    const QString temporary = temporaryBeside(target);
    const int to = ::open(
        nativePath(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = to >= 0 && ::ioctl(to, FICLONE, from) == 0 && ::fsync(to) == 0;
    if (to >= 0)
        ok = ::close(to) == 0 && ok;
    ::close(from);
    if (ok && ::rename(nativePath(temporary).constData(), nativePath(target).constData()) == 0)
        return true;
    if (to >= 0)
        ::unlink(nativePath(temporary).constData());
    return false;
}

// Keeps a file of its own at kept with bytes, the content of the new file source: a reflink where the
// file system has them, a copy otherwise; never a hard link, which a program writing the live file in
// place would change too. Throws StorageError.
void keepCopy(const QString &source, const QString &kept, const QByteArray &bytes)
{
    if (!clearName(kept))
        failOnFile(QStringLiteral("Cannot clear"), kept, ENOTEMPTY,
            QStringLiteral("Soubor nelze uchovat (%1)").arg(QDir::toNativeSeparators(kept)));
    if (historyFault(FileOperation::Write, kept))
        failOnFile(QStringLiteral("Cannot keep"), kept, errno,
            QStringLiteral("Soubor nelze uchovat (%1)").arg(QDir::toNativeSeparators(kept)));
    if (!source.isEmpty() && cloneFile(source, kept))
        return;
    writeHistoryFile(kept, bytes);
}

// Keeps kept as a second name of own, a file of the history that holds bytes (a hard link: no one
// writes the history's files in place), or as a copy of bytes where it cannot. Throws StorageError.
void keepLinked(const QString &own, const QString &kept, const QByteArray &bytes)
{
    if (!clearName(kept))
        failOnFile(QStringLiteral("Cannot clear"), kept, ENOTEMPTY,
            QStringLiteral("Soubor nelze uchovat (%1)").arg(QDir::toNativeSeparators(kept)));
    removeQuietly(kept);
    if (historyFault(FileOperation::Write, kept))
        failOnFile(QStringLiteral("Cannot link"), kept, errno,
            QStringLiteral("Soubor nelze uchovat (%1)").arg(QDir::toNativeSeparators(kept)));
    if (!own.isEmpty() && ::link(nativePath(own).constData(), nativePath(kept).constData()) == 0)
        return;
    writeHistoryFile(kept, bytes);
}

// A Czech reason for a failure of the history.
QString historyFailure(const StorageError &error)
{
    return QStringLiteral("Historii uložení nelze zapsat: %1")
        .arg(error.reason().isEmpty() ? error.message() : error.reason());
}

// A file of the dictionary as a save finds it.
struct LiveFile
{
    bool exists = false;
    QByteArray bytes;
    KeptFileIdentity identity;
};

LiveFile liveFile(const QString &path)
{
    LiveFile file;
    if (!statWithoutFollowing(path))
        return file;
    if (std::optional<QByteArray> bytes = readRegularFile(path, kMaxDictionaryTextSize)) {
        file.exists = true;
        file.bytes = std::move(*bytes);
        file.identity = identityOf(file.bytes);
    }
    return file;
}

bool holds(const LiveFile &file, const KeptFileIdentity &identity)
{
    return file.exists ? file.identity == identity : identity.size < 0;
}

} // namespace

std::optional<HistoryRecord> HistoryStore::recordSave(const SaveInput &input, QString *problem) const
{
    // An unusable history folder (a link, a file, a folder that cannot be made) leaves the save
    // unrecorded but goes ahead: the history must never stand between the user and the dictionary.
    const std::optional<struct stat> folder = statWithoutFollowing(m_directory);
    if (!folder) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::mkdir(nativePath(m_directory).constData(), 0777 & ~mask) != 0) {
            *problem = QStringLiteral("Historii uložení nelze založit (%1): %2; uložení se nezaznamenalo.")
                           .arg(QDir::toNativeSeparators(m_directory),
                               QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
    } else if (!S_ISDIR(folder->st_mode)) {
        *problem = QStringLiteral("Na místě historie uložení (%1) není složka; uložení se nezaznamenalo.")
                       .arg(QDir::toNativeSeparators(m_directory));
        return std::nullopt;
    } else if (::access(nativePath(m_directory).constData(), W_OK) != 0) {
        *problem = QStringLiteral("Do historie uložení (%1) nelze zapisovat; uložení se nezaznamenalo.")
                       .arg(QDir::toNativeSeparators(m_directory));
        return std::nullopt;
    }

    // The entry of a save that never completed goes first; its number was never shown to anyone.
    std::vector<HistoryRecord> all = allRecords();
    const std::vector<qint64> stale = staleNumbers(all);
    for (qint64 n : stale) {
        for (const QString &kind : allKinds())
            removeQuietly(filePath(n, kind));
    }
    all.resize(all.size() - stale.size());
    // A pending entry left is one whose renames were completed by whoever opened the folder after it.
    for (HistoryRecord &record : all) {
        if (record.pending) {
            markComplete(record);
            record.pending = false;
        }
    }
    // Files a killed save left without a record, temporary files of any, and whatever else holds one
    // of the history's names (a directory, a link, a FIFO): cleared, or its number left unused.
    static const QRegularExpression ownName(QStringLiteral(
        "^([1-9][0-9]{0,11})\\.(record|changes|before\\.csdat\\.vrn|before\\.ruddat\\.vrn|"
        "after\\.csdat\\.vrn|after\\.ruddat\\.vrn|base\\.csdat\\.vrn)(\\.[0-9a-f]{12}\\.new)?$"));
    std::set<qint64> recorded;
    for (const HistoryRecord &record : all)
        recorded.insert(record.entry.number);
    std::set<qint64> occupied;
    const QDir dir(m_directory);
    for (const QString &name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = ownName.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = dir.filePath(name);
        const qint64 n = match.captured(1).toLongLong();
        const std::optional<struct stat> st = statWithoutFollowing(path);
        if (!st)
            continue;
        if (!S_ISREG(st->st_mode)) {
            if (!clearName(path))
                occupied.insert(n);
        } else if (!match.captured(3).isEmpty() || !recorded.count(n)) {
            removeQuietly(path);
        }
    }
    qint64 number = all.empty() ? 1 : all.back().entry.number + 1;
    while (occupied.count(number))
        ++number;
    // Only a planted record comes near the largest number a record's name may have.
    if (number > kLargestNumber) {
        *problem
            = QStringLiteral("Historie uložení (%1) už nemá volné číslo uložení; uložení se nezaznamenalo.")
                  .arg(QDir::toNativeSeparators(m_directory));
        return std::nullopt;
    }

    const QString forwardFile = joinedPath(m_storage, kForwardDictionaryFile);
    const QString reverseFile = joinedPath(m_storage, kReverseDictionaryFile);
    HistoryRecord record;
    HistoryEntry &entry = record.entry;
    entry.number = number;
    entry.time = QDateTime::currentDateTime();
    entry.time = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
    entry.source = input.source;
    entry.merge = input.mergedVersion != nullptr;
    entry.pairs = input.newLines ? input.newLines->count() : 0;
    entry.dateBefore = input.dateBefore;
    entry.dateAfter = input.dateAfter;

    // The files as they are before the save, read whole: when they are not what the newest entry left,
    // another program wrote them meanwhile, and the entry says so.
    const LiveFile oldForward = liveFile(forwardFile);
    const LiveFile oldReverse = liveFile(reverseFile);
    const HistoryRecord *newest = all.empty() ? nullptr : &all.back();
    const bool asNewestLeft
        = newest && holds(oldForward, newest->afterForward) && holds(oldReverse, newest->afterReverse);
    if (newest && !asNewestLeft)
        entry.changedOutsideSince = newest->entry.number;
    if (oldForward.exists)
        record.beforeForward = oldForward.identity;
    if (oldReverse.exists)
        record.beforeReverse = oldReverse.identity;
    record.afterForward
        = input.newForwardPath.isEmpty() ? record.beforeForward : identityOf(input.newForwardBytes);
    record.afterReverse = identityOf(input.newReverseBytes);
    if (input.mergedVersion)
        record.base = identityOf(*input.mergedVersion);

    // What changed in the forward lines (a reverse file rewritten alone changes no pair), worked out and
    // compressed before anything is written, so that the bound can count it.
    SaveChanges worked;
    const SaveChanges *changes = input.changes;
    if (!changes && input.changesAhead && oldForward.exists
        && statVersion(forwardFile) == input.changesAheadOf)
        changes = input.changesAhead;
    if (!changes && !oldForward.exists && !input.newForwardPath.isEmpty() && input.newLines) {
        // Nothing was there before: every line is added, and the kept forward file holds them.
        record.changesInAfter = true;
        entry.added = input.newLines->count();
    } else if (!changes && !input.newForwardPath.isEmpty() && input.newLines) {
        DictionaryLines before;
        if (oldForward.exists && !oldForward.bytes.isEmpty()) {
            try {
                before = DictionaryLines::fromText(decompressText(oldForward.bytes));
            } catch (const StorageError &) {
                // A damaged old file has no lines to compare: every new line counts as added.
            }
        }
        worked = diffDictionaryLines(before, *input.newLines);
        changes = &worked;
    } else if (!changes) {
        // The reverse file rewritten alone changes no pair.
        changes = &worked;
    }
    QByteArray changesBytes;
    if (changes) {
        entry.added = changes->added.count();
        entry.deleted = changes->deleted.count();
        entry.edited = changes->editedOld.count();
        changesBytes = compressText(changesText(*changes), 1);
    }

    // The bound, applied before the new entry is written, with the new entry counted: the oldest
    // entries lose their kept files first, and the base of the last merge is kept for the next one.
    qint64 baseHolder = entry.merge ? number : 0;
    if (!baseHolder) {
        for (const HistoryRecord &r : all) {
            if (r.entry.merge)
                baseHolder = r.entry.number;
        }
    }
    // keepAfter: the newest entry's "after" files stay until the new entry's "before" files are
    // linked to them.
    auto dropFiles = [&](qint64 n, bool keepAfter) {
        for (const QString &kind : keptKinds()) {
            if (n == baseHolder && kind == QStringLiteral("base.csdat.vrn"))
                continue;
            if (keepAfter && kind.startsWith(QStringLiteral("after.")))
                continue;
            removeQuietly(filePath(n, kind));
        }
    };
    const qint64 newestNumber = newest ? newest->entry.number : 0;
    bool dropNewestOld = false;
    auto dropOld = [&](qint64 n) {
        dropFiles(n, n == newestNumber);
        dropNewestOld = dropNewestOld || n == newestNumber;
    };
    auto keptBytes = [&]() {
        std::set<std::pair<dev_t, ino_t>> seen;
        qint64 total = 0;
        for (const HistoryRecord &r : all) {
            for (const QString &kind : keptKinds() + QStringList { QStringLiteral("changes") }) {
                const std::optional<struct stat> st = statWithoutFollowing(filePath(r.entry.number, kind));
                if (st && S_ISREG(st->st_mode) && seen.insert({ st->st_dev, st->st_ino }).second)
                    total += st->st_size;
            }
        }
        return total;
    };
    const qint64 newBytes = (input.newForwardPath.isEmpty() ? 0 : input.newForwardBytes.size())
        + input.newReverseBytes.size() + changesBytes.size()
        + (input.mergedVersion ? input.mergedVersion->size() : 0)
        + (asNewestLeft ? 0 : oldForward.bytes.size() + oldReverse.bytes.size());
    const size_t keepOld = size_t(std::max(1, input.bound.versions) - 1);
    for (size_t i = 0; i + keepOld < all.size(); ++i)
        dropOld(all[i].entry.number);
    for (size_t i = 0; i < all.size() && keptBytes() + newBytes > input.bound.bytes; ++i)
        dropOld(all[i].entry.number);

    std::vector<QString> created;
    auto write = [&]() {
        auto path = [&](const QString &kind) {
            const QString kept = filePath(number, kind);
            created.push_back(kept);
            return kept;
        };
        // The files before: the newest entry's own "after" files when they are what the live files
        // hold, else copies of what was read.
        auto newestOwn = [&](const QString &kind) {
            return asNewestLeft ? filePath(newest->entry.number, kind) : QString();
        };
        if (oldForward.exists)
            keepLinked(newestOwn(QStringLiteral("after.csdat.vrn")), path(QStringLiteral("before.csdat.vrn")),
                oldForward.bytes);
        if (oldReverse.exists)
            keepLinked(newestOwn(QStringLiteral("after.ruddat.vrn")),
                path(QStringLiteral("before.ruddat.vrn")), oldReverse.bytes);
        // The files the save produces.
        if (input.newForwardPath.isEmpty()) {
            if (oldForward.exists)
                keepLinked(filePath(number, QStringLiteral("before.csdat.vrn")),
                    path(QStringLiteral("after.csdat.vrn")), oldForward.bytes);
        } else {
            keepCopy(input.newForwardPath, path(QStringLiteral("after.csdat.vrn")), input.newForwardBytes);
        }
        keepCopy(input.newReversePath, path(QStringLiteral("after.ruddat.vrn")), input.newReverseBytes);
        if (input.mergedVersion)
            keepCopy(QString(), path(QStringLiteral("base.csdat.vrn")), *input.mergedVersion);
        if (changes)
            keepCopy(QString(), path(QStringLiteral("changes")), changesBytes);
        record.pending = true;
        record.pendingForwardInode = input.newForwardPath.isEmpty() ? 0 : inodeOf(input.newForwardPath);
        record.pendingReverseInode = inodeOf(input.newReversePath);
        keepCopy(QString(), path(QStringLiteral("record")), historyRecordText(record));
        syncDirectory(m_directory);
    };
    auto noRoom = [] { return errno == ENOSPC || errno == EDQUOT; };
    try {
        try {
            write();
        } catch (const StorageError &) {
            if (!noRoom())
                throw;
            // No room: the history is cut down to the new entry and tried once more.
            for (const QString &kept : created)
                removeQuietly(kept);
            created.clear();
            for (const HistoryRecord &r : all)
                dropFiles(r.entry.number, r.entry.number == newestNumber);
            write();
        }
    } catch (const StorageError &error) {
        const bool full = noRoom();
        for (const QString &kept : created)
            removeQuietly(kept);
        // A history that cannot be written for want of room or a failing disk stops the save: the
        // version it replaces would be lost with no record of it. On a full disk the user may make
        // the save all the same without recording it.
        if (full)
            throw HistoryUnwritable(error.message(), error.path(), historyFailure(error));
        throw StorageError(error.message(), error.path(), historyFailure(error));
    }
    if (dropNewestOld)
        dropFiles(newestNumber, false);

    all.push_back(record);
    // Records beyond the limit go with everything of theirs.
    for (size_t i = 0; i + size_t(kHistoryRecordLimit) < all.size(); ++i) {
        if (all[i].entry.number == baseHolder)
            continue;
        for (const QString &kind : allKinds())
            removeQuietly(filePath(all[i].entry.number, kind));
    }
    entry.restorable = true;
    entry.beforeKept = true;
    return record;
}

namespace {

// How far the changed lines of a save may inflate: a text of lines compresses far less than this at
// level 1, so a file that inflates beyond it is no record of a save but a bomb.
constexpr qint64 kMaxChangesRatio = 200;

} // namespace

bool HistoryStore::readChanges(
    const HistoryRecord &record, const ChangedLineSink &sink, QString *problem) const
{
    const qint64 number = record.entry.number;
    auto gone = [&] {
        if (problem)
            *problem = QStringLiteral("Změněné dvojice uložení č. %1 už nejsou k dispozici.").arg(number);
        return false;
    };
    auto damaged = [&] {
        if (problem)
            *problem = QStringLiteral("Záznam změn uložení č. %1 je poškozený.").arg(number);
        return false;
    };
    if (record.changesInAfter) {
        // Every line was added: the kept forward file holds them, checked against its record.
        const std::optional<QByteArray> kept
            = readKept(number, QStringLiteral("after.csdat.vrn"), record.afterForward);
        if (!kept)
            return gone();
        DictionaryLines lines;
        try {
            lines = DictionaryLines::fromText(decompressText(*kept));
        } catch (const StorageError &) {
            return gone();
        }
        if (lines.count() != record.entry.added)
            return damaged();
        for (qsizetype i = 0; i < lines.count(); ++i) {
            if (!sink('+', lines.at(i)))
                return true;
        }
        return true;
    }
    const std::optional<QByteArray> compressed
        = readRegularFile(filePath(number, QStringLiteral("changes")), kMaxDictionaryTextSize);
    if (!compressed)
        return gone();
    // Streamed through a small window: the lines go to sink as they come, checked against the
    // record's counts, and the text may grow no larger than such a file can hold.
    const qint64 maxText
        = std::min<qint64>(kMaxChangesTextSize, kMaxChangesRatio * compressed->size() + 1024 * 1024);
    qsizetype left[4]
        = { record.entry.added, record.entry.deleted, record.entry.edited, record.entry.edited };
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return damaged();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed->constData()));
    stream.avail_in = uInt(compressed->size());
    QByteArray window(64 * 1024, Qt::Uninitialized);
    QByteArray pending; // the start of a line not yet ended
    qint64 total = 0;
    bool ok = true;
    bool stopped = false;
    bool editOpen = false;
    int lastStage = 0;
    auto line = [&](QByteArrayView text) {
        if (text.isEmpty())
            return false;
        const char mark = text.front();
        const int kind = mark == '+' ? 0 : mark == '-' ? 1 : mark == '<' ? 2 : mark == '>' ? 3 : -1;
        // In the order the history writes them: added, deleted, then the edits.
        const int stage = std::min(kind, 2);
        if (kind < 0 || left[kind] == 0 || (kind == 3) != editOpen || stage < lastStage)
            return false;
        lastStage = stage;
        --left[kind];
        editOpen = kind == 2;
        if (!stopped && !sink(mark, text.sliced(1)))
            stopped = true;
        return true;
    };
    int status = Z_OK;
    while (ok && !stopped && status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(window.data());
        stream.avail_out = uInt(window.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            ok = false;
            break;
        }
        const qsizetype produced = window.size() - qsizetype(stream.avail_out);
        total += produced;
        if (total > maxText || (produced == 0 && status != Z_STREAM_END && stream.avail_in == 0)) {
            ok = false;
            break;
        }
        QByteArrayView chunk(window.constData(), produced);
        while (ok && !stopped) {
            const qsizetype end = chunk.indexOf('\n');
            if (end < 0) {
                pending += chunk;
                break;
            }
            if (pending.isEmpty()) {
                ok = line(chunk.first(end));
            } else {
                pending += chunk.first(end);
                ok = line(pending);
                pending.clear();
            }
            chunk = chunk.sliced(end + 1);
        }
    }
    inflateEnd(&stream);
    if (stopped)
        return true;
    if (!ok || !pending.isEmpty() || editOpen || left[0] || left[1] || left[2] || left[3])
        return damaged();
    return true;
}

void setHistoryFaultInjector(FaultInjector injector, int error)
{
    historyFaults().set(std::move(injector), error);
}

std::optional<ChangesAhead> changesAhead(const QString &forwardPath, const DictionaryLines &newLines)
{
    const std::optional<DictionaryFileVersion> version = statVersion(forwardPath);
    if (!version)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readRegularFile(forwardPath, kMaxDictionaryTextSize);
    if (!bytes || statVersion(forwardPath) != version)
        return std::nullopt;
    try {
        DictionaryLines before;
        if (!bytes->isEmpty())
            before = DictionaryLines::fromText(decompressText(*bytes));
        return ChangesAhead { diffDictionaryLines(before, newLines), *version };
    } catch (const StorageError &) {
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}
