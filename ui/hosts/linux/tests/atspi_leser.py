"""The screen reader of the bridge's bus test: reads the bridge's test
window over pyatspi and compares what it means with a GTK 3 window's
answers. Run by atspi_bruecke.sh; prints every failed check and exits 1."""

import os
import re
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

# The older names of the interface getters still answer, and 2.46 has no others for some.
warnings.simplefilter("ignore", DeprecationWarning)
TEXT = "eins zwei drei\nvier f\u00fcnf \U0001F600 sechs"
fehler = []


def pruefe(bedingung, text):
    if not bedingung:
        fehler.append(text)
        print("FEHLER:", text, file=sys.stderr)


def pumpe(sekunden):
    ende = time.monotonic() + sekunden
    kontext = GLib.MainContext.default()
    while time.monotonic() < ende:
        while kontext.iteration(False):
            pass
        time.sleep(0.02)


def warte(bedingung, sekunden=10):
    ende = time.monotonic() + sekunden
    while time.monotonic() < ende:
        try:
            wert = bedingung()
            if wert:
                return wert
        except GLib.Error:
            pass
        pumpe(0.1)
    return None


def anwendung(name=None, frame=None):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is None:
            continue
        if name is not None and a.get_name() == name:
            return a
        if frame is not None:
            for j in range(a.get_child_count()):
                c = a.get_child_at_index(j)
                if c is not None and c.get_name() == frame:
                    return a
    return None


def suche(wurzel, bedingung):
    for a in wurzel:
        if a is None:
            continue
        if bedingung(a):
            return a
        r = suche(a, bedingung)
        if r is not None:
            return r
    return None


def namentlich(wurzel, name, rolle=None):
    return suche(wurzel, lambda a: a.get_name() == name and (rolle is None or a.get_role_name() == rolle))


def zustaende(a):
    menge = a.get_state_set()
    return {s.value_nick for s in Atspi.StateType.__enum_values__.values() if menge.contains(s)}


def baum(a, tiefe=0, aus=None):
    aus = [] if aus is None else aus
    aus.append((tiefe, a.get_role_name(), a.get_name(), a.get_child_count()))
    for i in range(a.get_child_count()):
        c = a.get_child_at_index(i)
        if c is not None:
            baum(c, tiefe + 1, aus)
    return aus


def einheit(text, art, offset, grenze):
    f = {"at": Atspi.Text.get_text_at_offset, "before": Atspi.Text.get_text_before_offset,
         "after": Atspi.Text.get_text_after_offset}[art]
    r = f(text, offset, grenze)
    return (r.content, r.start_offset, r.end_offset)


def ausdehnung(a, typ):
    e = a.get_extents(typ)
    return (e.x, e.y, e.width, e.height)


# --- the two applications
zerant = warte(lambda: anwendung(name="Zerant.UI"), 20)
pruefe(zerant is not None, "keine Anwendung Zerant.UI auf dem Barrierebus")
gtk = warte(lambda: anwendung(frame="GTK Orakel"), 20)
pruefe(gtk is not None, "kein GTK-Orakel auf dem Barrierebus")
if zerant is None or gtk is None:
    sys.exit(1)

rahmen = warte(lambda: namentlich(zerant, "Zerant Barriere"))
pruefe(rahmen is not None and rahmen.get_role_name() == "frame", "das Fenster ist kein frame")
knopf = warte(lambda: namentlich(zerant, "Neue E-Mail", "push button"))
gknopf = namentlich(gtk, "Neue E-Mail", "push button")
pruefe(knopf is not None and gknopf is not None, "kein push button „Neue E-Mail“")
nachricht = namentlich(zerant, "Nachricht")
gansicht = suche(gtk, lambda a: a.get_role_name() == "text")
kennwort = namentlich(zerant, "Kennwort")
gkennwort = suche(gtk, lambda a: a.get_role_name() == "password text")
liste = namentlich(zerant, "Ordner")
pruefe(None not in (nachricht, gansicht, kennwort, gkennwort, liste), "Textfeld, Kennwortfeld oder Liste fehlt")
if fehler:
    sys.exit(1)

# --- roles, states and the tree
pruefe(kennwort.get_role_name() == gkennwort.get_role_name() == "password text", "Rollenname des Kennwortfelds")
gemeinsam = {"enabled", "sensitive", "focusable", "showing", "visible"}
pruefe(gemeinsam <= zustaende(gknopf), "das Orakel hat andere Zustände: %s" % zustaende(gknopf))
pruefe(gemeinsam <= zustaende(knopf), "Zustände des Knopfs: %s" % zustaende(knopf))
pruefe("multi-line" in zustaende(nachricht) and "editable" in zustaende(nachricht),
       "Zustände des Textfelds: %s" % zustaende(nachricht))
for tiefe, rolle, name, kinder in baum(zerant):
    pruefe(rolle != "" and kinder >= 0, "Knoten ohne Rolle: %s" % name)
kaputt = suche(zerant, lambda a: a.get_name().startswith("Kaputt "))
# Each byte of the surrogate's three is a bad sequence of its own.
pruefe(kaputt is not None and kaputt.get_name() == "Kaputt \ufffd\ufffd\ufffd Name",
       "Name mit einzelnem Surrogat: %r" % (kaputt.get_name() if kaputt else None))

# --- extents against the X server and a hit test
info = subprocess.run(["xwininfo", "-name", "Zerant Barriere"], capture_output=True, text=True).stdout
wx = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
wy = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
ww = int(re.search(r"Width:\s+(\d+)", info).group(1))
wh = int(re.search(r"Height:\s+(\d+)", info).group(1))
pruefe(ausdehnung(rahmen, Atspi.CoordType.SCREEN) == (wx, wy, ww, wh),
       "Fenster %s gegen xwininfo %s" % (ausdehnung(rahmen, Atspi.CoordType.SCREEN), (wx, wy, ww, wh)))
kx, ky, kw, kh = ausdehnung(knopf, Atspi.CoordType.SCREEN)
getroffen = rahmen.get_accessible_at_point(kx + kw // 2, ky + kh // 2, Atspi.CoordType.SCREEN)
pruefe(getroffen is not None and getroffen.get_name() == "Neue E-Mail", "Treffer in der Mitte des Knopfs")
for a, eltern in ((knopf, knopf.get_parent()), (gknopf, gknopf.get_parent())):
    x, y, _, _ = ausdehnung(a, Atspi.CoordType.WINDOW)
    px, py, _, _ = ausdehnung(eltern, Atspi.CoordType.WINDOW)
    rx, ry, _, _ = ausdehnung(a, Atspi.CoordType.PARENT)
    pruefe((rx, ry) == (x - px, y - py), "Elternkoordinaten von %s" % a.get_toolkit_name())
    pruefe(a.contains(rx + 1, ry + 1, Atspi.CoordType.PARENT), "Contains in Elternkoordinaten (%s)" % a.get_toolkit_name())

# --- text: units against the oracle, the emoji, the caret
text = nachricht.get_text_iface()
gtext = gansicht.get_text_iface()
pruefe(text.get_text(0, -1) == TEXT, "Text des Textfelds: %r" % text.get_text(0, -1))
pruefe(text.get_character_count() == len(TEXT), "Zeichenzahl %d" % text.get_character_count())
emoji = TEXT.index("\U0001F600")
pruefe(einheit(text, "at", emoji, Atspi.TextBoundaryType.CHAR) == ("\U0001F600", emoji, emoji + 1), "Zeichen U+1F600")
for grenze in (Atspi.TextBoundaryType.CHAR, Atspi.TextBoundaryType.WORD_START, Atspi.TextBoundaryType.LINE_START):
    for art in ("at", "before", "after"):
        # Pango takes the emoji for no word; the bridge's words end at white space.
        offsets = (0, 2, 5, 10, 14) if grenze == Atspi.TextBoundaryType.WORD_START else (
            0, 2, 5, 10, 14, 15, emoji - 1, emoji, emoji + 1, len(TEXT) - 1)
        for offset in offsets:
            unser = einheit(text, art, offset, grenze)
            orakel = einheit(gtext, art, offset, grenze)
            pruefe(unser == orakel, "%s %s bei %d: %r, GTK %r" % (art, grenze.value_nick, offset, unser, orakel))
pruefe(text.set_caret_offset(emoji), "setCaretOffset")
pruefe(warte(lambda: text.get_caret_offset() == emoji), "Caret nach setCaretOffset: %d" % text.get_caret_offset())

# --- password, selection
pruefe(kennwort.get_text_iface().get_text(0, -1) == "", "das Kennwortfeld gibt Text heraus")
pruefe(kennwort.get_text_iface().get_character_count() == 0, "Zeichenzahl des Kennwortfelds")
auswahl = liste.get_selection_iface()
pruefe(auswahl.select_child(1), "selectChild")
pruefe(warte(lambda: auswahl.is_child_selected(1)), "die Zeile ist nicht gewählt")

# --- signals for the same changes, and the cached tree
ereignisse = []


def nimm(e):
    try:
        quelle = e.source
        herkunft = quelle.get_application() if quelle else None
        kind = e.any_data if isinstance(e.any_data, Atspi.Accessible) else None
        ereignisse.append((e.type, quelle.get_name() if quelle else None, e.detail1,
                           kind.get_name() if kind else e.any_data,
                           herkunft.get_name() if herkunft else None, kind is quelle))
    except GLib.Error:
        pass


zuhoerer = Atspi.EventListener.new(nimm)
for art in ("object:text-changed", "object:children-changed", "object:state-changed:focused"):
    zuhoerer.register(art)
pumpe(0.5)


def knopf_druecken(name):
    k = namentlich(zerant, name, "push button")
    pruefe(k is not None and k.get_action_iface().do_action(0),
           "Knopf „%s“: %s" % (name, zustaende(k) if k else "nicht gefunden"))


def arten(anwendung):
    return [e[0] for e in ereignisse if e[0].startswith("object:text-changed") and e[4] == anwendung]


ereignisse.clear()
knopf_druecken("Text ersetzen")
gansicht.get_editable_text_iface().set_text_contents("neuer Text")
gname = gtk.get_name()
warte(lambda: len(arten("Zerant.UI")) >= 2 and len(arten(gname)) >= 2, 5)
unsere = arten("Zerant.UI")
orakel = arten(gname)
pruefe(unsere == ["object:text-changed:delete", "object:text-changed:insert"], "Textsignale: %s" % unsere)
pruefe([a.split(":")[-1] for a in unsere] == [a.split(":")[-1] for a in orakel][:2],
       "Textsignale %s, GTK %s" % (unsere, orakel))

ereignisse.clear()
knopf_druecken("Zeile hinzufügen")
neu = warte(lambda: [e for e in ereignisse if e[0] == "object:children-changed:add" and e[1] == "Ordner"])
pruefe(neu and not neu[0][5] and neu[0][2] == 3, "children-changed:add der Liste: %s" % neu)
ereignisse.clear()
tafel = namentlich(zerant, "In der Tafel")
eltern = tafel.get_parent()
vorher = [eltern.get_child_at_index(i).get_name() for i in range(eltern.get_child_count())]
knopf_druecken("Tafel entfernen")
weg = warte(lambda: [e for e in ereignisse if e[0] == "object:children-changed:remove"])
# The removal is told at the parent that listed the child, at its index there.
pruefe(weg and weg[0][1] == eltern.get_name() and 0 <= weg[0][2] < len(vorher) and not weg[0][5]
       and vorher[weg[0][2]] in ("Tafel", "In der Tafel"), "children-changed:remove: %s, vorher %s" % (weg, vorher))
pumpe(0.5)
zwischen = baum(zerant)
zerant.clear_cache()
pruefe(zwischen == baum(zerant), "der zwischengespeicherte Baum weicht vom frischen ab")

# --- input through the X server: focus and text signals on the bus
ereignisse.clear()
fokus = None
# A click on a loaded machine may reach the window before it takes input: try again.
for _ in range(3):
    # Without a window manager both windows open at the origin; the one
    # mapped last would take the click.
    subprocess.run(["xdotool", "search", "--name", "^Zerant Barriere$", "windowraise"], check=False)
    x, y, w, h = ausdehnung(nachricht, Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], check=False)
    pumpe(0.2)
    subprocess.run(["xdotool", "click", "1"], check=False)
    fokus = warte(lambda: any(e[0] == "object:state-changed:focused" and e[1] == "Nachricht" for e in ereignisse), 4)
    if fokus:
        break
pruefe(fokus, "kein Fokussignal für das Textfeld")
subprocess.run(["xdotool", "type", "--delay", "20", "ab"], check=False)
pruefe(warte(lambda: any(e[0] == "object:text-changed:insert" and e[1] == "Nachricht" for e in ereignisse)),
       "kein Textsignal für die Eingabe")
pumpe(0.5)
with open(os.path.join(os.environ["ATSPI_RUN"], "signale.txt"), encoding="utf-8", errors="replace") as m:
    mitschnitt = m.read()
for mitglied in ("member=Focus", "member=StateChanged", "member=TextChanged", "member=ChildrenChanged"):
    pruefe(mitglied in mitschnitt, "dbus-monitor sah kein %s" % mitglied)

# --- action: a compose frame opens; EditableText sets its text
zahl = zerant.get_child_count()
knopf_druecken("Neue E-Mail")
pruefe(warte(lambda: zerant.get_child_count() == zahl + 1), "kein Fenster „Neue E-Mail“")
betreff = warte(lambda: namentlich(zerant, "Betreff"))
pruefe(betreff is not None and betreff.get_editable_text_iface().set_text_contents("Hallo \U0001F600"),
       "setTextContents")
pruefe(warte(lambda: betreff.get_text_iface().get_text(0, -1) == "Hallo \U0001F600"), "Betreff gesetzt")

# --- bad calls straight on the bus
bus = Gio.DBusConnection.new_for_address_sync(
    os.environ["A11Y_ADDR"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
namen = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None,
                      None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
eigener = None
for n in namen:
    if not n.startswith(":"):
        continue
    try:
        pid = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", GLib.Variant("(s)", (n,)), None, Gio.DBusCallFlags.NONE,
                            5000, None).unpack()[0]
    except GLib.Error:
        continue
    if pid == int(os.environ["ZERANT_PID"]):
        eigener = n
pruefe(eigener is not None, "der eigene Busname des Programms fehlt")


def rufe(pfad, schnittstelle, mitglied, argumente):
    try:
        return ("ok", bus.call_sync(eigener, pfad, schnittstelle, mitglied, argumente, None, Gio.DBusCallFlags.NONE,
                                    5000, None).unpack())
    except GLib.Error as e:
        name = Gio.DBusError.get_remote_error(e)
        return (name, e.message.removeprefix("GDBus.Error:%s: " % name))


wurzel = "/org/a11y/atspi/accessible/root"
faelle = [
    (("/org/a11y/atspi/accessible/0", "org.a11y.atspi.Accessible", "GetRole", None),
     ("org.freedesktop.DBus.Error.UnknownObject", "Unbekanntes Objekt: /org/a11y/atspi/accessible/0")),
    ((wurzel, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(s)", ("x",))),
     ("org.freedesktop.DBus.Error.InvalidArgs",
      "org.a11y.atspi.Accessible.GetChildAtIndex erwartet \u201ei\u201c, bekam \u201es\u201c.")),
    ((wurzel, "org.a11y.atspi.Accessible", "Fliege", None),
     ("org.freedesktop.DBus.Error.UnknownMethod", "Unbekannt: org.a11y.atspi.Accessible.Fliege")),
    ((wurzel, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(i)", (99,))),
     ("ok", (("", "/org/a11y/atspi/null"),))),
]
if eigener is not None:
    for aufruf, erwartet in faelle:
        pruefe(rufe(*aufruf) == erwartet, "%s: %s statt %s" % (aufruf[2], rufe(*aufruf), erwartet))
    pruefe(rufe(wurzel, "org.a11y.atspi.Accessible", "GetRole", None) == ("ok", (75,)),
           "die Verbindung lebt nach einem Namen mit einzelnem Surrogat nicht mehr")

# --- the desktop switch: off unembeds the application, on embeds it anew
sitzung = Gio.DBusConnection.new_for_address_sync(
    os.environ["DBUS_SESSION_BUS_ADDRESS"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def schalte(an):
    sitzung.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", an))), None,
                      Gio.DBusCallFlags.NONE, 5000, None)


schalte(False)
pruefe(warte(lambda: anwendung(name="Zerant.UI") is None), "nach dem Abschalten noch auf dem Barrierebus")
schalte(True)
wieder = warte(lambda: anwendung(name="Zerant.UI"))
pruefe(wieder is not None and warte(lambda: namentlich(wieder, "Neue E-Mail", "push button")),
       "nach dem Einschalten nicht wieder eingebettet")

zuhoerer.deregister("object:text-changed")
sys.exit(1 if fehler else 0)
