#!/usr/bin/python3
"""Writes, as JSON into the file named second in the folder named first,
what fontTools reads from each font named after them: the header values, the family and subfamily names and the
glyf header boxes of the first glyphs (the box of an empty glyph is null)."""
import json
import os
import sys

from fontTools.ttLib import TTFont

GLYPHEN = 200
out, paths = os.path.join(sys.argv[1], sys.argv[2]), sys.argv[3:]
result = {}
for path in paths:
    font = TTFont(path, lazy=True)
    head, hhea, name = font["head"], font["hhea"], font["name"]
    entry = {"unitsPerEm": head.unitsPerEm, "xMin": head.xMin, "yMin": head.yMin, "xMax": head.xMax,
             "yMax": head.yMax, "indexToLocFormat": head.indexToLocFormat, "ascender": hhea.ascent,
             "descender": hhea.descent, "numberOfHMetrics": hhea.numberOfHMetrics,
             "numGlyphs": font["maxp"].numGlyphs,
             "family": name.getDebugName(16) or name.getDebugName(1),
             "subfamily": name.getDebugName(17) or name.getDebugName(2), "boxes": []}
    if "glyf" in font:
        glyf = font["glyf"]
        for glyph_name in font.getGlyphOrder()[:GLYPHEN]:
            g = glyf[glyph_name]
            entry["boxes"].append([g.xMin, g.yMin, g.xMax, g.yMax] if g.numberOfContours else None)
    result[path] = entry
with open(out, "w") as f:
    json.dump(result, f)
