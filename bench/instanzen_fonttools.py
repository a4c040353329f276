#!/usr/bin/python3
"""fontTools' instancer for scale: the ten locations bench_instanzen uses of
one font, milliseconds per instance and how far they raised the peak resident
memory. Prints that fontTools refuses where it does (CFF2)."""
import resource
import sys
import time

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

ORTE = 10

pfad = sys.argv[1]
name = pfad.rsplit("/", 1)[-1]
font = TTFont(pfad)
font.ensureDecompiled()
achsen = font["fvar"].axes
orte = [{a.axisTag: a.minValue + (a.maxValue - a.minValue) * ((i + n) % ORTE) / (ORTE - 1)
         for n, a in enumerate(achsen)} for i in range(ORTE)]
vorher = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
t0 = time.perf_counter()
try:
    for ort in orte:
        instancer.instantiateVariableFont(font, ort, inplace=False)
except NotImplementedError as fehler:
    print(f"{name}: fonttools refuses ({fehler})")
    sys.exit(0)
ms = (time.perf_counter() - t0) * 1000 / ORTE
spitze = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - vorher
print(f"{name}: fonttools {ms:.2f} ms per instance, peak memory +{spitze} KiB")
