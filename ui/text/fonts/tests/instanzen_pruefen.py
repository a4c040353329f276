#!/usr/bin/python3
"""Writes instanzen.json into the folder named first: for the variable font
named second and each location after it (axis=value,...), what fontTools'
instancer makes of every glyph: advance, left side bearing, and the points
(outline points, or component offsets of a composite)."""
import json
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

out, path, locations = sys.argv[1], sys.argv[2], sys.argv[3:]
result = {}
for location in locations:
    axes = {k: float(v) for k, v in (pair.split("=") for pair in location.split(","))}
    font = instancer.instantiateVariableFont(TTFont(path), axes)
    glyf, hmtx = font["glyf"], font["hmtx"]
    glyphs = []
    for name in font.getGlyphOrder():
        g = glyf[name]
        advance, lsb = hmtx[name]
        if g.isComposite():
            points = [[c.x, c.y] for c in g.components]
        elif g.numberOfContours > 0:
            points = [list(p) for p in g.coordinates]
        else:
            points = []
        glyphs.append({"advance": advance, "lsb": lsb, "composite": g.isComposite(), "points": points})
    result[location] = glyphs
with open(os.path.join(out, "instanzen.json"), "w") as f:
    json.dump(result, f)
