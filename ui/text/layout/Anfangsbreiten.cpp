#include "ui/text/layout/Anfangsbreiten.h"

#include "ui/text/layout/Formatierarbeit_p.h"
#include "ui/text/layout/Zeilenumbruch.h"
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/unicode/ScriptTable.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Zerant::UI::Text {

using namespace Detail;
using Global::Text::Satz::TextShaper;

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

constexpr auto NurLinksNachRechts = TextShaper::NurLinksNachRechts;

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
    VergissVorformung(this);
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
    Vorforme(this, m_schrift.get(), std::span(v.Cps).first(k), v.EndeCps, std::move(glyphen));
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
