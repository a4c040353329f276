#!/usr/bin/python3
# The Python side of bench/imap.sh, with imaplib over implicit TLS:
#   imap.py fuellen <anzahl>  fills the mailbox with generated messages by APPEND
#   imap.py messen            fetches UID, FLAGS, RFC822.SIZE and INTERNALDATE of
#                             every message and parses them with imaplib's own
#                             helpers, then every header block; prints
#                             "imaplib_msgs_per_s <n>" and
#                             "imaplib_kopfzeilen_msgs_per_s <n>"
# Server, user, password, certificate and mailbox come from the environment that
# bench/imap.sh sets up.
import email.message
import email.policy
import email.utils
import imaplib
import os
import random
import re
import ssl
import sys
import time

HOST = "127.0.0.1"
PORT = int(os.environ["ZERANT_TEST_IMAP_PORT"])
USER = os.environ["ZERANT_TEST_IMAP_USER"]
PASSWORD = os.environ["ZERANT_TEST_IMAP_PASSWORD"]
CA = os.environ["ZERANT_TEST_IMAP_CA"]
MAILBOX = os.environ.get("ZERANT_BENCH_IMAP_POSTFACH", "Bench")

NAMES = ["Anna Müller", "Jörg Weiß", "Claire Dubois", "Li Wei", "Maria García", "Ömer Yılmaz", "John Smith",
         "Sophie Martin", "Lukas Schröder", "Eva Nováková", "Hiroshi Tanaka", "Fatima Al-Sayed"]
DOMAINS = ["example.org", "example.com", "example.net", "mail.example.de"]
WORDS = ("Angebot Rechnung Besprechung Termin Projekt Bericht Entwurf Änderung Übersicht Frage Antwort Protokoll "
         "Quartal Budget Reise Einladung Vertrag Lieferung Prüfung Freigabe").split()
FLAG_SETS = [(), ("\\Seen",), ("\\Seen",), ("\\Seen", "\\Answered"), ("\\Seen", "\\Flagged"), ("$Label1",),
             ("\\Seen", "$Forwarded", "$Label2")]


def connect():
    context = ssl.create_default_context(cafile=CA)
    conn = imaplib.IMAP4_SSL(HOST, PORT, ssl_context=context)
    conn.login(USER, PASSWORD)
    return conn


def address(rnd):
    name = rnd.choice(NAMES)
    local = name.split()[0].lower().encode("ascii", "ignore").decode() or "info"
    return email.utils.formataddr((name, f"{local}@{rnd.choice(DOMAINS)}"))


def message(rnd, i):
    msg = email.message.EmailMessage()
    msg["From"] = address(rnd)
    msg["To"] = ", ".join(address(rnd) for _ in range(rnd.randint(1, 4)))
    if rnd.random() < 0.3:
        msg["Cc"] = address(rnd)
    subject = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(2, 8)))
    msg["Subject"] = ("Re: " if rnd.random() < 0.3 else "") + subject
    msg["Date"] = email.utils.format_datetime(email.utils.localtime().replace(microsecond=0))
    msg["Message-ID"] = f"<{i}.{rnd.getrandbits(48):x}@{rnd.choice(DOMAINS)}>"
    if rnd.random() < 0.3:
        msg["In-Reply-To"] = f"<{rnd.randint(1, 10000)}.{rnd.getrandbits(48):x}@example.org>"
    text = "\n".join(" ".join(rnd.choice(WORDS) for _ in range(12)) for _ in range(rnd.randint(3, 60)))
    msg.set_content(text)
    if rnd.random() < 0.2:
        msg.add_alternative(f"<html><body><p>{text}</p></body></html>", subtype="html")
    if rnd.random() < 0.1:
        msg.add_attachment(rnd.randbytes(rnd.randint(2000, 60000)), maintype="application",
                           subtype="octet-stream", filename="anlage.bin")
    return msg.as_bytes(policy=email.policy.SMTP)


def fill(count):
    # MULTIAPPEND with LITERAL+ in batches: one command and one transaction per
    # batch instead of a round trip and a sync per message.
    rnd = random.Random(10)
    conn = connect()
    conn.create(MAILBOX)
    start = time.time() - 2 * 365 * 86400
    for first in range(0, count, 500):
        parts = []
        for i in range(first, min(count, first + 500)):
            flags = "(" + " ".join(rnd.choice(FLAG_SETS)) + ")"
            when = imaplib.Time2Internaldate(start + rnd.randint(0, 2 * 365 * 86400))
            body = message(rnd, i)
            parts.append(f" {flags} {when} {{{len(body)}+}}\r\n".encode() + body)
        tag = conn._new_tag()
        conn.send(tag + b" APPEND " + MAILBOX.encode() + b"".join(parts) + b"\r\n")
        typ, data = conn._command_complete("APPEND", tag)
        if typ != "OK":
            sys.exit(f"APPEND refused in the batch from message {first}: {data}")
    conn.logout()


FETCH_RE = re.compile(rb"UID (\d+)")
SIZE_RE = re.compile(rb"RFC822\.SIZE (\d+)")


def fetch_all(conn, items):
    typ, data = conn.uid("FETCH", "1:*", items)
    if typ != "OK":
        sys.exit("FETCH refused")
    return data


def fetch(conn):
    headers = []
    for line in fetch_all(conn, "(UID FLAGS RFC822.SIZE INTERNALDATE)"):
        if not isinstance(line, bytes):
            continue
        uid = FETCH_RE.search(line)
        if not uid:
            continue
        size = SIZE_RE.search(line)
        headers.append((int(uid.group(1)), imaplib.ParseFlags(line), int(size.group(1)) if size else 0,
                        imaplib.Internaldate2tuple(line)))
    headers.sort(key=lambda h: h[0])
    return headers


def fetch_header_blocks(conn):
    headers = []
    for item in fetch_all(conn, "(UID BODY.PEEK[HEADER])"):
        if not isinstance(item, tuple):
            continue
        uid = FETCH_RE.search(item[0])
        if uid:
            headers.append((int(uid.group(1)), item[1]))
    return headers


def rate(conn, fetch_parsed):
    fetch_parsed(conn)  # warm up the server's cache like the first benchmark iteration does
    rounds, messages, start = 0, 0, time.perf_counter()
    while rounds < 3 or time.perf_counter() - start < 2.0:
        messages += len(fetch_parsed(conn))
        rounds += 1
    return messages / (time.perf_counter() - start)


def measure():
    conn = connect()
    conn.select(MAILBOX)
    print(f"imaplib_msgs_per_s {rate(conn, fetch):.0f}")
    print(f"imaplib_kopfzeilen_msgs_per_s {rate(conn, fetch_header_blocks):.0f}")
    conn.logout()


if __name__ == "__main__":
    if sys.argv[1] == "fuellen":
        fill(int(sys.argv[2]))
    else:
        measure()
