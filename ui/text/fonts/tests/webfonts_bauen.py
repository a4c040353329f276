#!/usr/bin/python3
"""Writes what no Debian file has, from the .ttf given after the output
folder: a WOFF 2.0 file with transformed glyf, loca and hmtx, and a WOFF 1.0
file whose tables are stored, not compressed."""
import os
import sys

from fontTools.ttLib import TTFont, sfnt, woff2

out, source = sys.argv[1], sys.argv[2]
woff2.compress(source, os.path.join(out, "hmtx.woff2"), transform_tables={"glyf", "loca", "hmtx"})
sfnt.WOFFDirectoryEntry.zlibCompressionLevel = 0
font = TTFont(source)
font.flavor = "woff"
font.save(os.path.join(out, "gespeichert.woff"), reorderTables=False)
