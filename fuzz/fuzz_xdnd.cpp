// The Xdnd readers of what a drag peer hands over: the five words of a
// client message, an XdndTypeList of any length, the XdndDirectSave0 text
// down to the folder it names, and entry names that leave for that folder.
// The first byte picks the reader; for properties the second byte is the
// claimed format and the next four the claimed item count. Besides not
// crashing: results keep the limits they promise.
#include "ui/hosts/linux/Ziehablage.h"
#include "ui/hosts/linux/x11/Xdnd.h"

#include "fuzz/X11Eigenschaft.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

using Zerant::Fuzz::Pruefe;

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    const auto eigenschaft = Zerant::Fuzz::LiesX11Eigenschaft(daten, groesse);
    if (!eigenschaft)
        return 0;
    const auto& [wahl, format, rest, anzahl] = *eigenschaft;
    X11Atome atome;
    for (std::size_t i = 0; i < atome.Xdnd.size(); ++i)
        atome.Xdnd[i] = 100 + i;
    switch (wahl % 4) {
    case 0: {
        Xdnd::Worte l{};
        std::memcpy(l.data(), daten + 1, std::min(groesse - 1, sizeof l));
        const Xdnd::Eintritt e = Xdnd::LiesEnter(l);
        Pruefe(e.Typen.size() <= 3 && e.Version >= 0 && e.Version <= 255);
        Pruefe(std::find(e.Typen.begin(), e.Typen.end(), 0UL) == e.Typen.end());
        const Xdnd::Lage p = Xdnd::LiesPosition(l);
        Pruefe(p.X >= 0 && p.X <= 0xFFFF && p.Y >= 0 && p.Y <= 0xFFFF);
        const Xdnd::Fertig f = Xdnd::LiesFertig(l, daten[1] % 7);
        Pruefe(daten[1] % 7 >= 5 || (f.Genommen && f.Aktion == 0));
        const DragDropEffects w = Xdnd::Wirkung(atome, p.Aktion);
        Pruefe((static_cast<std::uint32_t>(w) & ~7u) == 0);
        const DragDropEffects v = Xdnd::VorgeschlageneWirkung(static_cast<DragDropEffects>(l[4]));
        Pruefe((static_cast<std::uint32_t>(v) & ~7u) == 0);
        // What we send reads back as it was meant.
        const Xdnd::Eintritt zurueck = Xdnd::LiesEnter(Xdnd::Enter(e.Quelle, e.Version, e.Typen));
        Pruefe(zurueck.Typen == e.Typen && zurueck.Version == std::min(e.Version, Xdnd::kVersion));
        break;
    }
    case 1: {
        const std::vector<unsigned long> typen = Xdnd::Typliste(format, anzahl, rest.data());
        Pruefe(typen.size() <= Xdnd::kMaxTypen);
        Pruefe(std::find(typen.begin(), typen.end(), 0UL) == typen.end());
        const int version = Xdnd::AwareVersion(format, anzahl, rest.data());
        Pruefe(version >= 0 && version <= 255);
        break;
    }
    case 2: {
        const std::optional<std::string> text = Xdnd::XdsText(format, anzahl, rest.data());
        if (!text)
            break;
        Pruefe(text->size() <= 4 * Xdnd::kMaxXdsBytes);
        const std::optional<std::string> ordner = Ziehformate::XdsZielordner(*text, "rechner");
        if (ordner) {
            Pruefe(!ordner->empty() && ordner->front() == '/');
            Pruefe(std::none_of(ordner->begin(), ordner->end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            }));
        }
        break;
    }
    default: {
        const std::string name(rest.begin(), rest.end());
        const std::string schlicht = Ziehablage::SchlichterName(name);
        Pruefe(Ziehablage::IstSchlichterName(schlicht) && schlicht.size() <= 255);
        break;
    }
    }
    return 0;
}
