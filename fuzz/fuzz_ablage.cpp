// The readers of what other clients and the display server send: URI lists,
// received drag types, direct-save targets, clipboard HTML and RTF, native
// UTF-8, key-press text and the X resources' Xft.dpi. The first byte picks
// the reader. Besides not crashing: results keep the limits they promise.
#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/Ablageformate.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include "base/Utf.h"
#include "ui/framework/input/DataObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

// Aborts in every build, unlike assert, which NDEBUG removes, so a broken promise always ends the
// run.
void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

// Valid means that Utf8Repariert finds nothing to change, so this check is exactly as strict as
// that function.
bool IstUtf8(std::string_view s)
{
    return Utf8Repariert(s) == s;
}

void PruefePfade(const std::vector<std::string>& pfade)
{
    for (const std::string& p : pfade) {
        Pruefe(!p.empty() && p.front() == '/');
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
        // check, although they belong to UTF-8 names.
        for (const char c : p)
            Pruefe(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    // Without a first byte there is no reader to pick, and groesse - 1 would wrap around.
    if (groesse == 0)
        return 0;
    const std::uint8_t wahl = daten[0];
    const std::span<const std::uint8_t> rest(daten + 1, groesse - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    // The low three bits pick the reader; the upper five stay free as a parameter for cases 1, 5
    // and 6. For example 13 gives case 5 with 13 / 8 = 1, so a maximum of 8.
    switch (wahl % 8) {
    case 0: {
        const auto liste = Ziehformate::LiesUriListe(text);
        PruefePfade(liste.Dateien);
        Pruefe(liste.Dateien.size() + liste.Adressen.size() <= Ziehformate::kMaxZeilen);
        break;
    }
    case 1: {
        // Up to five types, split at NUL bytes, named by the preference list.
        static constexpr std::string_view kTypen[] = { "text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING",
            "text/plain", "text/html" };
        std::map<std::string, Bytefolge> typen;
        std::size_t anfang = 0;
        // A piece ends at the next 0xFF byte or at the end of the input. The <= lets an empty last
        // piece through, so empty input still yields one type with no data; after the last piece
        // anfang is size + 1 and the loop stops.
        for (std::size_t i = 0; i < std::size(kTypen) && anfang <= rest.size(); ++i) {
            std::size_t ende = anfang;
            while (ende < rest.size() && rest[ende] != 0xFF)
                ++ende;
            // The upper bits rotate the starting type: wahl 25 starts at index 3, "text/plain",
            // then goes on to "text/html" and wraps to "text/uri-list". Five steps modulo five
            // never meet the same key twice.
            typen[std::string(kTypen[(wahl / 8 + i) % std::size(kTypen)])]
                = Bytefolge(rest.begin() + static_cast<std::ptrdiff_t>(anfang), rest.begin() + static_cast<std::ptrdiff_t>(ende));
            anfang = ende + 1;
        }
        const auto d = Ziehformate::AusTypen(typen);
        PruefePfade(*d->GetFiles());
        if (const std::string* t = d->GetText())
            Pruefe(IstUtf8(*t));
        for (const auto& a : *d->GetAdressen())
            Pruefe(IstUtf8(a.Mail));
        break;
    }
    case 2: {
        const std::size_t teil = text.find('\n');
        // The npos test is needed because npos + 1 wraps to 0, which would pass the whole text a
        // second time.
        const auto ordner = Ziehformate::XdsZielordner(text.substr(0, teil), teil == std::string_view::npos ? "" : text.substr(teil + 1));
        if (ordner)
            PruefePfade({ *ordner });
        break;
    }
    case 3:
    case 4: {
        const auto s = LinuxAblage::Lies(wahl % 8 == 3 ? "text/html" : "text/rtf", rest);
        // A result is required for any input, even an empty one.
        Pruefe(s && IstUtf8(*s));
        break;
    }
    case 5: {
        // Ranges from 1 to 218 (31 * 7 + 1), so the limit is never zero.
        const std::int32_t maximum = static_cast<std::int32_t>(wahl / 8) * 7 + 1;
        const std::string s = Textumwandlung::AusUtf8(rest.data(), rest.size(), maximum);
        // The limit counts UTF-16 units, not bytes: a character outside the BMP uses up two.
        Pruefe(IstUtf8(s) && Utf16Laenge(s) <= static_cast<std::size_t>(maximum));
        Pruefe(Textumwandlung::Utf16Index(rest.data(), rest.size(), static_cast<std::int64_t>(rest.size()))
            <= static_cast<std::int32_t>(Utf16Laenge(text)));
        Pruefe(Textumwandlung::Laenge(rest.data(), static_cast<std::int32_t>(rest.size())) <= static_cast<std::int32_t>(rest.size()));
        Pruefe(LinuxText::KuerzeUtf8(rest.data(), rest.size(), maximum) <= rest.size());
        break;
    }
    case 6: {
        // The display's lookup answers with the input, claiming the size in its first byte.
        const std::int32_t behauptet = rest.empty() ? 0 : static_cast<std::int32_t>(rest[0]) * 40;
        const auto lese = LinuxText::LeseEingabe(
            [&](char* puffer, std::int32_t platz, bool& ueberlauf) -> std::int32_t {
                // Too small a buffer is reported with the size wanted and nothing written; a first
                // byte of 255 asks for 10200.
                if (behauptet > platz) {
                    ueberlauf = true;
                    return behauptet;
                }
                const std::size_t n = std::min<std::size_t>(rest.size(), static_cast<std::size_t>(platz));
                std::copy(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n), puffer);
                // The count returned need not match the bytes copied, and is -7 when the first
                // byte is 0, so the reader has to cope with both.
                return behauptet - 7;
            },
            (wahl & 8) != 0);
        if (lese)
            Pruefe(IstUtf8(*lese));
        break;
    }
    default: {
        const double s = LinuxMass::AusXftDpi(text);
        // A NaN fails too, since both comparisons are then false.
        Pruefe(s >= 0.25 && s <= 16);
        break;
    }
    }
    return 0;
}
