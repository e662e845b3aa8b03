#include "tools/tool_io.h"

#include <cstdio>

#include <QFile>

#include "storage/atomic_file.h"
#include "storage/dictionary_file.h"
#include "storage/storage_error.h"
#include "storage/windows1250.h"

namespace {

// The storage words its errors for a log ("Cannot open csdat.vrn: No such file or directory"); the
// tool already names the file, so the repeated part is left out.
QString reasonOf(const StorageError &error, const QString &path)
{
    const QString message = error.message();
    for (const char *verb : { "Cannot open ", "Cannot read " }) {
        const QString prefix = QLatin1String(verb) + path + QStringLiteral(": ");
        if (message.startsWith(prefix))
            return message.mid(prefix.size());
    }
    return message;
}

} // namespace

void writeOutput(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        throw ToolFailure { QStringLiteral("cannot write to standard output") };
}

void writeOutput(const QString &text)
{
    writeOutput(QByteArrayView(text.toUtf8()));
}

void finishOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw ToolFailure { QStringLiteral("cannot write to standard output") };
}

void printError(const QString &message)
{
    printErrorText(QStringLiteral("vuvedida-db: ") + message + QLatin1Char('\n'));
}

void printErrorText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString inputName(const QString &path)
{
    return path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
}

QByteArray readInput(const QString &path)
{
    if (path == QStringLiteral("-")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw ToolFailure { QStringLiteral("cannot read standard input: %1").arg(input.errorString()) };
        QByteArray bytes = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw ToolFailure { QStringLiteral("cannot read standard input: %1").arg(input.errorString()) };
        return bytes;
    }
    try {
        return readWholeFile(path);
    } catch (const StorageError &error) {
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(path, reasonOf(error, path)) };
    }
}

QByteArray readDictionaryText(const QString &name)
{
    try {
        return ReadDictionaryText(name);
    } catch (const StorageError &error) {
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(name, reasonOf(error, name)) };
    }
}

QByteArrayList readDictionaryLines(const QString &name)
{
    return splitDictionaryText(readDictionaryText(name));
}

QString quotedLine(QByteArrayView line)
{
    return QLatin1Char('"') + windows1250::decode(line) + QLatin1Char('"');
}

QString pairCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 pair") : QStringLiteral("%1 pairs").arg(count);
}
