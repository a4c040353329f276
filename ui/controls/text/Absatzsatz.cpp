/*
 * Splits a text at its hard breaks, formats the pieces separately and answers caret, hit-test,
 * selection and drawing requests in coordinates of the whole text. Construction and Setze lay out
 * everything; Aendere formats the paragraphs around an edit and splices them in. Both end in
 * Fuege, which brings line numbers, line tops and the greatest width up to date before a query may
 * rely on them. Queries go from a code unit index to a paragraph, then to a code point local to
 * it, then to a line and an x. Stored paragraph starts may lag behind by a pending shift, so they
 * are read through AnfangVon.
 */
#include "ui/controls/text/Absatzsatz.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/Zeilenumbruch.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

using Text::TextAusrichtung;

bool IstUmbruch(char16_t c) noexcept
{
    // These are single UTF-16 units, so testing one unit is enough. That CR LF forms one break is
    // settled in Naechster, not here.
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

}

bool Absatzsatz::Eingaben::operator==(const Eingaben& andere) const noexcept
{
    // NaN differs from itself under ==, so without the second test inputs with a NaN limit would
    // not even equal their own copy.
    const bool grenze = Grenze == andere.Grenze || (std::isnan(Grenze) && std::isnan(andere.Grenze));
    return Bibliothek == andere.Bibliothek && Schrift == andere.Schrift && Groesse == andere.Groesse && grenze
        && Ausrichtung == andere.Ausrichtung && RechtsNachLinks == andere.RechtsNachLinks;
}

Absatzsatz::Absatzsatz(Eingaben eingaben, std::u16string_view text) : m_eingaben(std::move(eingaben))
{
    // The parameter has been moved from by now, so the check reads the member.
    if (!m_eingaben.Schrift)
        throw ArgumentNullException("eingaben", "Ohne Schrift gibt es keinen Satz.");
    // A negative limit counts as 0 and so as a limit. Infinity and NaN both leave the text
    // unbounded: std::max hands back its first argument when the comparison with NaN fails.
    m_begrenzt = std::isfinite(std::max(m_eingaben.Grenze, 0.0));
    Setze(text);
}

// Cuts one paragraph starting at von and formats its content without the break. For "ab\r\ncd" and
// von 0 this gives Inhalt 2, Umbruch 2 and Ende() 4; from 4 on it gives Inhalt 2 and Umbruch 0.
// With von at the text's end the content is empty, and the layout must still have a line, since
// the last one is read below.
Absatzsatz::Absatz Absatzsatz::Naechster(std::u16string_view text, std::int32_t von) const
{
    Absatz a;
    a.Anfang = von;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t e = von;
    while (e < n && !IstUmbruch(text[std::size_t(e)]))
        ++e;
    a.Inhalt = e - von;
    // A CR as the very last unit has no partner to look at and counts 1.
    if (e < n)
        a.Umbruch = text[std::size_t(e)] == u'\r' && e + 1 < n && text[std::size_t(e) + 1] == u'\n' ? 2 : 1;

    const Text::TextFormatierer formatierer(m_eingaben.Bibliothek.get(), m_eingaben.RechtsNachLinks);
    const std::u16string_view inhalt = text.substr(std::size_t(von), std::size_t(a.Inhalt));
    ++s_formatierungen;
    a.Layout = formatierer.Formatiere(inhalt, m_eingaben.Schrift, m_eingaben.Ausrichtung, m_eingaben.Groesse,
                                      m_eingaben.Grenze);
    a.Breite = a.Layout->Breite();
    const Text::TextZeile& z = a.Layout->Zeilen().back();
    a.Rtl = z.RechtsNachLinks;
    if (a.Umbruch > 0) {
        // Trailing whitespace of the last line goes before the break, the
        // break sits at the line's logical end with no width.
        const auto& d = a.Layout->Werte();
        const std::int32_t cps = a.Anzahl();
        bool leer = false;
        // If the last line holds no content, there is no code point to look back at.
        if (cps > z.Start) {
            std::size_t u = std::size_t(d.CpZuUtf16[std::size_t(cps) - 1]);
            leer = Text::Zeilenumbruch::IstLeerraum(static_cast<std::int32_t>(LiesCodepunkt(inhalt, u)));
        }
        if (leer) {
            // CaretAnfang is the left edge and CaretEnde the right one, so a right-to-left line
            // ends logically at the left edge of its last whitespace.
            a.UmbruchX = a.Rtl ? d.CaretAnfang[std::size_t(cps) - 1] : d.CaretEnde[std::size_t(cps) - 1];
        } else {
            // Otherwise the break sits at the far end of the runs: the right end of the last one
            // from left to right, the line's own x from right to left. A last run at 10 with width
            // 30 in a line at x 5 puts it at 45.
            double stift = 0;
            if (!a.Rtl && !z.Laeufe.empty())
                stift = z.Laeufe.back()->X() + z.Laeufe.back()->Breite();
            a.UmbruchX = stift + z.X;
        }
    }
    return a;
}

void Absatzsatz::Setze(std::u16string_view text)
{
    // Positions and lengths are kept as int32, so longer texts are refused before any state
    // changes.
    if (text.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw ArgumentOutOfRangeException("text", "Der Text ist zu lang.");
    m_absaetze.clear();
    m_zeilenhoehe = 0;
    std::int32_t von = 0;
    // The body runs at least once, so an empty text still has one paragraph, which the calls to
    // front() and back() elsewhere need. A text ending in a break gets an empty last paragraph:
    // "ab\n" gives one at 0 and one at 3.
    do {
        m_absaetze.push_back(Naechster(text, von));
        von = m_absaetze.back().Ende();
    } while (m_absaetze.back().Umbruch > 0);
    m_laenge = static_cast<std::int32_t>(text.size());
    // The new starts are true positions, so no shift may be left pending.
    m_versatz = 0;
    Fuege(0, m_absaetze.size(), true);
}

// Formats anew from the paragraph before the edit until a new paragraph ends where an old one
// began. Take "ab\ncd\nef" with starts 0, 3, 6 and one unit inserted at 4: formatting starts at 3
// and ends at 7, which is 6 in the old text. One paragraph is replaced, and the last keeps its
// stored 6 but now reads as 7.
void Absatzsatz::Aendere(std::u16string_view text, std::int32_t anfang, std::int32_t altesEnde,
                         std::int32_t neuesEnde)
{
    // Computed in 64 bits, as the arguments are unchecked here and their difference could
    // overflow.
    const std::int64_t wuchs = std::int64_t(neuesEnde) - altesEnde;
    if (anfang < 0 || anfang > altesEnde || altesEnde > m_laenge || anfang > neuesEnde
        || std::int64_t(m_laenge) + wuchs != std::int64_t(text.size())) {
        Setze(text);
        return;
    }
    // Both ends are known to be non-negative now, so the difference fits.
    const auto delta = static_cast<std::int32_t>(wuchs);
    // From the paragraph before the change on: a CR in front of it may pair
    // with an LF it brings. Up to the one holding its old end, which may
    // lose its separate start the same way.
    const std::size_t erster = AbsatzBei(std::max(anfang - 1, 0));
    std::size_t weiter = AbsatzBei(altesEnde);
    std::vector<Absatz> neu;
    // This start lies at or before the change, so it holds in the new text as well.
    std::int32_t von = AnfangVon(m_absaetze[erster]);
    while (true) {
        neu.push_back(Naechster(text, von));
        const Absatz& a = neu.back();
        // The new text ends here, so the remaining old paragraphs are replaced too.
        if (a.Umbruch == 0) {
            weiter = m_absaetze.size();
            break;
        }
        von = a.Ende();
        // Inside the inserted text no old paragraph start can match yet.
        if (von < neuesEnde)
            continue;
        // Behind the change the text is the old one: where an old paragraph
        // began, the rest is as it was.
        while (weiter < m_absaetze.size() && AnfangVon(m_absaetze[weiter]) < von - delta)
            ++weiter;
        // If no old paragraph began here, the loop formats one more. Deleting the first break of
        // "ab\ncd\nef" makes "abcd\n" end at 5, old position 6, where the third paragraph began:
        // two old ones give way to one.
        if (weiter < m_absaetze.size() && AnfangVon(m_absaetze[weiter]) == von - delta)
            break;
    }
    // Only losing the widest line makes all widths count again.
    bool breitesterWeg = false;
    for (std::size_t i = erster; i < weiter; ++i)
        breitesterWeg = breitesterWeg || m_absaetze[i].Breite >= m_breite;
    // The starts behind the change move later, in one pending shift from
    // the first paragraph behind it on: typing in one place shifts nothing.
    // First that shift is made to begin where the old paragraphs go on.
    if (m_versatz != 0) {
        // The boundary moves from k to weiter, and one of the two loops at most has work.
        // Paragraphs dropping out of the shift get it added; those coming under it get it
        // subtracted. With a shift of 3, a true start of 20 is stored as 17 and still reads as 20.
        // Until m_verschobenAb is set below, AnfangVon would give wrong answers.
        const std::size_t k = std::min(m_verschobenAb, m_absaetze.size());
        for (std::size_t i = k; i < weiter; ++i)
            m_absaetze[i].Anfang += m_versatz;
        for (std::size_t i = weiter; i < k; ++i)
            m_absaetze[i].Anfang -= m_versatz;
    }
    const auto alt = static_cast<std::ptrdiff_t>(weiter - erster);
    const auto n = static_cast<std::ptrdiff_t>(neu.size());
    const auto anf = m_absaetze.begin() + static_cast<std::ptrdiff_t>(erster);
    // Slots are reused as far as they go, and only the difference is inserted or erased. With
    // equal counts, as when typing within a paragraph, nothing behind them moves.
    std::move(neu.begin(), neu.begin() + std::min(alt, n), anf);
    if (n > alt)
        m_absaetze.insert(anf + alt, std::make_move_iterator(neu.begin() + alt), std::make_move_iterator(neu.end()));
    else
        m_absaetze.erase(anf + n, anf + alt);
    // The new paragraphs carry true starts, so the shift begins right behind them and grows by
    // this edit's delta.
    m_verschobenAb = erster + std::size_t(n);
    m_versatz += delta;
    m_laenge = static_cast<std::int32_t>(text.size());
    Fuege(erster, erster + std::size_t(n), breitesterWeg);
}

// Line numbers, the widest line and the line tops; the paragraphs in
// [ab, bis) are new, those behind them kept their lines.
void Absatzsatz::Fuege(std::size_t ab, std::size_t bis, bool alleBreiten)
{
    // The joined layout describes the text before the change.
    m_gesamt.reset();
    std::int32_t zeile = 0;
    if (ab > 0) {
        const Absatz& vor = m_absaetze[ab - 1];
        zeile = vor.ErsteZeile + vor.Zeilen();
    }
    for (std::size_t i = ab; i < m_absaetze.size(); ++i) {
        Absatz& a = m_absaetze[i];
        // Unchanged paragraphs keep their line counts, so once one old number is right, those
        // behind it are right too. An edit that leaves the line count as it was stops here at bis.
        if (i >= bis && a.ErsteZeile == zeile)
            break;
        a.ErsteZeile = zeile;
        zeile += a.Zeilen();
    }
    const Absatz& letzter = m_absaetze.back();
    m_zeilen = letzter.ErsteZeile + letzter.Zeilen();
    // Without a full count m_breite keeps its old value and can only grow, which is right as long
    // as no paragraph of that width was lost.
    if (alleBreiten)
        m_breite = 0;
    for (std::size_t i = alleBreiten ? 0 : ab; i < (alleBreiten ? m_absaetze.size() : bis); ++i)
        m_breite = std::max(m_breite, m_absaetze[i].Breite);
    const double h = m_absaetze.front().Layout->Zeilen().front().Hoehe;
    // Tops depend on the line height alone, so they are summed afresh only when it changes.
    if (h != m_zeilenhoehe) {
        m_zeilenhoehe = h;
        m_oben.assign(1, 0.0);
    }
    // Fills up to m_zeilen + 1 entries, the last being the total height. The list does not shrink
    // when lines go, so its size says nothing about the line count; m_zeilen does.
    while (m_oben.size() <= std::size_t(m_zeilen))
        m_oben.push_back(m_oben.back() + h);
}

// Finds the last paragraph starting at or before index. With starts 0, 3, 6 the index 5 gives
// paragraph 1, and 6 gives paragraph 2.
std::size_t Absatzsatz::AbsatzBei(std::int32_t index) const
{
    const auto it = std::upper_bound(m_absaetze.begin(), m_absaetze.end(), index,
                                     [this](std::int32_t i, const Absatz& a) { return i < AnfangVon(a); });
    return it == m_absaetze.begin() ? 0 : static_cast<std::size_t>(it - m_absaetze.begin()) - 1;
}

std::int32_t Absatzsatz::AnfangVon(const Absatz& a) const noexcept
{
    // The position in the vector comes from the address, so passing a copy of a paragraph would
    // break this.
    const auto i = static_cast<std::size_t>(&a - m_absaetze.data());
    return a.Anfang + (i >= m_verschobenAb ? m_versatz : 0);
}

std::size_t Absatzsatz::AbsatzMitZeile(std::int32_t zeile) const
{
    const auto it = std::upper_bound(m_absaetze.begin(), m_absaetze.end(), zeile,
                                     [](std::int32_t z, const Absatz& a) { return z < a.ErsteZeile; });
    return it == m_absaetze.begin() ? 0 : static_cast<std::size_t>(it - m_absaetze.begin()) - 1;
}

// Turns a text index into a code point local to the paragraph, clamped to its range. Break units
// count one code point each: behind the content "ab", the LF of a CR LF at offset 3 becomes code
// point 3.
std::int32_t Absatzsatz::Cp(const Absatz& a, std::int32_t index) const
{
    const std::int32_t u = std::clamp(index - AnfangVon(a), 0, a.Inhalt + a.Umbruch);
    if (u <= a.Inhalt)
        return a.Layout->Werte().Utf16ZuCp[std::size_t(u)];
    return a.Anzahl() + (u - a.Inhalt);
}

// The inverse of Cp. Break characters take one unit each, so behind the content the distance
// carries over unchanged.
std::int32_t Absatzsatz::Einheit(const Absatz& a, std::int32_t cp) const
{
    const std::int32_t n = a.Anzahl();
    if (cp <= n)
        return AnfangVon(a) + a.Layout->Werte().CpZuUtf16[std::size_t(cp)];
    return AnfangVon(a) + a.Inhalt + (cp - n);
}

bool Absatzsatz::Clusteranfang(const Absatz& a, std::int32_t cp) const
{
    const std::int32_t n = a.Anzahl();
    if (cp < n)
        return a.Layout->Werte().ClusterAnfang[std::size_t(cp)] != 0;
    // The break starts a cluster of its own; an LF behind a CR joins it.
    return cp == n;
}

std::int32_t Absatzsatz::GraphemAnfang(const Absatz& a, std::int32_t cp) const
{
    // The end of the text is a valid caret position and stays.
    if (a.Umbruch == 0 && cp >= a.Anzahl())
        return cp;
    // A position between CR and LF steps back to before the CR. Position 0 needs no lookup.
    for (; cp > 0; --cp) {
        if (Clusteranfang(a, cp))
            return cp;
    }
    return 0;
}

std::int32_t Absatzsatz::LokaleZeile(const Absatz& a, std::int32_t cp) const
{
    // The content's end and the break belong to the last line; the layout is asked only about code
    // points it holds.
    return cp >= a.Anzahl() ? a.Zeilen() - 1 : a.Layout->ZeileVonCp(cp);
}

// Code points of the line, the break's on the paragraph's last.
std::int32_t Absatzsatz::ZeilenAnzahl(const Absatz& a, std::int32_t zeile) const
{
    const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(zeile)];
    return z.Anzahl + (zeile == a.Zeilen() - 1 ? a.Umbruch : 0);
}

double Absatzsatz::Anfang(const Absatz& a, std::int32_t cp) const
{
    // A break's left and right edges are both UmbruchX, here and in Ende.
    return cp < a.Anzahl() ? a.Layout->Werte().CaretAnfang[std::size_t(cp)] : a.UmbruchX;
}

double Absatzsatz::Ende(const Absatz& a, std::int32_t cp) const
{
    return cp < a.Anzahl() ? a.Layout->Werte().CaretEnde[std::size_t(cp)] : a.UmbruchX;
}

bool Absatzsatz::Rtl(const Absatz& a, std::int32_t cp) const
{
    return cp < a.Anzahl() ? a.Layout->Werte().Rtl[std::size_t(cp)] != 0 : a.Rtl;
}

// Without a limit each paragraph is one line laid out alone at x 0; the
// whole text places it within its widest line (the formatter's steps).
double Absatzsatz::Verschiebung(const Absatz& a) const
{
    // With a limit the formatter has already aligned the lines within it.
    if (m_begrenzt)
        return 0;
    const Text::TextZeile& z = a.Layout->Zeilen().front();
    // With a widest line of 100 and this one 60, centring shifts by 20 and right alignment by 40.
    // Anfang shifts by 0 from left to right and by 40 from right to left.
    const double frei = m_breite - z.Breite;
    double versatz = 0;
    switch (m_eingaben.Ausrichtung) {
    case TextAusrichtung::Mitte: versatz = frei / 2; break;
    case TextAusrichtung::Rechts: versatz = frei; break;
    case TextAusrichtung::Anfang:
    case TextAusrichtung::Blocksatz: versatz = z.RechtsNachLinks ? frei : 0; break;
    case TextAusrichtung::Ende: versatz = z.RechtsNachLinks ? 0 : frei; break;
    default: break;
    }
    // Adding 0.0 turns a negative zero into a positive one and leaves other values alone.
    return 0.0 + versatz;
}

double Absatzsatz::CaretX(const Absatz& a, std::int32_t zeile, std::int32_t cp) const
{
    const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(zeile)];
    const double s = Verschiebung(a);
    const std::int32_t anzahl = ZeilenAnzahl(a, zeile);
    // Before a code point the caret stands at its leading edge, the right one in right-to-left
    // text.
    if (cp >= z.Start && cp < z.Start + anzahl)
        return (Rtl(a, cp) ? Ende(a, cp) : Anfang(a, cp)) + s;
    // An empty line has no code point to lean on, so the caret takes the line's own x.
    if (anzahl == 0 || cp <= 0)
        return z.X + s;
    // Behind the line's last code point it stands at that one's trailing edge.
    return (Rtl(a, cp - 1) ? Anfang(a, cp - 1) : Ende(a, cp - 1)) + s;
}

Absatzsatz::Zeile Absatzsatz::ZeileNr(std::int32_t k) const
{
    k = std::clamp(k, 0, m_zeilen - 1);
    const Absatz& a = m_absaetze[AbsatzMitZeile(k)];
    const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(k - a.ErsteZeile)];
    const double oben = m_oben[std::size_t(k)];
    // The first line's Grundlinie serves as the distance from top to baseline for the paragraph's
    // other lines too, as in Zeichne and Gesamt.
    return {z.X + Verschiebung(a), oben, oben + a.Layout->Zeilen().front().Grundlinie, z.Hoehe, z.Breite,
            z.RechtsNachLinks};
}

std::int32_t Absatzsatz::ZeileVon(std::int32_t index) const
{
    index = std::clamp(index, 0, m_laenge);
    const Absatz& a = m_absaetze[AbsatzBei(index)];
    return a.ErsteZeile + LokaleZeile(a, Cp(a, index));
}

Graphics::Rect Absatzsatz::Caret(std::int32_t index) const
{
    index = std::clamp(index, 0, m_laenge);
    const Absatz& a = m_absaetze[AbsatzBei(index)];
    // Moving to the cluster start comes first, since line and x are both taken from the moved
    // position.
    const std::int32_t cp = GraphemAnfang(a, Cp(a, index));
    const std::int32_t zeile = LokaleZeile(a, cp);
    return {CaretX(a, zeile, cp), m_oben[std::size_t(a.ErsteZeile + zeile)], 0, m_zeilenhoehe};
}

std::int32_t Absatzsatz::IndexBei(double x, double y) const
{
    if (std::isnan(x))
        x = 0;
    // With an infinite x every distance below would be infinite and the line's start would win.
    // Clamped, a far right x finds the rightmost caret.
    x = std::clamp(x, -1e12, 1e12);
    if (std::isnan(y))
        y = 0;
    // The first line reaching below y, else the last.
    const auto ende = m_oben.begin() + (m_zeilen - 1);
    const double h = m_zeilenhoehe;
    // A line's bottom edge belongs to the next line: at height 20, y 20 hits the second line. The
    // search stops short of the last line, so a y below the text yields that one.
    const auto gefunden = std::partition_point(m_oben.begin(), ende, [&](double oben) { return !(oben + h > y); });
    const auto global = static_cast<std::int32_t>(gefunden - m_oben.begin());
    const Absatz& a = m_absaetze[AbsatzMitZeile(global)];
    const std::int32_t zeile = global - a.ErsteZeile;
    const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(zeile)];
    const std::int32_t anzahl = ZeilenAnzahl(a, zeile);
    std::int32_t j = z.Start + anzahl;
    bool umbruch = false;
    // Steps back over the break, so a click beyond the line's end lands before it. For "ab\r\n" j
    // goes from 4 to 2.
    while (j > z.Start && j - 1 >= a.Anzahl()) {
        --j;
        umbruch = true;
    }
    // The position after a wrapped line's last cluster belongs to the next line.
    if (!umbruch && global + 1 < m_zeilen && anzahl > 0)
        j = GraphemAnfang(a, z.Start + anzahl - 1);
    std::int32_t beste = z.Start;
    double abstand = INFINITY;
    for (std::int32_t k = z.Start; k <= j; ++k) {
        if (!Clusteranfang(a, k))
            continue;
        const double d = std::abs(CaretX(a, zeile, k) - x);
        // On a tie the earlier position stays: between carets at 0 and 10, x 5 picks the one at 0.
        if (d < abstand) {
            abstand = d;
            beste = k;
        }
    }
    return Einheit(a, beste);
}

void Absatzsatz::Auswahl(std::int32_t start, std::int32_t ende, std::vector<Graphics::Rect>* ziel) const
{
    if (!ziel)
        throw ArgumentNullException("ziel");
    // The ends may come in either order and may lie outside the text.
    const std::int32_t lo = std::clamp(std::min(start, ende), 0, m_laenge);
    const std::int32_t hi = std::clamp(std::max(start, ende), 0, m_laenge);
    const std::size_t pa = AbsatzBei(lo), pe = AbsatzBei(hi);
    const std::int32_t ca = Cp(m_absaetze[pa], lo), ce = Cp(m_absaetze[pe], hi);
    if (pa > pe || (pa == pe && ca >= ce))
        return;
    for (std::size_t p = pa; p <= pe; ++p) {
        const Absatz& a = m_absaetze[p];
        const double s = Verschiebung(a);
        for (std::int32_t zeile = p == pa ? LokaleZeile(a, ca) : 0; zeile < a.Zeilen(); ++zeile) {
            const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(zeile)];
            // An end at a line's start selects nothing in that line, so a selection ending right
            // behind a break adds no rectangle for the next paragraph.
            if (p == pe && z.Start >= ce)
                break;
            const double oben = m_oben[std::size_t(a.ErsteZeile + zeile)];
            const std::int32_t von = p == pa ? std::max(ca, z.Start) : z.Start;
            const std::int32_t bis = p == pe ? std::min(ce, z.Start + ZeilenAnzahl(a, zeile))
                                             : z.Start + ZeilenAnzahl(a, zeile);
            // ziel is not cleared, so it may already hold rectangles of earlier lines or of the
            // caller. This marks where the current line's begin.
            const std::size_t ersteDerZeile = ziel->size();
            // Code points are added one by one because in text of mixed direction a logical range
            // can fall into several separate visual pieces.
            for (std::int32_t c = von; c < bis; ++c)
                Text::TextLayout::FuegeAuswahlAn(*ziel, ersteDerZeile, Anfang(a, c) + s, Ende(a, c) + s, oben, z.Hoehe);
        }
    }
}

void Absatzsatz::Zeichne(Graphics::DrawingContext& dc, const std::shared_ptr<const Graphics::Brush>& pinsel,
                         double oben, double unten) const
{
    const double h = m_zeilenhoehe;
    const auto letzte = m_oben.begin() + m_zeilen;
    // Here the search runs one past the last line, so a range below the text draws nothing.
    const auto erste = std::partition_point(m_oben.begin(), letzte, [&](double o) { return !(o + h > oben); });
    auto k = static_cast<std::int32_t>(erste - m_oben.begin());
    if (k >= m_zeilen)
        return;
    for (std::size_t p = AbsatzMitZeile(k); p < m_absaetze.size(); ++p) {
        const Absatz& a = m_absaetze[p];
        const double s = Verschiebung(a);
        const double aufstieg = a.Layout->Zeilen().front().Grundlinie;
        // k runs on across paragraphs, so behind the first one drawn zeile starts at 0.
        for (std::int32_t zeile = k - a.ErsteZeile; zeile < a.Zeilen(); ++zeile, ++k) {
            const double y = m_oben[std::size_t(k)];
            // Tops never decrease downwards, so nothing further can be visible. Returning before
            // the push keeps PushTransform and Pop paired.
            if (!(y < unten))
                return;
            const Text::TextZeile& z = a.Layout->Zeilen()[std::size_t(zeile)];
            const double x = z.X + s;
            // A mirrored context would flip the line; it is mirrored back.
            const bool gespiegelt = dc.IstGespiegelt() && std::isfinite(x) && std::isfinite(z.Breite);
            // Flips the line within its own extent: at x 10 and width 40 the offset is 60, so 10
            // maps to 50 and 50 to 10.
            if (gespiegelt)
                dc.PushTransform(Graphics::Matrix{-1, 0, 0, 1, 2 * x + z.Breite, 0});
            for (const auto& lauf : z.Laeufe)
                dc.DrawGlyphRun(pinsel, lauf->AlsGlyphRun(x + lauf->X(), y + aufstieg));
            if (gespiegelt)
                dc.Pop();
        }
    }
}

// Built on first request and handed out by reference to the member that Fuege resets. Whoever
// needs the layout past the next change must copy the pointer.
const std::shared_ptr<const Text::TextLayout>& Absatzsatz::Gesamt() const
{
    if (m_gesamt)
        return m_gesamt;
    Text::TextLayout::Daten d;
    std::int32_t cps = 0;
    for (const Absatz& a : m_absaetze) {
        const auto& w = a.Layout->Werte();
        const std::int32_t n = a.Anzahl();
        const double s = Verschiebung(a);
        for (std::int32_t zeile = 0; zeile < a.Zeilen(); ++zeile) {
            const Text::TextZeile& z = w.Zeilen[std::size_t(zeile)];
            Text::TextZeile neu;
            neu.X = z.X + s;
            neu.Oben = m_oben[std::size_t(a.ErsteZeile + zeile)];
            neu.Grundlinie = neu.Oben + w.Zeilen.front().Grundlinie;
            neu.Hoehe = z.Hoehe;
            neu.Breite = z.Breite;
            neu.Start = z.Start + cps;
            neu.Anzahl = ZeilenAnzahl(a, zeile);
            neu.RechtsNachLinks = z.RechtsNachLinks;
            for (const auto& lauf : z.Laeufe) {
                // The first paragraph's cluster numbers already fit the whole text, so its runs
                // are shared. Later runs are rebuilt with moved numbers: in "ab\ncd" the second
                // paragraph's 0 and 1 become 3 and 4.
                if (cps == 0) {
                    neu.Laeufe.push_back(lauf);
                    continue;
                }
                std::vector<std::int32_t> cluster = lauf->Cluster();
                for (auto& c : cluster)
                    c += cps;
                neu.Laeufe.push_back(std::make_shared<const Text::GlyphenLauf>(lauf->Glyphen(), lauf->Positionen(),
                    std::move(cluster), lauf->Schrift(), lauf->Groesse(), lauf->X(), lauf->Breite(), lauf->Kennung()));
            }
            d.Zeilen.push_back(std::move(neu));
        }
        for (std::int32_t c = 0; c < n + a.Umbruch; ++c) {
            d.CaretAnfang.push_back(Anfang(a, c) + s);
            d.CaretEnde.push_back(Ende(a, c) + s);
            d.Rtl.push_back(Rtl(a, c) ? 1 : 0);
            d.ClusterAnfang.push_back(Clusteranfang(a, c) ? 1 : 0);
            d.HarterUmbruch.push_back(c < n ? w.HarterUmbruch[std::size_t(c)] : 1);
            // Einheit already gives positions in the whole text, while Cp below is local and needs
            // cps added.
            d.CpZuUtf16.push_back(Einheit(a, c));
        }
        for (std::int32_t u = 0; u < a.Inhalt + a.Umbruch; ++u)
            d.Utf16ZuCp.push_back(cps + Cp(a, AnfangVon(a) + u));
        cps += n + a.Umbruch;
    }
    // These three tables take one entry more for the text's end, which the caret tables do not
    // have.
    d.ClusterAnfang.push_back(1);
    d.CpZuUtf16.push_back(m_laenge);
    d.Utf16ZuCp.push_back(cps);
    d.Breite = m_breite;
    d.Hoehe = Hoehe();
    m_gesamt = std::make_shared<const Text::TextLayout>(std::move(d));
    return m_gesamt;
}

}
