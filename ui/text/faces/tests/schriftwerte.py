#!/usr/bin/python3
"""Writes, as JSON into the file named second in the folder named first, what
fontTools reads for each face named after them ("path" or "path#index" for a
face of a collection): the family and subfamily names and the raw OS/2 and
head fields the style classes come from."""
import json
import os
import sys

from fontTools.ttLib import TTFont

out, faces = os.path.join(sys.argv[1], sys.argv[2]), sys.argv[3:]
result = {}
for face in faces:
    path, _, index = face.partition("#")
    font = TTFont(path, lazy=True, fontNumber=int(index or 0))
    name = font["name"]
    entry = {"family": name.getDebugName(16) or name.getDebugName(1) or "",
             "subfamily": name.getDebugName(17) or name.getDebugName(2) or "",
             "macStyle": font["head"].macStyle}
    if "OS/2" in font:
        os2 = font["OS/2"]
        entry.update(weight=os2.usWeightClass, width=os2.usWidthClass, fsSelection=os2.fsSelection)
    result[face] = entry
with open(out, "w") as f:
    json.dump(result, f)
