#!/usr/bin/python3
"""Turns a capture of `dbus-monitor --binary` into a seed of fuzz_dbus_verbindung:
byte 0 asks for the handshake with descriptor passing, then the chosen messages in
chunks of at most 127 bytes, one per loop turn.

    dbus_mitschnitt.py <capture> <seed> [member ...]

Without members every message is taken; with them, only signals, calls and their
replies whose member (or, for replies, the call's member) is among them."""
import struct
import sys


def nachrichten(daten):
    pos = 0
    while pos + 16 <= len(daten):
        e = '<' if daten[pos:pos + 1] == b'l' else '>'
        rumpf, = struct.unpack(e + 'I', daten[pos + 4:pos + 8])
        nummer, = struct.unpack(e + 'I', daten[pos + 8:pos + 12])
        kopf, = struct.unpack(e + 'I', daten[pos + 12:pos + 16])
        ende = ((16 + kopf + 7) & ~7) + rumpf
        if pos + ende > len(daten):
            break
        yield daten[pos:pos + ende], e, nummer, daten[pos + 1], felder(daten[pos:pos + 16 + kopf], e)
        pos += ende


def felder(kopf, e):
    """The header fields member (3) and reply serial (5)."""
    werte = {}
    pos = 16
    while pos + 4 <= len(kopf):
        pos = (pos + 7) & ~7
        if pos + 4 > len(kopf):
            break
        code, laenge_sig = kopf[pos], kopf[pos + 1]
        sig = kopf[pos + 2:pos + 2 + laenge_sig]
        pos += 3 + laenge_sig
        if sig in (b's', b'o'):
            pos = (pos + 3) & ~3
            n, = struct.unpack(e + 'I', kopf[pos:pos + 4])
            werte[code] = kopf[pos + 4:pos + 4 + n].decode('utf-8', 'replace')
            pos += 5 + n
        elif sig == b'g':
            n = kopf[pos]
            pos += 2 + n
        elif sig == b'u':
            pos = (pos + 3) & ~3
            werte[code], = struct.unpack(e + 'I', kopf[pos:pos + 4])
            pos += 4
        else:
            break
    return werte


def main():
    daten = open(sys.argv[1], 'rb').read()
    mitglieder = set(sys.argv[3:])
    gewaehlt = []
    aufrufe = {}
    for roh, e, nummer, art, f in nachrichten(daten):
        if art == 1:
            aufrufe[nummer] = f.get(3)
        mitglied = f.get(3) if art in (1, 4) else aufrufe.get(f.get(5))
        if not mitglieder or mitglied in mitglieder:
            gewaehlt.append(roh)
    saat = bytearray([3])
    for roh in gewaehlt:
        for i in range(0, len(roh), 127):
            stueck = roh[i:i + 127]
            saat.append(len(stueck))
            saat += stueck
    open(sys.argv[2], 'wb').write(saat)
    print(f'{len(gewaehlt)} Nachrichten, {len(saat)} Bytes')


main()
