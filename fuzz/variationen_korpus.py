#!/usr/bin/python3
"""Writes seeds of the variation fuzz target into the folder given: subsets
of the installed variable fonts (glyf and CFF2, from schriftdatei_korpus.py),
each behind four sets of axis bytes (defaults, the lower grid end, fine
values, the upper grid end)."""
import os
import subprocess
import sys
import tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
vorsaetze = [bytes([0x7F, 0] * 8), bytes([0, 0] * 8), bytes([0xC0, 0, 0, 12] * 4), bytes([0, 10] * 8)]
hier = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as ordner:
    subprocess.run(["/usr/bin/python3", os.path.join(hier, "schriftdatei_korpus.py"), ordner], check=True)
    for name in sorted(os.listdir(ordner)):
        if not name.endswith(".sfnt") or not any(s in name for s in ("Karla", "-VF")):
            continue
        with open(os.path.join(ordner, name), "rb") as f:
            schrift = f.read()
        for i, vorsatz in enumerate(vorsaetze):
            with open(os.path.join(out, "%s.%d" % (name, i)), "wb") as f:
                f.write(vorsatz + schrift)
