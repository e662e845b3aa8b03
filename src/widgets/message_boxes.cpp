#include "widgets/message_boxes.h"

#include <new>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/modal_seam.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/storage_error.h"

namespace messages {

void showErrorBox(QWidget *parent, const QString &text, const QString &detail)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setInformativeText(detail);
    modal_seam::exec(box);
}

QString failureDetail(const StorageFailure &failure, const QString &location)
{
    const QString path = failure.path.isEmpty() ? location : failure.path;
    const QString reason = failure.shownReason();
    QStringList lines;
    if (!path.isEmpty())
        lines << QStringLiteral("Umístění: ")
                + QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!reason.isEmpty())
        lines << QStringLiteral("Příčina: ") + reason;
    return lines.join(QLatin1Char('\n'));
}

QString failureDetail(const std::exception &error, const QString &location)
{
    return failureDetail(StorageFailure::of(error), location);
}

QString loadFailureDetail(const StorageFailure &failure, const QString &location)
{
    QString detail = failureDetail(failure, location);
    if (QFileInfo(failure.path).fileName() == DictionaryFolder::reverseFileName())
        detail += QStringLiteral("\nSoubor %1 znovu vytvoří ze souboru %2 příkaz vuvedida-db repair "
                                 "spuštěný v této složce.")
                      .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName());
    return detail;
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void showEscapedError(const QString &message, const QString &detail)
{
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, withFullStop(message), QMessageBox::Ok,
        QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setInformativeText(detail);
    modal_seam::exec(box);
}

} // namespace messages
