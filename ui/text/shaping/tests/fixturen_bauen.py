# Builds the shaping tests' fonts into the folder given: copies of DejaVu
# Sans and Liberation Sans without GPOS (legacy kerning), and small fonts
# whose GSUB and GPOS come from feature files (fontTools feaLib).
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

ziel = sys.argv[1]

for quelle, name in (("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans-ohneGPOS.ttf"),
                     ("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                      "LiberationSans-ohneGPOS.ttf")):
    font = TTFont(quelle)
    del font["GPOS"]
    font.save(f"{ziel}/{name}")

GLYPHEN = [".notdef", "a", "b", "c", "d", "e", "f", "i", "x", "y", "z", "f_i", "f_f", "f_f_i", "mark1", "mark2"]
ZEICHEN = {ord(c): c for c in "abcdefixyz"}
ZEICHEN[0x0301] = "mark1"
ZEICHEN[0x0302] = "mark2"


def baue(name, fea, nachher=None, leerzeichen=False):
    # The space goes last, so the other glyphs keep their ids.
    namen = GLYPHEN + ["space"] if leerzeichen else GLYPHEN
    zeichen = {**ZEICHEN, 0x20: "space"} if leerzeichen else ZEICHEN
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(namen)
    fb.setupCharacterMap(zeichen)
    glyphen = {}
    for g in namen:
        pen = TTGlyphPen(None)
        if not g.startswith("mark") and g != "space":
            pen.moveTo((50, 0))
            pen.lineTo((50, 700))
            pen.lineTo((450, 700))
            pen.closePath()
        glyphen[g] = pen.glyph()
    fb.setupGlyf(glyphen)
    fb.setupHorizontalMetrics({g: (0 if g.startswith("mark") else 300 if g == "space" else 500, 50) for g in namen})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, fea)
    if nachher:
        nachher(fb.font)
    fb.save(f"{ziel}/{name}.ttf")


def als_erweiterung(font, tabelle, index):
    """Wraps lookup `index` of GSUB or GPOS in extension subtables (feaLib
    here leaves useExtension out)."""
    from fontTools.ttLib.tables import otTables

    lookup = font[tabelle].table.LookupList.Lookup[index]
    art, typ = (otTables.ExtensionSubst, 7) if tabelle == "GSUB" else (otTables.ExtensionPos, 9)
    huellen = []
    for unter in lookup.SubTable:
        huelle = art()
        huelle.Format = 1
        huelle.ExtensionLookupType = lookup.LookupType
        huelle.ExtSubTable = unter
        huellen.append(huelle)
    lookup.SubTable = huellen
    lookup.LookupType = typ


MARKEN = """
markClass mark1 <anchor 0 500> @OBEN;
markClass mark2 <anchor 0 0> @UNTEN;
table GDEF {
  GlyphClassDef [a b c d e f i x y z f_i f_f f_f_i], , [mark1 mark2], ;
} GDEF;
"""

baue("ligaturen", """
languagesystem DFLT dflt;
languagesystem latn dflt;
feature liga { sub f f i by f_f_i; sub f f by f_f; sub f i by f_i; } liga;
""")
# feaLib puts longer ligatures first; this copy turns the set around.
baue("ligaturen-kurz-zuerst", """
feature liga { sub f f i by f_f_i; sub f f by f_f; } liga;
""")
kurz = TTFont(f"{ziel}/ligaturen-kurz-zuerst.ttf")
kurz["GSUB"].table.LookupList.Lookup[0].SubTable[0].ligatures["f"].reverse()
kurz.save(f"{ziel}/ligaturen-kurz-zuerst.ttf")
baue("erweiterung", """
lookup LIG { sub f i by f_i; } LIG;
feature liga { lookup LIG; } liga;
""", lambda font: als_erweiterung(font, "GSUB", 0))
baue("mehrfach", """
feature ccmp { sub a by x y z; sub b by c; } ccmp;
feature liga { sub x y by f_i; } liga;
""")
baue("ketten", """
@VORNE = [a b];
lookup ZUX { sub c by x; } ZUX;
lookup ZUY { sub d by y; } ZUY;
feature liga {
  sub a c' lookup ZUX d;
  sub [a b] d' lookup ZUY [e f];
} liga;
lookup ZUX_E { sub e by z; } ZUX_E;
feature ccmp { sub e' lookup ZUX_E f i; } ccmp;
""")
baue("marken", MARKEN + """
feature mark {
  pos base [a b] <anchor 250 600> mark @OBEN <anchor 250 -50> mark @UNTEN;
} mark;
feature mkmk {
  pos mark mark1 <anchor 10 900> mark @OBEN;
} mkmk;
feature kern {
  pos a b -80;
  pos [x y] [z] 30;
  enum pos c <10 0 -20 0> d <5 0 0 0>;
} kern;
""")

# Pair kerning from GPOS (class pairs first, then specific pairs, one pair
# behind an extension) and a legacy kern table with a cross-stream subtable.
def mit_kern(font):
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = []
    for coverage, paare in ((1, {("a", "b"): -50, ("e", "f"): -25}), (5, {("f", "i"): -10})):
        tabelle = KernTable_format_0()
        tabelle.version = 0
        tabelle.coverage = coverage
        tabelle.format = 0
        tabelle.kernTable = paare
        kern.kernTables.append(tabelle)
    font["kern"] = kern
    als_erweiterung(font, "GPOS", 2)


baue("kerning", """
@LINKS = [a c];
@RECHTS = [b];
lookup KLASSEN { pos @LINKS @RECHTS -30; } KLASSEN;
lookup EINZEL { pos a b -80; enum pos c d <10 0 -20 0>; } EINZEL;
lookup EXT { pos x y -40; } EXT;
feature kern { lookup KLASSEN; lookup EINZEL; lookup EXT; } kern;
""", mit_kern)

# The space in lookups: first in a ligature, a kerning pair and as the base
# of a mark, which keeps the split before it; and second in a pair or a
# ligature, which does not.
LEER_GDEF = """
markClass mark1 <anchor 0 500> @OBEN;
table GDEF {
  GlyphClassDef [a b c d e f i x y z f_i f_f f_f_i space], , [mark1 mark2], ;
} GDEF;
"""
baue("leerzeichen-vorn", LEER_GDEF + """
feature liga { sub space f by f_i; sub f f by f_f; } liga;
feature kern { pos space a -50; pos a b -80; } kern;
feature mark { pos base [a b space] <anchor 250 600> mark @OBEN; } mark;
""", leerzeichen=True)
baue("leerzeichen-kernt", """
feature kern { pos a space -50; } kern;
""", leerzeichen=True)
baue("leerzeichen-ligatur", """
feature liga { sub f space by f_i; } liga;
""", leerzeichen=True)
