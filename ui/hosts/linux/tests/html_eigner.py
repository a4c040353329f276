#!/usr/bin/python3
# Owns CLIPBOARD on python3-xlib and offers only text/html (stdin, as UTF-8)
# and UTF8_STRING (argv[1]), the way browsers offer a copied fragment; runs
# until it loses the selection or is ended.
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

d = display.Display()
fenster = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
auswahl = d.intern_atom("CLIPBOARD")
ziele = d.intern_atom("TARGETS")
html = d.intern_atom("text/html")
utf8 = d.intern_atom("UTF8_STRING")
inhalt = {html: sys.stdin.buffer.read(), utf8: sys.argv[1].encode()}
fenster.set_selection_owner(auswahl, X.CurrentTime)
d.flush()
while True:
    e = d.next_event()
    if e.type == X.SelectionClear:
        break
    if e.type != X.SelectionRequest:
        continue
    eigenschaft = e.property if e.property != X.NONE else e.target
    if e.target == ziele:
        e.requestor.change_property(eigenschaft, Xatom.ATOM, 32, [ziele, html, utf8])
    elif e.target in inhalt:
        e.requestor.change_property(eigenschaft, e.target, 8, inhalt[e.target])
    else:
        eigenschaft = X.NONE
    e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
        target=e.target, property=eigenschaft))
    d.flush()
