#!/usr/bin/python3
# A GTK 3 peer for drag and drop on X11, placed at x y with 200 x 150:
#   quelle X Y URI...  offers the URI lines as text/uri-list and "Grüße" as
#                      text; prints "ENDE <action>" when the drag ends.
#   ziel X Y           takes drops; prints the offered types, the bytes of
#                      text/uri-list and of text, and the action.
# Prints "BEREIT" once the window is on the screen.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

art, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
uris = sys.argv[4:]


def sage(*teile):
    print(*teile, flush=True)


fenster = Gtk.Window(title="GTK " + art)
fenster.set_default_size(200, 150)
fenster.move(x, y)
flaeche = Gtk.EventBox()
flaeche.add(Gtk.Label(label=art))
fenster.add(flaeche)
URI, TEXT = 1, 2
ziele = [Gtk.TargetEntry.new("text/uri-list", 0, URI),
         Gtk.TargetEntry.new("text/plain;charset=utf-8", 0, TEXT),
         Gtk.TargetEntry.new("UTF8_STRING", 0, TEXT)]

if art == "quelle":
    flaeche.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, ziele, Gdk.DragAction.COPY)

    def gib(widget, kontext, auswahl, info, zeit):
        if info == URI:
            auswahl.set(auswahl.get_target(), 8, "".join(u + "\r\n" for u in uris).encode())
        else:
            auswahl.set(auswahl.get_target(), 8, "Grüße".encode())

    def ende(widget, kontext):
        sage("ENDE", int(kontext.get_selected_action()))
        GLib.timeout_add(200, Gtk.main_quit)

    flaeche.connect("drag-data-get", gib)
    flaeche.connect("drag-end", ende)
else:
    flaeche.drag_dest_set(0, ziele, Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
    offen = []

    def bewegt(widget, kontext, x, y, zeit):
        Gdk.drag_status(kontext, Gdk.DragAction.COPY, zeit)
        return True

    def abgelegt(widget, kontext, x, y, zeit):
        namen = [t.name() for t in kontext.list_targets()]
        sage("TYPEN", " ".join(namen))
        offen[:] = [n for n in ("text/uri-list", "UTF8_STRING") if n in namen]
        if not offen:
            Gtk.drag_finish(kontext, False, False, zeit)
            return True
        widget.drag_get_data(kontext, Gdk.Atom.intern(offen[0], False), zeit)
        return True

    def erhalten(widget, kontext, x, y, auswahl, info, zeit):
        sage("DATEN", offen.pop(0), repr(auswahl.get_data()))
        if offen:
            widget.drag_get_data(kontext, Gdk.Atom.intern(offen[0], False), zeit)
            return
        sage("AKTION", int(kontext.get_selected_action()))
        Gtk.drag_finish(kontext, True, False, zeit)
        GLib.timeout_add(200, Gtk.main_quit)

    flaeche.connect("drag-motion", bewegt)
    flaeche.connect("drag-drop", abgelegt)
    flaeche.connect("drag-data-received", erhalten)


def gezeigt(*_):
    GLib.timeout_add(300, lambda: sage("BEREIT") or False)


fenster.connect("map-event", gezeigt)
fenster.connect("destroy", Gtk.main_quit)
fenster.show_all()
GLib.timeout_add(20000, Gtk.main_quit)
Gtk.main()
