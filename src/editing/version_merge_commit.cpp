#include "editing/version_merge_commit.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "storage/folder/atomic_file.h"
#include "storage/settings/ini_file.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"

namespace {

// A data.ini is small; anything larger is no settings file of the maker's.
constexpr qsizetype kMaxNewSettingsSize = 1024 * 1024;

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

} // namespace

PreparedVersionMerge prepareVersionMerge(const DictionaryFolder &folder, const QString &newVersionFolder)
{
    // A folder without csdat.vrn is an empty dictionary, but a folder that is not there is a mistyped
    // name, which must not be merged as one.
    struct stat st;
    if (::stat(QFile::encodeName(newVersionFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StorageError(QStringLiteral("%1 is no folder").arg(newVersionFolder), newVersionFolder,
            QStringLiteral("Složka nové verze %1 neexistuje.")
                .arg(QDir::toNativeSeparators(newVersionFolder)));
    const QString newForwardPath = QDir(newVersionFolder).filePath(DictionaryFolder::forwardFileName());
    QByteArray newForward;
    DictionaryLines newLines;
    if (exists(newForwardPath)) {
        newForward = readWholeFile(newForwardPath, kMaxDictionaryTextSize);
        try {
            newLines = DictionaryLines::fromText(decompressText(newForward));
        } catch (const StorageError &error) {
            throw StorageError(error.message(), newForwardPath,
                QStringLiteral("Soubor %1 nové verze je poškozený: %2")
                    .arg(QDir::toNativeSeparators(newForwardPath), error.reason()));
        }
    } else {
        // A folder without csdat.vrn is an empty dictionary; its base is kept as one too.
        newForward = compressText(QByteArray());
    }
    // A folder without a dictionary yet is an empty one, which the new version fills.
    VersionedDictionaryText user;
    if (exists(folder.forwardPath()))
        user = folder.readForward();
    std::optional<DictionaryLines> base = folder.mergeBase();
    PreparedVersionMerge prepared { VersionMerge(std::move(base),
                                        DictionaryLines::fromText(std::move(user.text)), std::move(newLines)),
        std::move(newForward), updateDateIn(QDir(newVersionFolder).filePath(QStringLiteral("data.ini"))),
        user.version };
    return prepared;
}

CommitOutcome commitVersionMerge(
    const DictionaryFolder &folder, const PreparedVersionMerge &prepared, const LockWait &wait)
{
    CommitRequest request;
    request.source = SaveSource::Merge;
    request.mergedVersion = prepared.newForwardFile;
    request.newDate = prepared.newUpdateDate;
    return folder.commit(prepared.merge.mergedLines(), CommitBase::forwardFile(prepared.basedOn), request,
        DictionaryFolder::Files::Both, wait);
}
