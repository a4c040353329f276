/*
 * Caches shaping results in a fixed array of slots tied together by indexes: one chain per hash
 * bucket to find a text, and one doubly linked list by age to choose the slot to reuse. Callers
 * try Versuche first and, after a miss, shape the text and hand the result to Merke. Both hash
 * before taking the lock and touch slots and links only under it. A used slot sits in one bucket
 * chain and once in the age list, so reusing it means unlinking it from both.
 */
#include "ui/text/shaping/Formungsspeicher.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::Global::Text::Satz {

namespace {

const ShapedGlyphs& Leer()
{
    // Shared by every miss, so the caller gets a non-null pointer without a new allocation.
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
    // The bucket is the hash modulo 512, its low nine bits; these shifts bring the high bits down
    // into them.
    h ^= h >> 16;
    h *= 0x85EBCA6BU;
    h ^= h >> 13;
    return h;
}

bool Formungsspeicher::Gleich(const std::vector<std::int32_t>& gespeichert,
                              std::span<const std::int32_t> codepoints) noexcept
{
    // With both ends given, std::equal also compares the lengths, so a mere prefix is no match.
    return std::equal(gespeichert.begin(), gespeichert.end(), codepoints.begin(), codepoints.end());
}

Formungsspeicher::Formungsspeicher() noexcept
{
    m_eimer.fill(kKein);
}

std::int16_t Formungsspeicher::Finde(std::uint32_t streuwert, std::span<const std::int32_t> codepoints,
                                     std::int32_t richtung) const
{
    for (auto platz = m_eimer[streuwert % kEimer]; platz != kKein; platz = m_kette[static_cast<std::size_t>(platz)]) {
        const auto& eintrag = m_entries[static_cast<std::size_t>(platz)];
        if (eintrag.Streuwert == streuwert && eintrag.Richtung == richtung && Gleich(*eintrag.Codepoints, codepoints))
            return platz;
    }
    return kKein;
}

void Formungsspeicher::Haenge(std::int16_t platz)
{
    const auto i = static_cast<std::size_t>(platz);
    m_aelter[i] = m_juengster;
    m_juenger[i] = kKein;
    if (m_juengster != kKein)
        m_juenger[static_cast<std::size_t>(m_juengster)] = platz;
    else
        m_aeltester = platz;
    m_juengster = platz;
}

void Formungsspeicher::Loese(std::int16_t platz)
{
    const auto i = static_cast<std::size_t>(platz);
    // The slot's own two links stay stale here; Haenge overwrites both.
    if (m_aelter[i] != kKein)
        m_juenger[static_cast<std::size_t>(m_aelter[i])] = m_juenger[i];
    else
        m_aeltester = m_juenger[i];
    if (m_juenger[i] != kKein)
        m_aelter[static_cast<std::size_t>(m_juenger[i])] = m_aelter[i];
    else
        m_juengster = m_aelter[i];
}

void Formungsspeicher::LoeseAusEimer(std::int16_t platz)
{
    // Pointing at the link itself treats head and middle alike: taking 9 out of 5, 9, 2 writes 2
    // into m_kette[5]. The loop has no end test, so the slot must be in the chain of its stored
    // hash.
    auto* zeiger = &m_eimer[m_entries[static_cast<std::size_t>(platz)].Streuwert % kEimer];
    while (*zeiger != platz)
        zeiger = &m_kette[static_cast<std::size_t>(*zeiger)];
    *zeiger = m_kette[static_cast<std::size_t>(platz)];
}

void Formungsspeicher::Beruehre(std::int16_t platz)
{
    m_entries[static_cast<std::size_t>(platz)].Zeit = ++m_clock;
    if (platz == m_juengster)
        return;
    Loese(platz);
    Haenge(platz);
}

bool Formungsspeicher::Versuche(std::span<const std::int32_t> codepoints, std::int32_t richtung,
                                ShapedGlyphs& glyphen)
{
    glyphen = Leer();
    if (codepoints.size() > kLaengsterText)
        return false;
    const auto h = Streuwert(codepoints, richtung);
    const std::scoped_lock sperre(m_lock);
    const auto platz = Finde(h, codepoints, richtung);
    if (platz == kKein)
        return false;
    Beruehre(platz);
    // The copied pointer keeps the glyphs alive even if the slot is reused after the lock is
    // released.
    glyphen = m_entries[static_cast<std::size_t>(platz)].Glyphen;
    return true;
}

void Formungsspeicher::Merke(std::span<const std::int32_t> codepoints, std::int32_t richtung, ShapedGlyphs glyphen)
{
    if (codepoints.size() > kLaengsterText)
        return;
    const auto h = Streuwert(codepoints, richtung);
    // Copied before locking, so other threads do not wait for the allocation.
    auto kopie = std::make_shared<const std::vector<std::int32_t>>(codepoints.begin(), codepoints.end());
    const std::scoped_lock sperre(m_lock);
    if (const auto platz = Finde(h, codepoints, richtung); platz != kKein) {
        // Another thread stored it meanwhile: its result stays.
        Beruehre(platz);
        return;
    }
    std::int16_t platz = m_aeltester;
    if (m_used < kPlaetze) {
        platz = static_cast<std::int16_t>(m_used++);
    } else {
        // Must come before the entry is overwritten, because the old hash names the bucket to
        // search.
        LoeseAusEimer(platz);
        Loese(platz);
    }
    const auto i = static_cast<std::size_t>(platz);
    m_entries[i] = Eintrag{h, richtung, std::move(kopie), std::move(glyphen), ++m_clock};
    auto& kopf = m_eimer[h % kEimer];
    m_kette[i] = kopf;
    kopf = platz;
    Haenge(platz);
}

}
