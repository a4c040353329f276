/*
 * Builds the records that describe one collection change and renders them as text. The factories
 * wrap the single item in a shared constant list and fill in just the lists and indexes their kind
 * needs, leaving the others at their defaults. Replace and Move start from an Add record and
 * adjust it.
 */
#include "ui/core/Sammlungsaenderung.h"

#include "base/RecordText.h"

namespace Zerant::UI {

namespace {

Sammlungsaenderung::Liste Eins(Objekt element)
{
    return std::make_shared<const std::vector<Objekt>>(1, std::move(element));
}

// A missing list gives empty text, while a present but empty one gives "[]".
std::string Text(const Sammlungsaenderung::Liste& liste)
{
    if (!liste)
        return {};
    std::string text = "[";
    for (std::size_t i = 0; i < liste->size(); ++i)
        text += (i ? ", " : "") + (*liste)[i].ToString();
    return text + "]";
}

}

std::string Sammlungsaenderung::ToString() const
{
    // The names must stay in the order of Aenderungsart's values; the remainder keeps an unknown
    // value inside the table.
    static constexpr const char* kArten[] = {"Add", "Remove", "Replace", "Move", "Reset"};
    return RecordText("Sammlungsaenderung")
        .FeldText("Art", kArten[static_cast<std::uint8_t>(Art) % 5])
        .FeldText("NeueElemente", Text(NeueElemente))
        .FeldText("AlteElemente", Text(AlteElemente))
        .Feld("NeuerIndex", NeuerIndex)
        .Feld("AlterIndex", AlterIndex)
        .Str();
}

Sammlungsaenderung Sammlungsaenderung::Hinzu(Objekt element, std::int32_t index)
{
    Sammlungsaenderung r;
    r.Art = Aenderungsart::Add;
    r.NeueElemente = Eins(std::move(element));
    r.NeuerIndex = index;
    return r;
}

Sammlungsaenderung Sammlungsaenderung::Weg(Objekt element, std::int32_t index)
{
    Sammlungsaenderung r;
    r.Art = Aenderungsart::Remove;
    r.AlteElemente = Eins(std::move(element));
    r.AlterIndex = index;
    return r;
}

// Both indexes are the same, since the item is exchanged in place.
Sammlungsaenderung Sammlungsaenderung::Ersetzt(Objekt neu, Objekt alt, std::int32_t index)
{
    Sammlungsaenderung r = Hinzu(std::move(neu), index);
    r.Art = Aenderungsart::Replace;
    r.AlteElemente = Eins(std::move(alt));
    r.AlterIndex = index;
    return r;
}

Sammlungsaenderung Sammlungsaenderung::Verschoben(Objekt element, std::int32_t neu, std::int32_t alt)
{
    Sammlungsaenderung r = Hinzu(std::move(element), neu);
    r.Art = Aenderungsart::Move;
    // The moved item appears only in NeueElemente; AlteElemente stays unset.
    r.AlterIndex = alt;
    return r;
}

const Sammlungsaenderung& Sammlungsaenderung::Zurueckgesetzt()
{
    // A reset carries no items, so one constant record serves every caller and the returned
    // reference stays valid.
    static const Sammlungsaenderung r{};
    return r;
}

}
