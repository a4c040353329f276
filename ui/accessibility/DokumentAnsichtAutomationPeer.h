#pragma once
// The peer of the read-only document view: the document's text as text
// pattern, read through DokumentText over a model it builds from the
// document and builds again only after the document or its content changed.

#include "ui/accessibility/DokumentText.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/text/RichTextModell.h"

#include <memory>

namespace Zerant::UI {
class DokumentAnsicht;
class FlowDocument;
}

namespace Zerant::UI::Automation {

class DokumentAnsichtAutomationPeer final : public UIElementAutomationPeer, public Provider::ITextProvider {
public:
    explicit DokumentAnsichtAutomationPeer(DokumentAnsicht& owner);
    ~DokumentAnsichtAutomationPeer() override;

    AutomationRolle GetRolle() const override;
    AutomationZustand GetZustand() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;
    const DokumentText& Dokument() const noexcept { return m_text; }

    // The model of the view's current document.
    const RichTextModell& Modell() const;
    // Models built so far, to show the cache at work.
    std::int32_t Aufbauten() const noexcept { return m_aufbauten; }

    std::int32_t TextLength() const override;
    std::int32_t SelectionStart() const override;
    std::int32_t SelectionLength() const override;
    std::int32_t CaretIndex() const override;
    void Select(std::int32_t start, std::int32_t length) override;
    Graphics::Rect GetCharacterBounds(std::int32_t index) override;

private:
    DokumentAnsicht& m_ansicht;
    // The cache behind Modell.
    mutable RichTextModell m_modell;
    mutable std::weak_ptr<FlowDocument> m_dokument;
    mutable bool m_gebaut = false;
    mutable std::int32_t m_aenderungen = -1;
    mutable std::int32_t m_aufbauten = 0;
    DokumentText m_text;
};

}
