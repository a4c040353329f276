/*
 * Shows a flow document in a bordered scroll area and lets the user zoom it with Ctrl and the
 * keyboard or the wheel. Input handlers and property setters only change properties; a change of
 * Document or Zoom ends in Uebernimm, which copies both into the view and its scaling transform.
 * The template build creates those two parts, remembers them without owning them and calls
 * Uebernimm itself, so properties may be set before or after the template exists.
 */
#include "ui/controls/text/FlowDocumentScrollViewer.h"

#include "base/Exception.h"
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/LayoutTransformControl.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Matrix.h"

#include <cmath>
#include <cstdint>

namespace Zerant::UI {

namespace {

// Shared check for both zoom limits. It does not compare them with each other; a minimum above the
// maximum is dealt with when Zoom is coerced.
bool ZoomGrenze(const double& v)
{
    return std::isfinite(v) && v >= 0.1 && v <= 10;
}


}

FlowDocumentScrollViewer::FlowDocumentScrollViewer()
{
    // The static makes the class-wide setup run once, with the first viewer; a second run would
    // register the handlers again and make each key press zoom twice.
    static const bool einmal = [] {
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            // Compares for equality, so Ctrl+Shift with a zoom key is left alone, as is a bare key
            // press.
            if (a.Handled() || a.Modifikatoren != ModifierKeys::Control)
                return;
            auto& v = static_cast<FlowDocumentScrollViewer&>(e);
            switch (a.Key) {
            case Key::D0:
            case Key::NumPad0:
                v.SetZoom(1);
                break;
            case Key::Add:
            case Key::OemPlus:
                v.IncreaseZoom();
                break;
            case Key::Subtract:
            case Key::OemMinus:
                v.DecreaseZoom();
                break;
            default:
                // Returns before SetHandled, so other Ctrl shortcuts stay available to further
                // handlers.
                return;
            }
            a.SetHandled(true);
        });
        EventManager::RegisterClassHandler<PointerWheelEventArgs>(&kTyp, PreviewPointerWheelChangedEvent(),
            [](UIElement& e, PointerWheelEventArgs& a) {
                // A wheel event without vertical movement has no zoom direction and passes on
                // untouched.
                if (a.Handled() || !Hat(a.Modifikatoren, ModifierKeys::Control) || a.RadY == 0)
                    return;
                auto& v = static_cast<FlowDocumentScrollViewer&>(e);
                // Only the sign counts: one event is one zoom step, however far the wheel was
                // turned.
                if (a.RadY > 0)
                    v.IncreaseZoom();
                else
                    v.DecreaseZoom();
                a.SetHandled(true);
            });
        return true;
    }();
    (void)einmal;
    // Calling the accessors registers the properties, so they exist by the time the first viewer
    // is built, even if nobody has touched them yet.
    DocumentProperty();
    ZoomProperty();
    MinZoomProperty();
    MaxZoomProperty();
    ZoomIncrementProperty();
}

const ZerantProperty<std::shared_ptr<FlowDocument>>& FlowDocumentScrollViewer::DocumentProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlowDocument>>::Register<FlowDocumentScrollViewer>(
        "Document", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            static_cast<FlowDocumentScrollViewer&>(o).Uebernimm();
        }});
    return p;
}

const ZerantProperty<double>& FlowDocumentScrollViewer::ZoomProperty()
{
    // Coerce brings each value into the current limits: with 0.2 and 5, 9 becomes 5 and 0.1
    // becomes 0.2. NaN and the infinities become 1 and skip the limits.
    static const auto& p = ZerantProperty<double>::Register<FlowDocumentScrollViewer>("Zoom",
        {.DefaultValue = 1.0,
            .Changed = [](ZerantObject& o, const double&, const double&) {
                static_cast<FlowDocumentScrollViewer&>(o).Uebernimm();
            },
            .Coerce = [](ZerantObject& o, const double& v) {
                if (!std::isfinite(v))
                    return 1.0;
                const auto& viewer = static_cast<const FlowDocumentScrollViewer&>(o);
                const double unten = viewer.MinZoom();
                const double oben = viewer.MaxZoom();
                // Limits set the wrong way round: the lower one wins.
                if (v <= unten || unten > oben)
                    return unten;
                // By now the limits are known to be in order and v lies above the lower one, so
                // only the upper one is left to check.
                return v > oben ? oben : v;
            }});
    return p;
}

const ZerantProperty<double>& FlowDocumentScrollViewer::MinZoomProperty()
{
    static const auto& p = ZerantProperty<double>::Register<FlowDocumentScrollViewer>(
        "MinZoom", {.DefaultValue = 0.2, .Validate = ZoomGrenze});
    return p;
}

const ZerantProperty<double>& FlowDocumentScrollViewer::MaxZoomProperty()
{
    static const auto& p = ZerantProperty<double>::Register<FlowDocumentScrollViewer>(
        "MaxZoom", {.DefaultValue = 5.0, .Validate = ZoomGrenze});
    return p;
}

const ZerantProperty<double>& FlowDocumentScrollViewer::ZoomIncrementProperty()
{
    // Must lie above 1, up to 4; as a zoom factor, 1 would change nothing.
    static const auto& p = ZerantProperty<double>::Register<FlowDocumentScrollViewer>("ZoomIncrement",
        {.DefaultValue = 1.25, .Validate = [](const double& v) { return std::isfinite(v) && v > 1 && v <= 4; }});
    return p;
}

// Nests the parts from the inside out: view, transform, scroll area, border. Only the border is
// returned; it holds the others through the child links.
std::shared_ptr<UIElement> FlowDocumentScrollViewer::Aufbau(FlowDocumentScrollViewer& viewer, VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto ansicht = Neu<DokumentAnsicht>();
    auto transform = Neu<LayoutTransformControl>();
    // The scaling sits inside the scroll area, so the scroll area measures the zoomed size of the
    // document.
    transform->SetChild(ansicht);
    auto rollbereich = k->Teil("PART_Rollbereich", Neu<ScrollViewer>());
    rollbereich->SetContent(transform);
    rollbereich->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Disabled);
    auto rahmen = Neu<Border>();
    rahmen->SetChild(rollbereich);
    // The border takes its look from the viewer's own properties, so setting them on the viewer is
    // enough.
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    // Both parts must be stored before Uebernimm, which returns early without them. It brings in a
    // document or zoom set before the template was built.
    viewer.m_ansicht = ansicht;
    viewer.m_transform = transform;
    viewer.Uebernimm();
    return rahmen;
}

// One template serves all viewers. The lambda captures nothing and gets its viewer as an argument,
// so no instance is tied to the shared object.
std::shared_ptr<const ControlTemplate> FlowDocumentScrollViewer::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<FlowDocumentScrollViewer>(
        [](FlowDocumentScrollViewer& v, VorlagenKontext& k) { return Aufbau(v, &k); });
    return vorlage;
}

// Can be called at any time and repeatedly, since it copies the current state and not a
// difference.
void FlowDocumentScrollViewer::Uebernimm()
{
    const auto ansicht = m_ansicht.lock();
    const auto transform = m_transform.lock();
    // Before the template is built, or once its parts are gone, there is nothing to update; the
    // values stay in the properties until the next build.
    if (!ansicht || !transform)
        return;
    ansicht->SetDocument(Document());
    const double zoom = Zoom();
    // The same factor on both axes keeps the proportions; 1 leaves the size unchanged.
    transform->SetLayoutTransform(Graphics::Matrix::CreateScale(zoom, zoom));
}

}
