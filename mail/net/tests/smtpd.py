# SMTP submission peer for the tests (aiosmtpd): STARTTLS required, implicit
# TLS, implicit TLS with LOGIN only, and plain without STARTTLS.
import argparse, os, signal, ssl, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

p = argparse.ArgumentParser()
for name in ("--starttls-port", "--tls-port", "--login-port", "--plain-port"):
    p.add_argument(name, type=int)
for name in ("--cert", "--key", "--out", "--user", "--password"):
    p.add_argument(name)
a = p.parse_args()

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("abgelehnt"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if b"ABLEHNEN" in envelope.original_content:
            return "554 5.6.0 Message refused"
        name = os.path.join(a.out, f"{time.time_ns()}-{os.getpid()}.eml")
        with open(name + ".tmp", "wb") as f:
            f.write(f"X-Envelope-From: {envelope.mail_from}\r\nX-Envelope-To: {','.join(envelope.rcpt_tos)}\r\n".encode())
            f.write(envelope.original_content)
        os.rename(name + ".tmp", name)
        return "250 2.0.0 Ok: queued"

def auth(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == a.user.encode() and data.password == a.password.encode()
    return AuthResult(success=ok, handled=False, auth_data=data)

ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(a.cert, a.key)
common = dict(hostname="127.0.0.1", authenticator=auth, server_hostname="localhost")
controllers = [
    Controller(Handler(), port=a.starttls_port, tls_context=ctx, require_starttls=True, auth_require_tls=True,
               auth_required=True, **common),
    Controller(Handler(), port=a.tls_port, ssl_context=ctx, auth_require_tls=False, auth_required=True, **common),
    Controller(Handler(), port=a.login_port, ssl_context=ctx, auth_require_tls=False, auth_required=True,
               auth_exclude_mechanism=["PLAIN"], **common),
    Controller(Handler(), port=a.plain_port, auth_require_tls=False, **common),
]
for c in controllers:
    c.start()
print("ready", flush=True)
signal.sigwait({signal.SIGTERM, signal.SIGINT})
for c in controllers:
    c.stop()
