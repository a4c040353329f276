#!/usr/bin/python3
"""Prints the part tree of each message file as one JSON line, as Python's
email package reads it: per leaf the media type, charset, file name, size and
hash of the decoded body and, for text parts, the decoded text."""
import email
import email.policy
import email.utils
import json
import sys
from email.header import decode_header, make_header


def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return format(h, '016x')


def dateiname(part):
    raw = part.get_param('filename', None, 'content-disposition')
    if raw is None:
        raw = part.get_param('name', None)
    if raw is None:
        return None
    value = email.utils.collapse_rfc2231_value(raw)
    try:
        value = str(make_header(decode_header(value)))
    except Exception:
        pass
    return value.strip()


def blaetter(part, out):
    if part.is_multipart():
        for kind in part.get_payload():
            blaetter(kind, out)
        return
    data = part.get_payload(decode=True) or b''
    eintrag = {
        'typ': part.get_content_type(),
        'charset': part.get_param('charset'),
        'datei': dateiname(part),
        'groesse': len(data),
        'hash': fnv(data),
    }
    if eintrag['typ'] in ('text/plain', 'text/html'):
        charset = part.get_content_charset() or 'us-ascii'
        try:
            eintrag['text'] = data.decode(charset, 'replace')
        except LookupError:
            eintrag['text'] = None
    out.append(eintrag)


for pfad in sys.argv[1:]:
    with open(pfad, 'rb') as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    out = []
    blaetter(msg, out)
    print(json.dumps({'datei': pfad, 'blaetter': out}, ensure_ascii=False))
