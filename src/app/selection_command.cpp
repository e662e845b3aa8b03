#include "app/selection_command.h"

#include <QDBusConnection>

#include "app/application.h"
#include "app/display_start.h"
#include "app/program_windows.h"
#include "app/window_on_desktop.h"
#include "desktop/desktop_service.h"
#include "desktop/start_options.h"
#include "platform/desktop_opener.h"
#include "popup/popup_lookup.h"
#include "popup/popup_service.h"
#include "storage/settings/settings.h"

int runSelectionCommand(char *programName, const QString &busName, const QString &folder)
{
    // Qt gets no arguments of the program's: none of them is meant for it.
    static int qtArgc = 1;
    static char *qtArgv[] = { programName, nullptr };
    beginDisplayStart();
    Application application(qtArgc, qtArgv);
    endDisplayStart();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only the user's own dictionary has a service file that lets the bus start the program.
    const bool startable = busName == kApplicationId;
    if (askCopyForPopup(bus, busName, startable))
        return 0;

    DictionaryReadAhead readAhead = readDictionaryAhead(folder);
    readAhead.folder.setHistoryBound(ReadHistoryBound());
    SystemDesktopOpener desktop;
    ProgramWindows windows(&desktop, std::move(readAhead));
    WindowOnDesktop window(windows.mainWindow());
    DesktopService service(windows.core(), &window, bus, true);
    QObject::connect(&service, &DesktopService::idleTimeElapsed, &application, &QCoreApplication::quit);
    DictionaryPopupLookup lookup(windows.core().lookup());
    PopupService popups(service, lookup);
    popups.registerOn(bus);
    const bool published = bus.isConnected() && service.publish(busName);
    // A copy that started at the same moment took the name first: it shows the popup.
    if (bus.isConnected() && !published && askCopyForPopup(bus, busName, false))
        return 0;
    if (!published) {
        // Nobody can ask this copy again: it ends with the popup, unless that opened the window.
        QObject::connect(
            &popups, &PopupService::popupClosed, &application, [&application](bool openedWindow) {
                if (!openedWindow)
                    application.quit();
            });
    }
    popups.showSelection(startPlatformData());
    return application.exec();
}
