#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

#include "storage/text/dictionary_lines.h"

// Bytes of texts and files for the tests.

// Windows-1250 bytes of text, by Qt's own converter, so that the expectations do not lean on the
// program's code page tables.
inline QByteArray cp1250(const QString &text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

inline DictionaryLines cp1250Lines(const QStringList &lines)
{
    DictionaryLines bytes;
    for (const QString &line : lines)
        bytes.append(cp1250(line));
    return bytes;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with bytes; fails the test when it cannot.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Replaces the file with bytes; false when it cannot (for helpers that cannot fail the test).
inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes bytes over the start of the file in place (the same inode) and puts its access and
// modification times back, as cp -p or touch -r leave a file; false when it cannot.
inline bool overwriteKeepingTimes(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size());
    const timespec times[2] = { before.st_atim, before.st_mtim };
    const bool timed = ::futimens(fd, times) == 0;
    ::close(fd);
    return written && timed;
}
