# Splits each address (one per line, UTF-8 in hex) with GLib's g_uri_split,
# components as written (G_URI_FLAGS_ENCODED). Prints one line per address:
# "ERR", or the seven parts scheme, userinfo, host, port, path, query and
# fragment separated by tabs, each in hex, "-" for an absent one.
import sys
import gi
gi.require_version("GLib", "2.0")
from gi.repository import GLib

def teil(wert):
    if wert is None:
        return "-"
    return str(wert).encode("utf-8").hex()

for zeile in sys.stdin:
    adresse = bytes.fromhex(zeile.strip()).decode("utf-8")
    try:
        t = GLib.Uri.split(adresse, GLib.UriFlags.ENCODED)
    except GLib.Error:
        print("ERR")
        continue
    print("\t".join([teil(t[0]), teil(t[1]), teil(t[2]), teil(t[3] if t[3] >= 0 else None),
                     teil(t[4]), teil(t[5]), teil(t[6])]))
