#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "app/application.h"
#include "app/display_start.h"
#include "app/program_windows.h"
#include "app/selection_command.h"
#include "app/window_on_desktop.h"
#include "desktop/desktop_service.h"
#include "desktop/start_options.h"
#include "dictionary/folder_lookup_cache.h"
#include "editing/commit_boxes.h"
#include "platform/desktop_opener.h"
#include "popup/popup_lookup.h"
#include "popup/popup_service.h"
#include "popup/shortcut_portal.h"
#include "storage/settings/settings.h"

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The program's folder, known before Qt starts (QCoreApplication's needs the application object).
QString executableDirectory()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// The folder the program was started in, as an absolute path; "." when that path does not lead back
// to it (a name that is no UTF-8), so that the folder is reached by its own bytes.
QString startedFolder()
{
    const QString here = QDir::currentPath();
    struct stat byName
    {
    };
    struct stat byBytes
    {
    };
    if (::stat(QFile::encodeName(here).constData(), &byName) == 0 && ::stat(".", &byBytes) == 0
        && byName.st_dev == byBytes.st_dev && byName.st_ino == byBytes.st_ino)
        return here;
    return QStringLiteral(".");
}

// The reads ahead of both files, to be waited for.
std::vector<QFuture<void>> readsOf(const DictionaryReadAhead &readAhead)
{
    std::vector<QFuture<void>> reads;
    for (const PairsPreparation *read : { &readAhead.forward, &readAhead.reverse }) {
        if (*read)
            reads.push_back(QFuture<void>(**read));
    }
    return reads;
}

// Answers the bus until every read has finished.
void answerWhileReading(const std::vector<QFuture<void>> &reads)
{
    QEventLoop loop;
    std::vector<std::unique_ptr<QFutureWatcher<void>>> watchers;
    const auto quitOnceRead = [&reads, &loop] {
        if (std::all_of(
                reads.begin(), reads.end(), [](const QFuture<void> &read) { return read.isFinished(); }))
            loop.quit();
    };
    for (const QFuture<void> &read : reads) {
        auto watcher = std::make_unique<QFutureWatcher<void>>();
        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, &loop, quitOnceRead);
        watcher->setFuture(read);
        watchers.push_back(std::move(watcher));
    }
    if (std::any_of(reads.begin(), reads.end(), [](const QFuture<void> &read) { return !read.isFinished(); }))
        loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartOptions options = parseStartArguments(arguments);
    switch (options.action) {
    case StartOptions::Action::PrintHelp:
        print(stdout, startHelpText());
        return 0;
    case StartOptions::Action::PrintVersion:
        print(stdout, startVersionText());
        return 0;
    case StartOptions::Action::Fail:
        print(stderr, QStringLiteral("vuvedida: %1\n%2").arg(options.error, startHelpText()));
        return 2;
    case StartOptions::Action::Run:
        break;
    }
    for (const QString &ignored : options.ignored)
        print(stderr,
            QStringLiteral("vuvedida: přepínač %1 program nezná a nevšímá si ho (vuvedida --help).\n")
                .arg(ignored));

    // Which dictionary this start opens; a D-Bus activation always answers from the user's own.
    const DictionaryLocation dictionary = locateDictionary(executableDirectory(), options.service);
    if (!dictionary.isWorkingFolder)
        QDir::setCurrent(dictionary.folder);
    // Everything that reads the dictionary is handed its folder from here and never looks at the
    // working directory itself.
    const QString dictionaryPath = dictionary.isWorkingFolder ? startedFolder() : dictionary.folder;
    if (options.bindShortcut)
        return runShortcutCommand(argv[0]);
    if (options.selection)
        return runSelectionCommand(
            argv[0], busNameForFolder(dictionary.folder, dictionary.userFolder), dictionaryPath);

    DictionaryReadAhead readAhead = readDictionaryAhead(dictionaryPath);
    // A copy that the bus starts answers the desktop's search from the look-up cache until its own load
    // is done; the cache is checked against the files beside their reading.
    std::optional<QFuture<std::pair<std::optional<CachedLookup>, std::optional<CachedLookup>>>> cached;
    if (options.service) {
        DictionaryFolder folder = readAhead.folder;
        folder.setLockWait(pollingLockWait(0));
        cached = QtConcurrent::run([folder = std::move(folder)] {
            return std::pair(openFolderLookupCache(folder, false), openFolderLookupCache(folder, true));
        });
    }
    // Qt gets no arguments of the program's: none of them is meant for it.
    static int qtArgc = 1;
    static char *qtArgv[] = { argv[0], nullptr };
    beginDisplayStart();
    Application application(qtArgc, qtArgv);
    endDisplayStart();
    // data.ini is placed by the program's own folder, which Qt knows once the application is made.
    readAhead.folder.setHistoryBound(ReadHistoryBound());
    // No wait for another program's save blocks the window without the box that says so.
    readAhead.folder.setLockWait(commit_boxes::windowLockWait());
    readAhead.folder.setVersionDate(
        [] { return ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QString()); });

    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString busName = busNameForFolder(dictionary.folder, dictionary.userFolder);
    if (handToRunningCopy(bus, busName, options))
        return 0;

    // With a sound look-up cache, a copy that the bus starts takes its name before it waits for the
    // files read ahead and makes its windows: the desktop's search is answered from the cache meanwhile,
    // and whatever shows a window is done once the window is there.
    std::optional<std::pair<CachedLookup, CachedLookup>> cache;
    if (cached) {
        try {
            auto [forward, reverse] = cached->takeResult();
            if (forward && reverse && bus.isConnected())
                cache.emplace(std::move(*forward), std::move(*reverse));
        } catch (...) {
            // A cache that could not be opened (no memory for it, say) is no cache: the copy starts as
            // without one.
        }
    }
    const std::vector<QFuture<void>> reads = readsOf(readAhead);
    DictionaryCore core(std::move(readAhead));
    if (cache)
        core.answerFromCacheUntilLoaded(std::move(cache->first), std::move(cache->second));
    core.setRefreshingLookupCache(true);
    SystemDesktopOpener desktop;
    std::optional<ProgramWindows> windows;
    std::optional<WindowOnDesktop> window;
    DesktopService service(core, nullptr, bus, options.service);
    QObject::connect(&service, &DesktopService::idleTimeElapsed, &application, &QCoreApplication::quit);
    DictionaryPopupLookup popupLookup(core.lookup());
    PopupService popups(service, popupLookup);
    popups.registerOn(bus);
    // Without a session bus the program simply runs on its own. A copy that started at the same moment
    // on the same folder and took the name first gets this start's request instead.
    const auto publish = [&] {
        return !bus.isConnected() || service.publish(busName) || !handToRunningCopy(bus, busName, options);
    };
    const bool early = cache.has_value();
    if (early) {
        service.awaitWindow();
        if (!publish())
            return 0;
        answerWhileReading(reads);
    }
    windows.emplace(&desktop, core);
    window.emplace(windows->mainWindow());
    service.setWindow(&*window);
    if (!early && !publish())
        return 0;
    if (options.service)
        return application.exec();
    if (options.hasWord)
        service.showWord(options.word, options.reverse);
    else
        windows->mainWindow().show();
    return application.exec();
}
