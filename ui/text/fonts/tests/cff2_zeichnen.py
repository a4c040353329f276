#!/usr/bin/python3
"""Writes umrisse.json into the folder named first: for the CFF2 font named
second and each normalised location after it (axis=value,...), every
glyph's outline as fontTools draws it: a list of [operator, points]."""
import json
import os
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

out, path, locations = sys.argv[1], sys.argv[2], sys.argv[3:]
font = TTFont(path)
result = {}
for location in locations:
    axes = {k: float(v) for k, v in (pair.split("=") for pair in location.split(","))} if location != "-" else {}
    glyphs = font.getGlyphSet(location=axes, normalized=True)
    outlines = []
    for name in font.getGlyphOrder():
        pen = RecordingPen()
        glyphs[name].draw(pen)
        outlines.append([[op, [list(p) for p in points]] for op, points in pen.value])
    result[location] = outlines
with open(os.path.join(out, "umrisse.json"), "w") as f:
    json.dump(result, f)
