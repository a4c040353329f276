"""The oracle of the bridge's bus test: a GTK 3 window with the same kinds
of widgets as the bridge's test window (a button, a multi-line text, a
password field), published over GTK's own AT-SPI2 bridge."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

TEXT = "eins zwei drei\nvier f\u00fcnf \U0001F600 sechs"

fenster = Gtk.Window(title="GTK Orakel")
kiste = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
knopf = Gtk.Button(label="Neue E-Mail")
ansicht = Gtk.TextView()
ansicht.get_buffer().set_text(TEXT)
kennwort = Gtk.Entry()
kennwort.set_visibility(False)
kennwort.set_text("geheim")
for w in (knopf, ansicht, kennwort):
    kiste.add(w)
fenster.add(kiste)
fenster.connect("destroy", Gtk.main_quit)
fenster.show_all()
Gtk.main()
