#pragma once
// The change record of a collection: what an observable list, an item
// collection and everyone following them pass on.

#include "ui/core/Objekt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

enum class Aenderungsart : std::uint8_t { Add = 0, Remove = 1, Replace = 2, Move = 3, Reset = 4 };

struct Sammlungsaenderung {
    using Liste = std::shared_ptr<const std::vector<Objekt>>;

    Aenderungsart Art = Aenderungsart::Reset;
    // The added, replacing or moved items; absent for Remove and Reset.
    Liste NeueElemente;
    // The removed or replaced items; absent otherwise.
    Liste AlteElemente;
    // -1 when not given.
    std::int32_t NeuerIndex = -1;
    std::int32_t AlterIndex = -1;

    bool operator==(const Sammlungsaenderung&) const = default;
    std::string ToString() const;

    static Sammlungsaenderung Hinzu(Objekt element, std::int32_t index);
    static Sammlungsaenderung Weg(Objekt element, std::int32_t index);
    static Sammlungsaenderung Ersetzt(Objekt neu, Objekt alt, std::int32_t index);
    static Sammlungsaenderung Verschoben(Objekt element, std::int32_t neu, std::int32_t alt);
    // One shared record for every reset.
    static const Sammlungsaenderung& Zurueckgesetzt();
};

}
