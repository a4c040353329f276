// Arbitrary bytes as what a bus sends to the host's connection, in any
// split: byte 0 chooses whether a valid handshake (with or without
// descriptor passing) comes first, then each chunk is a length byte (its
// top bit: the socket takes nothing this turn) and that many bytes read in
// one loop turn. Handlers answer calls and read bodies in place, and every
// descriptor handed over must be released exactly once. A tray service with
// one or two icons (bit 2 of byte 0) and a menu takes the calls on its own
// paths; every one of them must be answered. The seeds portal_mehrfach and
// waechter are what the real portal and tray watcher sent, captured with
// dbus-monitor --binary and cut into turns by fuzz/dbus_mitschnitt.py.
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusLeser.h"
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/accessibility/SniTaskleiste.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/graphics/BitmapSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

using namespace Zerant::UI;
using Zerant::Global::DBus::DBusFormatException;
using Zerant::Global::DBus::DBusNachricht;
using Zerant::Global::DBus::DBusSchreiber;

namespace {

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

class Speichersocket final : public DBusSocket {
public:
    std::vector<std::uint8_t> eingang;
    // Replies and error replies written, by the serial they answer.
    std::map<std::uint32_t, int> antworten;
    std::vector<std::uint8_t> ausgang;
    std::size_t gelesen = 0;
    bool voll = false;
    bool zu = false;
    bool aufgelegt = false;

    int Deskriptor() const noexcept override { return zu ? -1 : 3; }
    bool KannDeskriptoren() const noexcept override { return true; }
    std::int64_t Sende(const std::uint8_t* bytes, std::size_t anzahl) noexcept override
    {
        Pruefe(!zu);
        if (voll)
            return 0;
        Mitschnitt(bytes, anzahl);
        return static_cast<std::int64_t>(anzahl);
    }
    // Reads back what the connection wrote, once the handshake is over.
    void Mitschnitt(const std::uint8_t* bytes, std::size_t anzahl) noexcept
    {
        ausgang.insert(ausgang.end(), bytes, bytes + anzahl);
        std::size_t pos = 0;
        // The handshake lines end before the first message (a byte 'l').
        while (pos < ausgang.size() && ausgang[pos] != 'l') {
            const auto ende = std::find(ausgang.begin() + static_cast<std::ptrdiff_t>(pos), ausgang.end(), '\n');
            if (ende == ausgang.end())
                return;
            pos = static_cast<std::size_t>(ende - ausgang.begin()) + 1;
        }
        while (pos < ausgang.size()) {
            DBusNachricht n;
            std::size_t verbraucht = 0;
            try {
                if (!DBusNachricht::Lese(std::span(ausgang.data() + pos, ausgang.size() - pos), 1u << 26,
                        Zerant::Global::DBus::DBusRumpf::Leihen, n, verbraucht))
                    break;
            } catch (...) {
                std::abort();
            }
            pos += verbraucht;
            if (n.Art == DBusNachricht::kMethodenantwort || n.Art == DBusNachricht::kFehler)
                ++antworten[n.AntwortAuf];
        }
        ausgang.erase(ausgang.begin(), ausgang.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    std::int64_t Empfange(std::uint8_t* puffer, std::size_t anzahl) override
    {
        Pruefe(!zu);
        const std::size_t n = std::min(anzahl, eingang.size() - gelesen);
        if (n == 0)
            return aufgelegt ? -1 : 0;
        std::memcpy(puffer, eingang.data() + gelesen, n);
        gelesen += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t SendeMitDeskriptoren(
        const std::uint8_t* bytes, std::size_t anzahl, const std::int32_t*, std::size_t zahl) noexcept override
    {
        Pruefe(!zu && anzahl > 0 && zahl > 0 && zahl <= kHoechsteDeskriptoren);
        if (voll)
            return 0;
        Mitschnitt(bytes, anzahl);
        return static_cast<std::int64_t>(anzahl);
    }
    void SchliesseDeskriptor(std::int32_t) noexcept override { std::abort(); }
    void Dispose() noexcept override { zu = true; }
};

std::vector<std::uint8_t> Hello()
{
    DBusNachricht n;
    n.Art = DBusNachricht::kMethodenantwort;
    n.Nummer = 1;
    n.AntwortAuf = 1;
    n.Signatur = "s";
    DBusSchreiber rumpf;
    rumpf.String(":1.1");
    DBusSchreiber w;
    n.Schreibe(w, rumpf.Daten());
    return {w.Daten().begin(), w.Daten().end()};
}

// Walks a body along its signature, reading in place.
void LiesRumpf(const DBusNachricht& n)
{
    auto leser = n.Leser();
    std::size_t pos = 0;
    while (pos < n.Signatur.size())
        leser.UeberspringeEinen(n.Signatur, pos, 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto socket = std::make_unique<Speichersocket>();
    Speichersocket& s = *socket;
    std::map<std::int32_t, int> freigaben;
    std::int32_t naechster = 100;
    auto v = std::make_shared<DBusVerbindung>(std::move(socket), 1000, [&](std::int32_t d) { ++freigaben[d]; });

    if (data[0] & 1) {
        const std::string zeilen = std::string("OK 0123456789abcdef0123456789abcdef\r\n")
            + ((data[0] & 2) ? "AGREE_UNIX_FD\r\n" : "ERROR\r\n");
        s.eingang.assign(zeilen.begin(), zeilen.end());
        const auto hello = Hello();
        s.eingang.insert(s.eingang.end(), hello.begin(), hello.end());
    }
    // The tray's own paths are left to it; those calls are counted and
    // must each get exactly one reply.
    std::vector<std::uint32_t> trayAufrufe;
    v->Aufruf().Add([&](const DBusNachricht& n) {
        if (n.Pfad == SniTaskleiste::kItemPfad || n.Pfad == SniTaskleiste::kMenuePfad) {
            if (!(n.Flags & DBusVerbindung::kKeineAntwort))
                trayAufrufe.push_back(n.Nummer);
            return;
        }
        LiesRumpf(n);
        DBusSchreiber w;
        w.String(n.Mitglied.value_or(""));
        v->Antworte(n, "s", &w);
    });
    auto leiste = SniTaskleiste::Erzeuge(v, 1);
    auto menue = Neu<ItemsControl>();
    int gewaehlt = 0;
    for (const char* kopf : {"_Eins", "Zwei"}) {
        auto item = Neu<MenuItem>();
        item->SetHeader(Objekt::Von(std::string(kopf)));
        item->AddClick([&](MenuItem&, RoutedEventArgs&) { ++gewaehlt; });
        menue->Items().Add(Objekt(item));
    }
    auto unter = Neu<MenuItem>();
    unter->SetHeader(Objekt::Von(std::string("Mehr")));
    unter->Items().Add(Objekt::Von(std::string("tief")));
    menue->Items().Add(Objekt(unter));
    menue->Items().Add(Objekt(Neu<Separator>()));
    std::vector<std::shared_ptr<TrayIcon>> symbole;
    for (int i = 0; i < ((data[0] & 4) ? 2 : 1); ++i) {
        auto symbol = std::make_shared<TrayIcon>();
        symbol->SetText("Symbol");
        symbol->SetMenue(menue);
        symbol->SetAktivierung([&] { ++gewaehlt; });
        if (i == 0) {
            const std::uint32_t pixel[6] = {0x80800000, 0, 0xFFFFFFFF, 0x01010101, 0x7F000000, 0xFF00FF00};
            symbol->SetBild(Graphics::BitmapSource::Create(3, 2, pixel, 96, 96));
        }
        symbole.push_back(symbol);
        leiste->Zeige(symbol);
    }
    v->Signal().Add([&](const DBusNachricht& n) {
        LiesRumpf(n);
        // Calls out of a handler, some with descriptors and replies.
        std::int32_t fds[2] = {naechster, naechster + 1};
        const bool mit = n.Nummer % 3 == 0;
        if (mit) {
            freigaben[fds[0]] += 0;
            freigaben[fds[1]] += 0;
            naechster += 2;
        }
        v->Rufe("a.b", "/", "a.b", "M", "", nullptr,
            n.Nummer % 2 ? DBusVerbindung::Antwort([](const DBusNachricht& a) { LiesRumpf(a); }) : nullptr,
            mit ? fds : nullptr, mit ? 2 : 0);
    });

    std::size_t pos = 1;
    for (int runde = 0; runde < 512 && !v->Geschlossen(); ++runde) {
        if (pos >= size) {
            s.aufgelegt = runde % 2 == 1;
            v->Bereit(true, 0);
            break;
        }
        const std::uint8_t kopf = data[pos++];
        const std::size_t n = std::min<std::size_t>(kopf & 0x7F, size - pos);
        s.voll = (kopf & 0x80) != 0;
        s.eingang.insert(s.eingang.end(), data + pos, data + pos + n);
        pos += n;
        const std::int32_t frist = v->Vorbereiten(0);
        Pruefe(frist >= -1 && frist <= DBusVerbindung::kSendeFrist);
        v->Bereit(n > 0, 0);
    }
    // Whatever a peer sends, every call that wants a reply gets one; the
    // send buffer of a full socket may still hold some when the input ends.
    if (!v->Geschlossen() && v->Wartend() == 0) {
        for (std::uint32_t nummer : trayAufrufe)
            Pruefe(s.antworten[nummer] >= 1);
    }
    leiste->Dispose();
    v->Dispose();
    Pruefe(v->Deskriptor() == -1 && v->OffeneAufrufe() == 0 && v->Wartend() == 0);
    for (const auto& [d, zahl] : freigaben)
        Pruefe(zahl == 1);
    return 0;
}
