#include "desktop/desktop_service.h"

#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>

#include "core/dictionary_core.h"

// One match of KRunner's Match: id, text, icon name, type, relevance, properties.
struct RunnerMatch
{
    QString id;
    QString text;
    QString iconName;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(RunnerMatch)

// One action KRunner offers on a match: id, text, icon name.
struct RunnerAction
{
    QString id;
    QString text;
    QString iconName;
};
Q_DECLARE_METATYPE(RunnerAction)

QDBusArgument &operator<<(QDBusArgument &argument, const RunnerMatch &match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RunnerMatch &match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const RunnerAction &action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RunnerAction &action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

using RunnerMatches = QList<RunnerMatch>;
using RunnerActions = QList<RunnerAction>;
using ResultMetas = QList<QVariantMap>;
Q_DECLARE_METATYPE(RunnerMatches)
Q_DECLARE_METATYPE(RunnerActions)

namespace {

const QString kIconName = QStringLiteral("vuvedida");
const QString kCopyAction = QStringLiteral("copy");

// org.freedesktop.Application, as GApplication programs and desktop launchers call it.
class ApplicationObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationObject(DesktopService *service)
        : m_service(service)
    {
    }

public slots:
    void Activate(const QVariantMap &platformData)
    {
        m_service->noteQuestion();
        m_service->bringForward(platformData);
    }
    // The program opens no documents of its own: it comes forward, as for Activate.
    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        Q_UNUSED(uris);
        m_service->noteQuestion();
        m_service->bringForward(platformData);
    }
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
    {
        m_service->noteQuestion();
        if (const DesktopService::Action *action = m_service->action(name); action && parameter.isEmpty()) {
            m_service->whenWindowIsThere([action = *action, platformData] { action(platformData); });
            return;
        }
        const bool reverse = name == kReverseLookupAction;
        QVariant word = parameter.value(0);
        if (word.userType() == qMetaTypeId<QDBusVariant>())
            word = word.value<QDBusVariant>().variant();
        if ((name != kLookupAction && !reverse) || parameter.size() != 1
            || word.userType() != QMetaType::QString) {
            sendErrorReply(QDBusError::InvalidArgs,
                QStringLiteral("Neznámá akce %1; program zná %2 a %3, každou se slovem.")
                    .arg(name, kLookupAction, kReverseLookupAction));
            return;
        }
        m_service->showWord(word.toString(), reverse, platformData);
    }

private:
    DesktopService *m_service;
};

QVariantMap resultMeta(const DesktopSearch::Result &result)
{
    return { { QStringLiteral("id"), result.id }, { QStringLiteral("name"), result.word },
        { QStringLiteral("description"), result.translation }, { QStringLiteral("gicon"), kIconName } };
}

// GNOME Shell's search provider, version 2.
class SearchProviderObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
public:
    explicit SearchProviderObject(DesktopService *service)
        : m_service(service)
    {
    }

public slots:
    QStringList GetInitialResultSet(const QStringList &terms) { return idsFor(terms); }
    QStringList GetSubsearchResultSet(const QStringList &previousResults, const QStringList &terms)
    {
        Q_UNUSED(previousResults);
        return idsFor(terms);
    }
    ResultMetas GetResultMetas(const QStringList &identifiers)
    {
        m_service->noteQuestion();
        ResultMetas metas;
        for (const DesktopSearch::Result &result : m_service->core().resultsFor(identifiers))
            metas.append(resultMeta(result));
        return metas;
    }
    void ActivateResult(const QString &identifier, const QStringList &terms, uint timestamp)
    {
        Q_UNUSED(terms);
        Q_UNUSED(timestamp);
        m_service->noteQuestion();
        if (const std::optional<DesktopSearch::Result> result = m_service->core().resultFor(identifier))
            m_service->showWord(result->word, result->reverse);
        else
            m_service->bringForward();
    }
    // The search goes on in the program: the whole text as it was typed, in the pane of the direction
    // whose word the overview listed first.
    void LaunchSearch(const QStringList &terms, uint timestamp)
    {
        Q_UNUSED(timestamp);
        m_service->noteQuestion();
        const QString text = terms.join(QLatin1Char(' ')).trimmed();
        if (text.isEmpty()) {
            m_service->bringForward();
            return;
        }
        const std::vector<DesktopSearch::Result> results = m_service->core().search(terms);
        m_service->showWord(text, !results.empty() && results.front().reverse);
    }

private:
    QStringList idsFor(const QStringList &terms)
    {
        m_service->noteQuestion();
        QStringList ids;
        for (const DesktopSearch::Result &result : m_service->core().search(terms))
            ids.append(result.id);
        return ids;
    }

    DesktopService *m_service;
};

// KRunner's D-Bus runner (org.kde.krunner1).
class RunnerObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")
public:
    explicit RunnerObject(DesktopService *service)
        : m_service(service)
    {
    }

    // KRunner's match types.
    static constexpr int kPossibleMatch = 20;
    static constexpr int kExactMatch = 100;

public slots:
    RunnerActions Actions()
    {
        m_service->noteQuestion();
        return { { kCopyAction, QStringLiteral("Kopírovat"), QStringLiteral("edit-copy") } };
    }
    RunnerMatches Match(const QString &query)
    {
        m_service->noteQuestion();
        RunnerMatches matches;
        const std::vector<DesktopSearch::Result> results = m_service->core().search({ query });
        for (size_t rank = 0; rank < results.size(); ++rank) {
            const DesktopSearch::Result &result = results[rank];
            // Earlier results rank higher, the exact ones above the rest, the suggestions below both.
            const double relevance = (result.exact              ? 1.0
                                             : result.suggested ? 0.6
                                                                : 0.8)
                - 0.01 * double(rank);
            matches.append(
                { result.id, result.word, kIconName, result.exact ? kExactMatch : kPossibleMatch, relevance,
                    { { QStringLiteral("subtext"), result.translation },
                        { QStringLiteral("category"), QStringLiteral("Vuvedida Vizadoz") } } });
        }
        return matches;
    }
    void Run(const QString &matchId, const QString &actionId)
    {
        m_service->noteQuestion();
        const std::optional<DesktopSearch::Result> result = m_service->core().resultFor(matchId);
        if (!result) {
            m_service->bringForward();
            return;
        }
        if (actionId == kCopyAction) {
            // As "Kopírovat" on a result label of the main window.
            QGuiApplication::clipboard()->setText(result->word + QStringLiteral(" - ") + result->translation);
            return;
        }
        m_service->showWord(result->word, result->reverse);
    }

private:
    DesktopService *m_service;
};

void registerBusTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<RunnerMatch>();
        qDBusRegisterMetaType<RunnerMatches>();
        qDBusRegisterMetaType<RunnerAction>();
        qDBusRegisterMetaType<RunnerActions>();
        qDBusRegisterMetaType<ResultMetas>();
        return true;
    }();
    Q_UNUSED(registered);
}

// What a start passes on for the window manager to let the running copy's window come forward.
QVariantMap startupPlatformData()
{
    QVariantMap data;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        data.insert(QStringLiteral("activation-token"), QString::fromUtf8(token));
    const QByteArray startup = qgetenv("DESKTOP_STARTUP_ID");
    if (!startup.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), QString::fromUtf8(startup));
    return data;
}

} // namespace

DesktopService::DesktopService(DictionaryCore &core, DesktopWindow *window, QDBusConnection bus,
    bool hiddenStart, std::chrono::milliseconds idleTime, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_window(window)
    , m_bus(std::move(bus))
{
    registerBusTypes();
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTime);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // A window shown meanwhile, or a box still open, keeps the program.
        if (!m_window || !m_window->keepsProgramRunning())
            emit idleTimeElapsed();
    });
    if (hiddenStart)
        m_idle.start();
}

DesktopService::~DesktopService()
{
    if (!m_busName.isEmpty())
        m_bus.unregisterService(m_busName);
    for (const QString &path : { kApplicationPath, kSearchProviderPath, kRunnerPath })
        m_bus.unregisterObject(path);
    qDeleteAll(m_objects);
}

bool DesktopService::publish(const QString &busName)
{
    if (!m_bus.isConnected())
        return false;
    const auto put = [this](const QString &path, QObject *object) {
        m_objects.append(object);
        m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots);
    };
    put(kApplicationPath, new ApplicationObject(this));
    if (busName == kApplicationId) {
        put(kSearchProviderPath, new SearchProviderObject(this));
        put(kRunnerPath, new RunnerObject(this));
    }
    // Taken only once the objects answer, so that a question queued for the name finds them.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = m_bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_busName = busName;
        return true;
    }
    for (const QString &path : { kApplicationPath, kSearchProviderPath, kRunnerPath })
        m_bus.unregisterObject(path);
    qDeleteAll(m_objects);
    m_objects.clear();
    return false;
}

void DesktopService::noteQuestion()
{
    if (m_idle.isActive())
        m_idle.start();
}

void DesktopService::setWindow(DesktopWindow *window)
{
    m_window = window;
    m_awaitingWindow = false;
    const std::vector<std::function<void()>> held = std::move(m_held);
    m_held.clear();
    for (const std::function<void()> &work : held)
        work();
}

void DesktopService::whenWindowIsThere(std::function<void()> work)
{
    if (m_awaitingWindow)
        m_held.push_back(std::move(work));
    else
        work();
}

void DesktopService::bringForward(const QVariantMap &platformData)
{
    if (m_awaitingWindow) {
        m_held.push_back([this, platformData] { bringForward(platformData); });
        return;
    }
    // Qt lets a window take the focus on Wayland with the token that the starting side was given.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (!m_window)
        return;
    m_idle.stop();
    m_window->bringForward();
}

void DesktopService::showWord(const QString &word, bool reverse, const QVariantMap &platformData)
{
    if (m_awaitingWindow) {
        m_held.push_back([this, word, reverse, platformData] { showWord(word, reverse, platformData); });
        return;
    }
    if (!m_window)
        return;
    m_window->showWord(word, reverse ? LookupDirection::RudlecToCzech : LookupDirection::CzechToRudlec);
    bringForward(platformData);
}

bool handToRunningCopy(QDBusConnection bus, const QString &busName, const StartOptions &options)
{
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(busName).value())
        return false;
    QDBusMessage call;
    if (options.hasWord) {
        call = QDBusMessage::createMethodCall(busName, kApplicationPath,
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        call << (options.reverse ? kReverseLookupAction : kLookupAction)
             << QVariantList { QVariant::fromValue(QDBusVariant(options.word)) } << startupPlatformData();
    } else {
        call = QDBusMessage::createMethodCall(busName, kApplicationPath,
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        call << startupPlatformData();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

#include "desktop_service.moc"
