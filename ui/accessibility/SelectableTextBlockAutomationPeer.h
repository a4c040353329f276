/*
 * Lets accessibility clients read positions in a text block and set its selection, with the block
 * as the only holder of that state.
 */
#pragma once
// The peer of selectable text: its text's length, selection, caret and
// character bounds.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class SelectableTextBlock;
}

namespace Zerant::UI::Automation {

class SelectableTextBlockAutomationPeer final : public UIElementAutomationPeer, public Provider::ITextProvider {
public:
    explicit SelectableTextBlockAutomationPeer(SelectableTextBlock& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;

    std::int32_t TextLength() const override;
    // The lower end, whichever way the selection runs.
    std::int32_t SelectionStart() const override;
    std::int32_t SelectionLength() const override;
    std::int32_t CaretIndex() const override;
    void Select(std::int32_t start, std::int32_t length) override;
    Graphics::Rect GetCharacterBounds(std::int32_t index) override;

private:
    // Not owned; the block must outlive any call made through this peer.
    SelectableTextBlock& m_block;
};

}
