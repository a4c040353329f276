#!/usr/bin/python3
"""Builds the small fonts the font tests read, with fontTools, into the
directory named on the command line: character map formats and ranking
cases, composites, and Type 2 charstrings. Writes erwartet.json beside them
with what fontTools itself reads back (maps, header values, names, boxes)."""
import json
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
expected = {}


def square(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x1, y0))
    pen.lineTo((x1, y1))
    pen.lineTo((x0, y1))
    pen.closePath()


def glyf_font(names, glyphs, cmap=None, family="Probe", bounds=True):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap or {})
    fb.setupGlyf(glyphs, calcGlyphBounds=bounds)
    # Side bearings equal to xMin, so that FreeType places glyphs unshifted.
    fb.setupHorizontalMetrics({n: (500 + 10 * i, getattr(glyphs[n], "xMin", 0)) for i, n in enumerate(names)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Kursiv"})
    fb.setupOS2()
    fb.setupPost()
    return fb


def plain_glyphs(names):
    glyphs = {}
    for i, n in enumerate(names):
        pen = TTGlyphPen(None)
        if i:
            square(pen, 10 * i, 0, 10 * i + 100, 200)
        glyphs[n] = pen.glyph()
    return glyphs


def save(fb_or_font, name):
    path = os.path.join(out, name)
    fb_or_font.save(path) if hasattr(fb_or_font, "save") else fb_or_font.font.save(path)
    return path


def subtable(fmt, platform, encoding, mapping):
    st = CmapSubtable.newSubtable(fmt)
    st.platformID, st.platEncID, st.language = platform, encoding, 0
    st.cmap = mapping
    return st


def cmap_font(name, subtables, names):
    fb = glyf_font(names, plain_glyphs(names))
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = subtables
    fb.font["cmap"] = cmap
    path = save(fb.font, name)
    font = TTFont(path)
    order = font.getGlyphOrder()
    expected[name] = {"tables": [
        {"platform": t.platformID, "encoding": t.platEncID, "format": t.format,
         "map": {str(cp): order.index(g) for cp, g in t.cmap.items()}}
        for t in font["cmap"].tables]}


names = [".notdef"] + ["g%d" % i for i in range(1, 12)]
cmap_font("cmap0.ttf", [subtable(0, 1, 0, {65: "g1", 66: "g2", 200: "g3"})], names)
cmap_font("cmap2.ttf", [subtable(2, 3, 2, {65: "g1", 0x8140: "g2", 0x8141: "g3", 0x9F7E: "g4"})], names)
cmap_font("cmap6.ttf", [subtable(6, 3, 1, {0x400: "g1", 0x401: "g2", 0x405: "g5"})], names)
cmap_font("cmap12.ttf", [subtable(12, 3, 10, {0x41: "g1", 0x1F600: "g2", 0x1F601: "g3", 0x10FFFF: "g4"})], names)
cmap_font("rang_31_310.ttf", [subtable(4, 3, 1, {65: "g1"}), subtable(12, 3, 10, {65: "g2"})], names)
cmap_font("rang_03_31.ttf", [subtable(4, 0, 3, {65: "g1"}), subtable(4, 3, 1, {65: "g2"})], names)
cmap_font("rang_10.ttf", [subtable(6, 1, 0, {65: "g3", 66: "g4"})], names)

# Composites: a 2x2 rotation, an x/y offset, point matching, self-reference.
cnames = [".notdef", "quad", "rot", "match", "selbst"]
cglyphs = plain_glyphs(cnames[:2])
rot = Glyph()
rot.numberOfContours = -1
c = GlyphComponent()
c.glyphName, c.x, c.y, c.flags = "quad", 300, 50, 0x0004
c.transform = [[0, 1], [-1, 0]]
rot.components = [c]
cglyphs["rot"] = rot
match = Glyph()
match.numberOfContours = -1
a = GlyphComponent()
a.glyphName, a.x, a.y, a.flags = "quad", 0, 0, 0x0004
b = GlyphComponent()
b.glyphName, b.firstPt, b.secondPt, b.flags = "quad", 2, 0, 0
match.components = [a, b]
cglyphs["match"] = match
selbst = Glyph()
selbst.numberOfContours = -1
s1 = GlyphComponent()
s1.glyphName, s1.x, s1.y, s1.flags = "quad", 0, 0, 0x0004
s2 = GlyphComponent()
s2.glyphName, s2.x, s2.y, s2.flags = "selbst", 5, 0, 0x0004
selbst.components = [s1, s2]
cglyphs["selbst"] = selbst
for n in ("rot", "match", "selbst"):
    g = cglyphs[n]
    g.xMin, g.yMin, g.xMax, g.yMax = -1000, -1000, 1000, 1000
cglyphs["quad"].recalcBounds(None)
fb = glyf_font(cnames, cglyphs, bounds=False)
# fontTools would recurse through the self-reference when computing bounds.
fb.font.recalcBBoxes = False
save(fb, "zusammengesetzt.ttf")


def cff_font(name, programs, subrs=None, gsubrs=None):
    order = [".notdef"] + sorted(k for k in programs if k != ".notdef")
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    private = {}
    cs = {}
    for n in order:
        cs[n] = T2CharString(program=programs.get(n, [500, "endchar"]))
    fb.setupCFF("Probe", {"FullName": "Probe"}, cs, private)
    top = fb.font["CFF "].cff.topDictIndex[0]
    if subrs is not None:
        from fontTools.cffLib import SubrsIndex
        index = SubrsIndex()
        for program in subrs:
            index.append(T2CharString(program=program))
        top.Private.Subrs = index
        for n in order:
            top.CharStrings[n].private = top.Private
            top.CharStrings[n].subrs = index
    if gsubrs is not None:
        for program in gsubrs:
            fb.font["CFF "].cff.GlobalSubrs.append(T2CharString(program=program))
    fb.setupHorizontalMetrics({n: (500, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Probe", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    path = os.path.join(out, name)
    # fontTools would run the charstrings, the deliberately broken ones too.
    fb.font.recalcBBoxes = False
    fb.save(path)
    expected[name] = {"order": order}
    return order


viertel = [0, 0, "rmoveto", 0, 55, 45, 45, 55, 0, "rrcurveto", "endchar"]
bogen = [0, 0, "rmoveto", 50, 100, 0, 0, 50, -100, "rrcurveto", "endchar"]
maske = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, "hstemhm",
         "hintmask", bytes([0xFF, 0x80]), 5, 5, "rmoveto", 100, 0, 0, 100, "rlineto", "endchar"]
flex = [0, 0, "rmoveto", 10, 20, 30, 0, 20, -20, 20, -20, 30, 0, 10, 20, 50, "flex", "endchar"]
breite = [333, 10, 20, "rmoveto", 30, 40, "rlineto", "endchar"]
nur_move = [7, 9, "rmoveto", "endchar"]
rund = [10.5, 11.5, "rmoveto", "endchar"]
hv8 = [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, "hvcurveto", "endchar"]
hv9 = [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, 90, "hvcurveto", "endchar"]
halb = [0, 0, "rmoveto", 21, 0, 0, 0, 0, 2, "rrcurveto", "endchar"]
tief = [0, 0, "rmoveto", 0 - 107, "callsubr", "endchar"]
programs = {"viertel": viertel, "bogen": bogen, "maske": maske, "flex": flex, "breite": breite,
            "nurmove": nur_move, "rund": rund, "hvacht": hv8, "hvneun": hv9, "halb": halb, "tief": tief}
cff_font("charstrings.otf", programs, subrs=[[0 - 107, "callsubr", "return"]])

# The operation budget: 100,000 tokens pass, 100,001 fail (endchar is one).
def budget(tokens):
    lines = (tokens - 4) // 3
    rest = tokens - 4 - 3 * lines
    return [0, 0, "rmoveto"] + [1, 1, "rlineto"] * lines + [0] * rest + ["endchar"]

cff_font("budget.otf", {"genau": budget(100_000), "zuviel": budget(100_001)})

# seac: the accented glyph "Aacute" = base "A" plus "acute" moved by (100, 200).
seac = {"A": [0, 0, "rmoveto", 100, 0, 0, 100, -100, 0, "rlineto", "endchar"],
        "acute": [0, 0, "rmoveto", 10, 0, 0, 10, "rlineto", "endchar"],
        "Aacute": [100, 200, 65, 194, "endchar"]}
cff_font("seac.otf", seac)

# Header values and names as fontTools reads them.
for file in sorted(os.listdir(out)):
    if not file.endswith((".ttf", ".otf")):
        continue
    font = TTFont(os.path.join(out, file))
    head, hhea = font["head"], font["hhea"]
    entry = expected.setdefault(file, {})
    entry.update({"unitsPerEm": head.unitsPerEm, "xMin": head.xMin, "yMin": head.yMin, "xMax": head.xMax,
                  "yMax": head.yMax, "indexToLocFormat": head.indexToLocFormat, "ascender": hhea.ascent,
                  "descender": hhea.descent, "numberOfHMetrics": hhea.numberOfHMetrics,
                  "numGlyphs": font["maxp"].numGlyphs, "family": font["name"].getDebugName(1),
                  "subfamily": font["name"].getDebugName(2)})

with open(os.path.join(out, "erwartet.json"), "w") as f:
    json.dump(expected, f, indent=1, sort_keys=True)
