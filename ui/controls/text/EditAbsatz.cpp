/*
 * Edits one paragraph as a text plus a list of format runs that cover it end to end. The editing
 * methods first clamp their offsets, then change text and runs together, walking the runs with a
 * running start offset to find those the edit touches. Insert, delete, reformat and append finish
 * in Verdichte, which reads the text as well as the runs and so has to come after both are
 * updated. Splitting builds both halves directly and gives an empty half a zero-length run, so
 * that it still has a format for typing.
 */
#include "ui/controls/text/EditAbsatz.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

const ZeichenFormat kLeeresFormat {};

// Where a run starts and ends; runs never hold negative lengths.
struct Spannweite {
    std::int32_t Anfang;
    std::int32_t Ende;
};

}

std::string ZellBezug::ToString() const
{
    // The table is written only as a fixed word when set and as an empty text when not; its
    // contents are not printed.
    return RecordText("ZellBezug")
        .FeldText("Tabelle", Tabelle ? "TabellenFormat" : "")
        .Feld("Zeile", Zeile)
        .Feld("Spalte", Spalte)
        .Feld("Spaltenweite", Spaltenweite)
        .Feld("Zeilenweite", Zeilenweite)
        .Feld("Innen", Innen)
        .Feld("Rand", Rand)
        .Feld("RandFarbe", RandFarbe)
        .Feld("Hintergrund", Hintergrund)
        .Str();
}

std::int32_t EditAbsatz::Klemme(std::int32_t offset) const noexcept { return std::clamp(offset, 0, Laenge()); }

EditAbsatz EditAbsatz::Leer() const
{
    // Settings are copied one by one, so a new paragraph field must be added here or Teile loses
    // it in the second half. The cell is shared, not cloned.
    EditAbsatz a;
    a.Zelle = Zelle;
    a.Einzug = Einzug;
    a.Zeilenhoehe = Zeilenhoehe;
    a.Ebene = Ebene;
    a.Liste = Liste;
    a.Ausrichtung = Ausrichtung;
    a.Stapelung = Stapelung;
    return a;
}

ZeichenFormat EditAbsatz::FormatBei(std::int32_t offset) const
{
    if (Laeufe.empty())
        return kLeeresFormat;
    std::int32_t ende = 0;
    for (const FormatLauf& lauf : Laeufe) {
        ende += lauf.Laenge;
        // The comparison includes the end, so an offset on a boundary belongs to the run before
        // it: with runs of 3 and 4, offset 3 gives the first format and 4 the second.
        if (ende >= offset)
            return lauf.Format;
    }
    return Laeufe.back().Format;
}

void EditAbsatz::Einfuegen(std::int32_t offset, std::u16string_view text, const ZeichenFormat& format)
{
    if (text.empty())
        return;
    const std::int32_t o = Klemme(offset);
    const auto n = static_cast<std::int32_t>(text.size());
    Text.insert(static_cast<std::size_t>(o), text);
    std::int32_t anfang = 0;
    for (std::size_t k = 0; k < Laeufe.size(); ++k) {
        const std::int32_t ende = anfang + Laeufe[k].Laenge;
        // At a boundary the earlier run is chosen. With 3 of A and 4 of B, inserting 2 of B at 3
        // gives 3, 2, 4, and Verdichte joins the last two into 6 of B.
        if (ende >= o) {
            if (Laeufe[k].Format == format) {
                Laeufe[k].Laenge += n;
            } else {
                std::vector<FormatLauf> ersatz;
                if (o - anfang > 0)
                    ersatz.push_back({ o - anfang, Laeufe[k].Format });
                ersatz.push_back({ n, format });
                if (ende - o > 0)
                    ersatz.push_back({ ende - o, Laeufe[k].Format });
                Laeufe.erase(Laeufe.begin() + static_cast<std::ptrdiff_t>(k));
                Laeufe.insert(Laeufe.begin() + static_cast<std::ptrdiff_t>(k), ersatz.begin(), ersatz.end());
            }
            Verdichte();
            return;
        }
        anfang = ende;
    }
    Laeufe.push_back({ n, format });
    Verdichte();
}

void EditAbsatz::Loesche(std::int32_t von, std::int32_t bis)
{
    von = Klemme(von);
    bis = Klemme(bis);
    if (von >= bis)
        return;
    // Read before the runs shrink; von + 1 names the first deleted character.
    const ZeichenFormat erstes = FormatBei(von + 1);
    Text.erase(static_cast<std::size_t>(von), static_cast<std::size_t>(bis - von));
    std::int32_t anfang = 0;
    for (FormatLauf& lauf : Laeufe) {
        const std::int32_t ende = anfang + lauf.Laenge;
        // Deleting 2 to 8 from runs of 3, 4 and 2 takes 1, 4 and 1, leaving 2, 0 and 1. The end
        // was computed from the old length, so later runs still compare in old offsets.
        const std::int32_t ueberlappung = std::max(0, std::min(ende, bis) - std::max(anfang, von));
        lauf.Laenge -= ueberlappung;
        anfang = ende;
    }
    if (Text.empty())
        Laeufe.assign(1, FormatLauf { 0, erstes });
    Verdichte();
}

void EditAbsatz::Formatiere(std::int32_t von, std::int32_t bis, const FormatAenderung& aenderung)
{
    if (Text.empty()) {
        if (Laeufe.empty())
            Laeufe.push_back({});
        Laeufe.front().Format = aenderung(Laeufe.front().Format);
        Laeufe.front().Laenge = 0;
        return;
    }
    von = Klemme(von);
    // A reversed range becomes empty; otherwise the parts before and after it would overlap and
    // the lengths exceed the text.
    bis = std::max(von, Klemme(bis));
    std::vector<FormatLauf> neu;
    neu.reserve(Laeufe.size() + 2);
    std::int32_t anfang = 0;
    for (const FormatLauf& lauf : Laeufe) {
        const std::int32_t ende = anfang + lauf.Laenge;
        const std::int32_t a = std::clamp(von, anfang, ende);
        const std::int32_t b = std::clamp(bis, anfang, ende);
        if (a - anfang > 0)
            neu.push_back({ a - anfang, lauf.Format });
        // The change is applied to each touched run's own format, so differences it does not set
        // survive.
        if (b - a > 0)
            neu.push_back({ b - a, aenderung(lauf.Format) });
        if (ende - b > 0)
            neu.push_back({ ende - b, lauf.Format });
        anfang = ende;
    }
    Laeufe = std::move(neu);
    Verdichte();
}

EditAbsatz EditAbsatz::Teile(std::int32_t offset)
{
    const std::int32_t o = Klemme(offset);
    EditAbsatz zweiter = Leer();
    const ZeichenFormat f = FormatBei(o);
    zweiter.Text = Text.substr(static_cast<std::size_t>(o));
    // Removes the default run from Leer, which would otherwise stay in front of the moved runs.
    zweiter.Laeufe.clear();
    std::vector<FormatLauf> vorn;
    std::int32_t anfang = 0;
    for (const FormatLauf& lauf : Laeufe) {
        const std::int32_t ende = anfang + lauf.Laenge;
        const std::int32_t schnitt = std::clamp(o, anfang, ende);
        if (schnitt - anfang > 0)
            vorn.push_back({ schnitt - anfang, lauf.Format });
        if (ende - schnitt > 0)
            zweiter.Laeufe.push_back({ ende - schnitt, lauf.Format });
        anfang = ende;
    }
    Text.resize(static_cast<std::size_t>(o));
    Laeufe = std::move(vorn);
    if (Laeufe.empty())
        Laeufe.push_back({ 0, f });
    if (zweiter.Laeufe.empty())
        zweiter.Laeufe.push_back({ 0, f });
    return zweiter;
}

void EditAbsatz::Haenge(const EditAbsatz& andere)
{
    if (andere.Text.empty())
        return;
    // The zero-length run goes, and its typing format with it; the appended runs decide.
    if (Text.empty())
        Laeufe.clear();
    Text += andere.Text;
    for (const FormatLauf& lauf : andere.Laeufe)
        if (lauf.Laenge > 0)
            Laeufe.push_back(lauf);
    Verdichte();
}

void EditAbsatz::Verdichte()
{
    // Empty runs go first, so that the runs on both sides of one that
    // emptied are joined when their formats are equal.
    std::vector<FormatLauf> neu;
    neu.reserve(Laeufe.size());
    for (FormatLauf& lauf : Laeufe) {
        // In an empty paragraph the zero-length run stays, as it carries the typing format.
        if (lauf.Laenge == 0 && !Text.empty())
            continue;
        if (!neu.empty() && neu.back().Format == lauf.Format)
            neu.back().Laenge += lauf.Laenge;
        else
            neu.push_back(std::move(lauf));
    }
    if (neu.empty())
        neu.push_back({});
    Laeufe = std::move(neu);
}

}
