// The readers of the desktop appearance: INI texts as kdeglobals and
// settings.ini come, gsettings output, RGB triples, accent names and font
// descriptions. The first byte picks the reader; the rest is the text.
// Besides not crashing: fonts keep their cap, values stay in range.
#include "ui/hosts/linux/LinuxDarstellung.h"

#include "base/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace Zerant;
using namespace Zerant::UI::Linux;

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(daten + 1), groesse - 1);
    switch (daten[0] % 6) {
    case 0: {
        const auto ini = LinuxDarstellung::LeseIni(text, "Settings");
        Pruefe(ini.size() <= LinuxDarstellung::kMaxZeilen);
        break;
    }
    case 1: {
        const auto d = LinuxDarstellung::Ermittle(LinuxDarstellung::kKde, {}, text, text, text, text);
        Pruefe(Utf8ZuUtf16(d.Systemschrift).size() <= LinuxDarstellung::kMaxSchrift);
        break;
    }
    case 2: {
        LinuxDarstellung::Gnome g{ text, text, text, text };
        const auto d = LinuxDarstellung::Ermittle(LinuxDarstellung::kGnome, g, std::nullopt, text, text, text);
        Pruefe(Utf8ZuUtf16(d.Systemschrift).size() <= LinuxDarstellung::kMaxSchrift);
        break;
    }
    case 3: {
        if (const auto farbe = LinuxDarstellung::LeseRgb(text)) {
            Pruefe(farbe->A == 255);
            const double h = LinuxDarstellung::Helligkeit(*farbe);
            Pruefe(h >= 0 && h <= 1.0000001);
        }
        break;
    }
    case 4: {
        const auto ohne = LinuxDarstellung::Ohne(text);
        Pruefe(!ohne || (!ohne->empty() && ohne->size() <= text.size()));
        if (ohne)
            LinuxDarstellung::GnomeAkzent(*ohne);
        break;
    }
    default:
        Pruefe(Utf8ZuUtf16(LinuxDarstellung::Familie(text)).size() <= LinuxDarstellung::kMaxSchrift);
        LinuxDarstellung::Desktop(text);
        break;
    }
    return 0;
}
