#include "popup/popup_service.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <QWindow>

#include "desktop/desktop_service.h"
#include "desktop/start_options.h"
#include "popup/popup_lookup.h"
#include "popup/selection_text.h"

namespace {

// A question that starts the program through the bus waits for its start; a dictionary of a million
// pairs is loaded within that.
constexpr int kAskTimeout = 25000;
// How long a popup that must have the focus before it can read the selection waits for it.
constexpr int kFocusWait = 1000;

// Wayland lets a program read the primary selection only while one of its windows has the keyboard
// focus, and gives a program's own window no popup; X11 lets any client read it at any time.
bool readsAfterFocus()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class PopupObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "cz.velkoran.vuvedida.Popup")
public:
    explicit PopupObject(PopupService *service)
        : m_service(service)
    {
    }

public slots:
    // Answered at once; the popup follows from the event loop, so that the asking command may leave.
    void ShowSelection(const QVariantMap &platformData)
    {
        QTimer::singleShot(
            0, m_service, [service = m_service, platformData] { service->showSelection(platformData); });
    }

private:
    PopupService *m_service;
};

} // namespace

QVariantMap startPlatformData()
{
    QVariantMap data;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        data.insert(QStringLiteral("activation-token"), QString::fromUtf8(token));
    return data;
}

PopupService::PopupService(DesktopService &service, PopupLookup &lookup, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_lookup(lookup)
    , m_bus(QString())
{
    // The desktop entry's action, as a desktop calls it on a D-Bus activatable entry.
    service.addAction(kSelectionAction, [this](const QVariantMap &platformData) {
        QTimer::singleShot(0, this, [this, platformData] { showSelection(platformData); });
    });
}

PopupService::~PopupService()
{
    if (m_object) {
        m_bus.unregisterObject(kPopupPath);
        delete m_object;
    }
    delete m_popup;
}

void PopupService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected() || m_object)
        return;
    m_bus = std::move(bus);
    m_object = new PopupObject(this);
    m_bus.registerObject(kPopupPath, m_object, QDBusConnection::ExportAllSlots);
}

QString PopupService::selectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        const QString selected = clipboard->text(QClipboard::Selection);
        if (!selected.trimmed().isEmpty())
            return selected;
    }
    return clipboard->text(QClipboard::Clipboard);
}

void PopupService::answerInto(LookupPopup *popup)
{
    popup->setAnswer(answerSelection(selectedText(), m_lookup));
}

void PopupService::showSelection(const QVariantMap &platformData)
{
    if (m_service.isAwaitingWindow()) {
        m_service.whenWindowIsThere([this, platformData] { showSelection(platformData); });
        return;
    }
    m_service.noteQuestion();
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (m_popup)
        m_popup->close();
    const bool afterFocus = readsAfterFocus();
    auto *popup = new LookupPopup();
    m_popup = popup;
    m_openedWindow = false;
    connect(popup, &LookupPopup::openRequested, this, [this](const QString &word, PopupLookup::Side side) {
        m_openedWindow = true;
        if (word.isEmpty())
            m_service.bringForward();
        else
            m_service.showWord(word, side == PopupLookup::Side::Rudlec);
    });
    // A hidden copy leaves after a while without questions; not while its popup is being read.
    auto *keepAlive = new QTimer(popup);
    keepAlive->setInterval(m_service.idleTime() / 4);
    connect(keepAlive, &QTimer::timeout, this, [this] { m_service.noteQuestion(); });
    keepAlive->start();
    connect(popup, &LookupPopup::closed, this, [this, popup, keepAlive] {
        keepAlive->stop();
        m_service.noteQuestion();
        if (m_popup == popup)
            emit popupClosed(m_openedWindow);
    });
    if (!afterFocus) {
        answerInto(popup);
        popup->showNearPointer();
        return;
    }
    popup->showNearPointer();
    // Read once the window has the focus, or after a while without it (the clipboard is read then).
    auto answered = std::make_shared<bool>(false);
    const auto answer = [this, popup, answered] {
        if (*answered)
            return;
        *answered = true;
        answerInto(popup);
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, popup, [popup, answer](QWindow *window) {
        if (window && window == popup->windowHandle())
            answer();
    });
    QTimer::singleShot(kFocusWait, popup, answer);
}

bool askCopyForPopup(QDBusConnection bus, const QString &busName, bool startable)
{
    if (!bus.isConnected())
        return false;
    if (!startable && !bus.interface()->isServiceRegistered(busName).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName, kPopupPath, kPopupInterface, QStringLiteral("ShowSelection"));
    call.setAutoStartService(startable);
    call << startPlatformData();
    return bus.call(call, QDBus::Block, kAskTimeout).type() == QDBusMessage::ReplyMessage;
}

#include "popup_service.moc"
