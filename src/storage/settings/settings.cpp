#include "storage/settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/settings/ini_file.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"

namespace {

QString &settingsDirectoryOverride()
{
    static QString directory;
    return directory;
}

QByteArray name(const QString &text)
{
    return windows1250::encode(text).value_or(text.toLatin1());
}

// An absent or unreadable file reads as an empty one.
IniText readSettingsFile()
{
    try {
        return IniText(readWholeFile(SettingsPath(), qsizetype(16) << 20));
    } catch (const StorageError &) {
        return IniText();
    }
}

std::optional<QByteArray> readValue(const QString &section, const QString &key)
{
    return readSettingsFile().value(name(section), name(key));
}

// The per-user folder of one kind (config, cache) for a program that cannot keep its files beside
// itself.
QString perUserFolder(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(location) + QStringLiteral("/vuvedida"));
}

QString programFolder()
{
    const QString directory = settingsDirectoryOverride();
    if (!directory.isEmpty())
        return directory;
    const QString executableDirectory = QCoreApplication::applicationDirPath();
    if (isPortableFolder(executableDirectory))
        return executableDirectory;
    return QString();
}

bool hasWriteBits(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
        && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The reason a settings write failed, in the user's words where the program can tell it.
QString whyNotWritable(const QString &path, const StorageError &error)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("Na místě souboru je složka.");
    if (file.exists() && !hasWriteBits(path))
        return QStringLiteral("Soubor je jen pro čtení.");
    if (file.absoluteDir().exists() && !hasWriteBits(file.absolutePath()))
        return QStringLiteral("Složka je jen pro čtení.");
    return error.reason().isEmpty() ? error.message() : error.reason();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a write replaces: data.ini itself, or the file its symbolic links lead to (a user who keeps
// data.ini in a folder of his own links it in). Reads open it through the links, so both reach one file,
// and the link stays a link.
QString fileBehindLinks(const QString &path)
{
    QString file = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(file);
        if (!info.isSymLink())
            return file;
        file = QDir::cleanPath(info.symLinkTarget());
    }
    throw StorageError(
        QStringLiteral("Cannot follow %1: %2").arg(path, systemReason(ELOOP)), path, systemReason(ELOOP));
}

// Held across the read, change and rename of one write, so that two copies of the program writing at
// the same time each keep the keys the other wrote. An advisory flock on a lock file beside the file
// written: that file itself is a new one after every write, and its folder may be the dictionary
// folder, whose lock a commit holds far longer than a setting takes.
class SettingsWriteLock
{
public:
    explicit SettingsWriteLock(const QString &file)
    {
        const QFileInfo info(file);
        const QString path
            = info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
        const QByteArray native = QFile::encodeName(path);
        m_fd.reset(::open(
            native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666));
        struct stat status
        {
        };
        if (!m_fd.isOpen() || ::fstat(m_fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            const int error = !m_fd.isOpen() ? errno : EINVAL;
            m_fd.reset();
            throw StorageError(StorageFailure { StorageFailure::Kind::Lock,
                QStringLiteral("Cannot lock %1: %2").arg(path, systemReason(error)), path,
                systemReason(error), systemReason(error) });
        }
        // A write takes milliseconds. A copy stopped or hung while it holds the lock must not freeze
        // this one for good: after a while the write fails and says why.
        const QDeadlineTimer deadline(kWaitMs);
        while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                const int error = errno;
                m_fd.reset();
                throw StorageError(StorageFailure { StorageFailure::Kind::Lock,
                    QStringLiteral("Cannot lock %1: %2").arg(path, systemReason(error)), path,
                    error == EWOULDBLOCK ? QStringLiteral("Soubor právě zapisuje jiný program.")
                                         : systemReason(error),
                    systemReason(error) });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    SettingsWriteLock(const SettingsWriteLock &) = delete;
    SettingsWriteLock &operator=(const SettingsWriteLock &) = delete;

private:
    static constexpr int kWaitMs = 10000;

    // Closing the only descriptor releases the flock.
    Descriptor m_fd;
};

void writeValue(const QString &section, const QString &key, const QByteArray &value)
{
    const QString path = SettingsPath();
    QString file = path;
    try {
        file = fileBehindLinks(path);
        const QString folder = QFileInfo(file).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw StorageError(QStringLiteral("The folder %1 cannot be created").arg(folder), folder,
                QStringLiteral("Složku nelze vytvořit."));
        ensureWritable(file);
        const SettingsWriteLock lock(file);
        IniText ini;
        if (QFileInfo::exists(file))
            ini = IniText(readWholeFile(file, qsizetype(16) << 20));
        ini.setValue(name(section), name(key), value);
        writeFileAtomically(file, ini.toBytes());
    } catch (const StorageError &error) {
        throw StorageError(
            QStringLiteral("Unable to write to %1").arg(path), path, whyNotWritable(file, error));
    }
}

} // namespace

bool isPortableFolder(const QString &executableDirectory)
{
    const QString folder = QDir::cleanPath(QFileInfo(executableDirectory).absoluteFilePath());
    if (folder == QStringLiteral("/usr") || folder.startsWith(QStringLiteral("/usr/")))
        return false;
    const QByteArray name = QFile::encodeName(folder);
    struct stat status
    {
    };
    if (::stat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(name.constData(), W_OK) == 0;
}

QString userDictionaryFolder(const QString &executableDirectory)
{
    if (isPortableFolder(executableDirectory)) {
        // The launcher of the unpacked folder starts the program in the folder that holds bin/.
        const QDir programDirectory(QFileInfo(executableDirectory).absoluteFilePath());
        if (programDirectory.dirName() == QStringLiteral("bin"))
            return QDir::cleanPath(programDirectory.absoluteFilePath(QStringLiteral("..")));
        return QDir::cleanPath(programDirectory.absolutePath());
    }
    return perUserFolder(QStandardPaths::GenericDataLocation);
}

bool holdsDictionary(const QString &folder)
{
    return DictionaryFolder(folder).holdsDictionary();
}

QString dictionaryFolder(const QString &workingFolder, const QString &executableDirectory)
{
    if (holdsDictionary(workingFolder))
        return QDir::cleanPath(QFileInfo(workingFolder).absoluteFilePath());
    return userDictionaryFolder(executableDirectory);
}

void prepareUserDictionaryFolder(const QString &folder, const QString &executableDirectory)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw StorageError(QStringLiteral("The folder %1 cannot be created").arg(folder), folder,
            QStringLiteral("Složku nelze vytvořit."));
    const QDir target(folder);
    const QDir shipped(QDir(executableDirectory).absoluteFilePath(QStringLiteral("../share/vuvedida")));
    if (!holdsDictionary(folder) && holdsDictionary(shipped.path())) {
        // Both files at once, as every commit puts them down: a start cut short leaves either none of
        // them or both, and a start at the same moment that copied them first is left as it is.
        const CommitOutcome copied = DictionaryFolder(folder).commitCopyOf(DictionaryFolder(shipped.path()));
        if (copied.state == CommitOutcome::State::Failed)
            throw StorageError(copied.failure);
    }
    // The About window opens Help/readme.htm relative to the dictionary folder.
    const QString help = target.filePath(QStringLiteral("Help"));
    const QString shippedHelp = shipped.filePath(QStringLiteral("Help"));
    if (!QFileInfo::exists(help) && !QFileInfo(help).isSymLink() && QFileInfo(shippedHelp).isDir())
        QFile::link(QDir::cleanPath(shippedHelp), help);
}

DictionaryLocation locateDictionary(const QString &executableDirectory, bool userOwnOnly)
{
    DictionaryLocation location;
    location.userFolder = userDictionaryFolder(executableDirectory);
    location.isWorkingFolder = !userOwnOnly && holdsDictionary(QStringLiteral("."));
    if (location.isWorkingFolder) {
        location.folder = QDir::cleanPath(QFileInfo(QStringLiteral(".")).absoluteFilePath());
        return location;
    }
    location.folder = location.userFolder;
    try {
        prepareUserDictionaryFolder(location.folder, executableDirectory);
    } catch (const StorageError &) {
        // The read of the dictionary that follows reports the folder and its files.
    }
    return location;
}

QString SettingsPath()
{
    QString directory = programFolder();
    if (directory.isEmpty())
        directory = perUserFolder(QStandardPaths::GenericConfigLocation);
    return QDir::cleanPath(directory + QStringLiteral("/data.ini"));
}

QString updateListDirectory()
{
    const QString directory = programFolder();
    return directory.isEmpty() ? perUserFolder(QStandardPaths::GenericCacheLocation)
                               : QDir::cleanPath(directory);
}

void setSettingsDirectory(const QString &directory)
{
    settingsDirectoryOverride() = directory;
}

int ReadIntegerSetting(const QString &section, const QString &key, int defaultValue)
{
    const std::optional<QByteArray> text = readValue(section, key);
    if (!text)
        return defaultValue;
    return parseIniInteger(*text).value_or(defaultValue);
}

bool ReadBoolSetting(const QString &section, const QString &key, bool defaultValue)
{
    return ReadIntegerSetting(section, key, defaultValue ? 1 : 0) != 0;
}

QString ReadTextSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    const std::optional<QByteArray> text = readValue(section, key);
    if (!text)
        return defaultValue;
    return windows1250::decode(
        QByteArrayView(*text).first(std::min<qsizetype>(text->size(), kMaxSettingTextLength)));
}

void WriteIntegerSetting(const QString &section, const QString &key, int value)
{
    writeValue(section, key, QByteArray::number(value));
}

void WriteBoolSetting(const QString &section, const QString &key, bool value)
{
    writeValue(section, key, value ? "1" : "0");
}

void WriteTextSetting(const QString &section, const QString &key, const QString &value)
{
    // One line of windows-1250 text: a line break or a character the file cannot hold would make the
    // key say something else when read back.
    const std::optional<QByteArray> bytes = windows1250::encode(value.left(kMaxSettingTextLength));
    if (!bytes || bytes->contains('\n') || bytes->contains('\r') || bytes->contains('\0'))
        throw StorageError(QStringLiteral("%1 cannot be stored as [%2] %3").arg(value, section, key),
            QString(), QStringLiteral("Hodnotu nelze uložit do nastavení."));
    writeValue(section, key, *bytes);
}

HistoryBound ReadHistoryBound()
{
    HistoryBound bound;
    const int versions
        = ReadIntegerSetting(QStringLiteral("History"), QStringLiteral("Versions"), bound.versions);
    const int megabytes = ReadIntegerSetting(QStringLiteral("History"), QStringLiteral("Megabytes"), 1024);
    bound.versions = std::clamp(versions, 1, kHistoryRecordLimit);
    bound.bytes = qint64(std::clamp(megabytes, 1, 1024 * 1024)) << 20;
    return bound;
}
