#!/usr/bin/python3
"""The HTML reader's oracle: html5lib's tree of a document, read into the
reader's block model, as lines the test compares with our document.

  html_orakel.py lies DATEI         paragraphs (P), words with bold, italic
                                    and link (W), tables (T), lists (L)
  html_orakel.py erzeuge ORDNER     writes generated newsletter-like mails

Where the reader decides otherwise than HTML, the tree is read as the reader
reads it; each such place says so.
"""
import random
import sys

import html5lib

VERWORFEN = {"script", "style", "head", "title", "noscript", "template", "iframe", "object", "embed",
             "form", "button", "select", "textarea", "svg", "math"}
ABSATZ = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "dd", "dt", "div", "nav", "pre", "main", "aside",
          "header", "figure", "center", "footer", "address", "section", "article", "blockquote"}
STRUKTUR = {"ul", "ol", "li", "table", "tr", "td", "th"}
TYPEN = {"a": 6, "A": 7, "i": 8, "I": 9}


def name(element):
    tag = element.tag
    if not isinstance(tag, str):
        return None  # comments
    return tag.rsplit("}", 1)[-1].lower()


def deklaration(style, gesucht):
    for teil in (style or "").split(";"):
        if ":" in teil[1:]:
            n, w = teil.split(":", 1)
            if n.strip().lower() == gesucht:
                return w.strip()
    return None


def ganzzahl(text):
    try:
        return int(text.strip())
    except ValueError:
        return None


class Leser:
    def __init__(self):
        self.absaetze = []
        self.absatz = None
        self.tabellen = []
        self.listen = []

    def ende(self):
        if self.absatz is not None:
            self.absaetze.append(self.absatz)
        self.absatz = None

    def text(self, text, stil):
        if self.absatz is None:
            self.absatz = []
        self.absatz.extend((c, stil) for c in text)

    def kinder(self, element, stil, listen):
        if element.text:
            self.text(element.text, stil)
        for kind in element:
            if name(kind) in ("ul", "ol") and name(element) in ("ul", "ol") and listen[-1][3] == 0:
                # A list straight in a list joins the last item; the reader
                # gives it one when there is none.
                listen[-1][3] = 1
            self.knoten(kind, stil, listen)
            if kind.tail:
                self.text(kind.tail, stil)

    def knoten(self, element, stil, listen):
        n = name(element)
        if n is None or n in VERWORFEN:
            return
        a = element.attrib
        if n == "br":
            self.text("\n", stil)
            return
        if n == "hr":
            self.ende()
            return
        if n == "img":
            if a.get("alt"):
                self.text("[" + a["alt"] + "]", stil)
            return
        fett, kursiv, link = stil
        gewicht = deklaration(a.get("style"), "font-weight")
        if gewicht is not None:
            g = gewicht.lower()
            zahl = ganzzahl(g)
            fett = g in ("bold", "bolder") or (zahl is not None and zahl >= 600)
        schraeg = deklaration(a.get("style"), "font-style")
        if schraeg is not None:
            kursiv = schraeg.lower() in ("italic", "oblique")
        if n in ("b", "strong", "th", "h1", "h2", "h3", "h4", "h5", "h6"):
            fett = True
        if n in ("i", "em", "cite", "var"):
            kursiv = True
        if n == "a" and "href" in a:
            href = a["href"]
            schema = href.split(":", 1)[0].lower() if ":" in href else ""
            if schema in ("http", "https", "mailto"):
                link = href
        stil = (fett, kursiv, link)
        if n in ABSATZ or n in STRUKTUR:
            self.ende()
        if n in ("ul", "ol"):
            typ = 1 if n == "ul" else TYPEN.get(a.get("type", ""), 5)
            start = ganzzahl(a.get("start", "")) if n == "ol" or "start" in a else None
            eintrag = [len(listen) + 1, typ, start if start is not None and start >= 0 else 1, 0]
            self.listen.append(eintrag)
            self.kinder(element, stil, listen + [eintrag])
        elif n == "li":
            if listen:
                listen[-1][3] += 1
                self.kinder(element, stil, listen)
            else:
                # The reader gives an item outside a list a list of its own.
                eintrag = [len(listen) + 1, 1, 1, 1]
                self.listen.append(eintrag)
                self.kinder(element, stil, listen + [eintrag])
        elif n == "table":
            zeilen = []
            self.tabellen.append(zeilen)
            self.tabelle(element, stil, listen, zeilen)
        else:
            self.kinder(element, stil, listen)
        if n in ABSATZ or n in STRUKTUR:
            self.ende()

    def tabelle(self, element, stil, listen, zeilen):
        # html5lib puts rows into tbody, thead and tfoot; the reader has one
        # row group per table.
        for kind in element:
            n = name(kind)
            if n in ("tbody", "thead", "tfoot"):
                self.tabelle(kind, stil, listen, zeilen)
            elif n == "tr":
                zellen = []
                zeilen.append(zellen)
                self.ende()
                for zelle in kind:
                    zn = name(zelle)
                    if zn in ("td", "th"):
                        a = zelle.attrib
                        spalten = ganzzahl(a.get("colspan", "")) or 1
                        reihen = ganzzahl(a.get("rowspan", "")) or 1
                        zellen.append("%dx%d" % (spalten if 2 <= spalten <= 1000 else 1,
                                                 reihen if 2 <= reihen <= 1000 else 1))
                    self.knoten(zelle, stil, listen)
                self.ende()
            elif n is not None:
                self.knoten(kind, stil, listen)


def worte(absatz):
    wort, erstes = "", None
    for c, stil in absatz + [(" ", None)]:
        if c.isspace():
            if wort:
                yield wort, erstes
            wort, erstes = "", None
        else:
            if not wort:
                erstes = stil
            wort += c


def zeilen(text):
    baum = html5lib.parse(text, treebuilder="etree", namespaceHTMLElements=False)
    leser = Leser()
    koerper = baum.find("body")
    if koerper is not None:
        leser.kinder(koerper, (False, False, None), [])
    leser.ende()
    aus = []
    for absatz in leser.absaetze:
        t = " ".join("".join(c for c, _ in absatz).split())
        if t:
            aus.append("P " + t)
        for wort, (fett, kursiv, link) in worte(absatz):
            aus.append("W %s\t%s%s\t%s" % (wort, "b" if fett else "-", "i" if kursiv else "-", link or ""))
    for tabelle in leser.tabellen:
        aus.append("T " + "|".join(",".join(z) for z in tabelle))
    for tiefe, typ, start, anzahl in leser.listen:
        aus.append("L %d %d %d %d" % (tiefe, typ, start, anzahl))
    return aus


WOERTER = ("Angebot Woche Kunden Neuigkeiten Termin Rabatt Versand Bestellung Garten Küche Reise Hotel "
           "Frühling Sommer Abonnement Abmelden Impressum Datenschutz Veranstaltung Gutschein").split()


def satz(z, n):
    return " ".join(z.choice(WOERTER) for _ in range(n))


def inline(z):
    art = z.randrange(9)
    s = satz(z, z.randint(1, 4))
    if art == 0:
        return "<b>%s</b>" % s
    if art == 1:
        return "<i>%s</i>" % s
    if art == 2:
        return '<span style="font-weight:bold;color:#%06x">%s</span>' % (z.randrange(1 << 24), s)
    if art == 3:
        return '<font face="Arial, sans-serif" size="%d" color="red">%s</font>' % (z.randint(1, 7), s)
    if art == 4:
        return '<a href="https://example.com/%s?id=%d&amp;x=1">%s</a>' % (z.choice(WOERTER).lower(), z.randrange(999), s)
    if art == 5:
        return '<a href="mailto:info@example.com">%s</a>' % s
    if art == 6:
        return '<a href="javascript:void(0)">%s</a>' % s
    if art == 7:
        return '<span style="font-style:italic">%s</span>&nbsp;&amp;&nbsp;&#146;%s&#8211;' % (s, z.choice(WOERTER))
    return '<img src="cid:bild%d@mail" alt="%s" width="120" height="40">' % (z.randrange(99), z.choice(WOERTER))


def zelle(z, tiefe):
    teile = []
    for _ in range(z.randint(1, 3)):
        art = z.randrange(5)
        if art == 0 and tiefe < 3:
            teile.append(tabelle(z, tiefe + 1))
        elif art == 1:
            # An unclosed paragraph: the next one, or the cell's end, closes it.
            teile.append("<p>%s %s" % (satz(z, 5), inline(z)))
        elif art == 2:
            punkte = "".join("<li>%s %s" % (satz(z, 3), inline(z)) for _ in range(z.randint(2, 20)))
            teile.append("<ul>%s</ul>" % punkte if z.randrange(2) else "<ol type=\"i\" start=\"3\">%s</ol>" % punkte)
        elif art == 3:
            teile.append('<div style="text-align:center;font-size:12pt">%s<br>%s</div>' % (satz(z, 4), inline(z)))
        else:
            teile.append("<p style=\"line-height:18px\">%s %s</p>" % (satz(z, 6), inline(z)))
    return "".join(teile)


def tabelle(z, tiefe):
    zeilen = []
    for _ in range(z.randint(1, 4)):
        zellen = []
        for _ in range(z.randint(1, 3)):
            tag = "th" if z.randrange(6) == 0 else "td"
            span = ' colspan="2"' if z.randrange(8) == 0 else ""
            # Every other cell and row leaves its end tag out.
            ende = "</%s>" % tag if z.randrange(2) else ""
            zellen.append('<%s%s style="padding:4px" bgcolor="#eeeeee">%s%s' % (tag, span, zelle(z, tiefe), ende))
        zeilen.append("<tr>%s%s" % ("".join(zellen), "</tr>" if z.randrange(2) else ""))
    rand = ' border="1"' if z.randrange(3) == 0 else ' border="0"'
    return '<table width="600" cellpadding="0" cellspacing="0"%s>%s</table>' % (rand, "".join(zeilen))


def newsletter(nummer):
    z = random.Random(nummer)
    kopf = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Newsletter %d</title>"
            "<style>td { font-family: Arial }</style><script>var x = '<b>nein</b>';</script></head>" % nummer)
    rumpf = "".join(tabelle(z, 0) for _ in range(z.randint(3, 8)))
    return kopf + "<body><!-- Kopf -->" + rumpf + "<p>" + satz(z, 8) + " <a href=\"https://example.com/abmelden\">Abmelden</a></body></html>"


def main():
    if sys.argv[1] == "lies":
        with open(sys.argv[2], "rb") as f:
            text = f.read().decode("utf-8", "replace")
        sys.stdout.write("".join(z + "\n" for z in zeilen(text)))
    else:
        for n in range(8):
            with open("%s/newsletter%d.html" % (sys.argv[2], n), "w", encoding="utf-8") as f:
                f.write(newsletter(n))


main()
