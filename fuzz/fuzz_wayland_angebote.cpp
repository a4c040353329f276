// The Wayland offer bookkeeping under any order of events: offers, types
// and actions for known, unknown and forgotten offers, selections and drag
// ends. Besides not crashing: at most 16 offers of 64 types, and every
// offer proxy is handed back for destruction at most once.
#include "ui/hosts/linux/Ablageformate.h"
#include "ui/hosts/linux/wayland/WaylandAblage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace Zerant::UI::Linux;

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

WlProxy* P(std::uint8_t n)
{
    return reinterpret_cast<WlProxy*>(static_cast<std::uintptr_t>(n % 40) + 1);
}

const char* const kTypen[] = { "text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
    "STRING", "text/html", "image/png", "" };

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    WaylandAngebote a;
    // The proxies the library made for us and we have not destroyed.
    std::set<WlProxy*> lebend;
    auto zerstoere = [&](WlProxy* p) {
        if (p)
            Pruefe(lebend.erase(p) == 1);
    };
    for (std::size_t i = 0; i + 1 < groesse; i += 2) {
        const std::uint8_t op = daten[i];
        WlProxy* p = P(daten[i + 1]);
        switch (op % 7) {
        case 0:
            // A live proxy is never announced again.
            if (!lebend.count(p)) {
                lebend.insert(p);
                a.Neu(p);
            }
            break;
        case 1:
            a.Typ(p, std::string(kTypen[op / 7 % 9]) + (op & 0x80 ? std::to_string(op) : ""));
            break;
        case 2:
            a.Aktionen(p, op >> 3);
            break;
        case 3:
            zerstoere(a.Auswahl(lebend.count(p) ? p : nullptr));
            Pruefe(!a.Auswahlangebot() || lebend.count(a.Auswahlangebot()));
            break;
        case 4:
            // The end of a drag: the drag offer is forgotten and destroyed.
            if (lebend.count(p)) {
                a.Vergiss(p);
                zerstoere(p);
            }
            break;
        case 5: {
            const auto wahl = Ziehformate::Bester(a.Typen(p));
            Pruefe(!wahl || a.Bietet(p, *wahl));
            const auto aktionen = a.AktionenVon(p);
            Pruefe(!aktionen || a.Bekannt(p));
            if (aktionen)
                Pruefe(WaylandZiehen::Aktionen(WaylandZiehen::Wirkungen(*aktionen)) <= 3);
            break;
        }
        default:
            if (op & 0x40) {
                for (WlProxy* q : a.NimmAlle())
                    zerstoere(q);
                // Untracked proxies nobody named as a selection stay with
                // the library; the test forgets them too.
                lebend.clear();
            }
            break;
        }
        Pruefe(a.Anzahl() <= WaylandAngebote::kMaxAngebote);
        Pruefe(a.Typen(p).size() <= WaylandAngebote::kMaxTypen);
    }
    for (WlProxy* q : a.NimmAlle())
        zerstoere(q);
    return 0;
}
