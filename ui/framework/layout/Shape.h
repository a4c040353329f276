#pragma once
// Drawn geometry with a fill and a stroke, placed in the layout box by its
// stretch rule. The pen and the geometry are built on demand and kept
// until a property they depend on changes; the ink rectangle is what the
// stroke may reach beyond the box.
//
// The dash list is the one input that may change on another thread: its
// signal only sets an atomic flag and posts the apply step to the creating
// thread's dispatcher; everything else happens there.

#include "ui/framework/layout/DoubleCollection.h"
#include "ui/framework/layout/Image.h"
#include "ui/graphics/Pen.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Zerant::UI::Graphics {
class PathGeometry;
}

namespace Zerant::UI {

class Dispatcher;

class Shape : public FrameworkElement, private DoubleCollection::Beobachter {
    ZERANT_TYP(Shape, FrameworkElement)

    using BrushZeiger = std::shared_ptr<const Graphics::Brush>;
    static const ZerantProperty<BrushZeiger>& FillProperty();
    static const ZerantProperty<BrushZeiger>& StrokeProperty();
    static const ZerantProperty<double>& StrokeThicknessProperty();
    static const ZerantProperty<double>& StrokeDashOffsetProperty();
    using StrichListe = std::shared_ptr<DoubleCollection>;
    static const ZerantProperty<StrichListe>& StrokeDashArrayProperty();
    static const ZerantProperty<Graphics::PenLineJoin>& StrokeLineJoinProperty();
    static const ZerantProperty<double>& StrokeMiterLimitProperty();
    static const ZerantProperty<Graphics::PenLineCap>& StrokeLineCapProperty();
    static const ZerantProperty<UI::Stretch>& StretchProperty();

    BrushZeiger Fill() const { return GetValue(FillProperty()); }
    void SetFill(BrushZeiger value) { SetValue(FillProperty(), std::move(value)); }
    BrushZeiger Stroke() const { return GetValue(StrokeProperty()); }
    void SetStroke(BrushZeiger value) { SetValue(StrokeProperty(), std::move(value)); }
    double StrokeThickness() const { return GetValue(StrokeThicknessProperty()); }
    void SetStrokeThickness(double value) { SetValue(StrokeThicknessProperty(), value); }
    StrichListe StrokeDashArray() const { return GetValue(StrokeDashArrayProperty()); }
    void SetStrokeDashArray(StrichListe value) { SetValue(StrokeDashArrayProperty(), std::move(value)); }
    double StrokeDashOffset() const { return GetValue(StrokeDashOffsetProperty()); }
    void SetStrokeDashOffset(double value) { SetValue(StrokeDashOffsetProperty(), value); }
    Graphics::PenLineJoin StrokeLineJoin() const { return GetValue(StrokeLineJoinProperty()); }
    void SetStrokeLineJoin(Graphics::PenLineJoin value) { SetValue(StrokeLineJoinProperty(), value); }
    double StrokeMiterLimit() const { return GetValue(StrokeMiterLimitProperty()); }
    void SetStrokeMiterLimit(double value) { SetValue(StrokeMiterLimitProperty(), value); }
    Graphics::PenLineCap StrokeLineCap() const { return GetValue(StrokeLineCapProperty()); }
    void SetStrokeLineCap(Graphics::PenLineCap value) { SetValue(StrokeLineCapProperty(), value); }
    UI::Stretch Stretch() const { return GetValue(StretchProperty()); }
    void SetStretch(UI::Stretch value) { SetValue(StretchProperty(), value); }

    // The cached pen, or none without a stroke.
    const std::shared_ptr<const Graphics::Pen>& HoleStift();
    const std::shared_ptr<const Graphics::PathGeometry>& Geometrie() const noexcept { return m_geometrie; }
    const Graphics::Rect& Tinte() const noexcept { return m_tinte; }

    // Owner thread: applies what other threads signalled; elsewhere nothing.
    void VerarbeiteFremde();

protected:
    Shape();
    ~Shape() override;
    void NachErzeugung() override;
    // Any thread: the geometry's source changed; applied on the owner thread.
    void GeometrieGeaendertAnderswo() noexcept;

    // The geometry for the final size and effective stroke thickness, or none.
    virtual std::shared_ptr<const Graphics::PathGeometry> BaueGerendert(double width, double height, double dicke) = 0;
    // The box the geometry fills: inside the layout box by half a stroke.
    bool Flaeche(double width, double height, double dicke, Graphics::Rect& rect) const;

    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double x, double y) override;
    Graphics::Rect Zeichenbereich() const override;

private:
    double WirksameDicke() const;
    void StiftGeaendert(bool tinte);
    void GeometrieGeaendert();
    void NeueTinte();
    void BeobachteListe(const StrichListe& alt, const StrichListe& neu);
    void MeldeVoll();
    void ListeGeaendert() noexcept override;
    void Stelle() noexcept;
    // Runs one pending change; a failure goes to the application first.
    template <typename F>
    void Verarbeite(F&& schritt);

    std::weak_ptr<Dispatcher> m_dispatcher;
    std::weak_ptr<ZerantObject> m_selbst;
    StrichListe m_beobachtet;
    std::vector<double> m_striche;
    std::atomic<bool> m_stiftAnderswo{false}, m_geometrieAnderswo{false}, m_gestellt{false};

    std::shared_ptr<const Graphics::Pen> m_stift;
    bool m_stiftGueltig = false;
    std::uint64_t m_stiftVersion = 0;
    std::shared_ptr<const Graphics::PathGeometry> m_geometrie;
    bool m_geometrieGueltig = false;
    std::uint64_t m_geometrieVersion = 0, m_schluesselVersion = 0;
    double m_schluesselDicke = 0, m_schluesselBreite = 0, m_schluesselHoehe = 0;
    UI::Stretch m_schluesselStretch = UI::Stretch::None;
    std::shared_ptr<const Graphics::PathGeometry> m_clip;
    Graphics::Rect m_tinte{};
};

class Ellipse : public Shape {
    ZERANT_TYP(Ellipse, Shape)

    Ellipse();

protected:
    std::shared_ptr<const Graphics::PathGeometry> BaueGerendert(double width, double height, double dicke) override;
};

}
