// Arbitrary bytes as everything the D-Bus wire layer reads from outside: a
// message (header, then its body skipped by its own signature), a signature,
// the bus's handshake lines and a bus address. Only DBusFormatException may
// come out; a message that was read must write back to the same header
// fields.
#include "mail/dbus/DBusAdresse.h"
#include "mail/dbus/DBusAnmeldung.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSignatur.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

using namespace Zerant::Global::DBus;

namespace {

// Aborts instead of throwing, so a failed check cannot be swallowed by the catch blocks around the
// calls.
void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

void AlsNachricht(std::span<const std::uint8_t> bytes)
{
    DBusNachricht m;
    std::size_t verbraucht = 0;
    try {
        // A false return means no message was taken, and then no bytes may be reported as consumed
        // either.
        if (!DBusNachricht::Lese(bytes, DBusSchreiber::kHoechstlaenge, DBusRumpf::Leihen, m, verbraucht)) {
            Pruefe(verbraucht == 0);
            return;
        }
    } catch (const DBusFormatException&) {
        return;
    }
    Pruefe(verbraucht <= bytes.size());

    // The write and second read stand outside any try, so an exception from them ends the run as a
    // failure: whatever was read once must survive the round trip.
    DBusSchreiber w;
    m.Schreibe(w, m.Rumpf());
    DBusNachricht wieder;
    std::size_t n = 0;
    Pruefe(DBusNachricht::Lese(w.Daten(), DBusSchreiber::kHoechstlaenge, DBusRumpf::Kopieren, wieder, n));
    Pruefe(n == w.Laenge() && wieder.Pfad == m.Pfad && wieder.Mitglied == m.Mitglied && wieder.Signatur == m.Signatur
        && wieder.AntwortAuf == m.AntwortAuf && wieder.Rumpf().size() == m.Rumpf().size());

    try {
        DBusLeser r = m.Leser();
        // The loop has no increment of its own; it relies on UeberspringeEinen moving pos forward
        // or throwing. An empty signature skips nothing.
        for (std::size_t pos = 0; pos < m.Signatur.size();)
            r.UeberspringeEinen(m.Signatur, pos, 0);
        Pruefe(r.Position() <= m.Rumpf().size());
    } catch (const DBusFormatException&) {
    }
}

void AlsAnmeldung(std::span<const std::uint8_t> bytes, bool mitDeskriptoren)
{
    DBusAnmeldung anmeldung;
    anmeldung.MitDeskriptoren = mitDeskriptoren;
    try {
        while (!bytes.empty() && !anmeldung.Fertig()) {
            std::size_t verbraucht = 0;
            anmeldung.Nimm(bytes, verbraucht);
            // Each round must consume something unless the handshake is finished, otherwise the
            // same bytes would be offered forever.
            Pruefe(verbraucht <= bytes.size() && (verbraucht > 0 || anmeldung.Fertig()));
            bytes = bytes.subspan(verbraucht);
        }
    } catch (const DBusFormatException&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AlsNachricht(bytes);
    try {
        DBusSignatur::ValidiereAlle(text);
    } catch (const DBusFormatException&) {
    }
    try {
        DBusLeser r(bytes.empty() ? bytes : bytes.subspan(1));
        // The first byte sets the signature length and is also the signature's first character.
        // With data[0] = 121 and five bytes of input, 121 % 16 = 9 is cut to 5: the signature is
        // all five bytes, the body the last four.
        r.UeberspringeRoh(bytes.first(std::min<std::size_t>(bytes.empty() ? 0 : data[0] % 16, size)), 0);
    } catch (const DBusFormatException&) {
    }
    // The parity of the size picks the descriptor mode, so no input byte is spent on it.
    AlsAnmeldung(bytes, size % 2 == 1);
    if (const auto pfad = DBusAdresse::UnixPfad(text))
        Pruefe(!pfad->empty() && pfad->size() <= DBusAdresse::kHoechsterPfad + 1);
    return 0;
}
