#include "storage/settings.h"

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "storage/atomic_file.h"
#include "storage/ini_file.h"
#include "storage/storage_error.h"
#include "storage/windows1250.h"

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

void writeValue(const QString &section, const QString &key, const QByteArray &value)
{
    const QString path = SettingsPath();
    try {
        ensureWritable(path);
        IniText ini;
        if (QFileInfo::exists(path))
            ini = IniText(readWholeFile(path, qsizetype(16) << 20));
        ini.setValue(name(section), name(key), value);
        writeFileAtomically(path, ini.toBytes());
    } catch (const StorageError &) {
        throw StorageError(QStringLiteral("Unable to write to %1").arg(path));
    }
}

} // namespace

QString SettingsPath()
{
    QString directory = settingsDirectoryOverride();
    if (directory.isEmpty())
        directory = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(directory + QStringLiteral("/data.ini"));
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
    return windows1250::decode(QByteArrayView(*text).first(std::min<qsizetype>(text->size(), kMaxSettingTextLength)));
}

void WriteIntegerSetting(const QString &section, const QString &key, int value)
{
    writeValue(section, key, QByteArray::number(value));
}

void WriteBoolSetting(const QString &section, const QString &key, bool value)
{
    writeValue(section, key, value ? "1" : "0");
}
