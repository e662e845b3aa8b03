#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

#include "storage/text/zlib_codec.h"
#include "support/file_bytes.h"

// Runs the built vuvedida-db as a maintainer would: a separate process in a folder, with Czech as the
// user's locale unless a test asks for another one. The folder is named with --folder too: a folder
// without a dictionary would otherwise send the tool to the user's own (for the tool of the build,
// the build folder itself), and these tests are about the folder they made. test_db_folder_rule
// runs the tool without it.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QString errText() const { return QString::fromUtf8(err); }
    QString outText() const { return QString::fromUtf8(out); }
};

inline QString toolPath()
{
    return QStringLiteral(VUVEDIDA_DB_PATH);
}

// A copy of the tool in directory (made there once), so that the data.ini beside it belongs to the test;
// empty when it cannot be made.
inline QString toolCopyIn(const QString &directory)
{
    const QString copy = directory + QStringLiteral("/vuvedida-db");
    if (!QFileInfo::exists(copy)) {
        if (!QDir().mkpath(directory) || !QFile::copy(toolPath(), copy))
            return QString();
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    }
    return copy;
}

inline ToolRun runTool(const QString &folder, const QStringList &arguments,
    const QByteArray &input = QByteArray(), const QString &locale = QStringLiteral("cs_CZ.UTF-8"),
    const QString &program = toolPath())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program,
        program == toolPath() ? QStringList { QStringLiteral("--folder"), QStringLiteral(".") } + arguments
                              : arguments);
    ToolRun run;
    if (!process.waitForStarted()) {
        run.err = "the tool did not start: " + process.errorString().toUtf8();
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = "the tool did not finish normally";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Fails the test with the tool's error output when it ended with another code.
#define EXPECT_EXIT(run, code)                                                                               \
    QVERIFY2((run).exitCode == (code),                                                                       \
        qPrintable(QStringLiteral("exit code %1 (expected %2), stderr: %3")                                  \
                       .arg((run).exitCode)                                                                  \
                       .arg(code)                                                                            \
                       .arg((run).errText())))

// A dictionary file whose text is exactly text (windows-1250, line ends as given).
inline bool putDictionaryText(const QString &path, const QByteArray &text)
{
    return putFile(path, compressText(text));
}
