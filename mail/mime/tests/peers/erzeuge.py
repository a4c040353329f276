#!/usr/bin/python3
"""Writes test messages made by Python's email package into the folder given
as the first argument: one per charset, alternative and mixed multiparts,
nested messages, Base64, quoted-printable, RFC 2047 and RFC 2231."""
import email.charset
import os
import sys
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.header import Header

ziel = sys.argv[1]
os.makedirs(ziel, exist_ok=True)

ZEICHENSAETZE = [
    'utf-8', 'us-ascii', 'windows-1250', 'windows-1251', 'windows-1252', 'windows-1253', 'windows-1254',
    'windows-1255', 'windows-1256', 'windows-1257', 'windows-1258', 'windows-874', 'iso-8859-1', 'iso-8859-2',
    'iso-8859-3', 'iso-8859-4', 'iso-8859-5', 'iso-8859-6', 'iso-8859-7', 'iso-8859-8', 'iso-8859-9',
    'iso-8859-13', 'iso-8859-15', 'koi8-r', 'koi8-u', 'shift_jis', 'gb2312', 'gbk', 'euc-kr', 'big5',
    'iso-2022-jp', 'euc-jp', 'gb18030', 'cp437', 'cp850', 'cp852', 'cp866',
]
PROBEN = [
    'Grüße aus Köln, ça va? Æble – 10 €', 'Žluťoučký kůň úpěl', 'Привет, мир', 'Καλημέρα κόσμε',
    'Merhaba dünya, İstanbul', 'שלום עולם', 'مرحبا بالعالم', 'Labas pasauli, ąčęėįšųūž', 'Xin chào',
    'สวัสดีชาวโลก', 'こんにちは世界', '你好，世界', '안녕하세요 세계', '您好，世界', 'Hello, world',
]


def schreibe(name, msg):
    with open(os.path.join(ziel, name + '.eml'), 'wb') as f:
        f.write(msg.as_bytes())


def adressen(msg, betreff):
    msg['From'] = str(Header('Jürgen Müller', 'utf-8')) + ' <juergen@example.org>'
    msg['To'] = '"Muster, Anna" <anna@example.org>, bernd@example.org'
    msg['Subject'] = Header(betreff, 'utf-8')
    msg['Date'] = 'Tue, 1 Jul 2003 10:52:37 +0200'
    msg['Message-ID'] = '<' + betreff.encode('utf-8').hex()[:16] + '@example.org>'


for cs in ZEICHENSAETZE:
    ausgabe = email.charset.Charset(cs).output_charset or cs
    for probe in PROBEN:
        try:
            probe.encode(ausgabe)
        except (UnicodeEncodeError, LookupError):
            continue
        for cte in ('base64', 'quoted-printable'):
            c = email.charset.Charset(cs)
            c.body_encoding = email.charset.BASE64 if cte == 'base64' else email.charset.QP
            msg = MIMEText(probe + '\nZweite Zeile\n', _charset=c)
            adressen(msg, 'Zeichensatz ' + cs)
            schreibe('zs_' + cs + '_' + cte, msg)
        break

alt = MIMEMultipart('alternative')
alt.attach(MIMEText('Schöner Text\nmit zwei Zeilen\n', 'plain', 'utf-8'))
alt.attach(MIMEText('<p>Schöner <b>Text</b></p>', 'html', 'utf-8'))
adressen(alt, 'Alternative Ansichten')
schreibe('alternative', alt)

gemischt = MIMEMultipart('mixed')
innen = MIMEMultipart('alternative')
innen.attach(MIMEText('Text mit Anhängen', 'plain', 'iso-8859-1'))
innen.attach(MIMEText('<p>Text mit Anhängen</p>', 'html', 'iso-8859-1'))
gemischt.attach(innen)
pdf = MIMEApplication(b'%PDF-1.4\n' + bytes(range(256)) * 20, 'pdf')
pdf.add_header('Content-Disposition', 'attachment', filename=('utf-8', 'de', 'Prüfbericht über das Jahr 2025 – endgültig.pdf'))
gemischt.attach(pdf)
bild = MIMEImage(b'\x89PNG\r\n\x1a\n' + bytes(300), 'png')
bild.add_header('Content-Disposition', 'attachment', filename='bild.png')
gemischt.attach(bild)
text = MIMEText('Ein Anhang als Text\n', 'plain', 'utf-8')
text.add_header('Content-Disposition', 'attachment', filename=str(Header('Notiz äöü.txt', 'utf-8')))
gemischt.attach(text)
adressen(gemischt, 'Gemischt mit Anhängen')
schreibe('gemischt', gemischt)

related = MIMEMultipart('related')
related.attach(MIMEText('<p><img src="cid:bild1@x"></p>', 'html', 'utf-8'))
eingebettet = MIMEImage(b'GIF89a' + bytes(100), 'gif')
eingebettet.add_header('Content-ID', '<bild1@x>')
related.attach(eingebettet)
adressen(related, 'Bild im Text')
schreibe('related', related)

verschachtelt = MIMEMultipart('mixed')
verschachtelt.attach(MIMEText('Weitergeleitet:\n', 'plain', 'utf-8'))
weiter = MIMEMultipart('mixed')
weiter.attach(MIMEText('Die innere Nachricht ☺\n', 'plain', 'utf-8'))
weiter.attach(MIMEApplication(bytes(range(200)), 'octet-stream'))
adressen(weiter, 'Innere Nachricht')
verschachtelt.attach(MIMEMessage(weiter))
adressen(verschachtelt, 'Fwd: Innere Nachricht')
schreibe('verschachtelt', verschachtelt)

lang = MIMEText(('Eine sehr lange Zeile mit Umlauten äöü und Leerzeichen am Ende   \n' * 40), 'plain', 'utf-8')
adressen(lang, 'Lange Zeilen ' * 8)
schreibe('lang', lang)

# Odd mail as it exists, written byte for byte, where both peers agree: a
# comment after the media type, and a digest whose parts have no
# Content-Type.
ROH = {
    'roh_kommentar': b'Content-Type: multipart/mixed (gemischt); boundary="g"\r\n\r\n'
                     b'--g\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nGr\xc3\xbc\xc3\x9fe\r\n--g--\r\n',
    'roh_digest': b'Content-Type: multipart/digest; boundary="d"\r\n\r\n'
                  b'--d\r\n\r\nSubject: eins\r\nContent-Type: text/plain\r\n\r\nErste\r\n'
                  b'--d\r\n\r\nSubject: zwei\r\n\r\nZweite\r\n--d--\r\n',
}
for name, roh in ROH.items():
    with open(os.path.join(ziel, name + '.eml'), 'wb') as f:
        f.write(roh)
