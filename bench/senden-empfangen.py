#!/usr/bin/python3
# The second client of bench/senden-empfangen.sh: appends one message with the
# given subject to INBOX and prints CLOCK_MONOTONIC in nanoseconds once the
# server has answered the APPEND. Usage: senden-empfangen.py <betreff>
import email.message
import email.utils
import imaplib
import os
import ssl
import sys
import time

m = email.message.EmailMessage()
m['From'] = 'Bob <bob@example.org>'
m['To'] = 'alice@example.org'
m['Subject'] = sys.argv[1]
m['Date'] = email.utils.formatdate(localtime=True)
m.set_content('Nachgereicht.\n')
kontext = ssl.create_default_context(cafile=os.environ['ZERANT_TEST_IMAP_CA'])
imap = imaplib.IMAP4_SSL('127.0.0.1', int(os.environ['ZERANT_TEST_IMAP_PORT']), ssl_context=kontext)
imap.login(os.environ['ZERANT_TEST_IMAP_USER'], os.environ['ZERANT_TEST_IMAP_PASSWORD'])
imap.append('INBOX', None, None, m.as_bytes())
print(time.monotonic_ns(), flush=True)
imap.logout()
