/*
 * Scrolls one content element inside a clipped viewport, driven by the wheel, the bars, touch
 * panning with inertia, and requests to bring an element into view. Each of these ends in
 * ScrolleZu, which clamps against the extent and viewport of the last arrange, then either
 * invalidates arrange or hands the offset to a VirtualizingStackPanel, which keeps its own.
 * ArrangeOverride settles viewport, extent and offset in that order, places the bars and reports
 * the differences. Touch state runs from Gedrueckt through Bewegt to Losgelassen, which may start
 * the glide that Takt carries on.
 */
#include "ui/framework/layout/ScrollViewer.h"

#include "base/Bereinigung.h"
#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/Gesten.h"
#include "ui/framework/layout/Einzelkind.h"
#include "ui/graphics/PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Bounds the walks up the parent chain, so that each one ends whatever the tree looks like.
constexpr std::int32_t kMaxTiefe = 1024;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts nested SichtAnfrage calls per thread, across viewers, because a request passed on is
// handled by another viewer while this one is still in its handler.
thread_local std::int32_t t_sichtTiefe = 0;

double Endlich0(double v) noexcept
{
    return std::isfinite(v) ? v : 0;
}

bool Gueltig(ScrollBarVisibility v)
{
    // Keeps numbers cast to the enum from outside its range out of the property.
    return static_cast<std::uint8_t>(v) <= 3;
}

const ZerantProperty<ScrollBarVisibility>& Sichtbarkeit(const char* name, ScrollBarVisibility standard)
{
    return ZerantProperty<ScrollBarVisibility>::Register<ScrollViewer>(name,
        {.DefaultValue = standard,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<ScrollViewer&>(o).InvalidateMeasure(); },
            .Validate = Gueltig});
}

// Whether the element or one of its ancestors below the viewer is a scroll bar.
bool InLeiste(const Visual* v, const ScrollViewer& viewer)
{
    for (std::int32_t n = 0; v != nullptr && v != &viewer && n < kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(ScrollBar::kTyp))
            return true;
    }
    return false;
}

}

struct ScrollViewer::Registrierung {
    const ZerantProperty<ScrollBarVisibility>& Horizontal;
    const ZerantProperty<ScrollBarVisibility>& Vertikal;
    const TypedRoutedEvent<ScrollChangedEventArgs>& ScrollChanged;
};

const ScrollViewer::Registrierung& ScrollViewer::R()
{
    // Properties, event and class handlers are registered together, once, on the first use of any
    // of them. The constructor calls R() too, so the handlers are in place before the first viewer
    // exists.
    static const Registrierung r = [] {
        Registrierung neu{
            .Horizontal = Sichtbarkeit("HorizontalScrollBarVisibility", ScrollBarVisibility::Disabled),
            .Vertikal = Sichtbarkeit("VerticalScrollBarVisibility", ScrollBarVisibility::Visible),
            .ScrollChanged =
                EventManager::Register<ScrollChangedEventArgs>("ScrollChanged", RoutingStrategy::Bubble, &kTyp),
        };
        auto als = [](UIElement& e) -> ScrollViewer& { return static_cast<ScrollViewer&>(e); };
        EventManager::RegisterClassHandler<PointerWheelEventArgs>(
            &kTyp, PointerWheelChangedEvent(), [als](UIElement& e, PointerWheelEventArgs& a) { als(e).Rad(a); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [als](UIElement& e, PointerEventArgs& a) { als(e).Gedrueckt(a); }, true);
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerMovedEvent(), [als](UIElement& e, PointerEventArgs& a) { als(e).Bewegt(a); }, true);
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerReleasedEvent(), [als](UIElement& e, PointerEventArgs& a) { als(e).Losgelassen(a); }, true);
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerCaptureLostEvent(),
            [als](UIElement& e, PointerEventArgs& a) { als(e).FangVerloren(a); }, true);
        EventManager::RegisterClassHandler<RequestBringIntoViewEventArgs>(&kTyp, RequestBringIntoViewEvent(),
            [als](UIElement& e, RequestBringIntoViewEventArgs& a) { als(e).SichtAnfrage(a); });
        return neu;
    }();
    return r;
}

const ZerantProperty<ScrollBarVisibility>& ScrollViewer::HorizontalScrollBarVisibilityProperty()
{
    return R().Horizontal;
}

const ZerantProperty<ScrollBarVisibility>& ScrollViewer::VerticalScrollBarVisibilityProperty()
{
    return R().Vertikal;
}

const TypedRoutedEvent<ScrollChangedEventArgs>& ScrollViewer::ScrollChangedEvent()
{
    return R().ScrollChanged;
}

ScrollViewer::ScrollViewer()
    : m_args(std::make_unique<ScrollChangedEventArgs>(&R().ScrollChanged))
{
}

ScrollViewer::~ScrollViewer()
{
    // The viewer is registered for ticks only while it glides. The weak reference covers a manager
    // that is destroyed first.
    if (m_traegheit) {
        if (const auto verwaltung = m_verwaltung.lock())
            verwaltung->EntferneTaktTeilnehmer(this);
    }
}

void ScrollViewer::SetContent(std::shared_ptr<UIElement> inhalt)
{
    PruefeZugriff();
    // Setting the same content again keeps the scroll position.
    if (inhalt == m_content)
        return;
    SetzeEinzelkind(*this, m_content, std::move(inhalt));
    // The bars stay above the content.
    for (const auto& leiste : {m_vertikal, m_waagrecht}) {
        if (leiste) {
            RemoveVisualChild(leiste.get());
            AddVisualChild(leiste);
        }
    }
    // Resets only the viewer's own offset; a virtualizing panel comes with the one it holds.
    m_offset = {};
    InvalidateMeasure();
}

void ScrollViewer::KindEntfernt(Visual& kind)
{
    // Keeps m_content in step when the content leaves the tree by another way than SetContent.
    if (&kind == m_content.get())
        m_content.reset();
    FrameworkElement::KindEntfernt(kind);
}

VirtualizingStackPanel* ScrollViewer::Virtuell() const noexcept
{
    // A result other than null means that the panel owns the offset and that m_offset is not used.
    if (m_content && m_content->LaufzeitTyp().IstGleichOderAbgeleitet(VirtualizingStackPanel::kTyp))
        return static_cast<VirtualizingStackPanel*>(m_content.get());
    return nullptr;
}

namespace {

Graphics::Point Gesaeubert(Graphics::Point p) noexcept
{
    // NaN, infinite and negative parts become 0, so (NaN, -5) gives (0, 0).
    auto teil = [](double v) { return std::isfinite(v) && v >= 0 ? v : 0; };
    return {teil(p.X), teil(p.Y)};
}

Graphics::Size Gesaeubert(Graphics::Size s) noexcept
{
    const Graphics::Point p = Gesaeubert(Graphics::Point{s.Width, s.Height});
    return {p.X, p.Y};
}

}

Graphics::Point ScrollViewer::Offset() const noexcept
{
    if (const VirtualizingStackPanel* panel = Virtuell())
        return Gesaeubert(panel->Offset());
    return m_offset;
}

std::unique_ptr<AutomationPeer> ScrollViewer::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ScrollViewerAutomationPeer>(*this);
}

bool ScrollViewer::Scrollt(bool waagrecht) const
{
    // Only Disabled stops an axis; with Auto it scrolls even while no bar is shown.
    return (waagrecht ? HorizontalScrollBarVisibility() : VerticalScrollBarVisibility()) != ScrollBarVisibility::Disabled;
}

double ScrollViewer::Begrenze(double wert, double alt, double extent, double viewport) const noexcept
{
    // NaN means "leave this axis alone", which the bar callbacks rely on. Otherwise an extent of
    // 500 in a viewport of 200 limits 350 to 300, and content smaller than the viewport always
    // gives 0.
    if (std::isnan(wert))
        return alt;
    return std::clamp(wert, 0.0, std::max(0.0, extent - viewport));
}

void ScrollViewer::ScrolleZu(double x, double y)
{
    PruefeZugriff();
    const Graphics::Point alt = Offset();
    const Graphics::Point neu{Begrenze(x, alt.X, m_extent.Width, m_viewport.Width),
        Begrenze(y, alt.Y, m_extent.Height, m_viewport.Height)};
    // The panel is scrolled vertically only, so x is passed as 0.
    if (VirtualizingStackPanel* panel = Virtuell()) {
        panel->SetOffset(0, neu.Y);
        return;
    }
    if (neu.X == m_offset.X && neu.Y == m_offset.Y)
        return;
    // The offset only moves the content and does not change its size, so arranging is enough.
    m_offset = neu;
    InvalidateArrange();
}

void ScrollViewer::ScrolleUm(double dx, double dy)
{
    const Graphics::Point o = Offset();
    ScrolleZu(o.X + dx, o.Y + dy);
}

void ScrollViewer::ScrollIntoView(double x, double y, double width, double height)
{
    // Moves as little as possible. With offset 0 and viewport 100, an element at 150 of size 30
    // gives 80, its far edge just visible. One of size 150 there gives 200 first, then min picks
    // 150: when it does not fit, the near edge wins.
    auto achse = [](double offset, double viewport, double kante, double groesse) {
        if (offset + viewport < kante + groesse)
            offset = kante + groesse - viewport;
        return std::min(kante, offset);
    };
    const Graphics::Point o = Offset();
    ScrolleZu(achse(o.X, m_viewport.Width, x, width), achse(o.Y, m_viewport.Height, y, height));
}

// --- Layout ---

Graphics::Size ScrollViewer::MeasureOverride(double width, double height)
{
    // The bars lie over the content: they are measured with the full space, and nothing is taken
    // off the content's share for them.
    for (const auto& leiste : {m_vertikal, m_waagrecht}) {
        if (leiste)
            leiste->Measure(width, height);
    }
    if (!m_content)
        return {0, 0};
    // The virtualizing panel scrolls itself within the viewport.
    if (Virtuell() != nullptr)
        m_content->Measure(width, height);
    else
        m_content->Measure(Scrollt(true) ? kInf : width, Scrollt(false) ? kInf : height);
    const Graphics::Size d = m_content->DesiredSize();
    // Asks for no more than is offered: content 1000 high in a space of 300 gives 300, and the
    // rest is scrolled.
    return {std::min(d.Width, width), std::min(d.Height, height)};
}

Graphics::Size ScrollViewer::ArrangeOverride(double width, double height)
{
    m_viewport = {width, height};
    // A new clip geometry is built only when the size has changed, not on each scroll step.
    if (!(m_clipGroesse == m_viewport)) {
        SetClip(Graphics::PathGeometry::Rectangle(0, 0, width, height));
        m_clipGroesse = m_viewport;
    }
    if (VirtualizingStackPanel* panel = Virtuell()) {
        // Remembers the offset this arrange starts from, since the panel places its children by
        // it. SichtAnfrage adds it back later, when Offset() may already have moved on.
        m_panelOffset = Offset();
        panel->Arrange(0, 0, width, height);
        m_extent = Gesaeubert(panel->Extent());
        const Graphics::Point o = Offset();
        // The extent is known only after the panel's arrange and may have shrunk: offset 250 with
        // extent 400 and viewport 300 goes back to 100.
        const double y = Begrenze(o.Y, o.Y, m_extent.Height, height);
        if (y != o.Y)
            panel->SetOffset(0, y);
    } else if (m_content) {
        const Graphics::Size d = m_content->DesiredSize();
        // A disabled axis gets an extent equal to the viewport, so its largest offset is 0 and no
        // input can move it. A scrolling axis is at least as large as the viewport, so small
        // content still fills it.
        m_extent = {Endlich0(Scrollt(true) ? std::max(d.Width, width) : width),
            Endlich0(Scrollt(false) ? std::max(d.Height, height) : height)};
        // Clamped again because content or viewport may have changed since ScrolleZu. This must
        // come before the arrange below, which uses the offset as a negative position.
        m_offset = {Begrenze(m_offset.X, m_offset.X, m_extent.Width, width),
            Begrenze(m_offset.Y, m_offset.Y, m_extent.Height, height)};
        m_content->Arrange(-m_offset.X, -m_offset.Y, m_extent.Width, m_extent.Height);
    } else {
        m_extent = {};
    }
    // The bars need the final extent and offset, and the report comes last so that its handlers
    // find everything settled.
    OrdneLeisten(width, height);
    MeldeBildlauf();
    return {width, height};
}

std::shared_ptr<ScrollBar> ScrollViewer::NeueLeiste(UI::Orientation orientierung)
{
    auto leiste = Neu<ScrollBar>();
    leiste->SetOrientation(orientierung);
    leiste->SetSmallChange(16);
    AddVisualChild(leiste);
    const bool waagrecht = orientierung == UI::Orientation::Horizontal;
    // The bar is our child: the subscription lives as long as both.
    m_leistenAbos.push_back(leiste->Abonniere<double>(ScrollBar::ValueProperty(),
        [this, waagrecht](ZerantObject&, const double&, const double& neu) {
            // Fuehre writes the value during layout; without this check that write would come back
            // as a scroll request.
            if (m_fuehrtLeisten)
                return;
            if (waagrecht)
                ScrolleZu(neu, kNaN);
            else
                ScrolleZu(kNaN, neu);
        }));
    return leiste;
}

void ScrollViewer::Fuehre(ScrollBar& leiste, double extent, double viewport, double offset)
{
    // The maximum is set before the value, so that the value meets the new range. With nothing to
    // scroll the maximum is 0 and a bar that is still shown is disabled.
    const double maximum = std::max(0.0, extent - viewport);
    leiste.SetMaximum(maximum);
    leiste.SetViewportSize(viewport);
    leiste.SetLargeChange(viewport);
    leiste.SetValue(offset);
    leiste.SetIsEnabled(maximum > 0);
}

void ScrollViewer::OrdneLeisten(double width, double height)
{
    // Visible shows the bar even when nothing can be scrolled; Auto needs an extent larger than
    // the viewport, such as 500 against 200.
    auto gezeigt = [](ScrollBarVisibility v, double extent, double viewport) {
        return v == ScrollBarVisibility::Visible || (v == ScrollBarVisibility::Auto && extent > viewport);
    };
    const bool senkrecht = gezeigt(VerticalScrollBarVisibility(), m_extent.Height, m_viewport.Height);
    const bool waagrecht = gezeigt(HorizontalScrollBarVisibility(), m_extent.Width, m_viewport.Width);
    // A bar is created when first needed and afterwards collapsed rather than removed, so its
    // subscription is made once.
    auto bereite = [&](std::shared_ptr<ScrollBar>& leiste, bool zeigen, UI::Orientation o) {
        if (!zeigen) {
            if (leiste)
                leiste->SetVisibility(Visibility::Collapsed);
            return;
        }
        if (!leiste)
            leiste = NeueLeiste(o);
        leiste->SetVisibility(Visibility::Visible);
        // A bar made or shown just now may have missed MeasureOverride, and its desired size is
        // read below.
        leiste->Measure(width, height);
    };
    bereite(m_vertikal, senkrecht, UI::Orientation::Vertical);
    bereite(m_waagrecht, waagrecht, UI::Orientation::Horizontal);
    {
        m_fuehrtLeisten = true;
        const auto ende = BeimVerlassen([this] { m_fuehrtLeisten = false; });
        const Graphics::Point o = Offset();
        if (senkrecht)
            Fuehre(*m_vertikal, m_extent.Height, m_viewport.Height, o.Y);
        if (waagrecht)
            Fuehre(*m_waagrecht, m_extent.Width, m_viewport.Width, o.X);
    }
    // Each bar gives way to the other's thickness. In 400 by 300 with bars 12 thick, the vertical
    // one sits at x 388 with height 288 and the horizontal one at y 288 with width 388, leaving
    // the corner free.
    const double breiteV = senkrecht ? m_vertikal->DesiredSize().Width : 0;
    const double hoeheW = waagrecht ? m_waagrecht->DesiredSize().Height : 0;
    if (senkrecht)
        m_vertikal->Arrange(std::max(0.0, width - breiteV), 0, breiteV, std::max(0.0, height - hoeheW));
    if (waagrecht)
        m_waagrecht->Arrange(0, std::max(0.0, height - hoeheW), std::max(0.0, width - breiteV), hoeheW);
}

void ScrollViewer::MeldeBildlauf()
{
    const Graphics::Point offset = Offset();
    // Compares with the last report, so a layout pass that changed nothing raises no event.
    if (offset == m_gemeldetOffset && m_extent == m_gemeldetExtent && m_viewport == m_gemeldetViewport)
        return;
    // The reusable object is taken out of its slot while in use. A handler that causes another
    // report finds the slot empty and gets a new object instead of overwriting the one being
    // delivered. The guard refills the slot if it is still empty.
    std::unique_ptr<ScrollChangedEventArgs> args =
        m_args ? std::move(m_args) : std::make_unique<ScrollChangedEventArgs>(&R().ScrollChanged);
    const auto zurueck = BeimVerlassen([&] {
        if (!m_args)
            m_args = std::move(args);
    });
    ScrollChangedEventArgs& a = *args;
    // Clears what the previous delivery left in the reused object.
    a.SetHandled(false);
    a.SetSource(nullptr);
    a.HorizontalOffset = offset.X;
    a.VerticalOffset = offset.Y;
    a.ExtentWidth = m_extent.Width;
    a.ExtentHeight = m_extent.Height;
    a.ViewportWidth = m_viewport.Width;
    a.ViewportHeight = m_viewport.Height;
    a.HorizontalChange = offset.X - m_gemeldetOffset.X;
    a.VerticalChange = offset.Y - m_gemeldetOffset.Y;
    a.ExtentWidthChange = m_extent.Width - m_gemeldetExtent.Width;
    a.ExtentHeightChange = m_extent.Height - m_gemeldetExtent.Height;
    a.ViewportWidthChange = m_viewport.Width - m_gemeldetViewport.Width;
    a.ViewportHeightChange = m_viewport.Height - m_gemeldetViewport.Height;
    // Stored after the differences are computed and before the event is raised, so a nested report
    // measures its changes from this one.
    m_gemeldetOffset = offset;
    m_gemeldetExtent = m_extent;
    m_gemeldetViewport = m_viewport;
    RaiseEvent(a);
}

// --- Wheel ---

void ScrollViewer::Rad(PointerWheelEventArgs& e)
{
    if (e.Handled())
        return;
    // A positive RadY scrolls towards the start, hence the minus; a positive RadX scrolls towards
    // the end.
    double dx = e.RadX * kRadSchritt, dy = e.RadY * -kRadSchritt;
    // Shift turns a vertical wheel into horizontal scrolling, unless the wheel already delivers a
    // horizontal part.
    if ((static_cast<std::uint8_t>(e.Modifikatoren) & static_cast<std::uint8_t>(ModifierKeys::Shift)) != 0 &&
        e.RadX == 0) {
        dx = dy;
        dy = 0;
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    const Graphics::Point vorher = Offset();
    ScrolleUm(dx, dy);
    // Left unhandled when nothing moved, so at the end of the content an outer viewer can take
    // over.
    if (!(Offset() == vorher))
        e.SetHandled(true);
}

// --- Touch panning ---

bool ScrollViewer::SchiebtFinger(std::uint32_t zeiger) const noexcept
{
    return m_finger && m_faengt && m_zeiger == zeiger;
}

bool ScrollViewer::KannStarten(Graphics::Point d) const noexcept
{
    // The content follows the finger: moving towards negative values needs room at the end, moving
    // towards positive ones needs an offset above 0. At offset 300 with extent 500 and viewport
    // 200, only a pull back can start.
    auto achse = [](double d, double offset, double extent, double viewport) {
        return (d < -kSchwelle && offset < extent - viewport) || (d > kSchwelle && offset > 0);
    };
    const Graphics::Point o = Offset();
    return (Scrollt(true) && achse(d.X, o.X, m_extent.Width, m_viewport.Width)) ||
        (Scrollt(false) && achse(d.Y, o.Y, m_extent.Height, m_viewport.Height));
}

bool ScrollViewer::SchiebtOderFaengt(std::uint32_t zeiger, Graphics::Point position) const noexcept
{
    // Asked by an outer viewer about this inner one. It also answers true when this viewer has not
    // begun but would start at the given position, so the outer one can hold back in time.
    if (!m_finger || m_zeiger != zeiger)
        return false;
    if (m_faengt)
        return true;
    const Graphics::Point d{position.X - m_druck.X, position.Y - m_druck.Y};
    return std::isfinite(d.X) && std::isfinite(d.Y) && KannStarten(d);
}

void ScrollViewer::Gedrueckt(PointerEventArgs& e)
{
    // A second finger is ignored once a pan has captured its pointer; before that it replaces the
    // first. Presses on a bar belong to the bar.
    if (e.ZeigerArt != UI::ZeigerArt::Touch || (m_finger && m_faengt) || InLeiste(e.Source(), *this))
        return;
    // Touching the content stops a running glide, and the offset is read only after that.
    HalteAn();
    m_finger = true;
    m_faengt = false;
    m_zeiger = e.ZeigerId;
    m_druck = m_letzte = e.Position;
    m_letzteZeit = e.Zeit;
    m_offsetBeiDruck = Offset();
    m_geschwindigkeit = {};
}

void ScrollViewer::Bewegt(PointerEventArgs& e)
{
    if (!m_finger || e.ZeigerId != m_zeiger || e.ZeigerArt != UI::ZeigerArt::Touch)
        return;
    const Graphics::Point d{e.Position.X - m_druck.X, e.Position.Y - m_druck.Y};
    if (!std::isfinite(d.X) || !std::isfinite(d.Y))
        return;
    if (!m_faengt) {
        if (!KannStarten(d))
            return;
        std::int32_t n = 0;
        // Viewers between the source and this one go first: if one of them is panning or could
        // start, this one stays out.
        for (const Visual* v = e.Source(); v != nullptr && v != this && n < kMaxTiefe; v = v->VisualParent(), ++n) {
            if (v->LaufzeitTyp().IstGleichOderAbgeleitet(kTyp) &&
                static_cast<const ScrollViewer*>(v)->SchiebtOderFaengt(e.ZeigerId, e.Position))
                return;
        }
        EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(this);
        if (verwaltung == nullptr)
            return;
        UIElement* faenger = verwaltung->Fang(e.ZeigerId);
        // An element that holds the pointer and is manipulating with it keeps it; any other holder
        // loses it to the pan.
        if (faenger != nullptr && faenger != this && Gesten::Manipuliert(faenger, e.ZeigerId))
            return;
        // m_faengt is set only after the capture succeeds, so a refused one is tried again on the
        // next move.
        if (!verwaltung->Fange(this, e.ZeigerId))
            return;
        m_faengt = true;
    }
    // Without elapsed time there is no speed to compute and the division would be by zero. A
    // finger going from 200 to 190 in 10 ms gives -10 * -1000 / 10 = 1000 per second before the
    // limit, positive because the offset grows against the finger.
    if (e.Zeit > m_letzteZeit) {
        const double ms = static_cast<double>(e.Zeit - m_letzteZeit);
        auto v = [ms](double neu, double alt) {
            const double w = (neu - alt) * -1000 / ms;
            return std::isnan(w) ? 0 : std::clamp(w, -kMaxGeschwindigkeit, kMaxGeschwindigkeit);
        };
        m_geschwindigkeit = {v(e.Position.X, m_letzte.X), v(e.Position.Y, m_letzte.Y)};
        m_letzte = e.Position;
        m_letzteZeit = e.Zeit;
    }
    // Computed from the press and not from the last move, so clamping loses nothing. Pressed at
    // offset 50, a pull of 80 wants -30 and gives 0; going back to a pull of 30 gives 20 again.
    ScrolleZu(m_offsetBeiDruck.X - d.X, m_offsetBeiDruck.Y - d.Y);
    e.SetHandled(true);
}

void ScrollViewer::Losgelassen(PointerEventArgs& e)
{
    if (!m_finger || e.ZeigerId != m_zeiger)
        return;
    // A press that never became a pan stays unhandled, so a tap still works for others.
    const bool faengt = m_faengt;
    m_finger = m_faengt = false;
    if (!faengt)
        return;
    e.SetHandled(true);
    // More than 100 ms since the last timed move means the finger rested before lifting, so there
    // is no glide.
    if (e.Zeit - m_letzteZeit > 100)
        m_geschwindigkeit = {};
    if (std::max(std::abs(m_geschwindigkeit.X), std::abs(m_geschwindigkeit.Y)) < kMinGeschwindigkeit)
        return;
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(this);
    if (verwaltung == nullptr)
        return;
    m_traegheit = true;
    m_verwaltung = verwaltung->weak_from_this();
    // The first tick measures from the release, so the event times and the tick times must come
    // from the same clock.
    m_letzterTakt = e.Zeit;
    m_hatTakt = true;
    m_leerlauf = 0;
    // The pointer shares ownership of the viewer but points at its ITaktTeilnehmer part.
    verwaltung->MeldeAnimation(
        std::shared_ptr<ITaktTeilnehmer>(shared_from_this(), static_cast<ITaktTeilnehmer*>(this)));
}

void ScrollViewer::FangVerloren(PointerEventArgs& e)
{
    // Losing the capture ends the pan without a glide; other pointers do not matter here.
    if (m_finger && m_faengt && e.ZeigerId == m_zeiger)
        m_finger = m_faengt = false;
}

// --- Inertia ---

void ScrollViewer::HalteAn()
{
    // The state is read first and cleared before the manager is called, so the viewer is already
    // at rest by then and a second call does not unregister again.
    const bool lief = m_traegheit;
    const std::shared_ptr<EingabeVerwaltung> verwaltung = m_verwaltung.lock();
    m_traegheit = false;
    m_hatTakt = false;
    m_leerlauf = 0;
    m_verwaltung.reset();
    m_geschwindigkeit = {};
    if (lief && verwaltung)
        verwaltung->EntferneTaktTeilnehmer(this);
}

bool ScrollViewer::Takt(std::int64_t jetzt)
{
    if (!m_traegheit || !m_hatTakt)
        return false;
    const std::shared_ptr<EingabeVerwaltung> verwaltung = m_verwaltung.lock();
    // Stops when the manager is gone or the viewer now belongs to a different one.
    if (!verwaltung || EingabeVerwaltung::Von(this) != verwaltung.get()) {
        HalteAn();
        return false;
    }
    try {
        // Seconds since the last tick, at most 0.1: after a stall of 2 s the content moves on by a
        // tenth of a second instead of jumping. A clock that runs backwards gives 0.
        const double dt = std::clamp(static_cast<double>(jetzt - m_letzterTakt) / 1000, 0.0, 0.1);
        if (dt == 0) {
            // Ticks without elapsed time are tolerated up to a limit in a row, so a clock that
            // stands still cannot keep the glide registered for good.
            if (++m_leerlauf > kMaxLeerlauf) {
                HalteAn();
                return false;
            }
            return true;
        }
        m_leerlauf = 0;
        m_letzterTakt = jetzt;
        const Graphics::Point vorher = Offset();
        ScrolleUm(m_geschwindigkeit.X * dt, m_geschwindigkeit.Y * dt);
        const Graphics::Point nachher = Offset();
        // The decay depends on time and not on the number of ticks: 0.1 s leaves about 67 percent
        // of the speed, in one tick or in ten.
        const double abfall = std::exp(-4 * dt);
        // An axis that did not move has reached its end and loses its speed, while the other one
        // may glide on.
        m_geschwindigkeit.X = nachher.X != vorher.X ? m_geschwindigkeit.X * abfall : 0;
        m_geschwindigkeit.Y = nachher.Y != vorher.Y ? m_geschwindigkeit.Y * abfall : 0;
        if (std::max(std::abs(m_geschwindigkeit.X), std::abs(m_geschwindigkeit.Y)) < kMinGeschwindigkeit) {
            HalteAn();
            return false;
        }
        return true;
    } catch (...) {
        // Unregisters before the exception goes on, so a failing glide is not ticked again.
        HalteAn();
        throw;
    }
}

// --- Bring into view ---

void ScrollViewer::SichtAnfrage(RequestBringIntoViewEventArgs& e)
{
    // The request raised at the end of this method names the viewer itself as the target; skipping
    // it here leaves it to the outer viewers.
    if (e.Handled() || !m_content || e.Ziel == nullptr || e.Ziel == this)
        return;
    bool drin = false;
    std::int32_t n = 0;
    for (const Visual* v = e.Ziel; v != nullptr && n < kMaxTiefe; v = v->VisualParent(), ++n) {
        // A target outside the content, such as a part of a bar, cannot be scrolled into view.
        if (v == m_content.get()) {
            drin = true;
            break;
        }
    }
    if (!drin)
        return;
    Graphics::Matrix umkehr;
    // Without an inverse, as with a scale of 0, positions in the content cannot be found and the
    // request stays unhandled.
    if (!m_content->LokalZuWurzel().TryInvert(umkehr))
        return;
    // Goes from the target to the root and from there back into the content's coordinates.
    const Graphics::Matrix m = e.Ziel->LokalZuWurzel() * umkehr;
    const Graphics::Rect& b = e.Bereich;
    // The box around all four corners is needed because the transform may rotate: 100 by 20 turned
    // by 90 degrees becomes 20 by 100.
    double links = kInf, oben = kInf, rechts = -kInf, unten = -kInf;
    for (const Graphics::Point ecke : {Graphics::Point{b.X, b.Y}, Graphics::Point{b.X + b.Width, b.Y},
             Graphics::Point{b.X, b.Y + b.Height}, Graphics::Point{b.X + b.Width, b.Y + b.Height}}) {
        const Graphics::Point p = m.Transform(ecke.X, ecke.Y);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            return;
        links = std::min(links, p.X);
        oben = std::min(oben, p.Y);
        rechts = std::max(rechts, p.X);
        unten = std::max(unten, p.Y);
    }
    // A virtualizing panel stays in place and shifts its children, so their positions lack the
    // scroll offset. Added is the one they were arranged with, not the current one.
    if (Virtuell() != nullptr) {
        links += m_panelOffset.X;
        rechts += m_panelOffset.X;
        oben += m_panelOffset.Y;
        unten += m_panelOffset.Y;
    }
    ScrollIntoView(links, oben, rechts - links, unten - oben);
    e.SetHandled(true);
    // Limits how many viewers inside each other pass a request on.
    if (t_sichtTiefe >= kMaxSichtVerschachtelung)
        return;
    ++t_sichtTiefe;
    const auto zurueck = BeimVerlassen([] { --t_sichtTiefe; });
    // Converts the box into the viewer's own coordinates with the new offset, although the arrange
    // is still to come: 500 in the content at offset 420 is 80 here. The outer viewers then bring
    // that area into view.
    const Graphics::Point o = Offset();
    BringIntoView(links - o.X, oben - o.Y, rechts - links, unten - oben);
}

}
