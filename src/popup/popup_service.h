#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "popup/lookup_popup.h"

class DesktopService;
class PopupLookup;

inline const QString kPopupPath = QStringLiteral("/cz/velkoran/vuvedida/Popup");
inline const QString kPopupInterface = QStringLiteral("cz.velkoran.vuvedida.Popup");
// The desktop entry's action that shows the popup (org.freedesktop.Application.ActivateAction).
inline const QString kSelectionAction = QStringLiteral("selection");

// The look-up popup of the copy that holds the dictionary: `vuvedida --selection` asks it over the
// session bus (ShowSelection on kPopupInterface) to read the selection and show what it means. The popup
// is shown by this copy, which has the dictionary at hand and, on Wayland, must hold the keyboard focus
// to read the primary selection; the asking command leaves as soon as it is answered.
class PopupService : public QObject
{
    Q_OBJECT
public:
    PopupService(DesktopService &service, PopupLookup &lookup, QObject *parent = nullptr);
    ~PopupService() override;

    // Puts the popup's object on bus, before the copy takes its name so that a question queued for the
    // name finds it.
    void registerOn(QDBusConnection bus);

    // Reads the selection (the clipboard when nothing is selected), answers it and shows the popup near
    // the pointer. platformData may hold the asking side's "activation-token", which lets the popup take
    // the focus on Wayland. A popup still open is replaced.
    void showSelection(const QVariantMap &platformData = {});

    LookupPopup *popup() const { return m_popup; }

    // The text of the selection, or of the clipboard when nothing (but white space) is selected.
    static QString selectedText();

signals:
    // The popup closed; openedWindow tells whether it opened the main window.
    void popupClosed(bool openedWindow);

private:
    void answerInto(LookupPopup *popup);

    DesktopService &m_service;
    PopupLookup &m_lookup;
    QDBusConnection m_bus;
    QObject *m_object = nullptr;
    QPointer<LookupPopup> m_popup;
    bool m_openedWindow = false;
};

// What the command line's --selection does: asks the copy that holds busName to show the popup, letting
// the session bus start it (hidden) when startable is true and nobody holds the name. True once a copy
// has taken the question; false without a session bus or when no copy answers.
bool askCopyForPopup(QDBusConnection bus, const QString &busName, bool startable);

// What the asking side hands on to the copy that shows the popup: its activation token on Wayland.
QVariantMap startPlatformData();
