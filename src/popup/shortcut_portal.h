#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

// The desktop's global shortcuts portal (org.freedesktop.portal.GlobalShortcuts, as KDE Plasma 5.27 and
// later and other desktops offer it): a session of this program's, one shortcut bound in it with a
// suggested key, and its activations. The desktop asks the user which key to take (or takes the one
// bound before); nothing is grabbed by the program itself. The session lasts as long as this
// connection, so the shortcut works while the process that bound it runs.
class ShortcutPortal : public QObject
{
    Q_OBJECT
public:
    static const QString kShortcutId;
    // The suggestion, in the notation that the portal takes (XDG shortcuts).
    static const QString kPreferredTrigger;
    // The same, as the help page names it.
    static const QString kShownTrigger;

    explicit ShortcutPortal(QDBusConnection bus, QObject *parent = nullptr);

    // Whether the session bus has the portal with the global shortcuts interface.
    bool isAvailable();
    // Creates the session and binds the shortcut; bound() or failed() follows.
    void bind();

signals:
    // The desktop bound the shortcut; trigger is the key as the desktop describes it (it may be empty
    // when the user left it without one).
    void bound(const QString &trigger);
    void failed(const QString &reason);
    // The shortcut was pressed; activationToken, where the portal gives one, lets a window take the focus.
    void activated(const QString &activationToken);

private slots:
    // The portal's Request::Response to CreateSession and to BindShortcuts, and its Activated signal.
    // QtDBus connects a bus signal only to a slot named by its signature.
    void sessionCreated(uint response, const QVariantMap &results);
    void shortcutsBound(uint response, const QVariantMap &results);
    void shortcutActivated(
        const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);

private:
    // The path of the request that a call with this token makes, which the Response comes from.
    QString requestPath(const QString &token) const;
    bool listen(const QString &path, const char *slot);
    void fail(const QString &reason);

    QDBusConnection m_bus;
    QString m_session;
    QString m_requestPath;
};

// `vuvedida --bind-shortcut`: binds the shortcut, then runs without a window until it is ended, starting
// `vuvedida --selection` at each press. Exits with 1 and says in Czech how to bind the command in the
// desktop's keyboard settings where there is no portal.
int runShortcutCommand(char *programName);
