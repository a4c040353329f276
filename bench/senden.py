# Sends the MIME messages of a folder with smtplib over one implicit-TLS
# connection, logged in, with the envelope the outbox gives them (From's
# address; To and Cc), and prints "smtplib <milliseconds>". The messages are
# read and parsed before the clock starts.
import email.parser, email.policy, email.utils, os, smtplib, ssl, sys, time

ordner, port, benutzer, kennwort, ca = sys.argv[1:6]
nachrichten = []
for name in sorted(os.listdir(ordner)):
    with open(os.path.join(ordner, name), "rb") as f:
        daten = f.read()
    kopf = email.parser.BytesHeaderParser(policy=email.policy.compat32).parsebytes(daten)
    absender = email.utils.parseaddr(kopf["From"])[1]
    an = [a for _, a in email.utils.getaddresses(kopf.get_all("To", []) + kopf.get_all("Cc", [])) if a]
    nachrichten.append((absender, an, daten))

kontext = ssl.create_default_context(cafile=ca)
start = time.perf_counter()
with smtplib.SMTP_SSL("127.0.0.1", int(port), local_hostname="[127.0.0.1]", context=kontext, timeout=60) as s:
    s.login(benutzer, kennwort)
    for absender, an, daten in nachrichten:
        s.sendmail(absender, an, daten)
print(f"smtplib {(time.perf_counter() - start) * 1000:.1f}")
