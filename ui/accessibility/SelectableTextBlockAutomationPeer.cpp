/*
 * Answers the text pattern for a selectable text block by asking the block on each call. The
 * block's selection has two ends in either order, which the pattern wants as a start and a length.
 */
#include "ui/accessibility/SelectableTextBlockAutomationPeer.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/text/SelectableTextBlock.h"

#include <algorithm>
#include <cstdlib>

namespace Zerant::UI::Automation {

SelectableTextBlockAutomationPeer::SelectableTextBlockAutomationPeer(SelectableTextBlock& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_block(owner)
{
}

Provider::IProvider* SelectableTextBlockAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Text)
        return static_cast<Provider::ITextProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

std::int32_t SelectableTextBlockAutomationPeer::TextLength() const
{
    return static_cast<std::int32_t>(m_block.Schnappschuss().size());
}

std::int32_t SelectableTextBlockAutomationPeer::SelectionStart() const
{
    // With SelectionStart 8 and SelectionEnd 3 the pattern sees start 3, length 5 and caret 3.
    return std::min(m_block.SelectionStart(), m_block.SelectionEnd());
}

std::int32_t SelectableTextBlockAutomationPeer::SelectionLength() const
{
    return std::abs(m_block.SelectionEnd() - m_block.SelectionStart());
}

std::int32_t SelectableTextBlockAutomationPeer::CaretIndex() const
{
    // The caret is the selection's end as the block stores it, so it can lie before the other end.
    return m_block.SelectionEnd();
}

void SelectableTextBlockAutomationPeer::Select(std::int32_t start, std::int32_t length)
{
    PruefeAktiv(m_block, Aktion::Auswaehlen);
    m_block.Select(start, length);
}

Graphics::Rect SelectableTextBlockAutomationPeer::GetCharacterBounds(std::int32_t index)
{
    return m_block.ZeichenRechteck(index);
}

}
