#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// Raised by every file and settings operation; the window that called the operation catches it and
// shows its own fixed text. The message is for logs, tests and the database tool, never for the user.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    explicit StorageError(const char *message)
        : std::runtime_error(message)
    {
    }

    QString message() const { return QString::fromUtf8(what()); }
};
