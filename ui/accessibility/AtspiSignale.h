#pragma once
// The AT-SPI2 event signals that one batch of snapshot events stands for.
// The snapshot before the batch, when known, lets the signals name what a
// caching client must change: the removed child at its old parent and
// index, each added child at its index, and an old value's deletion before
// the new one's insertion.

#include "ui/accessibility/BarriereEreignis.h"
#include "ui/accessibility/BarriereStand.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {

struct AtspiSignal {
    std::string_view Schnittstelle;
    std::string_view Mitglied;
    std::string_view Detail;
    // UTF-8 as the snapshot holds it; made valid on the wire.
    std::optional<std::string> Wert;
    std::int32_t Quelle = 0;
    std::int32_t Detail1 = 0;
    // For ChildrenChanged: the id of the child to reference (0: the source).
    std::int32_t Detail2 = 0;

    bool operator==(const AtspiSignal&) const = default;
};

class AtspiSignale {
public:
    AtspiSignale() = delete;

    static constexpr std::string_view kObjekt = "org.a11y.atspi.Event.Object";
    static constexpr std::string_view kFokus = "org.a11y.atspi.Event.Focus";

    // Appends the signals of the batch, in order. alt is the snapshot the
    // client last saw of this window, or none.
    static void Uebersetze(std::span<const BarriereEreignis> ereignisse, const BarriereStand* alt,
        const BarriereStand& neu, std::vector<AtspiSignal>& liste);

    // The number of code points of a UTF-8 text as the toolkit counts
    // UTF-16 units (a lone surrogate counts one).
    static std::int32_t Codepunkte(std::string_view utf8);

private:
    static void Eines(const BarriereEreignis& e, const BarriereStand* alt, const BarriereStand& neu,
        std::vector<AtspiSignal>& liste);
    static void Kinderwechsel(std::int32_t id, const BarriereStand* alt, const BarriereStand& neu,
        std::vector<AtspiSignal>& liste);
    static void Eigenschaften(const BarriereEreignis& e, const BarriereStand* alt, const BarriereKnoten& k,
        std::vector<AtspiSignal>& liste);
};

}
