#!/usr/bin/python3
"""GIO's D-Bus message codec as an oracle for ours.

  gio_orakel.py erzeuge      one hex blob per line, made by GIO
  gio_orakel.py lies HEX     GIO's reading of a blob: header fields, then the body"""

import sys

from gi.repository import Gio, GLib

LE = Gio.DBusMessageByteOrder.LITTLE_ENDIAN


def blob(m, serial):
    m.set_serial(serial)
    m.set_byte_order(LE)
    return bytes(m.to_blob(Gio.DBusCapabilityFlags.NONE)).hex()


def erzeuge():
    m = Gio.DBusMessage.new_method_call("org.zerant.Ziel", "/org/zerant/Objekt", "org.zerant.Schnittstelle", "Rufe")
    m.set_body(GLib.Variant("(yqxtdsogaya{sv}(ii)v)", (
        200, 65535, -5, 2 ** 63, 0.25, "grüß", "/a/b", "a{sv}", b"\x00\x01\x02",
        {"eins": GLib.Variant("i", 1), "zwei": GLib.Variant("as", ["x", "yz"])}, (-1, 7),
        GLib.Variant("(bn)", (True, -2)))))
    print(blob(m, 11))
    s = Gio.DBusMessage.new_signal("/org/zerant/Objekt", "org.zerant.Schnittstelle", "Zeichen")
    s.set_body(GLib.Variant("(aa{ss}ad)", ([{"k": "v"}, {}], [1.5, -0.0])))
    print(blob(s, 12))
    aufruf = Gio.DBusMessage.new_method_call("a.b", "/", None, "M")
    aufruf.set_serial(11)
    print(blob(aufruf.new_method_error_literal("org.zerant.Fehler", "kaputt"), 13))


def lies(hexblob):
    m = Gio.DBusMessage.new_from_blob(bytes.fromhex(hexblob), Gio.DBusCapabilityFlags.NONE)
    print(int(m.get_message_type()), m.get_serial(), m.get_reply_serial(), m.get_path(), m.get_interface(),
          m.get_member(), m.get_error_name(), m.get_destination(), m.get_sender(), m.get_signature())
    body = m.get_body()
    print(body.print_(True) if body is not None else "()")


if sys.argv[1] == "erzeuge":
    erzeuge()
else:
    lies(sys.argv[2])
