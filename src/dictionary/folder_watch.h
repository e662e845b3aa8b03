#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "storage/folder/dictionary_folder.h"

// What a look at a dictionary folder's files shows: the version of each file, and whether the journal
// of a commit stands beside them (a commit under way, or one that was interrupted).
struct WatchedFiles
{
    DictionaryPairVersions versions;
    bool journal = false;
    bool operator==(const WatchedFiles &) const = default;
};

// Tells when another program may have changed the files of a dictionary folder: a watch on the folder
// where the files really live (where both are links into another folder, that one, and the folder of
// the links too, which sees them replaced) and on both files, whose rewrite in place the folder does
// not see. Nothing is looked at while nothing changes: no timer runs, the system tells. After a
// change, changed() follows once, kSettleMs after the first change however many more a commit makes.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 10;

    explicit FolderWatch(const DictionaryFolder &folder, QObject *parent = nullptr);

    // The files as they are now, looked at without waiting for anybody's lock and without completing
    // an interrupted commit. Watches again what a replacement of the files (or of their links) has
    // taken from the watch, so that the next change is seen as well.
    WatchedFiles look();
    // A watch that is off looks at nothing and tells nothing until it is on again.
    void setActive(bool active);
    bool isActive() const { return m_active; }

signals:
    void changed();

private:
    void watch(const QStringList &folders, const QStringList &files);

    DictionaryFolder m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QStringList m_folders;
    bool m_active = true;
};
