/*
 * Holds UTF-16 text with an anchor and a caret, edits it, and keeps a bounded undo log. Logged
 * edits run through Aendere, which logs before it swaps, because the log copies the text about to
 * go. The log is a list of entries over one store of code units, in which each entry's removed
 * text is followed by its inserted text. Entries below m_stand can be undone, those from m_stand
 * on redone. Each change of the text also raises the version and is noted, so GeaendertSeit can
 * report the span that changed.
 */
#include "ui/controls/text/TextPuffer.h"

#include "ui/controls/text/Wortgrenzen.h"

#include "base/Utf.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace Zerant::UI {

namespace {

std::span<const char16_t> Einheiten(std::u16string_view text) noexcept
{
    return {text.data(), text.size()};
}

// Positions are 32-bit, so a longer view is counted as the largest such value instead of wrapping
// to a negative length.
std::int32_t Einheitenzahl(std::u16string_view text) noexcept
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

// The longest prefix of whole clusters within `raum` code units.
std::int32_t Gekuerzt(std::u16string_view text, std::int32_t raum) noexcept
{
    std::int32_t p = 0;
    const std::int32_t n = Einheitenzahl(text);
    // Stopping at the first cluster that does not fit keeps a character from being cut in half:
    // two clusters of 2 units with room for 3 give 2, not 3.
    while (p < n) {
        const std::int32_t breite = Wortgrenzen::GraphemBreite(text, p);
        if (breite > raum - p)
            break;
        p += breite;
    }
    return p;
}

}

TextPuffer::TextPuffer(std::u16string_view text)
{
    m_text.Reserviere(std::size_t(std::max(16, std::min(Einheitenzahl(text), kGroessteLaenge))));
    SetzeText(text);
}

// With five entries, three of them applied, a limit of 2 first drops the two redo entries and then
// the oldest one. A limit of 0 empties the log, and Aendere then logs nothing.
void TextPuffer::SetRueckgaengigGrenze(std::int32_t wert)
{
    m_grenze = std::clamp(wert, 0, kGroessteGrenze);
    const auto anzahl = static_cast<std::int32_t>(m_eintraege.Groesse());
    if (m_grenze >= anzahl)
        return;
    VerwirfRedo();
    const auto uebrig = static_cast<std::int32_t>(m_eintraege.Groesse());
    if (uebrig > m_grenze)
        VerwirfAelteste(uebrig - m_grenze);
    m_zusammenfassen = false;
}

// Bounded by the buffer's own cap and not by m_maxLaenge, so the text may end up longer than edits
// are allowed to make it; Raum is then negative. The log goes because its positions belong to the
// old text.
void TextPuffer::SetzeText(std::u16string_view text)
{
    std::size_t n = text.size();
    // If the last unit that fits is the first half of a surrogate pair, it is left out too, so the
    // cut does not strand it.
    if (n > std::size_t(kGroessteLaenge))
        n = IstHochSurrogat(text[std::size_t(kGroessteLaenge) - 1]) ? kGroessteLaenge - 1 : kGroessteLaenge;
    text = text.substr(0, n);
    // Must live until the swap is done, as text may now point into it.
    const auto kopie = Abgesichert(text);
    const auto alt = Laenge();
    m_text.Ersetze(0, m_text.Groesse(), Einheiten(text));
    m_anker = m_caret = 0;
    LeereProtokoll();
    Vermerke(0, alt, Laenge());
}

void TextPuffer::Leere() noexcept
{
    const auto alt = Laenge();
    m_text.Leere();
    m_anker = m_caret = 0;
    LeereProtokoll();
    Vermerke(0, alt, 0);
}

void TextPuffer::Waehle(std::int32_t anker, std::int32_t caret) noexcept
{
    m_anker = Ausgerichtet(anker);
    m_caret = Ausgerichtet(caret);
    // Choosing a position ends the run, even at the same place, so typing after a click becomes an
    // undo step of its own.
    m_zusammenfassen = false;
}

// Replaces the selection, or inserts at the caret when there is none. Text that does not fit is
// shortened to whole clusters; if nothing of it fits, a selection is still removed and the result
// is true.
bool TextPuffer::Ersetze(std::u16string_view text, Protokollart art)
{
    const std::int32_t anfang = AuswahlAnfang();
    const std::int32_t ende = AuswahlEnde();
    std::int32_t n = Einheitenzahl(text);
    const std::int32_t raum = Raum(anfang, ende);
    // Room is negative when SetzeText stored more than m_maxLaenge allows; it then counts as 0.
    if (raum < n)
        n = Gekuerzt(text, std::max(raum, 0));
    if (n == 0 && anfang == ende)
        return false;
    text = text.substr(0, std::size_t(n));
    const auto kopie = Abgesichert(text);
    Aendere(anfang, ende, text, art, false);
    return true;
}

// For changes that must not become undo steps. The log keeps its old positions, so the caller has
// to put the text back before undo or redo. Returns the units really inserted, which the caller
// needs to find the new span, since the text may have been shortened.
std::int32_t TextPuffer::ErsetzeOhneProtokoll(std::int32_t anfang, std::int32_t ende, std::u16string_view text)
{
    anfang = Ausgerichtet(anfang);
    ende = std::max(anfang, Ausgerichtet(ende));
    std::int32_t n = Einheitenzahl(text);
    const std::int32_t raum = Raum(anfang, ende);
    if (raum < n)
        n = Gekuerzt(text, std::max(raum, 0));
    text = text.substr(0, std::size_t(n));
    const auto kopie = Abgesichert(text);
    Tausche(anfang, ende, text);
    m_anker = m_caret = Ausgerichtet(anfang + n);
    m_zusammenfassen = false;
    return n;
}

bool TextPuffer::LoescheRueckwaerts(Loeschweite weite)
{
    // Removing a selection is logged as Ersetzen, which never merges, so it stays a separate undo
    // step.
    if (HatAuswahl())
        return Ersetze({}, Protokollart::Ersetzen);
    const std::int32_t c = m_caret;
    const std::int32_t anderes =
        weite == Loeschweite::Wort ? Wortgrenzen::VorigesWort(Text(), c) : Wortgrenzen::VorigeGrenze(Text(), c);
    // Equal positions mean the caret is already at the start of the text: no log entry and no new
    // version.
    if (anderes == c)
        return false;
    Aendere(anderes, c, {}, Protokollart::Loeschen, true);
    return true;
}

bool TextPuffer::LoescheVorwaerts(Loeschweite weite)
{
    if (HatAuswahl())
        return Ersetze({}, Protokollart::Ersetzen);
    const std::int32_t c = m_caret;
    const std::int32_t anderes = weite == Loeschweite::Wort ? Wortgrenzen::NaechstesWort(Text(), c)
                                                            : Wortgrenzen::NaechsteGrenze(Text(), c);
    if (anderes == c)
        return false;
    Aendere(c, anderes, {}, Protokollart::Loeschen, false);
    return true;
}

// A position right behind a break counts as the start of the next line: in "ab\ncd" index 4 gives
// 3, and index 2, on the break itself, gives 0.
std::int32_t TextPuffer::ZeilenAnfang(std::int32_t i) const noexcept
{
    const std::u16string_view text = Text();
    for (std::int32_t k = std::clamp(i, 0, Laenge()); k > 0; --k) {
        if (text[std::size_t(k) - 1] == u'\r' || text[std::size_t(k) - 1] == u'\n')
            return k;
    }
    return 0;
}

// The break is not part of the line: in "ab\ncd" index 0 gives 2 and index 3 gives 5, the length
// of the text.
std::int32_t TextPuffer::ZeilenEnde(std::int32_t i) const noexcept
{
    const std::u16string_view text = Text();
    const std::size_t ende = text.find_first_of(u"\r\n", std::size_t(std::clamp(i, 0, Laenge())));
    return ende == std::u16string_view::npos ? Laenge() : static_cast<std::int32_t>(ende);
}

// Puts the removed text back over the inserted text and restores the selection from before the
// edit. The entry stays in the list above m_stand, where Wiederholen finds it.
bool TextPuffer::Rueckgaengig()
{
    if (m_stand == 0)
        return false;
    const Protokolleintrag e = m_eintraege[std::size_t(m_stand - 1)];
    // The check comes before m_stand moves, because a failure empties the log and sets m_stand to
    // 0.
    if (!PasstZumText(e.Position, e.EingefuegtLaenge))
        return false;
    --m_stand;
    Tausche(e.Position, e.Position + e.EingefuegtLaenge,
            Zeichenspeicher().substr(std::size_t(e.EntferntAb), std::size_t(e.EntferntLaenge)));
    m_anker = std::clamp(e.AnkerVorher, 0, Laenge());
    m_caret = std::clamp(e.CaretVorher, 0, Laenge());
    m_zusammenfassen = false;
    return true;
}

bool TextPuffer::Wiederholen()
{
    if (m_stand == static_cast<std::int32_t>(m_eintraege.Groesse()))
        return false;
    const Protokolleintrag e = m_eintraege[std::size_t(m_stand)];
    if (!PasstZumText(e.Position, e.EntferntLaenge))
        return false;
    ++m_stand;
    Tausche(e.Position, e.Position + e.EntferntLaenge,
            Zeichenspeicher().substr(std::size_t(e.EingefuegtAb), std::size_t(e.EingefuegtLaenge)));
    // Redo leaves the caret behind the inserted text, as the edit did; the earlier selection is
    // not restored.
    m_anker = m_caret = Ausgerichtet(e.Position + e.EingefuegtLaenge);
    m_zusammenfassen = false;
    return true;
}

// A text changed without logging and not put back no longer matches the
// log; its entries are dropped rather than applied to the wrong text.
bool TextPuffer::PasstZumText(std::int32_t position, std::int32_t laenge) noexcept
{
    if (position + laenge <= Laenge())
        return true;
    LeereProtokoll();
    return false;
}

// Clamps to the text and steps back one unit from the middle of a surrogate pair, so an edit or
// caret cannot split it. A lone half is left where it is.
std::int32_t TextPuffer::Ausgerichtet(std::int32_t position) const noexcept
{
    const std::u16string_view text = Text();
    position = std::clamp(position, 0, Laenge());
    if (position > 0 && position < Laenge() && IstTiefSurrogat(text[std::size_t(position)]) &&
        IstHochSurrogat(text[std::size_t(position) - 1]))
        --position;
    return position;
}

std::int32_t TextPuffer::Raum(std::int32_t anfang, std::int32_t ende) const noexcept
{
    // The box keeps MaxLaenge within the buffer's own cap; a larger value
    // must not lift that cap.
    const std::int32_t grenze = m_maxLaenge <= 0 || m_maxLaenge > kGroessteLaenge ? kGroessteLaenge : m_maxLaenge;
    // The span to be replaced counts as free: limit 10, length 8 and a selection of 3 leave 10 -
    // (8 - 3) = 5.
    return grenze - (Laenge() - (ende - anfang));
}

// Text that lies in the buffer's own array would move under the swap: it is
// copied first, into a buffer that is wiped when it goes, and `text` points
// there.
Wischpuffer<char16_t> TextPuffer::Abgesichert(std::u16string_view& text) const
{
    Wischpuffer<char16_t> kopie;
    // std::less orders pointers into different arrays too, which the built-in operator does not
    // promise. The test covers the whole capacity, not just the used length.
    const std::less<const char16_t*> vor;
    const char16_t* anfang = m_text.Daten();
    if (!text.empty() && anfang && vor(text.data(), anfang + m_text.Kapazitaet()) &&
        vor(anfang, text.data() + text.size())) {
        kopie = Wischpuffer<char16_t>(Einheiten(text));
        text = {kopie.Daten(), kopie.Groesse()};
    }
    return kopie;
}

void TextPuffer::Aendere(std::int32_t anfang, std::int32_t ende, std::u16string_view text, Protokollart art,
                         bool rueckwaerts)
{
    // Has to precede the swap: it reads the outgoing text and the old anchor and caret.
    if (m_grenze > 0)
        Protokolliere(anfang, ende, text, art, rueckwaerts);
    Tausche(anfang, ende, text);
    // Lone halves meeting at the seam make a pair: the caret goes before it.
    m_anker = m_caret = Ausgerichtet(anfang + Einheitenzahl(text));
}

void TextPuffer::Protokolliere(std::int32_t anfang, std::int32_t ende, std::u16string_view text,
                               Protokollart art, bool rueckwaerts)
{
    const std::int32_t d = ende - anfang;
    const std::int32_t n = Einheitenzahl(text);
    // A new edit makes the undone entries unreachable. They go before merging, so that the last
    // entry in the list is also the last one applied.
    VerwirfRedo();
    if (FasseZusammen(anfang, ende, text, art, rueckwaerts))
        return;
    // An edit too large for the store cannot be undone, and older entries would then meet a text
    // they do not fit, so the whole log goes. The sum is taken in 64 bits to avoid overflow.
    if (std::int64_t(d) + n > kGroessterSpeicher) {
        LeereProtokoll();
        return;
    }
    const auto anzahl = static_cast<std::int32_t>(m_eintraege.Groesse());
    // Counts the oldest entries to drop. With a limit of 100 and 100 entries, one must go to make
    // room for the new one.
    std::int32_t k = anzahl >= m_grenze ? std::min(anzahl - m_grenze + 1, anzahl) : 0;
    const auto speicher = static_cast<std::int32_t>(m_speicher.Groesse());
    // Dropping k entries frees Belegt(k) units. The loop ends at the latest when all are dropped,
    // as the edit alone was found to fit.
    while (k < anzahl && speicher + d + n - Belegt(k) > kGroessterSpeicher)
        ++k;
    if (k > 0)
        VerwirfAelteste(k);
    if (m_eintraege.Groesse() == m_eintraege.Kapazitaet())
        m_eintraege.Reserviere(std::max<std::size_t>(8, 2 * m_eintraege.Kapazitaet()));

    Protokolleintrag eintrag;
    eintrag.Position = anfang;
    // Read only after old entries were dropped, since that shifts the store.
    eintrag.EntferntAb = static_cast<std::int32_t>(m_speicher.Groesse());
    eintrag.EntferntLaenge = d;
    eintrag.EingefuegtAb = eintrag.EntferntAb + d;
    eintrag.EingefuegtLaenge = n;
    eintrag.AnkerVorher = m_anker;
    eintrag.CaretVorher = m_caret;
    eintrag.Art = art;
    eintrag.Rueckwaerts = rueckwaerts;
    m_speicher.HaengeAn(Einheiten(Text().substr(std::size_t(anfang), std::size_t(d))));
    m_speicher.HaengeAn(Einheiten(text));
    m_eintraege.HaengeAn(std::span<const Protokolleintrag>(&eintrag, 1));
    m_stand = static_cast<std::int32_t>(m_eintraege.Groesse());
    // Only typing and deleting leave the entry open for the next edit to join.
    m_zusammenfassen = art == Protokollart::Tippen || art == Protokollart::Loeschen;
}

// Typing a run, and Backspace or Delete pressed again and again, grow the
// last entry instead of adding one.
bool TextPuffer::FasseZusammen(std::int32_t anfang, std::int32_t ende, std::u16string_view text,
                               Protokollart art, bool rueckwaerts)
{
    if (!m_zusammenfassen || m_eintraege.Leer())
        return false;
    Protokolleintrag& letzter = m_eintraege[m_eintraege.Groesse() - 1];
    if (letzter.Art != art)
        return false;
    const std::int32_t d = ende - anfang;
    const std::int32_t n = Einheitenzahl(text);
    const auto speicher = static_cast<std::int32_t>(m_speicher.Groesse());
    if (art == Protokollart::Tippen) {
        // Typing joins if it removes nothing and starts where the last insertion ended: "a" at 4
        // and "b" at 5 become one entry at 4 with length 2. The last entry's inserted text ends
        // the store, so appending there extends it.
        if (d != 0 || anfang != letzter.Position + letzter.EingefuegtLaenge || speicher + n > kGroessterSpeicher)
            return false;
        m_speicher.HaengeAn(Einheiten(text));
        letzter.EingefuegtLaenge += n;
        return true;
    }
    if (art != Protokollart::Loeschen || n != 0 || letzter.EingefuegtLaenge != 0 ||
        letzter.Rueckwaerts != rueckwaerts || speicher + d > kGroessterSpeicher)
        return false;
    const auto entfernt = Einheiten(Text().substr(std::size_t(anfang), std::size_t(d)));
    if (rueckwaerts && ende == letzter.Position) {
        // Backspace removes text in front of what it removed before, so it goes to the front of
        // the stored run. From "abc", two presses store "c" at position 2, then "bc" at position
        // 1. The caret recorded by the first press stays, so undo returns it to 3.
        m_speicher.Ersetze(std::size_t(letzter.EntferntAb), std::size_t(letzter.EntferntAb), entfernt);
        letzter.Position = anfang;
    } else if (!rueckwaerts && anfang == letzter.Position) {
        // Delete keeps its position while the following text moves up, so the newly removed units
        // belong at the back of the run.
        const auto hinten = std::size_t(letzter.EntferntAb + letzter.EntferntLaenge);
        m_speicher.Ersetze(hinten, hinten, entfernt);
    } else {
        return false;
    }
    letzter.EntferntLaenge += d;
    // The inserted part is empty here, but its start must still move: Belegt uses it to find the
    // end of the entry.
    letzter.EingefuegtAb = letzter.EntferntAb + letzter.EntferntLaenge;
    return true;
}

void TextPuffer::VerwirfRedo() noexcept
{
    if (m_stand >= static_cast<std::int32_t>(m_eintraege.Groesse()))
        return;
    // Store and list are cut together, or the next entry would start behind text that belongs to
    // none.
    m_speicher.SetzeGroesse(std::size_t(Belegt(m_stand)));
    m_eintraege.SetzeGroesse(std::size_t(m_stand));
}

// Code units of the store that the first `eintraege` entries use.
std::int32_t TextPuffer::Belegt(std::int32_t eintraege) const noexcept
{
    if (eintraege == 0)
        return 0;
    const Protokolleintrag& e = m_eintraege[std::size_t(eintraege) - 1];
    // Entries lie in the store without gaps, so the end of the last one is the total: removing 2
    // and inserting 3 in the first entry gives Belegt(1) = 5.
    return e.EingefuegtAb + e.EingefuegtLaenge;
}

void TextPuffer::VerwirfAelteste(std::int32_t anzahl)
{
    const std::int32_t weg = Belegt(anzahl);
    m_speicher.Ersetze(0, std::size_t(weg), {});
    m_eintraege.Ersetze(0, std::size_t(anzahl), {});
    // The store moved forward by weg, so its offsets move too. Position refers to the text and
    // stays as it is.
    for (std::size_t i = 0; i < m_eintraege.Groesse(); ++i) {
        m_eintraege[i].EntferntAb -= weg;
        m_eintraege[i].EingefuegtAb -= weg;
    }
    m_stand = std::max(0, m_stand - anzahl);
    m_zusammenfassen = false;
}

void TextPuffer::LeereProtokoll() noexcept
{
    m_speicher.Leere();
    m_eintraege.Leere();
    m_stand = 0;
    m_zusammenfassen = false;
}

// Swapping and noting belong together: a change that skipped Vermerke would leave the version as
// it was and be missed by GeaendertSeit.
void TextPuffer::Tausche(std::int32_t anfang, std::int32_t ende, std::u16string_view text)
{
    m_text.Ersetze(std::size_t(anfang), std::size_t(ende), Einheiten(text));
    Vermerke(anfang, ende, Einheitenzahl(text));
}

void TextPuffer::Vermerke(std::int32_t anfang, std::int32_t ende, std::int32_t laenge) noexcept
{
    ++m_version;
    // A ring indexed by version: the newest change overwrites the one kVermerkt versions older.
    m_aenderungen[std::size_t(m_version) % kVermerkt] = {anfang, ende, laenge};
}

// Merges the changes since version into one span, with its end in the old and in the new text.
// False means the ring no longer covers them, or the version is not one of this buffer's, and the
// caller must treat the whole text as changed.
bool TextPuffer::GeaendertSeit(std::int64_t version, std::int32_t& anfang, std::int32_t& altesEnde,
                               std::int32_t& neuesEnde) const noexcept
{
    if (version < 0 || version > m_version || m_version - version >= std::int64_t(kVermerkt))
        return false;
    // Each change widens the span: what lay behind it moves by its growth.
    std::int32_t a = Laenge(), e = 0, wuchs = 0;
    for (std::int64_t v = version + 1; v <= m_version; ++v) {
        const Aenderung& x = m_aenderungen[std::size_t(v) % kVermerkt];
        const std::int32_t d = x.Laenge - (x.Ende - x.Anfang);
        if (v == version + 1) {
            a = x.Anfang;
            e = x.Ende + d;
        } else {
            // Inserting 3 units at 2 gives span 2 to 5. Deleting unit 0 next gives start 0 and end
            // max(5, 1) - 1 = 4. Total growth is 2, so the old end is 2.
            a = std::min(a, x.Anfang);
            e = std::max(e, x.Ende) + d;
        }
        wuchs += d;
    }
    // Without a change the span is empty and lies at the end of the text.
    if (version == m_version)
        a = e = Laenge();
    anfang = a;
    altesEnde = e - wuchs;
    neuesEnde = e;
    return true;
}

}
