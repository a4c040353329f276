#!/usr/bin/python3
"""Writes small subsets of installed Debian fonts (glyf, CFF, CID-keyed CFF,
variable glyf and CFF2) as sfnt, WOFF and WOFF 2.0 into the corpus folder
given, so the font fuzz target starts from real tables. Fonts that are not
installed are skipped."""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
sources = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0),
    ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0),
    ("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0),
    ("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0),
    ("/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf", 0),
    ("/usr/libexec/installed-tests/pango/fonts/Cantarell-VF.otf", 0),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2),
    # Its variation sequences (character map format 14).
    ("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 0),
]
text = "Aá fiŞ₂€中文\u2764\ufe0f\u263a"
for path, index in sources:
    if not os.path.exists(path):
        continue
    options = subset.Options()
    options.layout_features = []
    options.notdef_outline = True
    font = TTFont(path, fontNumber=index, lazy=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    stem = os.path.splitext(os.path.basename(path))[0]
    for flavor in (None, "woff", "woff2"):
        font.flavor = flavor
        font.save(os.path.join(out, "%s.%s" % (stem, flavor or "sfnt")))
