#!/usr/bin/python3
"""Writes the seeds of the face fuzz target into the folder given: the
fontTools colour fonts of the font tests (COLR versions 0 and 1, sbix), a
collection of two of them, and pango's emoji subset (CBLC/CBDT) when
pango1.0-tests is installed."""
import os
import shutil
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "text", "fonts", "tests")
with tempfile.TemporaryDirectory() as ordner:
    for script in ("farbschriften_bauen.py", "colr1_bauen.py"):
        subprocess.run(["/usr/bin/python3", os.path.join(tests, script), ordner], check=True)
    for name in ("colr0.ttf", "colr1.ttf", "sbix.ttf"):
        shutil.copy(os.path.join(ordner, name), os.path.join(out, name))
    sammlung = TTCollection()
    sammlung.fonts = [TTFont(os.path.join(ordner, "colr0.ttf")), TTFont(os.path.join(ordner, "sbix.ttf"))]
    sammlung.save(os.path.join(out, "sammlung.ttc"), shareTables=True)
emoji = "/usr/libexec/installed-tests/pango/fonts/emoji-subset.ttf"
if os.path.exists(emoji):
    shutil.copy(emoji, os.path.join(out, "emoji-subset.ttf"))
