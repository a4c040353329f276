// Arbitrary bytes as the body of a file chooser portal's Response signal
// and the file URIs in it. Only DBusFormatException may come out of the
// reading; every path it yields must be absolute and free of control
// characters.
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/Portalplan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace Zerant::Global::DBus;

namespace {

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 1 || groesse > DBusSchreiber::kHoechstlaenge / 2)
        return 0;
    // The first byte picks the body's signature, so the other path is reached too.
    DBusNachricht signal;
    signal.Art = DBusNachricht::kSignal;
    signal.Nummer = 1;
    signal.Pfad = "/org/freedesktop/portal/desktop/request/1_1/zerant1";
    signal.Schnittstelle = "org.freedesktop.portal.Request";
    signal.Mitglied = "Response";
    signal.Signatur = daten[0] % 8 == 0 ? "u" : "ua{sv}";
    DBusSchreiber w;
    signal.Schreibe(w, std::span(daten + 1, groesse - 1));
    const std::vector<std::uint8_t> bytes(w.Daten().begin(), w.Daten().end());
    DBusNachricht gelesen;
    std::size_t verbraucht = 0;
    try {
        if (!DBusNachricht::Lese(bytes, DBusSchreiber::kHoechstlaenge, DBusRumpf::Leihen, gelesen, verbraucht))
            return 0;
    } catch (const DBusFormatException&) {
        return 0;
    }
    Zerant::UI::Portalplan::Antwortdaten antwort;
    try {
        antwort = Zerant::UI::Portalplan::Antwort(gelesen);
    } catch (const DBusFormatException&) {
        return 0;
    }
    Pruefe(antwort.Uris.size() <= Zerant::UI::Portalplan::kMaxUris);
    for (const auto& pfad : Zerant::UI::Portalplan::Pfade(antwort.Uris)) {
        Pruefe(!pfad.empty() && pfad.front() == '/');
        for (const char c : pfad)
            Pruefe(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    return 0;
}
