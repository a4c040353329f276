/*
 * Brings sizes, scales and insets into fixed ranges and gives the value records their hashes and
 * text forms. The numeric helpers build on each other: a scale or edge is limited first, and the
 * conversions and inset sums then rely on the limited value. They hold no state and replace
 * unusable numbers instead of throwing, so they can be called in any order.
 */
#include "ui/hosts/HostVertraege.h"

#include "base/RecordText.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Zerant::UI {

// The finite test has to come first because std::clamp passes NaN through. Infinity also takes the
// fallback: with 800 as fallback, infinity gives 800, while -5 gives 1.
double FensterOptionen::Begrenze(double wert, double ersatz) noexcept
{
    if (!std::isfinite(wert))
        return ersatz;
    return std::clamp(wert, 1.0, kGrenze);
}

bool FensterOptionen::operator==(const FensterOptionen& andere) const noexcept
{
    return Titel == andere.Titel && Graphics::GleichWert(Breite, andere.Breite)
        && Graphics::GleichWert(Hoehe, andere.Hoehe) && ImTaskleiste == andere.ImTaskleiste;
}

// Equal records must hash alike, so this covers the same four fields as operator==. A new field
// belongs in both.
std::size_t FensterOptionen::Hash() const noexcept
{
    // A missing title starts from a constant of its own, since equality also separates it from an
    // empty title.
    std::size_t h = Titel ? std::hash<std::string>{}(*Titel) : 0x9e37;
    h = Graphics::HashKombiniere(h, Graphics::HashWert(Breite));
    h = Graphics::HashKombiniere(h, Graphics::HashWert(Hoehe));
    return Graphics::HashKombiniere(h, ImTaskleiste ? 1 : 0);
}

// Prints the raw sizes beside the limited ones, so a NaN width appears together with the 800 used
// in its place.
std::string FensterOptionen::ToString() const
{
    return RecordText("FensterOptionen")
        .Feld("Titel", Titel)
        .Feld("Breite", Breite)
        .Feld("Hoehe", Hoehe)
        .Feld("ImTaskleiste", ImTaskleiste)
        .Feld("BegrenzteGroesse", BegrenzteGroesse())
        .Str();
}

std::string ArtName(FensterAenderungsArt art)
{
    // Indexed by the enum value, so the names must stay in the order of FensterAenderungsArt.
    // Value 13 gives "Lage", and 14 falls past the end and gives "14".
    static constexpr const char* kNamen[] = { "Groesse", "Skalierung", "Aktiviert", "Deaktiviert", "Minimiert",
        "Wiederhergestellt", "Maximiert", "Geschlossen", "Einzuege", "Verborgen", "Sichtbar", "Speicherknapp",
        "Vollbild", "Lage" };
    const auto wert = static_cast<std::size_t>(art);
    return wert < std::size(kNamen) ? kNamen[wert] : std::to_string(wert);
}

std::string FensterAenderung::ToString() const
{
    return RecordText("FensterAenderung")
        .FeldText("Art", ArtName(Art))
        .Feld("Groesse", Groesse)
        .Feld("Skalierung", Skalierung)
        .Str();
}

// The weights add up to 10000, so grey 127 sums to 1270000 and is dark, while grey 128 reaches
// 1280000 and is not. The largest sum, 2550000, fits easily into an int.
bool Systemfarben::IstDunkel() const noexcept
{
    // 0.2126 R + 0.7152 G + 0.0722 B < 128, in integers so 128 stays exact.
    return 2126 * Fenster.R + 7152 * Fenster.G + 722 * Fenster.B < 128 * 10000;
}

// All eight colours take part, as they do in the defaulted comparison. A further colour has to be
// added to this list by hand.
std::size_t Systemfarben::Hash() const noexcept
{
    std::size_t h = 0;
    for (const Graphics::Color& c :
        {Fenster, FensterText, Hervorhebung, HervorhebungText, Schaltflaeche, SchaltflaecheText, Verweis, TextAus})
        h = Graphics::HashKombiniere(h, c.Hash());
    return h;
}

std::string Systemfarben::ToString() const
{
    return RecordText("Systemfarben")
        .Feld("Fenster", Fenster)
        .Feld("FensterText", FensterText)
        .Feld("Hervorhebung", Hervorhebung)
        .Feld("HervorhebungText", HervorhebungText)
        .Feld("Schaltflaeche", Schaltflaeche)
        .Feld("SchaltflaecheText", SchaltflaecheText)
        .Feld("Verweis", Verweis)
        .Feld("TextAus", TextAus)
        .Feld("IstDunkel", IstDunkel())
        .Str();
}

std::string SystemDarstellung::ToString() const
{
    return RecordText("SystemDarstellung")
        .Feld("Akzent", Akzent)
        .Feld("Dunkel", Dunkel)
        .Feld("HoherKontrast", HoherKontrast)
        .Feld("Systemschrift", Systemschrift)
        .Feld("Kontrastfarben", Kontrastfarben)
        .Feld("BewegungReduziert", BewegungReduziert)
        .Str();
}

// The result is never below 0.25, which lets InEinheiten divide by it without testing for zero.
double Plattformmass::Begrenze(double skalierung) noexcept
{
    if (!std::isfinite(skalierung) || skalierung <= 0)
        return 1.0;
    return std::clamp(skalierung, kMinSkalierung, kMaxSkalierung);
}

// Replaces NaN and both infinities with 0. Negative values pass unchanged.
double Plattformmass::Endlich(double wert) noexcept
{
    return std::isfinite(wert) ? wert : 0;
}

// 1920 x 1080 pixels at scale 1.5 give 1280 x 720 units. At scale 0 the divisor becomes 1, so the
// numbers stay as they are.
Graphics::Size Plattformmass::InEinheiten(double breite, double hoehe, double skalierung) noexcept
{
    const double s = Begrenze(skalierung);
    return { Endlich(breite) / s, Endlich(hoehe) / s };
}

// A side never falls below one pixel: width 0 gives 1, and so does NaN, where InEinheiten would
// give 0. 800 units at 1.25 give 1000 pixels.
std::array<std::int32_t, 2> Plattformmass::InPixel(double breite, double hoehe, double skalierung) noexcept
{
    const double s = Begrenze(skalierung);
    return { Kante(breite * s), Kante(hoehe * s) };
}

std::int32_t Plattformmass::Kante(double wert) noexcept
{
    if (!std::isfinite(wert))
        return 1;
    // The default rounding mode rounds halves to even.
    const double gerundet = std::nearbyint(wert);
    // Clamped while still a double, because casting a value outside the int32 range is undefined.
    // 2.5 becomes 2 and 3.5 becomes 4.
    return static_cast<std::int32_t>(std::clamp(gerundet, 1.0, static_cast<double>(kMaxKante)));
}

double Fenstereinzuege::Kante(double wert) noexcept
{
    if (!std::isfinite(wert) || wert <= 0)
        return 0;
    return std::min(wert, kMax);
}

// The maximum must not be negative, as std::min would then return it. Infinity counts as no inset
// rather than as the maximum.
double Fenstereinzuege::Seite(double wert, double maximum) noexcept
{
    if (!std::isfinite(wert) || wert <= 0)
        return 0;
    return std::min(wert, maximum);
}

// In a width of 100, left 80 and right 50 become 80 and 20, so opposite sides never add up to more
// than the window.
Fenstereinzuege::Seiten Fenstereinzuege::Begrenze(
    double links, double oben, double rechts, double unten, double breite, double hoehe) noexcept
{
    const double l = Seite(links, breite);
    const double o = Seite(oben, hoehe);
    return { l, o, Seite(rechts, breite - l), Seite(unten, hoehe - o) };
}

Fenstereinzuege::Seiten Fenstereinzuege::Normiert(const Seiten& seiten) noexcept
{
    return { Seite(seiten[0], kMax), Seite(seiten[1], kMax), Seite(seiten[2], kMax), Seite(seiten[3], kMax) };
}

std::array<double, 8> Fenstereinzuege::Begrenzt(
    const Seiten& system, const Seiten& tastatur, double breite, double hoehe) noexcept
{
    // An unusable window size becomes 0 here, which then forces every inset to 0.
    const double w = Kante(breite);
    const double h = Kante(hoehe);
    const Seiten s = Normiert(Begrenze(system[0], system[1], system[2], system[3], w, h));
    // The keyboard is limited against the full window, not against what the system insets leave,
    // so the two sets may overlap at the same edge.
    const Seiten t = Normiert(Begrenze(tastatur[0], tastatur[1], tastatur[2], tastatur[3], w, h));
    return { s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3] };
}

}
