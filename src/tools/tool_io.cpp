#include "tools/tool_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"

namespace {

// The storage words its errors for a log ("Cannot open csdat.vrn: No such file or directory"); the
// tool already names the file, so where the error is about that file the system's cause alone is said.
QString reasonOf(const StorageError &error, const QString &path)
{
    const StorageFailure &failure = error.failure();
    using Kind = StorageFailure::Kind;
    const bool ofThisFile
        = failure.kind == Kind::Open || failure.kind == Kind::Read || failure.kind == Kind::Lock;
    if (ofThisFile && failure.path == path && !failure.cause.isEmpty())
        return failure.cause;
    return failure.message;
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
    const QString tooLarge = QStringLiteral("%1 is larger than %2 bytes, more than a dictionary text can be; "
                                            "nothing was written")
                                 .arg(inputName(path))
                                 .arg(kMaxInputSize);
    if (path == QStringLiteral("-")) {
        // Read in doubling steps up to the limit, so that an endless stream is refused, not hoarded.
        QByteArray bytes;
        qsizetype done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (done > kMaxInputSize)
                    throw ToolFailure { tooLarge };
                bytes.resize(
                    std::min<qsizetype>(std::max<qsizetype>(done * 2, 64 * 1024), kMaxInputSize + 1));
            }
            const ssize_t n = ::read(STDIN_FILENO, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw ToolFailure { QStringLiteral("cannot read standard input: %1")
                                        .arg(QString::fromLocal8Bit(std::strerror(errno))) };
            if (n == 0)
                break;
            done += n;
        }
        bytes.truncate(done);
        return bytes;
    }
    try {
        return readWholeFile(path, kMaxInputSize, true);
    } catch (const StorageError &error) {
        if (error.kind() == StorageFailure::Kind::TooLarge)
            throw ToolFailure { tooLarge };
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(path, reasonOf(error, path)) };
    }
}

LockWait toolLockWait(qint64 timeoutMs)
{
    const auto deadline = std::make_shared<QDeadlineTimer>(
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    const auto said = std::make_shared<bool>(false);
    return [timeoutMs, deadline, said](const std::function<bool()> &tryLock) {
        const LockWait wait = pollingLockWait(deadline->isForever() ? -1 : deadline->remainingTime(), [&] {
            if (*said)
                return;
            *said = true;
            printError(timeoutMs < 0
                    ? QStringLiteral("waiting for another program to finish saving the dictionary (it "
                                     "holds the folder's lock)...")
                    : QStringLiteral("waiting up to %1 s for another program to finish saving the "
                                     "dictionary (it holds the folder's lock)...")
                          .arg(double(timeoutMs) / 1000));
        });
        return wait(tryLock);
    };
}

void finishPendingIn(const DictionaryFolder &folder)
{
    const PendingReplacement pending = folder.finishInterruptedCommit();
    // Said once per folder, however many files of it are read.
    static QSet<QString> told;
    if (told.contains(folder.path()))
        return;
    if (pending.state == PendingReplacement::State::Invalid) {
        told.insert(folder.path());
        printError(QStringLiteral("warning: %1; the files are read as they are").arg(pending.detail));
    } else if (pending.state == PendingReplacement::State::Blocked) {
        told.insert(folder.path());
        printError(QStringLiteral("warning: an interrupted save cannot be completed now (%1); "
                                  "the files are read as it saved them")
                       .arg(pending.detail));
    }
}

namespace {

// A dictionary text, refused as the program refuses it when it holds more lines than a dictionary may.
QByteArray checkedText(QByteArray text, const QString &name)
{
    try {
        dictionaryLineBound(text);
    } catch (const StorageError &error) {
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(name, error.message()) };
    }
    return text;
}

QByteArray inflate(const QByteArray &compressed, const QString &name)
{
    try {
        return decompressText(compressed);
    } catch (const StorageError &error) {
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(name, reasonOf(error, name)) };
    }
}

} // namespace

QByteArray readCheckedDictionaryText(const QString &path)
{
    try {
        return checkedText(readDictionaryText(path), path);
    } catch (const StorageError &error) {
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(path, reasonOf(error, path)) };
    }
}

namespace {

QByteArray readCheckedFile(const DictionaryFolder &folder, bool forward)
{
    finishPendingIn(folder);
    const QString name = forward ? DictionaryFolder::forwardFileName() : DictionaryFolder::reverseFileName();
    try {
        return checkedText(forward ? folder.readForward().text : folder.readReverse().text, name);
    } catch (const StorageError &error) {
        const QString path = forward ? folder.forwardPath() : folder.reversePath();
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(name, reasonOf(error, path)) };
    }
}

} // namespace

QByteArray readCheckedForwardText(const DictionaryFolder &folder)
{
    return readCheckedFile(folder, true);
}

QByteArray readCheckedReverseText(const DictionaryFolder &folder)
{
    return readCheckedFile(folder, false);
}

DictionaryPairText readDictionaryPair(const DictionaryFolder &folder)
{
    finishPendingIn(folder);
    DictionaryFolder::CompressedPair compressed;
    try {
        compressed = folder.readCompressedPair();
    } catch (const LockNotHad &error) {
        throw ToolFailure { QStringLiteral("cannot read %1 and %2: %3")
                                .arg(DictionaryFolder::forwardFileName(), DictionaryFolder::reverseFileName(),
                                    error.message()),
            true };
    } catch (const StorageError &error) {
        const QString name = error.path().isEmpty() ? folder.path() : QFileInfo(error.path()).fileName();
        throw ToolFailure { QStringLiteral("cannot read %1: %2").arg(name, reasonOf(error, error.path())) };
    }
    const QString forwardName = DictionaryFolder::forwardFileName();
    const QString reverseName = DictionaryFolder::reverseFileName();
    DictionaryPairText pair;
    pair.forwardCompressed = compressed.forward.size();
    pair.reverseCompressed = compressed.reverse.size();
    pair.forward = checkedText(inflate(compressed.forward, forwardName), forwardName);
    compressed.forward.clear();
    pair.reverse = checkedText(inflate(compressed.reverse, reverseName), reverseName);
    return pair;
}

QString commitFailureText(const CommitOutcome &outcome)
{
    // The tool speaks as its other messages do: the message names the file and the cause (the reason
    // beside it is the Czech one for the program's boxes).
    if (outcome.state == CommitOutcome::State::Failed && outcome.historyUnwritable)
        return QStringLiteral("the history of saves cannot hold this save's entry (%1), even once cut "
                              "down to its newest save; run again with --no-history to save without "
                              "recording it")
            .arg(outcome.failure.message);
    return outcome.state == CommitOutcome::State::Failed ? outcome.failure.message : outcome.detail;
}

QString quotedLine(QByteArrayView line)
{
    return QLatin1Char('"') + windows1250::decode(line) + QLatin1Char('"');
}

QString pairCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 pair") : QStringLiteral("%1 pairs").arg(count);
}

QString countsText(qsizetype added, qsizetype deleted, qsizetype edited)
{
    return QStringLiteral("%1 added, %2 deleted, %3 edited").arg(added).arg(deleted).arg(edited);
}

void reportSave(const CommitOutcome &outcome, const QString &done)
{
    const QString forwardName = DictionaryFolder::forwardFileName();
    const QString reverseName = DictionaryFolder::reverseFileName();
    switch (outcome.state) {
    case CommitOutcome::State::Committed:
    case CommitOutcome::State::CompletedOnNextOpen: {
        QString text = done;
        if (outcome.recorded)
            text += QStringLiteral(": %1; %2 now; recorded as save %3")
                        .arg(countsText(outcome.recorded->added, outcome.recorded->deleted,
                                 outcome.recorded->edited),
                            pairCount(outcome.recorded->pairs))
                        .arg(outcome.recorded->number);
        if (outcome.state == CommitOutcome::State::CompletedOnNextOpen)
            text += QStringLiteral("; saved, will be completed when next opened");
        writeOutput(text + QStringLiteral(".\n"));
        finishOutput();
        if (!outcome.historyProblem.isEmpty())
            printError(outcome.historyProblem);
        if (outcome.state == CommitOutcome::State::CompletedOnNextOpen)
            printError(outcome.detail);
        return;
    }
    case CommitOutcome::State::ChangedMeanwhile:
        throw ToolFailure { QStringLiteral(
            "cannot write %1 and %2: the dictionary kept being changed by another "
            "program; both files are unchanged")
                                .arg(forwardName, reverseName) };
    case CommitOutcome::State::Failed:
        break;
    }
    throw ToolFailure { QStringLiteral("cannot write %1 and %2: %3; both files are unchanged")
                            .arg(forwardName, reverseName, commitFailureText(outcome)) };
}
