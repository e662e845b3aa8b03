/*
 * Hands URLs and local files to the desktop through QDesktopServices, and tells the user in a
 * modal box when the opener reports failure. The two free functions work on any DesktopOpener, so
 * the user gets the same box whichever implementation refused.
 */
#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "platform/modal_seam.h"

bool SystemDesktopOpener::openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool SystemDesktopOpener::openDocument(const QString &path)
{
    // The path is made absolute first, since a relative one would give a file URL without its
    // folder. fromLocalFile keeps a character such as # in the path instead of reading it as the
    // start of a fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

namespace {

void showCannotOpen(QWidget *parent, const QString &text, const QString &detail)
{
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Vuvedida Vizadoz 3.0"), text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Run through the seam, not box.exec(), so that a watcher is handed this box too.
    modal_seam::exec(box);
}

} // namespace

void openUrlOrSayWhy(DesktopOpener &opener, const QString &url, QWidget *parent)
{
    if (!opener.openUrl(url)) {
        showCannotOpen(parent,
            QStringLiteral("Odkaz se nepodařilo otevřít: v systému chybí program, který by ho otevřel "
                           "(například balíček xdg-utils)."),
            QStringLiteral("Adresu si můžete zkopírovat:\n%1").arg(url));
    }
}

void openDocumentOrSayWhy(DesktopOpener &opener, const QString &path, QWidget *parent)
{
    if (!opener.openDocument(path)) {
        showCannotOpen(parent,
            QStringLiteral("Soubor se nepodařilo otevřít: v systému chybí program, který by ho zobrazil "
                           "(například balíček xdg-utils)."),
            QStringLiteral("Otevřete ho prosím sami:\n%1")
                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }
}
