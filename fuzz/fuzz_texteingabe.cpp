// Batches of an input method as text-input-v3 delivers them: preedit and
// commit strings of any bytes and length (none, empty, without UTF-8, past
// the table's limit), preedit cursors at any byte offset, negative and
// huge, delete_surrounding requests, done and leave in any order, all into
// one Kompositionsfolge. Besides not crashing: the records form a valid
// sequence (a composition begins only when none runs, changes and ends only
// while one runs), cursors lie within their text and committed characters
// are scalar values that are not control characters. Caret rectangles of
// any doubles become requests within ±1,000,000 with a size of at least 1.
#include "ui/hosts/Kompositionsfolge.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"
#include "ui/hosts/linux/wayland/WaylandTexteingabe.h"

#include "fuzz/Bytefolge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

class Leser : public Zerant::Fuzz::Bytefolge {
public:
    using Bytefolge::Bytefolge;
    // A string as the listener table reads it from the wire: none, or bytes
    // up to a NUL, at most the table's limit.
    std::optional<std::string> Text()
    {
        const std::uint8_t kopf = Byte();
        if (kopf == 0xff)
            return std::nullopt;
        std::size_t laenge = kopf;
        if (kopf == 0xfe)
            laenge = static_cast<std::size_t>(Byte()) << 8 | Byte();
        if (kopf == 0xfd)
            laenge = 20000;
        std::vector<char> roh(laenge + 1, 'x');
        for (std::size_t i = 0; i < laenge && Rest() > 0; ++i)
            roh[i] = static_cast<char>(Byte());
        roh[laenge] = 0;
        return WaylandRueckrufe::Zeichenkette(roh.data(), WaylandRueckrufe::kTextlaenge);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    Leser l(daten, groesse);
    bool laeuft = false;
    const auto pruefe = [&](const EingabeEreignis& e) {
        switch (e.Art) {
        case EingabeArt::KompositionBeginn:
            Pruefe(!laeuft);
            laeuft = true;
            break;
        case EingabeArt::KompositionAenderung:
            Pruefe(laeuft);
            Pruefe(e.KompositionsText.size() <= EingabeEreignis::kMaxKomposition);
            Pruefe(e.KompositionsCursor >= 0
                && e.KompositionsCursor <= static_cast<std::int32_t>(e.KompositionsText.size()));
            break;
        case EingabeArt::KompositionEnde:
            Pruefe(laeuft);
            laeuft = false;
            break;
        case EingabeArt::Text:
            Pruefe(e.Zeichen > 31 && e.Zeichen != 127 && e.Zeichen <= 0x10FFFF
                && !(e.Zeichen >= 0xD800 && e.Zeichen <= 0xDFFF));
            break;
        default:
            Pruefe(false);
        }
    };
    Kompositionsfolge folge(pruefe);
    TextEingabeV3 stand;
    std::int64_t jetzt = 0;
    for (int schritt = 0; schritt < 256 && !l.Leer(); ++schritt) {
        ++jetzt;
        switch (l.Byte() % 6) {
        case 0: {
            auto text = l.Text();
            const std::int32_t anfang = l.Wort();
            l.Wort();
            stand.Vorlaeufig = std::move(text);
            stand.Marke = anfang;
            break;
        }
        case 1:
            stand.Uebernahme = l.Text();
            break;
        case 2:
            // delete_surrounding_text: before and after lengths, not used.
            l.Wort();
            l.Wort();
            break;
        case 3:
            stand.Fertig(&folge, jetzt);
            Pruefe(!stand.Vorlaeufig && !stand.Uebernahme && stand.Marke == -1);
            break;
        case 4: {
            double w[4];
            for (double& x : w) {
                const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.Wort())) << 32
                    | static_cast<std::uint32_t>(l.Wort());
                std::memcpy(&x, &bits, sizeof x);
            }
            bool an = l.Byte() & 1;
            for (const auto& a : WaylandTexteingabe::Anfragen(true, { w[0], w[1], w[2], w[3] }, an)) {
                for (std::size_t i = 0; i < a.Anzahl; ++i)
                    Pruefe(a.Werte[i] >= -1000000 && a.Werte[i] <= 1000000);
                if (a.Opcode == WaylandTexteingabe::kCursorRechteck)
                    Pruefe(a.Werte[2] >= 1 && a.Werte[3] >= 1);
            }
            Pruefe(an);
            break;
        }
        default:
            stand.Verlassen(&folge, jetzt);
            Pruefe(!laeuft);
            break;
        }
        Pruefe(laeuft == folge.Aktiv());
    }
    return 0;
}
