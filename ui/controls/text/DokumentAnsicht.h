#pragma once
// The bare read-only view of a flow document: typesets it for its width in
// measure, and only when the document's change counter or the width differs
// from the cached result; draws it and hosts the elements of its
// BlockUIContainers as visual children. Subclasses read the current result.

#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class DokumentAnsicht : public FrameworkElement {
    ZERANT_TYP(DokumentAnsicht, FrameworkElement)

    // The width when neither the space nor the document gives one.
    static constexpr double kStandardbreite = 600;

    DokumentAnsicht();
    ~DokumentAnsicht() override;

    static const ZerantProperty<std::shared_ptr<FlowDocument>>& DocumentProperty();
    std::shared_ptr<FlowDocument> Document() const { return GetValue(DocumentProperty()); }
    void SetDocument(std::shared_ptr<FlowDocument> value) { SetValue(DocumentProperty(), std::move(value)); }

    // The cached typesetting, or none.
    const std::shared_ptr<const DokumentSatz>& Satz() const noexcept { return m_satz; }
    const std::vector<std::shared_ptr<UIElement>>& Gehostet() const noexcept { return m_gehostet; }
    // Typesettings made by all views so far.
    static std::int64_t Saetze() noexcept { return s_saetze; }

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool BleibtUngespiegelt() const override { return true; }
    void SchreibrichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu) override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;
    // Asked just before the document is typeset anew: a result whose
    // unchanged top-level blocks may be taken over, or none. Only a subclass
    // that knows every change since replaced whole blocks may give one.
    virtual const DokumentSatz* Vorlage() { return nullptr; }
    // The document's background over the view's size.
    void ZeichneHintergrund(Graphics::DrawingContext& kontext) const;

private:
    static inline std::int64_t s_saetze = 0;

    void DokumentGewechselt(const std::shared_ptr<FlowDocument>& alt, const std::shared_ptr<FlowDocument>& neu);
    void VerwirfSatz();
    void Gleiche();

    std::shared_ptr<const DokumentSatz> m_satz;
    std::int64_t m_fuerAenderungen = -1;
    double m_fuerBreite;
    std::vector<std::shared_ptr<UIElement>> m_gehostet;
    std::weak_ptr<FlowDocument> m_abonniert;
    EreignisToken m_abo{};
};

}
