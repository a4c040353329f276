// Arbitrary bytes as what a bus sends to the host's connection, in any
// split: byte 0 chooses whether a valid handshake (with or without
// descriptor passing) comes first, then each chunk is a length byte (its
// top bit: the socket takes nothing this turn) and that many bytes read in
// one loop turn. Handlers answer calls and read bodies in place, and every
// descriptor handed over must be released exactly once.
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusLeser.h"
#include "ui/accessibility/DBusVerbindung.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    std::size_t gelesen = 0;
    bool voll = false;
    bool zu = false;
    bool aufgelegt = false;

    int Deskriptor() const noexcept override { return zu ? -1 : 3; }
    bool KannDeskriptoren() const noexcept override { return true; }
    std::int64_t Sende(const std::uint8_t*, std::size_t anzahl) noexcept override
    {
        Pruefe(!zu);
        return voll ? 0 : static_cast<std::int64_t>(anzahl);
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
        const std::uint8_t*, std::size_t anzahl, const std::int32_t*, std::size_t zahl) noexcept override
    {
        Pruefe(!zu && anzahl > 0 && zahl > 0 && zahl <= kHoechsteDeskriptoren);
        return voll ? 0 : static_cast<std::int64_t>(anzahl);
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
    v->Aufruf().Add([&](const DBusNachricht& n) {
        LiesRumpf(n);
        DBusSchreiber w;
        w.String(n.Mitglied.value_or(""));
        v->Antworte(n, "s", &w);
    });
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
    v->Dispose();
    Pruefe(v->Deskriptor() == -1 && v->OffeneAufrufe() == 0 && v->Wartend() == 0);
    for (const auto& [d, zahl] : freigaben)
        Pruefe(zahl == 1);
    return 0;
}
