# HTTPS peer for the autoconfiguration tests: config-v1.1 documents, broken
# ones and slow answers, chosen by the Host header and the path.
import argparse, http.server, ssl, time

p = argparse.ArgumentParser()
p.add_argument("--port", type=int); p.add_argument("--cert"); p.add_argument("--key")
a = p.parse_args()

def doc(imap, smtp=('<outgoingServer type="smtp"><hostname>smtp.%EMAILDOMAIN%</hostname><port>587</port>'
                    '<socketType>STARTTLS</socketType></outgoingServer>')):
    return ('<?xml version="1.0"?><clientConfig version="1.1"><emailProvider id="x">' + imap + smtp +
            '</emailProvider></clientConfig>').encode()

GUT = doc('<incomingServer type="imap"><hostname>imap.%EMAILDOMAIN%</hostname><port>993</port>'
          '<socketType>SSL</socketType><username>%emaillocalpart%</username></incomingServer>')
PLAIN_DANN_SSL = doc('<incomingServer type="imap"><hostname>klar.example</hostname><port>143</port>'
                     '<socketType>plain</socketType></incomingServer>'
                     '<incomingServer type="imap"><hostname>sicher.example</hostname><port>993</port>'
                     '<socketType>SSL</socketType></incomingServer>')
LEERZEICHEN_PORT = doc('<incomingServer type="imap"><hostname>imap.example</hostname><port> 993</port>'
                       '<socketType>SSL</socketType></incomingServer>')
DTD = b'<?xml version="1.0"?><!DOCTYPE clientConfig [<!ENTITY e "x">]>' + GUT[len(b'<?xml version="1.0"?>'):]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        host = self.headers.get("Host", "").split(":")[0]
        quelle = "db" if host == "db.test" else "auto" if host.startswith("autoconfig.") else "wk"
        domain = self.path.rsplit("/", 1)[-1] if quelle == "db" else host.removeprefix("autoconfig.")
        plan = {
            "eins.test": {"auto": GUT},
            "zwei.test": {"wk": GUT},
            "drei.test": {"auto": DTD, "wk": b"<" * 300000, "db": PLAIN_DANN_SSL},
            "vier.test": {"auto": LEERZEICHEN_PORT, "wk": ("ohne", b"x" * 300000)},
            "fuenf.test": {"auto": "langsam", "wk": GUT},
            "sechs.test": {"auto": "langsam", "wk": "langsam", "db": "langsam"},
        }.get(domain, {})
        antwort = plan.get(quelle)
        if antwort is None:
            return self.send(404, b"nicht da")
        if antwort == "langsam":
            time.sleep(15)
            return self.send(200, GUT)
        if isinstance(antwort, tuple):
            return self.send(200, antwort[1], length=False)
        self.send(200, antwort)

server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
server.daemon_threads = True
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(a.cert, a.key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
server.serve_forever()
