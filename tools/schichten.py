#!/usr/bin/python3
"""Checks that every project include points down the layers, never up.

Each rule names the files it covers (a folder with everything below it, or
with "*" only the files directly inside) and the folders they must not
include. A violation prints the file, the line and the include, and the run
fails. Includes are read from the repository root; one that is not written
from the root is taken relative to its file.

  tools/schichten.py [repository root]
"""

import re
import sys
from pathlib import Path

TOOLKIT_OBEN = ["ui/framework/", "ui/controls/", "ui/theme/", "ui/accessibility/", "ui/hosts/"]
ENGINE = ["pst/", "mail/", "mailmodel/"]

# (covered files, never included, why)
REGELN = [
    ("base/", ["!base/"], "base/ is the bottom layer and includes nothing else of the project"),
    ("pst/", ["mail/", "mailmodel/"], "the data file engine knows no mail transport and no mail model"),
    ("mail/", ["mailmodel/"], "the mail transport knows no mail model"),
    *[(engine, ["ui/", "app/"], "the mail engine and model have no user interface") for engine in ENGINE],
    ("ui/", ["mailmodel/", "app/"], "the toolkit knows neither the mail model nor the application"),
    ("ui/core/", ["ui/graphics/", "ui/text/"], "the property system lies below graphics and text"),
    ("ui/graphics/", ["ui/text/"], "graphics lies below text"),
    *[(unten, TOOLKIT_OBEN, "core, graphics and text lie below the element tree and everything on it")
      for unten in ["ui/core/", "ui/text/", "ui/graphics/"]],
    ("ui/graphics/*", ["ui/graphics/raster/", "ui/graphics/imaging/"],
     "the graphics values lie below the rasterizer and the image decoders"),
]

QUELLEN = ("base", "pst", "mail", "mailmodel", "ui", "app", "testsupport")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def erfasst(muster, datei):
    if muster.endswith("*"):
        ordner = muster[:-1]
        return datei.startswith(ordner) and "/" not in datei[len(ordner):]
    return datei.startswith(muster)


def verboten(verbote, ziel):
    for verbot in verbote:
        if verbot.startswith("!"):
            if not ziel.startswith(verbot[1:]):
                return True
        elif ziel.startswith(verbot):
            return True
    return False


def ziel_von(wurzel, datei, include):
    """The include as a path from the root, or None outside the project."""
    if include.split("/")[0] in QUELLEN and (wurzel / include).exists():
        return include
    neben = (wurzel / datei).parent / include
    if neben.exists():
        return neben.resolve().relative_to(wurzel.resolve()).as_posix()
    return None


def pruefe(wurzel):
    verstoesse = []
    for ordner in QUELLEN:
        for pfad in sorted((wurzel / ordner).rglob("*")):
            if pfad.suffix not in (".h", ".cpp") or not pfad.is_file():
                continue
            datei = pfad.relative_to(wurzel).as_posix()
            regeln = [(verbote, grund) for muster, verbote, grund in REGELN if erfasst(muster, datei)]
            if not regeln:
                continue
            with pfad.open(encoding="utf-8") as text:
                for nummer, zeile in enumerate(text, 1):
                    treffer = INCLUDE.match(zeile)
                    if not treffer:
                        continue
                    ziel = ziel_von(wurzel, datei, treffer.group(1))
                    if ziel is None:
                        continue
                    for verbote, grund in regeln:
                        if verboten(verbote, ziel):
                            verstoesse.append(f'{datei}:{nummer}: #include "{treffer.group(1)}": {grund}')
    return verstoesse


def main():
    wurzel = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    verstoesse = pruefe(wurzel)
    for verstoss in verstoesse:
        print(verstoss, file=sys.stderr)
    if verstoesse:
        print(f"Schichten: {len(verstoesse)} Include(s) gegen die Schichtung", file=sys.stderr)
        return 1
    print("Schichten: alle Includes zeigen nach unten")
    return 0


if __name__ == "__main__":
    sys.exit(main())
