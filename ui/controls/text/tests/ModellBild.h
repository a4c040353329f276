#pragma once
// A compact picture of a rich-text model for the tests: paragraphs joined by
// " / ", each with its settings in brackets (L list style, E level, Z cell
// row:column, A alignment) and its runs joined by "|", a run's format after
// "^" (F bold, K italic, U underline).

#include "base/Utf.h"
#include "ui/controls/text/RichTextModell.h"

#include <fmt/format.h>
#include <string>
#include <string_view>

namespace Zerant::UI::Testbild {

inline std::string Formatzeichen(const ZeichenFormat& f)
{
    std::string s;
    if (f.Fett())
        s += 'F';
    if (f.Kursiv())
        s += 'K';
    if ((f.Linien & TextDecorations::Underline) != TextDecorations::None)
        s += 'U';
    return s;
}

inline std::string Beschreibe(const EditAbsatz& a)
{
    std::string s;
    std::string e;
    if (a.Liste != TextMarkerStyle::None)
        e += fmt::format("L{}", static_cast<int>(a.Liste));
    if (a.Ebene != 0)
        e += fmt::format("E{}", a.Ebene);
    if (a.Zelle)
        e += fmt::format("Z{}:{}", a.Zelle->Zeile, a.Zelle->Spalte);
    if (a.Ausrichtung)
        e += fmt::format("A{}", static_cast<int>(*a.Ausrichtung));
    if (!e.empty())
        s += "[" + e + "]";
    std::int32_t t = 0;
    for (std::size_t k = 0; k < a.Laeufe.size(); ++k) {
        const FormatLauf& lauf = a.Laeufe[k];
        if (k > 0)
            s += '|';
        s += Utf16ZuUtf8(std::u16string_view(a.Text).substr(static_cast<std::size_t>(t), static_cast<std::size_t>(lauf.Laenge)));
        if (const std::string f = Formatzeichen(lauf.Format); !f.empty())
            s += "^" + f;
        t += lauf.Laenge;
    }
    return s;
}

inline std::string Beschreibe(const RichTextModell& m)
{
    std::string s;
    bool erster = true;
    for (const EditAbsatz& a : m.Absaetze()) {
        if (!erster)
            s += " / ";
        erster = false;
        s += Beschreibe(a);
    }
    return s;
}

// Everything In writes and Aus reads, field by field; tables by their
// grouping and settings, since every reading makes new table settings.
inline std::string Vollbild(const RichTextModell& m)
{
    std::string s;
    const TabellenFormat* tabelle = nullptr;
    std::int32_t tabellen = 0;
    for (const EditAbsatz& a : m.Absaetze()) {
        s += fmt::format("{}|{}|{}|{}|{}|{}|", a.Einzug, a.Zeilenhoehe, a.Ebene, static_cast<int>(a.Liste),
            a.Ausrichtung ? static_cast<int>(*a.Ausrichtung) : -1, a.Stapelung ? static_cast<int>(*a.Stapelung) : -1);
        if (a.Zelle) {
            if (a.Zelle->Tabelle.get() != tabelle) {
                ++tabellen;
                tabelle = a.Zelle->Tabelle.get();
                s += fmt::format("T{} {} {} {}|", tabellen, tabelle->Zellabstand, tabelle->Rand.ToString(),
                    tabelle->Spalten.size());
            }
            ZellBezug z = *a.Zelle;
            z.Tabelle = nullptr;
            s += z.ToString() + "|";
        } else {
            tabelle = nullptr;
        }
        for (const FormatLauf& l : a.Laeufe)
            s += l.ToString();
        s += Utf16ZuUtf8(a.Text) + "\n";
    }
    return s;
}

// Makes paragraphs erster .. erster + zeilen * spalten - 1 the cells of one
// table, row by row.
inline std::shared_ptr<TabellenFormat> MacheTabelle(
    RichTextModell& m, std::int32_t erster, std::int32_t zeilen, std::int32_t spalten)
{
    auto tabelle = std::make_shared<TabellenFormat>();
    for (std::int32_t k = 0; k < zeilen * spalten; ++k) {
        ZellBezug z;
        z.Tabelle = tabelle;
        z.Zeile = k / spalten;
        z.Spalte = k % spalten;
        m.Absaetze().Bearbeite(erster + k).Zelle = std::make_shared<const ZellBezug>(z);
    }
    return tabelle;
}

inline ZeichenFormat Fett()
{
    ZeichenFormat f;
    f.Gewicht = 700;
    return f;
}

inline ZeichenFormat Kursiv()
{
    ZeichenFormat f;
    f.Stil = FontStyle::Italic;
    return f;
}

}
