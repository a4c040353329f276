/*
 * Lays out, paints and hit-tests a filled and stroked outline, with Ellipse as the concrete one.
 * Property callbacks drop the cached pen or geometry and ask for a new paint or measure;
 * ArrangeOverride rebuilds the geometry through BaueGerendert, while OnRender and HitTestCore
 * fetch the pen through HoleStift. Each cache has a version counter, so a change that arrives
 * during a build leaves the result marked stale. Signals from other threads are applied by
 * VerarbeiteFremde, which MeasureOverride also runs first.
 */
#include "ui/framework/layout/Shape.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/PathGeometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace Zerant::UI {

namespace {

// The cast is unchecked, so the object must be a Shape; the callers here are callbacks of
// properties registered for Shape.
Shape& AlsForm(ZerantObject& o)
{
    return static_cast<Shape&>(o);
}

bool Endlich(const Graphics::Rect& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

}

const ZerantProperty<Shape::BrushZeiger>& Shape::FillProperty()
{
    // The brush for the fill is part of neither the pen nor the geometry, so both caches stay and
    // a repaint is enough.
    static const auto& p = ZerantProperty<BrushZeiger>::Register<Shape>(
        "Fill", {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).InvalidateVisual(); }});
    return p;
}

const ZerantProperty<Shape::BrushZeiger>& Shape::StrokeProperty()
{
    static const auto& p = ZerantProperty<BrushZeiger>::Register<Shape>("Stroke",
        {.Changed = [](ZerantObject& o, const BrushZeiger& alt, const BrushZeiger& neu) {
            // Only switching between none and a brush changes the measured size.
            AlsForm(o).StiftGeaendert(!alt == !neu);
            // With a thickness of 4, going from no brush to a brush raises the effective thickness
            // from 0 to 4. The ink is then left to ArrangeOverride, hence the false passed above
            // in this case.
            if (!alt != !neu)
                AlsForm(o).InvalidateMeasure();
        }});
    return p;
}

const ZerantProperty<double>& Shape::StrokeThicknessProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Shape>("StrokeThickness",
        {.DefaultValue = 1,
            .Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    // No new ink yet: the geometry still has the inset of the old thickness, and
                    // ArrangeOverride computes the ink once it is rebuilt.
                    AlsForm(o).StiftGeaendert(false);
                    AlsForm(o).InvalidateMeasure();
                },
            .Validate = [](const double& v) { return std::isfinite(v) && v >= 0 && v <= 10000; }});
    return p;
}

const ZerantProperty<double>& Shape::StrokeDashOffsetProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Shape>("StrokeDashOffset",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).StiftGeaendert(true); },
            .Validate = [](const double& v) { return std::isfinite(v); }});
    return p;
}

const ZerantProperty<Shape::StrichListe>& Shape::StrokeDashArrayProperty()
{
    static const auto& p = ZerantProperty<StrichListe>::Register<Shape>("StrokeDashArray",
        {.Changed = [](ZerantObject& o, const StrichListe& alt, const StrichListe& neu) {
            AlsForm(o).BeobachteListe(alt, neu);
            AlsForm(o).StiftGeaendert(true);
        }});
    return p;
}

const ZerantProperty<Graphics::PenLineJoin>& Shape::StrokeLineJoinProperty()
{
    static const auto& p = ZerantProperty<Graphics::PenLineJoin>::Register<Shape>("StrokeLineJoin",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).StiftGeaendert(true); },
            .Validate = [](const Graphics::PenLineJoin& v) { return v >= Graphics::PenLineJoin::Miter && v <= Graphics::PenLineJoin::Round; }});
    return p;
}

const ZerantProperty<double>& Shape::StrokeMiterLimitProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Shape>("StrokeMiterLimit",
        {.DefaultValue = 10,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).StiftGeaendert(true); },
            .Validate = [](const double& v) { return std::isfinite(v) && v >= 1; }});
    return p;
}

const ZerantProperty<Graphics::PenLineCap>& Shape::StrokeLineCapProperty()
{
    static const auto& p = ZerantProperty<Graphics::PenLineCap>::Register<Shape>("StrokeLineCap",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).StiftGeaendert(true); },
            .Validate = [](const Graphics::PenLineCap& v) { return v >= Graphics::PenLineCap::Flat && v <= Graphics::PenLineCap::Round; }});
    return p;
}

const ZerantProperty<Stretch>& Shape::StretchProperty()
{
    static const auto& p = [] () -> const ZerantProperty<UI::Stretch>& {
        auto& e = ZerantProperty<UI::Stretch>::Register<Shape>("Stretch",
            {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsForm(o).GeometrieGeaendert(); },
                .Validate = [](const UI::Stretch& v) { return static_cast<std::uint8_t>(v) <= 3; }});
        // Done inside the same one-time initialization, so no caller of StretchProperty() can see
        // the property before Ellipse has its own default.
        e.OverrideMetadata(&Ellipse::kTyp, UI::Stretch::Fill);
        return e;
    }();
    return p;
}

Shape::Shape()
{
    // Each getter registers its property on its first call; calling them all here means they are
    // registered once any shape exists, even if no accessor was used.
    FillProperty();
    StrokeProperty();
    StrokeThicknessProperty();
    StrokeDashOffsetProperty();
    StrokeDashArrayProperty();
    StrokeLineJoinProperty();
    StrokeMiterLimitProperty();
    StrokeLineCapProperty();
    StretchProperty();
    Automation().SetRolle(AutomationRolle::Bild);
    m_dispatcher = Dispatcher::Aktuell();
}

Shape::~Shape()
{
    // The list is shared and may outlive this shape, so it must drop its observer before the
    // members go.
    if (m_beobachtet)
        m_beobachtet->Vergiss(*this);
}

// weak_from_this() would be empty in the constructor, where no shared_ptr owns the object yet, so
// the reference is taken in this later step.
void Shape::NachErzeugung()
{
    FrameworkElement::NachErzeugung();
    // Set once before any list can signal, so other threads only read it.
    m_selbst = weak_from_this();
}

void Shape::BeobachteListe(const StrichListe& alt, const StrichListe& neu)
{
    // A full list refused this shape and left m_beobachtet empty; in that case there is nothing to
    // withdraw.
    if (alt && alt == m_beobachtet)
        alt->Vergiss(*this);
    m_beobachtet.reset();
    if (!neu)
        return;
    // A refusal is reported but the list stays in use: HoleStift still reads its values, only
    // later changes inside it go unnoticed.
    if (neu->Beobachte(*this))
        m_beobachtet = neu;
    else
        MeldeVoll();
}

void Shape::MeldeVoll()
{
    Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
        "Die Liste wird schon von {} Elementen beobachtet; diese Form folgt ihren Änderungen nicht.",
        DoubleCollection::kBeobachtergrenze))));
}

void Shape::ListeGeaendert() noexcept
{
    // Must be set before Stelle(), which returns at once when a step is already pending and relies
    // on that step finding the flag.
    m_stiftAnderswo.store(true);
    Stelle();
}

void Shape::GeometrieGeaendertAnderswo() noexcept
{
    m_geometrieAnderswo.store(true);
    Stelle();
}

void Shape::Stelle() noexcept
{
    // Merges bursts: ten signals before the step runs lead to one post.
    if (m_gestellt.exchange(true))
        return;
    // Without a dispatcher the next measure still applies the change.
    bool gestellt = false;
    if (const std::shared_ptr<Dispatcher> d = m_dispatcher.lock()) {
        try {
            // Captures only a weak reference, so a queued step neither keeps the shape alive nor
            // touches one already destroyed.
            gestellt = d->PostKontext([selbst = m_selbst] {
                if (const std::shared_ptr<ZerantObject> s = selbst.lock())
                    static_cast<Shape&>(*s).VerarbeiteFremde();
            });
        } catch (const std::exception&) {
            // Out of memory, or a handler of the full queue's report threw:
            // as without a dispatcher, the next measure applies the change.
        }
    }
    // Reopens posting so that the next signal tries again; the change flags stay set for the next
    // measure.
    if (!gestellt)
        m_gestellt.store(false);
}

template <typename F>
void Shape::Verarbeite(F&& schritt)
{
    try {
        schritt();
    } catch (...) {
        // When Melde returns true the exception ends here, so after a failed pen step the geometry
        // step still runs. Otherwise it leaves VerarbeiteFremde with the geometry flag still set.
        if (!Anwendung::Melde(std::current_exception()))
            throw;
    }
}

void Shape::VerarbeiteFremde()
{
    if (Besitzer() != AktuelleThreadId())
        return;
    // Cleared before the change flags are taken: a signal arriving from here on posts again, at
    // worst for nothing. In the reverse order, one arriving in between would find a post
    // apparently pending and get no step.
    m_gestellt.store(false);
    if (m_stiftAnderswo.exchange(false))
        Verarbeite([this] { StiftGeaendert(true); });
    if (m_geometrieAnderswo.exchange(false))
        Verarbeite([this] { GeometrieGeaendert(); });
}

double Shape::WirksameDicke() const
{
    // A thickness without a brush counts as 0, so it takes no room in layout and does not inset
    // the geometry.
    return Stroke() ? StrokeThickness() : 0;
}

void Shape::StiftGeaendert(bool tinte)
{
    m_stiftGueltig = false;
    m_stift.reset();
    ++m_stiftVersion;
    InvalidateVisual();
    // Callers pass true where the layout stays as it is and no new arrange is requested to refresh
    // the ink.
    if (tinte)
        NeueTinte();
}

void Shape::GeometrieGeaendert()
{
    m_geometrieGueltig = false;
    // Until the next arrange there is no geometry, so OnRender draws nothing and HitTestCore
    // misses.
    m_geometrie.reset();
    ++m_geometrieVersion;
    InvalidateMeasure();
    InvalidateVisual();
}

const std::shared_ptr<const Graphics::Pen>& Shape::HoleStift()
{
    if (m_stiftGueltig)
        return m_stift;
    // Read before the properties. If it is 7 here and a report handler below sets the thickness,
    // the counter becomes 8 and the pen is not kept as valid.
    const std::uint64_t version = m_stiftVersion;
    const BrushZeiger pinsel = Stroke();
    const double dicke = StrokeThickness();
    std::shared_ptr<const Graphics::Pen> stift;
    if (pinsel && dicke > 0) {
        m_striche.clear();
        if (const StrichListe liste = StrokeDashArray())
            liste->Kopiere(m_striche);
        const bool negativ = std::any_of(m_striche.begin(), m_striche.end(), [](double v) { return v < 0; });
        // The pen refuses what is not finite; such a list is passed over like a negative one.
        const bool unendlich = std::any_of(m_striche.begin(), m_striche.end(), [](double v) { return !std::isfinite(v); });
        // One bad entry drops the whole pattern, as in {4, -2}. Minus infinity meets both tests
        // and is reported as negative; NaN is found only by the finite test.
        if (negativ || unendlich)
            m_striche.clear();
        stift = std::make_shared<const Graphics::Pen>(
            pinsel, dicke, StrokeLineJoin(), StrokeLineCap(), StrokeMiterLimit(), m_striche, StrokeDashOffset());
        if (negativ)
            Anwendung::Melde(std::make_exception_ptr(ArgumentException("Das Strichmuster (StrokeDashArray) enthält einen "
                                                                       "negativen Wert und wird übergangen; die Kontur ist durchgezogen.")));
        else if (unendlich)
            Anwendung::Melde(std::make_exception_ptr(ArgumentException("Das Strichmuster (StrokeDashArray) enthält einen "
                                                                       "nicht endlichen Wert und wird übergangen; die Kontur ist durchgezogen.")));
    }
    // A report handler may have changed the stroke meanwhile: this pen then serves once.
    m_stift = std::move(stift);
    m_stiftGueltig = version == m_stiftVersion;
    return m_stift;
}

// For a box of 100 by 60 and a thickness of 10, Fill gives 90 by 50 at (5, 5), Uniform a square of
// 50 and UniformToFill one of 90, which runs past the bottom. The squares stay at the top left and
// are not centred. False means no geometry.
bool Shape::Flaeche(double width, double height, double dicke, Graphics::Rect& rect) const
{
    // A stroke thicker than the box leaves size 0 instead of a negative one.
    const double w = std::max(0.0, width - dicke), h = std::max(0.0, height - dicke);
    switch (Stretch()) {
    case UI::Stretch::None:
        return false;
    case UI::Stretch::Fill:
        rect = {dicke / 2, dicke / 2, w, h};
        return true;
    case UI::Stretch::Uniform:
        rect = {dicke / 2, dicke / 2, std::min(w, h), std::min(w, h)};
        return true;
    case UI::Stretch::UniformToFill:
        rect = {dicke / 2, dicke / 2, std::max(w, h), std::max(w, h)};
        return true;
    }
    return false;
}

Graphics::Size Shape::MeasureOverride(double width, double height)
{
    VerarbeiteFremde();
    const double t = WirksameDicke();
    Graphics::Size s{t, t};
    // UniformToFill asks for a square: 100 by 60 gives 100 by 100, and with one side unbounded the
    // finite one decides. The other modes ask only for the stroke thickness and fill what arrange
    // gives them.
    if (Stretch() == UI::Stretch::UniformToFill && !(std::isinf(width) && std::isinf(height))) {
        const double seite = std::isinf(width) || std::isinf(height) ? std::min(width, height) : std::max(width, height);
        s = {seite, seite};
    }
    auto sauber = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    return {sauber(s.Width), sauber(s.Height)};
}

Graphics::Size Shape::ArrangeOverride(double width, double height)
{
    const double t = WirksameDicke();
    const UI::Stretch stretch = Stretch();
    // A build that gave no geometry is cached too, and is not repeated until one of these values
    // changes.
    if (m_geometrieGueltig && m_schluesselBreite == width && m_schluesselHoehe == height && m_schluesselDicke == t &&
        m_schluesselStretch == stretch && m_schluesselVersion == m_geometrieVersion) {
        NeueTinte();
        return {width, height};
    }
    const std::uint64_t version = m_geometrieVersion;
    std::shared_ptr<const Graphics::PathGeometry> g = BaueGerendert(width, height, t);
    if (g) {
        const auto punkte = g->Points();
        const bool endlich = std::all_of(punkte.begin(), punkte.end(),
            [](const Graphics::Point& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
        // The bounds need their own test: finite points at -1e308 and 1e308 have a width that
        // overflows to infinity.
        if (!endlich || !Endlich(g->Grenzen()))
            g.reset();
    }
    m_geometrie = std::move(g);
    m_geometrieGueltig = version == m_geometrieVersion;
    m_schluesselVersion = version;
    m_schluesselBreite = width;
    m_schluesselHoehe = height;
    m_schluesselDicke = t;
    m_schluesselStretch = stretch;
    NeueTinte();
    return {width, height};
}

void Shape::NeueTinte()
{
    Graphics::Rect neu{};
    // UniformToFill has no ink of its own because OnRender clips it to the box.
    if (m_geometrie && Stretch() != UI::Stretch::UniformToFill) {
        constexpr double kWurzel2 = std::numbers::sqrt2;
        // The reach in half thicknesses, at least that of a right-angled corner. Mitered with
        // limit 10 and thickness 2, the bounds grow by 10 on each side; with another join by about
        // 1.41.
        const double f = StrokeLineJoin() == Graphics::PenLineJoin::Miter ? std::max(StrokeMiterLimit(), kWurzel2) : kWurzel2;
        const double g = WirksameDicke() / 2 * f;
        const Graphics::Rect b = m_geometrie->Grenzen();
        neu = {b.X - g, b.Y - g, b.Width + 2 * g, b.Height + 2 * g};
        if (!Endlich(neu))
            neu = {};
    }
    if (neu == m_tinte)
        return;
    // Zeichenbereich() reads m_tinte, so this call is made while it still gives the old area, and
    // the one below once it gives the new one.
    InvalidateVisual();
    m_tinte = neu;
    InvalidateVisual();
}

Graphics::Rect Shape::Zeichenbereich() const
{
    return FrameworkElement::Zeichenbereich().Union(m_tinte);
}

void Shape::OnRender(Graphics::DrawingContext& kontext)
{
    const BrushZeiger fuellung = Fill();
    const std::shared_ptr<const Graphics::Pen>& stift = HoleStift();
    if (!m_geometrie || (!fuellung && !stift))
        return;
    if (Stretch() != UI::Stretch::UniformToFill) {
        kontext.DrawGeometry(fuellung, stift, m_geometrie);
        return;
    }
    const double w = RenderWidth(), h = RenderHeight();
    // The clip is kept between paints and replaced only when the render size differs from its
    // bounds.
    if (!m_clip || m_clip->Grenzen().Width != w || m_clip->Grenzen().Height != h)
        m_clip = Graphics::PathGeometry::Rectangle(0, 0, w, h);
    kontext.PushClip(m_clip);
    kontext.DrawGeometry(fuellung, stift, m_geometrie);
    kontext.Pop();
}

bool Shape::HitTestCore(double x, double y)
{
    if (!m_geometrie)
        return false;
    // Without a fill the inside does not count, so a ring is hit only on its stroke. Testing the
    // fill first also avoids building a pen when the point is inside.
    if (Fill() && m_geometrie->Contains(x, y))
        return true;
    const std::shared_ptr<const Graphics::Pen>& stift = HoleStift();
    return stift && m_geometrie->StrokeContains(stift.get(), x, y);
}

// --- Ellipse ---

Ellipse::Ellipse() = default;

std::shared_ptr<const Graphics::PathGeometry> Ellipse::BaueGerendert(double width, double height, double dicke)
{
    Graphics::Rect r;
    if (!Flaeche(width, height, dicke, r))
        return nullptr;
    // With the box of 100 by 60 and thickness 10 the centre is (50, 30) and the radii are 45 and
    // 25, so the outer edge of the stroke just touches the box.
    return Graphics::PathGeometry::Ellipse(r.X + r.Width / 2, r.Y + r.Height / 2, r.Width / 2, r.Height / 2);
}

}
