#pragma once

#include <csignal>

#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Another program saving the dictionary in a folder (the history tests' child, history_child), stopped
// with SIGSTOP: at its first file operation (the folder's lock held, nothing written yet), or with
// journalDown just before its new csdat.vrn is renamed into place (the journal down, the lock held).
// Killed when it goes, unless it was let finish.
class StoppedSaver
{
public:
    bool start(const QString &child, const QString &folder, bool journalDown)
    {
        m_process.setWorkingDirectory(folder);
        // A process group of its own: a stopped process in the test's group would get SIGHUP and
        // SIGCONT from the kernel whenever another process leaving makes that group orphaned (as
        // under ctest), and die holding nothing.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(child,
            { QStringLiteral("save"), QStringLiteral("2000"),
                journalDown ? QStringLiteral("-1") : QStringLiteral("1") });
        if (!m_process.waitForStarted())
            return false;
        QByteArray said;
        while (!said.contains("stopped") && m_process.waitForReadyRead(30000))
            said += m_process.readAllStandardOutput();
        return said.contains("stopped");
    }
    // Lets it go on with its save.
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    // Lets it finish its save; true when it did.
    bool finish()
    {
        resume();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    ~StoppedSaver()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};
