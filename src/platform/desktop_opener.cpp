/*
 * Hands URLs and documents to the desktop through QDesktopServices; the result of the open request
 * is dropped, so callers learn nothing of a failure.
 */
#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void SystemDesktopOpener::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void SystemDesktopOpener::openDocument(const QString &relativePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(relativePath)));
}
