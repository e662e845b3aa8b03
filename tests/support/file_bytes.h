#pragma once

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
