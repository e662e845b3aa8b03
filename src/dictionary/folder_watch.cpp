#include "dictionary/folder_watch.h"

#include <QFileInfo>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/text/storage_error.h"

namespace {

// A file of a folder; the working directory's go by their bare names, as the folder names them.
QString inFolder(const QString &folder, const QString &name)
{
    if (folder == QStringLiteral("."))
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

FolderWatch::FolderWatch(const DictionaryFolder &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FolderWatch::changed);
    // A commit creates, renames and removes several files in a row: the first change starts the wait,
    // the others fall into it, and one look follows.
    const auto settle = [this] {
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, settle);
    look();
}

WatchedFiles FolderWatch::look()
{
    QString storage;
    try {
        storage = m_folder.storagePath();
    } catch (const StorageError &) {
        // Links that lead apart: a commit refuses them, and the files are read through the links.
        storage = m_folder.path();
    }
    const QString forward = inFolder(storage, DictionaryFolder::forwardFileName());
    const QString reverse = inFolder(storage, DictionaryFolder::reverseFileName());
    QStringList folders { m_folder.path() };
    if (storage != m_folder.path())
        folders << storage;
    // Watched before the look, so that a change between the two is either seen here or told later.
    watch(folders, { forward, reverse });
    WatchedFiles files;
    files.versions = { statVersion(forward), statVersion(reverse) };
    files.journal = QFileInfo::exists(pendingReplacementJournal(storage));
    return files;
}

void FolderWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        return;
    m_settle.stop();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_folders.clear();
}

void FolderWatch::watch(const QStringList &folders, const QStringList &files)
{
    if (!m_active)
        return;
    if (folders != m_folders) {
        if (!m_folders.isEmpty())
            m_watcher.removePaths(m_folders);
        m_folders = folders;
    }
    QStringList missing;
    for (const QString &folder : m_folders) {
        if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            missing << folder;
    }
    // A file watch stays with the file it was set on: after a replacement by rename it would watch the
    // old file, so both are watched afresh at every look.
    const QStringList watched = m_watcher.files();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    for (const QString &file : files) {
        if (QFileInfo::exists(file))
            missing << file;
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}
