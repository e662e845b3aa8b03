/*
 * Starts the dictionary reads before Qt is set up, then builds the windows and runs the event
 * loop.
 */
#include "app/application.h"
#include "app/program_windows.h"
#include "platform/desktop_opener.h"

int main(int argc, char *argv[])
{
    DictionaryReadAhead readAhead = readDictionaryAhead();
    Application application(argc, argv);
    SystemDesktopOpener desktop;
    ProgramWindows windows(&desktop, std::move(readAhead));
    windows.mainWindow().show();
    return application.exec();
}
