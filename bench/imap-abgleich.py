#!/usr/bin/python3
# Fills the test server's account for bench/imap-abgleich.sh: messages of 2 to
# 50 KB, every fifth with an attachment, spread over INBOX and four folders,
# appended with imaplib. Usage: imap-abgleich.py <anzahl>
import email.message
import email.policy
import email.utils
import imaplib
import os
import random
import ssl
import sys

ORDNER = ['INBOX', 'Projekte', 'Kunden', 'Listen', 'Belege']


def nachricht(i, zufall):
    m = email.message.EmailMessage()
    m['From'] = f'Absender {i % 97} <absender{i % 97}@example.org>'
    m['To'] = 'alice@example.org'
    m['Subject'] = f'Nachricht {i}'
    m['Date'] = email.utils.formatdate(1700000000 + i * 60)
    m['Message-ID'] = f'<bench{i}@example.org>'
    groesse = zufall.randint(2 * 1024, 50 * 1024)
    if i % 5 == 0:
        anlage = zufall.randbytes(groesse // 2)
        m.set_content('Text der Nachricht.\n' * (groesse // 40))
        m.add_attachment(anlage, maintype='application', subtype='octet-stream', filename=f'anlage{i}.bin')
    else:
        zeile = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n'
        m.set_content(zeile * max(1, groesse // len(zeile)))
    return m.as_bytes(policy=email.policy.SMTP)


def main():
    anzahl = int(sys.argv[1])
    kontext = ssl.create_default_context(cafile=os.environ['ZERANT_TEST_IMAP_CA'])
    imap = imaplib.IMAP4_SSL('127.0.0.1', int(os.environ['ZERANT_TEST_IMAP_PORT']), ssl_context=kontext)
    imap.login(os.environ['ZERANT_TEST_IMAP_USER'], os.environ['ZERANT_TEST_IMAP_PASSWORD'])
    for o in ORDNER[1:]:
        imap.create(o)
    zufall = random.Random(26)
    for i in range(anzahl):
        flags = '(\\Seen)' if i % 3 == 0 else None
        imap.append(ORDNER[i % len(ORDNER)], flags, None, nachricht(i, zufall))
    imap.logout()


if __name__ == '__main__':
    main()
