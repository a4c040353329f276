#include "ui/controls/text/DokumentSammlung.h"

#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"

#include <algorithm>
#include <fmt/format.h>

namespace Zerant::UI {

namespace {

template <typename T>
const T* Als(const ZerantObject& x) noexcept
{
    return x.LaufzeitTyp().IstGleichOderAbgeleitet(T::kTyp) ? static_cast<const T*>(&x) : nullptr;
}

// A level of nesting: a block, a list item or a table cell.
bool IstEbene(const ZerantObject& x) noexcept
{
    const Typ& t = x.LaufzeitTyp();
    return t.IstGleichOderAbgeleitet(Block::kTyp) || t.IstGleichOderAbgeleitet(ListItem::kTyp)
        || t.IstGleichOderAbgeleitet(TableCell::kTyp);
}

void HaengeAn(std::vector<Block*>& kinder, const BlockCollection& blocks)
{
    for (const auto& b : blocks)
        kinder.push_back(b.get());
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
    if (const auto* e = Als<DokumentElement>(x))
        return e->Eltern();
    if (const auto* i = Als<Inline>(x))
        return i->Parent();
    return nullptr;
}

FlowDocument* Dokument(const ZerantObject& x) noexcept
{
    const ZerantObject* o = &x;
    for (std::int32_t i = 0; o && i <= kAufwaerts; ++i) {
        if (const auto* d = Als<FlowDocument>(*o))
            return const_cast<FlowDocument*>(d);
        o = Eltern(*o);
    }
    return nullptr;
}

std::int32_t Tiefe(const ZerantObject& x) noexcept
{
    std::int32_t tiefe = 0;
    const ZerantObject* o = Eltern(x);
    for (std::int32_t i = 0; o && i < kAufwaerts; ++i) {
        tiefe += IstEbene(*o);
        o = Eltern(*o);
    }
    return tiefe;
}

std::vector<Block*> Kinder(const ZerantObject& x)
{
    std::vector<Block*> kinder;
    if (const auto* list = Als<List>(x)) {
        for (const auto& item : list->ListItems())
            HaengeAn(kinder, item->Blocks());
    } else if (const auto* item = Als<ListItem>(x)) {
        HaengeAn(kinder, item->Blocks());
    } else if (const auto* cell = Als<TableCell>(x)) {
        HaengeAn(kinder, cell->Blocks());
    } else if (const auto* table = Als<Table>(x)) {
        for (const auto& gruppe : table->RowGroups()) {
            for (const auto& row : gruppe->Rows()) {
                for (const auto& c : row->Cells())
                    HaengeAn(kinder, c->Blocks());
            }
        }
    }
    return kinder;
}

std::int32_t Hoehe(const ZerantObject& x, std::int32_t tiefe)
{
    if (tiefe > kTiefe)
        return tiefe;
    std::int32_t hoehe = tiefe;
    for (const Block* c : Kinder(x))
        hoehe = std::max(hoehe, Hoehe(*c, tiefe + 1));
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

void PruefeEinfuegen(ZerantObject& besitzer, DokumentElement& element, std::int32_t index, std::size_t anzahl,
    bool hatEltern)
{
    besitzer.PruefeZugriff();
    element.PruefeZugriff();
    if (index < 0 || static_cast<std::size_t>(index) > anzahl)
        throw ArgumentOutOfRangeException("index");
    if (hatEltern)
        throw InvalidOperationException("Das Element gehört schon einem anderen Besitzer.");
    if (Dokumente::IstVorfahr(element, besitzer))
        throw InvalidOperationException("Ein Element kann nicht sich selbst oder einen Vorfahren enthalten.");
    if (IstEbene(besitzer) + Dokumente::Tiefe(besitzer) + Dokumente::Hoehe(element, 1) > Dokumente::kTiefe)
        throw InvalidOperationException(
            fmt::format("Das Dokument wäre tiefer als {} Ebenen verschachtelt.", Dokumente::kTiefe));
    if (anzahl >= DokumentSammlung<Block>::kHoechstens)
        throw InvalidOperationException(fmt::format("Mehr als {} Elemente.", DokumentSammlung<Block>::kHoechstens));
}

void MeldeSammlung(const ZerantObject& besitzer)
{
    if (FlowDocument* d = Dokumente::Dokument(besitzer))
        d->Melde();
}

}

}
