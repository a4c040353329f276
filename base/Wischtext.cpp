#include "base/Wischtext.h"

#include "base/Utf.h"

namespace Zerant {

Wischtext8::Wischtext8(std::string_view text)
{
    m_text.Reserviere(text.size() + 1);
    m_text.HaengeAn(std::span<const char>(text.data(), text.size()));
}

Wischtext::Wischtext(std::u16string_view text)
{
    m_text.HaengeAn(std::span<const char16_t>(text.data(), text.size()));
}

Wischtext8 Wischtext::Utf8() const
{
    const std::size_t laenge = Utf8LaengeVon(Ansicht());
    Wischtext8 ergebnis;
    // One block with room for the closing zero: no growth leaves a copy.
    ergebnis.m_text.Reserviere(laenge + 1);
    ergebnis.m_text.SetzeGroesse(laenge);
    SchreibeUtf8Nach(Ansicht(), ergebnis.m_text.Daten());
    return ergebnis;
}

}
