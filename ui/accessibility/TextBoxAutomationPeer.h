#pragma once
// The peer of a text box: its text as value, its buffer's selection, caret
// and character bounds as text pattern.

#include "ui/accessibility/TextBoxBaseAutomationPeer.h"

namespace Zerant::UI {
class TextBox;
}

namespace Zerant::UI::Automation {

class TextBoxAutomationPeer final : public TextBoxBaseAutomationPeer, public Provider::ITextProvider {
public:
    explicit TextBoxAutomationPeer(TextBox& owner) noexcept;

    // Mehrzeilig while the box is multi-line.
    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    std::string Value() const override;
    // A text the box's own check refuses is left out, without a failure.
    void SetValue(std::optional<std::string_view> value) override;

    std::int32_t TextLength() const override;
    std::int32_t SelectionStart() const override;
    std::int32_t SelectionLength() const override;
    std::int32_t CaretIndex() const override;
    void Select(std::int32_t start, std::int32_t length) override;
    Graphics::Rect GetCharacterBounds(std::int32_t index) override;

private:
    TextBox& m_textBox;
};

}
