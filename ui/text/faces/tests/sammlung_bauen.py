#!/usr/bin/python3
"""Writes geteilt.ttc into the folder named first: DejaVu Sans and DejaVu Sans
Bold as one collection whose identical tables fontTools stores once."""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

ordner = sys.argv[1]
sammlung = TTCollection()
for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
    sammlung.fonts.append(TTFont(os.path.join("/usr/share/fonts/truetype/dejavu", name)))
sammlung.save(os.path.join(ordner, "geteilt.ttc"), shareTables=True)
