#!/usr/bin/python3
"""Test side of the desktop file chooser: owns org.freedesktop.portal.Desktop
on the bus given, answers OpenFile and SaveFile the way the dialog's title
asks, and logs every call with its options, one line each.

Titles: "wahl" answers code 0 with the URIs after "wahl:" (comma separated),
"abbruch" code 1, "fehler" code 2, "verweigere" a D-Bus error, "woanders"
files the request under another path, "warte" never answers, "gefaelscht"
answers like "wahl" after another connection forged a Response with
/tmp/boese.pst on the predicted path, once before the call's reply and once
after it, each sent to the caller and to everyone.

  portal_dienst.py ADRESSE PROTOKOLL BEREIT
"""

import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

DIENST = "org.freedesktop.portal.Desktop"
PFAD = "/org/freedesktop/portal/desktop"
WAHL = "org.freedesktop.portal.FileChooser"
ANFRAGE = "org.freedesktop.portal.Request"


def text(wert):
    """A fixed text form: dictionaries sorted, byte arrays as their text."""
    if isinstance(wert, dbus.Boolean):
        return "true" if wert else "false"
    if isinstance(wert, (dbus.Byte, dbus.UInt32, dbus.Int32, int)):
        return str(int(wert))
    if isinstance(wert, dbus.Dictionary):
        return "{" + ",".join("%s=%s" % (k, text(wert[k])) for k in sorted(wert)) + "}"
    if isinstance(wert, dbus.Array) and wert.signature == "y":
        return "b'" + bytes(int(b) for b in wert).decode("utf-8", "replace").replace("\0", "\\0") + "'"
    if isinstance(wert, dbus.Struct):
        return "(" + ",".join(text(w) for w in wert) + ")"
    if isinstance(wert, (dbus.Array, list)):
        return "[" + ",".join(text(w) for w in wert) + "]"
    return "'" + str(wert) + "'"


class Portal(dbus.service.Object):
    def __init__(self, bus, faelscher, protokoll):
        super().__init__(bus, PFAD)
        self.bus = bus
        self.faelscher = faelscher
        self.protokoll = protokoll
        self.anders = 0

    def schreibe(self, zeile):
        with open(self.protokoll, "a", encoding="utf-8") as f:
            f.write(zeile + "\n")

    def frage(self, methode, sender, eltern, titel, optionen):
        self.schreibe("%s eltern=%s titel=%s optionen=%s" % (methode, text(eltern), text(titel), text(optionen)))
        if titel == "verweigere":
            raise dbus.exceptions.DBusException("Kein Dialog.", name="org.freedesktop.portal.Error.Failed")
        token = str(optionen.get("handle_token", "t"))
        pfad = "%s/request/%s/%s" % (PFAD, sender[1:].replace(".", "_"), token)
        if titel.startswith("woanders"):
            self.anders += 1
            pfad = "%s/request/anders/%d" % (PFAD, self.anders)
        if titel.startswith("gefaelscht"):
            self.faelsche(pfad, sender)
            GLib.timeout_add(5, self.faelsche, pfad, sender)
        if not titel.startswith("warte"):
            GLib.timeout_add(20, self.antworte, pfad, titel)
        return dbus.ObjectPath(pfad)

    @staticmethod
    def response(pfad, code, uris):
        nachricht = dbus.lowlevel.SignalMessage(pfad, ANFRAGE, "Response")
        nachricht.append(dbus.UInt32(code), dbus.Dictionary({"uris": dbus.Array(uris, signature="s"),
                                                             "choices": dbus.Array([], signature="(ss)")},
                                                            signature="sv"), signature="ua{sv}")
        return nachricht

    def faelsche(self, pfad, ziel):
        gezielt = self.response(pfad, 0, ["file:///tmp/boese.pst"])
        gezielt.set_destination(ziel)
        self.faelscher.send_message(gezielt)
        self.faelscher.send_message(self.response(pfad, 0, ["file:///tmp/boese.pst"]))
        # A round trip: the bus has routed both before the portal goes on.
        self.faelscher.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetId", "", ())
        return False

    def antworte(self, pfad, titel):
        code, uris = 2, []
        if titel.startswith(("wahl", "woanders", "gefaelscht")):
            code = 0
            _, _, liste = titel.partition(":")
            uris = [u for u in liste.split(",") if u]
        elif titel == "abbruch":
            code = 1
        self.bus.send_message(self.response(pfad, code, uris))
        return False

    @dbus.service.method(WAHL, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def OpenFile(self, eltern, titel, optionen, sender=None):
        return self.frage("OpenFile", sender, eltern, titel, optionen)

    @dbus.service.method(WAHL, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def SaveFile(self, eltern, titel, optionen, sender=None):
        return self.frage("SaveFile", sender, eltern, titel, optionen)


class Anfragen(dbus.service.FallbackObject):
    def __init__(self, bus, portal):
        super().__init__(bus, PFAD + "/request")
        self.portal = portal

    @dbus.service.method(ANFRAGE, in_signature="", out_signature="", path_keyword="pfad")
    def Close(self, pfad=None):
        self.portal.schreibe("Close %s" % pfad)


def main():
    adresse, protokoll, bereit = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(adresse)
    portal = Portal(bus, dbus.bus.BusConnection(adresse), protokoll)
    Anfragen(bus, portal)
    name = dbus.service.BusName(DIENST, bus, do_not_queue=True)
    with open(bereit, "w", encoding="utf-8") as f:
        f.write(str(name.get_name()))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
