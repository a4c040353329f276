#!/usr/bin/python3
# The other client of the clipboard tests: a GTK 3 window on Wayland.
#   lies:          once it has the keyboard, prints the clipboard's text and
#                  its text/html as JSON and ends.
#   kopiere TEXT:  once it has the keyboard, copies TEXT, hides its window
#                  (the keyboard goes back to the other window), prints
#                  "kopiert" and serves until its standard input closes.
#   quelle URIS TEXT: a drag source of a URI list and text; prints
#                  "gescheitert" when the drop was refused, then "ende" with
#                  the action.
#   ziel:          a drop target for a URI list or text, as large as the
#                  output; prints what it got.
# The drag modes print "zeiger X Y" for every pointer motion inside (so
# that the test finds the window) and serve until standard input closes.
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

art = sys.argv[1]
fenster = Gtk.Window(title="Gegenstelle")
fenster.set_default_size(160, 120)
ablage = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
erledigt = False


def lies():
    html = ablage.wait_for_contents(Gdk.Atom.intern("text/html", False))
    print(json.dumps({
        "text": ablage.wait_for_text(),
        "html": html.get_data().decode("utf-8", "replace") if html and html.get_length() >= 0 else None,
    }, ensure_ascii=False), flush=True)
    Gtk.main_quit()
    return False


def verstecke():
    fenster.hide()
    print("kopiert", flush=True)
    return False


def fokus(*_):
    global erledigt
    if erledigt:
        return False
    erledigt = True
    if art == "lies":
        GLib.timeout_add(100, lies)
    else:
        ablage.set_text(sys.argv[2], -1)
        ablage.store()
        GLib.timeout_add(300, verstecke)
    return False


def eingabe_zu(*_):
    Gtk.main_quit()
    return False


URI_LISTE = 1
TEXT = 2


def zeiger(_, ereignis):
    print("zeiger %d %d" % (ereignis.x, ereignis.y), flush=True)
    return False


def daten_holen(_, kontext, auswahl, info, zeit):
    if info == URI_LISTE:
        auswahl.set(Gdk.Atom.intern("text/uri-list", False), 8, sys.argv[2].encode("utf-8"))
    else:
        auswahl.set_text(sys.argv[3], -1)


def ende(_, kontext):
    print("ende %d" % int(kontext.get_selected_action()), flush=True)


def gescheitert(_, kontext, ergebnis):
    print("gescheitert %d" % int(ergebnis), flush=True)
    return False


def erhalten(_, kontext, x, y, auswahl, info, zeit):
    print(json.dumps({
        "typ": auswahl.get_data_type().name(),
        "daten": auswahl.get_data().decode("utf-8", "replace"),
        "aktion": int(kontext.get_selected_action()),
    }, ensure_ascii=False), flush=True)
    Gtk.drag_finish(kontext, True, False, zeit)


if art in ("quelle", "ziel"):
    erledigt = True
    # The target fills the output, so that it lies under any window.
    fenster.set_default_size(300, 200) if art == "quelle" else fenster.set_default_size(800, 600)
    fenster.connect("map-event", lambda *_: print("bereit", flush=True))
    fenster.add_events(Gdk.EventMask.POINTER_MOTION_MASK)
    fenster.connect("motion-notify-event", zeiger)
    ziele = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LISTE), Gtk.TargetEntry.new("text/plain;charset=utf-8", 0, TEXT)]
    aktionen = Gdk.DragAction.COPY | Gdk.DragAction.MOVE
    if art == "quelle":
        fenster.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, ziele, aktionen)
        fenster.connect("drag-data-get", daten_holen)
        fenster.connect("drag-end", ende)
        fenster.connect("drag-failed", gescheitert)
    else:
        fenster.drag_dest_set(Gtk.DestDefaults.ALL, ziele, aktionen)
        fenster.connect("drag-data-received", erhalten)
fenster.connect("focus-in-event", fokus)
if art != "lies":
    GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_IN, eingabe_zu)
GLib.timeout_add(20000, eingabe_zu)
fenster.show_all()
Gtk.main()
