#pragma once
// The pointer gesture with which the text controls select: a press places
// the caret (Shift keeps the anchor) or, as part of a double or triple
// click, selects the unit its control's rule names; a drag of the captured
// pointer then extends the selection, whole units at a time where the press
// chose one, until the release.

#include "ui/controls/text/Klickfolge.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Zerant::UI {

class PointerEventArgs;
class UIElement;

class Auswahlgeste {
public:
    // A run a press selects whole: a word, a line, the whole text.
    struct Einheit {
        std::int32_t Anfang = 0;
        std::int32_t Ende = 0;
    };

    // How the gesture reaches its control's text.
    struct Regeln {
        std::function<std::int32_t(const PointerEventArgs&)> PositionBei;
        // The selection's fixed end.
        std::function<std::int32_t()> Anker;
        std::function<void(std::int32_t anker, std::int32_t caret)> Waehle;
        // The unit a press of `klicks` clicks selects around i; none places
        // the caret.
        std::function<std::optional<Einheit>(std::int32_t klicks, std::int32_t i)> EinheitBei;
    };

    // Whether a drag needs the capture or starts also when it is refused.
    enum class Fang : std::uint8_t { Noetig, Erwuenscht };

    explicit Auswahlgeste(Regeln regeln);

    // Counts the press into the click sequence and selects; its click count.
    std::int32_t Druecke(const PointerEventArgs& e);
    // Captures the pressed pointer for the element and starts the drag.
    void Fange(UIElement& element, const PointerEventArgs& e, Fang fang = Fang::Noetig);
    bool Zieht(const PointerEventArgs& e) const noexcept;
    // Extends the selection to the dragging pointer.
    void Ziehe(const PointerEventArgs& e);
    // A move of the dragging pointer that nobody handled yet: handled, and
    // the selection follows it.
    void Bewege(PointerEventArgs& e);
    // A release of the dragging pointer that nobody handled yet: handled,
    // the drag ends and the capture is given back.
    void LasseLos(UIElement& element, PointerEventArgs& e);
    // The drag ends without a release (capture or focus lost).
    void Abbrechen() noexcept { m_zieht = false; }

private:
    Regeln m_regeln;
    Klickfolge m_klickfolge;
    // Where the press's unit (or caret) began; a drag extends from it.
    std::int32_t m_einheitAnfang = 0;
    bool m_zieht = false;
    std::uint32_t m_zeiger = 0;
};

}
