/*
 * Shows a FlowDocument by laying it out once and reusing the result until the document, its change
 * count, the width or the writing direction changes. Measuring makes the layout and hosts its
 * embedded elements as visual children; arranging places them and rendering draws the rest. A
 * change in the document only invalidates the view, and the next measure notices the new count.
 */
#include "ui/controls/text/DokumentAnsicht.h"

#include "ui/accessibility/DokumentAnsichtAutomationPeer.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/graphics/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

DokumentAnsicht::DokumentAnsicht()
    : m_fuerBreite(std::numeric_limits<double>::quiet_NaN())
{
    // Called for its side effect, so that the property is registered by the time a view exists.
    DocumentProperty();
    Automation().SetRolle(AutomationRolle::Gruppe);
}

DokumentAnsicht::~DokumentAnsicht()
{
    // The handler holds a bare this, so it must be removed from a document that outlives the view.
    // A document already gone leaves nothing to remove.
    if (auto alt = m_abonniert.lock())
        alt->Geaendert().Remove(m_abo);
}

const ZerantProperty<std::shared_ptr<FlowDocument>>& DokumentAnsicht::DocumentProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlowDocument>>::Register<DokumentAnsicht>("Document",
        {.Changed = [](ZerantObject& o, const auto& alt, const auto& neu) {
            static_cast<DokumentAnsicht&>(o).DokumentGewechselt(alt, neu);
        }});
    return p;
}

std::unique_ptr<AutomationPeer> DokumentAnsicht::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::DokumentAnsichtAutomationPeer>(*this);
}

void DokumentAnsicht::VerwirfSatz()
{
    // The count and width go with the layout, so no key is left describing a result that no longer
    // exists.
    m_satz.reset();
    m_fuerAenderungen = -1;
    m_fuerBreite = std::numeric_limits<double>::quiet_NaN();
}

void DokumentAnsicht::DokumentGewechselt(
    const std::shared_ptr<FlowDocument>& alt, const std::shared_ptr<FlowDocument>& neu)
{
    // m_abo holds a single subscription, so the old one is removed before the new one overwrites
    // it.
    if (alt)
        alt->Geaendert().Remove(m_abo);
    m_abonniert.reset();
    if (neu) {
        m_abo = neu->Geaendert().Add([this](FlowDocument&) {
            InvalidateMeasure();
            InvalidateVisual();
        });
        m_abonniert = neu;
    }
    VerwirfSatz();
    InvalidateMeasure();
    InvalidateVisual();
}

void DokumentAnsicht::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection)
{
    // The direction is not among the values MeasureOverride compares, so without this the old
    // layout would be kept.
    VerwirfSatz();
    InvalidateMeasure();
    InvalidateVisual();
}

Graphics::Size DokumentAnsicht::MeasureOverride(double width, double)
{
    const auto dokument = Document();
    if (!dokument) {
        VerwirfSatz();
        Gleiche();
        return {0, 0};
    }
    double w = width;
    // A finite offer wins over the page width. For an infinite offer, a PageWidth of 600 gives
    // 600, and a PageWidth that is not finite gives kStandardbreite.
    if (!std::isfinite(w))
        w = std::isfinite(dokument->PageWidth()) ? dokument->PageWidth() : kStandardbreite;
    if (!m_satz || m_fuerAenderungen != dokument->Aenderungen() || !TextBlock::GleicheBreite(m_fuerBreite, w)) {
        m_satz = DokumentSatz::Setze(*this, *dokument, true, w, Vorlage());
        ++s_saetze;
        m_fuerAenderungen = dokument->Aenderungen();
        m_fuerBreite = w;
        // Elements are hosted before measuring ends, so that ArrangeOverride finds them as
        // children.
        Gleiche();
        InvalidateVisual();
    }
    return {w, m_satz->Hoehe()};
}

// Brings the hosted elements in line with the current result.
void DokumentAnsicht::Gleiche()
{
    const auto enthalten = [this](const UIElement* e) {
        // Without a layout nothing counts as contained, so the loop below lets go of every hosted
        // element.
        return m_satz && std::any_of(m_satz->Eingebettete().begin(), m_satz->Eingebettete().end(),
                             [e](const SatzElement& s) { return s.Element.get() == e; });
    };
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = m_gehostet.size(); i-- > 0;) {
        if (enthalten(m_gehostet[i].get()))
            continue;
        // A copy of the pointer, since the erase drops the list's own and the element is still
        // used after it.
        const auto e = m_gehostet[i];
        m_gehostet.erase(m_gehostet.begin() + static_cast<std::ptrdiff_t>(i));
        if (e->VisualParent() == this)
            RemoveVisualChild(e.get());
    }
    if (!m_satz)
        return;
    for (const SatzElement& s : m_satz->Eingebettete()) {
        // An element that already has a parent, here or elsewhere, is left where it is.
        if (s.Element->VisualParent() != nullptr
            || std::find(m_gehostet.begin(), m_gehostet.end(), s.Element) != m_gehostet.end())
            continue;
        AddVisualChild(s.Element);
        m_gehostet.push_back(s.Element);
    }
}

Graphics::Size DokumentAnsicht::ArrangeOverride(double width, double height)
{
    // An element hosted by another parent is skipped, as that parent arranges it.
    if (m_satz)
        for (const SatzElement& s : m_satz->Eingebettete())
            if (s.Element->VisualParent() == this)
                s.Element->Arrange(s.Rechteck.X, s.Rechteck.Y, s.Rechteck.Width, s.Rechteck.Height);
    return {width, height};
}

void DokumentAnsicht::ZeichneHintergrund(Graphics::DrawingContext& kontext) const
{
    const auto dokument = Document();
    if (dokument && dokument->Background())
        kontext.DrawRectangle(dokument->Background(), nullptr, 0, 0, RenderWidth(), RenderHeight());
}

void DokumentAnsicht::OnRender(Graphics::DrawingContext& kontext)
{
    // The background comes first, or it would cover the text.
    ZeichneHintergrund(kontext);
    if (m_satz)
        m_satz->Zeichne(kontext, 0, 0, RenderWidth(), RenderHeight());
}

}
