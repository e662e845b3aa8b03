#pragma once

#include <QString>

#include "storage/folder/save_history.h"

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
// The dictionary is the one in the working folder when that folder holds one (csdat.vrn or ruddat.vrn),
// as the program always did; started anywhere else (a terminal in the home folder or "/", the desktop's
// D-Bus activation) it is the user's own dictionary, the one the menu entry opens:
// - a portable folder: the unpacked folder itself (the one above the program's bin/), where its
//   launcher starts it;
// - otherwise $XDG_DATA_HOME/vuvedida (~/.local/share/vuvedida), which the first start fills with a
//   copy of the demo dictionary that the installation ships in <prefix>/share/vuvedida.

QString SettingsPath();
// The folder that receives the downloaded update list, by the rule above.
QString updateListDirectory();
// True when the program runs from a portable folder, by the rule above.
bool isPortableFolder(const QString &executableDirectory);

// The folder of the user's own dictionary, by the rule above, for the program in executableDirectory.
QString userDictionaryFolder(const QString &executableDirectory);
// The folder whose dictionary the program opens when it is started in workingFolder.
QString dictionaryFolder(const QString &workingFolder, const QString &executableDirectory);
// True when folder holds a dictionary file of either direction.
bool holdsDictionary(const QString &folder);
// Makes the user's own dictionary folder (the result of userDictionaryFolder) ready to be opened: created
// when missing and, while it holds no dictionary, given a writable copy of the demo dictionary the
// installation ships and a link to its help page. A folder with a dictionary is left as it is. Throws
// StorageError when the folder cannot be made or the copy cannot be written.
void prepareUserDictionaryFolder(const QString &folder, const QString &executableDirectory);

// Where a start of the program or of its tool finds the dictionary, by the rule above: the working
// folder when it holds a dictionary (looked at as ".", by its own bytes: its name need not be UTF-8),
// unless userOwnOnly (the desktop's D-Bus activation always answers from the user's own); otherwise
// the user's own folder, made ready first by prepareUserDictionaryFolder. A folder that cannot be made
// ready is still the answer: the read that follows names it and its files.
struct DictionaryLocation
{
    QString folder; // absolute, clean
    QString userFolder; // the result of userDictionaryFolder
    bool isWorkingFolder = false; // the dictionary is the working folder's own, to be opened as "."
};
DictionaryLocation locateDictionary(const QString &executableDirectory, bool userOwnOnly);

// Tests point the settings (and the update list) at another folder; an empty text restores the rule
// above.
void setSettingsDirectory(const QString &directory);

int ReadIntegerSetting(const QString &section, const QString &key, int defaultValue);
bool ReadBoolSetting(const QString &section, const QString &key, bool defaultValue);
// The stored text, cut to 2047 characters; the default only when the key is absent.
QString ReadTextSetting(const QString &section, const QString &key, const QString &defaultValue);

void WriteIntegerSetting(const QString &section, const QString &key, int value);
void WriteBoolSetting(const QString &section, const QString &key, bool value);
// One line of text (cut to kMaxSettingTextLength characters); throws StorageError for text that
// windows-1250 cannot hold or that breaks the line.
void WriteTextSetting(const QString &section, const QString &key, const QString &value);

inline constexpr int kMaxSettingTextLength = 2047;

// How much of the dictionary's history keeps its files: [History] Versions (default 50, at least 1) and
// [History] Megabytes (default 1024, at least 1) of data.ini. Values out of range take the nearest bound.
HistoryBound ReadHistoryBound();
