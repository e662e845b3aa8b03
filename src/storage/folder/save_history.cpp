#include "storage/folder/save_history.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <fcntl.h>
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
#include "storage/text/line_hash.h"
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
    // Each distinct line of before gets a slot holding how many copies of it are not yet matched by a
    // copy in after; what after holds beyond them is added, what is left over is deleted.
    struct Slot
    {
        quint64 hash = 0;
        quint32 row = 0;
        qint32 count = 0; // 0: free
    };
    const quint64 seed = QRandomGenerator::system()->generate64();
    size_t capacity = 16;
    while (capacity < size_t(before.count()) * 2)
        capacity *= 2;
    std::vector<Slot> table(capacity);
    const size_t mask = capacity - 1;
    auto find = [&](QByteArrayView line, quint64 hash) -> Slot & {
        size_t i = size_t(hash) & mask;
        for (;;) {
            Slot &slot = table[i];
            if (slot.count == 0 && slot.row == 0 && slot.hash == 0)
                return slot;
            if (slot.hash == hash && before.at(slot.row) == line)
                return slot;
            i = (i + 1) & mask;
        }
    };
    // A slot once used keeps its hash and row (its count may fall to 0): the probe must go past it.
    std::vector<quint64> beforeHashes(size_t(before.count()));
    for (qsizetype row = 0; row < before.count(); ++row) {
        const QByteArrayView line = before.at(row);
        const quint64 hash = lineHash(line, seed) | 1;
        beforeHashes[size_t(row)] = hash;
        Slot &slot = find(line, hash);
        if (slot.hash == 0) {
            slot.hash = hash;
            slot.row = quint32(row);
        }
        ++slot.count;
    }
    std::vector<qsizetype> addedRows;
    for (qsizetype row = 0; row < after.count(); ++row) {
        const QByteArrayView line = after.at(row);
        Slot &slot = find(line, lineHash(line, seed) | 1);
        if (slot.hash != 0 && slot.count > 0)
            --slot.count;
        else
            addedRows.push_back(row);
    }
    std::vector<qsizetype> deletedRows;
    for (qsizetype row = 0; row < before.count(); ++row) {
        Slot &slot = find(before.at(row), beforeHashes[size_t(row)]);
        if (slot.count > 0) {
            --slot.count;
            deletedRows.push_back(row);
        }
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
    record.beforeForward = identity("before-forward");
    record.beforeReverse = identity("before-reverse");
    record.afterForward = identity("after-forward");
    record.afterReverse = identity("after-reverse");
    record.base = identity("base");
    const QList<QByteArray> time = fields.value("time");
    const QList<QByteArray> source = fields.value("source");
    if (!ok || merge > 1 || time.size() != 1 || source.size() != 1)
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

// Whether the dictionary file current is the file kept for a record (same inode), or, with bytes
// compared, holds the recorded bytes.
bool fileIs(const QString &current, const QString &kept, const KeptFileIdentity &identity, bool compareBytes)
{
    const std::optional<struct stat> now = statWithoutFollowing(current);
    if (identity.size < 0)
        return !now;
    if (!now || !S_ISREG(now->st_mode) || now->st_size != identity.size)
        return false;
    const std::optional<struct stat> keptStat = statWithoutFollowing(kept);
    if (keptStat && S_ISREG(keptStat->st_mode) && keptStat->st_dev == now->st_dev
        && keptStat->st_ino == now->st_ino)
        return true;
    if (!compareBytes)
        return false;
    const std::optional<QByteArray> bytes = readRegularFile(current, kMaxDictionaryTextSize);
    return bytes && identityOf(*bytes) == identity;
}

} // namespace

std::vector<qint64> HistoryStore::staleNumbers(const std::vector<HistoryRecord> &all) const
{
    const QString forward = joinedPath(m_storage, kForwardDictionaryFile);
    const QString reverse = joinedPath(m_storage, kReverseDictionaryFile);
    auto numbersFrom = [&all](size_t first) {
        std::vector<qint64> numbers;
        for (size_t i = first; i < all.size(); ++i)
            numbers.push_back(all[i].entry.number);
        return numbers;
    };
    // Only the newest record is compared by its bytes: it is the one a kill can have left, and files
    // kept by copy (no links) are then still told apart.
    for (size_t i = all.size(); i-- > 0;) {
        const HistoryRecord &record = all[i];
        const bool newest = i + 1 == all.size();
        const qint64 n = record.entry.number;
        if (fileIs(forward, filePath(n, QStringLiteral("after.csdat.vrn")), record.afterForward, newest)
            && fileIs(reverse, filePath(n, QStringLiteral("after.ruddat.vrn")), record.afterReverse, newest))
            return numbersFrom(i + 1);
    }
    for (size_t i = all.size(); i-- > 0;) {
        const HistoryRecord &record = all[i];
        const bool newest = i + 1 == all.size();
        const qint64 n = record.entry.number;
        if (fileIs(forward, filePath(n, QStringLiteral("before.csdat.vrn")), record.beforeForward, newest)
            && fileIs(
                reverse, filePath(n, QStringLiteral("before.ruddat.vrn")), record.beforeReverse, newest))
            return numbersFrom(i);
    }
    // The files match no record: they were put there by other means, and every record stands.
    return {};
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

std::optional<SaveChanges> parseChangesText(const QByteArray &text)
{
    SaveChanges changes;
    bool ok = true;
    qsizetype start = 0;
    while (start < text.size() && ok) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + start, end - start);
        start = end + 1;
        if (line.isEmpty()) {
            ok = false;
            break;
        }
        const QByteArrayView rest = line.sliced(1);
        switch (line.front()) {
        case '+':
            changes.added.append(rest);
            break;
        case '-':
            changes.deleted.append(rest);
            break;
        case '<':
            changes.editedOld.append(rest);
            break;
        case '>':
            changes.editedNew.append(rest);
            break;
        default:
            ok = false;
        }
    }
    if (!ok || changes.editedOld.count() != changes.editedNew.count())
        return std::nullopt;
    return changes;
}

// Keeps source in the history as kept: a hard link where the file system has them, a copy of bytes
// otherwise. Throws StorageError.
void keepFile(const QString &source, const QString &kept, const std::function<QByteArray()> &bytes)
{
    removeQuietly(kept);
    if (historyFault(FileOperation::Write, kept))
        failOnFile(QStringLiteral("Cannot link"), kept, errno,
            QStringLiteral("Soubor nelze uchovat (%1)").arg(QDir::toNativeSeparators(kept)));
    if (::link(nativePath(source).constData(), nativePath(kept).constData()) == 0)
        return;
    writeHistoryFile(kept, bytes());
}

// A Czech reason for a failure of the history.
QString historyFailure(const StorageError &error)
{
    return QStringLiteral("Historii uložení nelze zapsat: %1")
        .arg(error.reason().isEmpty() ? error.message() : error.reason());
}

} // namespace

std::optional<HistoryEntry> HistoryStore::recordSave(const SaveInput &input, QString *problem) const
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

    // Entries of saves that never completed go first; their numbers were never shown to anyone.
    std::vector<HistoryRecord> all = allRecords();
    const std::vector<qint64> stale = staleNumbers(all);
    for (qint64 n : stale) {
        for (const QString &kind : allKinds())
            removeQuietly(filePath(n, kind));
    }
    all.resize(all.size() - stale.size());
    // Files a killed save left without a record, and temporary files of any.
    static const QRegularExpression ownName(QStringLiteral(
        "^([1-9][0-9]{0,11})\\.(record|changes|before\\.csdat\\.vrn|before\\.ruddat\\.vrn|"
        "after\\.csdat\\.vrn|after\\.ruddat\\.vrn|base\\.csdat\\.vrn)(\\.[0-9a-f]{12}\\.new)?$"));
    std::set<qint64> recorded;
    for (const HistoryRecord &record : all)
        recorded.insert(record.entry.number);
    const QDir dir(m_directory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = ownName.match(name);
        if (match.hasMatch()
            && (!match.captured(3).isEmpty() || !recorded.count(match.captured(1).toLongLong())))
            removeQuietly(dir.filePath(name));
    }
    const qint64 number = all.empty() ? 1 : all.back().entry.number + 1;
    // Only a planted record comes near the largest number a record's name may have.
    if (number > kLargestNumber) {
        *problem
            = QStringLiteral("Historie uložení (%1) už nemá volné číslo uložení; uložení se nezaznamenalo.")
                  .arg(QDir::toNativeSeparators(m_directory));
        return std::nullopt;
    }

    const QString forwardFile = joinedPath(m_storage, kForwardDictionaryFile);
    const QString reverseFile = joinedPath(m_storage, kReverseDictionaryFile);
    std::vector<QString> created;
    try {
        HistoryRecord record;
        HistoryEntry &entry = record.entry;
        entry.number = number;
        entry.time = QDateTime::currentDateTime();
        entry.time = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
        entry.source = input.source;
        entry.merge = input.mergedVersion != nullptr;
        entry.pairs = input.newLines ? input.newLines->count() : 0;

        auto keep
            = [&](const QString &source, const QString &kind, const std::function<QByteArray()> &bytes) {
                  const QString kept = filePath(number, kind);
                  created.push_back(kept);
                  keepFile(source, kept, bytes);
              };
        // The files as they are before the save. A file that is still the one the newest entry kept
        // (the same inode) is known by that entry and need not be read.
        struct OldFile
        {
            bool exists = false;
            KeptFileIdentity identity;
            std::optional<QByteArray> bytes;
            QString path;
            const QByteArray &read()
            {
                if (!bytes)
                    bytes = readRegularFile(path, kMaxDictionaryTextSize).value_or(QByteArray());
                return *bytes;
            }
        };
        auto oldFile
            = [&](const QString &path, const QString &afterKind, KeptFileIdentity HistoryRecord::*afterId) {
                  OldFile file;
                  file.path = path;
                  if (!statWithoutFollowing(path))
                      return file;
                  if (!all.empty()) {
                      const HistoryRecord &newest = all.back();
                      if (fileIs(path, filePath(newest.entry.number, afterKind), newest.*afterId, false)) {
                          file.exists = true;
                          file.identity = newest.*afterId;
                          return file;
                      }
                  }
                  file.bytes = readRegularFile(path, kMaxDictionaryTextSize);
                  if (file.bytes) {
                      file.exists = true;
                      file.identity = identityOf(*file.bytes);
                  }
                  return file;
              };
        OldFile oldForward
            = oldFile(forwardFile, QStringLiteral("after.csdat.vrn"), &HistoryRecord::afterForward);
        OldFile oldReverse
            = oldFile(reverseFile, QStringLiteral("after.ruddat.vrn"), &HistoryRecord::afterReverse);
        // Whether the changes worked out ahead are those of the file here, asked before it is kept: a
        // file kept as a hard link has its status change time moved on by the link.
        const bool aheadHolds
            = input.changesAhead && oldForward.exists && statVersion(forwardFile) == input.changesAheadOf;
        if (oldForward.exists) {
            record.beforeForward = oldForward.identity;
            keep(forwardFile, QStringLiteral("before.csdat.vrn"), [&] { return oldForward.read(); });
        }
        if (oldReverse.exists) {
            record.beforeReverse = oldReverse.identity;
            keep(reverseFile, QStringLiteral("before.ruddat.vrn"), [&] { return oldReverse.read(); });
        }
        // The files the save produces.
        if (input.newForwardPath.isEmpty()) {
            record.afterForward = record.beforeForward;
            if (oldForward.exists)
                keep(forwardFile, QStringLiteral("after.csdat.vrn"), [&] { return oldForward.read(); });
        } else {
            record.afterForward = identityOf(input.newForwardBytes);
            keep(input.newForwardPath, QStringLiteral("after.csdat.vrn"),
                [&] { return input.newForwardBytes; });
        }
        record.afterReverse = identityOf(input.newReverseBytes);
        keep(input.newReversePath, QStringLiteral("after.ruddat.vrn"), [&] { return input.newReverseBytes; });
        if (input.mergedVersion) {
            record.base = identityOf(*input.mergedVersion);
            const QString kept = filePath(number, QStringLiteral("base.csdat.vrn"));
            created.push_back(kept);
            writeHistoryFile(kept, *input.mergedVersion);
        }

        // What changed in the forward lines (a reverse file rewritten alone changes no pair).
        SaveChanges worked;
        const SaveChanges *changes = input.changes;
        if (!changes && aheadHolds)
            changes = input.changesAhead;
        if (!changes && !oldForward.exists && !input.newForwardPath.isEmpty() && input.newLines) {
            // Nothing was there before: every line is added, and the kept forward file holds them.
            record.changesInAfter = true;
            entry.added = input.newLines->count();
        } else if (!changes && !input.newForwardPath.isEmpty() && input.newLines) {
            DictionaryLines before;
            if (oldForward.exists && !oldForward.read().isEmpty()) {
                try {
                    before = DictionaryLines::fromText(decompressText(oldForward.read()));
                } catch (const StorageError &) {
                    // A damaged old file has no lines to compare: every new line counts as added.
                }
            }
            worked = diffDictionaryLines(before, *input.newLines);
            changes = &worked;
        } else if (!changes && input.newForwardPath.isEmpty()) {
            // The reverse file rewritten alone changes no pair.
            changes = &worked;
        }
        if (changes) {
            entry.added = changes->added.count();
            entry.deleted = changes->deleted.count();
            entry.edited = changes->editedOld.count();
            const QString path = filePath(number, QStringLiteral("changes"));
            created.push_back(path);
            writeHistoryFile(path, compressText(changesText(*changes), 1));
        }
        const QString recordPath = filePath(number, QStringLiteral("record"));
        created.push_back(recordPath);
        writeHistoryFile(recordPath, historyRecordText(record));
        syncDirectory(m_directory);

        all.push_back(record);
        // The bound: the oldest entries lose their kept files first. The newest keeps its own, and the
        // base of the last merge is kept for the next one.
        qint64 baseHolder = 0;
        for (const HistoryRecord &r : all) {
            if (r.entry.merge)
                baseHolder = r.entry.number;
        }
        const int keepVersions = std::max(1, input.bound.versions);
        auto dropFiles = [&](qint64 n) {
            for (const QString &kind : keptKinds()) {
                if (!(n == baseHolder && kind == QStringLiteral("base.csdat.vrn")))
                    removeQuietly(filePath(n, kind));
            }
        };
        for (size_t i = 0; i + size_t(keepVersions) < all.size(); ++i)
            dropFiles(all[i].entry.number);
        auto keptBytes = [&]() {
            std::set<std::pair<dev_t, ino_t>> seen;
            qint64 total = 0;
            for (const HistoryRecord &r : all) {
                for (const QString &kind : keptKinds() + QStringList { QStringLiteral("changes") }) {
                    const std::optional<struct stat> st
                        = statWithoutFollowing(filePath(r.entry.number, kind));
                    if (st && S_ISREG(st->st_mode) && seen.insert({ st->st_dev, st->st_ino }).second)
                        total += st->st_size;
                }
            }
            return total;
        };
        for (size_t i = 0; i + 1 < all.size() && keptBytes() > input.bound.bytes; ++i)
            dropFiles(all[i].entry.number);
        // Records beyond the limit go with everything of theirs.
        for (size_t i = 0; i + size_t(kHistoryRecordLimit) < all.size(); ++i) {
            if (all[i].entry.number == baseHolder)
                continue;
            for (const QString &kind : allKinds())
                removeQuietly(filePath(all[i].entry.number, kind));
        }
        entry.restorable = true;
        entry.beforeKept = true;
        return entry;
    } catch (const StorageError &error) {
        for (const QString &path : created)
            removeQuietly(path);
        // A history that could not be written for want of room or a failing disk stops the save: the
        // version it replaces would be lost with no record of it.
        throw StorageError(error.message(), error.path(), historyFailure(error));
    }
}

std::optional<QByteArray> readHistoryChanges(const QString &path)
{
    return readRegularFile(path, kMaxDictionaryTextSize);
}

std::optional<SaveChanges> parseHistoryChanges(const QByteArray &compressed)
{
    try {
        return parseChangesText(decompressText(compressed, kMaxChangesTextSize));
    } catch (const StorageError &) {
        return std::nullopt;
    }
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
