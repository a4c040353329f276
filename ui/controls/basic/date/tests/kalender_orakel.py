#!/usr/bin/python3
"""Reference values for the calendar tests, written from the definitions.

iso                  ordinal iso-year iso-week, each day of 1900..2100 and of
                     the first and last two years
raster A B [wochen]  per month of years A..B: the cells before the 1st for the
                     first days -1..8; with "wochen", then for the first days
                     0, 1 and 6 the week number of each row under the rules
                     Iso, ErsterTag, ViertageWoche, VolleWoche (0 for a row
                     without dates)
mitternacht A B      per day of years A..B in the zone of TZ whose noon exists:
                     the UTC seconds of local noon and the seconds to wait until one second
                     past the next local midnight (one hour later where that
                     midnight does not exist; a repeated one counts as its
                     later occurrence)
Ordinals count from 1 for 0001-01-01, as date.toordinal does.
"""
import datetime
import os
import sys

LETZTER = datetime.date(9999, 12, 31).toordinal()


def wochentag(ordinal):  # 0 Sunday
    return ordinal % 7


def woche_gregorianisch(ordinal, regel, erster):
    d = datetime.date.fromordinal(ordinal)
    neujahr = datetime.date(d.year, 1, 1).toordinal()
    # The week that holds 1 January begins on the first day on or before it.
    beginn = neujahr - (wochentag(neujahr) - erster) % 7
    tage_im_neuen_jahr = 7 - (neujahr - beginn)
    if regel == 1:
        woche1 = beginn
    elif regel == 2:
        woche1 = beginn if tage_im_neuen_jahr >= 4 else beginn + 7
    else:
        woche1 = beginn if beginn == neujahr else beginn + 7
    if ordinal < woche1:
        if d.year == 1:
            return 1
        return woche_gregorianisch(neujahr - 1, regel, erster)
    return (ordinal - woche1) // 7 + 1


def woche(ordinal, regel, erster):
    if regel == 0:
        return datetime.date.fromordinal(ordinal).isocalendar()[1]
    return woche_gregorianisch(ordinal, regel, erster)


def iso():
    bereiche = [(datetime.date(1, 1, 1), datetime.date(2, 12, 31)),
                (datetime.date(1900, 1, 1), datetime.date(2100, 12, 31)),
                (datetime.date(9998, 1, 1), datetime.date(9999, 12, 31))]
    aus = []
    for von, bis in bereiche:
        for o in range(von.toordinal(), bis.toordinal() + 1):
            j, w, _ = datetime.date.fromordinal(o).isocalendar()
            aus.append(f"{o} {j} {w}")
    print("\n".join(aus))


def vorlauf(erster_ordinal, f):
    v = (wochentag(erster_ordinal) - f % 7) % 7
    return v or 7


def raster(von, bis, wochen):
    aus = []
    for jahr in range(von, bis + 1):
        for monat in range(1, 13):
            erster = datetime.date(jahr, monat, 1).toordinal()
            teile = [str(jahr), str(monat)]
            teile += [str(vorlauf(erster, f)) for f in range(-1, 9)]
            for f in ((0, 1, 6) if wochen else ()):
                zelle0 = erster - vorlauf(erster, f)
                for regel in range(4):
                    bezug = {0: (11 - f) % 7, 1: 6, 2: 3, 3: 0}[regel]
                    for zeile in range(6):
                        spalten = [s for s in range(7) if 1 <= zelle0 + zeile * 7 + s <= LETZTER]
                        if not spalten:
                            teile.append("0")
                            continue
                        s = min(max(bezug, spalten[0]), spalten[-1])
                        teile.append(str(woche(zelle0 + zeile * 7 + s, regel, f)))
            aus.append(" ".join(teile))
    print("\n".join(aus))


def mitternacht(von, bis):
    import zoneinfo
    zone = zoneinfo.ZoneInfo(os.environ["TZ"])
    utc = datetime.timezone.utc
    aus = []
    tag = datetime.date(von, 1, 1)
    while tag.year <= bis:
        mittag = datetime.datetime(tag.year, tag.month, tag.day, 12, tzinfo=zone)
        morgen = tag + datetime.timedelta(days=1)
        if mittag.astimezone(utc).astimezone(zone).day != tag.day:
            tag = morgen
            continue
        naechste = datetime.datetime(morgen.year, morgen.month, morgen.day, tzinfo=zone, fold=1)
        if naechste.astimezone(utc).astimezone(zone).replace(tzinfo=None) != naechste.replace(tzinfo=None):
            naechste = naechste.replace(hour=1, fold=0)
        warte = int(naechste.timestamp() - mittag.timestamp()) + 1
        warte = min(max(warte, 1), 25 * 3600)
        aus.append(f"{int(mittag.timestamp())} {warte}")
        tag = morgen
    print("\n".join(aus))


if __name__ == "__main__":
    art = sys.argv[1]
    if art == "iso":
        iso()
    elif art == "raster":
        raster(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:] == ["wochen"])
    elif art == "mitternacht":
        mitternacht(int(sys.argv[2]), int(sys.argv[3]))
    else:
        sys.exit(f"unbekannte Art {art}")
