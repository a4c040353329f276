#!/usr/bin/python3
# A bare Xdnd peer on python3-xlib, speaking the messages by hand:
#   quelle ZIEL X Y [VERSION]
#                    a source offering five types (so the list goes through
#                    XdndTypeList) over the target window at root X Y;
#                    prints the status, the requested types and the finish,
#                    or "ZEIT" when no answer comes.
#   ziel X Y [ART]   a target window at X Y (200 x 150) that answers the
#                    first position only after 500 ms; prints every message.
#                    ART "nein" refuses the drop, "stumm" never finishes it.
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

d = display.Display()
wurzel = d.screen().root


def atom(name):
    return d.intern_atom(name)


def name(a):
    return d.get_atom_name(a) if a else "0"


def sage(*teile):
    print(*teile, flush=True)


def sende(ziel, typ, worte):
    fenster = d.create_resource_object("window", ziel)
    fenster.send_event(event.ClientMessage(window=fenster, client_type=atom(typ), data=(32, worte)), event_mask=0)
    d.flush()


def naechstes(frist):
    ende = time.time() + frist
    while time.time() < ende:
        if d.pending_events():
            return d.next_event()
        time.sleep(0.005)
    return None


art = sys.argv[1]
if art == "quelle":
    ziel, x, y = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    version = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    fenster = wurzel.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    typen = [atom(t) for t in ("a/b", "c/d", "e/f", "text/plain;charset=utf-8", "UTF8_STRING")]
    fenster.change_property(atom("XdndTypeList"), atom("ATOM"), 32, typen)
    fenster.set_selection_owner(atom("XdndSelection"), X.CurrentTime)
    # A position from a window that never entered is not ours to answer.
    sende(ziel, "XdndPosition", [fenster.id + 1, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    sende(ziel, "XdndEnter", [fenster.id, (version << 24) | 1] + typen[:3])
    sende(ziel, "XdndPosition", [fenster.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    fertig = False
    while not fertig:
        e = naechstes(5 if version >= 3 else 1)
        if e is None:
            sage("ZEIT")
            sys.exit(1)
        if e.type == X.SelectionRequest:
            sage("ANFRAGE", name(e.target))
            e.requestor.change_property(e.property, e.target, 8, "Aus Python".encode())
            antwort = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                            target=e.target, property=e.property)
            e.requestor.send_event(antwort, event_mask=0)
            d.flush()
        elif e.type == X.ClientMessage and e.client_type == atom("XdndStatus"):
            worte = e.data[1]
            sage("STATUS", worte[1], name(worte[4]))
            sende(ziel, "XdndDrop", [fenster.id, 0, X.CurrentTime, 0, 0])
        elif e.type == X.ClientMessage and e.client_type == atom("XdndFinished"):
            worte = e.data[1]
            sage("FERTIG", worte[1], name(worte[2]))
            fertig = True
else:
    x, y = int(sys.argv[2]), int(sys.argv[3])
    verhalten = sys.argv[4] if len(sys.argv) > 4 else ""
    fenster = wurzel.create_window(x, y, 200, 150, 0, X.CopyFromParent, override_redirect=True)
    fenster.change_property(atom("XdndAware"), atom("ATOM"), 32, [5])
    fenster.map()
    d.sync()
    sage("BEREIT", fenster.id)
    antworten = 0
    while True:
        e = naechstes(15)
        if e is None:
            break
        if e.type != X.ClientMessage:
            continue
        worte = e.data[1]
        typ = name(e.client_type)
        if typ == "XdndEnter":
            sage("ENTER", worte[1] & 1, worte[1] >> 24, name(worte[2]))
        elif typ == "XdndPosition":
            sage("POSITION", worte[2] >> 16, worte[2] & 0xFFFF, name(worte[4]))
            if antworten == 0:
                time.sleep(0.5)
                sage("STATUS-GESENDET")
            antworten += 1
            if verhalten == "nein":
                sende(worte[0], "XdndStatus", [fenster.id, 2, 0, 0, 0])
            else:
                sende(worte[0], "XdndStatus", [fenster.id, 3, 0, 0, atom("XdndActionCopy")])
        elif typ == "XdndLeave":
            sage("LEAVE")
        elif typ == "XdndDrop":
            sage("DROP")
            if verhalten != "stumm":
                sende(worte[0], "XdndFinished", [fenster.id, 1, atom("XdndActionCopy"), 0, 0])
            break
