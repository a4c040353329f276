#include "ui/text/layout/TextFormatierer.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/Formatierarbeit_p.h"
#include "ui/text/layout/Zeilenumbruch.h"
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/Graphemgrenzen.h"
#include "ui/text/unicode/ReorderByLevels.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Utf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace Zerant::UI::Text {

using Global::Text::BidiAlgorithm;
using Global::Text::Graphemgrenzen;
using Global::Text::ReorderByLevels;
using namespace Detail;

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

// The shapes of single code points, which is what most lines of a narrow
// column hold, kept per thread as the face gave them: a face shapes the
// same text the same way, and its own cache costs a hash over a shared
// table per line.
class Einzelformen {
public:
    Global::Text::Satz::ShapedGlyphs Forme(const std::shared_ptr<const Schrift>& schrift, std::int32_t cp, bool rtl)
    {
        const auto zeiger = reinterpret_cast<std::uintptr_t>(schrift.get());
        const std::size_t platz
            = (static_cast<std::size_t>(static_cast<std::uint32_t>(cp)) * 2 + (rtl ? 1 : 0) + (zeiger >> 4) * 7919)
            % kPlaetze;
        Eintrag& e = m_plaetze[platz];
        // The same control block: a new face at a dead one's address differs.
        if (e.Glyphen && e.Zeiger == schrift.get() && e.Cp == cp && e.Rtl == rtl && !e.Von.owner_before(schrift)
            && !schrift.owner_before(e.Von))
            return e.Glyphen;
        auto glyphen = schrift->Forme(std::span<const std::int32_t>(&cp, 1), rtl);
        e = {schrift, schrift.get(), cp, rtl, glyphen};
        return glyphen;
    }

private:
    static constexpr std::size_t kPlaetze = 1024;

    struct Eintrag {
        std::weak_ptr<const Schrift> Von;
        const Schrift* Zeiger = nullptr;
        std::int32_t Cp = 0;
        bool Rtl = false;
        Global::Text::Satz::ShapedGlyphs Glyphen;
    };

    std::array<Eintrag, kPlaetze> m_plaetze;
};

thread_local Einzelformen t_einzelformen;


using Global::Text::Satz::TextShaper;

// The library's fallback for a cluster the section's face does not draw;
// Ersatz holds it from then on.
const Schrift* Ersatzschrift(Arbeit& a, Schriftbibliothek& bibliothek, const std::shared_ptr<const Schrift>& gewaehlt,
                             std::int32_t cp, bool emoji = false)
{
    auto f = emoji ? bibliothek.FuerZeichen(cp, gewaehlt, true) : bibliothek.FuerZeichen(cp, gewaehlt);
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
        // U+FE0F, a skin tone or a keycap after the first code point asks
        // the whole cluster for an emoji face.
        const std::int32_t folgender = c + 1 < nu && !d.ClusterAnfang[c + 1] ? a.Cps[c + 1] : 0;
        const bool emoji = folgender != 0 && Schriftbibliothek::VerlangtEmoji(cp, folgender);
        bool bleibt = bibliothek == nullptr;
        if (!bleibt && !emoji && cp >= 0 && cp < SchriftCoverage::kBereich) {
            if (gewaehlt.get() != tabelleVon) {
                tabelle = t_schriftCoverage.Tabelle(gewaehlt);
                tabelleVon = gewaehlt.get();
            }
            bleibt = SchriftCoverage::Bleibt(tabelle, *gewaehlt, cp);
        }
        a.Schriften[c] = bleibt ? gewaehlt.get() : Ersatzschrift(a, *bibliothek, gewaehlt, cp, emoji);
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


// The arrays of a thread's layouts, in use while one is made.
thread_local Arbeit t_layoutArbeit;
thread_local bool t_layoutBelegt = false;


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


}

namespace Detail {

Global::Text::Satz::ShapedGlyphs Arbeit::Forme(const Lauf& lauf) const
{
    const auto& schrift = Schriften[static_cast<std::size_t>(lauf.Anfang)];
    const auto cps = std::span<const std::int32_t>(Cps).subspan(static_cast<std::size_t>(lauf.Anfang),
                                                                static_cast<std::size_t>(lauf.Ende - lauf.Anfang));
    const bool rtl = (lauf.Stufe & 1) != 0;
    if (schrift == t_vorformung.Schriftzeiger && !rtl && std::ranges::equal(cps, t_vorformung.Cps))
        return t_vorformung.Glyphen;
    if (cps.size() == 1) {
        const auto& eigene = Abschnitte[static_cast<std::size_t>(Abschnitt[static_cast<std::size_t>(lauf.Anfang)])].Schrift;
        if (eigene.get() == schrift)
            return t_einzelformen.Forme(eigene, cps[0], rtl);
        if (const auto besitzer = Geteilt(schrift))
            return t_einzelformen.Forme(besitzer, cps[0], rtl);
    }
    return schrift->Forme(cps, rtl);
}

Leihe::Leihe()
    : m_geliehen(!t_layoutBelegt)
{
    if (m_geliehen)
        t_layoutBelegt = true;
    else
        m_eigene.emplace();
}

Leihe::~Leihe()
{
    if (m_geliehen) {
        Gib(t_layoutArbeit);
        t_layoutBelegt = false;
    }
}

Arbeit& Leihe::A() noexcept
{
    return m_geliehen ? t_layoutArbeit : *m_eigene;
}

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

void PruefeBreite(std::u16string_view text, const std::shared_ptr<const Schrift>& schrift, double groesse)
{
    if (!schrift)
        throw ArgumentNullException("schrift");
    if (!std::isfinite(groesse) || groesse <= 0 || groesse > 1e6)
        throw ArgumentOutOfRangeException("groesse", "Die Grösse muss grösser als 0 und höchstens 1e6 sein.");
    if (text.size() >= static_cast<std::size_t>(INT32_MAX))
        throw ArgumentOutOfRangeException("text", "Der Text ist zu lang.");
}

bool BleibtBei(Schriftbibliothek* bibliothek, const std::shared_ptr<const Schrift>& schrift, std::int32_t cp)
{
    if (bibliothek == nullptr || SchriftCoverage::Bleibt(t_schriftCoverage.Tabelle(schrift), *schrift, cp))
        return true;
    const auto f = bibliothek->FuerZeichen(cp, schrift);
    return !f || f == schrift;
}

void Vorforme(const Anfangsbreiten* von, const Schrift* schrift, std::span<const std::int32_t> anfang,
              std::span<const std::int32_t> ende, Global::Text::Satz::ShapedGlyphs glyphen)
{
    t_vorformung.Von = von;
    t_vorformung.Schriftzeiger = schrift;
    t_vorformung.Cps.assign(anfang.begin(), anfang.end());
    t_vorformung.Cps.insert(t_vorformung.Cps.end(), ende.begin(), ende.end());
    t_vorformung.Glyphen = std::move(glyphen);
}

void VergissVorformung(const Anfangsbreiten* von)
{
    if (t_vorformung.Von != von)
        return;
    // Cleared, not replaced: the next search reuses the room.
    t_vorformung.Von = nullptr;
    t_vorformung.Schriftzeiger = nullptr;
    t_vorformung.Cps.clear();
    t_vorformung.Glyphen = nullptr;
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
// from the line's start; returns their width. Binde gives them to the line.
double BaueLaeufe(Arbeit& a, const Zeilenentwurf& e)
{
    auto& laeufe = a.Laeufe(e.Anfang, e.SichtbarBis);
    ReorderByLevels(std::span(laeufe), [](const auto& lauf) { return lauf.Stufe; });
    double stift = 0;
    for (const auto& lauf : laeufe)
        stift += a.BaueLauf(lauf, stift);
    a.Zeilenlaeufe.push_back(a.Laufentwuerfe.size());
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
    const double laufbreite = BaueLaeufe(a, e);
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
    a.VergissLaeufe();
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
    a.Binde(d.Zeilen);
    a.VergissLaeufe();
    d.Breite = breiteste;
    d.Hoehe = hoehe;
    return std::make_shared<const TextLayout>(std::move(d));
}

}
