#pragma once

#include <QString>

// The settings file data.ini. Nothing is cached: every read opens the file and every write replaces it
// at once (atomically, keeping every other line as it was). Reads never fail; writes throw
// StorageError("Unable to write to <full path>") with the system's reason as its detail.
// A write reads, changes and replaces the file under a lock that holds across processes (the lock
// file .data.ini.lock beside it), so two running copies never lose each other's keys. A data.ini that
// is a symbolic link is read through the link and written where the link leads; the link stays.
//
// Where the program keeps its own files is decided here, by one rule:
// - a portable folder (the executable's folder is writable by this user and is not under /usr, which
//   belongs to the package manager) keeps data.ini and the downloaded update list beside the
//   executable, as the program always did;
// - otherwise (a system install, or a folder this user cannot write) data.ini lives in
//   $XDG_CONFIG_HOME/vuvedida (~/.config/vuvedida) and the update list in $XDG_CACHE_HOME/vuvedida
//   (~/.cache/vuvedida).
// "Writable" follows the program's read-only rule: a folder without any write permission bit counts as
// read-only even for root.
// The dictionary itself is always the one in the working folder; the desktop entry of a system install
// starts the program in the user's own dictionary folder under $XDG_DATA_HOME/vuvedida.

QString SettingsPath();
// The folder that receives the downloaded update list, by the rule above.
QString updateListDirectory();
// True when the program runs from a portable folder, by the rule above.
bool isPortableFolder(const QString &executableDirectory);

// Tests point the settings (and the update list) at another folder; an empty text restores the rule
// above.
void setSettingsDirectory(const QString &directory);

int ReadIntegerSetting(const QString &section, const QString &key, int defaultValue);
bool ReadBoolSetting(const QString &section, const QString &key, bool defaultValue);
// The stored text, cut to 2047 characters; the default only when the key is absent.
QString ReadTextSetting(const QString &section, const QString &key, const QString &defaultValue);

void WriteIntegerSetting(const QString &section, const QString &key, int value);
void WriteBoolSetting(const QString &section, const QString &key, bool value);

inline constexpr int kMaxSettingTextLength = 2047;
