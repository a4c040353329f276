#!/usr/bin/python3
"""Checks a written sfnt against the font it was made from: fontTools reads
every table with checksum checks on, and the ttx dumps agree except head's
checkSumAdjustment. Prints nothing and exits 0 when they agree."""
import io
import re
import sys

from fontTools.ttLib import TTFont

ours, original = sys.argv[1], sys.argv[2]


def dump(path, check):
    font = TTFont(path, checkChecksums=2 if check else 0)
    text = io.StringIO()
    font.saveXML(text, newlinestr="\n")
    return re.sub(r'<checkSumAdjustment value="[^"]*"/>', "", text.getvalue())


a = dump(ours, True)
b = dump(original, False)
if a != b:
    for i, (x, y) in enumerate(zip(a.splitlines(), b.splitlines())):
        if x != y:
            print("Zeile", i, ":", x, "|", y)
            break
    sys.exit(1)
