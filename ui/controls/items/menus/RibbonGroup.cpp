/*
 * Builds the content of ribbon buttons for a size stage, lays out a group's items in columns, and
 * fits the groups of a bar to its width. Gruppenleiste::MeasureOverride sets each group's Stufe,
 * StufeGeaendert turns that into a content stage for the buttons, and RibbonInhalt::Baue makes the
 * matching content. A group hosts its items directly, except while its drop-down is open: then
 * they hang in the popup's panel. m_gehostet records which items the group hosts at the moment,
 * and Entferne and KlappeGeaendert must keep it in step with the visual parents.
 */
#include "ui/controls/items/menus/RibbonGroup.h"

#include "ui/accessibility/RibbonAutomationPeers.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/Pen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

using Pinsel = std::shared_ptr<const Graphics::Brush>;

Pinsel Farbe(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{a, r, g, b});
}

Thickness Rundum(double d)
{
    return {d, d, d, d};
}

RibbonButton* AlsKnopf(UIElement* e) noexcept
{
    return e != nullptr && e->LaufzeitTyp().IstGleichOderAbgeleitet(RibbonButton::kTyp)
        ? static_cast<RibbonButton*>(e)
        : nullptr;
}

// The symbol of an icon for a size: a text glyph, or an element not placed elsewhere.
std::shared_ptr<UIElement> Symbol(const Objekt& icon, double groesse)
{
    // Text yields a new TextBlock on each call, so the same icon can appear in several places at
    // once. An element cannot, which is why one that already has a parent gives no symbol.
    if (const auto* text = icon.Als<std::string>()) {
        auto t = Neu<TextBlock>();
        t->SetText(*text);
        t->SetValue(TextElement::FontSizeProperty(), groesse);
        t->SetHorizontalAlignment(HorizontalAlignment::Center);
        return t;
    }
    const std::shared_ptr<ZerantObject>& o = icon.AlsObjekt();
    if (!o || !o->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return nullptr;
    auto element = std::static_pointer_cast<UIElement>(o);
    return element->VisualParent() == nullptr ? element : nullptr;
}

}

// --- RibbonButton ---

const ZerantProperty<std::string>& RibbonButton::LabelProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<RibbonButton>("Label",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string&) {
            // The content is made from label, icon and stage together, so a change to the label or
            // icon rebuilds it at the current stage.
            Baue(static_cast<RibbonButton&>(o));
        }});
    return p;
}

const ZerantProperty<Objekt>& RibbonButton::IconProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<RibbonButton>(
        "Icon", {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) { Baue(static_cast<RibbonButton&>(o)); }});
    return p;
}

void RibbonButton::Registriere()
{
    static const bool einmal = [] {
        LabelProperty();
        IconProperty();
        return true;
    }();
    (void)einmal;
}

RibbonButton::RibbonButton()
{
    Registriere();
    Baue(*this);
}

void RibbonButton::Baue(RibbonButton& knopf)
{
    knopf.SetContent(RibbonInhalt::Baue(knopf.Icon(), knopf.Label(), knopf.Inhaltsstufe(), knopf));
}

Objekt RibbonInhalt::Baue(const Objekt& icon, const std::string& label, RibbonGroupStufe stufe, RibbonButton& knopf)
{
    // The name is set apart from the content because the smallest stage may show just a symbol,
    // leaving assistive tools no text to read. An empty label leaves the name as it is.
    if (!label.empty())
        knopf.Automation().SetName(label);
    const auto beschriftung = [&label] {
        auto t = Neu<TextBlock>();
        t->SetText(label);
        return t;
    };
    // Symbol above label. The label wraps at a width of 72, so a long text grows downwards instead
    // of widening the column.
    if (stufe == RibbonGroupStufe::Gross) {
        auto stapel = Neu<StackPanel>();
        stapel->SetOrientation(Orientation::Vertical);
        stapel->SetMinWidth(44);
        if (auto symbol = Symbol(icon, 24))
            stapel->FuegeHinzu(std::move(symbol));
        if (!label.empty()) {
            auto t = beschriftung();
            t->SetTextWrapping(TextWrapping::Wrap);
            t->SetMaxWidth(72);
            t->SetTextAlignment(Text::TextAusrichtung::Mitte);
            t->SetHorizontalAlignment(HorizontalAlignment::Center);
            stapel->FuegeHinzu(std::move(t));
        }
        return Objekt(stapel);
    }
    // Symbol and label side by side on one line, low enough for three such buttons to be stacked
    // in a column.
    if (stufe == RibbonGroupStufe::Mittel) {
        auto stapel = Neu<StackPanel>();
        stapel->SetOrientation(Orientation::Horizontal);
        stapel->SetSpacing(4);
        if (auto symbol = Symbol(icon, 14))
            stapel->FuegeHinzu(std::move(symbol));
        if (!label.empty()) {
            auto t = beschriftung();
            t->SetVerticalAlignment(VerticalAlignment::Center);
            stapel->FuegeHinzu(std::move(t));
        }
        return Objekt(stapel);
    }
    // The smallest stage shows the symbol alone and falls back to the label when the icon yields
    // none, so the button is not left blank.
    if (auto symbol = Symbol(icon, 14))
        return Objekt(symbol);
    return Objekt::Von(label);
}

// --- RibbonItemCollection ---

void RibbonItemCollection::NachEntfernen(UIElement& item)
{
    // Clears the item from the group or from the drop-down panel, whichever holds it.
    RibbonGroup::Entferne(m_gruppe, item);
}

void RibbonItemCollection::Geaendert()
{
    RibbonGroup::EintraegeGeaendert(m_gruppe);
}

// --- RibbonGroup ---

const ZerantProperty<std::string>& RibbonGroup::HeaderProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<RibbonGroup>("Header",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            TitelGesetzt(static_cast<RibbonGroup&>(o), neu);
        }});
    return p;
}

const ZerantProperty<RibbonGroupStufe>& RibbonGroup::StufeProperty()
{
    // Gruppenleiste steps through the stages by adding 1 to the number, so the enumerators must
    // stay ordered from widest to narrowest. Validate limits them to 0 to 3.
    static const auto& p = ZerantProperty<RibbonGroupStufe>::Register<RibbonGroup>("Stufe",
        {.Changed = [](ZerantObject& o, const RibbonGroupStufe&,
                        const RibbonGroupStufe&) { StufeGeaendert(static_cast<RibbonGroup&>(o)); },
            .Validate = [](const RibbonGroupStufe& s) { return static_cast<std::uint8_t>(s) <= 3; }});
    return p;
}

const ZerantProperty<bool>& RibbonGroup::IsDropDownOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<RibbonGroup>("IsDropDownOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            KlappeGeaendert(static_cast<RibbonGroup&>(o), neu);
        }});
    return p;
}

void RibbonGroup::Registriere()
{
    static const bool einmal = [] {
        HeaderProperty();
        StufeProperty();
        IsDropDownOpenProperty();
        return true;
    }();
    (void)einmal;
}

RibbonGroup::RibbonGroup()
    : m_titel(Neu<TextBlock>())
    , m_klappknopf(Neu<RibbonButton>())
    , m_klappfenster(Neu<Popup>())
    , m_klappleiste(Neu<StackPanel>())
{
    Registriere();
    m_titel->SetHorizontalAlignment(HorizontalAlignment::Center);
    m_titel->SetOpacity(0.75);
    // The button only flips the property; KlappeGeaendert then moves the items and opens or closes
    // the popup. Code that sets IsDropDownOpen takes the same path.
    m_klappknopf->AddHandler(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) {
        SetIsDropDownOpen(!IsDropDownOpen());
    });
    m_klappfenster->SetStaysOpen(false);
    m_klappfenster->SetPlacementTarget(m_klappknopf);
    m_klappfenster->SetPlacement(PlacementMode::Bottom);
    // The popup is the group's own child, so the group outlives the handler.
    m_geschlossen = m_klappfenster->Closed().Add([this](Popup&) { SetIsDropDownOpen(false); });
    m_klappleiste->SetOrientation(Orientation::Horizontal);
    auto rahmen = Neu<Border>();
    rahmen->SetPadding(Rundum(4));
    rahmen->SetBackground(Farbe(255, 250, 250, 250));
    rahmen->SetBorderBrush(Farbe(255, 200, 200, 200));
    rahmen->SetBorderThickness(Rundum(1));
    rahmen->SetChild(m_klappleiste);
    m_klappfenster->SetChild(rahmen);

    Automation().SetRolle(AutomationRolle::Gruppe);
    // These three are the group's own parts. They are in neither m_items nor m_gehostet, so the
    // column layout never sees them and they are measured on their own.
    AddVisualChild(m_titel);
    AddVisualChild(m_klappknopf);
    AddVisualChild(m_klappfenster);
}

RibbonGroup::~RibbonGroup()
{
    // The popup is held by shared pointers and might live longer than the group, while the handler
    // holds a raw this.
    m_klappfenster->Closed().Remove(m_geschlossen);
}

void RibbonGroup::SetEinzeilig(bool value)
{
    // Ribbon::ReiterGeaendert calls this for every group at each rebuild; without the early return
    // each call would invalidate the group's measure for nothing.
    if (value == m_einzeilig)
        return;
    m_einzeilig = value;
    m_titel->SetVisibility(value ? Visibility::Collapsed : Visibility::Visible);
    StufeGeaendert(*this);
}

bool RibbonGroup::StufeGepinnt() const noexcept
{
    // True when a value stronger than the theme level is set, for instance by the application. The
    // mask has one bit per precedence level, and the shift drops the bits up to and including
    // Theme. If Theme were 2, the mask 0b0100 would give 0, not pinned, and 0b1100 would give 1,
    // pinned.
    const Wertspeicher<>* speicher = Finde(StufeProperty());
    return speicher != nullptr && (speicher->Maske() >> (static_cast<unsigned>(Vorrang::Theme) + 1)) != 0;
}

bool RibbonGroup::Gehostet(const UIElement& item) const noexcept
{
    return std::any_of(m_gehostet.begin(), m_gehostet.end(), [&item](const auto& e) { return e.get() == &item; });
}

void RibbonGroup::TitelGesetzt(RibbonGroup& gruppe, const std::string& header)
{
    gruppe.m_titel->SetText(header);
    // The title is hidden in single-row mode and gives no width when the group is collapsed, so
    // the drop-down button carries the same text.
    gruppe.m_klappknopf->SetLabel(header);
    gruppe.Automation().SetName(header);
}

void RibbonGroup::EintraegeGeaendert(RibbonGroup& gruppe)
{
    for (const auto& item : gruppe.m_items.Liste()) {
        // Items that already have a parent are passed over: those hosted here and those in the
        // open drop-down need no second adoption.
        if (item->VisualParent() != nullptr)
            continue;
        gruppe.m_gehostet.push_back(item);
        gruppe.AddVisualChild(item);
    }
    if (gruppe.m_items.Count() > 0) {
        // The drop-down button borrows the first item's icon only if it is text. An element icon
        // can have one parent, and sharing it would take it away from the item.
        if (const RibbonButton* erster = AlsKnopf(gruppe.m_items[0].get());
            erster != nullptr && erster->Icon().Als<std::string>() != nullptr)
            gruppe.m_klappknopf->SetIcon(erster->Icon());
    }
    // New buttons still carry their own content stage; this call brings them to the group's stage.
    StufeGeaendert(gruppe);
}

// Takes an item out of wherever this group keeps it and tells whether it was there. It does not
// touch m_items, so KlappeGeaendert can also use it to move an item that still belongs to the
// group.
bool RibbonGroup::Entferne(RibbonGroup& gruppe, UIElement& item)
{
    bool gefunden = false;
    const auto it = std::find_if(gruppe.m_gehostet.begin(), gruppe.m_gehostet.end(),
        [&item](const auto& e) { return e.get() == &item; });
    if (it != gruppe.m_gehostet.end()) {
        // Erasing the entry may drop the last shared pointer to the item, while the reference is
        // still used below.
        const std::shared_ptr<UIElement> halt = *it;
        gruppe.m_gehostet.erase(it);
        if (item.VisualParent() == &gruppe)
            gruppe.RemoveVisualChild(&item);
        gefunden = true;
    }
    if (item.VisualParent() == gruppe.m_klappleiste.get()) {
        gruppe.m_klappleiste->Entferne(&item);
        gefunden = true;
    }
    return gefunden;
}

void RibbonGroup::StufeGeaendert(RibbonGroup& gruppe)
{
    const RibbonGroupStufe stufe = gruppe.Stufe();
    // The stage for the buttons is not always the group's. In single-row mode Gross becomes Mittel
    // and the others become Klein. Otherwise Mittel and Klein pass through, and a collapsed group
    // keeps Gross, so its drop-down shows large buttons.
    RibbonGroupStufe a = RibbonGroupStufe::Gross;
    if (gruppe.m_einzeilig)
        a = stufe == RibbonGroupStufe::Gross ? RibbonGroupStufe::Mittel : RibbonGroupStufe::Klein;
    else if (stufe == RibbonGroupStufe::Mittel || stufe == RibbonGroupStufe::Klein)
        a = stufe;
    for (const auto& item : gruppe.m_items.Liste()) {
        RibbonButton* knopf = AlsKnopf(item.get());
        if (knopf == nullptr || knopf->Inhaltsstufe() == a)
            continue;
        knopf->SetInhaltsstufe(a);
        RibbonButton::Baue(*knopf);
    }
    // A group that has room again shows its items itself, so the drop-down must close. That runs
    // KlappeGeaendert, which calls this method a second time; the property is false by then, so it
    // goes no deeper.
    if (stufe != RibbonGroupStufe::Zugeklappt && gruppe.IsDropDownOpen())
        gruppe.SetIsDropDownOpen(false);
    gruppe.InvalidateMeasure();
}

void RibbonGroup::KlappeGeaendert(RibbonGroup& gruppe, bool offen)
{
    // Opening works only for a collapsed group. At another stage the call falls through to the
    // closing branch, and StufeGeaendert at its end sets the property back to false.
    if (offen && gruppe.Stufe() == RibbonGroupStufe::Zugeklappt) {
        for (const auto& item : gruppe.m_items.Liste()) {
            if (!gruppe.Gehostet(*item))
                continue;
            // Detaching comes first, because the item cannot join the panel while it is the
            // group's own child.
            Entferne(gruppe, *item);
            gruppe.m_klappleiste->FuegeHinzu(item);
        }
        gruppe.m_klappfenster->SetIsOpen(true);
        return;
    }
    gruppe.m_klappfenster->SetIsOpen(false);
    // Two passes: the items first leave the drop-down panel, and only then does the group take
    // back those it does not host.
    for (const auto& item : gruppe.m_items.Liste()) {
        if (item->VisualParent() == gruppe.m_klappleiste.get())
            gruppe.m_klappleiste->Entferne(item.get());
    }
    for (const auto& item : gruppe.m_items.Liste()) {
        if (gruppe.Gehostet(*item))
            continue;
        gruppe.m_gehostet.push_back(item);
        gruppe.AddVisualChild(item);
    }
    StufeGeaendert(gruppe);
}

// Sorts the hosted, visible items into columns for measure and arrange, which must both use this
// same split. In single-row mode, each item is its own column. At Gross, so is each ribbon button.
// Other items stack up to three high: seven medium buttons give columns of 3, 3 and 1.
std::vector<std::vector<UIElement*>> RibbonGroup::Spalten(const RibbonGroup& gruppe)
{
    std::vector<std::vector<UIElement*>> spalten;
    const bool gross = gruppe.Stufe() == RibbonGroupStufe::Gross;
    for (const auto& item : gruppe.m_items.Liste()) {
        if (!gruppe.Gehostet(*item) || item->Visibility() == Visibility::Collapsed)
            continue;
        const RibbonButton* knopf = AlsKnopf(item.get());
        bool neu = gruppe.m_einzeilig || (gross && knopf != nullptr) || spalten.empty();
        if (!neu) {
            const auto& letzte = spalten.back();
            const RibbonButton* kopf = AlsKnopf(letzte.front());
            // A large button fills the whole height, so nothing may be stacked under it. At Gross,
            // a button followed by two other elements and a button gives three columns, the middle
            // one holding two.
            neu = letzte.size() >= 3 || (kopf != nullptr && kopf->Inhaltsstufe() == RibbonGroupStufe::Gross);
        }
        if (neu)
            spalten.emplace_back();
        spalten.back().push_back(item.get());
    }
    return spalten;
}

double RibbonGroup::Zeilenhoehe() const
{
    if (m_einzeilig)
        return 32;
    // A large button gets 66, the height of three stacked rows of 22.
    return Stufe() == RibbonGroupStufe::Gross ? 66 : 22;
}

Graphics::Size RibbonGroup::MeasureOverride(double, double)
{
    m_titel->Measure(kUnendlich, kUnendlich);
    if (Stufe() == RibbonGroupStufe::Zugeklappt) {
        // A collapsed group gives its hosted items no space, so they are measured with zero.
        for (const auto& item : m_gehostet)
            item->Measure(0, 0);
        m_klappknopf->SetVisibility(Visibility::Visible);
        m_klappknopf->Measure(kUnendlich, Hoehe());
        // The 8 is the margin of 4 on either side that ArrangeOverride leaves around the button. A
        // button 70 wide makes the group 78 wide, one 30 wide makes it 56.
        return {std::max(48.0, m_klappknopf->DesiredSize().Width) + 8, Gesamthoehe()};
    }
    m_klappknopf->SetVisibility(Visibility::Collapsed);
    m_klappknopf->Measure(0, 0);
    const double h = Zeilenhoehe();
    double summe = 0;
    for (const auto& spalte : Spalten(*this)) {
        double breite = 0;
        for (UIElement* item : spalte) {
            item->Measure(kUnendlich, h);
            breite = std::max(breite, item->DesiredSize().Width);
        }
        // Each column brings a gap of 2. Columns of 60 and 40 sum to 62 + 42 = 104, so with a
        // short title the group asks for 112. A title 130 wide wins instead and gives 138.
        summe += breite + 2;
    }
    const double titel = m_einzeilig ? 0 : m_titel->DesiredSize().Width;
    return {std::max(summe, titel) + 8, Gesamthoehe()};
}

Graphics::Size RibbonGroup::ArrangeOverride(double width, double height)
{
    // The title sits right below the item area of 66.
    m_titel->Arrange(0, 66, width, 18);
    if (Stufe() == RibbonGroupStufe::Zugeklappt) {
        m_klappknopf->Arrange(4, 0, width - 8, Hoehe());
        return {width, height};
    }
    const bool gross = Stufe() == RibbonGroupStufe::Gross;
    // Repeats the sums of MeasureOverride: columns of 60 and 40 start at 4 and 66 and end at 108,
    // leaving 4 on the right of a width of 112. A change to the gap or margin must be made in both
    // methods.
    double x = 4;
    for (const auto& spalte : Spalten(*this)) {
        double breite = 0;
        for (UIElement* item : spalte)
            breite = std::max(breite, item->DesiredSize().Width);
        double h = 22;
        if (m_einzeilig)
            h = 32;
        else if (gross && spalte.size() == 1 && AlsKnopf(spalte.front()) != nullptr)
            h = 66;
        double y = 0;
        for (UIElement* item : spalte) {
            item->Arrange(x, y, breite, h);
            y += h;
        }
        x += breite + 2;
    }
    return {width, height};
}

std::unique_ptr<AutomationPeer> RibbonGroup::OnCreateAutomationPeer()
{
    return std::make_unique<RibbonGroupAutomationPeer>(*this);
}

// --- Ribbon::Gruppenleiste ---

Ribbon::Gruppenleiste::Gruppenleiste() = default;

// Fits the visible groups to the width. Each group that is not pinned starts at the widest stage,
// then passes from the last group to the first narrow them one stage at a time until the sum fits
// or nothing can shrink further. With an infinite width no group shrinks.
Graphics::Size Ribbon::Gruppenleiste::MeasureOverride(double width, double height)
{
    std::vector<RibbonGroup*> sichtbar;
    JedesKind([&sichtbar](UIElement& kind) {
        if (!kind.LaufzeitTyp().IstGleichOderAbgeleitet(RibbonGroup::kTyp))
            return;
        if (kind.Visibility() == Visibility::Visible)
            sichtbar.push_back(static_cast<RibbonGroup*>(&kind));
        else
            kind.Measure(0, 0);
    });
    // Starting from Gross each time lets groups grow back when the window widens. The value goes
    // in at theme level, so a stage set at a stronger level stays in force.
    for (RibbonGroup* g : sichtbar)
        if (!g->StufeGepinnt())
            g->SetValue(RibbonGroup::StufeProperty(), RibbonGroupStufe::Gross, Vorrang::Theme);

    std::vector<double> breiten(sichtbar.size());
    double summe = 0;
    const auto miss = [this, height, &breiten, &sichtbar](std::size_t i) {
        sichtbar[i]->Measure(kUnendlich, height);
        ++m_messungen;
        breiten[i] = sichtbar[i]->DesiredSize().Width;
    };
    for (std::size_t i = 0; i < sichtbar.size(); ++i) {
        miss(i);
        summe += breiten[i];
    }
    // A raise counts only when the stage really rose: a group pinned above
    // the theme level would otherwise keep every pass "changing" for ever.
    while (summe > width) {
        bool erhoeht = false;
        // With widths 200, 160 and 120 the sum is 480 for a width of 400. Narrowing the last group
        // to 80 gives 440, then the second to 110 gives 390, which fits, so the first stays wide.
        // Had it not fitted, the next pass would begin with the last group again.
        for (std::size_t i = sichtbar.size(); i-- > 0 && summe > width;) {
            RibbonGroup& g = *sichtbar[i];
            const RibbonGroupStufe alt = g.Stufe();
            // Skipping collapsed groups also keeps the addition below from going past the last
            // stage.
            if (g.StufeGepinnt() || alt == RibbonGroupStufe::Zugeklappt)
                continue;
            g.SetValue(RibbonGroup::StufeProperty(), static_cast<RibbonGroupStufe>(static_cast<std::uint8_t>(alt) + 1),
                Vorrang::Theme);
            if (g.Stufe() <= alt)
                continue;
            erhoeht = true;
            // Only the changed group is measured again, and the sum is corrected by the difference
            // in its width.
            const double vorher = breiten[i];
            miss(i);
            summe += breiten[i] - vorher;
        }
        if (!erhoeht)
            break;
    }
    m_summe = summe;
    // If every group is as narrow as it can get and the sum is still too large, the bar asks for
    // just the width on offer. m_summe keeps the real total.
    const double breite = std::isfinite(width) ? std::min(summe, width) : summe;
    // One group is enough to tell the mode, since Ribbon::ReiterGeaendert sets the same value on
    // every group.
    const double hoehe = !sichtbar.empty() && sichtbar.front()->Einzeilig() ? 36 : 88;
    return {breite, hoehe};
}

Graphics::Size Ribbon::Gruppenleiste::ArrangeOverride(double width, double height)
{
    double x = 0;
    JedesKind([&x](UIElement& kind) {
        if (!kind.LaufzeitTyp().IstGleichOderAbgeleitet(RibbonGroup::kTyp) || kind.Visibility() != Visibility::Visible)
            return;
        const Graphics::Size d = kind.DesiredSize();
        // Groups get the width they asked for, not a share of what is left, so spare room stays at
        // the right end.
        kind.Arrange(x, 2, d.Width, d.Height);
        x += d.Width;
    });
    return {width, height};
}

void Ribbon::Gruppenleiste::OnRender(Graphics::DrawingContext& kontext)
{
    Panel::OnRender(kontext);
    static const std::shared_ptr<const Graphics::Pen> stift
        = std::make_shared<const Graphics::Pen>(Farbe(48, 128, 128, 128), 1, Graphics::PenLineJoin::Miter, Graphics::PenLineCap::Flat, 10);
    double x = 0;
    JedesKind([&x, &kontext](UIElement& kind) {
        if (!kind.LaufzeitTyp().IstGleichOderAbgeleitet(RibbonGroup::kTyp) || kind.Visibility() != Visibility::Visible)
            return;
        // Adds up widths under the same conditions as ArrangeOverride, so the lines meet the
        // groups' right edges; the two must change together. The half-unit shift puts a line of
        // width 1 inside the group: for an edge at 112 it covers 111 to 112.
        x += kind.DesiredSize().Width;
        kontext.DrawLine(stift, x - 0.5, 6, x - 0.5, 82);
    });
}

}
