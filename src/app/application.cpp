#include "app/application.h"

#include <exception>
#include <memory>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "storage/text/storage_error.h"
#include "widgets/message_boxes.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(messages::kApplicationTitle);
    // Lets the desktop match the windows to the program's desktop entry (its icon in the taskbar).
    setDesktopFileName(QStringLiteral("cz.velkoran.vuvedida"));
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.svg")));
    installQtTranslation(QLocale());
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const StorageError &error) {
        messages::showEscapedError(error.message(), messages::failureDetail(error));
    } catch (const std::exception &error) {
        messages::showEscapedError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

bool installQtTranslation(const QLocale &locale)
{
    if (locale.language() != QLocale::Czech)
        return false;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator.release());
}
