#pragma once
// The brushes of one colour animation: two mutable solid brushes that take
// turns carrying the frame's colour (so the property system sees a new
// object each frame without a brush being made), and a mutable anchor that
// holds a fixed copy of the start colour when a run takes over from itself.

#include "ui/graphics/Brush.h"

#include <memory>

namespace Zerant::UI {

class PinselPuffer {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    PinselPuffer();

    // The next of the two alternating brushes, now of that colour.
    Pinsel Zwischen(Graphics::Color farbe);
    // The brush being shown: the next Zwischen takes the other one.
    void Meide(const Pinsel& pinsel) noexcept;
    bool Gehoert(const Pinsel& pinsel) const noexcept;
    // A start value that later frames do not change.
    Pinsel FestAnfang(const Pinsel& pinsel);
    // A target value that no one else can change.
    static Pinsel FestZiel(const Pinsel& pinsel);

private:
    std::shared_ptr<Graphics::SolidColorBrush> m_a;
    std::shared_ptr<Graphics::SolidColorBrush> m_b;
    std::shared_ptr<Graphics::SolidColorBrush> m_anker;
    bool m_naechsterB = false;
};

}
