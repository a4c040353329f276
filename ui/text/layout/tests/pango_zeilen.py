#!/usr/bin/python3
"""Breaks paragraphs with Pango (PangoCairo, unhinted, unrounded positions)
for the layout comparison. Input JSON on stdin: {"schrift": file, "groesse":
px, "breiten": [px...], "absaetze": [text...]}. Output JSON: per paragraph
and width, the lines as [first code point, code points, logical width px]
and the runs of each line as [first code point, right to left] in visual
order. The font file is the only font fontconfig sees (a private config)."""
import atexit
import json
import os
import shutil
import sys
import tempfile

eingabe = json.load(sys.stdin)
ordner = tempfile.mkdtemp(prefix="zerant-pango-")
atexit.register(shutil.rmtree, ordner, True)
os.mkdir(os.path.join(ordner, "schriften"))
os.symlink(eingabe["schrift"], os.path.join(ordner, "schriften", os.path.basename(eingabe["schrift"])))
with open(os.path.join(ordner, "fonts.conf"), "w") as konf:
    konf.write('<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n'
               % (os.path.join(ordner, "schriften"), os.path.join(ordner, "cache")))
os.environ["FONTCONFIG_FILE"] = os.path.join(ordner, "fonts.conf")

import gi  # noqa: E402
gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
import cairo  # noqa: E402
from gi.repository import Pango, PangoCairo  # noqa: E402

karte = PangoCairo.FontMap.new()
kontext = karte.create_context()
optionen = cairo.FontOptions()
optionen.set_hint_metrics(cairo.HINT_METRICS_OFF)
optionen.set_hint_style(cairo.HINT_STYLE_NONE)
PangoCairo.context_set_font_options(kontext, optionen)
kontext.set_round_glyph_positions(False)
beschreibung = Pango.FontDescription.from_string(eingabe["familie"])
beschreibung.set_absolute_size(eingabe["groesse"] * Pango.SCALE)

ergebnis = []
for text in eingabe["absaetze"]:
    bytes_ = text.encode("utf-8")
    cp = lambda index: len(bytes_[:index].decode("utf-8"))  # noqa: E731
    je_breite = []
    for breite in eingabe["breiten"]:
        layout = Pango.Layout.new(kontext)
        layout.set_font_description(beschreibung)
        layout.set_wrap(Pango.WrapMode.WORD_CHAR)
        layout.set_width(int(round(breite * Pango.SCALE)))
        layout.set_text(text, -1)
        # No hyphen where a word is split: the formatter adds none either.
        attribute = Pango.AttrList()
        attribute.insert(Pango.attr_insert_hyphens_new(False))
        layout.set_attributes(attribute)
        zeilen = []
        for zeile in layout.get_lines_readonly():
            _, logisch = zeile.get_extents()
            laeufe = [[cp(lauf.item.offset), lauf.item.analysis.level % 2] for lauf in zeile.runs]
            zeilen.append([cp(zeile.start_index), cp(zeile.start_index + zeile.length) - cp(zeile.start_index),
                           logisch.width / Pango.SCALE, laeufe])
        je_breite.append(zeilen)
    ergebnis.append(je_breite)
json.dump(ergebnis, sys.stdout)
