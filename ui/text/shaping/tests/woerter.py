# Words of iso-codes' country, language and currency names in one language,
# one per line, each once, for the shaping comparisons with hb-shape.
# Usage: woerter.py LANGUAGE OUTPUT [LIMIT]
import gettext
import sys

sprache, ausgabe = sys.argv[1], sys.argv[2]
grenze = int(sys.argv[3]) if len(sys.argv) > 3 else 400
woerter = []
gesehen = set()
for domain in ("iso_3166-1", "iso_639-2", "iso_4217"):
    try:
        katalog = gettext.translation(domain, "/usr/share/locale", [sprache])
    except OSError:
        continue
    for schluessel, text in sorted(katalog._catalog.items(), key=lambda e: str(e[0])):
        if not schluessel or not isinstance(text, str):
            continue
        for wort in text.replace("\u200f", " ").replace("\u200e", " ").split():
            wort = wort.strip(",;:()\"'")
            if wort and wort not in gesehen:
                gesehen.add(wort)
                woerter.append(wort)
with open(ausgabe, "w", encoding="utf-8") as datei:
    for wort in woerter[:grenze]:
        datei.write(wort + "\n")
