#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QTimer>

#include "core/dictionary_lookup.h"
#include "desktop/start_options.h"

class DictionaryCore;

// What the services ask of the program's window, which the start-up hands them: the window stands
// behind this, so that the services never see it.
class DesktopWindow
{
public:
    virtual ~DesktopWindow() = default;
    // Shows word in the pane of direction as if it had been typed there (see TForm1::showWord).
    virtual void showWord(const QString &word, LookupDirection direction) = 0;
    // Shows the window (restored if it was minimised), raised and active.
    virtual void bringForward() = 0;
    // Whether the window is shown, or a box of the program is open: then a copy started hidden stays.
    virtual bool keepsProgramRunning() const = 0;
};

// The program on the session bus: the freedesktop org.freedesktop.Application interface (a second
// start brings this copy forward and hands it its word), and, for the copy on the user's own dictionary,
// GNOME Shell's search provider and KRunner's runner answering from it. All of them answer from the
// dictionary's core; only what shows a word needs the window.
//
// Started by D-Bus activation (the hidden service mode) the copy shows no window until one is asked for,
// and leaves once it has gone a while without a question; a window once shown keeps it running as any
// program started from the menu.
class DesktopService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kServiceIdleTime { 60000 };

    // window may be null: the copy then answers the desktop's search and shows nothing.
    DesktopService(DictionaryCore &core, DesktopWindow *window, QDBusConnection bus, bool hiddenStart,
        std::chrono::milliseconds idleTime = kServiceIdleTime, QObject *parent = nullptr);
    ~DesktopService() override;

    // Puts the objects on the bus and takes busName; the desktop's search only under the application's
    // id. False when another process holds the name (then nothing of this copy stays on the bus).
    bool publish(const QString &busName);

    // A copy that the bus starts may take its name before its window is made, while the desktop's
    // search answers from the look-up cache: from awaitWindow() on, whatever shows a window (a word, the
    // window itself, an action, the popup) is kept, and done in the order asked once setWindow() gives
    // the window.
    void awaitWindow() { m_awaitingWindow = true; }
    void setWindow(DesktopWindow *window);
    bool isAwaitingWindow() const { return m_awaitingWindow; }
    // Does work now, or once the window is there while it is awaited.
    void whenWindowIsThere(std::function<void()> work);

    // What the interfaces do, in the window.
    void bringForward(const QVariantMap &platformData = {});
    void showWord(const QString &word, bool reverse, const QVariantMap &platformData = {});

    // Every question restarts the wait of a hidden copy.
    void noteQuestion();
    std::chrono::milliseconds idleTime() const { return m_idle.intervalAsDuration(); }

    // An action of org.freedesktop.Application without a parameter that another part of the program
    // answers (a desktop entry's action, which a D-Bus activatable entry calls by its name).
    using Action = std::function<void(const QVariantMap &platformData)>;
    void addAction(const QString &name, Action action) { m_actions.insert(name, std::move(action)); }
    const Action *action(const QString &name) const
    {
        const auto found = m_actions.constFind(name);
        return found == m_actions.constEnd() ? nullptr : &*found;
    }

    DictionaryCore &core() { return m_core; }

signals:
    // A hidden copy went its idle time without a question; the program leaves on it.
    void idleTimeElapsed();

private:
    DictionaryCore &m_core;
    DesktopWindow *m_window;
    bool m_awaitingWindow = false;
    std::vector<std::function<void()>> m_held;
    QDBusConnection m_bus;
    QString m_busName;
    QTimer m_idle;
    QList<QObject *> m_objects;
    QHash<QString, Action> m_actions;
};

// Asks the copy that holds busName to do what options ask (come forward, show a word); true when it
// answered, so that this start has nothing more to do. False without a session bus, when no copy holds
// the name, or when the holder does not answer.
bool handToRunningCopy(QDBusConnection bus, const QString &busName, const StartOptions &options);
