#pragma once
// The peer of a chip's close button: named after the chip it removes.

#include "ui/accessibility/ButtonBaseAutomationPeer.h"

namespace Zerant::UI {
class Schliessknopf;
}

namespace Zerant::UI::Automation {

class SchliessknopfAutomationPeer final : public ButtonBaseAutomationPeer {
public:
    explicit SchliessknopfAutomationPeer(Schliessknopf& owner) noexcept;

    // The stored name; else "Entfernen: " and the chip's name or content.
    std::string GetName() const override;

private:
    Schliessknopf& m_knopf;
};

}
