// What the font library registers of a scanned face, read from the headers
// alone, at every index of the input. For a single font it must fail
// exactly when the full parse fails and otherwise give the parsed font's
// names and classes; a collection's face is read in place, so there only
// invalid-data failures may leave the reader.
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/Schriftkopf.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>

namespace {

using Zerant::UI::Text::Schrift;
using Zerant::UI::Text::Schriftkopf;

template <class F>
auto Versuche(F&& lies) -> std::optional<decltype(lies())>
{
    try {
        return lies();
    } catch (const Zerant::InvalidDataException&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool Gleich(const Schriftkopf& a, const Schriftkopf& b)
{
    return a.Familie == b.Familie && a.Unterfamilie == b.Unterfamilie && a.Gewicht == b.Gewicht &&
           a.Breite == b.Breite && a.Kursiv == b.Kursiv;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> daten(data, size);
    const auto anzahl = Versuche([&] { return Schrift::AnzahlInSammlung(daten); });
    if (!anzahl)
        return 0;
    for (std::int32_t i = 0; i < std::min(*anzahl, 4) + 1; ++i) {
        const auto kopf = Versuche([&] { return Schriftkopf::Lies(daten, i); });
        if (Schrift::IstSammlung(daten))
            continue;
        const auto font = Versuche([&] {
            if (i != 0)
                throw Zerant::InvalidDataException("keine Sammlung");
            return Zerant::Global::Fonts::TrueTypeFont::Parse(daten);
        });
        if (kopf.has_value() != font.has_value() || (kopf && !Gleich(*kopf, Schriftkopf::Von(**font))))
            __builtin_trap();
    }
    return 0;
}
