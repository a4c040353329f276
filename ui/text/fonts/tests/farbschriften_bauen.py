#!/usr/bin/python3
"""Writes small colour fonts into the folder named first: colr0.ttf (COLR
version 0 with two CPAL palettes, one layer in the text colour) and sbix.ttf
(strikes of 20 and 64 ppem with "png " images, duplicates, a cycle of
duplicates and a record of only its 8-byte header)."""
import os
import struct
import sys
import zlib

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike

def rechteck(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def dreieck():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((500, 700))
    pen.lineTo((900, 0))
    pen.closePath()
    return pen.glyph()


def schrift(namen, glyphen, cmap):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(namen)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphen)
    fb.setupHorizontalMetrics({n: (1000, 0) for n in namen})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Zerant Farbe", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb


def png(breite, hoehe, farbe):
    zeile = b"\x00" + bytes(farbe) * breite
    roh = zeile * hoehe

    def chunk(art, daten):
        return struct.pack(">I", len(daten)) + art + daten + struct.pack(">I", zlib.crc32(art + daten))

    kopf = struct.pack(">IIBBBBB", breite, hoehe, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", kopf) + chunk(b"IDAT", zlib.compress(roh)) + chunk(b"IEND", b"")


def main(ordner):
    # COLR version 0 and CPAL.
    namen = [".notdef", "A", "B", "C", "quadrat", "dreieck", "balken"]
    glyphen = {".notdef": rechteck(50, 0, 450, 700), "A": rechteck(0, 0, 10, 10), "B": rechteck(0, 0, 10, 10),
               "C": rechteck(0, 0, 10, 10), "quadrat": rechteck(100, 100, 600, 600), "dreieck": dreieck(),
               "balken": rechteck(0, 300, 1000, 400)}
    fb = schrift(namen, glyphen, {ord("A"): "A", ord("B"): "B", ord("C"): "C"})
    fb.font["COLR"] = buildCOLR({"A": [("quadrat", 0), ("dreieck", 1)],
                                 "B": [("balken", 2), ("quadrat", 1), ("dreieck", 0)],
                                 "C": [("quadrat", 0xFFFF), ("balken", 1)]}, version=0)
    fb.font["CPAL"] = buildCPAL([[(1, 0, 0, 1), (0, 0.5, 0, 1), (0, 0, 1, 0.5)],
                                 [(0.2, 0.4, 0.6, 0.8), (1, 1, 0, 1), (0, 0, 0, 1)]])
    fb.save(os.path.join(ordner, "colr0.ttf"))

    # sbix: a in both strikes, b a duplicate of a, c and d a cycle at 64 (c is an
    # image at 20), e a bare header, f only at 20.
    # k0 to k39 are a cycle of 40 duplicates at 64; k0 is an image at 20.
    kette = [f"k{i}" for i in range(40)]
    namen = [".notdef", "a", "b", "c", "d", "e", "f"] + kette
    fb = schrift(namen, {n: rechteck(0, 0, 500, 500) for n in namen}, {ord(n): n for n in namen[1:7]})
    sbix = newTable("sbix")
    for ppem, gross in ((20, 16), (64, 48)):
        strike = Strike(ppem=ppem, resolution=72)
        bilder = {"a": png(gross, gross - 4, (255, 0, 0, 255)), "f": png(gross, gross, (0, 0, 255, 128))}
        for name in namen:
            glyph = SbixGlyph(glyphName=name)
            if name in kette and ppem == 64:
                naechste = 7 + (kette.index(name) + 1) % len(kette)
                glyph = SbixGlyph(glyphName=name, graphicType="dupe", imageData=struct.pack(">H", naechste))
            elif name == "k0":
                glyph = SbixGlyph(glyphName=name, graphicType="png ", imageData=png(12, 10, (0, 255, 0, 255)),
                                  originOffsetX=1, originOffsetY=0)
            if name == "a":
                glyph = SbixGlyph(glyphName=name, graphicType="png ", imageData=bilder["a"], originOffsetX=2,
                                  originOffsetY=-3)
            elif name == "b":
                glyph = SbixGlyph(glyphName=name, graphicType="dupe", imageData=struct.pack(">H", 1))
            elif name == "c" and ppem == 64:
                glyph = SbixGlyph(glyphName=name, graphicType="dupe", imageData=struct.pack(">H", 4))
            elif name == "c":
                glyph = SbixGlyph(glyphName=name, graphicType="png ", imageData=png(12, 10, (0, 255, 0, 255)),
                                  originOffsetX=1, originOffsetY=0)
            elif name == "d" and ppem == 64:
                glyph = SbixGlyph(glyphName=name, graphicType="dupe", imageData=struct.pack(">H", 3))
            elif name == "e":
                glyph = SbixGlyph(glyphName=name, graphicType="png ", imageData=b"")
            elif name == "f" and ppem == 20:
                glyph = SbixGlyph(glyphName=name, graphicType="png ", imageData=bilder["f"])
            strike.glyphs[name] = glyph
        sbix.strikes[ppem] = strike
    fb.font["sbix"] = sbix
    fb.save(os.path.join(ordner, "sbix.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
