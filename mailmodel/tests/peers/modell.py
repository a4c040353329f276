#!/usr/bin/python3
# Prints a data file's mailbox as the model shows it, read independently
# through libpff: the folders below the top of the user's mail without the
# hidden container classes, top folders by kind, and per message subject,
# the sender a reply writes to, date (FILETIME, UTC), read, attachment and
# follow-up flags. One line each.
import struct
import sys

import pypff

VERBORGEN = ('ipf.appointment', 'ipf.contact', 'ipf.task', 'ipf.stickynote', 'ipf.journal', 'ipf.configuration')
NAMEN = {
    'posteingang': 1, 'inbox': 1, 'entwürfe': 2, 'drafts': 2, 'gesendet': 3, 'gesendete elemente': 3, 'sent': 3,
    'sent items': 3, 'gelöschte elemente': 4, 'deleted items': 4, 'papierkorb': 4, 'trash': 4, 'postausgang': 5,
    'outbox': 5, 'spam': 6, 'junk e-mail': 6, 'junk-e-mail': 6, 'junk email': 6, 'archiv': 7, 'archive': 7,
    'rss feeds': 8, 'rss-feeds': 8, 'rss-abonnements': 8,
}


def eintraege(item):
    out = {}
    if item.number_of_record_sets == 0:
        return out
    for e in item.get_record_set(0).entries:
        out.setdefault(e.entry_type, (e.value_type, e.data or b''))
    return out


def text(props, tag):
    if tag not in props:
        return None
    typ, data = props[tag]
    if typ == 31:
        return data.decode('utf-16-le', 'replace').rstrip('\0')
    if typ == 30:
        return data.decode('cp1252', 'replace').rstrip('\0')
    return None


def betreff(props):
    # A stored subject may begin with U+0001 and the length of its prefix.
    t = text(props, 0x0037) or ''
    return t[2:] if t.startswith('\x01') else t


def lang(name, mail):
    if not name.strip():
        return mail
    if not mail.strip():
        return name
    return '%s <%s>' % (name, mail)


def zahl(props, tag):
    if tag not in props:
        return 0
    typ, data = props[tag]
    if typ == 11:
        return 1 if data[:1] not in (b'', b'\0') else 0
    if typ in (3, 2) and len(data) >= 2:
        return int.from_bytes(data[:4], 'little', signed=True)
    return 0


def zeit(props, tag):
    if tag not in props or props[tag][0] != 64 or len(props[tag][1]) < 8:
        return None
    v = struct.unpack('<q', props[tag][1][:8])[0]
    return v if v > 0 else None


def nid(props, tag):
    if tag not in props or len(props[tag][1]) < 24:
        return 0
    return struct.unpack('<I', props[tag][1][20:24])[0]


def absender(p):
    name = text(p, 0x0042) or text(p, 0x0C1A) or ''
    if text(p, 0x0065) is not None:
        mail, typ, smtp = text(p, 0x0065), 0x0064, (0x5D02, 0x5D01)
    elif text(p, 0x0C1F) is not None:
        mail, typ, smtp = text(p, 0x0C1F), 0x0C1E, (0x5D01, 0x5D01)
    else:
        mail, typ, smtp = text(p, 0x5D01) or '', None, ()
    if typ is not None and typ in p and (text(p, typ) or '').upper() != 'SMTP':
        for s in smtp:
            if text(p, s):
                mail = text(p, s)
                break
    return name, mail


def ordner(f, sonder, tiefe, besucht, einzug):
    # Search folders (node type 3) are no folders of mail to the model.
    if tiefe > 32 or f.identifier in besucht or f.identifier & 0x1F == 3:
        return None
    besucht.add(f.identifier)
    p = eintraege(f)
    name = f.name or ''
    klasse = (text(p, 0x3613) or '').lower()
    if any(klasse.startswith(v) for v in VERBORGEN):
        return None
    art = sonder.get(f.identifier, NAMEN.get(name.strip().lower(), 0) if tiefe == 0 else 0)
    out = ['%s%s [%d]' % ('  ' * einzug, name, art)]
    mails = []
    for i in range(f.number_of_sub_messages):
        m = f.get_sub_message(i)
        q = eintraege(m)
        datum = zeit(q, 0x0E06) or zeit(q, 0x0039) or zeit(q, 0x3008) or 0
        flags = zahl(q, 0x0E07)
        anhang = 1 if (flags & 0x10) or zahl(q, 0x0E1B) else 0
        name_, mail = absender(q)
        mails.append('%s| %s | %s | %d | %d%d%d' % ('  ' * einzug, betreff(q), lang(name_, mail), datum,
                                                     flags & 1, anhang, 1 if zahl(q, 0x1090) == 2 else 0))
    # libpff lists a folder's messages in another order than its contents table.
    out += sorted(mails, key=lambda z: z.encode())
    for u in f.sub_folders:
        unter = ordner(u, sonder, tiefe + 1, besucht, einzug + 1)
        if unter:
            out += unter
    return (art, out) if tiefe == 0 else out


def main():
    f = pypff.file()
    f.open(sys.argv[1])
    speicher = eintraege(f.get_message_store())
    sonder = {nid(speicher, 0x35E2): 5, nid(speicher, 0x35E3): 4, nid(speicher, 0x35E4): 3}
    sonder.pop(0, None)
    oben_nid = nid(speicher, 0x35E0) or 0x122
    oben = None
    stapel = [f.get_root_folder()]
    while stapel and oben is None:
        x = stapel.pop()
        if x.identifier == oben_nid:
            oben = x
        stapel.extend(x.sub_folders)
    besucht = {oben_nid}
    tops = []
    for u in oben.sub_folders:
        r = ordner(u, sonder, 0, besucht, 0)
        if r:
            tops.append(r)
    tops.sort(key=lambda t: 1 << 40 if t[0] == 0 else t[0])
    for _, zeilen in tops:
        for z in zeilen:
            print(z)


main()
