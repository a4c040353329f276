#!/usr/bin/python3
# The other client of the clipboard tests: a GTK 3 window on Wayland.
#   lies:          once it has the keyboard, prints the clipboard's text and
#                  its text/html as JSON and ends.
#   kopiere TEXT:  once it has the keyboard, copies TEXT, hides its window
#                  (the keyboard goes back to the other window), prints
#                  "kopiert" and serves until its standard input closes.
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


fenster.connect("focus-in-event", fokus)
if art != "lies":
    GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_IN, eingabe_zu)
GLib.timeout_add(8000, eingabe_zu)
fenster.show_all()
Gtk.main()
