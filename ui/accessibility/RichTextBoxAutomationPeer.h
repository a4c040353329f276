#pragma once
// The peer of the rich-text editor: the model's text as value and text
// pattern, read through DokumentText over the editing surface.

#include "ui/accessibility/DokumentText.h"
#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class RichTextBox;
}

namespace Zerant::UI::Automation {

class RichTextBoxAutomationPeer final : public UIElementAutomationPeer,
                                        public Provider::IValueProvider,
                                        public Provider::ITextProvider {
public:
    explicit RichTextBoxAutomationPeer(RichTextBox& owner);

    AutomationRolle GetRolle() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;
    const DokumentText& Dokument() const noexcept { return m_text; }

    std::string Value() const override;
    bool IsReadOnly() const override;
    // The whole text replaced in one undo step.
    void SetValue(std::optional<std::string_view> value) override;

    std::int32_t TextLength() const override;
    std::int32_t SelectionStart() const override;
    std::int32_t SelectionLength() const override;
    std::int32_t CaretIndex() const override;
    void Select(std::int32_t start, std::int32_t length) override;
    Graphics::Rect GetCharacterBounds(std::int32_t index) override;

private:
    RichTextBox& m_box;
    DokumentText m_text;
};

}
