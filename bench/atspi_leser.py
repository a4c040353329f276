"""The client of bench/atspi.sh: walks our window over pyatspi (role, name,
states, child count, screen extents and the whole text of each node),
starts a GTK 3 window with as many buttons and rows and the same text and
walks it with the same code, alternating, five rounds each; then listens
to every event while xdotool sweeps the pointer over our window and types,
and reads the frames' snapshot update times the program wrote. The last
line is "ratio <our walk / GTK's walk>" over the medians.
Environment: BANK_LAUF (run folder), BANK_TITEL (our window's title)."""

import os
import statistics
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import atspi_warten  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)
LAUF = os.environ["BANK_LAUF"]
TITEL = os.environ["BANK_TITEL"]
RUNDEN = 5


def pumpe(sekunden):
    # Finer steps than the bus test's: the sweep's events are timed.
    atspi_warten.pumpe(sekunden, 0.005)


def warte(finde, sekunden=30):
    return atspi_warten.warte(finde, sekunden) or sys.exit("Zeitüberschreitung beim Warten auf ein Fenster")


def anwendung_mit(titel):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        for j in range(a.get_child_count() if a else 0):
            f = a.get_child_at_index(j)
            if f is not None and f.get_name() == titel:
                return a, f
    return None


def gehe(a, rollen, texte):
    """One node and its subtree, every answer from the application."""
    rolle = a.get_role_name()
    rollen[rolle] = rollen.get(rolle, 0) + 1
    a.get_name()
    a.get_state_set()
    try:
        a.get_extents(Atspi.CoordType.SCREEN)
    except (GLib.Error, NotImplementedError, AttributeError):
        pass
    text = a.get_text_iface()
    if text is not None:
        texte.append(text.get_text(0, -1))
    for i in range(a.get_child_count()):
        c = a.get_child_at_index(i)
        if c is not None:
            gehe(c, rollen, texte)


def lauf(anwendung, rahmen):
    # Each walk asks the application anew; a cache mask of none would make
    # the client ask for the states again at each cached-property check.
    anwendung.clear_cache()
    rollen, texte = {}, []
    beginn = time.perf_counter()
    gehe(rahmen, rollen, texte)
    return time.perf_counter() - beginn, rollen, texte


unsere, unser_rahmen = warte(lambda: anwendung_mit(TITEL))
_, rollen, texte = lauf(unsere, unser_rahmen)
langer = max(texte, key=len)
textdatei = os.path.join(LAUF, "text.txt")
with open(textdatei, "w", encoding="utf-8") as datei:
    datei.write(langer)
knoepfe = rollen.get("push button", 0)
zeilen = rollen.get("list item", 0)
gtk = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "atspi_gtk.py"), str(knoepfe),
                        str(zeilen), textdatei], env=dict(os.environ, GDK_BACKEND="x11"))
try:
    ihre, ihr_rahmen = warte(lambda: anwendung_mit("GTK Bank"))
    _, grollen, gtexte = lauf(ihre, ihr_rahmen)
    print("Objekte: zerant %d, GTK %d; Knöpfe %d, Zeilen %d; längster Text: zerant %d, GTK %d Zeichen"
          % (sum(rollen.values()), sum(grollen.values()), knoepfe, zeilen, len(langer), max(map(len, gtexte))))
    print("Rollen zerant:", dict(sorted(rollen.items())))
    print("Rollen GTK:", dict(sorted(grollen.items())))
    unsere_zeiten, ihre_zeiten = [], []
    for _ in range(RUNDEN):
        unsere_zeiten.append(lauf(unsere, unser_rahmen)[0])
        ihre_zeiten.append(lauf(ihre, ihr_rahmen)[0])
finally:
    gtk.terminate()
    gtk.wait()

# --- a client on every event, the pointer swept over our window and typing
ereignisse = [0]


def nimm(_):
    ereignisse[0] += 1


zuhoerer = Atspi.EventListener.new(nimm)
for art in ("object:", "window:", "focus:", "document:"):
    zuhoerer.register(art)
pumpe(0.5)
x, y, w, h = (lambda e: (e.x, e.y, e.width, e.height))(unser_rahmen.get_extents(Atspi.CoordType.SCREEN))
befehle = []
for zug in range(6):
    for schritt in range(60):
        sx = x + 5 + (w - 10) * (schritt if zug % 2 == 0 else 59 - schritt) // 59
        sy = y + 5 + (h - 10) * (zug * 60 + schritt) // 359
        befehle += ["mousemove", str(sx), str(sy), "sleep", "0.01"]
zeiten = os.path.join(LAUF, "bildzeiten.txt")


def zeilen_bisher():
    try:
        with open(zeiten, encoding="ascii") as datei:
            return sum(1 for _ in datei)
    except FileNotFoundError:
        return 0


def ziel_text(a):
    if a.get_name() == "Nachricht":
        return a
    for i in range(a.get_child_count()):
        c = a.get_child_at_index(i)
        r = ziel_text(c) if c is not None else None
        if r is not None:
            return r
    return None


feld = ziel_text(unser_rahmen)
fx, fy, fw, fh = (lambda e: (e.x, e.y, e.width, e.height))(feld.get_extents(Atspi.CoordType.SCREEN))
befehle += ["mousemove", str(fx + fw // 2), str(fy + 20), "click", "1", "sleep", "0.2",
            "type", "--delay", "15", "Die Bank tippt in das lange Textfeld, Zeichen um Zeichen. " * 2]
vorher = zeilen_bisher()
ereignisse[0] = 0
beginn = time.monotonic()
eingabe = subprocess.Popen(["xdotool"] + befehle)
while eingabe.poll() is None:
    pumpe(0.02)
pumpe(0.3)
dauer = time.monotonic() - beginn
signale = ereignisse[0]
for art in ("object:", "window:", "focus:", "document:"):
    zuhoerer.deregister(art)
with open(zeiten, encoding="ascii") as datei:
    bilder = [int(z) / 1e6 for z in datei.read().split()[vorher:]]
if not bilder:
    sys.exit("keine Bildzeiten des Programms")
bilder.sort()


def rang(p):
    return bilder[min(len(bilder) - 1, int(p * len(bilder)))]


print("Aktualisierung je Bild mit Zuhörer: p50 %.3f ms, p99 %.3f ms, max %.3f ms über %d Bilder"
      % (rang(0.5), rang(0.99), bilder[-1], len(bilder)))
print("Signale: %d in %.1f s, %.0f je Sekunde" % (signale, dauer, signale / dauer))
u, g = statistics.median(unsere_zeiten), statistics.median(ihre_zeiten)
print("Lauf durch das Fenster (Median aus %d): zerant %.1f ms, GTK %.1f ms" % (RUNDEN, u * 1e3, g * 1e3))
print("ratio %.2f" % (u / g))
