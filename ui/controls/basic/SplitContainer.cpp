/*
 * Divides an area between two contents with a draggable bar, by driving a three-track grid from
 * the container's properties. A change to a layout property, or a newly applied template, leads to
 * Richte, which rewrites all track lengths, the children's cells and the bar's settings from the
 * current property values. In the other direction, the end of a drag leads to Gezogen, which reads
 * the grid back into SplitterDistance. The properties are thus the source of truth, and the grid
 * and bar held from the template may be absent. The separate Splitter type at the end registers
 * its own properties and shares just the number check.
 */
#include "ui/controls/basic/SplitContainer.h"

#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

const std::shared_ptr<const Graphics::Brush>& Durchsichtig()
{
    static const std::shared_ptr<const Graphics::Brush> p
        = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0, 0, 0, 0});
    return p;
}

// Zero passes; negative numbers, infinities and NaN do not. It serves the lengths of both classes
// here.
bool NichtNegativ(const double& v)
{
    return std::isfinite(v) && v >= 0;
}

// Registers a property whose change calls neu with the object alone, since Richte recomputes
// everything and has no use for the old and new values. A null pruefe leaves the property without
// a check, as the bool properties do. Each call registers anew, so callers keep the result in a
// static.
template <typename T>
const ZerantProperty<T>& Eigenschaft(const char* name, T standard, bool (*pruefe)(const T&), void (*neu)(ZerantObject&))
{
    PropertyMetadata<T> m{.DefaultValue = standard};
    m.Changed = [neu](ZerantObject& o, const T&, const T&) { neu(o); };
    if (pruefe)
        m.Validate = pruefe;
    return ZerantProperty<T>::template Register<SplitContainer>(name, std::move(m));
}

}

// The cast relies on this callback being attached just to properties registered for
// SplitContainer. Before a template is applied Richte returns at once, so properties can be set in
// any order beforehand.
void SplitContainer::Geaendert(ZerantObject& o)
{
    static_cast<SplitContainer&>(o).Richte();
}

const ZerantProperty<Objekt>& SplitContainer::Panel1Property()
{
    // The two content properties have no change callback: the template binds them straight to the
    // presenters, and the track lengths do not depend on them.
    static const auto& p = ZerantProperty<Objekt>::Register<SplitContainer>("Panel1", {});
    return p;
}

const ZerantProperty<Objekt>& SplitContainer::Panel2Property()
{
    static const auto& p = ZerantProperty<Objekt>::Register<SplitContainer>("Panel2", {});
    return p;
}

const ZerantProperty<Orientation>& SplitContainer::OrientationProperty()
{
    static const auto& p = Eigenschaft<UI::Orientation>("Orientation", UI::Orientation::Vertical,
        [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }, &Geaendert);
    return p;
}

const ZerantProperty<double>& SplitContainer::SplitterDistanceProperty()
{
    // The length of the fixed area, which is the first one unless FixedPanel names the second.
    static const auto& p = Eigenschaft<double>("SplitterDistance", 50, &NichtNegativ, &Geaendert);
    return p;
}

const ZerantProperty<double>& SplitContainer::SplitterWidthProperty()
{
    static const auto& p = Eigenschaft<double>("SplitterWidth", 4, &NichtNegativ, &Geaendert);
    return p;
}

const ZerantProperty<double>& SplitContainer::Panel1MinSizeProperty()
{
    static const auto& p = Eigenschaft<double>("Panel1MinSize", 25, &NichtNegativ, &Geaendert);
    return p;
}

const ZerantProperty<double>& SplitContainer::Panel2MinSizeProperty()
{
    static const auto& p = Eigenschaft<double>("Panel2MinSize", 25, &NichtNegativ, &Geaendert);
    return p;
}

const ZerantProperty<FixedPanel>& SplitContainer::FixedPanelProperty()
{
    // None gives the same layout as fixing the first area, because Richte and Gezogen test for
    // Panel2 alone.
    static const auto& p = Eigenschaft<UI::FixedPanel>("FixedPanel", UI::FixedPanel::None,
        [](const UI::FixedPanel& v) { return static_cast<std::uint8_t>(v) < 3; }, &Geaendert);
    return p;
}

const ZerantProperty<bool>& SplitContainer::IsSplitterFixedProperty()
{
    static const auto& p = Eigenschaft<bool>("IsSplitterFixed", false, nullptr, &Geaendert);
    return p;
}

const ZerantProperty<bool>& SplitContainer::Panel1CollapsedProperty()
{
    static const auto& p = Eigenschaft<bool>("Panel1Collapsed", false, nullptr, &Geaendert);
    return p;
}

const ZerantProperty<bool>& SplitContainer::Panel2CollapsedProperty()
{
    static const auto& p = Eigenschaft<bool>("Panel2Collapsed", false, nullptr, &Geaendert);
    return p;
}

void SplitContainer::Registriere()
{
    static const bool einmal = [] {
        Panel1Property();
        Panel2Property();
        OrientationProperty();
        SplitterDistanceProperty();
        SplitterWidthProperty();
        Panel1MinSizeProperty();
        Panel2MinSizeProperty();
        FixedPanelProperty();
        IsSplitterFixedProperty();
        Panel1CollapsedProperty();
        Panel2CollapsedProperty();
        // The container itself takes no focus by default; the override applies to this type and
        // leaves the base default alone.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        // A class handler serves all containers, so it must be added inside this run-once block;
        // added per instance, one drag would call Gezogen several times. The event's arguments are
        // ignored because the result is read from the grid.
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, Thumb::DragCompletedEvent(), [](UIElement& e, ZiehArgs&) {
            static_cast<SplitContainer&>(e).Gezogen();
        });
        return true;
    }();
    (void)einmal;
}

SplitContainer::SplitContainer()
{
    Registriere();
}

std::shared_ptr<const ControlTemplate> SplitContainer::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<SplitContainer>([](SplitContainer&, VorlagenKontext& k) {
              auto raster = k.Teil("PART_Raster", Neu<Grid>());
              auto eins = k.Teil("PART_Bereich1", Neu<ContentPresenter>());
              k.Binde(eins.get(), &ContentPresenter::ContentProperty(), &Panel1Property());
              auto zwei = k.Teil("PART_Bereich2", Neu<ContentPresenter>());
              k.Binde(zwei.get(), &ContentPresenter::ContentProperty(), &Panel2Property());
              auto teiler = k.Teil("PART_Teiler", Neu<GridSplitter>());
              // The bar fills the width of its track, so SplitterWidth, set as the track's length,
              // decides how thick it is.
              teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
              // Transparent, not empty, so that the bar takes the pointer
              // before a theme gives it a look.
              teiler->SetValue(Control::BackgroundProperty(), Durchsichtig(), Vorrang::Theme);
              // Richte assigns cells by child position, so this order of first area, second area
              // and bar must stay in step with its spur table. A template that replaces this one
              // needs the same order.
              raster->FuegeHinzu(eins);
              raster->FuegeHinzu(zwei);
              raster->FuegeHinzu(teiler);
              return raster;
          });
    return vorlage;
}

void SplitContainer::OnApplyTemplate()
{
    m_raster = GetTemplateChild<Grid>("PART_Raster");
    m_teiler = GetTemplateChild<GridSplitter>("PART_Teiler");
    // Accepts exactly Grid and drops a part of a derived type. Without a grid, Richte and Gezogen
    // both return early and the template's own arrangement stays as it is.
    if (m_raster && &m_raster->LaufzeitTyp() != &Grid::kTyp)
        m_raster.reset();
    Richte();
}

// Three tracks along the axis: the first area, the bar and the second area.
// A vertical container (a vertical bar) puts the areas side by side. The
// grid takes its definitions once; later changes rewrite their lengths.
void SplitContainer::Richte()
{
    if (!m_raster)
        return;
    const bool spalten = Orientation() == UI::Orientation::Vertical;
    // Mind the names: reihen holds the columns and zeilen the rows.
    auto& zeilen = m_raster->RowDefinitions();
    auto& reihen = m_raster->ColumnDefinitions();
    // Both axes get three definitions whatever the orientation, so a later switch of axis needs
    // new lengths and no new tracks.
    while (reihen.Count() < 3)
        reihen.Add(std::make_shared<ColumnDefinition>());
    while (zeilen.Count() < 3)
        zeilen.Add(std::make_shared<RowDefinition>());
    // If both areas are marked collapsed, the first flag wins and the second area stays visible,
    // so there is still one area to take the space.
    const bool zu1 = Panel1Collapsed(), zu2 = Panel2Collapsed() && !zu1;
    // The fixed area keeps the distance; the other takes the rest.
    const bool zweitesFest = FixedPanel() == UI::FixedPanel::Panel2;
    const GridLength fest = GridLength::Pixel(SplitterDistance()), rest = GridLength::Star(1);
    const GridLength leer = GridLength::Pixel(0);
    // With the defaults the tracks are 50 pixels, 4 pixels and one star; with FixedPanel at Panel2
    // they are one star, 4 and 50. Collapsing the first area gives 0, 0 and one star, and
    // collapsing the second gives one star, 0 and 0, so the remaining area fills everything
    // whichever side was fixed.
    const GridLength laengen[3] = {zu1 ? leer : zu2 ? rest : zweitesFest ? rest : fest,
        zu1 || zu2 ? leer : GridLength::Pixel(SplitterWidth()), zu2 ? leer : zu1 ? rest : zweitesFest ? fest : rest};
    // A collapsed area must lose its minimum too, or the default of 25 would hold its track open
    // despite the zero length.
    const double minima[3] = {zu1 ? 0 : Panel1MinSize(), 0, zu2 ? 0 : Panel2MinSize()};
    for (std::int32_t i = 0; i < 3; ++i) {
        // Across the axis everything sits in the first track.
        const GridLength quer = i == 0 ? rest : leer;
        // Each pass writes both axes, minimums included. After a switch from vertical to
        // horizontal the columns become one star, 0 and 0 with no minimum, so nothing of the old
        // split remains.
        reihen[i].SetWidth(spalten ? laengen[i] : quer);
        reihen[i].SetMinWidth(spalten ? minima[i] : 0);
        zeilen[i].SetHeight(spalten ? quer : laengen[i]);
        zeilen[i].SetMinHeight(spalten ? 0 : minima[i]);
    }
    // The template's children in order: first area, second area, bar.
    const std::int32_t spur[3] = {0, 2, 1};
    // The bound copes with a grid of fewer than three children and leaves further ones where they
    // are.
    for (std::int32_t i = 0; i < std::min(m_raster->VisualChildrenCount(), 3); ++i) {
        auto& kind = *static_cast<UIElement*>(m_raster->GetVisualChild(i));
        Grid::SetColumn(kind, spalten ? spur[i] : 0);
        Grid::SetRow(kind, spalten ? 0 : spur[i]);
    }
    if (m_teiler) {
        // The bar has a track of its own, so a drag has to resize the neighbours on either side of
        // it, tracks 0 and 2. A fixed splitter is disabled but stays visible; the bar is hidden
        // when an area is collapsed, as there is nothing left to divide.
        m_teiler->SetResizeDirection(spalten ? GridResizeDirection::Columns : GridResizeDirection::Rows);
        m_teiler->SetResizeBehavior(GridResizeBehavior::PreviousAndNext);
        m_teiler->SetIsEnabled(!IsSplitterFixed());
        m_teiler->SetVisibility(zu1 || zu2 ? UI::Visibility::Collapsed : UI::Visibility::Visible);
    }
}

// The bar was dragged: the fixed side's new length is the distance.
void SplitContainer::Gezogen()
{
    // Guards the indexing below. Checking the columns is enough for the rows as well, because
    // Richte fills both lists together.
    if (!m_raster || m_raster->ColumnDefinitions().Count() < 3)
        return;
    const bool spalten = Orientation() == UI::Orientation::Vertical;
    const std::int32_t fest = FixedPanel() == UI::FixedPanel::Panel2 ? 2 : 0;
    const GridLength l = spalten ? m_raster->ColumnDefinitions()[fest].Width() : m_raster->RowDefinitions()[fest].Height();
    // If a drag leaves the first column at 80 pixels, SplitterDistance goes from 50 to 80, and the
    // change callback has Richte write the same 80 back. A star length is a share and not a
    // distance, so it is skipped, and an unchanged length sets nothing.
    if (l.IsAbsolute() && l.Value != SplitterDistance())
        SetSplitterDistance(l.Value);
}

// --- Bar ---

const ZerantProperty<double>& Splitter::SplitterWidthProperty()
{
    // The width affects the bar's size, so a change asks for a new measure pass. Unlike the
    // container's property of the same name, it is capped at 1000.
    static const auto& p = ZerantProperty<double>::Register<Splitter>("SplitterWidth",
        {.DefaultValue = 3,
            .Changed = [](ZerantObject& o, const double&, const double&) { static_cast<Splitter&>(o).InvalidateMeasure(); },
            .Validate = [](const double& v) { return std::isfinite(v) && v >= 0 && v <= 1000; }});
    return p;
}

const ZerantProperty<double>& Splitter::MinSizeProperty()
{
    // MinSize and MinExtra have no change callback, so setting them does not start a layout pass
    // by itself.
    static const auto& p = ZerantProperty<double>::Register<Splitter>("MinSize", {.DefaultValue = 25, .Validate = &NichtNegativ});
    return p;
}

const ZerantProperty<double>& Splitter::MinExtraProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Splitter>("MinExtra", {.DefaultValue = 25, .Validate = &NichtNegativ});
    return p;
}

const ZerantProperty<double>& Splitter::KeyboardIncrementProperty()
{
    // Zero is refused here, unlike for the lengths above, since a step of zero would move nothing.
    static const auto& p = ZerantProperty<double>::Register<Splitter>(
        "KeyboardIncrement", {.DefaultValue = 10, .Validate = [](const double& v) { return std::isfinite(v) && v > 0; }});
    return p;
}

void Splitter::Registriere()
{
    static const bool einmal = [] {
        SplitterWidthProperty();
        MinSizeProperty();
        MinExtraProperty();
        KeyboardIncrementProperty();
        // Splitter takes focus by default, the opposite of SplitContainer. kTyp is Splitter's own
        // here, so the two overrides do not touch each other.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        return true;
    }();
    (void)einmal;
}

Splitter::Splitter()
{
    Registriere();
}

}
