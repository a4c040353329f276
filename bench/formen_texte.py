# Paragraphs of iso-codes' country, language and currency names for the
# shaping benchmark: one file per language in the folder given, paragraphs
# of 40 names each, one per line.
import gettext
import sys

ziel = sys.argv[1]
for sprache in sys.argv[2:]:
    namen = []
    for domain in ("iso_3166-1", "iso_639-2", "iso_4217"):
        try:
            katalog = gettext.translation(domain, "/usr/share/locale", [sprache.replace("-", "_")])
        except OSError:
            continue
        namen += [t for k, t in sorted(katalog._catalog.items(), key=lambda e: str(e[0])) if k and isinstance(t, str)]
    with open(f"{ziel}/{sprache}.txt", "w", encoding="utf-8") as datei:
        for i in range(0, len(namen), 40):
            datei.write(", ".join(n.replace("\n", " ") for n in namen[i:i + 40]) + "\n")
