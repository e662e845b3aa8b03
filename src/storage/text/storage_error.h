#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include <QString>

// A failure of a file or settings operation, as a value: what kind it is, the message for logs, tests
// and the database tool, the file or folder it is about and the reason for the user. An outcome that
// can fail carries one; a StorageError carries one out of an operation that throws.
struct StorageFailure
{
    enum class Kind {
        Other, // none of the kinds below
        Open, // a file could not be opened
        Read, // a file could not be read, or is no regular file
        Lock, // a folder or a file could not be locked
        LockGivenUp, // the wait for a lock that another program holds gave up
        TooLarge, // a file is larger than it may be to be read
        OutOfMemory, // the memory for the operation could not be had
    };
    Kind kind = Kind::Other;
    // For logs, tests and the tool, in English ("Cannot open csdat.vrn: No such file or directory").
    QString message;
    // The file or folder the failure is about; empty when the message alone names it.
    QString path;
    // Why it failed, in Czech, as the system or the program says it; empty when the message alone says it.
    QString reason;
    // Open, Read and Lock: the system's own cause, in English, as the message gives it after the path
    // ("No such file or directory"); empty when the message gives none.
    QString cause;

    // The reason as the user is told it: reason, or the message where there is none.
    QString shownReason() const { return reason.isEmpty() ? message : reason; }

    // The failure that error tells of: a StorageError's own, or one made from another exception.
    static StorageFailure of(const std::exception &error);
};

// Raised by every file and settings operation; the window that called the operation catches it and
// shows its own fixed text. The message is for logs, tests and the database tool; the path and the
// reason, where the operation knows them, go to the user as the detail of the failure box.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(
        const QString &message, const QString &path = QString(), const QString &reason = QString())
        : StorageError(StorageFailure { StorageFailure::Kind::Other, message, path, reason, QString() })
    {
    }
    explicit StorageError(const char *message)
        : StorageError(QString::fromUtf8(message))
    {
    }
    explicit StorageError(StorageFailure failure)
        : std::runtime_error(failure.message.toStdString())
        , m_failure(std::move(failure))
    {
    }

    QString message() const { return m_failure.message; }
    // The file or folder the failure is about; empty when the message alone names it.
    QString path() const { return m_failure.path; }
    // Why it failed, as the system or the program says it; empty when the message alone says it.
    QString reason() const { return m_failure.reason; }
    StorageFailure::Kind kind() const { return m_failure.kind; }
    const StorageFailure &failure() const { return m_failure; }

private:
    StorageFailure m_failure;
};

inline StorageFailure StorageFailure::of(const std::exception &error)
{
    if (const auto *storage = dynamic_cast<const StorageError *>(&error))
        return storage->failure();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return { Kind::OutOfMemory, QStringLiteral("out of memory"), QString(),
            QStringLiteral("Nedostatek paměti."), QString() };
    return { Kind::Other, QString::fromLocal8Bit(error.what()), QString(), QString(), QString() };
}
