#!/usr/bin/python3
"""A stand-in Secret Service on a private bus of its own, for the paths a real
keyring cannot be made to take: prompts that are answered or dismissed,
locked items, empty answers, a failing or silent OpenSession.

Usage: secret_attrappe.py MODE LOGFILE
Starts dbus-daemon, claims org.freedesktop.secrets, prints the bus address on
one line of standard output and serves until standard input closes (or
SIGTERM), then stops its bus. Every call is appended
to LOGFILE as one line: member, then the arguments."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MODE, LOG = sys.argv[1], sys.argv[2]
SERVICE = "org.freedesktop.Secret.Service"
PROMPT = "org.freedesktop.Secret.Prompt"


def log(*parts):
    with open(LOG, "a", encoding="utf-8") as f:
        f.write(" ".join(str(p) for p in parts) + "\n")


def start_bus(folder):
    conf = os.path.join(folder, "bus.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path={folder}/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>""")
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork", "--nopidfile",
                               "--print-address"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return daemon, daemon.stdout.readline().strip()


class Prompt(dbus.service.Object):
    def __init__(self, conn, path, dismissed, result):
        super().__init__(conn, path)
        self.dismissed, self.result = dismissed, result

    @dbus.service.signal(PROMPT, signature="bv")
    def Completed(self, dismissed, result):
        pass

    @dbus.service.method(PROMPT, in_signature="s", out_signature="", sender_keyword="sender")
    def Prompt(self, window, sender):
        log("Prompt", self._object_path)
        # Before the reply, so the client finds the signals already queued:
        # a forged answer from another connection, a signal for another
        # prompt, then the real one.
        forged = dbus.lowlevel.SignalMessage(self._object_path, PROMPT, "Completed")
        forged.set_destination(sender)
        forged.append(False, dbus.Array(["/i/gefaelscht"], signature="o", variant_level=1), signature="bv")
        stranger.send_message(forged)
        stranger.flush()
        other = dbus.lowlevel.SignalMessage("/p/anders", PROMPT, "Completed")
        other.append(False, dbus.Array(["/i/anders"], signature="o", variant_level=1), signature="bv")
        conn.send_message(other)
        self.Completed(self.dismissed, self.result)


class Service(dbus.service.Object):
    def __init__(self, conn):
        super().__init__(conn, "/org/freedesktop/secrets")
        dismissed = MODE == "abgelehnt"
        result = dbus.String("", variant_level=1) if dismissed else \
            dbus.Array(["/i/1"], signature="o", variant_level=1)
        self.prompts = [Prompt(conn, "/p/1", dismissed, result), Prompt(conn, "/p/3", dismissed, result)]

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo", async_callbacks=("ok", "err"))
    def OpenSession(self, algorithm, value, ok, err):
        log("OpenSession", algorithm, repr(str(value)))
        if MODE == "sitzungsfehler":
            err(dbus.DBusException("kaputt", name="org.freedesktop.DBus.Error.NotSupported"))
        elif MODE != "stumm":
            ok(dbus.String("", variant_level=1), dbus.ObjectPath("/s/1"))

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        log("SearchItems", sorted((str(k), str(v)) for k, v in attributes.items()))
        if MODE == "zwei":
            return (["/i/1", "/i/2"], [])
        if MODE == "leer":
            return (["/i/1"], [])
        return (dbus.Array([], signature="o"), ["/i/1"])

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, paths):
        log("Unlock", [str(p) for p in paths])
        if MODE in ("abgelehnt", "bestaetigt"):
            return (dbus.Array([], signature="o"), "/p/1")
        return (dbus.Array([], signature="o"), "/")

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        log("GetSecrets", [str(i) for i in items], session)
        if MODE == "leer":
            return dbus.Dictionary({}, signature="o(oayays)")
        return {items[0]: (session, dbus.ByteArray(b""), dbus.ByteArray(b"geheim" + items[0].encode()),
                           "text/plain")}


class Collection(dbus.service.Object):
    @dbus.service.method("org.freedesktop.Secret.Collection", in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        label = properties["org.freedesktop.Secret.Item.Label"]
        attributes = sorted((str(k), str(v)) for k, v in properties["org.freedesktop.Secret.Item.Attributes"].items())
        log("CreateItem", label, attributes, secret[0], bytes(secret[2]).hex(), secret[3], bool(replace))
        return ("/i/5", "/" if MODE == "direkt" else "/p/3")


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.Secret.Session", in_signature="", out_signature="")
    def Close(self):
        log("Close")


folder = tempfile.mkdtemp(prefix="zt-attrappe.")
daemon, address = start_bus(folder)


def stop(*_):
    daemon.terminate()
    daemon.wait()
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stop)
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
conn = dbus.bus.BusConnection(address)
stranger = dbus.bus.BusConnection(address)
name = dbus.service.BusName("org.freedesktop.secrets", conn)
service = Service(conn)
collection = Collection(conn, "/org/freedesktop/secrets/aliases/default")
session = Session(conn, "/s/1")
print(address, flush=True)
GLib.MainLoop().run()
