#include "editing/version_merge_commit.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "storage/folder/atomic_file.h"
#include "storage/settings/ini_file.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"

namespace {

// A data.ini is small; anything larger is no settings file of the maker's.
constexpr qsizetype kMaxNewSettingsSize = 1024 * 1024;

const QString kDateSection = QStringLiteral("Date");
const QString kDateKey = QStringLiteral("Update");

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The [Date] Update of the new version's data.ini: one line of text, or none.
std::optional<QString> updateDateIn(const QString &path)
{
    if (!exists(path))
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = readWholeFile(path, kMaxNewSettingsSize);
    } catch (const StorageError &) {
        return std::nullopt;
    }
    const std::optional<QByteArray> value = IniText(bytes).value("Date", "Update");
    if (!value || value->isEmpty() || value->contains('\n') || value->contains('\r') || value->contains('\0'))
        return std::nullopt;
    return windows1250::decode(value->left(kMaxSettingTextLength));
}

// The [Date] Update of the data.ini the program reads; none without one.
std::optional<QString> currentUpdateDate()
{
    static const QString absent = QStringLiteral("\x01");
    try {
        const QString value = ReadTextSetting(kDateSection, kDateKey, absent);
        if (value == absent)
            return std::nullopt;
        return value;
    } catch (const StorageError &) {
        return std::nullopt;
    }
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

StorageError refusal(const QString &message, const QString &path, const QString &reason)
{
    return StorageError(message, path, reason);
}

// The folder a path names with every link resolved, or the path itself when it cannot be resolved.
QByteArray resolved(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    char *real = ::realpath(name.constData(), nullptr);
    if (!real)
        return name;
    QByteArray result(real);
    std::free(real);
    return result;
}

std::optional<std::pair<dev_t, ino_t>> identity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair { st.st_dev, st.st_ino };
}

QString storageOf(const DictionaryFolder &folder)
{
    try {
        return folder.storagePath();
    } catch (const StorageError &) {
        return folder.path();
    }
}

// A merge of the folder into itself would take the user's own dictionary for the supplier's, and keep
// it as the base of the next merge: refused, however the two are named (links, another path, the same
// file linked into another folder).
void refuseTheFolderItself(const DictionaryFolder &folder, const DictionaryFolder &newVersion)
{
    const QString mine = storageOf(folder);
    const QString theirs = storageOf(newVersion);
    bool same = resolved(mine) == resolved(theirs) || resolved(folder.path()) == resolved(newVersion.path());
    const auto folderIdentity = identity(mine);
    if (!same && folderIdentity && folderIdentity == identity(theirs))
        same = true;
    const auto forwardIdentity = identity(folder.forwardPath());
    if (!same && forwardIdentity && forwardIdentity == identity(newVersion.forwardPath()))
        same = true;
    if (same)
        throw refusal(
            QStringLiteral("%1 is the folder of this dictionary, not a new version").arg(newVersion.path()),
            newVersion.path(),
            QStringLiteral("Složka %1 je složka tohoto slovníku, ne nová verze databáze; nic se nesloučilo.")
                .arg(shownPath(newVersion.path())));
}

// The new version's csdat.vrn, read whole under its folder's shared lock: a missing, empty, damaged or
// changing file is no version to merge, and merged as one it would delete every pair.
std::pair<QByteArray, DictionaryLines> readNewVersion(const DictionaryFolder &newVersion)
{
    const QString path = newVersion.forwardPath();
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
        throw refusal(QStringLiteral("%1 holds no %2, so it is no version of the database")
                          .arg(newVersion.path(), DictionaryFolder::forwardFileName()),
            path,
            QStringLiteral(
                "Ve složce %1 není soubor %2, není to tedy nová verze databáze; nic se nesloučilo.")
                .arg(shownPath(newVersion.path()), DictionaryFolder::forwardFileName()));
    DictionaryFolder::CompressedFile file;
    try {
        file = newVersion.readCompressedForward();
    } catch (const StorageError &error) {
        throw refusal(QStringLiteral("%1 cannot be read: %2").arg(path, error.message()), path,
            QStringLiteral("Soubor %1 nové verze nelze přečíst: %2").arg(shownPath(path), error.reason()));
    }
    if (!file.version)
        throw refusal(
            QStringLiteral("%1 kept changing while it was read; try again once it is written").arg(path),
            path,
            QStringLiteral("Soubor %1 nové verze se při čtení stále měnil (zapisuje ho jiný program); zkuste "
                           "to znovu, až bude zapsaný.")
                .arg(shownPath(path)));
    if (file.bytes.isEmpty())
        throw refusal(QStringLiteral("%1 is empty, so it is no version of the database").arg(path), path,
            QStringLiteral("Soubor %1 nové verze je prázdný (0 bajtů), není to tedy verze databáze; nic se "
                           "nesloučilo.")
                .arg(shownPath(path)));
    try {
        DictionaryLines lines = DictionaryLines::fromText(decompressText(file.bytes));
        return { std::move(file.bytes), std::move(lines) };
    } catch (const StorageError &error) {
        throw refusal(QStringLiteral("%1 is damaged: %2").arg(path, error.message()), path,
            QStringLiteral("Soubor %1 nové verze je poškozený: %2").arg(shownPath(path), error.reason()));
    }
}

} // namespace

std::optional<QDate> versionDate(const QString &text)
{
    static const QRegularExpression czech(
        QStringLiteral("^\\s*(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{4})\\s*$"));
    static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s*$"));
    QDate date;
    if (const QRegularExpressionMatch match = czech.match(text); match.hasMatch())
        date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    else if (const QRegularExpressionMatch found = iso.match(text); found.hasMatch())
        date = QDate(found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool PreparedVersionMerge::newVersionIsOlder() const
{
    if (!newUpdateDate || !currentUpdateDate)
        return false;
    const std::optional<QDate> fresh = versionDate(*newUpdateDate);
    const std::optional<QDate> current = versionDate(*currentUpdateDate);
    return fresh && current && *fresh < *current;
}

PreparedVersionMerge prepareVersionMerge(const DictionaryFolder &folder, const QString &newVersionFolder)
{
    // A folder that is not there is a mistyped name, which must not be merged as one.
    struct stat st;
    if (::stat(QFile::encodeName(newVersionFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StorageError(QStringLiteral("%1 is no folder").arg(newVersionFolder), newVersionFolder,
            QStringLiteral("Složka nové verze %1 neexistuje.").arg(shownPath(newVersionFolder)));
    DictionaryFolder newVersion(newVersionFolder);
    newVersion.setLockWait(folder.lockWait());
    refuseTheFolderItself(folder, newVersion);
    auto [newForward, newLines] = readNewVersion(newVersion);
    // A folder without a dictionary yet is an empty one, which the new version fills.
    VersionedDictionaryText user;
    if (exists(folder.forwardPath()))
        user = folder.readForward();
    std::optional<DictionaryLines> base = folder.mergeBase();
    PreparedVersionMerge prepared { VersionMerge(std::move(base),
                                        DictionaryLines::fromText(std::move(user.text)), std::move(newLines)),
        std::move(newForward), updateDateIn(QDir(newVersionFolder).filePath(QStringLiteral("data.ini"))),
        currentUpdateDate(), user.version };
    return prepared;
}

namespace {

// The one commit of a merge: its own changes go with it, so that the history need not work them out
// again from the old and the new text.
CommitOutcome commitMerged(const DictionaryFolder &folder, const PreparedVersionMerge &prepared,
    const DictionaryLines &merged, SaveChanges changes, const LockWait &wait)
{
    CommitRequest request;
    request.source = SaveSource::Merge;
    request.mergedVersion = prepared.newForwardFile;
    request.newDate = prepared.newUpdateDate;
    request.changes = std::move(changes);
    return folder.commit(
        merged, CommitBase::forwardFile(prepared.basedOn), request, DictionaryFolder::Files::Both, wait);
}

} // namespace

CommitOutcome commitVersionMerge(
    const DictionaryFolder &folder, const PreparedVersionMerge &prepared, const LockWait &wait)
{
    SaveChanges changes;
    const DictionaryLines merged = prepared.merge.mergedLines(&changes);
    return commitMerged(folder, prepared, merged, std::move(changes), wait);
}

CommitOutcome commitVersionMergeOnce(
    const DictionaryFolder &folder, PreparedVersionMerge &prepared, const LockWait &wait)
{
    SaveChanges changes;
    const DictionaryLines merged = prepared.merge.takeMergedLines(&changes);
    return commitMerged(folder, prepared, merged, std::move(changes), wait);
}

void putVersionDate(const PreparedVersionMerge &prepared)
{
    if (prepared.newUpdateDate)
        WriteTextSetting(kDateSection, kDateKey, *prepared.newUpdateDate);
}
