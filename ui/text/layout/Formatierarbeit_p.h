#pragma once
// What the formatter and the cut search's widths share: the arrays a text
// is prepared and measured in, and the steps that fill them. Private to
// ui/text/layout.

#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/Zeilenumbruch.h"
#include "ui/text/shaping/ShapedGlyph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI::Text {

class Anfangsbreiten;

namespace Detail {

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

struct Lauf {
    std::int32_t Anfang;
    std::int32_t Ende;
    std::int32_t Stufe;
};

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

    // The run's glyphs, or those a cut search put together for it.
    Global::Text::Satz::ShapedGlyphs Forme(const Lauf& lauf) const;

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

    // A run of a line as BaueLauf leaves it: its glyphs are [Erster,
    // Erster + Anzahl) of the glyph arrays below.
    struct Laufentwurf {
        std::size_t Erster = 0;
        std::size_t Anzahl = 0;
        const Schrift* Von = nullptr;
        std::int32_t Abschnitt = 0;
        double X = 0;
        double Breite = 0;
    };
    std::vector<Laufentwurf> Laufentwuerfe;
    std::vector<std::int32_t> Laufglyphen;
    std::vector<Graphics::Point> Laufpositionen;
    std::vector<std::int32_t> Laufcluster;
    // Per placed line, the end of its runs in Laufentwuerfe.
    std::vector<std::size_t> Zeilenlaeufe;
    std::vector<const Schrift*> Laufschriften;

    // The run's glyphs and carets from x on; returns its width.
    double BaueLauf(const Lauf& lauf, double x)
    {
        const auto glyphen = Forme(lauf);
        const double k = Skala(lauf.Anfang);
        const std::size_t erster = Laufglyphen.size();
        double stift = 0;
        std::int32_t vorig = std::numeric_limits<std::int32_t>::min();
        for (const auto& g : *glyphen) {
            const std::int32_t c = std::clamp(lauf.Anfang + g.Cluster, lauf.Anfang, lauf.Ende - 1);
            const auto i = static_cast<std::size_t>(c);
            Laufglyphen.push_back(g.Glyph);
            Laufpositionen.push_back({stift + g.XOffset * k, -g.YOffset * k});
            Laufcluster.push_back(c);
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
        const auto s = static_cast<std::size_t>(lauf.Anfang);
        Laufentwuerfe.push_back({erster, Laufglyphen.size() - erster, Schriften[s], Abschnitt[s], x, stift});
        return stift;
    }

    // The runs of all placed lines, made into one block that their lines
    // share: a layout costs a few allocations, not several per line.
    void Binde(std::vector<TextZeile>& zeilen)
    {
        struct Block {
            std::vector<std::int32_t> Glyphen;
            std::vector<Graphics::Point> Positionen;
            std::vector<std::int32_t> Cluster;
            std::vector<std::shared_ptr<const Schrift>> Schriften;
            std::vector<GlyphenLauf> Laeufe;
        };
        if (Laufentwuerfe.empty())
            return;
        auto block = std::make_shared<Block>();
        block->Glyphen = Laufglyphen;
        block->Positionen = Laufpositionen;
        block->Cluster = Laufcluster;
        // The faces in use, each once; the runs point at their owners here.
        auto& faces = Laufschriften;
        faces.clear();
        for (const auto& e : Laufentwuerfe) {
            if (std::find(faces.begin(), faces.end(), e.Von) == faces.end())
                faces.push_back(e.Von);
        }
        block->Schriften.reserve(faces.size());
        for (const Schrift* f : faces)
            block->Schriften.push_back(Geteilt(f));
        block->Laeufe.reserve(Laufentwuerfe.size());
        for (const auto& e : Laufentwuerfe) {
            const auto& abschnitt = Abschnitte[static_cast<std::size_t>(e.Abschnitt)];
            const auto f = static_cast<std::size_t>(std::find(faces.begin(), faces.end(), e.Von) - faces.begin());
            block->Laeufe.push_back(GlyphenLauf(block->Glyphen.data() + e.Erster, block->Positionen.data() + e.Erster,
                                                block->Cluster.data() + e.Erster, e.Anzahl, &block->Schriften[f],
                                                abschnitt.Groesse, e.X, e.Breite, abschnitt.Kennung));
        }
        std::size_t lauf = 0;
        for (std::size_t z = 0; z < zeilen.size() && z < Zeilenlaeufe.size(); ++z) {
            auto& laeufe = zeilen[z].Laeufe;
            laeufe.reserve(Zeilenlaeufe[z] - lauf);
            for (; lauf < Zeilenlaeufe[z]; ++lauf)
                laeufe.push_back(std::shared_ptr<const GlyphenLauf>(block, &block->Laeufe[lauf]));
        }
    }

    void VergissLaeufe()
    {
        Laufentwuerfe.clear();
        Laufglyphen.clear();
        Laufpositionen.clear();
        Laufcluster.clear();
        Zeilenlaeufe.clear();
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

// Below the combining marks and among the dashes, quotes and dots from
// U+2010 to U+2027 (the ellipsis of every cut) no code point is Extend,
// SpacingMark, Prepend, ZWJ, a regional indicator or a Hangul jamo, so
// every position starts a grapheme cluster except LF after CR.
constexpr bool OhneGraphemregeln(std::int32_t c) noexcept
{
    return (c >= 0 && c < 0x300) || (c >= 0x2010 && c < 0x2028);
}

// The thread's layout arrays while nothing else on this thread holds them
// (else arrays of its own), handed back at the end.
class Leihe {
public:
    Leihe();
    ~Leihe();
    Leihe(const Leihe&) = delete;
    Leihe& operator=(const Leihe&) = delete;

    bool Geliehen() const noexcept { return m_geliehen; }
    Arbeit& A() noexcept;

private:
    bool m_geliehen;
    std::optional<Arbeit> m_eigene;
};

// Everything before the lines, in a fresh or a used Arbeit: code points,
// clusters, sections, faces and empty per-code-point arrays. Break classes
// only matter when wrapping, the caret arrays only for a layout.
void Bereite(Arbeit& a, std::u16string_view text, std::span<const TextAbschnitt> abschnitte,
             Schriftbibliothek* bibliothek, bool umbrechen, bool fuerLayout);
// As Formatiere sums them: each paragraph one line without its trailing
// white space, added up in text order; the widest.
double Breitester(Arbeit& a, bool rechtsNachLinks);
void PruefeBreite(std::u16string_view text, const std::shared_ptr<const Schrift>& schrift, double groesse);
// Whether Bereite keeps `schrift` for a code point below 0x3000 that starts
// its cluster: the face draws it, or the library's fallback gives no other.
bool BleibtBei(Schriftbibliothek* bibliothek, const std::shared_ptr<const Schrift>& schrift, std::int32_t cp);

// Lets this thread's layouts take `glyphen` for a left-to-right run of
// `schrift` over `anfang` followed by `ende`, until VergissVorformung(von).
void Vorforme(const Anfangsbreiten* von, const Schrift* schrift, std::span<const std::int32_t> anfang,
              std::span<const std::int32_t> ende, Global::Text::Satz::ShapedGlyphs glyphen);
void VergissVorformung(const Anfangsbreiten* von);

}

}
