#pragma once

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// Reading and replacing whole files without ever leaving one truncated or half-written: new content is
// written to a file beside the target, synced, and renamed over the target only when complete.

// A file without any write permission bit is read-only for this program, whoever runs it (root ignores
// the bits, so they are checked here). Throws StorageError when path exists and is read-only in this
// sense, or when its directory is.
void ensureWritable(const QString &path);

// The whole content of path; throws StorageError when it cannot be opened or read.
QByteArray readWholeFile(const QString &path, qsizetype maxSize = qsizetype(1) << 31);

// Replaces path with bytes atomically. On failure the old file is exactly as it was.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Replaces several files so that either all of them take their new content or none does, also across
// a crash or a kill: the new files are written and synced first, then a journal naming them is put
// down, then they are renamed over their targets. A journal left by an interrupted replacement is
// finished by finishPendingReplacement, which every reader of the dictionary calls first.
void replaceFilesTogether(const std::vector<std::pair<QString, QByteArray>> &files);
void finishPendingReplacement(const QString &directory);
QString pendingReplacementJournal(const QString &directory);

// The file operations that a replacement performs, each of which can fail.
enum class FileOperation { Open, Write, Sync, Close, Rename, Remove };

// Tests make chosen operations fail through this hook; it returns true to make the operation fail,
// which then reports error (an errno value: EIO, or ENOSPC for a full disk). An empty function (the
// default) fails nothing.
using FaultInjector = std::function<bool(FileOperation operation, const QString &path)>;
void setFaultInjector(FaultInjector injector, int error = EIO);
