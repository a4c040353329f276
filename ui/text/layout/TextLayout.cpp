/*
 * Answers caret, hit-test and selection queries on a finished layout and turns its runs into glyph
 * runs for drawing. Public indices arrive as UTF-16 units, are clamped and mapped to code points
 * by CpVon, and results leave through CpZuUtf16. Lines are found from their start or vertical
 * extent, and horizontal places come from the left and right edges stored per code point, with the
 * Rtl flag telling which edge comes first in reading order. The layout data stays unchanged after
 * construction; only a run's glyph run cache is filled later.
 */
#include "ui/text/layout/TextLayout.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Text {

// The arrays move into their own heap block first and the raw pointers are then taken from it,
// which relies on m_eigene being declared before them.
GlyphenLauf::GlyphenLauf(std::vector<std::int32_t> glyphen, std::vector<Graphics::Point> positionen,
                         std::vector<std::int32_t> cluster, std::shared_ptr<const Text::Schrift> schrift,
                         double groesse, double x, double breite, std::int32_t kennung)
    : m_eigene(std::make_unique<const Eigene>(
          Eigene{std::move(glyphen), std::move(positionen), std::move(cluster), std::move(schrift)})),
      m_glyphen(m_eigene->Glyphen.data()),
      m_positionen(m_eigene->Positionen.data()),
      m_cluster(m_eigene->Cluster.data()),
      m_anzahl(m_eigene->Glyphen.size()),
      m_schrift(&m_eigene->Schrift),
      m_groesse(groesse),
      m_x(x),
      m_breite(breite),
      m_kennung(kennung)
{
    // All three views share the glyph count, so a shorter array would be read past its end.
    if (m_eigene->Positionen.size() != m_anzahl || m_eigene->Cluster.size() != m_anzahl)
        throw ArgumentException("Glyphen, Positionen und Cluster sind ungleich lang.", "positionen");
}

// m_eigene stays empty and the face is held by pointer, so the arrays and the shared_ptr itself
// must outlive the run.
GlyphenLauf::GlyphenLauf(const std::int32_t* glyphen, const Graphics::Point* positionen, const std::int32_t* cluster,
                         std::size_t anzahl, const std::shared_ptr<const Text::Schrift>* schrift, double groesse,
                         double x, double breite, std::int32_t kennung) noexcept
    : m_glyphen(glyphen),
      m_positionen(positionen),
      m_cluster(cluster),
      m_anzahl(anzahl),
      m_schrift(schrift),
      m_groesse(groesse),
      m_x(x),
      m_breite(breite),
      m_kennung(kennung)
{
}

std::shared_ptr<const Graphics::GlyphRun> GlyphenLauf::AlsGlyphRun(double x, double y) const
{
    // Plain == never matches NaN, so without the second test a NaN origin could not hit the cache.
    const auto gleich = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (!m_runs)
        m_runs = std::make_unique<std::array<std::shared_ptr<const Graphics::GlyphRun>, 4>>();
    auto& runs = *m_runs;
    for (const auto& run : runs) {
        if (run && gleich(run->OriginX(), x) && gleich(run->OriginY(), y))
            return run;
    }
    auto run = std::make_shared<const Graphics::GlyphRun>(Schrift(), std::span(m_glyphen, m_anzahl),
                                                          std::span(m_positionen, m_anzahl), m_groesse, x, y);
    // The four slots are filled in turn, so a fifth origin replaces the first. A replaced glyph
    // run lives on while a caller still holds it.
    runs[m_zaehler % runs.size()] = run;
    ++m_zaehler;
    return run;
}

TextLayout::TextLayout(Daten daten) : m_d(std::move(daten)) {}

std::int32_t TextLayout::CpVon(std::int32_t index) const
{
    // The table has one entry more than the text has units, so the end of the text is a valid
    // index and yields Anzahl().
    return m_d.Utf16ZuCp[static_cast<std::size_t>(std::clamp(index, 0, Laenge()))];
}

std::int32_t TextLayout::NaechsteGrenze(std::int32_t index) const
{
    const std::int32_t laenge = Laenge();
    index = std::clamp(index, 0, laenge);
    if (index >= laenge)
        return laenge;
    // The loop includes Anzahl() because the flag there is set. With a letter and a combining mark
    // flagged 1, 0, 1, index 0 leads to the end at 2.
    for (std::int32_t c = CpVon(index) + 1; c <= Anzahl(); ++c) {
        if (m_d.ClusterAnfang[static_cast<std::size_t>(c)])
            return m_d.CpZuUtf16[static_cast<std::size_t>(c)];
    }
    return laenge;
}

std::int32_t TextLayout::VorigeGrenze(std::int32_t index) const
{
    index = std::clamp(index, 0, Laenge());
    if (index < 1)
        return 0;
    const std::int32_t c = CpVon(index);
    // On the first unit of c the search starts one code point earlier. Inside a surrogate pair c
    // itself begins before the index, so c is already the right place to start.
    const std::int32_t suche = m_d.CpZuUtf16[static_cast<std::size_t>(c)] == index ? c - 1 : c;
    return m_d.CpZuUtf16[static_cast<std::size_t>(GraphemAnfang(suche))];
}

// Walks back to the flagged start of the cluster; the end position and beyond come back unchanged,
// negative values become 0.
std::int32_t TextLayout::GraphemAnfang(std::int32_t c) const
{
    if (c >= Anzahl())
        return c;
    for (; c > 0; --c) {
        if (m_d.ClusterAnfang[static_cast<std::size_t>(c)])
            return c;
    }
    return 0;
}

std::int32_t TextLayout::ZeileVonCp(std::int32_t c) const
{
    std::size_t unten = 0;
    std::size_t oben = m_d.Zeilen.size() - 1;
    while (unten < oben) {
        const std::size_t mitte = (unten + oben + 1) / 2;
        if (m_d.Zeilen[mitte].Start <= c)
            unten = mitte;
        else
            oben = mitte - 1;
    }
    return static_cast<std::int32_t>(unten);
}

double TextLayout::CaretX(std::size_t zeile, std::int32_t c) const
{
    const TextZeile& z = m_d.Zeilen.at(zeile);
    const auto i = static_cast<std::size_t>(c);
    // The caret stands at the edge where reading begins: the right one for right-to-left text.
    if (c >= z.Start && c < z.Start + z.Anzahl)
        return m_d.Rtl[i] ? m_d.CaretEnde[i] : m_d.CaretAnfang[i];
    if (z.Anzahl == 0 || c <= 0)
        return z.X;
    // Past the line's content the caret takes the far edge of the preceding code point, which is
    // the left one for right-to-left text.
    const auto vor = i - 1;
    return m_d.Rtl[vor] ? m_d.CaretAnfang[vor] : m_d.CaretEnde[vor];
}

Graphics::Rect TextLayout::Caret(std::int32_t index) const
{
    // An index inside a cluster snaps to its start, so the caret never splits a cluster.
    const std::int32_t c = GraphemAnfang(CpVon(index));
    const auto zeile = static_cast<std::size_t>(ZeileVonCp(c));
    const TextZeile& z = m_d.Zeilen[zeile];
    return {CaretX(zeile, c), z.Oben, 0, z.Hoehe};
}

std::int32_t TextLayout::IndexBei(double x, double y) const
{
    if (std::isnan(x))
        x = 0;
    // With an infinite x every distance would be infinite, none would beat the initial value, and
    // the line start would always win.
    x = std::clamp(x, -1e12, 1e12);
    if (std::isnan(y))
        y = 0;
    std::size_t zeile = 0;
    // Takes the first line whose bottom lies below y; points above the text get the first line,
    // points under it the last.
    while (zeile + 1 < m_d.Zeilen.size() && !(m_d.Zeilen[zeile].Oben + m_d.Zeilen[zeile].Hoehe > y))
        ++zeile;
    const TextZeile& z = m_d.Zeilen[zeile];
    std::int32_t j = z.Start + z.Anzahl;
    bool umbruch = false;
    // Trailing hard break characters are stepped over, so a point right of the text lands before
    // the break.
    while (j > z.Start && m_d.HarterUmbruch[static_cast<std::size_t>(j - 1)]) {
        --j;
        umbruch = true;
    }
    // The position after a wrapped line's last cluster belongs to the next line.
    if (!umbruch && zeile + 1 < m_d.Zeilen.size() && z.Anzahl > 0)
        j = GraphemAnfang(z.Start + z.Anzahl - 1);
    std::int32_t beste = z.Start;
    double abstand = INFINITY;
    for (std::int32_t k = z.Start; k <= j; ++k) {
        if (!m_d.ClusterAnfang[static_cast<std::size_t>(k)])
            continue;
        const double d = std::abs(CaretX(zeile, k) - x);
        // On a tie the earlier position wins.
        if (d < abstand) {
            abstand = d;
            beste = k;
        }
    }
    return m_d.CpZuUtf16[static_cast<std::size_t>(beste)];
}

void TextLayout::Auswahl(std::int32_t start, std::int32_t ende, std::vector<Graphics::Rect>* ziel) const
{
    if (!ziel)
        throw ArgumentNullException("ziel");
    const std::int32_t lo = CpVon(std::min(start, ende));
    const std::int32_t hi = CpVon(std::max(start, ende));
    if (lo >= hi)
        return;
    for (auto zeile = static_cast<std::size_t>(ZeileVonCp(lo));
         zeile < m_d.Zeilen.size() && m_d.Zeilen[zeile].Start < hi; ++zeile) {
        const TextZeile& z = m_d.Zeilen[zeile];
        // Marks where this line's rectangles begin, so spans are not joined with the previous
        // line's or with those already in the list.
        const std::size_t ersteDerZeile = ziel->size();
        for (std::int32_t c = std::max(lo, z.Start); c < std::min(hi, z.Start + z.Anzahl); ++c) {
            FuegeAuswahlAn(*ziel, ersteDerZeile, m_d.CaretAnfang[static_cast<std::size_t>(c)],
                           m_d.CaretEnde[static_cast<std::size_t>(c)], z.Oben, z.Hoehe);
        }
    }
}

void TextLayout::FuegeAuswahlAn(std::vector<Graphics::Rect>& ziel, std::size_t ersteDerZeile, double a, double e,
                                double oben, double hoehe)
{
    // Written as a negation so that NaN widths are dropped too.
    if (!(e - a > 1e-6))
        return;
    if (ziel.size() > ersteDerZeile) {
        Graphics::Rect& letzte = ziel.back();
        // Spans may touch on either side, since right-to-left text grows leftwards. A rectangle
        // 10..20 joined with 4..10 becomes X 4, Width 16.
        if (a <= letzte.X + letzte.Width + 1e-6 && e >= letzte.X - 1e-6) {
            const double links = std::min(letzte.X, a);
            // The width needs the old X for the right edge, so X is overwritten afterwards.
            letzte.Width = std::max(letzte.X + letzte.Width, e) - links;
            letzte.X = links;
            return;
        }
    }
    ziel.push_back({a, oben, e - a, hoehe});
}

}
