#include "ui/text/shaping/Formungsspeicher.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::Global::Text::Satz {

namespace {

const ShapedGlyphs& Leer()
{
    static const ShapedGlyphs leer = std::make_shared<const std::vector<ShapedGlyph>>();
    return leer;
}

std::string ListenText(const std::vector<std::int32_t>& werte)
{
    std::string text = "[";
    for (std::size_t i = 0; i < werte.size(); ++i)
        text += (i ? ", " : "") + std::to_string(werte[i]);
    return text + "]";
}

}

std::string Formungsspeicher::Eintrag::ToString() const
{
    std::string glyphen = "[";
    if (Glyphen) {
        for (std::size_t i = 0; i < Glyphen->size(); ++i)
            glyphen += (i ? ", " : "") + (*Glyphen)[i].ToString();
    }
    glyphen += "]";
    return RecordText("Eintrag")
        .Feld("Streuwert", Streuwert)
        .Feld("Richtung", Richtung)
        .Feld("Codepoints", Codepoints ? ListenText(*Codepoints) : std::string())
        .Feld("Glyphen", glyphen)
        .Feld("Zeit", Zeit)
        .Str();
}

// FNV-1a over the direction and the code points, then a final mix.
std::uint32_t Formungsspeicher::Streuwert(std::span<const std::int32_t> codepoints, std::int32_t richtung) noexcept
{
    std::uint32_t h = 2166136261U;
    const auto nimm = [&h](std::int32_t wert) {
        h = (h ^ static_cast<std::uint32_t>(wert)) * 16777619U;
    };
    nimm(richtung);
    for (const auto cp : codepoints)
        nimm(cp);
    h ^= h >> 16;
    h *= 0x85EBCA6BU;
    h ^= h >> 13;
    return h;
}

bool Formungsspeicher::Gleich(const std::vector<std::int32_t>& gespeichert,
                              std::span<const std::int32_t> codepoints) noexcept
{
    return std::equal(gespeichert.begin(), gespeichert.end(), codepoints.begin(), codepoints.end());
}

Formungsspeicher::Eintrag* Formungsspeicher::Finde(std::uint32_t streuwert, std::span<const std::int32_t> codepoints,
                                                   std::int32_t richtung)
{
    for (std::size_t i = 0; i < m_used; ++i) {
        auto& eintrag = m_entries[i];
        if (eintrag.Streuwert == streuwert && eintrag.Richtung == richtung && Gleich(*eintrag.Codepoints, codepoints))
            return &eintrag;
    }
    return nullptr;
}

bool Formungsspeicher::Versuche(std::span<const std::int32_t> codepoints, std::int32_t richtung,
                                ShapedGlyphs& glyphen)
{
    glyphen = Leer();
    if (codepoints.size() > kLaengsterText)
        return false;
    const auto h = Streuwert(codepoints, richtung);
    const std::scoped_lock sperre(m_lock);
    auto* eintrag = Finde(h, codepoints, richtung);
    if (!eintrag)
        return false;
    eintrag->Zeit = ++m_clock;
    glyphen = eintrag->Glyphen;
    return true;
}

void Formungsspeicher::Merke(std::span<const std::int32_t> codepoints, std::int32_t richtung, ShapedGlyphs glyphen)
{
    if (codepoints.size() > kLaengsterText)
        return;
    const auto h = Streuwert(codepoints, richtung);
    auto kopie = std::make_shared<const std::vector<std::int32_t>>(codepoints.begin(), codepoints.end());
    const std::scoped_lock sperre(m_lock);
    if (auto* eintrag = Finde(h, codepoints, richtung)) {
        // Another thread stored it meanwhile: its result stays.
        eintrag->Zeit = ++m_clock;
        return;
    }
    std::size_t platz = m_used;
    if (m_used < kPlaetze) {
        ++m_used;
    } else {
        platz = 0;
        for (std::size_t i = 1; i < kPlaetze; ++i) {
            if (m_entries[i].Zeit < m_entries[platz].Zeit)
                platz = i;
        }
    }
    m_entries[platz] = Eintrag{h, richtung, std::move(kopie), std::move(glyphen), ++m_clock};
}

}
