/*
 * Builds the bar's default template and turns clicks and drags of its parts into changes of Value.
 * Class handlers, registered once for the type, receive the events and pass unhandled ones to the
 * bar concerned. That bar finds out which part was meant by comparing the source with the parts
 * stored in OnApplyTemplate, so before a template is applied they change nothing. The new Value
 * goes through SetzeBegrenzt, and the template bindings carry it on to the track.
 */
#include "ui/controls/basic/ScrollBar.h"

#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Pinsel& Durchsichtig()
{
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0, 0, 0, 0});
    return p;
}

const Pinsel& GriffGrau()
{
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0xFF, 0x8A, 0x8A, 0x8A});
    return p;
}

// The cast is unchecked: call it only with the ScrollBar whose template is being bound.
bool Senkrecht(Control& c)
{
    return static_cast<ScrollBar&>(c).Orientation() == Orientation::Vertical;
}

// One template shared by the line and page buttons. It holds a bare border and no presenter, so
// content set on such a button would not show.
const std::shared_ptr<const ControlTemplate>& Zeilenvorlage()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<RepeatButton>([](RepeatButton&, VorlagenKontext& k) {
              auto flaeche = Neu<Border>();
              k.Binde(flaeche.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
              return flaeche;
          });
    return vorlage;
}

}

const ZerantProperty<Orientation>& ScrollBar::OrientationProperty()
{
    static const auto& p = ZerantProperty<UI::Orientation>::Register<ScrollBar>("Orientation",
        {.DefaultValue = UI::Orientation::Vertical,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<ScrollBar&>(o).InvalidateMeasure(); },
            .Validate = [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }});
    return p;
}

const ZerantProperty<double>& ScrollBar::ViewportSizeProperty()
{
    // The isfinite test is there for infinity, which v >= 0 alone would let through; NaN fails
    // both.
    static const auto& p = ZerantProperty<double>::Register<ScrollBar>(
        "ViewportSize", {.Validate = [](const double& v) { return std::isfinite(v) && v >= 0; }});
    return p;
}

void ScrollBar::Registriere()
{
    // The static initialiser runs once, at the first bar, so the class handlers are not registered
    // again with each further one.
    static const bool einmal = [] {
        OrientationProperty();
        ViewportSizeProperty();
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, ButtonBase::ClickEvent(),
            [](UIElement& e, RoutedEventArgs& a) {
                if (!a.Handled())
                    static_cast<ScrollBar&>(e).Geklickt(a);
            });
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, Thumb::DragStartedEvent(), [](UIElement& e, ZiehArgs& a) {
            if (!a.Handled())
                static_cast<ScrollBar&>(e).ZiehenBeginnt(a);
        });
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, Thumb::DragDeltaEvent(), [](UIElement& e, ZiehArgs& a) {
            if (!a.Handled())
                static_cast<ScrollBar&>(e).Gezogen(a);
        });
        return true;
    }();
    (void)einmal;
}

ScrollBar::ScrollBar()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Bildlaufleiste);
    Automation().SetAktionen(AutomationAktionen::WertSetzen | AutomationAktionen::Blaettern);
}

// --- Template ---

std::shared_ptr<RepeatButton> ScrollBar::Schaltflaeche()
{
    auto knopf = Neu<RepeatButton>();
    knopf->SetTemplate(Zeilenvorlage());
    knopf->SetBackground(Durchsichtig());
    knopf->SetFocusable(false);
    // Zero minimums and no padding let a page button shrink to nothing, as it must when the thumb
    // stands at that end of the track.
    knopf->SetMinHeight(0);
    knopf->SetMinWidth(0);
    knopf->SetPadding(Thickness{0, 0, 0, 0});
    knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
    knopf->SetVerticalAlignment(VerticalAlignment::Stretch);
    return knopf;
}

std::shared_ptr<Track> ScrollBar::Bahn(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto griff = Neu<Thumb>();
    auto bahn = k->Teil("PART_Track", Neu<Track>());
    bahn->SetGriff(griff);
    // Two separate buttons, since Geklickt tells back from forward by comparing pointers.
    bahn->SetSeiteZurueck(Schaltflaeche());
    bahn->SetSeiteVor(Schaltflaeche());
    // The thumb is filled with the bar's foreground, or with grey if there is none. The last
    // argument names the property the lambda reads; keep the two in step.
    k->Binde<Pinsel>(
        griff.get(), &Control::BackgroundProperty(), nullptr,
        [](Control& c) {
            Pinsel eigen = c.GetValue(TextElement::ForegroundProperty());
            return eigen ? eigen : GriffGrau();
        },
        nullptr, {&TextElement::ForegroundProperty()});
    k->Binde(griff.get(), &Control::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k->Binde(bahn.get(), &Track::OrientationProperty(), &OrientationProperty());
    k->Binde(bahn.get(), &Track::MinimumProperty(), &MinimumProperty());
    k->Binde(bahn.get(), &Track::MaximumProperty(), &MaximumProperty());
    k->Binde(bahn.get(), &Track::ValueProperty(), &ValueProperty());
    k->Binde(bahn.get(), &Track::ViewportSizeProperty(), &ViewportSizeProperty());
    return bahn;
}

std::shared_ptr<const ControlTemplate> ScrollBar::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ScrollBar>([](ScrollBar&, VorlagenKontext& k) {
              const auto* orientierung = &OrientationProperty();
              auto wurzel = Neu<DockPanel>();
              k.Binde(wurzel.get(), &Panel::BackgroundProperty(), &BackgroundProperty());
              // Fixes one dimension at kDicke and leaves the other open with NaN. In a vertical
              // bar, true gives the root a width of 16 and an open height, while false gives a
              // line button a height of 16 and an open width; a horizontal bar swaps them. The
              // inner lambdas take their flag by value because they outlive this build.
              const auto dicke = [orientierung, &k](UIElement* ziel, bool senkrecht) {
                  k.Binde<double>(ziel, &FrameworkElement::WidthProperty(), nullptr,
                      [senkrecht](Control& c) { return Senkrecht(c) == senkrecht ? kDicke : kNaN; }, nullptr,
                      {orientierung});
                  k.Binde<double>(ziel, &FrameworkElement::HeightProperty(), nullptr,
                      [senkrecht](Control& c) { return Senkrecht(c) != senkrecht ? kDicke : kNaN; }, nullptr,
                      {orientierung});
              };
              // The bar is thick across, the line buttons long along its axis.
              dicke(wurzel.get(), true);
              for (const auto& [name, vorn] : {std::pair{"PART_ZeileZurueck", true}, std::pair{"PART_ZeileVor", false}}) {
                  auto zeile = k.Teil(name, Schaltflaeche());
                  wurzel->FuegeHinzu(zeile);
                  k.Binde<Dock>(zeile.get(), &DockPanel::DockProperty(), nullptr,
                      [vorn = vorn](Control& c) {
                          if (Senkrecht(c))
                              return vorn ? Dock::Top : Dock::Bottom;
                          return vorn ? Dock::Left : Dock::Right;
                      },
                      nullptr, {orientierung});
                  dicke(zeile.get(), false);
              }
              // Added last, after both docked buttons, so that the track takes the space left
              // between them.
              wurzel->FuegeHinzu(Bahn(&k));
              return wurzel;
          });
    return vorlage;
}

void ScrollBar::OnApplyTemplate()
{
    // Stored afresh with each applied template, so that the handlers compare against the parts now
    // in use. A part may be missing from a template, hence their null checks.
    m_bahn = GetTemplateChild<Track>("PART_Track", true);
    m_zeileZurueck = GetTemplateChild<RepeatButton>("PART_ZeileZurueck");
    m_zeileVor = GetTemplateChild<RepeatButton>("PART_ZeileVor");
}

// --- Clicks and drags ---

void ScrollBar::Geklickt(RoutedEventArgs& e)
{
    // A click from anything but the four known buttons returns before SetHandled and travels on
    // untouched.
    const Visual* quelle = e.Source();
    double schritt = 0;
    if (quelle == nullptr)
        return;
    if (m_zeileZurueck && quelle == m_zeileZurueck.get())
        schritt = -SmallChange();
    else if (m_zeileVor && quelle == m_zeileVor.get())
        schritt = SmallChange();
    else if (m_bahn && m_bahn->SeiteZurueck() && quelle == m_bahn->SeiteZurueck().get())
        schritt = -LargeChange();
    else if (m_bahn && m_bahn->SeiteVor() && quelle == m_bahn->SeiteVor().get())
        schritt = LargeChange();
    else
        return;
    e.SetHandled(true);
    // The sum may lie outside the range: Value 95 with a LargeChange of 10 passes on 105. It is
    // not cut here but left to SetzeBegrenzt.
    SetzeBegrenzt(Value() + schritt);
}

void ScrollBar::ZiehenBeginnt(ZiehArgs& e)
{
    if (!m_bahn || !m_bahn->Griff() || e.Source() != m_bahn->Griff().get())
        return;
    e.SetHandled(true);
    // Gezogen gets totals since the start of the drag, so it has to add them to this value and not
    // to the current one. Totals worth 10 and then 20 from a start of 30 give 40 and 50; added to
    // the current Value they would give 60.
    m_startwert = Value();
}

void ScrollBar::Gezogen(ZiehArgs& e)
{
    if (!m_bahn || !m_bahn->Griff() || e.Source() != m_bahn->Griff().get())
        return;
    e.SetHandled(true);
    // The totals are window units; a mirrored or scaled track sees them in
    // its own: the inverse of its transform, as a vector.
    Graphics::Matrix zurueck;
    // A track scaled to zero has no inverse; the drag counts as handled and Value stays.
    if (!m_bahn->LokalZuWurzel().TryInvert(zurueck))
        return;
    // Only the four linear terms are used, as a displacement has no position to translate. At a
    // scale of 2 the inverse M11 is 0.5, so 10 window units become 5; in a mirrored track it is -1
    // and they become -10.
    const double dx = e.HorizontalChange * zurueck.M11 + e.VerticalChange * zurueck.M21;
    const double dy = e.HorizontalChange * zurueck.M12 + e.VerticalChange * zurueck.M22;
    SetzeBegrenzt(m_startwert + m_bahn->WertFuerVerschiebung(dx, dy));
}

}
