#include "ui/text/layout/TextFormatierer.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/Zeilenumbruch.h"
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/Graphemgrenzen.h"
#include "ui/text/unicode/ReorderByLevels.h"
#include "ui/text/unicode/ScriptTable.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Utf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace Zerant::UI::Text {

using Global::Text::BidiAlgorithm;
using Global::Text::Graphemgrenzen;
using Global::Text::ReorderByLevels;

bool TextAbschnitt::operator==(const TextAbschnitt& other) const noexcept
{
    const bool groesse = Groesse == other.Groesse || (std::isnan(Groesse) && std::isnan(other.Groesse));
    return Laenge == other.Laenge && Schrift == other.Schrift && groesse && Kennung == other.Kennung;
}

std::string TextAbschnitt::ToString() const
{
    return RecordText("TextAbschnitt")
        .Feld("Laenge", Laenge)
        .FeldText("Schrift", Schrift ? Schrift->Familie() + " " + Schrift->Unterfamilie() : std::string())
        .Feld("Groesse", Groesse)
        .Feld("Kennung", Kennung)
        .Str();
}

namespace {

constexpr double kToleranz = 1e-9;
// Code points whose arrays a thread keeps between width queries.
constexpr std::size_t kBehalteneLaenge = 4096;

// A line as breaking leaves it, before placement.
struct Zeilenentwurf {
    // Of the code points before the trailing white space.
    double Breite = 0;
    double Aufstieg = 0;
    double Abstieg = 0;
    // Its code points [Anfang, Ende): the trailing white space and a hard
    // break at the paragraph's end included, which start at SichtbarBis.
    std::int32_t Anfang = 0;
    std::int32_t Ende = 0;
    std::int32_t SichtbarBis = 0;
    bool Rtl = false;
    double Y = 0;
    // The free space beside the exclusions the line went into.
    double Links = 0;
    double Verfuegbar = 0;
    // Ended by a cut, not by its paragraph's end.
    bool Umbrochen = false;
};

struct Frei {
    double X;
    double W;
    double Y;
};

// Where a line of band height h and at least width m fits between the
// exclusions, moving down below them until one does.
Frei Freies(const std::vector<Graphics::Rect>& aussparungen, double x0, double w, double y, double h, double m)
{
    for (std::size_t durchgang = 0; durchgang <= aussparungen.size(); ++durchgang) {
        std::vector<std::pair<double, double>> frei{{x0, x0 + w}};
        bool getroffen = false;
        double unterste = -std::numeric_limits<double>::infinity();
        for (const auto& r : aussparungen) {
            if (!(r.Width > 0 && r.Height > 0) || !(y < r.Y + r.Height && r.Y < y + h))
                continue;
            getroffen = true;
            unterste = std::max(unterste, r.Y + r.Height);
            std::vector<std::pair<double, double>> neu;
            for (const auto& [a, b] : frei) {
                if (r.X + r.Width <= a || r.X >= b) {
                    neu.emplace_back(a, b);
                    continue;
                }
                if (r.X > a)
                    neu.emplace_back(a, r.X);
                if (r.X + r.Width < b)
                    neu.emplace_back(r.X + r.Width, b);
            }
            frei = std::move(neu);
        }
        if (!getroffen)
            return {x0, w, y};
        const std::pair<double, double>* breiteste = nullptr;
        for (const auto& f : frei) {
            if (!breiteste || f.second - f.first > breiteste->second - breiteste->first)
                breiteste = &f;
        }
        if (breiteste && breiteste->second - breiteste->first >= m)
            return {breiteste->first, breiteste->second - breiteste->first, y};
        y = unterste;
    }
    return {x0, w, y};
}

struct Lauf {
    std::int32_t Anfang;
    std::int32_t Ende;
    std::int32_t Stufe;
};

// A run's glyphs that a cut search put together for the text it is about
// to lay out, exactly what its face gives; taken instead of asking the
// face while the search lives.
struct Vorformung {
    const Anfangsbreiten* Von = nullptr;
    const Text::Schrift* Schriftzeiger = nullptr;
    std::vector<std::int32_t> Cps;
    Global::Text::Satz::ShapedGlyphs Glyphen;
};
thread_local Vorformung t_vorformung;

struct Absatz {
    std::int32_t Anfang = 0;
    // Before the hard break.
    std::int32_t Ende = 0;
    // After it.
    std::int32_t Voll = 0;
    std::int32_t Umbruch = 0;
    bool Rtl = false;
};

struct Arbeit {
    std::vector<std::int32_t> Cps;
    std::vector<std::int32_t> Abschnitt;
    std::vector<Umbruch> Umbrueche;
    // Per code point; the sections and Ersatz own the faces, so no count
    // is touched per letter.
    std::vector<const Schrift*> Schriften;
    // The fallback faces in use.
    std::vector<std::shared_ptr<const Schrift>> Ersatz;
    std::vector<std::int32_t> Stufen;
    std::vector<double> Vorschub;
    std::vector<double> Extra;
    std::span<const TextAbschnitt> Abschnitte;
    TextLayout::Daten D;
    // Room for Laeufe, Hoehe and the lines of Formatiere, kept with the
    // arrays so a reused Arbeit allocates nothing for them.
    std::vector<Lauf> Laufpuffer;
    mutable std::vector<std::int32_t> Abschnittpuffer;
    std::vector<Zeilenentwurf> Entwuerfe;
    // With BehalteErste, Miss keeps the glyphs of a left-to-right run at
    // the text's start here.
    bool BehalteErste = false;
    // One section and no fallback face: runs differ by level alone.
    bool Einheitlich = false;
    // Every unit a code point of its own (BereiteEinfach).
    bool Einfach = false;
    // A whole text a cut search prepared and measured here, for the layout
    // of it that follows when it fits; Bereite ends it.
    struct Vorbereitung {
        bool Gueltig = false;
        std::weak_ptr<const Schrift> Von;
        double Groesse = 0;
        Schriftbibliothek* Bibliothek = nullptr;
        bool Rtl = false;
        std::vector<Absatz> Absaetze;
    } Vor;
    // Breitester keeps its paragraphs in Vor.Absaetze.
    bool MerkeAbsaetze = false;
    Global::Text::Satz::ShapedGlyphs ErsteGlyphen;

    bool Gleich(std::int32_t a, std::int32_t b) const
    {
        const auto i = static_cast<std::size_t>(a), k = static_cast<std::size_t>(b);
        return Schriften[i] == Schriften[k] && Abschnitt[i] == Abschnitt[k] && Stufen[i] == Stufen[k];
    }

    // Logical runs of equal face, section and level over [a, b), valid
    // until the next call.
    std::vector<Lauf>& Laeufe(std::int32_t a, std::int32_t b)
    {
        std::vector<Lauf>& laeufe = Laufpuffer;
        laeufe.clear();
        for (std::int32_t s = a; s < b;) {
            std::int32_t e = s + 1;
            if (Einheitlich) {
                const std::int32_t stufe = Stufen[static_cast<std::size_t>(s)];
                while (e < b && Stufen[static_cast<std::size_t>(e)] == stufe)
                    ++e;
            } else {
                while (e < b && Gleich(s, e))
                    ++e;
            }
            laeufe.push_back({s, e, Stufen[static_cast<std::size_t>(s)]});
            s = e;
        }
        return laeufe;
    }

    Global::Text::Satz::ShapedGlyphs Forme(const Lauf& lauf) const
    {
        const auto& schrift = Schriften[static_cast<std::size_t>(lauf.Anfang)];
        const auto cps = std::span<const std::int32_t>(Cps).subspan(static_cast<std::size_t>(lauf.Anfang),
                                                                    static_cast<std::size_t>(lauf.Ende - lauf.Anfang));
        const bool rtl = (lauf.Stufe & 1) != 0;
        if (schrift == t_vorformung.Schriftzeiger && !rtl && std::ranges::equal(cps, t_vorformung.Cps))
            return t_vorformung.Glyphen;
        return schrift->Forme(cps, rtl);
    }

    double Skala(std::int32_t c) const
    {
        const auto i = static_cast<std::size_t>(c);
        return Abschnitte[static_cast<std::size_t>(Abschnitt[i])].Groesse / Schriften[i]->EinheitenJeEm();
    }

    void Miss(std::int32_t a, std::int32_t b)
    {
        for (const auto& lauf : Laeufe(a, b)) {
            const double k = Skala(lauf.Anfang);
            const auto glyphen = Forme(lauf);
            if (BehalteErste && lauf.Anfang == 0 && lauf.Stufe == 0)
                ErsteGlyphen = glyphen;
            for (const auto& g : *glyphen) {
                const std::int32_t c = lauf.Anfang + g.Cluster;
                if (c >= lauf.Anfang && c < lauf.Ende)
                    Vorschub[static_cast<std::size_t>(c)] += g.XAdvance * k;
            }
        }
    }

    bool IstLeer(std::int32_t c) const { return Zeilenumbruch::IstLeerraum(Cps[static_cast<std::size_t>(c)]); }
    bool Cluster(std::int32_t c) const { return D.ClusterAnfang[static_cast<std::size_t>(c)] != 0; }

    std::int32_t Zeilenende(std::int32_t s, std::int32_t p, double w) const
    {
        if (s >= p)
            return p;
        double summe = 0;
        std::int32_t gelegenheit = -1;
        std::int32_t i = s;
        for (; i < p; ++i) {
            summe += Vorschub[static_cast<std::size_t>(i)];
            if (!(summe <= w + kToleranz || IstLeer(i) || i == s))
                break;
            // The break rules look at code points only; a break inside a
            // cluster (after a prepended mark) would split it across lines.
            if (Umbrueche[static_cast<std::size_t>(i)] == Umbruch::Erlaubt && Cluster(i + 1))
                gelegenheit = i + 1;
            if (i + 1 >= p)
                return p;
        }
        if (gelegenheit > s)
            return gelegenheit;
        for (std::int32_t k = i; k > s; --k) {
            if (Cluster(k))
                return k;
        }
        for (std::int32_t k = s + 1; k < p; ++k) {
            if (Cluster(k))
                return k;
        }
        return p;
    }

    // Ascent and descent over the sections of [a, b): fallback faces do
    // not change the line height, so controls can size lines by it.
    std::pair<double, double> Hoehe(std::int32_t a, std::int32_t b, const AbsatzForm& form) const
    {
        // The sections in use, each once (max is all that is taken of them).
        auto& abschnitte = Abschnittpuffer;
        abschnitte.clear();
        for (std::int32_t c = a; c < b; ++c) {
            const std::int32_t s = Abschnitt[static_cast<std::size_t>(c)];
            if (abschnitte.empty() || abschnitte.back() != s)
                abschnitte.push_back(s);
        }
        if (abschnitte.size() > 1) {
            std::sort(abschnitte.begin(), abschnitte.end());
            abschnitte.erase(std::unique(abschnitte.begin(), abschnitte.end()), abschnitte.end());
        }
        if (abschnitte.empty()) {
            const auto n = static_cast<std::int32_t>(Cps.size());
            abschnitte.push_back(n == 0 ? 0 : Abschnitt[static_cast<std::size_t>(std::min(a, n - 1))]);
        }
        double auf = 0, ab = 0;
        bool erster = true;
        for (const std::int32_t s : abschnitte) {
            const auto& abschnitt = Abschnitte[static_cast<std::size_t>(s)];
            const auto& f = *abschnitt.Schrift;
            const double a1 = (f.Zeilenabstand() / 2 + f.Aufstieg()) * abschnitt.Groesse;
            const double d1 = (f.Zeilenabstand() / 2 - f.Abstieg()) * abschnitt.Groesse;
            auf = erster ? a1 : std::max(auf, a1);
            ab = erster ? d1 : std::max(ab, d1);
            erster = false;
        }
        if (form.Zeilenhoehe > 0) {
            const double extra = form.Zeilenhoehe - (auf + ab);
            if (extra >= 0 || form.FesteZeilenhoehe) {
                auf += extra / 2;
                ab += extra / 2;
            }
        }
        return {auf, ab};
    }

    // The owner of a face of Schriften.
    std::shared_ptr<const Schrift> Geteilt(const Schrift* schrift) const
    {
        for (const auto& f : Ersatz) {
            if (f.get() == schrift)
                return f;
        }
        for (const auto& abschnitt : Abschnitte) {
            if (abschnitt.Schrift.get() == schrift)
                return abschnitt.Schrift;
        }
        return nullptr;
    }

    std::shared_ptr<const GlyphenLauf> BaueLauf(const Lauf& lauf, double x)
    {
        const auto glyphen = Forme(lauf);
        const double k = Skala(lauf.Anfang);
        std::vector<std::int32_t> ids, cluster;
        std::vector<Graphics::Point> positionen;
        ids.reserve(glyphen->size());
        cluster.reserve(glyphen->size());
        positionen.reserve(glyphen->size());
        double stift = 0;
        std::int32_t vorig = std::numeric_limits<std::int32_t>::min();
        for (const auto& g : *glyphen) {
            const std::int32_t c = std::clamp(lauf.Anfang + g.Cluster, lauf.Anfang, lauf.Ende - 1);
            const auto i = static_cast<std::size_t>(c);
            ids.push_back(g.Glyph);
            positionen.push_back({stift + g.XOffset * k, -g.YOffset * k});
            cluster.push_back(c);
            double vorschub = g.XAdvance * k;
            if (c != vorig)
                vorschub += Extra[i];
            vorig = c;
            auto& anfang = D.CaretAnfang[i];
            auto& ende = D.CaretEnde[i];
            anfang = std::isnan(anfang) ? x + stift : std::min(anfang, x + stift);
            ende = std::isnan(ende) ? x + stift + vorschub : std::max(ende, x + stift + vorschub);
            stift += vorschub;
        }
        const auto& abschnitt = Abschnitte[static_cast<std::size_t>(Abschnitt[static_cast<std::size_t>(lauf.Anfang)])];
        return std::make_shared<const GlyphenLauf>(std::move(ids), std::move(positionen), std::move(cluster),
                                                   Geteilt(Schriften[static_cast<std::size_t>(lauf.Anfang)]), abschnitt.Groesse,
                                                   x, stift, abschnitt.Kennung);
    }

    // Code points inside a cluster share its span in equal slices; code
    // points before the first glyph get zero-width carets.
    void Kanten(std::int32_t a, std::int32_t b, bool rtlAbsatz, double gesamt)
    {
        std::int32_t c = a;
        const double vorigeKante = rtlAbsatz ? gesamt : 0;
        while (c < b && std::isnan(D.CaretAnfang[static_cast<std::size_t>(c)])) {
            const auto i = static_cast<std::size_t>(c);
            D.CaretAnfang[i] = D.CaretEnde[i] = vorigeKante;
            ++c;
        }
        while (c < b) {
            std::int32_t e = c + 1;
            while (e < b && std::isnan(D.CaretAnfang[static_cast<std::size_t>(e)]))
                ++e;
            const auto i = static_cast<std::size_t>(c);
            const double s = D.CaretAnfang[i];
            const double breite = (D.CaretEnde[i] - s) / (e - c);
            const bool rtl = D.Rtl[i] != 0;
            for (std::int32_t k = c; k < e; ++k) {
                const double stueck = rtl ? e - 1 - k : k - c;
                D.CaretAnfang[static_cast<std::size_t>(k)] = s + stueck * breite;
                D.CaretEnde[static_cast<std::size_t>(k)] = s + (stueck + 1) * breite;
            }
            c = e;
        }
    }
};

void PruefeAbschnitte(std::span<const TextAbschnitt> abschnitte)
{
    if (abschnitte.empty())
        throw ArgumentException("Es braucht mindestens einen Abschnitt.", "abschnitte");
    for (const auto& a : abschnitte) {
        if (!a.Schrift)
            throw ArgumentNullException("abschnitte", "Ein Abschnitt hat keine Schrift.");
        if (a.Laenge < 0)
            throw ArgumentOutOfRangeException("abschnitte", "Eine Abschnittslänge ist negativ.");
        if (!std::isfinite(a.Groesse) || a.Groesse <= 0 || a.Groesse > 1e6)
            throw ArgumentOutOfRangeException("abschnitte", "Die Grösse muss grösser als 0 und höchstens 1e6 sein.");
    }
}

// Whether the library's per-character fallback keeps a face for a code
// point (the face draws it and it asks for no emoji presentation), kept
// for the last faces a thread laid out with: the face answers by reading
// the glyph's outline, and labels ask it for the same few letters again
// and again. The answer belongs to the face alone, so no library change
// can make it stale.
class SchriftCoverage {
public:
    static constexpr std::int32_t kBereich = 0x3000;

    // The answers for a face, 0 where not yet asked; valid until the next
    // call on this thread.
    std::uint8_t* Tabelle(const std::shared_ptr<const Schrift>& schrift) { return Platz(schrift).Werte.get(); }

    // For code points below kBereich, with the face's table.
    static bool Bleibt(std::uint8_t* tabelle, const Schrift& schrift, std::int32_t codePoint)
    {
        std::uint8_t& wert = tabelle[static_cast<std::size_t>(codePoint)];
        if (wert == 0)
            wert = !Schriftbibliothek::IstEmojiDarstellung(codePoint) && schrift.KannZeichnen(codePoint) ? 2 : 1;
        return wert == 2;
    }

private:
    struct Eintrag {
        std::weak_ptr<const Schrift> Von;
        std::unique_ptr<std::uint8_t[]> Werte;
        std::uint64_t Zeit = 0;
    };

    // The same control block: a new face at a dead one's address differs.
    static bool Gleich(const std::weak_ptr<const Schrift>& a, const std::shared_ptr<const Schrift>& b) noexcept
    {
        return !a.owner_before(b) && !b.owner_before(a);
    }

    Eintrag& Platz(const std::shared_ptr<const Schrift>& schrift)
    {
        Eintrag* frei = &m_plaetze[0];
        for (auto& e : m_plaetze) {
            if (e.Werte && Gleich(e.Von, schrift)) {
                e.Zeit = ++m_uhr;
                return e;
            }
            if (e.Zeit < frei->Zeit)
                frei = &e;
        }
        frei->Von = schrift;
        if (!frei->Werte)
            frei->Werte = std::make_unique<std::uint8_t[]>(kBereich);
        else
            std::fill_n(frei->Werte.get(), kBereich, std::uint8_t{0});
        frei->Zeit = ++m_uhr;
        return *frei;
    }

    std::array<Eintrag, 4> m_plaetze;
    std::uint64_t m_uhr = 0;
};

thread_local SchriftCoverage t_schriftCoverage;

// Below the combining marks and among the dashes, quotes and dots from
// U+2010 to U+2027 (the ellipsis of every cut) no code point is Extend,
// SpacingMark, Prepend, ZWJ, a regional indicator or a Hangul jamo, so
// every position starts a grapheme cluster except LF after CR.
constexpr bool OhneGraphemregeln(std::int32_t c) noexcept
{
    return (c >= 0 && c < 0x300) || (c >= 0x2010 && c < 0x2028);
}

using Global::Text::Satz::TextShaper;

constexpr auto NurLinksNachRechts = TextShaper::NurLinksNachRechts;

// The library's fallback for a cluster the section's face does not draw;
// Ersatz holds it from then on.
const Schrift* Ersatzschrift(Arbeit& a, Schriftbibliothek& bibliothek, const std::shared_ptr<const Schrift>& gewaehlt,
                             std::int32_t cp)
{
    auto f = bibliothek.FuerZeichen(cp, gewaehlt);
    if (!f)
        return gewaehlt.get();
    const Schrift* schrift = f.get();
    if (f != gewaehlt && std::find(a.Ersatz.begin(), a.Ersatz.end(), f) == a.Ersatz.end())
        a.Ersatz.push_back(std::move(f));
    return schrift;
}

// Code points, clusters, sections, break classes and faces of any text.
void BereiteAllgemein(Arbeit& a, std::u16string_view text, std::span<const TextAbschnitt> abschnitte,
                      Schriftbibliothek* bibliothek, bool umbrechen)
{
    auto& d = a.D;
    a.Cps.clear();
    d.CpZuUtf16.clear();
    // Code points; a lone surrogate becomes U+FFFD and takes one unit.
    d.Utf16ZuCp.resize(text.size() + 1);
    // The last entry follows, so the array is made once at its size.
    d.CpZuUtf16.reserve(text.size() + 1);
    if (std::none_of(text.begin(), text.end(), [](char16_t e) { return IstSurrogat(e); })) {
        a.Cps.resize(text.size());
        d.CpZuUtf16.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            a.Cps[i] = text[i];
            d.CpZuUtf16[i] = d.Utf16ZuCp[i] = static_cast<std::int32_t>(i);
        }
    } else {
        a.Cps.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t anfang = i;
            const char32_t c = IstSurrogat(text[i]) ? LiesCodepunkt(text, i) : text[i++];
            for (std::size_t k = anfang; k < i; ++k)
                d.Utf16ZuCp[k] = static_cast<std::int32_t>(a.Cps.size());
            d.CpZuUtf16.push_back(static_cast<std::int32_t>(anfang));
            a.Cps.push_back(static_cast<std::int32_t>(c));
        }
    }
    const auto n = static_cast<std::int32_t>(a.Cps.size());
    const auto nu = a.Cps.size();
    d.Utf16ZuCp[text.size()] = n;
    d.CpZuUtf16.push_back(static_cast<std::int32_t>(text.size()));
    if (std::all_of(a.Cps.begin(), a.Cps.end(), [](std::int32_t c) { return OhneGraphemregeln(c); })) {
        d.ClusterAnfang.resize(nu + 1);
        for (std::size_t c = 0; c < nu; ++c)
            d.ClusterAnfang[c] = c == 0 || a.Cps[c - 1] != 0x0D || a.Cps[c] != 0x0A;
        d.ClusterAnfang[nu] = 1;
    } else {
        const auto anfang = std::make_unique<bool[]>(nu + 1);
        Graphemgrenzen::Bestimme(a.Cps, std::span<bool>(anfang.get(), nu));
        d.ClusterAnfang.reserve(nu + 1);
        d.ClusterAnfang.assign(anfang.get(), anfang.get() + nu);
        d.ClusterAnfang.push_back(1);
    }
    // A code point belongs to the section holding its first unit.
    if (abschnitte.size() == 1) {
        a.Abschnitt.assign(nu, 0);
    } else {
        a.Abschnitt.resize(nu);
        std::size_t s = 0;
        std::int64_t ende = abschnitte[0].Laenge;
        for (std::size_t c = 0; c < nu; ++c) {
            const std::int64_t einheit = d.CpZuUtf16[c];
            while (s + 1 < abschnitte.size() && einheit >= ende)
                ende += abschnitte[++s].Laenge;
            a.Abschnitt[c] = static_cast<std::int32_t>(s);
        }
    }
    // Without a width every paragraph is one line, so no rule is asked.
    a.Umbrueche.assign(nu, Umbruch::Keiner);
    if (umbrechen)
        Zeilenumbruch::Bestimme(a.Cps, a.Umbrueche);
    d.HarterUmbruch.resize(nu);
    for (std::size_t c = 0; c < nu; ++c)
        d.HarterUmbruch[c] = Zeilenumbruch::IstHarterUmbruch(a.Cps[c]);
    // A cluster's face is what the library's per-character fallback gives,
    // asking each face only once what it draws.
    const Schrift* tabelleVon = nullptr;
    std::uint8_t* tabelle = nullptr;
    a.Schriften.resize(nu);
    a.Ersatz.clear();
    for (std::size_t c = 0; c < nu; ++c) {
        const auto& gewaehlt = abschnitte[static_cast<std::size_t>(a.Abschnitt[c])].Schrift;
        if (!(c == 0 || d.ClusterAnfang[c] || a.Abschnitt[c] != a.Abschnitt[c - 1])) {
            a.Schriften[c] = a.Schriften[c - 1];
            continue;
        }
        const std::int32_t cp = a.Cps[c];
        bool bleibt = bibliothek == nullptr;
        if (!bleibt && cp >= 0 && cp < SchriftCoverage::kBereich) {
            if (gewaehlt.get() != tabelleVon) {
                tabelle = t_schriftCoverage.Tabelle(gewaehlt);
                tabelleVon = gewaehlt.get();
            }
            bleibt = SchriftCoverage::Bleibt(tabelle, *gewaehlt, cp);
        }
        a.Schriften[c] = bleibt ? gewaehlt.get() : Ersatzschrift(a, *bibliothek, gewaehlt, cp);
    }
}

// The same for text of one section whose every unit is a code point that
// starts its own cluster (but LF after CR), as labels mostly are: one pass.
void BereiteEinfach(Arbeit& a, std::u16string_view text, const TextAbschnitt& abschnitt,
                    Schriftbibliothek* bibliothek, bool umbrechen)
{
    auto& d = a.D;
    const std::size_t nu = text.size();
    a.Cps.resize(nu);
    d.CpZuUtf16.resize(nu + 1);
    d.Utf16ZuCp.resize(nu + 1);
    d.ClusterAnfang.resize(nu + 1);
    d.HarterUmbruch.resize(nu);
    a.Abschnitt.assign(nu, 0);
    a.Schriften.resize(nu);
    a.Ersatz.clear();
    const auto& gewaehlt = abschnitt.Schrift;
    std::uint8_t* tabelle = nullptr;
    for (std::size_t c = 0; c < nu; ++c) {
        const std::int32_t cp = text[c];
        a.Cps[c] = cp;
        d.CpZuUtf16[c] = d.Utf16ZuCp[c] = static_cast<std::int32_t>(c);
        d.HarterUmbruch[c] = Zeilenumbruch::IstHarterUmbruch(cp);
        const bool anfang = c == 0 || text[c - 1] != 0x0D || cp != 0x0A;
        d.ClusterAnfang[c] = anfang;
        if (!anfang) {
            a.Schriften[c] = a.Schriften[c - 1];
            continue;
        }
        bool bleibt = bibliothek == nullptr;
        if (!bleibt) {
            if (!tabelle)
                tabelle = t_schriftCoverage.Tabelle(gewaehlt);
            bleibt = SchriftCoverage::Bleibt(tabelle, *gewaehlt, cp);
        }
        a.Schriften[c] = bleibt ? gewaehlt.get() : Ersatzschrift(a, *bibliothek, gewaehlt, cp);
    }
    d.CpZuUtf16[nu] = d.Utf16ZuCp[nu] = static_cast<std::int32_t>(nu);
    d.ClusterAnfang[nu] = 1;
    a.Umbrueche.assign(nu, Umbruch::Keiner);
    if (umbrechen)
        Zeilenumbruch::Bestimme(a.Cps, a.Umbrueche);
}

// Everything before the lines, in a fresh or a used Arbeit: code points,
// clusters, sections, faces and empty per-code-point arrays. Break classes
// only matter when wrapping, the caret arrays only for a layout.
void Bereite(Arbeit& a, std::u16string_view text, std::span<const TextAbschnitt> abschnitte,
             Schriftbibliothek* bibliothek, bool umbrechen, bool fuerLayout)
{
    a.Vor.Gueltig = false;
    a.Abschnitte = abschnitte;
    auto& d = a.D;
    a.Einfach = abschnitte.size() == 1
        && std::all_of(text.begin(), text.end(), [](char16_t e) { return OhneGraphemregeln(e); });
    if (a.Einfach)
        BereiteEinfach(a, text, abschnitte[0], bibliothek, umbrechen);
    else
        BereiteAllgemein(a, text, abschnitte, bibliothek, umbrechen);
    // Every face is then the section's (a fallback would be in Ersatz).
    a.Einheitlich = abschnitte.size() == 1 && a.Ersatz.empty();
    const auto nu = a.Cps.size();
    a.Stufen.assign(nu, 0);
    a.Vorschub.assign(nu, 0);
    d.Rtl.assign(nu, 0);
    if (!fuerLayout)
        return;
    a.Extra.assign(nu, 0);
    d.CaretAnfang.assign(nu, std::numeric_limits<double>::quiet_NaN());
    d.CaretEnde.assign(nu, std::numeric_limits<double>::quiet_NaN());
}

// The paragraph from p0 to the next hard break: its levels and advances.
Absatz Miss(Arbeit& a, std::int32_t p0, bool rechtsNachLinks)
{
    const auto n = static_cast<std::int32_t>(a.Cps.size());
    auto& d = a.D;
    Absatz abs;
    abs.Anfang = p0;
    std::int32_t e = p0;
    while (e < n && !d.HarterUmbruch[static_cast<std::size_t>(e)])
        ++e;
    if (e < n)
        abs.Umbruch = a.Cps[static_cast<std::size_t>(e)] == 0x0D && e + 1 < n && a.Cps[static_cast<std::size_t>(e) + 1] == 0x0A ? 2 : 1;
    abs.Ende = e;
    abs.Voll = e + abs.Umbruch;
    const auto absatz = std::span<const std::int32_t>(a.Cps).subspan(static_cast<std::size_t>(p0),
                                                                      static_cast<std::size_t>(e - p0));
    // Detecting the direction resolves the paragraph at the level found, so
    // that one pass gives both the direction and the levels.
    bool rtl = rechtsNachLinks;
    if (!rtl && TextShaper::AlleLinksNachRechts(absatz)) {
        std::fill(a.Stufen.begin() + p0, a.Stufen.begin() + e, 0);
        std::fill(d.Rtl.begin() + p0, d.Rtl.begin() + e, std::uint8_t{0});
    } else if (!absatz.empty()) {
        const auto ergebnis = BidiAlgorithm::Resolve(absatz, rechtsNachLinks ? 1 : -1);
        rtl = rtl || (ergebnis.ParagraphLevel & 1) != 0;
        for (std::int32_t i = p0; i < e; ++i) {
            const std::int32_t stufe = (*ergebnis.Levels)[static_cast<std::size_t>(i - p0)];
            a.Stufen[static_cast<std::size_t>(i)] = stufe;
            d.Rtl[static_cast<std::size_t>(i)] = stufe & 1;
        }
    }
    abs.Rtl = rtl;
    for (std::int32_t i = e; i < abs.Voll; ++i) {
        a.Stufen[static_cast<std::size_t>(i)] = rtl ? 1 : 0;
        d.Rtl[static_cast<std::size_t>(i)] = rtl;
    }
    a.Miss(p0, e);
    return abs;
}

// A cut asks for many widths in a row: a thread's arrays for them keep
// their room (not that of a long text), and no face outlives the call.
void Gib(Arbeit& a)
{
    a.Ersatz.clear();
    a.Abschnitte = {};
    a.BehalteErste = false;
    a.ErsteGlyphen = nullptr;
    a.MerkeAbsaetze = false;
    if (a.Cps.capacity() > kBehalteneLaenge)
        a = Arbeit{};
}

struct Freigabe {
    Arbeit& A;
    ~Freigabe() { Gib(A); }
};

// As Formatiere sums them: each paragraph one line without its trailing
// white space, added up in text order; the widest.
double Breitester(Arbeit& a, bool rechtsNachLinks)
{
    double breiteste = 0;
    for (std::int32_t p0 = 0;;) {
        const Absatz abs = Miss(a, p0, rechtsNachLinks);
        if (a.MerkeAbsaetze)
            a.Vor.Absaetze.push_back(abs);
        std::int32_t v = abs.Ende;
        while (v > p0 && a.IstLeer(v - 1))
            --v;
        double w = 0;
        for (std::int32_t i = p0; i < v; ++i)
            w += a.Vorschub[static_cast<std::size_t>(i)];
        breiteste = std::max(breiteste, w);
        if (abs.Umbruch == 0)
            break;
        p0 = abs.Voll;
    }
    return breiteste;
}

// The arrays of a thread's layouts, in use while one is made.
thread_local Arbeit t_layoutArbeit;
thread_local bool t_layoutBelegt = false;

// The thread's layout arrays while nothing else on this thread holds them
// (else arrays of its own), handed back through Gib at the end.
class Leihe {
public:
    Leihe()
        : m_geliehen(!t_layoutBelegt)
    {
        if (m_geliehen)
            t_layoutBelegt = true;
        else
            m_eigene.emplace();
    }
    ~Leihe()
    {
        if (m_geliehen) {
            Gib(t_layoutArbeit);
            t_layoutBelegt = false;
        }
    }
    Leihe(const Leihe&) = delete;
    Leihe& operator=(const Leihe&) = delete;

    bool Geliehen() const noexcept { return m_geliehen; }
    Arbeit& A() noexcept { return m_geliehen ? t_layoutArbeit : *m_eigene; }

private:
    bool m_geliehen;
    std::optional<Arbeit> m_eigene;
};

// Whether the cut search's preparation in `a` is that of this layout's text:
// the same units, face, size, library and direction, unwrapped.
bool IstVorbereitet(const Arbeit& a, std::u16string_view text, std::span<const TextAbschnitt> abschnitte,
                    Schriftbibliothek* bibliothek, bool rechtsNachLinks, bool umbrechen)
{
    const auto& v = a.Vor;
    if (!v.Gueltig || umbrechen || !a.Einfach || abschnitte.size() != 1 || v.Bibliothek != bibliothek
        || v.Rtl != rechtsNachLinks || v.Groesse != abschnitte[0].Groesse || v.Von.owner_before(abschnitte[0].Schrift)
        || abschnitte[0].Schrift.owner_before(v.Von) || v.Von.expired() || text.size() != a.Cps.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (a.Cps[i] != text[i])
            return false;
    }
    return true;
}

void PruefeBreite(std::u16string_view text, const std::shared_ptr<const Schrift>& schrift, double groesse)
{
    if (!schrift)
        throw ArgumentNullException("schrift");
    if (!std::isfinite(groesse) || groesse <= 0 || groesse > 1e6)
        throw ArgumentOutOfRangeException("groesse", "Die Grösse muss grösser als 0 und höchstens 1e6 sein.");
    if (text.size() >= static_cast<std::size_t>(INT32_MAX))
        throw ArgumentOutOfRangeException("text", "Der Text ist zu lang.");
}

}

double TextFormatierer::Breite(std::u16string_view text, const std::shared_ptr<const Schrift>& schrift,
                               double groesse) const
{
    PruefeBreite(text, schrift, groesse);
    const TextAbschnitt abschnitt{static_cast<std::int32_t>(text.size()), schrift, groesse, 0};
    thread_local Arbeit arbeit;
    const Freigabe freigabe{arbeit};
    auto& a = arbeit;
    Bereite(a, text, std::span<const TextAbschnitt>(&abschnitt, 1), m_bibliothek, false, false);
    return Breitester(a, m_rechtsNachLinks);
}

std::shared_ptr<const TextLayout> TextFormatierer::Formatiere(std::u16string_view text,
                                                              const std::shared_ptr<const Schrift>& schrift,
                                                              TextAusrichtung ausrichtung, double groesse,
                                                              double maxBreite) const
{
    if (!schrift)
        throw ArgumentNullException("schrift");
    if (!std::isfinite(groesse) || groesse <= 0 || groesse > 1e6)
        throw ArgumentOutOfRangeException("groesse", "Die Grösse muss grösser als 0 und höchstens 1e6 sein.");
    const TextAbschnitt abschnitt{static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX)), schrift,
                                  groesse, 0};
    return Formatiere(text, std::span<const TextAbschnitt>(&abschnitt, 1), ausrichtung, AbsatzForm{}, maxBreite);
}

namespace {

void PruefeFormatierung(std::u16string_view text, std::span<const TextAbschnitt> abschnitte, const AbsatzForm& form,
                        double maxBreite)
{
    if (!std::isfinite(form.Einzug))
        throw ArgumentOutOfRangeException("form", "Der Einzug muss endlich sein.");
    if (!(form.Zeilenhoehe >= 0 && form.Zeilenhoehe <= 1e6))
        throw ArgumentOutOfRangeException("form", "Die Zeilenhöhe muss 0 (aus der Schrift) bis 1e6 sein.");
    PruefeAbschnitte(abschnitte);
    if (std::isnan(maxBreite))
        throw ArgumentOutOfRangeException("maxBreite", "Die Breite darf nicht NaN sein.");
    if (text.size() >= static_cast<std::size_t>(INT32_MAX))
        throw ArgumentOutOfRangeException("text", "Der Text ist zu lang.");
}

// Line breaking: the lines of every paragraph into a.Entwuerfe, each below
// the one before and, when wrapping, beside the exclusions. Returns the
// height of them all.
double Umbreche(Arbeit& a, const AbsatzForm& form, double maxBreite, bool umbrechen, bool vorbereitet,
                bool rechtsNachLinks)
{
    const auto n = static_cast<std::int32_t>(a.Cps.size());
    auto& d = a.D;
    auto& zeilen = a.Entwuerfe;
    zeilen.clear();
    const std::vector<Graphics::Rect> keine;
    const auto& aussparungen = form.Aussparungen ? *form.Aussparungen : keine;
    std::size_t naechsterAbsatz = 0;
    double y = 0;
    std::int32_t p0 = 0;
    while (true) {
        const Absatz abs = vorbereitet ? a.Vor.Absaetze.at(naechsterAbsatz++) : Miss(a, p0, rechtsNachLinks);
        const std::int32_t e = abs.Ende;
        const bool rtl = abs.Rtl;
        std::int32_t start = p0;
        do {
            const double einzug = zeilen.empty() ? form.Einzug : 0;
            Frei frei{rtl ? 0 : einzug, maxBreite - einzug, y};
            if (umbrechen && !aussparungen.empty()) {
                const auto [auf, ab] = a.Hoehe(start, std::min(start + 1, n), form);
                const double mindest = a.Abschnitte[static_cast<std::size_t>(
                                                        n == 0 ? 0 : a.Abschnitt[static_cast<std::size_t>(std::min(start, n - 1))])]
                                           .Groesse;
                frei = Freies(aussparungen, frei.X, frei.W, y, auf + ab, mindest);
            }
            y = frei.Y;
            const std::int32_t ende = a.Zeilenende(start, e, std::max(frei.W, 0.0));
            std::int32_t sichtbarBis = ende;
            while (sichtbarBis > start && a.IstLeer(sichtbarBis - 1))
                --sichtbarBis;
            double breite = 0;
            for (std::int32_t i = start; i < sichtbarBis; ++i)
                breite += a.Vorschub[static_cast<std::size_t>(i)];
            const std::int32_t zeilenende = ende == e ? abs.Voll : ende;
            for (std::int32_t i = sichtbarBis; i < zeilenende; ++i) {
                a.Stufen[static_cast<std::size_t>(i)] = rtl ? 1 : 0;
                d.Rtl[static_cast<std::size_t>(i)] = rtl;
            }
            const auto [auf, ab] = a.Hoehe(start, zeilenende, form);
            zeilen.push_back({.Breite = breite,
                              .Aufstieg = auf,
                              .Abstieg = ab,
                              .Anfang = start,
                              .Ende = zeilenende,
                              .SichtbarBis = sichtbarBis,
                              .Rtl = rtl,
                              .Y = y,
                              .Links = frei.X,
                              .Verfuegbar = frei.W,
                              .Umbrochen = ende < e});
            y += auf + ab;
            start = ende;
        } while (start < e);
        if (abs.Umbruch == 0)
            break;
        p0 = abs.Voll;
    }
    return y;
}

// Justification: the white space of a cut line before its trailing white
// space shares the room the line leaves. Returns the line's width then.
double VerteileBlocksatz(Arbeit& a, const Zeilenentwurf& e)
{
    const double frei = e.Verfuegbar - e.Breite;
    if (!(e.Umbrochen && frei > kToleranz && e.SichtbarBis > e.Anfang))
        return e.Breite;
    std::int32_t leer = 0;
    for (std::int32_t c = e.Anfang; c < e.SichtbarBis; ++c)
        leer += a.IstLeer(c);
    if (leer < 1)
        return e.Breite;
    for (std::int32_t c = e.Anfang; c < e.SichtbarBis; ++c) {
        if (a.IstLeer(c))
            a.Extra[static_cast<std::size_t>(c)] = frei / leer;
    }
    return e.Verfuegbar;
}

// Where a line starts in its free space with `frei` of it left.
double Versatz(TextAusrichtung art, double frei, bool rtl)
{
    switch (art) {
    case TextAusrichtung::Mitte: return frei / 2;
    case TextAusrichtung::Rechts: return frei;
    case TextAusrichtung::Anfang: return rtl ? frei : 0;
    case TextAusrichtung::Ende: return rtl ? 0 : frei;
    default: return 0;
    }
}

// The line's runs in visual order (rule L2 of UAX #9 on whole runs), laid
// from the line's start; returns their width.
double BaueLaeufe(Arbeit& a, const Zeilenentwurf& e, TextZeile& zeile)
{
    auto& laeufe = a.Laeufe(e.Anfang, e.SichtbarBis);
    ReorderByLevels(std::span(laeufe), [](const auto& lauf) { return lauf.Stufe; });
    double stift = 0;
    zeile.Laeufe.reserve(laeufe.size());
    for (const auto& lauf : laeufe) {
        auto gebaut = a.BaueLauf(lauf, stift);
        stift += gebaut->Breite();
        zeile.Laeufe.push_back(std::move(gebaut));
    }
    return stift;
}

// Caret edges of the line's code points once its runs (`laufbreite` wide)
// are built: those inside clusters, then the trailing white space after
// the runs in the paragraph's direction (a hard break takes no room), all
// moved to the line's x.
void SetzeCaretkanten(Arbeit& a, const Zeilenentwurf& e, double laufbreite, double x)
{
    auto& d = a.D;
    a.Kanten(e.Anfang, e.SichtbarBis, e.Rtl, laufbreite);
    double hinten = e.Rtl ? 0 : laufbreite;
    for (std::int32_t c = e.SichtbarBis; c < e.Ende; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const double vorschub = d.HarterUmbruch[i] ? 0 : a.Vorschub[i];
        if (e.Rtl) {
            d.CaretEnde[i] = hinten;
            d.CaretAnfang[i] = hinten - vorschub;
            hinten -= vorschub;
        } else {
            d.CaretAnfang[i] = hinten;
            d.CaretEnde[i] = hinten + vorschub;
            hinten += vorschub;
        }
    }
    for (std::int32_t c = e.Anfang; c < e.Ende; ++c) {
        d.CaretAnfang[static_cast<std::size_t>(c)] += x;
        d.CaretEnde[static_cast<std::size_t>(c)] += x;
    }
}

// A drafted line placed: aligned in its free space, its runs built, its
// carets set.
TextZeile Platziere(Arbeit& a, const Zeilenentwurf& e, TextAusrichtung ausrichtung)
{
    double breite = e.Breite;
    TextAusrichtung art = ausrichtung;
    if (art == TextAusrichtung::Blocksatz) {
        breite = VerteileBlocksatz(a, e);
        art = TextAusrichtung::Anfang;
    }
    TextZeile zeile;
    zeile.X = e.Links + Versatz(art, e.Verfuegbar - breite, e.Rtl);
    zeile.Oben = e.Y;
    zeile.Grundlinie = e.Y + e.Aufstieg;
    zeile.Hoehe = e.Aufstieg + e.Abstieg;
    zeile.Start = e.Anfang;
    zeile.Anzahl = e.Ende - e.Anfang;
    zeile.RechtsNachLinks = e.Rtl;
    const double laufbreite = BaueLaeufe(a, e, zeile);
    SetzeCaretkanten(a, e, laufbreite, zeile.X);
    zeile.Breite = breite;
    return zeile;
}

}

std::shared_ptr<const TextLayout> TextFormatierer::Formatiere(std::u16string_view text,
                                                              std::span<const TextAbschnitt> abschnitte,
                                                              TextAusrichtung ausrichtung, const AbsatzForm& form,
                                                              double maxBreite) const
{
    PruefeFormatierung(text, abschnitte, form, maxBreite);
    maxBreite = std::max(maxBreite, 0.0);
    const bool umbrechen = std::isfinite(maxBreite);

    // The thread's arrays, unless a layout is made while this one is.
    Leihe leihe;
    Arbeit& a = leihe.A();
    // A text that fitted its cut search comes prepared and measured.
    const bool vorbereitet =
        leihe.Geliehen() && IstVorbereitet(a, text, abschnitte, m_bibliothek, m_rechtsNachLinks, umbrechen);
    if (vorbereitet) {
        a.Vor.Gueltig = false;
        a.Abschnitte = abschnitte;
        const auto nu = a.Cps.size();
        a.Extra.assign(nu, 0);
        a.D.CaretAnfang.assign(nu, std::numeric_limits<double>::quiet_NaN());
        a.D.CaretEnde.assign(nu, std::numeric_limits<double>::quiet_NaN());
    } else {
        Bereite(a, text, abschnitte, m_bibliothek, umbrechen, true);
    }
    auto& d = a.D;
    d.Zeilen.clear();
    const double hoehe = Umbreche(a, form, maxBreite, umbrechen, vorbereitet, m_rechtsNachLinks);

    auto& zeilen = a.Entwuerfe;
    d.Zeilen.reserve(zeilen.size());
    double breiteste = 0;
    for (std::size_t z = 0; z < zeilen.size(); ++z)
        breiteste = std::max(breiteste, zeilen[z].Breite + (z == 0 ? form.Einzug : 0));
    for (std::size_t z = 0; z < zeilen.size(); ++z) {
        auto& e = zeilen[z];
        const double einzug = z == 0 ? form.Einzug : 0;
        // Unwrapped lines align within the widest.
        if (!umbrechen)
            e.Verfuegbar = breiteste - einzug;
        auto zeile = Platziere(a, e, ausrichtung);
        breiteste = std::max(breiteste, zeile.Breite + einzug);
        d.Zeilen.push_back(std::move(zeile));
    }
    d.Breite = breiteste;
    d.Hoehe = hoehe;
    return std::make_shared<const TextLayout>(std::move(d));
}

// The arrays of one search; the last one's are kept for the thread's next,
// so cutting label after label allocates nothing for them.
struct Anfangsbreiten::Speicher {
    // Code points of the text up to where the shortcut holds, with the
    // index of each UTF-16 unit's code point.
    std::vector<std::int32_t> Cps;
    std::vector<std::int32_t> CpVonEinheit;
    std::vector<std::int32_t> EndeCps;
    // The text's advances summed in order: Summe[i] over [0, i).
    std::vector<double> Summe;
    // For a beginning of k code points, the last space before k (0 if none).
    std::vector<std::int32_t> Stelle;
    std::vector<std::int32_t> Rest;
    std::vector<double> Vorschub;
    std::u16string Kandidat;

    std::size_t Groesste() const noexcept
    {
        return std::max({Cps.capacity(), CpVonEinheit.capacity(), EndeCps.capacity(), Summe.capacity(),
                         Stelle.capacity(), Rest.capacity(), Vorschub.capacity(), Kandidat.capacity()});
    }
};

thread_local std::unique_ptr<Anfangsbreiten::Speicher> Anfangsbreiten::s_frei;

namespace {

// ScriptTable::Of for ASCII, which labels mostly are, read once.
const std::array<Global::Text::Script, 128>& AsciiSkripte()
{
    static const auto ascii = [] {
        std::array<Global::Text::Script, 128> t{};
        for (std::int32_t c = 0; c < 128; ++c)
            t[static_cast<std::size_t>(c)] = Global::Text::ScriptTable::Of(c);
        return t;
    }();
    return ascii;
}

// TextShaper::TrenntVorLeerzeichen of the face last asked on this thread:
// the answer belongs to its font alone, and one label after another asks
// it of the same face.
bool TrenntVorLeerzeichen(const std::shared_ptr<const Schrift>& schrift)
{
    thread_local std::weak_ptr<const Schrift> von;
    thread_local bool trennt = false;
    if (von.owner_before(schrift) || schrift.owner_before(von) || von.expired()) {
        trennt = TextShaper::TrenntVorLeerzeichen(*schrift->Font());
        von = schrift;
    }
    return trennt;
}

// Whether Bereite keeps `schrift` for a code point below SchriftCoverage::kBereich
// that starts its cluster: the face draws it, or the library's fallback
// gives no other.
bool BleibtBei(Schriftbibliothek* bibliothek, const std::shared_ptr<const Schrift>& schrift, std::int32_t cp)
{
    if (bibliothek == nullptr || SchriftCoverage::Bleibt(t_schriftCoverage.Tabelle(schrift), *schrift, cp))
        return true;
    const auto f = bibliothek->FuerZeichen(cp, schrift);
    return !f || f == schrift;
}

}

Anfangsbreiten::Anfangsbreiten(const TextFormatierer& formatierer, std::u16string_view text,
                               std::u16string_view ende, std::shared_ptr<const Schrift> schrift, double groesse)
    : m_formatierer(formatierer), m_text(text), m_ende(ende), m_schrift(std::move(schrift)), m_groesse(groesse)
{
    PruefeBreite(text, m_schrift, groesse);
    PruefeBreite(ende, m_schrift, groesse);
    m_s = s_frei ? std::move(s_frei) : std::make_unique<Speicher>();
    auto& v = *m_s;
    using Global::Text::Script;
    const auto echt = [](Script s) { return s != Script::Common && s != Script::Inherited; };
    const auto& ascii = AsciiSkripte();
    const auto skriptVon = [&ascii](std::int32_t cp) {
        return cp >= 0 && cp < 128 ? ascii[static_cast<std::size_t>(cp)] : Global::Text::ScriptTable::Of(cp);
    };
    const TextAbschnitt abschnitt{static_cast<std::int32_t>(text.size()), m_schrift, groesse, 0};
    // In the thread's layout arrays, where the layout of the whole text
    // that follows when it fits finds it prepared and measured.
    Leihe leihe;
    auto& a = leihe.A();
    Bereite(a, text, std::span<const TextAbschnitt>(&abschnitt, 1), m_formatierer.Bibliothek(), false, false);
    a.BehalteErste = true;
    a.MerkeAbsaetze = true;
    a.Vor.Absaetze.clear();
    m_ganz = Breitester(a, m_formatierer.RechtsNachLinks());
    a.MerkeAbsaetze = false;
    if (leihe.Geliehen() && a.Einfach && a.Einheitlich) {
        a.Vor.Gueltig = true;
        a.Vor.Von = m_schrift;
        a.Vor.Groesse = groesse;
        a.Vor.Bibliothek = m_formatierer.Bibliothek();
        a.Vor.Rtl = m_formatierer.RechtsNachLinks();
    }
    v.CpVonEinheit.assign(a.D.Utf16ZuCp.begin(), a.D.Utf16ZuCp.end());
    if (m_formatierer.RechtsNachLinks())
        return;
    // The ending must be its own clusters in the same face, of no script,
    // and not end in white space (which Breite would leave out with the
    // spaces before it). Such code points are their own code units.
    if (ende.empty() || Zeilenumbruch::IstLeerraum(ende.back()))
        return;
    v.EndeCps.clear();
    for (const char16_t einheit : ende) {
        const std::int32_t cp = einheit;
        if (IstSurrogat(einheit) || !NurLinksNachRechts(cp) || !OhneGraphemregeln(cp) || cp == 0x0D || cp == 0x0A
            || Zeilenumbruch::IstHarterUmbruch(cp) || echt(skriptVon(cp))
            || !BleibtBei(m_formatierer.Bibliothek(), m_schrift, cp))
            return;
        v.EndeCps.push_back(cp);
    }
    // The text's first paragraph as Breite measured it: a beginning of the
    // text is shaped alike up to its last space when both are one run of
    // one script, in the same face at level 0.
    const auto n = static_cast<std::int32_t>(a.Cps.size());
    std::int32_t grenze = 0;
    std::optional<Script> skript;
    for (; grenze < n; ++grenze) {
        const auto i = static_cast<std::size_t>(grenze);
        const std::int32_t cp = a.Cps[i];
        if (!NurLinksNachRechts(cp) || a.D.HarterUmbruch[i] || a.Schriften[i] != m_schrift.get() || a.Stufen[i] != 0)
            break;
        const Script s = skriptVon(cp);
        if (echt(s)) {
            if (skript && *skript != s)
                break;
            skript = s;
        }
    }
    if (!skript) {
        // The script of the text's run comes from its first letter, which
        // must take the common shaping too.
        for (std::int32_t i = grenze; i < n; ++i) {
            const std::int32_t cp = a.Cps[static_cast<std::size_t>(i)];
            if (echt(skriptVon(cp))) {
                if (!NurLinksNachRechts(cp))
                    return;
                break;
            }
        }
    }
    m_schnellBis = grenze;
    v.Cps.assign(a.Cps.begin(), a.Cps.begin() + grenze);
    v.Summe.resize(static_cast<std::size_t>(grenze) + 1);
    v.Stelle.resize(static_cast<std::size_t>(grenze) + 1);
    const bool trennt = TrenntVorLeerzeichen(m_schrift);
    double summe = 0;
    std::int32_t stelle = 0;
    for (std::int32_t i = 0; i < grenze; ++i) {
        const auto k = static_cast<std::size_t>(i);
        v.Summe[k] = summe;
        v.Stelle[k] = stelle;
        summe += a.Vorschub[k];
        if (trennt && v.Cps[k] == 0x20)
            stelle = i;
    }
    v.Summe[static_cast<std::size_t>(grenze)] = summe;
    v.Stelle[static_cast<std::size_t>(grenze)] = stelle;
    if (grenze > 0) {
        // The glyphs of the run the beginnings lie in, for Glyphen: the
        // first run Breitester shaped.
        if (a.ErsteGlyphen) {
            m_glyphen = std::move(a.ErsteGlyphen);
        } else {
            std::int32_t bis = 1;
            while (bis < n && !a.D.HarterUmbruch[static_cast<std::size_t>(bis)] && a.Gleich(0, bis))
                ++bis;
            m_glyphen = a.Forme({0, bis, 0});
        }
    }
}

Anfangsbreiten::~Anfangsbreiten()
{
    if (t_vorformung.Von == this) {
        // Cleared, not replaced: the next search reuses the room.
        t_vorformung.Von = nullptr;
        t_vorformung.Schriftzeiger = nullptr;
        t_vorformung.Cps.clear();
        t_vorformung.Glyphen = nullptr;
    }
    if (m_s && !s_frei && m_s->Groesste() <= kBehalteneLaenge)
        s_frei = std::move(m_s);
}

// The rest after the last space before the beginning of k code points,
// with the ending, into Rest; returns where it starts.
std::size_t Anfangsbreiten::Rest(std::size_t k) const
{
    auto& v = *m_s;
    const auto p = static_cast<std::size_t>(v.Stelle[k]);
    v.Rest.assign(v.Cps.begin() + static_cast<std::ptrdiff_t>(p), v.Cps.begin() + static_cast<std::ptrdiff_t>(k));
    v.Rest.insert(v.Rest.end(), v.EndeCps.begin(), v.EndeCps.end());
    return p;
}

Global::Text::Satz::ShapedGlyphs Anfangsbreiten::Glyphen(std::size_t laenge) const
{
    if (laenge > m_text.size() || !Schnell(laenge))
        return nullptr;
    // By the split before the space, the run's glyphs start with those of
    // the text before it.
    const auto k = static_cast<std::size_t>(m_s->CpVonEinheit[laenge]);
    const auto p = static_cast<std::int32_t>(Rest(k));
    const auto rest = m_schrift->Forme(m_s->Rest, false);
    auto glyphen = std::make_shared<std::vector<Global::Text::Satz::ShapedGlyph>>();
    std::size_t vorn = 0;
    if (p > 0) {
        while (vorn < m_glyphen->size() && (*m_glyphen)[vorn].Cluster < p)
            ++vorn;
    }
    glyphen->reserve(vorn + rest->size());
    if (vorn > 0)
        glyphen->assign(m_glyphen->begin(), m_glyphen->begin() + static_cast<std::ptrdiff_t>(vorn));
    for (auto g : *rest) {
        g.Cluster += p;
        glyphen->push_back(g);
    }
    return glyphen;
}

void Anfangsbreiten::Vorformen(std::size_t laenge) const
{
    auto glyphen = Glyphen(laenge);
    if (!glyphen)
        return;
    const auto& v = *m_s;
    const auto k = static_cast<std::size_t>(v.CpVonEinheit[laenge]);
    t_vorformung.Von = this;
    t_vorformung.Schriftzeiger = m_schrift.get();
    t_vorformung.Cps.assign(v.Cps.begin(), v.Cps.begin() + static_cast<std::ptrdiff_t>(k));
    t_vorformung.Cps.insert(t_vorformung.Cps.end(), v.EndeCps.begin(), v.EndeCps.end());
    t_vorformung.Glyphen = std::move(glyphen);
}

bool Anfangsbreiten::Schnell(std::size_t laenge) const
{
    const auto& einheit = m_s->CpVonEinheit;
    return laenge < einheit.size() && einheit[laenge] <= m_schnellBis;
}

double Anfangsbreiten::Breite(std::size_t laenge) const
{
    if (laenge > m_text.size())
        throw ArgumentOutOfRangeException("laenge", "Die Länge ist grösser als der Text.");
    auto& v = *m_s;
    if (!Schnell(laenge)) {
        v.Kandidat.assign(m_text.substr(0, laenge));
        v.Kandidat += m_ende;
        return m_formatierer.Breite(v.Kandidat, m_schrift, m_groesse);
    }
    // The advances of the rest from the last space on, added to the text's
    // sum before it in the order Breite adds them.
    const auto p = Rest(static_cast<std::size_t>(v.CpVonEinheit[laenge]));
    const auto glyphen = m_schrift->Forme(v.Rest, false);
    const double skala = m_groesse / m_schrift->EinheitenJeEm();
    v.Vorschub.assign(v.Rest.size(), 0);
    for (const auto& g : *glyphen) {
        if (g.Cluster >= 0 && static_cast<std::size_t>(g.Cluster) < v.Rest.size())
            v.Vorschub[static_cast<std::size_t>(g.Cluster)] += g.XAdvance * skala;
    }
    double w = v.Summe[p];
    for (const double x : v.Vorschub)
        w += x;
    double breiteste = 0;
    breiteste = std::max(breiteste, w);
    return breiteste;
}

}
