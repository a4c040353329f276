#!/usr/bin/python3
"""Test side of the tray: owns org.kde.StatusNotifierWatcher on the bus
given and logs, one line each, every item registered ("register NAME SENDER")
and every item or menu signal it hears ("signal MEMBER PATH SENDER"). With
"host" it also plays the tray host: for each item registered it reads all
item properties and the menu layout and logs them ("title ...", "layout ...").
With "monitor" it owns no watcher name but plays the status icon monitor a
real watcher waits for, and logs each status icon that appears with its
tool tip ("icon NAME TOOLTIP").

  sni_waechter.py ADRESSE PROTOKOLL BEREIT [host|monitor]
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WAECHTER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENUE = "com.canonical.dbusmenu"


def text(wert):
    if isinstance(wert, dbus.Boolean):
        return "true" if wert else "false"
    if isinstance(wert, (dbus.Byte, dbus.UInt32, dbus.Int32, int)):
        return str(int(wert))
    if isinstance(wert, dbus.Dictionary):
        return "{" + ",".join("%s=%s" % (k, text(wert[k])) for k in sorted(wert)) + "}"
    if isinstance(wert, (dbus.Struct, tuple)):
        return "(" + ",".join(text(w) for w in wert) + ")"
    if isinstance(wert, (dbus.Array, list)):
        return "[" + ",".join(text(w) for w in wert) + "]"
    return "'" + str(wert) + "'"


class Waechter(dbus.service.Object):
    def __init__(self, bus, protokoll, host):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.protokoll = protokoll
        self.host = host
        for schnittstelle in (ITEM, MENUE):
            bus.add_signal_receiver(self.signal, dbus_interface=schnittstelle, member_keyword="mitglied",
                                    path_keyword="pfad", sender_keyword="absender")

    def schreibe(self, zeile):
        with open(self.protokoll, "a", encoding="utf-8") as f:
            f.write(zeile + "\n")

    def signal(self, *argumente, mitglied=None, pfad=None, absender=None):
        self.schreibe("signal %s %s %s" % (mitglied, pfad, absender))

    @dbus.service.method(WAECHTER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, name, sender=None):
        self.schreibe("register %s %s" % (name, sender))
        if self.host:
            GLib.idle_add(self.lies, str(name))

    def lies(self, name):
        # Addressed to the name registered, as tray hosts do.
        item = self.bus.get_object(name, "/StatusNotifierItem", introspect=False, follow_name_owner_changes=True)
        werte = item.GetAll(ITEM, dbus_interface="org.freedesktop.DBus.Properties")
        self.schreibe("title %s tooltip %s menu %s pixmaps %d" % (
            text(werte["Title"]), text(werte["ToolTip"][2]), str(werte["Menu"]), len(werte["IconPixmap"])))
        menue = self.bus.get_object(name, str(werte["Menu"]), introspect=False, follow_name_owner_changes=True)
        revision, layout = menue.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENUE)
        self.schreibe("layout %d %s" % (revision, text(layout)))
        return False


class Monitor:
    def __init__(self, bus, protokoll):
        self.bus = bus
        self.protokoll = protokoll
        bus.add_signal_receiver(self.besitzer, signal_name="NameOwnerChanged", dbus_interface="org.freedesktop.DBus")

    def besitzer(self, name, alt, neu):
        if name.startswith("org.x.StatusIcon.") and neu:
            GLib.timeout_add(200, self.lies, str(name))

    def lies(self, name):
        symbol = self.bus.get_object(name, "/org/x/StatusIcon/Icon")
        tipp = symbol.Get("org.x.StatusIcon", "TooltipText", dbus_interface="org.freedesktop.DBus.Properties")
        with open(self.protokoll, "a", encoding="utf-8") as f:
            f.write("icon %s %s\n" % (name, tipp))
        return False


def main():
    adresse, protokoll, bereit = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(adresse)
    if len(sys.argv) > 4 and sys.argv[4] == "monitor":
        Monitor(bus, protokoll)
        name = dbus.service.BusName("org.x.StatusIconMonitor.test_0", bus)
        with open(bereit, "w", encoding="utf-8") as f:
            f.write(str(name.get_name()))
        GLib.MainLoop().run()
        return
    Waechter(bus, protokoll, len(sys.argv) > 4 and sys.argv[4] == "host")
    name = dbus.service.BusName(WAECHTER, bus, do_not_queue=True)
    with open(bereit, "w", encoding="utf-8") as f:
        f.write(str(name.get_name()))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
