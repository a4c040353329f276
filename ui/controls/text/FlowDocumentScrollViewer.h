#pragma once
// The reading pane's document control: its template puts a DokumentAnsicht
// under a zoom transform inside a vertical scroll viewer that reflows the
// document to its width. Control with 0, plus or minus, or with the wheel,
// zooms in steps of ZoomIncrement between MinZoom and MaxZoom.

#include "ui/controls/text/FlowDocument.h"
#include "ui/framework/styling/Control.h"

#include <memory>

namespace Zerant::UI {

class DokumentAnsicht;
class LayoutTransformControl;
class VorlagenKontext;

class FlowDocumentScrollViewer : public Control {
    ZERANT_TYP(FlowDocumentScrollViewer, Control)

    FlowDocumentScrollViewer();

    static const ZerantProperty<std::shared_ptr<FlowDocument>>& DocumentProperty();
    // Not finite: 1; else clamped to MinZoom .. MaxZoom, to MinZoom when
    // that is the larger.
    static const ZerantProperty<double>& ZoomProperty();
    // Finite, 0.1 to 10.
    static const ZerantProperty<double>& MinZoomProperty();
    static const ZerantProperty<double>& MaxZoomProperty();
    // Finite, above 1 and at most 4.
    static const ZerantProperty<double>& ZoomIncrementProperty();

    std::shared_ptr<FlowDocument> Document() const { return GetValue(DocumentProperty()); }
    void SetDocument(std::shared_ptr<FlowDocument> value) { SetValue(DocumentProperty(), std::move(value)); }
    double Zoom() const { return GetValue(ZoomProperty()); }
    void SetZoom(double value) { SetValue(ZoomProperty(), value); }
    double MinZoom() const { return GetValue(MinZoomProperty()); }
    void SetMinZoom(double value) { SetValue(MinZoomProperty(), value); }
    double MaxZoom() const { return GetValue(MaxZoomProperty()); }
    void SetMaxZoom(double value) { SetValue(MaxZoomProperty(), value); }
    double ZoomIncrement() const { return GetValue(ZoomIncrementProperty()); }
    void SetZoomIncrement(double value) { SetValue(ZoomIncrementProperty(), value); }

    void IncreaseZoom() { SetZoom(Zoom() * ZoomIncrement()); }
    void DecreaseZoom() { SetZoom(Zoom() / ZoomIncrement()); }

    // The view inside the current template, or none.
    std::shared_ptr<DokumentAnsicht> Ansicht() const { return m_ansicht.lock(); }

    // The default template. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Aufbau(FlowDocumentScrollViewer& viewer, VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    void Uebernimm();

    std::weak_ptr<DokumentAnsicht> m_ansicht;
    std::weak_ptr<LayoutTransformControl> m_transform;
};

}
