/*
 * Presents a read-only document view to assistive technology as multi-line text with neither caret
 * nor selection. Text queries run through m_text, which calls back into Modell for the content and
 * gets the view itself as the drawing surface, so length and character rectangles rest on the same
 * cached model.
 */
#include "ui/accessibility/DokumentAnsichtAutomationPeer.h"

#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/FlowDocument.h"

namespace Zerant::UI::Automation {

// Both callbacks run only when m_text is queried, so the model is built on first use and not
// during construction.
DokumentAnsichtAutomationPeer::DokumentAnsichtAutomationPeer(DokumentAnsicht& owner)
    : UIElementAutomationPeer(owner)
    , m_ansicht(owner)
    , m_text(
          owner, [this]() -> const RichTextModell& { return Modell(); },
          [&owner]() -> const DokumentAnsicht* { return &owner; })
{
}

DokumentAnsichtAutomationPeer::~DokumentAnsichtAutomationPeer() = default;

AutomationRolle DokumentAnsichtAutomationPeer::GetRolle() const
{
    return AutomationRolle::Text;
}

AutomationZustand DokumentAnsichtAutomationPeer::GetZustand() const
{
    return UIElementAutomationPeer::GetZustand() | AutomationZustand::Mehrzeilig;
}

Provider::IProvider* DokumentAnsichtAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Text)
        return static_cast<Provider::ITextProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

const RichTextModell& DokumentAnsichtAutomationPeer::Modell() const
{
    const std::shared_ptr<FlowDocument> dokument = m_ansicht.Document();
    // With no document the count is -1, which equals the initial cache values, so m_gebaut alone
    // forces the first build.
    const std::int32_t aenderungen = dokument ? dokument->Aenderungen() : -1;
    // A weak pointer: an address freed and reused must not pass for the same document.
    const bool gleich = m_gebaut && dokument == m_dokument.lock() && aenderungen == m_aenderungen;
    if (!gleich) {
        m_modell = RichTextModell::Aus(dokument.get());
        m_dokument = dokument;
        m_aenderungen = aenderungen;
        m_gebaut = true;
        ++m_aufbauten;
    }
    // The reference is to the cache member itself, so a later rebuild replaces the content under a
    // caller that still holds it.
    return m_modell;
}

std::int32_t DokumentAnsichtAutomationPeer::TextLength() const
{
    return Modell().Laenge();
}

std::int32_t DokumentAnsichtAutomationPeer::SelectionStart() const
{
    return 0;
}

std::int32_t DokumentAnsichtAutomationPeer::SelectionLength() const
{
    return 0;
}

std::int32_t DokumentAnsichtAutomationPeer::CaretIndex() const
{
    return 0;
}

void DokumentAnsichtAutomationPeer::Select(std::int32_t, std::int32_t) {}

Graphics::Rect DokumentAnsichtAutomationPeer::GetCharacterBounds(std::int32_t index)
{
    return m_text.Zeichen(index);
}

}
