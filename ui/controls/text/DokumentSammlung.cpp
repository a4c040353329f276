/*
 * Follows the parent links of a flow document's elements and inlines upward, gathers children
 * downward, and decides whether an insertion may happen. DokumentSammlung::Insert calls
 * PruefeEinfuegen before it touches its vector or the parent link, so a failed check leaves both
 * as they were; the document it returns then goes to MeldeSammlung. Upward walks stop after
 * kAufwaerts steps, and the descent in Hoehe ends once it has passed kTiefe.
 */
#include "ui/controls/text/DokumentSammlung.h"

#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"

#include <algorithm>
#include <fmt/format.h>

namespace Zerant::UI {

namespace {

bool IstEbene(const ZerantObject& x) noexcept
{
    const auto* element = AlsTyp<DokumentElement>(x);
    return element != nullptr && element->IstEbene();
}

template <typename T>
void HaengeAn(std::vector<const DokumentElement*>& kinder, const DokumentSammlung<T>& sammlung)
{
    for (const auto& e : sammlung)
        kinder.push_back(e.get());
}

}

void DokumentElement::MeldeAenderung() const
{
    if (FlowDocument* d = Dokumente::Dokument(*this))
        d->Melde();
}

namespace Dokumente {

ZerantObject* Eltern(const ZerantObject& x) noexcept
{
    // Compares descriptors from the runtime type towards its bases, so one walk serves both kinds
    // and the static_cast follows only a proven match.
    for (const Typ* t = &x.LaufzeitTyp(); t != nullptr; t = t->Basis()) {
        if (t == &DokumentElement::kTyp)
            return static_cast<const DokumentElement&>(x).Eltern();
        if (t == &Inline::kTyp)
            return static_cast<const Inline&>(x).Parent();
    }
    return nullptr;
}

FlowDocument* Dokument(const ZerantObject& x) noexcept
{
    const ZerantObject* o = &x;
    for (std::int32_t i = 0; o && i <= kAufwaerts; ++i) {
        if (const auto* d = AlsTyp<FlowDocument>(*o))
            return const_cast<FlowDocument*>(d);
        o = Eltern(*o);
    }
    return nullptr;
}

std::int32_t Tiefe(const ZerantObject& x) noexcept
{
    std::int32_t tiefe = 0;
    const ZerantObject* o = Eltern(x);
    // Starts at the parent, so x itself is not counted; a cell's row and row group add 0.
    for (std::int32_t i = 0; o && i < kAufwaerts; ++i) {
        tiefe += IstEbene(*o);
        o = Eltern(*o);
    }
    return tiefe;
}

std::vector<const DokumentElement*> Kinder(const ZerantObject& x)
{
    std::vector<const DokumentElement*> kinder;
    if (const auto* list = AlsTyp<List>(x))
        HaengeAn(kinder, list->ListItems());
    else if (const auto* item = AlsTyp<ListItem>(x))
        HaengeAn(kinder, item->Blocks());
    else if (const auto* cell = AlsTyp<TableCell>(x))
        HaengeAn(kinder, cell->Blocks());
    else if (const auto* table = AlsTyp<Table>(x))
        HaengeAn(kinder, table->RowGroups());
    else if (const auto* gruppe = AlsTyp<TableRowGroup>(x))
        HaengeAn(kinder, gruppe->Rows());
    else if (const auto* row = AlsTyp<TableRow>(x))
        HaengeAn(kinder, row->Cells());
    return kinder;
}

std::int32_t Hoehe(const DokumentElement& x, std::int32_t tiefe)
{
    // Anything past kTiefe already fails the caller's comparison, so the descent ends here and the
    // recursion stays bounded.
    if (tiefe > kTiefe)
        return tiefe;
    // Row groups and rows are no level of their own, but their cells are: a
    // filled row must count as deep as the same cells added one by one.
    const bool ebene = x.IstEbene();
    // A row at level 3 with one cell holding a paragraph: the row starts at 2, the cell takes 3,
    // the paragraph 4, so the result is 4.
    std::int32_t hoehe = ebene ? tiefe : tiefe - 1;
    for (const DokumentElement* c : Kinder(x))
        hoehe = std::max(hoehe, Hoehe(*c, ebene ? tiefe + 1 : tiefe));
    return hoehe;
}

bool IstVorfahr(const ZerantObject& a, const ZerantObject& b) noexcept
{
    const ZerantObject* o = &b;
    for (std::int32_t i = 0; o && i <= kAufwaerts; ++i) {
        if (o == &a)
            return true;
        o = Eltern(*o);
    }
    return false;
}

}

namespace Detail {

FlowDocument* PruefeEinfuegen(DokumentElement& besitzer, DokumentElement& element, std::int32_t index,
    std::size_t anzahl, bool hatEltern)
{
    besitzer.PruefeZugriff();
    element.PruefeZugriff();
    if (index < 0 || static_cast<std::size_t>(index) > anzahl)
        throw ArgumentOutOfRangeException("index");
    if (hatEltern)
        throw InvalidOperationException("Das Element gehört schon einem anderen Besitzer.");
    // The owner and its ancestors in one walk: the cycle, the depth and the
    // document, where a long mail's insertions would walk three times.
    bool vorfahr = false;
    std::int32_t ebenen = 0;
    FlowDocument* dokument = nullptr;
    DokumentElement* o = &besitzer;
    for (std::int32_t i = 0; o && i <= Dokumente::kAufwaerts; ++i) {
        // The walk begins at the owner, so putting an element into its own collection counts as a
        // cycle too.
        vorfahr = vorfahr || o == &element;
        if (o->IstEbene())
            ++ebenen;
        else if (o->m_art == DokumentElement::Art::Dokument && !dokument)
            dokument = static_cast<FlowDocument*>(o);
        o = o->m_eltern;
    }
    if (vorfahr)
        throw InvalidOperationException("Ein Element kann nicht sich selbst oder einen Vorfahren enthalten.");
    // Hoehe counts the element as level 1, so the sum is the deepest absolute level: under 62
    // levels, a list with one item holding a paragraph reaches 65 and is refused.
    if (ebenen + Dokumente::Hoehe(element, 1) > Dokumente::kTiefe)
        throw InvalidOperationException(
            fmt::format("Das Dokument wäre tiefer als {} Ebenen verschachtelt.", Dokumente::kTiefe));
    if (anzahl >= DokumentSammlung<Block>::kHoechstens)
        throw InvalidOperationException(fmt::format("Mehr als {} Elemente.", DokumentSammlung<Block>::kHoechstens));
    return dokument;
}

// Clear comes this way, since it has made no walk; Insert passes the document PruefeEinfuegen
// already found to the overload below.
void MeldeSammlung(const ZerantObject& besitzer)
{
    MeldeSammlung(Dokumente::Dokument(besitzer));
}

void MeldeSammlung(FlowDocument* dokument)
{
    if (dokument)
        dokument->Melde();
}

}

}
