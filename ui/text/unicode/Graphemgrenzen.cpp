/*
 * Finds cluster boundaries in one forward pass, carrying only the previous code point's property
 * byte and a few flags. Bestimme feeds the code points in order to Graphemfolge::Grenze, which
 * answers first and then updates the state, so each one must be passed exactly once. SichereGrenze
 * keeps no state and accepts only pairs whose answer cannot depend on earlier text.
 */
#include "ui/text/unicode/Graphemgrenzen.h"

#include "ui/text/unicode/GraphemTabelle.h"

#include "base/Exception.h"

namespace Zerant::Global::Text {

namespace {

// The property byte holds this class in bits 0 to 3, the InCB value in bits 4 and 5 and the
// pictograph flag in bit 6, so the numbering here must match the table.
enum Klasse : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    RI,
    Prepend,
    SpacingMark,
    L,
    V,
    T,
    LV,
    LVT,
};

enum InCB : std::uint8_t { Keine, Konsonant, Erweiterung, Binder };

std::uint8_t Roh(std::int32_t c) noexcept
{
    return c >= 0 && c <= 0x10FFFF ? GraphemEigenschaft(static_cast<char32_t>(c)) : 0;
}

Klasse Gcb(std::uint8_t e) noexcept
{
    return static_cast<Klasse>(e & 0x0F);
}

InCB Incb(std::uint8_t e) noexcept
{
    return static_cast<InCB>((e >> 4) & 3);
}

bool Piktogramm(std::uint8_t e) noexcept
{
    return (e & 0x40) != 0;
}

bool IstSteuerung(Klasse k) noexcept
{
    return k == CR || k == LF || k == Control;
}

}

Graphemfolge::Graphemfolge(std::int32_t erster) noexcept
    : m_vor(Roh(erster)), m_riUngerade(Gcb(m_vor) == RI), m_piktogramm(Piktogramm(m_vor)),
      m_konsonant(Incb(m_vor) == Konsonant)
{
}

bool Graphemfolge::Grenze(std::int32_t naechster) noexcept
{
    const std::uint8_t e = Roh(naechster);
    const Klasse vor = Gcb(m_vor);
    const Klasse jetzt = Gcb(e);
    const InCB incb = Incb(e);
    bool grenze = true;
    // The first matching branch decides. CR LF has to come before the control test, which would
    // otherwise split it.
    if (vor == CR && jetzt == LF)
        grenze = false;
    else if (IstSteuerung(vor) || IstSteuerung(jetzt))
        grenze = true;
    else if (vor == L && (jetzt == L || jetzt == V || jetzt == LV || jetzt == LVT))
        grenze = false;
    else if ((vor == LV || vor == V) && (jetzt == V || jetzt == T))
        grenze = false;
    else if ((vor == LVT || vor == T) && jetzt == T)
        grenze = false;
    else if (jetzt == Extend || jetzt == ZWJ || jetzt == SpacingMark || vor == Prepend)
        grenze = false;
    else if (incb == Konsonant && m_konsonant && m_binder)
        grenze = false;
    else if (Piktogramm(e) && m_piktogrammZwj)
        grenze = false;
    else if (vor == RI && jetzt == RI && m_riUngerade)
        grenze = false;

    // For four regional indicators in a row the flag runs true, false, true, false, so they pair
    // up and a break falls only before the third.
    m_riUngerade = jetzt == RI && !(vor == RI && m_riUngerade);
    // Must read m_piktogramm before it is updated below, because the ZWJ itself clears it.
    m_piktogrammZwj = jetzt == ZWJ && m_piktogramm;
    if (Piktogramm(e))
        m_piktogramm = true;
    else if (jetzt != Extend)
        m_piktogramm = false;
    if (incb == Konsonant) {
        m_konsonant = true;
        m_binder = false;
    } else if (incb == Binder) {
        // A linker counts only after a consonant. Extending characters leave both flags alone, so
        // consonant, linker, extender, consonant gets no break before the last consonant.
        m_binder = m_konsonant;
    } else if (incb != Erweiterung) {
        m_konsonant = false;
        m_binder = false;
    }
    m_vor = e;
    return grenze;
}

bool Graphemfolge::SichereGrenze(std::int32_t vor, std::int32_t nach) noexcept
{
    const Klasse a = Gcb(Roh(vor));
    const Klasse c = Gcb(Roh(nach));
    // The range test relies on the Hangul classes standing together at the end of Klasse.
    const auto frei = [](Klasse k) { return k == Other || IstSteuerung(k) || (k >= L && k <= LVT); };
    if (!frei(a) || !frei(c))
        return false;
    if (a == CR && c == LF)
        return false;
    if (a == L && (c == L || c == V || c == LV || c == LVT))
        return false;
    if ((a == LV || a == V) && (c == V || c == T))
        return false;
    return !((a == LVT || a == T) && c == T);
}

void Graphemgrenzen::Bestimme(std::span<const std::int32_t> text, std::span<bool> anfang)
{
    if (anfang.size() < text.size())
        throw ArgumentException("Das Ziel ist kürzer als der Text.", "anfang");
    if (text.empty())
        return;
    anfang[0] = true;
    Graphemfolge folge(text[0]);
    for (std::size_t i = 1; i < text.size(); ++i)
        anfang[i] = folge.Grenze(text[i]);
}

}
