"""The GTK 3 side of bench/atspi.sh: as many push buttons and list rows as
the arguments say and a text view with the bench's text, published over
GTK's own AT-SPI2 bridge. Usage: atspi_gtk.py <buttons> <rows> <text file>"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

knoepfe, zeilen = int(sys.argv[1]), int(sys.argv[2])
with open(sys.argv[3], encoding="utf-8") as datei:
    text = datei.read()

fenster = Gtk.Window(title="GTK Bank")
fenster.set_default_size(1000, 700)
reihe = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
spalte = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
for i in range(knoepfe):
    spalte.add(Gtk.Button(label="Knopf %d" % i))
reihe.add(spalte)
liste = Gtk.ListBox()
for i in range(zeilen):
    liste.add(Gtk.Label(label="Nachricht %d" % i))
rollbar = Gtk.ScrolledWindow()
rollbar.set_size_request(300, 680)
rollbar.add(liste)
reihe.add(rollbar)
ansicht = Gtk.TextView()
ansicht.get_buffer().set_text(text)
textrollbar = Gtk.ScrolledWindow()
textrollbar.set_size_request(500, 680)
textrollbar.add(ansicht)
reihe.add(textrollbar)
fenster.add(reihe)
fenster.connect("destroy", Gtk.main_quit)
fenster.show_all()
Gtk.main()
