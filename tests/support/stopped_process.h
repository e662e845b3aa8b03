#pragma once

#include <QFile>
#include <QString>
#include <QTest>

// Whether the process pid is stopped (by SIGSTOP), as the system reports it in /proc/PID/stat.
//
// A child that says "stopped" and then stops itself is stopped only some time after it said so: a
// SIGCONT sent in between is lost, and the child then stays stopped for good. A test that will wake
// it waits for this first.
inline bool processIsStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "PID (COMMAND) STATE ...": the command may hold spaces and parentheses, the state follows the last ')'.
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() && text.at(end + 2) == 'T';
}

// Waits (up to a minute, failing the test after that) until the process pid is stopped.
#define WAIT_UNTIL_STOPPED(pid) QTRY_VERIFY_WITH_TIMEOUT(processIsStopped(pid), 60000)
