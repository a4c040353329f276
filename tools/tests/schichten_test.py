#!/usr/bin/python3
"""The layering check: the real tree passes, a planted upward include fails."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

WURZEL = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(WURZEL / "tools"))
import schichten  # noqa: E402


def baue(wurzel, includes):
    """Writes each file with its includes; included files are made empty."""
    for datei, ziele in includes.items():
        for ziel in ziele:
            (wurzel / ziel).parent.mkdir(parents=True, exist_ok=True)
            (wurzel / ziel).touch()
        (wurzel / datei).parent.mkdir(parents=True, exist_ok=True)
        (wurzel / datei).write_text("".join(f'#include "{ziel}"\n' for ziel in ziele), encoding="utf-8")


class SchichtenTest(unittest.TestCase):
    def test_real_tree_passes(self):
        self.assertEqual(schichten.pruefe(WURZEL), [])

    def test_toolkit_includes_follow_the_layers(self):
        # (file, include, listed, part of the failure or None when it passes)
        faelle = [
            ("ui/framework/tree/A.cpp", "ui/controls/basic/B.h", False, "ui/framework/ lies below ui/controls/basic/"),
            ("ui/framework/tree/A.cpp", "ui/controls/basic/B.h", True, None),
            ("ui/controls/basic/B.cpp", "ui/framework/tree/A.h", False, None),
            ("ui/controls/text/T.cpp", "ui/controls/items/I.h", False, "ui/controls/text/ lies below ui/controls/items/"),
            ("ui/controls/items/I.cpp", "ui/controls/text/T.h", False, None),
            ("ui/hosts/H.h", "ui/accessibility/X.h", False, "ui/hosts/ lies below ui/accessibility/"),
            ("ui/accessibility/X.h", "ui/hosts/H.h", False, None),
            ("ui/hosts/linux/L.cpp", "ui/theme/T.h", False, "ui/hosts/ lies below ui/theme/"),
            ("ui/theme/T.cpp", "ui/accessibility/X.h", False, "ui/theme/ lies below ui/accessibility/"),
            ("ui/framework/tree/tests/ATest.cpp", "ui/controls/basic/B.h", False, None),
            ("ui/framework/testing/F.cpp", "ui/hosts/H.h", False, None),
            ("ui/framework/styling/S.cpp", "mail/dbus/D.h", False, "only the desktop services and the Linux host"),
            ("ui/accessibility/X.cpp", "mail/dbus/D.h", False, None),
            ("ui/hosts/linux/L.cpp", "mail/dbus/D.h", False, None),
            ("ui/core/K.h", "ui/framework/tree/A.h", False, "core, graphics and text lie below"),
            ("ui/controls/text/T.cpp", "ui/theme/ThemeSchluessel.h", False, None),
            ("ui/theme/ThemeSchluessel.h", "ui/controls/basic/B.h", False, "may include only the element tree"),
        ]
        for datei, ziel, gelistet, fehler in faelle:
            with self.subTest(datei=datei, ziel=ziel, gelistet=gelistet), tempfile.TemporaryDirectory() as ordner:
                wurzel = Path(ordner)
                baue(wurzel, {datei: [ziel]})
                liste = [(datei, ziel, "reason")] if gelistet else []
                verstoesse = schichten.pruefe(wurzel, liste)
                if fehler is None:
                    self.assertEqual(verstoesse, [])
                else:
                    self.assertEqual(len(verstoesse), 1, verstoesse)
                    self.assertIn(f'{datei}:1: #include "{ziel}"', verstoesse[0])
                    self.assertIn(fehler, verstoesse[0])

    def test_listed_include_that_is_gone_fails(self):
        with tempfile.TemporaryDirectory() as ordner:
            wurzel = Path(ordner)
            baue(wurzel, {"ui/framework/tree/A.cpp": ["ui/framework/tree/B.h"]})
            verstoesse = schichten.pruefe(wurzel, [("ui/framework/tree/A.cpp", "ui/theme/T.h", "reason")])
            self.assertEqual(len(verstoesse), 1, verstoesse)
            self.assertIn("no longer reaches up", verstoesse[0])

    def test_planted_include_fails_in_a_copy_of_the_toolkit(self):
        with tempfile.TemporaryDirectory() as ordner:
            kopie = Path(ordner)
            for pfad in (WURZEL / "ui").rglob("*"):
                if pfad.suffix in (".h", ".cpp") and pfad.is_file():
                    ziel = kopie / pfad.relative_to(WURZEL)
                    ziel.parent.mkdir(parents=True, exist_ok=True)
                    shutil.copyfile(pfad, ziel)
            skript = [sys.executable, str(WURZEL / "tools" / "schichten.py"), str(kopie)]
            sauber = subprocess.run(skript, capture_output=True, text=True)
            self.assertEqual(sauber.returncode, 0, sauber.stderr)

            datei = kopie / "ui" / "framework" / "tree" / "Thickness.cpp"
            text = datei.read_text(encoding="utf-8")
            datei.write_text('#include "ui/controls/basic/Popup.h"\n' + text, encoding="utf-8")
            gepflanzt = subprocess.run(skript, capture_output=True, text=True)
            self.assertEqual(gepflanzt.returncode, 1)
            self.assertIn('ui/framework/tree/Thickness.cpp:1: #include "ui/controls/basic/Popup.h"', gepflanzt.stderr)
            self.assertIn("Schichten: 1 Include(s) gegen die Schichtung", gepflanzt.stderr)


if __name__ == "__main__":
    unittest.main()
