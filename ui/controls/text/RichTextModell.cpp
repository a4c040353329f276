/*
 * Holds the editable text as a list of paragraphs and carries out the edits on it. Edits take flat
 * positions, which Lage turns into a paragraph index and an offset and which Global computes again
 * after the change. AbsatzListe keeps paragraph pointers in parts that are themselves behind
 * pointers, so copying a list copies only the outer level. Writing goes through Bearbeite, which
 * separates first the part and then the paragraph from other lists. A reference it returns must
 * not be used after paragraphs are inserted or removed. Deleting and pasting also look at the cell
 * tags, so that text of different cells is not joined.
 */
#include "ui/controls/text/RichTextModell.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

namespace Zerant::UI {

namespace {

// Sums are built in 64 bits and narrowed here: -1, the sum for an empty list, becomes 0, and a sum
// past the largest 32-bit value stays at that value instead of wrapping.
std::int32_t Kappe(std::int64_t wert) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(wert, 0, std::numeric_limits<std::int32_t>::max()));
}

bool IstHoheHaelfte(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }

// CR LF and a lone CR become LF.
std::u16string Zeilenenden(std::u16string_view text)
{
    std::u16string aus;
    aus.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == u'\r') {
            aus += u'\n';
            // The LF of a CR LF pair is skipped, so CR LF gives one break while CR CR gives two.
            if (k + 1 < text.size() && text[k + 1] == u'\n')
                ++k;
        } else {
            aus += text[k];
        }
    }
    return aus;
}

}

// ---- AbsatzListe ----

const EditAbsatz& AbsatzListe::operator[](std::int32_t index) const
{
    const Ort ort = Finde(index);
    return *(*m_teile[ort.Teil])[ort.Stelle];
}

// upper_bound finds the first part that begins after index, so the part before it holds the
// paragraph. With starts 0, 64 and 128, index 70 stops at 128, which gives part 1 and place 6.
// This needs m_anfaenge to be current and no part to be empty.
AbsatzListe::Ort AbsatzListe::Finde(std::int32_t index) const
{
    if (index < 0 || index >= m_anzahl)
        throw ArgumentOutOfRangeException("index");
    const auto nach = std::upper_bound(m_anfaenge.begin(), m_anfaenge.end(), index);
    const auto teil = static_cast<std::size_t>(nach - m_anfaenge.begin()) - 1;
    return { teil, static_cast<std::size_t>(index - m_anfaenge[teil]) };
}

// Only the vector of pointers is copied; the paragraphs stay shared between the old part and the
// new one.
AbsatzListe::Teil& AbsatzListe::EigenerTeil(std::size_t teil)
{
    if (m_teile[teil].use_count() > 1)
        m_teile[teil] = std::make_shared<Teil>(*m_teile[teil]);
    return *m_teile[teil];
}

EditAbsatz& AbsatzListe::Bearbeite(std::int32_t index)
{
    const Ort ort = Finde(index);
    // The part has to be separated first. While two lists share a part, a paragraph in it can have
    // a use count of 1 although both reach it. Copying the part raises that count, so the check
    // below sees the sharing.
    auto& absatz = EigenerTeil(ort.Teil)[ort.Stelle];
    if (absatz.use_count() > 1)
        absatz = std::make_shared<EditAbsatz>(*absatz);
    return *absatz;
}

void AbsatzListe::Add(EditAbsatz absatz) { Insert(m_anzahl, std::move(absatz)); }

void AbsatzListe::Insert(std::int32_t index, EditAbsatz absatz)
{
    std::vector<EditAbsatz> eins;
    eins.push_back(std::move(absatz));
    InsertRange(index, std::move(eins));
}

void AbsatzListe::InsertRange(std::int32_t index, std::vector<EditAbsatz> absaetze)
{
    if (index < 0 || index > m_anzahl)
        throw ArgumentOutOfRangeException("index");
    if (absaetze.empty())
        return;
    Teil neue;
    neue.reserve(absaetze.size());
    for (EditAbsatz& a : absaetze)
        neue.push_back(std::make_shared<EditAbsatz>(std::move(a)));
    if (m_teile.empty()) {
        Neuaufteilen(0, 0, std::move(neue));
        return;
    }
    // Finde rejects the index Count, so appending names the place behind the last paragraph of the
    // last part.
    const Ort ort = index == m_anzahl ? Ort { m_teile.size() - 1, m_teile.back()->size() } : Finde(index);
    const auto stelle = static_cast<std::ptrdiff_t>(ort.Stelle);
    // Up to 128 paragraphs are kept in one part. A part of 100 that takes 40 more would reach 140
    // and is cut into parts of 64, 64 and 12 instead.
    if (m_teile[ort.Teil]->size() + neue.size() <= 2 * kTeilgroesse) {
        Teil& teil = EigenerTeil(ort.Teil);
        teil.insert(teil.begin() + stelle, neue.begin(), neue.end());
        Zaehle(ort.Teil);
        return;
    }
    const Teil& alt = *m_teile[ort.Teil];
    Teil alle(alt.begin(), alt.begin() + stelle);
    alle.insert(alle.end(), neue.begin(), neue.end());
    alle.insert(alle.end(), alt.begin() + stelle, alt.end());
    Neuaufteilen(ort.Teil, ort.Teil + 1, std::move(alle));
}

// With 10 paragraphs, index 8 and anzahl 5 remove the last two. What stands before the range in
// its first part and behind it in its last part is joined and divided anew; the parts between are
// dropped whole.
void AbsatzListe::RemoveRange(std::int32_t index, std::int32_t anzahl)
{
    index = std::clamp(index, 0, m_anzahl);
    anzahl = std::clamp(anzahl, 0, m_anzahl - index);
    if (anzahl == 0)
        return;
    const Ort erster = Finde(index);
    const Ort letzter = Finde(index + anzahl - 1);
    const Teil& a = *m_teile[erster.Teil];
    const Teil& b = *m_teile[letzter.Teil];
    Teil rest(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(erster.Stelle));
    rest.insert(rest.end(), b.begin() + static_cast<std::ptrdiff_t>(letzter.Stelle) + 1, b.end());
    Neuaufteilen(erster.Teil, letzter.Teil + 1, std::move(rest));
}

void AbsatzListe::Clear() noexcept
{
    m_teile.clear();
    m_anfaenge.clear();
    m_anzahl = 0;
}

// Replaces the parts from vonTeil up to, but not including, bisTeil by new parts of at most 64
// elements. No elements give no parts, so an empty part never arises here; Finde and the iterator
// depend on that.
void AbsatzListe::Neuaufteilen(std::size_t vonTeil, std::size_t bisTeil, Teil elemente)
{
    std::vector<std::shared_ptr<Teil>> neu;
    for (std::size_t k = 0; k < elemente.size(); k += kTeilgroesse) {
        const auto ende = std::min(elemente.size(), k + kTeilgroesse);
        neu.push_back(std::make_shared<Teil>(elemente.begin() + static_cast<std::ptrdiff_t>(k),
            elemente.begin() + static_cast<std::ptrdiff_t>(ende)));
    }
    const auto von = m_teile.begin() + static_cast<std::ptrdiff_t>(vonTeil);
    m_teile.erase(von, m_teile.begin() + static_cast<std::ptrdiff_t>(bisTeil));
    m_teile.insert(m_teile.begin() + static_cast<std::ptrdiff_t>(vonTeil), neu.begin(), neu.end());
    Zaehle(vonTeil);
}

// The starts before abTeil must already be right, since each start is the previous start plus the
// previous part's size. Sizes 64, 10 and 5 give the starts 0, 64 and 74 and a count of 79.
void AbsatzListe::Zaehle(std::size_t abTeil)
{
    m_anfaenge.resize(m_teile.size());
    for (std::size_t t = abTeil; t < m_teile.size(); ++t)
        m_anfaenge[t] = t == 0 ? 0 : m_anfaenge[t - 1] + static_cast<std::int32_t>(m_teile[t - 1]->size());
    m_anzahl = m_teile.empty() ? 0 : m_anfaenge.back() + static_cast<std::int32_t>(m_teile.back()->size());
}

AbsatzListe::const_iterator AbsatzListe::begin() const noexcept { return { &m_teile, 0 }; }
AbsatzListe::const_iterator AbsatzListe::end() const noexcept { return { &m_teile, m_teile.size() }; }

// ---- RichTextModell ----

RichTextModell::RichTextModell() { m_absaetze.Add(EditAbsatz {}); }

RichTextModell RichTextModell::Klone() const { return RichTextModell(AbsatzListe(m_absaetze)); }

std::int32_t RichTextModell::Laenge() const noexcept
{
    // Each paragraph counts one extra for a break, and the -1 takes back the one for the last
    // paragraph: "abc" and "de" give -1 + 4 + 3 = 6.
    std::int64_t summe = -1;
    for (const EditAbsatz& a : m_absaetze)
        summe += a.Laenge() + 1;
    return Kappe(summe);
}

// Walks the paragraphs from the first, taking off each length and its break. A position at a
// paragraph's end stays in that paragraph: for "abc" and "de", 3 gives paragraph 0 with offset 3,
// and 4 gives paragraph 1 with offset 0.
AbsatzStelle RichTextModell::Lage(std::int32_t position) const noexcept
{
    std::int64_t p = std::clamp(position, 0, Laenge());
    std::int32_t index = 0;
    for (const EditAbsatz& a : m_absaetze) {
        if (p <= a.Laenge())
            return { index, static_cast<std::int32_t>(p) };
        p -= a.Laenge() + 1;
        ++index;
    }
    if (m_absaetze.Count() == 0)
        return {};
    const std::int32_t letzter = m_absaetze.Count() - 1;
    return { letzter, m_absaetze[letzter].Laenge() };
}

// The reverse of Lage: for "abc" and "de", paragraph 1 with offset 2 gives 2 + 4 = 6. The offset
// is not checked against the paragraph, and an index past the end adds up all paragraphs.
std::int32_t RichTextModell::Global(std::int32_t index, std::int32_t offset) const noexcept
{
    std::int64_t p = offset;
    std::int32_t k = 0;
    for (auto it = m_absaetze.begin(); k < index && it != m_absaetze.end(); ++it, ++k)
        p += it->Laenge() + 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

std::u16string RichTextModell::Text(std::int32_t a, std::int32_t b) const
{
    const AbsatzStelle s1 = Lage(std::min(a, b));
    const AbsatzStelle s2 = Lage(std::max(a, b));
    std::u16string aus;
    // Only the first and the last paragraph are cut, and a break goes before each one but the
    // first: positions 2 to 5 of "abc" and "de" give "c", a line feed and "d".
    for (std::int32_t i = s1.Absatz; i <= s2.Absatz; ++i) {
        const std::u16string& text = m_absaetze[i].Text;
        const auto von = static_cast<std::size_t>(i == s1.Absatz ? s1.Versatz : 0);
        const auto bis = i == s2.Absatz ? static_cast<std::size_t>(s2.Versatz) : text.size();
        if (i > s1.Absatz)
            aus += u'\n';
        aus.append(text, von, bis - von);
    }
    return aus;
}

ZeichenFormat RichTextModell::FormatBei(std::int32_t position) const
{
    const AbsatzStelle s = Lage(position);
    return m_absaetze[s.Absatz].FormatBei(s.Versatz);
}

std::int32_t RichTextModell::Einfuegen(std::int32_t position, std::u16string_view text, ZeichenFormat format)
{
    if (text.empty())
        return position;
    const std::int64_t laenge = Laenge();
    // The text is measured before its line ends are folded, so a CR LF counts as two here. Going
    // over the limit is reported, not thrown, and the part that fits is still inserted.
    if (laenge + static_cast<std::int64_t>(text.size()) > kHoechstLaenge) {
        auto platz = static_cast<std::size_t>(std::max<std::int64_t>(0, kHoechstLaenge - laenge));
        // No position may fall between the halves of a surrogate pair.
        if (platz > 0 && IstHoheHaelfte(text[platz - 1]))
            --platz;
        text = text.substr(0, platz);
        Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Der Text hätte mehr als {} Zeichen; der Rest wird nicht eingefügt.", kHoechstLaenge))));
        if (text.empty())
            return position;
    }
    const std::u16string gefaltet = Zeilenenden(text);
    std::vector<std::u16string_view> teile;
    // A text that ends in a break gives an empty last part: a, LF, b, LF becomes "a", "b" and "".
    // For the last part ende is npos, and substr shortens the too large count to what is left.
    for (std::size_t anfang = 0;;) {
        const std::size_t ende = gefaltet.find(u'\n', anfang);
        teile.push_back(std::u16string_view(gefaltet).substr(anfang, ende - anfang));
        if (ende == std::u16string::npos)
            break;
        anfang = ende + 1;
    }

    const AbsatzStelle s = Lage(position);
    EditAbsatz& erster = m_absaetze.Bearbeite(s.Absatz);
    erster.Einfuegen(s.Versatz, teile.front(), format);
    std::int32_t e = s.Versatz + static_cast<std::int32_t>(teile.front().size());
    if (teile.size() == 1)
        return Global(s.Absatz, e);

    // Each further part splits the paragraph after the part before it; the
    // paragraphs between the first and the last hold only their part.
    EditAbsatz rest = erster.Teile(e);
    std::vector<EditAbsatz> neue;
    for (std::size_t k = 1; k + 1 < teile.size(); ++k) {
        EditAbsatz mitte = erster.Leer();
        mitte.Text = teile[k];
        // A part with text gets the inserted format. An empty one gets the format found at the
        // start of the rest, which the next lines may already have changed to the inserted one.
        mitte.Laeufe.front() = teile[k].empty() ? FormatLauf { 0, rest.FormatBei(0) }
                                                : FormatLauf { static_cast<std::int32_t>(teile[k].size()), format };
        // When nothing follows the insertion point, the rest holds only a format. It takes over
        // the inserted one, so that empty parts after this one continue with it.
        if (!teile[k].empty() && rest.Text.empty())
            rest.Laeufe.front().Format = format;
        neue.push_back(std::move(mitte));
    }
    rest.Einfuegen(0, teile.back(), format);
    e = static_cast<std::int32_t>(teile.back().size());
    neue.push_back(std::move(rest));
    // Three parts put two paragraphs into neue, so the last one stands two behind the first. The
    // size has to be read before neue is moved away.
    const auto letzter = s.Absatz + static_cast<std::int32_t>(neue.size());
    m_absaetze.InsertRange(s.Absatz + 1, std::move(neue));
    return Global(letzter, e);
}

std::int32_t RichTextModell::Einfuegen(std::int32_t position, const RichTextModell& anderes)
{
    // Content that would pass the limit goes in as plain text in the format at the position, so
    // that the other overload can cut it. Its own formats and cells are lost on this path.
    if (static_cast<std::int64_t>(Laenge()) + anderes.Laenge() > kHoechstLaenge) {
        return Einfuegen(position, anderes.Text(0, anderes.Laenge()), FormatBei(position));
    }
    const AbsatzStelle s = Lage(position);
    // The copies are taken before anything changes, so anderes may be this model itself.
    std::vector<EditAbsatz> c(anderes.m_absaetze.begin(), anderes.m_absaetze.end());
    if (c.empty())
        return position;

    if (const auto& zelle = m_absaetze[s.Absatz].Zelle) {
        for (EditAbsatz& a : c)
            a.Zelle = zelle;
    } else if (std::any_of(c.begin(), c.end(), [](const EditAbsatz& a) { return a.Zelle != nullptr; })) {
        // The first entry of c is joined to the target paragraph and the tail of the target to the
        // last entry. An empty paragraph outside the table at such an end takes that join, so no
        // cell text merges with the text around it.
        const bool vorn = c.front().Zelle != nullptr;
        if (c.back().Zelle)
            c.emplace_back();
        if (vorn)
            c.emplace(c.begin());
    }

    EditAbsatz& ziel = m_absaetze.Bearbeite(s.Absatz);
    const EditAbsatz t = ziel.Teile(s.Versatz);
    ziel.Haenge(c.front());
    const auto letzter = s.Absatz + static_cast<std::int32_t>(c.size()) - 1;
    m_absaetze.InsertRange(s.Absatz + 1, std::vector<EditAbsatz>(std::make_move_iterator(c.begin() + 1),
                                             std::make_move_iterator(c.end())));
    // Inserting may have rebuilt the parts, so the last paragraph is fetched again; when c has one
    // entry it is the target itself. Its length is read before the tail is added, which makes the
    // result the position between the two.
    EditAbsatz& ende = m_absaetze.Bearbeite(letzter);
    const std::int32_t q = ende.Laenge();
    ende.Haenge(t);
    return Global(letzter, q);
}

RichTextModell RichTextModell::Ausschnitt(std::int32_t a, std::int32_t b) const
{
    const AbsatzStelle s1 = Lage(std::min(a, b));
    const AbsatzStelle s2 = Lage(std::max(a, b));
    std::vector<EditAbsatz> kopien;
    for (std::int32_t i = s1.Absatz; i <= s2.Absatz; ++i) {
        EditAbsatz k = m_absaetze[i];
        // The end is cut before the start. With both ends in one paragraph of 8 characters,
        // offsets 2 and 5 remove 5 to 8 and then 0 to 2; the other order would shift the second
        // offset.
        if (i == s2.Absatz)
            k.Loesche(s2.Versatz, k.Laenge());
        if (i == s1.Absatz)
            k.Loesche(0, s1.Versatz);
        kopien.push_back(std::move(k));
    }
    AbsatzListe liste;
    liste.InsertRange(0, std::move(kopien));
    return RichTextModell(std::move(liste));
}

void RichTextModell::Loesche(std::int32_t a, std::int32_t b)
{
    if (a > b)
        std::swap(a, b);
    if (a == b)
        return;
    const AbsatzStelle s1 = Lage(a);
    const AbsatzStelle s2 = Lage(b);
    for (std::int32_t i = s1.Absatz; i < s2.Absatz; ++i) {
        if (!GleicheZelle(i, i + 1)) {
            LoescheJeZelle(s1, s2);
            return;
        }
    }
    LoescheInnen(a, b);
}

// Expects a <= b and one cell for the whole range. What is left of the last paragraph is appended
// to the first, then the paragraphs after the first are removed: 2 to 5 in "abc" and "de" leaves
// "abe".
void RichTextModell::LoescheInnen(std::int32_t a, std::int32_t b)
{
    const AbsatzStelle s1 = Lage(a);
    const AbsatzStelle s2 = Lage(b);
    if (s1.Absatz == s2.Absatz) {
        m_absaetze.Bearbeite(s1.Absatz).Loesche(s1.Versatz, s2.Versatz);
        return;
    }
    EditAbsatz letzter = m_absaetze[s2.Absatz];
    letzter.Loesche(0, s2.Versatz);
    EditAbsatz& erster = m_absaetze.Bearbeite(s1.Absatz);
    erster.Loesche(s1.Versatz, erster.Laenge());
    erster.Haenge(letzter);
    m_absaetze.RemoveRange(s1.Absatz + 1, s2.Absatz - s1.Absatz);
}

void RichTextModell::LoescheJeZelle(AbsatzStelle anfang, AbsatzStelle ende)
{
    const std::vector<ZellEintrag> gruppen = Zellen(anfang.Absatz, ende.Absatz);
    // Going backwards keeps the paragraph indexes of the groups still to come valid, since a
    // deletion only shifts what lies behind it. Only the outermost groups use the offsets of the
    // range; those between are emptied.
    for (auto g = gruppen.rbegin(); g != gruppen.rend(); ++g) {
        const std::int32_t von = g->Erster == anfang.Absatz ? anfang.Versatz : 0;
        const std::int32_t bis = g->Letzter == ende.Absatz ? ende.Versatz : m_absaetze[g->Letzter].Laenge();
        LoescheInnen(Global(g->Erster, von), Global(g->Letzter, bis));
    }
}

void RichTextModell::Formatiere(std::int32_t a, std::int32_t b, const FormatAenderung& aenderung)
{
    const AbsatzStelle s1 = Lage(std::min(a, b));
    const AbsatzStelle s2 = Lage(std::max(a, b));
    for (std::int32_t i = s1.Absatz; i <= s2.Absatz; ++i) {
        EditAbsatz& absatz = m_absaetze.Bearbeite(i);
        absatz.Formatiere(i == s1.Absatz ? s1.Versatz : 0, i == s2.Absatz ? s2.Versatz : absatz.Laenge(), aenderung);
    }
}

void RichTextModell::Absatzformat(std::int32_t a, std::int32_t b, const AbsatzAktion& aktion)
{
    const std::int32_t erster = Lage(std::min(a, b)).Absatz;
    const std::int32_t letzter = Lage(std::max(a, b)).Absatz;
    for (std::int32_t i = erster; i <= letzter; ++i)
        aktion(m_absaetze.Bearbeite(i));
}

// ---- Tables ----

bool RichTextModell::GleicheZelle(
    const std::shared_ptr<const ZellBezug>& a, const std::shared_ptr<const ZellBezug>& b) noexcept
{
    // Comparing the values as well lets separate copies of one tag count as the same cell.
    return a == b || (a && b && *a == *b);
}

bool RichTextModell::GleicheZelle(std::int32_t i, std::int32_t j) const
{
    return GleicheZelle(m_absaetze[i].Zelle, m_absaetze[j].Zelle);
}

// Outside tables this gives the whole run of plain paragraphs around i.
AbsatzBereich RichTextModell::ZelleVon(std::int32_t i) const
{
    AbsatzBereich b { i, i };
    while (b.Erster > 0 && GleicheZelle(i, b.Erster - 1))
        --b.Erster;
    while (b.Letzter + 1 < m_absaetze.Count() && GleicheZelle(i, b.Letzter + 1))
        ++b.Letzter;
    return b;
}

AbsatzBereich RichTextModell::TabelleVon(std::int32_t i) const
{
    AbsatzBereich b { i, i };
    const auto& zelle = m_absaetze[i].Zelle;
    if (!zelle)
        return b;
    // Tables are told apart by the address of their shared format, not by its values, so two
    // tables of equal looks that follow each other stay separate.
    const auto gleich = [&](std::int32_t k) {
        const auto& z = m_absaetze[k].Zelle;
        return z && z->Tabelle == zelle->Tabelle;
    };
    while (b.Erster > 0 && gleich(b.Erster - 1))
        --b.Erster;
    while (b.Letzter + 1 < m_absaetze.Count() && gleich(b.Letzter + 1))
        ++b.Letzter;
    return b;
}

Spanne RichTextModell::ZellBereich(std::int32_t i) const
{
    const AbsatzBereich z = ZelleVon(i);
    return { Global(z.Erster, 0), Global(z.Letzter, m_absaetze[z.Letzter].Laenge()) };
}

std::vector<ZellEintrag> RichTextModell::Zellen(std::int32_t von, std::int32_t bis) const
{
    std::vector<ZellEintrag> aus;
    for (std::int32_t i = std::max(0, von); i <= bis && i < m_absaetze.Count(); ++i) {
        const auto& zelle = m_absaetze[i].Zelle;
        if (!aus.empty() && GleicheZelle(aus.back().Zelle, zelle))
            aus.back().Letzter = i;
        else
            aus.push_back({ zelle, i, i });
    }
    return aus;
}

std::optional<Spanne> RichTextModell::NachbarZelle(std::int32_t i, bool vorwaerts) const
{
    if (!m_absaetze[i].Zelle)
        return std::nullopt;
    const AbsatzBereich tabelle = TabelleVon(i);
    const std::vector<ZellEintrag> zellen = Zellen(tabelle.Erster, tabelle.Letzter);
    const auto hier = std::find_if(
        zellen.begin(), zellen.end(), [i](const ZellEintrag& z) { return z.Erster <= i && i <= z.Letzter; });
    // The neighbour is the next or previous cell in paragraph order, across row ends, without
    // going round at the table's ends.
    const std::ptrdiff_t k = (hier - zellen.begin()) + (vorwaerts ? 1 : -1);
    if (k < 0 || k >= static_cast<std::ptrdiff_t>(zellen.size()))
        return std::nullopt;
    return ZellBereich(zellen[static_cast<std::size_t>(k)].Erster);
}

std::int32_t RichTextModell::ZeileEinfuegen(std::int32_t i)
{
    const auto zelle = m_absaetze[i].Zelle;
    if (!zelle)
        return Global(i, 0);
    const std::int32_t r = zelle->Zeile;
    const AbsatzBereich tabelle = TabelleVon(i);
    const std::vector<ZellEintrag> zellen = Zellen(tabelle.Erster, tabelle.Letzter);
    std::vector<EditAbsatz> neue;
    std::int32_t d = 0;
    // Each cell that begins in row r gets one empty paragraph in the new row. d ends up behind the
    // last paragraph of row r and the rows above it.
    for (const ZellEintrag& z : zellen) {
        if (z.Zelle->Zeile == r) {
            EditAbsatz a;
            a.Zelle = std::make_shared<const ZellBezug>(z.Zelle->MitZeile(r + 1, 1));
            neue.push_back(std::move(a));
        }
        if (z.Zelle->Zeile <= r)
            d = std::max(d, z.Letzter + 1);
    }
    // The cells below move down a row; paragraphs of one cell keep sharing it.
    for (const ZellEintrag& z : zellen) {
        if (z.Letzter < d)
            continue;
        const auto tiefer = std::make_shared<const ZellBezug>(z.Zelle->MitZeile(z.Zelle->Zeile + 1));
        for (std::int32_t k = std::max(d, z.Erster); k <= z.Letzter; ++k)
            m_absaetze.Bearbeite(k).Zelle = tiefer;
    }
    // Inserted only after the tags are changed, because the indexes in zellen count the paragraphs
    // without the new row.
    m_absaetze.InsertRange(d, std::move(neue));
    return Global(d, 0);
}

}
