#include "ui/text/unicode/Graphemgrenzen.h"

#include "ui/text/unicode/GraphemTabelle.h"

#include "base/Exception.h"

namespace Zerant::Global::Text {

namespace {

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

struct Eigenschaft {
    Klasse Gcb;
    InCB Incb;
    bool Piktogramm;
};

Eigenschaft Von(std::int32_t c) noexcept
{
    const std::uint8_t e = c >= 0 && c <= 0x10FFFF ? GraphemEigenschaft(static_cast<char32_t>(c)) : 0;
    return {static_cast<Klasse>(e & 0x0F), static_cast<InCB>((e >> 4) & 3), (e & 0x40) != 0};
}

bool IstSteuerung(Klasse k) noexcept
{
    return k == CR || k == LF || k == Control;
}

}

void Graphemgrenzen::Bestimme(std::span<const std::int32_t> text, std::span<bool> anfang)
{
    if (anfang.size() < text.size())
        throw ArgumentException("Das Ziel ist kürzer als der Text.", "anfang");
    if (text.empty())
        return;
    anfang[0] = true;
    Eigenschaft vor = Von(text[0]);
    // The rules that look further back than one code point keep what they
    // need of the text before: the parity of the regional indicators just
    // before (GB12, GB13), "ExtPict Extend*" and "ExtPict Extend* ZWJ" (GB11),
    // "Consonant [Extend Linker]*" and whether a linker is among them (GB9c).
    bool riUngerade = vor.Gcb == RI;
    bool piktogramm = vor.Piktogramm;
    bool piktogrammZwj = false;
    bool konsonant = vor.Incb == Konsonant;
    bool binder = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const Eigenschaft jetzt = Von(text[i]);
        bool grenze = true;
        if (vor.Gcb == CR && jetzt.Gcb == LF)
            grenze = false;
        else if (IstSteuerung(vor.Gcb) || IstSteuerung(jetzt.Gcb))
            grenze = true;
        else if (vor.Gcb == L && (jetzt.Gcb == L || jetzt.Gcb == V || jetzt.Gcb == LV || jetzt.Gcb == LVT))
            grenze = false;
        else if ((vor.Gcb == LV || vor.Gcb == V) && (jetzt.Gcb == V || jetzt.Gcb == T))
            grenze = false;
        else if ((vor.Gcb == LVT || vor.Gcb == T) && jetzt.Gcb == T)
            grenze = false;
        else if (jetzt.Gcb == Extend || jetzt.Gcb == ZWJ || jetzt.Gcb == SpacingMark || vor.Gcb == Prepend)
            grenze = false;
        else if (jetzt.Incb == Konsonant && konsonant && binder)
            grenze = false;
        else if (jetzt.Piktogramm && piktogrammZwj)
            grenze = false;
        else if (vor.Gcb == RI && jetzt.Gcb == RI && riUngerade)
            grenze = false;
        anfang[i] = grenze;

        riUngerade = jetzt.Gcb == RI && !(vor.Gcb == RI && riUngerade);
        piktogrammZwj = jetzt.Gcb == ZWJ && piktogramm;
        if (jetzt.Piktogramm)
            piktogramm = true;
        else if (jetzt.Gcb != Extend)
            piktogramm = false;
        if (jetzt.Incb == Konsonant) {
            konsonant = true;
            binder = false;
        } else if (jetzt.Incb == Binder) {
            binder = konsonant;
        } else if (jetzt.Incb != Erweiterung) {
            konsonant = false;
            binder = false;
        }
        vor = jetzt;
    }
}

}
