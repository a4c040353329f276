#!/usr/bin/python3
"""Writes inputs for the shaping fuzz target into the folder given: a text
header and a subset of an installed Debian font with its layout tables
kept (Latin, Hebrew, Arabic, Devanagari, Bengali, Thai). With --fixturen
FOLDER it also wraps the shaping tests' feaLib fonts of that folder.
Fonts that are not installed are skipped."""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
NOTO = "/usr/share/fonts/truetype/noto/"
quellen = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "AVATAR ffi é (x) אב", 0),
    (NOTO + "NotoSans-Regular.ttf", "Österreich fi Ǆ ẫ", 0),
    (NOTO + "NotoSansHebrew-Regular.ttf", "שָׁלוֹם (1)", 1),
    (NOTO + "NotoSansArabic-Regular.ttf", "لا مصر بِسْمِ", 1),
    (NOTO + "NotoSansDevanagari-Regular.ttf", "र्क क्ष कि भारत", 0),
    (NOTO + "NotoSansBengali-Regular.ttf", "র্ক কো বাংলা", 0),
    (NOTO + "NotoSansThai-Regular.ttf", "กำ ที่ ไทย", 0),
]


def kopf(text, richtung):
    punkte = [ord(c) for c in text][:255]
    daten = bytes([richtung, 1, len(punkte)])
    for p in punkte:
        daten += p.to_bytes(3, "big")
    return daten


for nummer, (pfad, text, richtung) in enumerate(quellen):
    if not os.path.exists(pfad):
        continue
    options = subset.Options()
    options.layout_features = ["*"]
    options.notdef_outline = True
    font = TTFont(pfad, lazy=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    ziel = os.path.join(out, f"noto-{nummer}")
    font.save(ziel + ".ttf")
    with open(ziel + ".ttf", "rb") as datei:
        schrift = datei.read()
    os.remove(ziel + ".ttf")
    with open(ziel, "wb") as datei:
        datei.write(kopf(text, richtung) + schrift)

if len(sys.argv) > 3 and sys.argv[2] == "--fixturen":
    for name in sorted(os.listdir(sys.argv[3])):
        if "ohneGPOS" in name:
            continue
        with open(os.path.join(sys.argv[3], name), "rb") as datei:
            schrift = datei.read()
        with open(os.path.join(out, "fea-" + name.removesuffix(".ttf")), "wb") as datei:
            datei.write(kopf("ffi fi a\u0301\u0301 acd bde efi cd xz ab", 0) + schrift)
