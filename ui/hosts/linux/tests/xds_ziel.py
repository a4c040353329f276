#!/usr/bin/python3
# A direct-save drop target on python3-xlib: it names a folder through
# XdndDirectSave0 on the source window ("-" removes the property), asks the
# source to convert XdndDirectSave0 and prints the answer ("S", "F",
# "NONE" for a refused conversion, "ZEIT" when none came).
import sys
import time

from Xlib import X, display

d = display.Display()
quelle = d.create_resource_object("window", int(sys.argv[1]))
wert = sys.argv[2]
fenster = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
xds = d.intern_atom("XdndDirectSave0")
auswahl = d.intern_atom("XdndSelection")
eigenschaft = d.intern_atom("ZIEL_XDS")
if wert == "-":
    quelle.delete_property(xds)
else:
    quelle.change_property(xds, d.intern_atom("text/plain"), 8, wert.encode())
fenster.convert_selection(auswahl, xds, eigenschaft, X.CurrentTime)
d.flush()
ende = time.time() + 5
while time.time() < ende:
    if not d.pending_events():
        time.sleep(0.01)
        continue
    e = d.next_event()
    if e.type != X.SelectionNotify:
        continue
    if e.property == X.NONE:
        print("NONE")
        sys.exit(0)
    r = fenster.get_full_property(eigenschaft, X.AnyPropertyType)
    print(r.value.decode() if r else "LEER")
    sys.exit(0)
print("ZEIT")
sys.exit(1)
