/*
 * Binds one global shortcut through the desktop portal and runs the command that serves it. Each
 * portal call is answered twice: the method reply only tells that the call was accepted, and the
 * result comes later as a Response signal on a request path worked out beforehand. So control runs
 * from bind() to sessionCreated(), which asks for the shortcut, and on to shortcutsBound(), which
 * reports the key; after that shortcutActivated() passes on the presses. m_session, set by the
 * first answer, ties the later steps together, and the event loop must run for the signals to
 * arrive.
 */
#include "popup/shortcut_portal.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

// Sent with the binding, then compared with the ids that come back in the portal's answer and in
// each activation.
const QString ShortcutPortal::kShortcutId = QStringLiteral("lookup-selection");
const QString ShortcutPortal::kPreferredTrigger = QStringLiteral("CTRL+ALT+l");
const QString ShortcutPortal::kShownTrigger = QStringLiteral("Ctrl+Alt+L");

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut as the portal takes and gives them: its id and its properties (a(sa{sv})).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

} // namespace

// Q_DECLARE_METATYPE has to stand outside any namespace, which is why the unnamed one is closed
// here and opened again below.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {

// The fields go out in the order of the D-Bus structure, id before properties; operator>> must
// read them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// A token becomes the last element of an object path, where D-Bus allows only ASCII letters,
// digits and underscores.
QString newToken()
{
    return QStringLiteral("vuvedida%1").arg(QRandomGenerator::global()->generate());
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Flushed at once because the command goes on running: into a pipe or a file the text would
    // otherwise wait in the buffer.
    std::fflush(stream);
}

QString bindByHandText()
{
    return QStringLiteral(
        "Klávesovou zkratku přiřaďte v nastavení klávesnice svého prostředí příkazu\n"
        "  vuvedida --selection\n"
        "(GNOME: Nastavení > Klávesnice > Klávesové zkratky > Vlastní zkratky > Přidat, navrhujeme %1).\n")
        .arg(ShortcutPortal::kShownTrigger);
}

} // namespace

Q_DECLARE_METATYPE(QList<PortalShortcut>)

ShortcutPortal::ShortcutPortal(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // QtDBus can marshal its own types only once they are registered, so this comes before the
    // list is sent in sessionCreated().
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

bool ShortcutPortal::isAvailable()
{
    if (!m_bus.isConnected())
        return false;
    // The version itself is not looked at: a reply of any value shows that the interface is there,
    // an error that it is not.
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kShortcutsInterface << QStringLiteral("version");
    // The portal is started by the bus on the first question.
    return m_bus.call(get, QDBus::Block, 25000).type() == QDBusMessage::ReplyMessage;
}

// The portal builds this path from the caller's unique bus name, without its colon and with
// underscores for dots: ":1.42" and the token "vuvedida7" give ".../request/1_42/vuvedida7".
QString ShortcutPortal::requestPath(const QString &token) const
{
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool ShortcutPortal::listen(const QString &path, const char *slot)
{
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(
            kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this, nullptr);
    m_requestPath = path;
    // Tied to the one path, so that slot gets the answer to this call and not to another request.
    return m_bus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this, slot);
}

void ShortcutPortal::fail(const QString &reason)
{
    emit failed(reason);
}

void ShortcutPortal::bind()
{
    const QString token = newToken();
    // Listened to before the call, so that an answer that comes at once is not missed.
    listen(requestPath(token), SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("CreateSession"));
    // Two separate tokens: the first names the request, whose path is already listened to, the
    // second the session to be created.
    call << QVariantMap { { QStringLiteral("handle_token"), token },
        { QStringLiteral("session_handle_token"), newToken() } };
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        fail(QStringLiteral("Portál nezaložil relaci pro klávesové zkratky: %1").arg(reply.errorMessage()));
}

void ShortcutPortal::sessionCreated(uint response, const QVariantMap &results)
{
    // The handle is taken as a string or as an object path, whichever type the portal sends.
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty())
        m_session = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
    // Response 0 means success; a success without a handle is refused too, as nothing could be
    // bound in it.
    if (response != 0 || m_session.isEmpty()) {
        fail(QStringLiteral("Portál relaci pro klávesové zkratky odmítl (odpověď %1).").arg(response));
        return;
    }
    // Connected before the binding is asked for, so that a press right after it is not lost.
    m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
        SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    const QString token = newToken();
    listen(requestPath(token), SLOT(shortcutsBound(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("BindShortcuts"));
    const QList<PortalShortcut> shortcuts { { kShortcutId,
        { { QStringLiteral("description"), QStringLiteral("Přeložit vybrané slovo (Vuvedida Vizadoz)") },
            { QStringLiteral("preferred_trigger"), kPreferredTrigger } } } };
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap { { QStringLiteral("handle_token"), token } };
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        fail(QStringLiteral("Portál klávesovou zkratku nepřiřadil: %1").arg(reply.errorMessage()));
}

void ShortcutPortal::shortcutsBound(uint response, const QVariantMap &results)
{
    // 1 means that the user cancelled and gets its own message; any other number, such as 2, is
    // shown in the text.
    if (response != 0) {
        fail(response == 1
                ? QStringLiteral("Přiřazení klávesové zkratky bylo zrušeno.")
                : QStringLiteral("Portál klávesovou zkratku nepřiřadil (odpověď %1).").arg(response));
        return;
    }
    QList<PortalShortcut> shortcuts;
    const QVariant given = results.value(QStringLiteral("shortcuts"));
    // QtDBus hands a nested structure over still marshalled, to be read out by operator>>. Without
    // the entry the list stays empty and the call to fail() at the end is reached.
    if (given.canConvert<QDBusArgument>())
        given.value<QDBusArgument>() >> shortcuts;
    for (const PortalShortcut &shortcut : shortcuts) {
        if (shortcut.id == kShortcutId) {
            emit bound(shortcut.properties.value(QStringLiteral("trigger_description")).toString());
            return;
        }
    }
    fail(QStringLiteral("Portál zkratku pro vybrané slovo nepřiřadil."));
}

void ShortcutPortal::shortcutActivated(
    const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options)
{
    Q_UNUSED(timestamp);
    // The signal is connected by path and interface alone, so the session and the id are checked
    // here.
    if (session.path() != m_session || id != kShortcutId)
        return;
    emit activated(options.value(QStringLiteral("activation_token")).toString());
}

int runShortcutCommand(char *programName)
{
    // QCoreApplication keeps a reference to argc and uses argv as long as it lives, so both are
    // static. Only the program name is passed on, which keeps the command's own option from Qt.
    static int qtArgc = 1;
    static char *qtArgv[] = { programName, nullptr };
    QCoreApplication application(qtArgc, qtArgv);
    ShortcutPortal portal(QDBusConnection::sessionBus());
    if (!portal.isAvailable()) {
        print(stderr,
            QStringLiteral("vuvedida: prostředí nenabízí portál pro globální klávesové zkratky (%1).\n")
                    .arg(kShortcutsInterface)
                + bindByHandText());
        return 1;
    }
    // The link leads to the running executable, so a press starts this same program wherever it
    // lies, without a search of PATH.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QObject::connect(&portal, &ShortcutPortal::bound, &application, [](const QString &trigger) {
        print(stdout,
            QStringLiteral("Klávesová zkratka pro překlad vybraného slova: %1\n"
                           "Platí, dokud tento příkaz běží (ukončíte ho Ctrl+C).\n")
                .arg(trigger.isEmpty() ? QStringLiteral("zatím žádná (přiřaďte ji v nastavení prostředí)")
                                       : trigger));
    });
    // Handles a failure at any step: the reason is printed with the way to bind the key by hand,
    // and the command ends with 1.
    QObject::connect(&portal, &ShortcutPortal::failed, &application, [&application](const QString &reason) {
        print(stderr, QStringLiteral("vuvedida: %1\n").arg(reason) + bindByHandText());
        application.exit(1);
    });
    QObject::connect(&portal, &ShortcutPortal::activated, &application, [program](const QString &token) {
        // The command a desktop's own shortcut would run, in this folder, with the focus the portal
        // lets it take.
        QProcess process;
        process.setProgram(program);
        process.setArguments({ QStringLiteral("--selection") });
        // The started command reads the token from this variable and sends it on with its
        // question; without a token it inherits the environment unchanged.
        if (!token.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
            process.setProcessEnvironment(environment);
        }
        // Detached because process is destroyed when this handler returns, and a QProcess kills a
        // child that it still runs.
        process.startDetached();
    });
    // Queued until the loop runs: bind() can fail before it returns, and an exit() called before
    // exec() would have no effect.
    QTimer::singleShot(0, &portal, &ShortcutPortal::bind);
    return application.exec();
}
