#!/usr/bin/python3
"""Writes colr1.ttf into the folder named first: COLR version 1 glyphs with
every paint format, variable paints through an item variation store and a
DeltaSetIndexMap, PaintColrGlyph recursion and composites. Then walks the
paint graph fontTools decompiles from the saved file by the flattening
rules (layers of glyph, fill, transform and composite mode; sweep angles in
fontTools' degrees) and writes the layers per glyph, without and with
variation coordinates, as erwartet_colr1.json."""
import json
import math
import os
import sys
from types import SimpleNamespace

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import TTFont
from fontTools.varLib.builder import buildDeltaSetIndexMap
from fontTools.varLib.varStore import OnlineVarStoreBuilder, VarStoreInstancer

from farbschriften_bauen import rechteck

ordner = sys.argv[1]


# The variation store: every variable paint takes consecutive map entries,
# each a delta at wght peak 1.
speicher = OnlineVarStoreBuilder(["wght"])
speicher.setSupports([{"wght": (0, 1, 1)}])
karte = []


def var(*deltas):
    basis = len(karte)
    for d in deltas:
        karte.append(speicher.storeDeltas([d]))
    return basis


def linie(stops, extend="pad", variabel=False):
    return {"Extend": extend, "ColorStop": [
        dict({"StopOffset": o, "PaletteIndex": p, "Alpha": a}, **({"VarIndexBase": var(40, -1000)} if variabel else {}))
        for o, p, a in stops]}


STOPS = [(0, 0, 1), (0.5, 1, 0.5), (1, 2, 1)]
solid = {"Format": 2, "PaletteIndex": 0, "Alpha": 0.5}
linear = {"Format": 4, "ColorLine": linie(STOPS, "repeat"), "x0": 0, "y0": 0, "x1": 100, "y1": 50, "x2": 0,
          "y2": 100}
radial = {"Format": 6, "ColorLine": linie(STOPS, "reflect"), "x0": 10, "y0": 20, "r0": 5, "x1": 30, "y1": 40,
          "r1": 200}
sweep = {"Format": 8, "ColorLine": linie(STOPS), "centerX": 250, "centerY": 300, "startAngle": 45, "endAngle": 270}


def glyph(paint, name="quadrat"):
    return {"Format": 10, "Paint": paint, "Glyph": name}


def um(format_, paint, **felder):
    return dict({"Format": format_, "Paint": paint}, **felder)


# One transform of each kind, plain and variable, with its field values.
TRANSFORME = [
    (12, {"Transform": {"xx": 1.5, "yx": 0.25, "xy": -0.5, "yy": 2, "dx": 10, "dy": -20}}),
    (14, {"dx": 30, "dy": -40}),
    (16, {"scaleX": 1.75, "scaleY": 0.5}),
    (18, {"scaleX": 1.5, "scaleY": 0.75, "centerX": 100, "centerY": 200}),
    (20, {"scale": 1.25}),
    (22, {"scale": 0.5, "centerX": -50, "centerY": 70}),
    (24, {"angle": 30}),
    (26, {"angle": 180, "centerX": 100, "centerY": 0}),
    (28, {"xSkewAngle": 10, "ySkewAngle": -20}),
    (30, {"xSkewAngle": -15, "ySkewAngle": 5, "centerX": 20, "centerY": 30}),
]
VAR_DELTAS = {13: (6553, -3276, 0, 1000, 65536, -65536), 15: (5, -7), 17: (1000, -2000), 19: (500, 600, 10, -10),
              21: (800,), 23: (-900, 4, 5), 25: (4096,), 27: (-8192, 12, 0), 29: (1024, -512), 31: (300, 200, 1, 2)}


def variabel(format_, felder):
    felder = {k: (dict(v) if isinstance(v, dict) else v) for k, v in felder.items()}
    if format_ == 13:
        felder["Transform"]["VarIndexBase"] = var(*VAR_DELTAS[13])
    else:
        felder["VarIndexBase"] = var(*VAR_DELTAS[format_])
    return felder


farbglyphen = {
    "solid": glyph(solid),
    "textfarbe": glyph({"Format": 2, "PaletteIndex": 0xFFFF, "Alpha": 0.5}),
    "varsolid": glyph({"Format": 3, "PaletteIndex": 1, "Alpha": 0.75, "VarIndexBase": var(-4096)}),
    "ohnevar": glyph({"Format": 3, "PaletteIndex": 1, "Alpha": 0.75, "VarIndexBase": 0xFFFFFFFF}),
    "linear": glyph(linear),
    "varlinear": glyph(dict(linear, Format=5, ColorLine=linie(STOPS, "repeat", True), VarIndexBase=var(1, 2, 3, 4, 5, 6))),
    "radial": glyph(radial),
    "varradial": glyph(dict(radial, Format=7, ColorLine=linie(STOPS, "reflect", True), VarIndexBase=var(1, 2, 3, 4, 5, 6))),
    "sweep": glyph(sweep),
    "varsweep": glyph(dict(sweep, Format=9, ColorLine=linie(STOPS, variabel=True), VarIndexBase=var(10, 20, 1638, -1638))),
    "jenseits": glyph({"Format": 3, "PaletteIndex": 2, "Alpha": 1, "VarIndexBase": 100000}),
    "keinefuellung": glyph({"Format": 1, "Layers": [glyph(solid)]}),
    "schichten": {"Format": 1, "Layers": [glyph(solid, "balken"), glyph(linear), um(14, glyph(radial), dx=5, dy=6)]},
    "verbund": {"Format": 32, "SourcePaint": glyph(sweep), "CompositeMode": 23,
                "BackdropPaint": {"Format": 1, "Layers": [glyph(solid), glyph(linear, "balken")]}},
    "verweis": um(14, {"Format": 11, "Glyph": "schichten"}, dx=100, dy=0),
    "selbst": {"Format": 1, "Layers": [glyph(solid, "balken"), um(14, {"Format": 11, "Glyph": "selbst"}, dx=10, dy=0)]},
}
for format_, felder in TRANSFORME:
    farbglyphen[f"um{format_}"] = um(format_, glyph(linear), **felder)
    farbglyphen[f"fuell{format_}"] = glyph(um(format_, radial, **felder))
    farbglyphen[f"um{format_ + 1}"] = um(format_ + 1, glyph(sweep), **variabel(format_ + 1, felder))
    farbglyphen[f"fuell{format_ + 1}"] = glyph(um(format_ + 1, linear, **variabel(format_ + 1, felder)))

namen = [".notdef", "quadrat", "balken"] + list(farbglyphen)
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(namen)
fb.setupCharacterMap({0xE000 + i: n for i, n in enumerate(namen[3:])})
glyf = {n: rechteck(0, 0, 10, 10) for n in namen}
glyf.update({".notdef": rechteck(50, 0, 450, 700), "quadrat": rechteck(100, 100, 600, 600),
             "balken": rechteck(0, 300, 1000, 400)})
fb.setupGlyf(glyf)
fb.setupHorizontalMetrics({n: (1000, 0) for n in namen})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Zerant Farbe Eins", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
store = speicher.finish()
fb.font["COLR"] = buildCOLR(farbglyphen, version=1, glyphMap=fb.font.getReverseGlyphMap(), varStore=store,
                            varIndexMap=buildDeltaSetIndexMap(karte))
fb.font["CPAL"] = buildCPAL([[(1, 0, 0, 1), (0, 0.5, 0, 1), (0, 0, 1, 0.5)], [(0, 0, 0, 1)] * 3])
pfad = os.path.join(ordner, "colr1.ttf")
fb.save(pfad)

# The test-side walk over what fontTools reads back.
font = TTFont(pfad)
colr = font["COLR"].table
palette = [(c.red / 255, c.green / 255, c.blue / 255, c.alpha / 255) for c in font["CPAL"].palettes[0]]
basen = {r.BaseGlyph: r.Paint for r in colr.BaseGlyphList.BaseGlyphPaintRecord}
schichten = colr.LayerList.Paint
abbildung = colr.VarIndexMap.mapping


def multipliziere(a, b):
    return (a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
            a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5])


EINS = (1, 0, 0, 1, 0, 0)


def verschiebe(x, y):
    return (1, 0, 0, 1, x, y)


def um_mitte(m, cx, cy):
    return multipliziere(multipliziere(verschiebe(cx, cy), m), verschiebe(-cx, -cy))


def anwenden(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def laufe(koordinate):
    instanz = VarStoreInstancer(colr.VarStore, [SimpleNamespace(axisTag="wght")], {"wght": koordinate})

    def delta(basis, i):
        if basis is None or basis == 0xFFFFFFFF or koordinate == 0:
            return 0
        index = min(basis + i, len(abbildung) - 1)
        return instanz[abbildung[index]]

    def farbe(index, alpha):
        if index < len(palette):
            r, g, b, a = palette[index]
            return [r, g, b, a * alpha]
        return [0, 0, 0, alpha]

    def transform(p):
        """The paint's transform with deltas (angles from fontTools' degrees)."""
        f, b = p.Format, getattr(p, "VarIndexBase", None)
        d = lambda i: delta(b, i)
        if f in (12, 13):
            t = p.Transform
            tb = getattr(t, "VarIndexBase", None)
            return tuple(v + delta(tb, i) / 65536 for i, v in enumerate((t.xx, t.yx, t.xy, t.yy, t.dx, t.dy)))
        if f in (14, 15):
            return verschiebe(p.dx + d(0), p.dy + d(1))
        if f in (16, 17, 18, 19):
            m = (p.scaleX + d(0) / 16384, 0, 0, p.scaleY + d(1) / 16384, 0, 0)
            return m if f < 18 else um_mitte(m, p.centerX + d(2), p.centerY + d(3))
        if f in (20, 21, 22, 23):
            s = p.scale + d(0) / 16384
            m = (s, 0, 0, s, 0, 0)
            return m if f < 22 else um_mitte(m, p.centerX + d(1), p.centerY + d(2))
        if f in (24, 25, 26, 27):
            w = math.radians(p.angle + d(0) / 16384 * 180)
            m = (math.cos(w), math.sin(w), -math.sin(w), math.cos(w), 0, 0)
            return m if f < 26 else um_mitte(m, p.centerX + d(1), p.centerY + d(2))
        w_x = math.radians(p.xSkewAngle + d(0) / 16384 * 180)
        w_y = math.radians(p.ySkewAngle + d(1) / 16384 * 180)
        m = (1, math.tan(w_y), -math.tan(w_x), 1, 0, 0)
        return m if f < 30 else um_mitte(m, p.centerX + d(2), p.centerY + d(3))

    def stops(linie, variabel):
        ergebnis = []
        for s in linie.ColorStop:
            b = getattr(s, "VarIndexBase", None) if variabel else None
            ergebnis.append([s.StopOffset + delta(b, 0) / 16384] + farbe(s.PaletteIndex, s.Alpha + delta(b, 1) / 16384))
        return ergebnis

    def fuellung(p, f, tiefe):
        if tiefe > 32:
            return None
        fmt, b = p.Format, getattr(p, "VarIndexBase", None)
        d = lambda i: delta(b, i)
        leer = {"kind": 0, "rgba": [0, 0, 0, 1], "punkte": [0] * 6, "radien": [0, 0], "stops": [], "extend": 0}
        if fmt in (2, 3):
            return dict(leer, rgba=farbe(p.PaletteIndex, p.Alpha + d(0) / 16384))
        if fmt in (4, 5, 6, 7, 8, 9):
            variabel = fmt % 2 == 1
            extend = {0: 0, 1: 1, 2: 2}.get(int(p.ColorLine.Extend), 0)
            st = stops(p.ColorLine, variabel)
        if fmt in (4, 5):
            werte = [v + d(i) for i, v in enumerate((p.x0, p.y0, p.x1, p.y1, p.x2, p.y2))]
            punkte = [*anwenden(f, werte[0], werte[1]), *anwenden(f, werte[2], werte[3]), *anwenden(f, werte[4], werte[5])]
            return dict(leer, kind=1, punkte=punkte, stops=st, extend=extend)
        if fmt in (6, 7):
            werte = [v + d(i) for i, v in enumerate((p.x0, p.y0, p.r0, p.x1, p.y1, p.r1))]
            skala = math.sqrt(abs(f[0] * f[3] - f[2] * f[1]))
            punkte = [*anwenden(f, werte[0], werte[1]), *anwenden(f, werte[3], werte[4]), 0, 0]
            return dict(leer, kind=2, punkte=punkte, radien=[werte[2] * skala, werte[5] * skala], stops=st, extend=extend)
        if fmt in (8, 9):
            mitte = anwenden(f, p.centerX + d(0), p.centerY + d(1))
            anfang = p.startAngle + d(2) / 16384 * 180
            ende = p.endAngle + d(3) / 16384 * 180
            return dict(leer, kind=3, punkte=[*mitte, anfang, ende, 0, 0], stops=st, extend=extend)
        if 12 <= fmt <= 31:
            return fuellung(p.Paint, multipliziere(f, transform(p)), tiefe + 1)
        return None

    def gehe(p, m, tiefe, modus, aus, budget):
        if p is None or tiefe > 32 or budget[0] <= 0:
            return
        budget[0] -= 1
        fmt = p.Format
        if fmt == 1:
            for i in range(p.NumLayers):
                gehe(schichten[p.FirstLayerIndex + i], m, tiefe + 1, modus, aus, budget)
        elif fmt == 10:
            fill = fuellung(p.Paint, EINS, 0)
            if fill is not None:
                aus.append({"glyph": font.getGlyphID(p.Glyph), "fill": fill, "transform": list(m), "mode": modus})
        elif fmt == 11:
            gehe(basen.get(p.Glyph), m, tiefe + 1, modus, aus, budget)
        elif fmt == 32:
            gehe(p.BackdropPaint, m, tiefe + 1, modus, aus, budget)
            gehe(p.SourcePaint, m, tiefe + 1, int(p.CompositeMode), aus, budget)
        elif 12 <= fmt <= 31:
            gehe(p.Paint, multipliziere(m, transform(p)), tiefe + 1, modus, aus, budget)

    ergebnis = {}
    for name in farbglyphen:
        aus = []
        gehe(basen[name], EINS, 0, 3, aus, [200000])
        ergebnis[str(font.getGlyphID(name))] = aus
    return ergebnis


with open(os.path.join(ordner, "erwartet_colr1.json"), "w") as f:
    json.dump({"0": laufe(0), "0.5": laufe(0.5), "1": laufe(1)}, f)
