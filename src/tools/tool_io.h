#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "storage/folder/dictionary_folder.h"

// What the commands of vuvedida-db share: exit codes, the one kind of failure, and the reading and
// writing of files and standard streams with errors worded for the user of the tool.

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitCheckFailed = 1;
inline constexpr int kExitFailure = 2;

// A failed operation. main prints the message after "vuvedida-db: " and exits with kExitFailure.
struct ToolFailure
{
    QString message;
    // Whether it gave up waiting for another program's save, which no other way of reading gets round.
    bool gaveUpWaiting = false;
};

// Writes bytes to standard output as they are; throws ToolFailure when the output cannot take them.
void writeOutput(QByteArrayView bytes);
void writeOutput(const QString &text);
// Makes sure everything written reached standard output; throws ToolFailure otherwise.
void finishOutput();

// "vuvedida-db: message" and a line end on standard error.
void printError(const QString &message);
// Further lines of a report on standard error, as they are.
void printErrorText(const QString &text);

// The most a text handed to the tool may hold: a dictionary text at its largest, with room for UTF-8,
// whose letters take more bytes than windows-1250's.
inline constexpr qsizetype kMaxInputSize = qsizetype(1) << 30;

// The whole content of a text file, or of standard input for "-", up to kMaxInputSize bytes. Throws
// ToolFailure.
QByteArray readInput(const QString &path);
QString inputName(const QString &path);

// How the tool waits while another program saves the dictionary: it says on standard error (once) what
// it waits for, and gives up once timeoutMs have passed since this wait was made (never, when
// negative): one deadline for every wait of the command, however many it has.
LockWait toolLockWait(qint64 timeoutMs);

// Completes a replacement of the dictionary files that was interrupted in folder, and tells on standard
// error what stands in the way when it cannot be completed.
void finishPendingIn(const DictionaryFolder &folder);

// The decompressed text of a dictionary file the user names, refused when it holds more lines than a
// dictionary may. Throws ToolFailure ("cannot read csdat.vrn: ...").
QByteArray readCheckedDictionaryText(const QString &path);
// The same for the forward or the reverse file of folder.
QByteArray readCheckedForwardText(const DictionaryFolder &folder);
QByteArray readCheckedReverseText(const DictionaryFolder &folder);

// The texts of csdat.vrn and ruddat.vrn of folder, both of one commit (read under the folder's shared
// lock), with the size of each file as read. Throws ToolFailure.
struct DictionaryPairText
{
    QByteArray forward;
    QByteArray reverse;
    qsizetype forwardCompressed = 0;
    qsizetype reverseCompressed = 0;
};
DictionaryPairText readDictionaryPair(const DictionaryFolder &folder);

// The ending of a commit's failure for a report: its message, without the path the report names.
QString commitFailureText(const CommitOutcome &outcome);

// A dictionary line (windows-1250) for a report: decoded and in quotes.
QString quotedLine(QByteArrayView line);

// "1 pair", "2 pairs".
QString pairCount(qsizetype count);

// "3 added, 1 deleted, 0 edited".
QString countsText(qsizetype added, qsizetype deleted, qsizetype edited);

// Reports what a save of the tool's (an undo, a restore, a merge) did, starting with done; throws
// ToolFailure when it did not save.
void reportSave(const CommitOutcome &outcome, const QString &done);
