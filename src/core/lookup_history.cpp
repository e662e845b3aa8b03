/*
 * Keeps the looked-up words in a JSON file, newest first, and steps back and forward through them
 * for each pane. The file is read when the history is made and read again by record() when its
 * version has changed since, so that several copies of the program can add to it. Reading is
 * strict: a file with one bad entry counts as damaged as a whole. The list in memory is the
 * working state, and a failed write leaves it usable; the place of each pane is kept in memory
 * only.
 */
#include "core/lookup_history.h"

#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include "dictionary/completion_index.h"
#include "storage/files/file_io.h"
#include "storage/settings/settings.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"

namespace {

const QString kFormatKey = QStringLiteral("vuvedida-history");
const QString kEntriesKey = QStringLiteral("lookups");
const QString kPaneKey = QStringLiteral("pane");
const QString kWordKey = QStringLiteral("word");
const QString kTranslationKey = QStringLiteral("translation");
// Written as the value of kFormatKey and compared when reading. A file with another number is
// refused like a damaged one, so raising it makes existing histories start empty.
constexpr int kFormatVersion = 1;

// These names are stored in the file and compared with it again in parseLookupHistory(), so
// changing one makes stored entries unreadable.
QString paneName(LookupPane pane)
{
    return pane == LookupPane::Czech ? QStringLiteral("cs") : QStringLiteral("rud");
}

// A text that a dictionary line can hold: windows-1250, no line end, no NUL, not absurdly long.
bool isDictionaryText(const QString &text)
{
    if (text.size() > LookupHistory::kMaxTextLength || !windows1250::canEncode(text))
        return false;
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QChar(u'\0'));
}

bool isKeepable(const LookupEntry &entry)
{
    return isDictionaryText(entry.word) && isDictionaryText(entry.translation);
}

// A symbolic link, a FIFO or a device where the history belongs is none of the program's; it goes, so
// that the new history takes its place (the link goes, never what it points to). A folder stays.
void clearWayFor(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // lstat looks at the link itself, where stat would report the file behind it and leave the
    // link in place. When nothing is at the path, lstat fails and there is nothing to clear.
    if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        ::unlink(native.constData());
}

} // namespace

QString lookupHistoryPath()
{
    return QFileInfo(SettingsPath()).dir().filePath(QStringLiteral("history.json"));
}

QByteArray formatLookupHistory(const QList<LookupEntry> &entries)
{
    QJsonArray lookups;
    for (const LookupEntry &entry : entries) {
        lookups.append(QJsonObject { { kPaneKey, paneName(entry.pane) }, { kWordKey, entry.word },
            { kTranslationKey, entry.translation } });
    }
    const QJsonObject root { { kFormatKey, kFormatVersion }, { kEntriesKey, lookups } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QList<LookupEntry>> parseLookupHistory(QByteArrayView text, qsizetype limit)
{
    if (text.size() > LookupHistory::kMaxFileSize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value(kFormatKey) != QJsonValue(kFormatVersion) || !root.value(kEntriesKey).isArray())
        return std::nullopt;
    QList<LookupEntry> entries;
    // The loop goes on after the limit is reached, so each later entry is still checked and a bad
    // one still refuses the file.
    for (const QJsonValue &value : root.value(kEntriesKey).toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue pane = object.value(kPaneKey);
        const QJsonValue word = object.value(kWordKey);
        const QJsonValue translation = object.value(kTranslationKey);
        if (!word.isString() || !translation.isString())
            return std::nullopt;
        LookupEntry entry;
        // A pane that is missing or not a string equals neither name and ends in the refusal
        // below.
        if (pane == QJsonValue(paneName(LookupPane::Czech)))
            entry.pane = LookupPane::Czech;
        else if (pane == QJsonValue(paneName(LookupPane::Rudlec)))
            entry.pane = LookupPane::Rudlec;
        else
            return std::nullopt;
        entry.word = word.toString();
        entry.translation = translation.toString();
        if (!isKeepable(entry))
            return std::nullopt;
        // With the newest first, the first of two equal entries is the newer one and is kept. With
        // a limit of 3, the entries A, B, A, C, D give A, B, C.
        if (entries.size() < limit && !entries.contains(entry))
            entries.append(std::move(entry));
    }
    return entries;
}

std::optional<QList<LookupEntry>> readLookupHistory(const QString &path, qsizetype limit)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, LookupHistory::kMaxFileSize);
    // Nothing at the path is an empty history, while something that is there but cannot be read as
    // a regular file gives none. Callers use the difference to tell a fresh start from damage.
    if (!bytes)
        return statWithoutFollowing(path) ? std::nullopt : std::optional(QList<LookupEntry>());
    return parseLookupHistory(*bytes, limit);
}

qsizetype findLookupEntry(const PairList &pairs, const CompletionIndex &index, const LookupEntry &entry)
{
    const std::optional<QByteArray> word = windows1250::encode(entry.word);
    const std::optional<QByteArray> translation = windows1250::encode(entry.translation);
    if (!word || !translation)
        return -1;
    // Several pairs can share a word, so the translation picks among them. If it has changed since
    // the look-up, the first pair with the word is used instead of giving up.
    const std::vector<qsizetype> items = index.itemsWithWord(*word);
    for (const qsizetype item : items) {
        if (pairs.right(item) == QByteArrayView(*translation))
            return item;
    }
    return items.empty() ? -1 : items.front();
}

LookupHistory::LookupHistory(QString path, qsizetype limit)
    : m_path(std::move(path))
    , m_limit(std::max<qsizetype>(1, limit))
{
    // The member is used, not the parameter, because it has been raised to at least 1. A damaged
    // file starts an empty list here and stays on the disk until the next record() replaces it.
    m_entries = readLookupHistory(m_path, m_limit).value_or(QList<LookupEntry>());
    m_seen = statVersion(m_path);
}

QList<LookupEntry> LookupHistory::entriesOf(LookupPane pane) const
{
    QList<LookupEntry> own;
    for (const LookupEntry &entry : m_entries) {
        if (entry.pane == pane)
            own.append(entry);
    }
    return own;
}

bool LookupHistory::record(const LookupEntry &entry)
{
    if (!isKeepable(entry))
        return false;
    // Another copy of the program may have written the file since; its look-ups stay. A file that
    // has become damaged is replaced by what this copy holds.
    if (statVersion(m_path) != m_seen) {
        // With nothing at the path the read gives an empty list rather than none, so the entries
        // held in memory go as well.
        if (std::optional<QList<LookupEntry>> stored = readLookupHistory(m_path, m_limit))
            m_entries = std::move(*stored);
    }
    // Removing before prepending moves a repeated word to the front and keeps the list free of
    // duplicates: recording C in A, B, C gives C, A, B.
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    if (m_entries.size() > m_limit)
        m_entries.resize(m_limit);
    // Set before the file is written, so that stepping starts from this word even when the write
    // fails and false is returned.
    placeOf(entry.pane) = entry;

    try {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            return false;
        // Done after the folder is known to exist and just before the write, which needs the path
        // free or held by a regular file.
        clearWayFor(m_path);
        writeFileAtomically(m_path, formatLookupHistory(m_entries));
    } catch (const StorageError &) {
        // The history stays in memory for this run; a look-up never reports an error.
        return false;
    }
    // The version of the program's own write is remembered, so the next record() does not take it
    // for another copy's and read the file again.
    m_seen = statVersion(m_path);
    return true;
}

std::optional<LookupEntry> LookupHistory::back(LookupPane pane, const Availability &available)
{
    // The list runs from newest to oldest, so going back in time means a higher index.
    return step(pane, 1, available);
}

std::optional<LookupEntry> LookupHistory::forward(LookupPane pane, const Availability &available)
{
    return step(pane, -1, available);
}

std::optional<LookupEntry> LookupHistory::step(LookupPane pane, int direction, const Availability &available)
{
    const QList<LookupEntry> own = entriesOf(pane);
    std::optional<LookupEntry> &place = placeOf(pane);
    // Before the newest when the pane has no place yet, or its entry has left the history.
    qsizetype at = place ? own.indexOf(*place) : -1;
    // The step is added before the first test, so the present place itself is never offered. In C,
    // B, A with the place at B (1), back gives A (2) and forward gives C (0). Without a place, at
    // is -1: back begins with the newest at 0, and forward goes to -2 and finds nothing.
    for (at += direction; at >= 0 && at < own.size(); at += direction) {
        // Entries the caller reports as unavailable are stepped over but stay in the history; an
        // empty function accepts every entry.
        if (!available || available(own.at(at))) {
            place = own.at(at);
            return place;
        }
    }
    // The place has not moved, so a step past either end can be followed by one in the other
    // direction from the same entry.
    return std::nullopt;
}
