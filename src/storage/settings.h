#pragma once

#include <QString>

// The settings file data.ini beside the executable. Nothing is cached: every read opens the file and
// every write replaces it at once (atomically, keeping every other line as it was). Reads never fail;
// writes throw StorageError("Unable to write to <full path>").

QString SettingsPath();
// Tests and the portable launcher point the settings at another folder; an empty text restores the
// executable's folder.
void setSettingsDirectory(const QString &directory);

int ReadIntegerSetting(const QString &section, const QString &key, int defaultValue);
bool ReadBoolSetting(const QString &section, const QString &key, bool defaultValue);
// The stored text, cut to 2047 characters; the default only when the key is absent.
QString ReadTextSetting(const QString &section, const QString &key, const QString &defaultValue);

void WriteIntegerSetting(const QString &section, const QString &key, int value);
void WriteBoolSetting(const QString &section, const QString &key, bool value);

inline constexpr int kMaxSettingTextLength = 2047;
