#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// Raised by every file and settings operation; the window that called the operation catches it and
// shows its own fixed text. The message is for logs, tests and the database tool; the path and the
// reason, where the operation knows them, go to the user as the detail of the failure box.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(
        const QString &message, const QString &path = QString(), const QString &reason = QString())
        : std::runtime_error(message.toStdString())
        , m_path(path)
        , m_reason(reason)
    {
    }
    explicit StorageError(const char *message)
        : std::runtime_error(message)
    {
    }

    QString message() const { return QString::fromUtf8(what()); }
    // The file or folder the failure is about; empty when the message alone names it.
    QString path() const { return m_path; }
    // Why it failed, as the system or the program says it; empty when the message alone says it.
    QString reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};
