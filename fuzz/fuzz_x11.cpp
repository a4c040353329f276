// The X11 backend's readers of what the server and other clients hand over:
// converted selections, atom names, the RESOURCE_MANAGER text, _NET_WM_STATE
// and _NET_FRAME_EXTENTS replies. The first byte picks the reader, the
// second the claimed format, the next four the claimed item count, as a
// hostile client could set them; the rest is the property's data. Besides
// not crashing: results keep the limits they promise.
#include "ui/hosts/linux/x11/X11Zustand.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include "base/Utf.h"

#include "fuzz/X11Eigenschaft.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Zerant;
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
    atome.NetWmStateHidden = 1;
    atome.NetWmStateFullscreen = 2;
    atome.NetWmStateMaximizedVert = 3;
    atome.NetWmStateMaximizedHorz = 4;
    switch (wahl % 5) {
    case 0: {
        const auto wert = X11Lesen::Auswahlwert(31, format, anzahl, rest.empty() ? nullptr : rest.data(), 77);
        Pruefe(!wert || wert->size() <= X11Lesen::kMaxAuswahl);
        if (wert) {
            const std::string text = X11Lesen::AuswahlText(*wert);
            Pruefe(Utf8Repariert(text) == text);
            Pruefe(Utf8ZuUtf16(text).size() <= 1048576);
        }
        break;
    }
    case 1: {
        std::string name(rest.begin(), rest.end());
        const std::string gelesen = X11Lesen::Atomname(name.c_str());
        Pruefe(Utf8Repariert(gelesen) == gelesen);
        Pruefe(gelesen.size() <= 3 * static_cast<std::size_t>(X11Lesen::kMaxAtomname));
        break;
    }
    case 2: {
        std::string text(rest.begin(), rest.end());
        const double skala = X11Lesen::Skala(text.c_str());
        Pruefe(skala >= 0.25 && skala <= 16);
        break;
    }
    case 3: {
        const auto liste = X11Zustand::Atomliste(format, anzahl, rest.empty() ? nullptr : rest.data());
        Pruefe(liste.size() <= X11Zustand::kMaxAtome);
        const std::int32_t zustand = X11Zustand::Aus(liste, atome);
        Pruefe(zustand >= 0 && zustand <= 3);
        break;
    }
    default: {
        const auto rahmen = X11Zustand::Rahmen(format, anzahl, rest.empty() ? nullptr : rest.data());
        Pruefe(rahmen[0] >= 0 && rahmen[0] <= 1000 && rahmen[1] >= 0 && rahmen[1] <= 1000);
        break;
    }
    }
    return 0;
}
