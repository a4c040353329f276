#pragma once
// What the peers of the text box and the password box share: read-only
// while the box is or while it is disabled, the placeholder as help text,
// and the checks before automation writes a value.

#include "ui/accessibility/UIElementAutomationPeer.h"

#include <optional>
#include <string_view>

namespace Zerant::UI {
class TextBoxBase;
}

namespace Zerant::UI::Automation {

class TextBoxBaseAutomationPeer : public UIElementAutomationPeer, public Provider::IValueProvider {
public:
    explicit TextBoxBaseAutomationPeer(TextBoxBase& owner) noexcept;

    // The stored help text, else the placeholder.
    std::string GetHelpText() const override;
    bool IsReadOnly() const override;

protected:
    // The value as UTF-16 when the box takes it; none when its own check
    // refuses it (no failure). Throws the shared refusals.
    std::optional<std::u16string> Annehmbar(std::optional<std::string_view> value) const;
    TextBoxBase& Box() const noexcept { return m_box; }

private:
    TextBoxBase& m_box;
};

}
