/*
 * Resizes two definitions of a grid, columns or rows, by dragging, by arrow keys or by a value
 * from automation. Ermittle first takes a snapshot of the pair with its sizes, lengths and
 * permitted change, and Setze then writes new lengths from it. A drag keeps its snapshot in m_zug
 * and applies each offset to the starting sizes, not to the last ones, so errors do not add up.
 * With a preview only an overlay bar moves until the drag ends; without one, cancelling writes the
 * saved lengths back.
 */
#include "ui/controls/basic/GridSplitter.h"
#include "ui/accessibility/RangeBaseAutomationPeer.h"

#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();
// The widest hit margin on each side of a thin splitter.
constexpr double kRandGrenze = 8;

// Gezogen divides by the drag increment, so zero must be refused; a negative keyboard increment
// would turn the arrow keys round.
bool Positiv(const double& v)
{
    return std::isfinite(v) && v > 0;
}

// A change as a vector: the translation does not apply.
Graphics::Point Vektor(const Graphics::Matrix& m, double x, double y)
{
    return {x * m.M11 + y * m.M21, x * m.M12 + y * m.M22};
}

// Negative, infinite and NaN sizes become zero.
double Endlich(double v)
{
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

}

const ZerantProperty<GridResizeDirection>& GridSplitter::ResizeDirectionProperty()
{
    static const auto& p = ZerantProperty<GridResizeDirection>::Register<GridSplitter>("ResizeDirection",
        {.DefaultValue = GridResizeDirection::Auto,
            .Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    auto& t = static_cast<GridSplitter&>(o);
                    // The axis is settled by the next arrangement.
                    t.InvalidateArrange();
                    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&t))
                        eingabe->AktualisiereCursor();
                },
            .Validate = [](const GridResizeDirection& v) { return static_cast<std::uint8_t>(v) < 3; }});
    return p;
}

const ZerantProperty<GridResizeBehavior>& GridSplitter::ResizeBehaviorProperty()
{
    static const auto& p = ZerantProperty<GridResizeBehavior>::Register<GridSplitter>("ResizeBehavior",
        {.DefaultValue = GridResizeBehavior::BasedOnAlignment,
            .Validate = [](const GridResizeBehavior& v) { return static_cast<std::uint8_t>(v) < 4; }});
    return p;
}

const ZerantProperty<bool>& GridSplitter::ShowsPreviewProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<GridSplitter>("ShowsPreview", {});
    return p;
}

const ZerantProperty<std::shared_ptr<const Style>>& GridSplitter::PreviewStyleProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const UI::Style>>::Register<GridSplitter>("PreviewStyle", {});
    return p;
}

const ZerantProperty<double>& GridSplitter::DragIncrementProperty()
{
    static const auto& p
        = ZerantProperty<double>::Register<GridSplitter>("DragIncrement", {.DefaultValue = 1, .Validate = Positiv});
    return p;
}

const ZerantProperty<double>& GridSplitter::KeyboardIncrementProperty()
{
    static const auto& p
        = ZerantProperty<double>::Register<GridSplitter>("KeyboardIncrement", {.DefaultValue = 10, .Validate = Positiv});
    return p;
}

const ZerantPropertyKey<bool>& GridSplitter::IstSpaltenTeilerPropertyKey()
{
    // ArrangeOverride settles this value; hit testing, the cursor and the drawing extent read it.
    // Until the first arrangement the splitter counts as a column splitter.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<GridSplitter>("IstSpaltenTeiler", {.DefaultValue = true});
    return k;
}

const std::shared_ptr<const Graphics::Brush>& GridSplitter::VorschauFallback()
{
    static const std::shared_ptr<const Graphics::Brush> p
        = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0x80, 0x80, 0x80, 0x80});
    return p;
}

void GridSplitter::Registriere()
{
    // Runs once, at the first construction. Calling each accessor registers its property before
    // the metadata overrides and class handlers are set up.
    static const bool einmal = [] {
        ResizeDirectionProperty();
        ResizeBehaviorProperty();
        ShowsPreviewProperty();
        PreviewStyleProperty();
        DragIncrementProperty();
        KeyboardIncrementProperty();
        IstSpaltenTeilerPropertyKey();
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        // With this default and nothing else set, SpaltenRichtung gives columns and
        // WirksamesVerhalten gives the current and the next one.
        const_cast<ZerantProperty<UI::HorizontalAlignment>&>(HorizontalAlignmentProperty())
            .OverrideMetadata(&kTyp, UI::HorizontalAlignment::Right);
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, DragStartedEvent(), [](UIElement& e, ZiehArgs& a) {
            if (!a.Handled())
                static_cast<GridSplitter&>(e).ZiehenBeginnt();
        });
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, DragDeltaEvent(), [](UIElement& e, ZiehArgs& a) {
            if (!a.Handled())
                static_cast<GridSplitter&>(e).Gezogen(a);
        });
        EventManager::RegisterClassHandler<ZiehArgs>(&kTyp, DragCompletedEvent(), [](UIElement& e, ZiehArgs& a) {
            if (!a.Handled())
                static_cast<GridSplitter&>(e).ZiehenEndet(a);
        });
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<GridSplitter&>(e).Taste(a);
        });
        return true;
    }();
    (void)einmal;
}

GridSplitter::GridSplitter()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Teiler);
    Automation().SetAktionen(AutomationAktionen::WertSetzen);
}

GridSplitter::Vorschauleiste::Vorschauleiste()
{
    // The bar cannot take the keyboard focus from the splitter, which handles Escape during a
    // drag.
    static const bool einmal = [] {
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        return true;
    }();
    (void)einmal;
}

std::shared_ptr<const ControlTemplate> GridSplitter::Vorschauleiste::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Vorschauleiste>([](Vorschauleiste&, VorlagenKontext& k) {
              auto flaeche = Neu<Border>();
              k.Binde(flaeche.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
              return flaeche;
          });
    return vorlage;
}

// --- Context ---

bool GridSplitter::SpaltenRichtung(double breite, double hoehe) const
{
    // An explicit direction wins. Under Auto, a horizontal alignment other than Stretch means
    // columns, and failing that a vertical alignment other than Stretch means rows. When both
    // stretch, the shape decides: 5 by 300 is a column splitter, 300 by 5 a row splitter, and a
    // square counts as columns.
    switch (ResizeDirection()) {
    case GridResizeDirection::Columns: return true;
    case GridResizeDirection::Rows: return false;
    default: break;
    }
    if (HorizontalAlignment() != UI::HorizontalAlignment::Stretch)
        return true;
    return VerticalAlignment() == UI::VerticalAlignment::Stretch && breite <= hoehe;
}

// An explicit behaviour wins. Otherwise the alignment tells which edge of its own cell the
// splitter sits on: at the right or bottom edge it moves the border to the next cell, at the left
// or top edge the border to the previous one. Centred or stretched, it resizes the cells on either
// side of its own.
GridResizeBehavior GridSplitter::WirksamesVerhalten(bool spalten) const
{
    const GridResizeBehavior verhalten = ResizeBehavior();
    if (verhalten != GridResizeBehavior::BasedOnAlignment)
        return verhalten;
    if (spalten) {
        switch (HorizontalAlignment()) {
        case UI::HorizontalAlignment::Left: return GridResizeBehavior::PreviousAndCurrent;
        case UI::HorizontalAlignment::Right: return GridResizeBehavior::CurrentAndNext;
        default: return GridResizeBehavior::PreviousAndNext;
        }
    }
    switch (VerticalAlignment()) {
    case UI::VerticalAlignment::Top: return GridResizeBehavior::PreviousAndCurrent;
    case UI::VerticalAlignment::Bottom: return GridResizeBehavior::CurrentAndNext;
    default: return GridResizeBehavior::PreviousAndNext;
    }
}

bool GridSplitter::Ermittle(Aufteilung& a) const
{
    // Reset first, so a result of false leaves an empty snapshot behind.
    a = Aufteilung{};
    Visual* eltern = VisualParent();
    // The types are compared for identity, so a panel derived from Grid does not count.
    if (eltern == nullptr || &eltern->LaufzeitTyp() != &Grid::kTyp)
        return false;
    auto& grid = static_cast<Grid&>(*eltern);
    const bool spalten = SpaltenRichtung(RenderWidth(), RenderHeight());
    const auto definition = [&](std::int32_t k) -> std::shared_ptr<DefinitionBase> {
        if (spalten)
            return grid.ColumnDefinitions().Liste()[static_cast<std::size_t>(k)];
        return grid.RowDefinitions().Liste()[static_cast<std::size_t>(k)];
    };
    const std::int32_t n = spalten ? grid.ColumnDefinitions().Count() : grid.RowDefinitions().Count();
    if (n == 0)
        return false;
    // An index past the end falls on the last definition: column 7 of 3 becomes index 2.
    const std::int32_t i
        = std::clamp(Grid::Lies(this, spalten ? Grid::ColumnProperty() : Grid::RowProperty()), 0, n - 1);
    const std::int32_t spanne = Grid::Lies(this, spalten ? Grid::ColumnSpanProperty() : Grid::RowSpanProperty());
    // The span is cut to the definitions that remain. A span of 3 on the last column counts as 1,
    // while the same span on the first of three is refused.
    if (std::min(spanne, n - i) != 1)
        return false;
    std::int32_t erste = i - 1, zweite = i + 1;
    switch (WirksamesVerhalten(spalten)) {
    case GridResizeBehavior::CurrentAndNext: erste = i; break;
    case GridResizeBehavior::PreviousAndCurrent: zweite = i; break;
    default: break;
    }
    // A splitter in the first column that resizes previous and next would need index -1, so there
    // is no pair to resize.
    if (erste < 0 || erste >= n || zweite < 0 || zweite >= n)
        return false;
    const std::shared_ptr<DefinitionBase> d1 = definition(erste), d2 = definition(zweite);
    const double a1 = d1->ActualSize(), a2 = d2->ActualSize();
    if (!std::isfinite(a1) || !std::isfinite(a2))
        return false;
    // When the splitter's own cell is one of the pair, that cell must not shrink below the
    // splitter's thickness.
    const double dicke = std::min(RenderWidth(), RenderHeight());
    double min1 = d1->Minimum(), min2 = d2->Minimum();
    if (erste == i)
        min1 = std::max(min1, dicke);
    if (zweite == i)
        min2 = std::max(min2, dicke);
    // A maximum below the minimum gives way to the minimum.
    const double max1 = std::max(d1->Maximum(), min1), max2 = std::max(d2->Maximum(), min2);
    const GridLength l1 = d1->Laenge(), l2 = d2->Laenge();
    // Two star lengths share their weight. With a star only in first place the second gets a pixel
    // size; in every other case the first does, even if neither is a star.
    const Modus art = l1.IsStar() && l2.IsStar() ? Modus::Proportional
        : l1.IsStar()                            ? Modus::ZweiteFest
                                                 : Modus::ErsteFest;
    double tief = 0, hoch = 0;
    switch (art) {
    case Modus::Proportional:
        // A positive change enlarges the first and shrinks the second. Sizes 200 and 300 with
        // minimums of 50 and no maximums allow -150 to 250.
        tief = -std::min(a1 - min1, max2 - a2);
        hoch = std::min(max1 - a1, a2 - min2);
        break;
    case Modus::ErsteFest:
        // Only the first is rewritten here, so only its limits count: 200 between 50 and 400
        // allows -150 to 200.
        tief = min1 - a1;
        hoch = max1 - a1;
        break;
    case Modus::ZweiteFest:
        // The change is subtracted from the second, so its maximum sets the lower bound: 300
        // between 50 and 400 allows -100 to 250.
        tief = a2 - max2;
        hoch = a2 - min2;
        break;
    }
    a.Raster = std::static_pointer_cast<Grid>(grid.shared_from_this());
    a.Erste = d1;
    a.Zweite = d2;
    a.Groesse1 = a1;
    a.Groesse2 = a2;
    // Keeps zero inside the range. A first size of 40 under a minimum of 50 would otherwise give a
    // lower bound of 10 and force a jump.
    a.Kleinste = std::min(tief, 0.0);
    a.Groesste = std::max(hoch, 0.0);
    // Limits automation, not dragging, where a fixed first definition borders on a star: 200
    // beside 300 with a minimum of 50 gives 450.
    a.AutomationGroesste = art == Modus::ErsteFest && l2.IsStar() ? a1 + std::max(a2 - min2, 0.0) : kUnendlich;
    a.Spalten = spalten;
    a.Art = art;
    a.Laenge1 = l1;
    a.Laenge2 = l2;
    return true;
}

namespace {

// The casts rely on the flag matching the collection that the definition was taken from.
void SchreibeLaenge(DefinitionBase& d, bool spalten, GridLength laenge)
{
    if (spalten)
        static_cast<ColumnDefinition&>(d).SetWidth(laenge);
    else
        static_cast<RowDefinition&>(d).SetHeight(laenge);
}

}

void GridSplitter::Setze(const Aufteilung& a, double s1, double s2)
{
    if (!a.Erste || !a.Zweite)
        return;
    s1 = Endlich(s1);
    s2 = Endlich(s2);
    switch (a.Art) {
    case Modus::Proportional: {
        // The sum of the two weights is kept, so other star definitions keep their share. Weights
        // 1 and 2 with new sizes 150 and 250 become 150 / 400 * 3 = 1.125 and 1.875.
        const double t = s1 + s2;
        double w = a.Laenge1.Value + a.Laenge2.Value;
        // Two huge weights can overflow to infinity when added; the pixel total then serves as the
        // sum.
        if (!std::isfinite(w))
            w = t;
        if (t <= 0 || w <= 0)
            return;
        const double erster = s1 / t * w;
        SchreibeLaenge(*a.Erste, a.Spalten, GridLength{erster, GridUnitType::Star});
        SchreibeLaenge(*a.Zweite, a.Spalten, GridLength{std::max(w - erster, 0.0), GridUnitType::Star});
        break;
    }
    case Modus::ErsteFest: SchreibeLaenge(*a.Erste, a.Spalten, GridLength{s1, GridUnitType::Pixel}); break;
    case Modus::ZweiteFest: SchreibeLaenge(*a.Zweite, a.Spalten, GridLength{s2, GridUnitType::Pixel}); break;
    }
    // The actual sizes are set at once as well, so an Ermittle that comes before the next layout,
    // say from a second key press, starts from the new values.
    if (!(a.Art == Modus::ZweiteFest && !a.Erste->Laenge().IsStar()))
        a.Erste->SetzeActualSize(s1);
    // With the first fixed and the second not a star, the second's length was not written, so its
    // size stays too. The length is read afresh because it may have changed since the snapshot.
    if (!(a.Art == Modus::ErsteFest && !a.Zweite->Laenge().IsStar()))
        a.Zweite->SetzeActualSize(s2);
}

// The snapshot keeps the definitions alive even after they leave the grid, so ownership is checked
// before anything is written to them.
bool GridSplitter::Gehoert(const Aufteilung& a)
{
    return a.Raster && a.Erste && a.Zweite && a.Erste->Besitzer() == a.Raster.get()
        && a.Zweite->Besitzer() == a.Raster.get();
}

void GridSplitter::Zuruecksetzen(const Aufteilung& a)
{
    if (!Gehoert(a))
        return;
    // Restores value and unit, so an automatic or star length that the drag turned into pixels
    // returns to its old kind.
    SchreibeLaenge(*a.Erste, a.Spalten, a.Laenge1);
    SchreibeLaenge(*a.Zweite, a.Spalten, a.Laenge2);
}

bool GridSplitter::Verschiebe(double aenderung)
{
    Aufteilung a;
    if (!Ermittle(a))
        return false;
    // The request is cut to the permitted change; if nothing remains, the lengths stay untouched
    // and the result is false.
    const double c = std::clamp(aenderung, a.Kleinste, a.Groesste);
    if (c == 0 || !Gehoert(a))
        return false;
    Setze(a, a.Groesse1 + c, a.Groesse2 - c);
    return true;
}

// --- Drag ---

void GridSplitter::ZiehenBeginnt()
{
    // Clears a preview left from a drag that did not end in the usual way.
    SchliesseVorschau();
    // Later offsets count from the sizes recorded here; without a resizable pair the drag stays
    // inactive.
    m_aktiv = Ermittle(m_zug);
    m_versatz = 0;
    m_angewandt = false;
    if (m_aktiv && ShowsPreview())
        OeffneVorschau();
}

void GridSplitter::Gezogen(const ZiehArgs& e)
{
    if (!m_aktiv)
        return;
    // The drag distance is turned from root into grid coordinates. In a grid scaled by 2, a move
    // of 20 changes the column by 10; a matrix without an inverse leaves the sizes alone.
    Graphics::Matrix umgekehrt;
    if (!m_zug.Raster->LokalZuWurzel().TryInvert(umgekehrt))
        return;
    const Graphics::Point v = Vektor(umgekehrt, e.HorizontalChange, e.VerticalChange);
    const double anteil = m_zug.Spalten ? v.X : v.Y;
    if (!std::isfinite(anteil))
        return;
    // With an increment of 10, a distance of 14 gives 10, while 15 and 25 both give 20.
    const double schritt = DragIncrement();
    // Halves go to the even multiple: round-to-nearest in its default mode.
    Wende(std::nearbyint(anteil / schritt) * schritt);
}

void GridSplitter::Wende(double versatz)
{
    // Clamped after rounding, so a limit that is no multiple of the increment can still be
    // reached: 50 against a limit of 47 gives 47.
    const double x = std::clamp(versatz, m_zug.Kleinste, m_zug.Groesste);
    if (x == m_versatz)
        return;
    // With a preview the offset is only noted; ZiehenEndet applies it.
    if (m_vorschauOffen) {
        m_versatz = x;
        AktualisiereVorschau();
        return;
    }
    // If the definitions have left the grid in mid-drag, further moves are ignored until a new
    // drag begins.
    if (!Gehoert(m_zug)) {
        m_aktiv = false;
        return;
    }
    m_versatz = x;
    m_angewandt = true;
    Setze(m_zug, m_zug.Groesse1 + x, m_zug.Groesse2 - x);
}

void GridSplitter::ZiehenEndet(const ZiehArgs& e)
{
    // Read before SchliesseVorschau, which resets the flag.
    const bool mitVorschau = m_vorschauOffen;
    SchliesseVorschau();
    // Let go of the grid: it holds this splitter.
    const Aufteilung zug = std::exchange(m_zug, Aufteilung{});
    // Escape has already cleared m_aktiv, so a completion that follows it neither applies nor
    // restores anything.
    if (!m_aktiv)
        return;
    m_aktiv = false;
    if (!e.Canceled) {
        if (mitVorschau && m_versatz != 0 && Gehoert(zug)) {
            m_angewandt = true;
            Setze(zug, zug.Groesse1 + m_versatz, zug.Groesse2 - m_versatz);
        }
    } else if (!mitVorschau) {
        // Only a drag without a preview has changed lengths on the way; a cancelled preview has
        // nothing to undo.
        Zuruecksetzen(zug);
    }
}

void GridSplitter::Taste(KeyEventArgs& e)
{
    // The tests below use this adjusted key and not the one in the event.
    const Key taste = Schreibrichtung::Waagrecht(this, e.Key);
    if (e.Modifikatoren != ModifierKeys::None)
        return;
    if (taste == Key::Escape) {
        if (!m_aktiv)
            return;
        e.SetHandled(true);
        // Cleared before CancelDrag, so that ZiehenEndet returns early. The lengths must also be
        // restored before that call, since ZiehenEndet empties m_zug.
        m_aktiv = false;
        const bool mitVorschau = m_vorschauOffen;
        SchliesseVorschau();
        if (!mitVorschau)
            Zuruecksetzen(m_zug);
        CancelDrag();
        return;
    }
    if (taste != Key::Left && taste != Key::Right && taste != Key::Up && taste != Key::Down)
        return;
    Aufteilung a;
    if (m_aktiv || !Ermittle(a))
        return;
    // From here the arrow key counts as used, even if it points across the axis and moves nothing.
    // During a drag or without a resizable pair it stays unhandled.
    e.SetHandled(true);
    const bool waagrecht = taste == Key::Left || taste == Key::Right;
    if (waagrecht != a.Spalten)
        return;
    const double schritt = KeyboardIncrement();
    // Left and Up shrink the first definition, Right and Down enlarge it.
    Verschiebe(taste == Key::Left || taste == Key::Up ? -schritt : schritt);
}

// --- Preview ---

void GridSplitter::OeffneVorschau()
{
    // Without an overlay layer m_vorschauOffen stays false, and the drag changes the sizes
    // directly.
    OverlayEbene* ebene = OverlayEbene::Von(this);
    if (ebene == nullptr)
        return;
    auto leiste = Neu<Vorschauleiste>();
    // The bar lies over the splitter and must not take the pointer from it.
    leiste->SetIsHitTestVisible(false);
    // A preview style takes precedence; otherwise the background is the theme's brush or, failing
    // that, the fixed fallback.
    if (const auto stil = PreviewStyle()) {
        leiste->SetStyle(stil);
    } else {
        std::shared_ptr<const Graphics::Brush> pinsel;
        if (!TryFindResource(ThemeFarben::TeilerVorschau(), pinsel) || !pinsel)
            pinsel = VorschauFallback();
        leiste->SetBackground(pinsel);
    }
    auto eintrag = Neu<VorschauEintrag>(std::static_pointer_cast<UIElement>(shared_from_this()));
    eintrag->SetChild(leiste);
    try {
        // Set before opening because AktualisiereVorschau needs the entry; the catch block takes
        // both back if opening fails.
        m_vorschau = eintrag;
        m_vorschauOffen = true;
        ebene->Oeffne(eintrag);
        AktualisiereVorschau();
    } catch (...) {
        m_vorschau.reset();
        m_vorschauOffen = false;
        throw;
    }
}

void GridSplitter::AktualisiereVorschau()
{
    if (!m_vorschau || !m_zug.Raster)
        return;
    // The bar covers the splitter's box in root coordinates, spanned by two opposite corners;
    // minimum and absolute value keep it right when the transform flips an axis.
    const Graphics::Matrix m = LokalZuWurzel();
    const Graphics::Point p1 = m.Transform(0, 0), p2 = m.Transform(RenderWidth(), RenderHeight());
    // The offset is in grid units, so it goes through the grid's matrix, without its translation,
    // before it is added.
    const Graphics::Point v = Vektor(m_zug.Raster->LokalZuWurzel(), m_zug.Spalten ? m_versatz : 0,
        m_zug.Spalten ? 0 : m_versatz);
    const double x = std::min(p1.X, p2.X) + v.X, y = std::min(p1.Y, p2.Y) + v.Y;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    auto* leiste = static_cast<Vorschauleiste*>(m_vorschau->Child());
    leiste->SetWidth(std::abs(p2.X - p1.X));
    leiste->SetHeight(std::abs(p2.Y - p1.Y));
    if (m_vorschau->GewuenschtX == x && m_vorschau->GewuenschtY == y)
        return;
    m_vorschau->GewuenschtX = x;
    m_vorschau->GewuenschtY = y;
    m_vorschau->InvalidateArrange();
}

void GridSplitter::SchliesseVorschau()
{
    // Entry and flag are cleared before the layer is called, so a nested call finds nothing left
    // to close.
    const std::shared_ptr<VorschauEintrag> eintrag = std::move(m_vorschau);
    m_vorschau.reset();
    m_vorschauOffen = false;
    if (!eintrag)
        return;
    if (Visual* ebene = eintrag->VisualParent(); ebene && ebene->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEbene::kTyp))
        static_cast<OverlayEbene*>(ebene)->Schliesse(eintrag.get());
}

// --- Element slots ---

Graphics::Size GridSplitter::ArrangeOverride(double width, double height)
{
    const Graphics::Size groesse = Thumb::ArrangeOverride(width, height);
    const bool spalten = SpaltenRichtung(width, height);
    // The axis can depend on the arranged size, so it is settled here; redrawing and the cursor
    // update happen only when it changes.
    if (spalten != IstSpaltenTeiler()) {
        SetValue(IstSpaltenTeilerPropertyKey(), spalten);
        InvalidateVisual();
        if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
            eingabe->AktualisiereCursor();
    }
    return groesse;
}

Graphics::Rect GridSplitter::Zeichenbereich() const
{
    // The hit margin reaches past what is drawn; the hit test skips what
    // lies outside this extent.
    const Graphics::Rect r = Thumb::Zeichenbereich();
    if (IstSpaltenTeiler())
        return {r.X - kRandGrenze, r.Y, r.Width + 2 * kRandGrenze, r.Height};
    return {r.X, r.Y - kRandGrenze, r.Width, r.Height + 2 * kRandGrenze};
}

std::shared_ptr<const UI::Cursor> GridSplitter::StandardCursor() const
{
    if (!IsEnabled())
        return nullptr;
    return Cursors::Von(IstSpaltenTeiler() ? CursorArt::SizeWE : CursorArt::SizeNS);
}

bool GridSplitter::HitTestCore(double x, double y)
{
    const double w = RenderWidth(), h = RenderHeight();
    const bool spalten = IstSpaltenTeiler();
    double t = 0;
    if (!TryFindResource(ThemeMasse::TeilerTreffer(), t))
        t = 0;
    // The theme gives the whole hit width, shared between both sides. A splitter 4 wide with a
    // target of 12 gets 4 on each side, one 2 wide with a target of 40 is cut to 8, and one wider
    // than the target gets none.
    const double rand
        = std::isfinite(t) ? std::clamp((std::min(t, 1000.0) - (spalten ? w : h)) * 0.5, 0.0, kRandGrenze) : 0.0;
    if (spalten)
        return -rand <= x && x <= w + rand && 0 <= y && y <= h;
    return -rand <= y && y <= h + rand && 0 <= x && x <= w;
}

// --- Automation range ---

GridSplitter::Bereich GridSplitter::LiesBereich() const
{
    Aufteilung a;
    if (!Ermittle(a))
        return {};
    // The reported value is the size of the first definition. An unbounded maximum becomes the
    // largest finite double, so the range stays finite.
    double maximum = std::min(a.Groesse1 + a.Groesste, a.AutomationGroesste);
    if (!std::isfinite(maximum))
        maximum = std::numeric_limits<double>::max();
    return {true, a.Groesse1, std::max(a.Groesse1 + a.Kleinste, 0.0), maximum};
}

void GridSplitter::SetzeBereich(double wert)
{
    Aufteilung a;
    // Ignored during a drag, which computes from its own snapshot and would overwrite the value at
    // the next move.
    if (m_aktiv || !Ermittle(a))
        return;
    // The target size becomes a change: 260 for a first size of 200 gives 60, which Verschiebe
    // then cuts to the permitted range.
    Verschiebe(std::min(wert, a.AutomationGroesste) - a.Groesse1);
}

std::unique_ptr<AutomationPeer> GridSplitter::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::GridSplitterAutomationPeer>(*this);
}

}
