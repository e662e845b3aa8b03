#!/usr/bin/env python3
"""A stand-in for the desktop's portal on a private session bus: org.freedesktop.portal.Desktop with the
org.freedesktop.portal.GlobalShortcuts interface (version 1, as xdg-desktop-portal publishes it:
CreateSession and BindShortcuts answer through an org.freedesktop.portal.Request object's Response
signal, the shortcuts of a session come back with a trigger_description, a press is the Activated
signal). It binds what it is asked to as the user would accept the suggestion, and prints one line per
call to stdout. The test presses the bound shortcut by calling Press on cz.velkoran.test.PortalStandIn.

    portal_standin.py
"""
import sys

from gi.repository import Gio, GLib

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="cz.velkoran.test.PortalStandIn">
    <method name="Press">
      <arg type="s" name="shortcut_id" direction="in"/>
    </method>
  </interface>
</node>
"""

PATH = "/org/freedesktop/portal/desktop"
# The key the user takes in the portal's dialog for a suggested trigger, as KDE describes it.
DESCRIBED = {"CTRL+ALT+l": "Ctrl+Alt+L"}

connection = None
sessions = {}  # session path -> {shortcut id: properties}


def say(line):
    print(line, flush=True)


def sender_element(sender):
    return sender[1:].replace(".", "_")


def respond(path, response, results):
    # The portal answers after the method has returned the request's path.
    def emit():
        connection.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (response, results)))
        return False
    GLib.timeout_add(50, emit)


def on_call(conn, sender, path, interface, method, parameters, invocation):
    if interface == "cz.velkoran.test.PortalStandIn" and method == "Press":
        (shortcut_id,) = parameters.unpack()
        for session, shortcuts in sessions.items():
            if shortcut_id in shortcuts:
                conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                 GLib.Variant("(osta{sv})", (session, shortcut_id, GLib.get_real_time(),
                                                             {"activation_token": GLib.Variant("s", "standin")})))
                say(f"Activated {shortcut_id}")
                invocation.return_value(None)
                return
        invocation.return_dbus_error("cz.velkoran.test.Error", f"nothing bound as {shortcut_id}")
        return
    if method == "CreateSession":
        (options,) = parameters.unpack()
        request = f"/org/freedesktop/portal/desktop/request/{sender_element(sender)}/{options['handle_token']}"
        session = f"/org/freedesktop/portal/desktop/session/{sender_element(sender)}/{options['session_handle_token']}"
        sessions[session] = {}
        say(f"CreateSession {session}")
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond(request, 0, {"session_handle": GLib.Variant("s", session)})
        return
    if method == "BindShortcuts":
        session, shortcuts, parent, options = parameters.unpack()
        request = f"/org/freedesktop/portal/desktop/request/{sender_element(sender)}/{options['handle_token']}"
        if session not in sessions:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such session")
            return
        bound = []
        for shortcut_id, properties in shortcuts:
            sessions[session][shortcut_id] = properties
            trigger = properties.get("preferred_trigger", "")
            say(f"BindShortcuts {shortcut_id} preferred_trigger={trigger} description={properties.get('description', '')}")
            bound.append((shortcut_id, {
                "description": GLib.Variant("s", properties.get("description", "")),
                "trigger_description": GLib.Variant("s", DESCRIBED.get(trigger, trigger)),
            }))
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond(request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        return
    invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get_property(conn, sender, path, interface, name):
    return GLib.Variant("u", 1)


def main():
    global connection
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, on_call, on_get_property, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        say("ready")

    def lost(*_):
        say("lost the portal's name")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                                   acquired, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
