/*
 * Supplies the styles and control templates for list rows, tree rows, combo boxes, tabs,
 * expanders, group boxes and menu entries. Trage is the way in: its first call builds one shared
 * set of styles, and every call hands that set to a theme. Templates are run later with a
 * VorlagenKontext; they call the builders, which create the elements and bind their properties to
 * the compute functions held in B(). A compute function reads control state and theme resources,
 * and the list passed with a binding names the properties it depends on. When a function starts to
 * read another property, the matching list has to grow with it.
 */
#include "ui/theme/FluentListen.h"

#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/TabControl.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/styling/GroupBox.h"
#include "ui/framework/styling/HeaderedContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentGlyphe.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace Zerant::UI {

namespace {

using Pinsel = FluentListen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;
using Liste = std::initializer_list<const ZerantProperty<>*>;
// Takes a Control& and returns the value for one bound property. Several of these functions cast
// the control to a concrete type without a check, so they belong only in the template of that
// type.
template <typename T>
using Berechnung = VorlagenKontext::Berechnung<T>;

// The watch lists; the backing arrays live as long as the statics.
const Liste& Eintragsliste()
{
    // Serves the row surface, the selection marker and the menu entry surface, so it is the union
    // of what those functions read. Selection appears twice because tree rows carry their own
    // property while other rows use the one from Selector. Focus and the open submenu matter only
    // to the menu surface.
    static const Liste l = {&UIElement::IsPointerOverPropertyKey().Property(),
        &UIElement::IsFocusedPropertyKey().Property(), &UIElement::IsEnabledProperty(), &Selector::IsSelectedProperty(),
        &ComboBoxItem::IsHighlightedPropertyKey().Property(), &TreeViewItem::IsSelectedPropertyKey().Property(),
        &MenuItem::IsSubmenuOpenProperty()};
    return l;
}

const Liste& Textliste()
{
    // Foreground is listed because Zeilentext falls back to the control's own value and must run
    // again when that changes. Hover is left out, since the text colour does not depend on it. The
    // check box ring in tree rows uses the same list, as AufAkzent reads the enabled state and the
    // selection.
    static const Liste l = {&UIElement::IsEnabledProperty(), &Selector::IsSelectedProperty(),
        &TreeViewItem::IsSelectedPropertyKey().Property(), &TextElement::ForegroundProperty(),
        &ComboBoxItem::IsHighlightedPropertyKey().Property()};
    return l;
}

const Liste& Menuetextliste()
{
    // Holds exactly the four properties MenueTextFarbe reads. Hover changes the surface of an
    // entry but not its text, so it is absent here.
    static const Liste l = {&UIElement::IsEnabledProperty(), &UIElement::IsFocusedPropertyKey().Property(),
        &MenuItem::IsSubmenuOpenProperty(), &MenuItem::RolePropertyKey().Property()};
    return l;
}

UI::CornerRadius Rund(double r) { return UI::CornerRadius{r, r, r, r}; }

bool IstKlappeintrag(const Control& c) { return c.LaufzeitTyp().IstGleichOderAbgeleitet(ComboBoxItem::kTyp); }

// Can be asked of any control. The type test comes first, so the cast is reached only for a
// ComboBoxItem or a type derived from it, and everything else answers false.
bool Markiert(const Control& c)
{
    return IstKlappeintrag(c) && static_cast<const ComboBoxItem&>(c).IsHighlighted();
}

// "Theme.MarkeBreite" found usable and exactly 0: no marker, full-length stripes.
bool OhneMarke(const Control& c)
{
    // A missing, negative or non-finite resource gives false, so only a deliberate 0 removes the
    // marker. Laenge reads the same answer, which is how this one resource also changes the tab
    // stripes.
    double breite = 0;
    return c.TryFindResource(M::MarkeBreite(), breite) && FluentListen::Brauchbar(breite) && breite == 0;
}

// A thickness of 0 is a mode of its own: the selected tab then loses its stripe and gets a filled
// surface with matching text instead. Reiterflaeche, Reitertext and StrichSicht all test for this
// 0 and have to keep agreeing.
double Strich(const Control& c) { return MetrikBegrenzt(c, M::ReiterStrich(), 3); }

// Casts without a check, so the control must be a TabItem. Senkrecht and the stripe functions
// below inherit that precondition.
Reiterlage Lage(const Control& c) { return static_cast<const TabItem&>(c).TabStripPlacement(); }
bool Senkrecht(const Control& c) { return Lage(c) == Reiterlage::Links || Lage(c) == Reiterlage::Rechts; }
// Size of the tab stripe along the tab's edge. NaN leaves that size open, and StrichWaagrecht and
// StrichSenkrecht answer with Stretch when the marker width is 0, so the stripe then runs the full
// length.
double Laenge(const Control& c)
{
    return OhneMarke(c) ? std::numeric_limits<double>::quiet_NaN() : MetrikBegrenzt(c, M::MarkeHoehe(), 16);
}

// The control must be an Expander, as the cast here and in Offen is unchecked.
bool NachOben(const Control& c) { return static_cast<const Expander&>(c).ExpandDirection() == ExpandDirection::Up; }
bool Offen(const Control& c) { return static_cast<const Expander&>(c).IsExpanded(); }

// The returned function keeps just the address of the key, so the key has to outlive every binding
// made from it; a temporary key would dangle. The brush is looked up at each call instead of being
// captured, which lets one function serve different themes.
Berechnung<Pinsel> Lies(const RessourcenSchluessel<Pinsel>& schluessel)
{
    const auto* k = &schluessel;
    return [k](Control& c) { return PinselAus(c, *k); };
}

// The compute functions without per-application data, made once.
struct Berechnungen {
    // The order of the tests is the priority. Selection beats the combo box highlight, which beats
    // plain hover. An entry that is highlighted and hovered but not selected gets ZeileFokus,
    // while a selected and highlighted one gets ZeileGewaehltUeber even without the pointer,
    // because Hervorgehoben counts both. Disabled rows return no brush at all.
    Berechnung<Pinsel> Zeilenflaeche = [](Control& c) -> Pinsel {
        if (!c.IsEnabled())
            return nullptr;
        const bool gewaehlt = FluentListen::Gewaehlt(c);
        if (gewaehlt && FluentListen::Hervorgehoben(c))
            return PinselAus(c, F::ZeileGewaehltUeber());
        if (gewaehlt)
            return PinselAus(c, F::ZeileGewaehlt());
        if (Markiert(c))
            return PinselAus(c, F::ZeileFokus());
        if (c.IsPointerOver())
            return PinselAus(c, F::ZeileUeber());
        return ListBoxItem::Durchsichtig();
    };
    Berechnung<double> MarkeBreite = [](Control& c) { return MetrikBegrenzt(c, M::MarkeBreite(), 3); };
    Berechnung<double> MarkeHoehe = [](Control& c) { return MetrikBegrenzt(c, M::MarkeHoehe(), 16); };
    // Half the width as radius turns the marker's short ends into semicircles: a width of 3 gives
    // 1.5.
    Berechnung<UI::CornerRadius> MarkeEcken
        = [](Control& c) { return Rund(MetrikBegrenzt(c, M::MarkeBreite(), 3) / 2); };
    // A disabled row shows no selection at all, the marker included.
    Berechnung<UI::Visibility> MarkeSicht = [](Control& c) {
        return c.IsEnabled() && FluentListen::Gewaehlt(c) && !OhneMarke(c) ? UI::Visibility::Visible
                                                                            : UI::Visibility::Hidden;
    };
    // Mirrors the priorities of Zeilenflaeche so that text and surface colours change together.
    // Hover has no text colour of its own, and a disabled row keeps the control's Foreground even
    // when it is selected.
    Berechnung<Pinsel> Zeilentext = [](Control& c) -> Pinsel {
        if (c.IsEnabled() && FluentListen::Gewaehlt(c))
            return PinselAus(c, F::ZeileGewaehltText());
        if (c.IsEnabled() && Markiert(c))
            return PinselAus(c, F::ZeileFokusText());
        return c.GetValue(TextElement::ForegroundProperty());
    };
    // Yields a null brush; OhneFlaeche binds it to take the fill away from a border.
    Berechnung<Pinsel> Keiner = [](Control&) { return Pinsel{}; };
    Berechnung<Pinsel> Sekundaer = Lies(F::TextSekundaer());

    Berechnung<GlyphenForm> Aufklapper = [](Control& c) {
        return static_cast<TreeViewItem&>(c).IsExpanded() ? GlyphenForm::DreieckUnten : GlyphenForm::DreieckRechts;
    };
    // Colours the ring around a tree row's check box. It exists only while the selected row is
    // filled with the accent colour, and takes the selected text colour to stand out from that
    // fill. Brush, thickness, corners and margin all ask AufAkzent, so the four switch at the same
    // moment.
    Berechnung<Pinsel> RingPinsel
        = [](Control& c) { return FluentListen::AufAkzent(c) ? PinselAus(c, F::ZeileGewaehltText()) : nullptr; };
    Berechnung<Thickness> RingDicke = [](Control& c) {
        return FluentListen::AufAkzent(c) ? Thickness{1, 1, 1, 1} : Thickness{};
    };
    Berechnung<UI::CornerRadius> RingEcken
        = [](Control& c) { return FluentListen::AufAkzent(c) ? Rund(5) : UI::CornerRadius{}; };
    // Keeps the check box in place when the ring appears. Without it the width added is 0 + 0 + 4
    // = 4. With it the margins -1 and 3 plus two border sides of 1 again give 4, and vertically -1
    // - 1 + 1 + 1 = 0. Changing RingDicke means changing these margins too.
    Berechnung<Thickness> RingRand = [](Control& c) {
        return FluentListen::AufAkzent(c) ? Thickness{-1, -1, 3, -1} : Thickness{0, 0, 4, 0};
    };

    // An open drop-down outranks hover, so the field keeps its pressed look while the pointer
    // moves over it. At rest the control's own Background is returned, which is why Klappfeld
    // watches that property as well. The control must be a ComboBox.
    Berechnung<Pinsel> Feldflaeche = [](Control& c) -> Pinsel {
        if (!c.IsEnabled())
            return PinselAus(c, F::FlaecheAus());
        if (static_cast<const ComboBox&>(c).IsDropDownOpen())
            return PinselAus(c, F::FlaecheGedrueckt());
        if (c.IsPointerOver())
            return PinselAus(c, F::FlaecheUeber());
        return c.Background();
    };
    Berechnung<Pinsel> Rand = Lies(F::Rand());
    Berechnung<Pinsel> RandUnten = Lies(F::RandUnten());
    Berechnung<Pinsel> Feldpfeil
        = [](Control& c) { return PinselAus(c, c.IsEnabled() ? F::TextSekundaer() : F::TextAus()); };

    // The four values of 8 apply when the theme has no usable radius; Radius describes when that
    // happens.
    Berechnung<UI::CornerRadius> KlappEcken
        = [](Control& c) { return FluentListen::Radius(c, M::KlappRadius(), 8, 8, 8, 8); };
    Berechnung<Thickness> KlappAbstand
        = [](Control& c) { return FluentListen::Abstand(c, M::KlappAbstand(), 0, 2, 0, 2); };
    Berechnung<Pinsel> KlappFlaeche = Lies(F::KlappFlaeche());
    Berechnung<Pinsel> KlappRand = Lies(F::KlappRand());

    // With a stripe in use, a selected tab gets no fill of its own and is treated like any other
    // for hover. Only a stripe thickness of 0 makes the fill carry the selection.
    Berechnung<Pinsel> Reiterflaeche = [](Control& c) -> Pinsel {
        if (!c.IsEnabled())
            return ListBoxItem::Durchsichtig();
        if (Selector::GetIsSelected(&c) && Strich(c) == 0)
            return PinselAus(c, F::ZeileGewaehlt());
        if (c.IsPointerOver())
            return PinselAus(c, F::ZeileUeber());
        return ListBoxItem::Durchsichtig();
    };
    // Follows the same switch as Reiterflaeche: the selected text colour is used just when the tab
    // is filled with the selected row brush. With a stripe the tab's surface stays plain, so the
    // primary text colour is used.
    Berechnung<Pinsel> Reitertext = [](Control& c) {
        if (!c.IsEnabled())
            return PinselAus(c, F::TextAus());
        if (Selector::GetIsSelected(&c))
            return PinselAus(c, Strich(c) == 0 ? F::ZeileGewaehltText() : F::TextPrimaer());
        return PinselAus(c, F::TextSekundaer());
    };
    // Height and width swap roles with the placement. With a thickness of 3 and a length of 16, a
    // tab at the top gets a stripe 16 wide and 3 high, and a tab on the left one 3 wide and 16
    // high.
    Berechnung<double> StrichHoehe = [](Control& c) { return Senkrecht(c) ? Laenge(c) : Strich(c); };
    Berechnung<double> StrichBreite = [](Control& c) { return Senkrecht(c) ? Strich(c) : Laenge(c); };
    Berechnung<UI::CornerRadius> StrichEcken = [](Control& c) { return Rund(Strich(c) / 2); };
    // For tabs at the side the stripe sits on the outer edge, left for Links and right for Rechts.
    // For tabs at the top or bottom this axis runs along the stripe, so it is centred, or
    // stretched when the marker width is 0 and Laenge gives no size.
    Berechnung<UI::HorizontalAlignment> StrichWaagrecht = [](Control& c) {
        switch (Lage(c)) {
        case Reiterlage::Links:
            return UI::HorizontalAlignment::Left;
        case Reiterlage::Rechts:
            return UI::HorizontalAlignment::Right;
        default:
            return MetrikBegrenzt(c, M::MarkeBreite(), 3) > 0 ? UI::HorizontalAlignment::Center
                                                              : UI::HorizontalAlignment::Stretch;
        }
    };
    // Counterpart for the other axis. Here the stripe goes to the edge facing the content: the
    // bottom for tabs at the top, the top for tabs at the bottom. Side tabs take the default
    // branch and are centred or stretched.
    Berechnung<UI::VerticalAlignment> StrichSenkrecht = [](Control& c) {
        switch (Lage(c)) {
        case Reiterlage::Oben:
            return UI::VerticalAlignment::Bottom;
        case Reiterlage::Unten:
            return UI::VerticalAlignment::Top;
        default:
            return MetrikBegrenzt(c, M::MarkeBreite(), 3) > 0 ? UI::VerticalAlignment::Center
                                                              : UI::VerticalAlignment::Stretch;
        }
    };
    Berechnung<Pinsel> Akzent = Lies(F::Akzent());
    Berechnung<UI::Visibility> StrichSicht = [](Control& c) {
        return Selector::GetIsSelected(&c) && Strich(c) != 0 ? UI::Visibility::Visible : UI::Visibility::Hidden;
    };

    // A closed header is a card by itself and uses the control's radius on all corners. An open
    // one is rounded only on the side away from the content. The order is top left, top right,
    // bottom right, bottom left, so opening upwards, with the header below, gives {0, 0, 4, 4}.
    // InhaltEcken rounds the opposite pair.
    Berechnung<UI::CornerRadius> KopfEcken = [](Control& c) {
        if (!Offen(c))
            return c.CornerRadius();
        return NachOben(c) ? UI::CornerRadius{0, 0, 4, 4} : UI::CornerRadius{4, 4, 0, 0};
    };
    Berechnung<Dock> KopfDock = [](Control& c) { return NachOben(c) ? Dock::Bottom : Dock::Top; };
    // The arrow points the way the content will move on the next click. An expander that opens
    // upwards shows up while closed and down while open; one that opens downwards shows the
    // reverse.
    Berechnung<GlyphenForm> KartenPfeil = [](Control& c) {
        if (NachOben(c))
            return Offen(c) ? GlyphenForm::DreieckUnten : GlyphenForm::DreieckOben;
        return Offen(c) ? GlyphenForm::DreieckOben : GlyphenForm::DreieckUnten;
    };
    Berechnung<Pinsel> AltFlaeche = Lies(F::AltFlaeche());
    // Leaves out the side that touches the header, because the header draws its own border there
    // and the line would otherwise be doubled. The order is left, top, right, bottom: content
    // above the header has no bottom line, content below it no top line.
    Berechnung<Thickness> InhaltDicke
        = [](Control& c) { return NachOben(c) ? Thickness{1, 1, 1, 0} : Thickness{1, 0, 1, 1}; };
    Berechnung<UI::CornerRadius> InhaltEcken
        = [](Control& c) { return NachOben(c) ? UI::CornerRadius{4, 4, 0, 0} : UI::CornerRadius{0, 0, 4, 4}; };
    // Collapsed instead of Hidden, so that a closed expander shrinks to its header and reserves no
    // room for the content.
    Berechnung<UI::Visibility> InhaltSicht
        = [](Control& c) { return Offen(c) ? UI::Visibility::Visible : UI::Visibility::Collapsed; };

    Berechnung<Thickness> MenueRand = [](Control& c) {
        const MenuItemRole rolle = static_cast<const MenuItem&>(c).Role();
        return rolle == MenuItemRole::SubmenuItem || rolle == MenuItemRole::SubmenuHeader ? Thickness{4, 2, 4, 2}
                                                                                          : Thickness{2, 0, 2, 0};
    };
    // Tests run in the same order as in MenueTextFarbe, so that each fill meets the text colour
    // meant for it. An open submenu counts as selected only for a top-level header; an open entry
    // inside a submenu gets the focus fill if focused and the hover fill otherwise, even after the
    // pointer has left it.
    Berechnung<Pinsel> Menueflaeche = [](Control& c) -> Pinsel {
        if (!c.IsEnabled())
            return ListBoxItem::Durchsichtig();
        const auto& m = static_cast<const MenuItem&>(c);
        if (m.IsSubmenuOpen() && m.Role() == MenuItemRole::TopLevelHeader)
            return PinselAus(c, F::ZeileGewaehltUeber());
        if (c.IsFocused())
            return PinselAus(c, F::ZeileFokus());
        if (c.IsPointerOver() || m.IsSubmenuOpen())
            return PinselAus(c, F::ZeileUeber());
        return ListBoxItem::Durchsichtig();
    };
    Berechnung<Pinsel> Menuetext = [](Control& c) { return FluentListen::MenueTextFarbe(c); };
};

// Built at the first call and shared by all controls. The functions hold no state of a single
// control; whatever they need comes from the control passed in.
const Berechnungen& B()
{
    static const Berechnungen b;
    return b;
}

// Binds a target property purely to a computed value: no source property and no transition. The
// list may stay empty when the function reads nothing but theme resources. A list written in
// braces at the call lives only until that call ends.
template <typename T, typename E>
void Binde(VorlagenKontext& k, E& ziel, const ZerantProperty<T>& eigenschaft, const Berechnung<T>& f,
    const Liste& liste = {})
{
    k.Binde<T>(&ziel, &eigenschaft, nullptr, f, nullptr, liste);
}

// Variant of Binde for brushes that can fade to the new value. The builders ask for the transition
// on surfaces that react to the pointer and on tab text; elsewhere the brush switches at once.
template <typename E>
void BindePinsel(VorlagenKontext& k, E& ziel, const ZerantProperty<Pinsel>& eigenschaft, const Berechnung<Pinsel>& f,
    const Liste& liste = {}, bool uebergang = false)
{
    k.Binde<Pinsel>(&ziel, &eigenschaft, nullptr, f, uebergang ? FluentVorlagen::Pinseluebergang() : nullptr, liste);
}

// The builders' row borders copy the control's background; this binding
// comes after theirs and watches the same property, so "none" stays the
// last word after a background or theme change.
void OhneFlaeche(VorlagenKontext& k, Border& rahmen)
{
    BindePinsel(k, rahmen, Border::BackgroundProperty(), B().Keiner, {&Control::BackgroundProperty()});
}

std::shared_ptr<FluentGlyphe> Glyphe(double groesse)
{
    auto g = Neu<FluentGlyphe>();
    g->SetWidth(groesse);
    g->SetHeight(groesse);
    return g;
}

// Adapts a builder that needs just the context to the form ControlTemplate::Fuer takes. T fixes
// the control type, and the control argument itself is dropped because the bindings receive the
// control when they are evaluated.
template <typename T>
std::shared_ptr<const ControlTemplate> Vorlage(std::function<std::shared_ptr<UIElement>(VorlagenKontext&)> baue)
{
    return ControlTemplate::Fuer<T>([baue = std::move(baue)](T&, VorlagenKontext& k) { return baue(k); });
}

// One set of templates and styles, shared by every theme that Trage fills. The styles refer to the
// templates, so the templates have to be assigned first in the constructor.
struct Bestand {
    std::shared_ptr<const ControlTemplate> Listeneintrag;
    std::shared_ptr<const ControlTemplate> Baumeintrag;
    std::shared_ptr<const ControlTemplate> Klappfeld;
    std::shared_ptr<const ControlTemplate> Reiter;
    std::shared_ptr<const ControlTemplate> Karte;
    std::shared_ptr<const ControlTemplate> Gruppe;
    std::shared_ptr<const ControlTemplate> Menueeintrag;
    std::vector<std::shared_ptr<Style>> Stile;

    Bestand()
    {
        // Function statics are destroyed in the reverse order of their completion. Calling the
        // lists and B() before this constructor ends makes them complete earlier than the set, so
        // they still exist while its templates and styles are torn down.
        FluentVorlagen::Pinseluebergang();
        Eintragsliste();
        Textliste();
        B();
        Listeneintrag = Vorlage<ListBoxItem>(
            [](VorlagenKontext& k) { return FluentListen::Eintrag(k, ListBoxItem::Zeile(&k)); });
        Baumeintrag = Vorlage<TreeViewItem>([](VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            const Berechnungen& b = B();
            auto glyphe = Glyphe(12);
            // The expanded state is watched here because neither of the shared row lists contains
            // it.
            Binde(k, *glyphe, FluentGlyphe::FormProperty(), b.Aufklapper, {&TreeViewItem::IsExpandedProperty()});
            BindePinsel(k, *glyphe, FluentGlyphe::FuellungProperty(), b.Sekundaer);
            auto box = Neu<CheckBox>();
            box->Automation().SetRolle(AutomationRolle::Kontrollkaestchen);
            auto kaestchen = TreeViewItem::Kaestchen(&k, box);
            const Liste& text = Textliste();
            BindePinsel(k, *kaestchen, Border::BorderBrushProperty(), b.RingPinsel, text);
            Binde(k, *kaestchen, Border::BorderThicknessProperty(), b.RingDicke, text);
            Binde(k, *kaestchen, Border::CornerRadiusProperty(), b.RingEcken, text);
            Binde(k, *kaestchen, FrameworkElement::MarginProperty(), b.RingRand, text);
            return FluentListen::Eintrag(k, TreeViewItem::Zeile(&k, glyphe, {kaestchen}));
        });
        Klappfeld = Vorlage<ComboBox>([](VorlagenKontext& k) { return FluentListen::Klappfeld(k); });
        Reiter = Vorlage<TabItem>([](VorlagenKontext& k) { return FluentListen::Reiter(k); });
        Karte = Vorlage<Expander>([](VorlagenKontext& k) { return FluentListen::Karte(k); });
        Gruppe = Vorlage<GroupBox>([](VorlagenKontext& k) {
            // The group box keeps its own layout and gets only a semi-bold header. Aufbau has to
            // run first, since the part is looked up in what it has registered; without such a
            // part the layout stays as it is.
            auto wurzel = GroupBox::Aufbau(&k);
            if (const auto* kopf = k.FindeTeil("PART_Kopf"))
                (*kopf)->SetValue(TextElement::FontWeightProperty(), 600);
            return wurzel;
        });
        Menueeintrag = Vorlage<MenuItem>([](VorlagenKontext& k) { return FluentListen::MenueEintrag(k); });

        // Adds an empty style for the type and returns it for chaining. The reference survives
        // later push_back calls because the vector holds pointers and the Style itself stays where
        // it is on the heap.
        const auto stil = [this](const Typ& typ) -> Style& {
            Stile.push_back(std::make_shared<Style>(typ));
            return *Stile.back();
        };
        // Setters given a key from F or M depend on the theme, while literal values are the same
        // in each theme. That split is what lets a single set of styles serve several themes.
        stil(ListBox::kTyp)
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(Control::PaddingProperty(), Thickness{0, 2, 0, 2});
        stil(ListBoxItem::kTyp)
            .Setze(Control::TemplateProperty(), Listeneintrag)
            .Setze(Control::PaddingProperty(), M::ZeileAbstand())
            .Setze(Control::CornerRadiusProperty(), M::ZeileRadius())
            .Setze(FrameworkElement::MinHeightProperty(), M::ZeileHoehe())
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
        // The Background set here is the resting fill that Feldflaeche returns, so a value set on
        // a single combo box shows only while it is enabled, closed and not hovered.
        stil(ComboBox::kTyp)
            .Setze(Control::TemplateProperty(), Klappfeld)
            .Setze(Control::BackgroundProperty(), F::Flaeche())
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(Control::PaddingProperty(), M::Innenabstand())
            .Setze(Control::CornerRadiusProperty(), M::Eckenradius())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(FrameworkElement::MinHeightProperty(), M::Schaltflaechenhoehe())
            .Setze(FrameworkElement::MinWidthProperty(), 64.0)
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center)
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
        stil(TreeView::kTyp)
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(TreeView::EinrueckungProperty(), M::Einrueckung())
            .Setze(Control::PaddingProperty(), Thickness{0, 2, 0, 2});
        stil(TreeViewItem::kTyp)
            .Setze(Control::TemplateProperty(), Baumeintrag)
            .Setze(Control::PaddingProperty(), M::BaumAbstand())
            .Setze(Control::CornerRadiusProperty(), M::ZeileRadius())
            .Setze(FrameworkElement::MinHeightProperty(), M::ZeileHoehe())
            .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
        stil(TabControl::kTyp)
            .Setze(Control::BackgroundProperty(), F::Flaeche())
            .Setze(Control::BorderBrushProperty(), F::Trennlinie())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), Rund(4))
            .Setze(Control::PaddingProperty(), Thickness{12, 12, 12, 12})
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        // Reiter applies this padding as the header's margin. The 9 below against 6 above leaves
        // extra room at the lower edge, where the stripe lies for tabs at the top.
        stil(TabItem::kTyp)
            .Setze(Control::TemplateProperty(), Reiter)
            .Setze(Control::PaddingProperty(), Thickness{12, 6, 12, 9})
            .Setze(Control::CornerRadiusProperty(), M::ZeileRadius())
            .Setze(FrameworkElement::MinHeightProperty(), M::ReiterHoehe());
        // The radius of 4 has to match the fixed 4 in KopfEcken and InhaltEcken. A different
        // CornerRadius on the control affects the closed header, but the open card keeps 4.
        stil(Expander::kTyp)
            .Setze(Control::TemplateProperty(), Karte)
            .Setze(Control::BackgroundProperty(), F::Flaeche())
            .Setze(Control::BorderBrushProperty(), F::Rand())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), Rund(4))
            .Setze(Control::PaddingProperty(), Thickness{16, 16, 16, 16})
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        stil(GroupBox::kTyp)
            .Setze(Control::TemplateProperty(), Gruppe)
            .Setze(Control::BorderBrushProperty(), F::Trennlinie())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), Rund(4))
            .Setze(Control::PaddingProperty(), Thickness{12, 12, 12, 12})
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        stil(Menu::kTyp)
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(Control::PaddingProperty(), Thickness{4, 2, 4, 2});
        // Uses the same brushes, radius and padding keys as Flyout and the same minimum width of
        // 120 as the submenus, so context menus and submenus look alike.
        stil(ContextMenu::kTyp)
            .Setze(Control::BackgroundProperty(), F::KlappFlaeche())
            .Setze(Control::BorderBrushProperty(), F::KlappRand())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), M::KlappRadius())
            .Setze(Control::PaddingProperty(), M::KlappAbstand())
            .Setze(FrameworkElement::MinWidthProperty(), 120.0)
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        stil(MenuItem::kTyp)
            .Setze(Control::TemplateProperty(), Menueeintrag)
            .Setze(Control::PaddingProperty(), M::MenueAbstand())
            .Setze(Control::CornerRadiusProperty(), M::ZeileRadius())
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        stil(Separator::kTyp)
            .Setze(Control::BackgroundProperty(), F::Trennlinie())
            .Setze(Control::PaddingProperty(), Thickness{0, 2, 0, 2});
        // Called for its lifetime, like the lists at the top of the constructor. No template has
        // run yet, so without this line the list would first be created after this set and
        // destroyed before it.
        Menuetextliste();
    }
};

const Bestand& S()
{
    static const Bestand s;
    return s;
}

}

// Registers each style under its target type. All themes receive the same Style objects, so
// changing one of them afterwards would show in every theme.
void FluentListen::Trage(Theme& theme)
{
    for (const auto& stil : S().Stile)
        theme.SetzeStil(stil->TargetType(), stil);
}

// --- Builders ---

std::shared_ptr<Grid> FluentListen::Eintrag(VorlagenKontext& k, std::shared_ptr<UIElement> zeile)
{
    // Checked before any part is registered or bound, as the row is dereferenced further down.
    if (!zeile)
        throw ArgumentNullException("zeile");
    const Berechnungen& b = B();
    const Liste& eintrag = Eintragsliste();

    // The fill is a separate border behind the row, so it can have its own margin and rounded
    // corners independent of the row's content.
    auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
    flaeche->SetMargin(Thickness{4, 2, 4, 2});
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    BindePinsel(k, *flaeche, Border::BackgroundProperty(), b.Zeilenflaeche, eintrag, true);

    auto marke = k.Teil("PART_Auswahl", Neu<Border>());
    // The left margin of 4 equals that of the surface, which puts the marker on the surface's left
    // edge.
    marke->SetMargin(Thickness{4, 0, 0, 0});
    marke->SetHorizontalAlignment(HorizontalAlignment::Left);
    marke->SetVerticalAlignment(VerticalAlignment::Center);
    Binde(k, *marke, FrameworkElement::WidthProperty(), b.MarkeBreite);
    Binde(k, *marke, FrameworkElement::HeightProperty(), b.MarkeHoehe);
    Binde(k, *marke, Border::CornerRadiusProperty(), b.MarkeEcken);
    BindePinsel(k, *marke, Border::BackgroundProperty(), Lies(F::ZeileMarke()));
    Binde(k, *marke, UIElement::VisibilityProperty(), b.MarkeSicht, eintrag);

    // The row may be any UIElement, but Margin belongs to FrameworkElement, hence the cast. The
    // values repeat those of the surface so that the content lines up with the fill.
    if (auto* fe = dynamic_cast<FrameworkElement*>(zeile.get()))
        fe->SetMargin(Thickness{4, 2, 4, 2});
    // A row that is itself a border would paint the control's background over the surface and the
    // marker, so its fill is removed.
    if (auto* rahmen = dynamic_cast<Border*>(zeile.get()))
        OhneFlaeche(k, *rahmen);
    BindePinsel(k, *zeile, TextElement::ForegroundProperty(), b.Zeilentext, Textliste());

    // Children go in from back to front: fill, marker, content, and the focus frame on top of them
    // all.
    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(flaeche);
    wurzel->FuegeHinzu(marke);
    wurzel->FuegeHinzu(std::move(zeile));
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

// Shared panel for the combo box popup and for submenus. Everything bound here depends on theme
// resources alone, so no watch lists are passed. A minBreite of 0 sets no lower limit to the
// width.
std::shared_ptr<Border> FluentListen::Flyout(VorlagenKontext& k, double minBreite)
{
    const Berechnungen& b = B();
    auto rahmen = Neu<Border>();
    rahmen->SetBorderThickness(Thickness{1, 1, 1, 1});
    rahmen->SetMinWidth(minBreite);
    Binde(k, *rahmen, Border::CornerRadiusProperty(), b.KlappEcken);
    Binde(k, *rahmen, Border::PaddingProperty(), b.KlappAbstand);
    BindePinsel(k, *rahmen, Border::BackgroundProperty(), b.KlappFlaeche);
    BindePinsel(k, *rahmen, Border::BorderBrushProperty(), b.KlappRand);
    return rahmen;
}

std::shared_ptr<Grid> FluentListen::Klappfeld(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    // Exactly the properties Feldflaeche reads. Background belongs here because it is the value
    // returned at rest; without it a change would not reach the field.
    const Liste feld = {&UIElement::IsPointerOverPropertyKey().Property(), &UIElement::IsEnabledProperty(),
        &ComboBox::IsDropDownOpenProperty(), &Control::BackgroundProperty()};

    auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    BindePinsel(k, *flaeche, Border::BackgroundProperty(), b.Feldflaeche, feld, true);

    auto rand = Neu<FluentRand>();
    k.Binde(rand.get(), &FluentRand::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    BindePinsel(k, *rand, FluentRand::RandProperty(), b.Rand);
    BindePinsel(k, *rand, FluentRand::UntenProperty(), b.RandUnten);

    auto pfeil = Glyphe(12);
    pfeil->SetForm(GlyphenForm::DreieckUnten);
    pfeil->SetMargin(Thickness{0, 0, 11, 0});
    pfeil->SetVerticalAlignment(VerticalAlignment::Center);
    DockPanel::SetDock(pfeil.get(), Dock::Right);
    BindePinsel(k, *pfeil, FluentGlyphe::FuellungProperty(), b.Feldpfeil, {&UIElement::IsEnabledProperty()});
    auto box = ComboBox::Box(&k);
    // The box would otherwise cover the state colours of the surface behind it with the control's
    // plain background.
    OhneFlaeche(k, *box);
    auto leiste = Neu<DockPanel>();
    // The arrow is added first so that it claims the right edge, and the box as last child fills
    // the remaining width.
    leiste->FuegeHinzu(pfeil);
    leiste->FuegeHinzu(box);

    auto klappe = ComboBox::Klappe(&k, Flyout(k, 0));
    klappe->SetVerticalOffset(4);

    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(flaeche);
    wurzel->FuegeHinzu(rand);
    wurzel->FuegeHinzu(leiste);
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    wurzel->FuegeHinzu(klappe);
    return wurzel;
}

std::shared_ptr<Grid> FluentListen::Reiter(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    // Two lists because the parts change for different reasons: hover, selection and enabled state
    // drive colours and the stripe's visibility, while size and alignment of the stripe depend on
    // the placement alone.
    const Liste reiter = {&UIElement::IsPointerOverPropertyKey().Property(), &Selector::IsSelectedProperty(),
        &UIElement::IsEnabledProperty()};
    const Liste lage = {&TabItem::TabStripPlacementPropertyKey().Property()};

    auto flaeche = Neu<Border>();
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    BindePinsel(k, *flaeche, Border::BackgroundProperty(), b.Reiterflaeche, reiter, true);

    auto kopf = HeaderedContentControl::Kopfdarsteller(&k);
    // The padding becomes the header's margin instead of being set on the surface, so the fill and
    // the stripe still reach the edges of the tab.
    k.Binde(kopf.get(), &FrameworkElement::MarginProperty(), &Control::PaddingProperty());
    BindePinsel(k, *kopf, TextElement::ForegroundProperty(), b.Reitertext, reiter, true);

    auto strich = Neu<Border>();
    Binde(k, *strich, FrameworkElement::HeightProperty(), b.StrichHoehe, lage);
    Binde(k, *strich, FrameworkElement::WidthProperty(), b.StrichBreite, lage);
    Binde(k, *strich, Border::CornerRadiusProperty(), b.StrichEcken);
    Binde(k, *strich, FrameworkElement::HorizontalAlignmentProperty(), b.StrichWaagrecht, lage);
    Binde(k, *strich, FrameworkElement::VerticalAlignmentProperty(), b.StrichSenkrecht, lage);
    BindePinsel(k, *strich, Border::BackgroundProperty(), b.Akzent);
    Binde(k, *strich, UIElement::VisibilityProperty(), b.StrichSicht, reiter);

    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(flaeche);
    wurzel->FuegeHinzu(kopf);
    wurzel->FuegeHinzu(strich);
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

std::shared_ptr<DockPanel> FluentListen::Karte(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    const Liste richtung = {&Expander::IsExpandedProperty(), &Expander::ExpandDirectionProperty()};

    auto pfeil = Glyphe(12);
    pfeil->SetMargin(Thickness{16, 0, 0, 0});
    pfeil->SetVerticalAlignment(VerticalAlignment::Center);
    DockPanel::SetDock(pfeil.get(), Dock::Right);
    Binde(k, *pfeil, FluentGlyphe::FormProperty(), b.KartenPfeil, richtung);
    BindePinsel(k, *pfeil, FluentGlyphe::FuellungProperty(), b.Sekundaer);
    auto kopfinhalt = HeaderedContentControl::Kopfdarsteller(&k);
    kopfinhalt->SetValue(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
    auto zeile = Neu<DockPanel>();
    zeile->FuegeHinzu(pfeil);
    zeile->FuegeHinzu(kopfinhalt);

    auto kopf = k.Teil("PART_Kopfzeile", Neu<Border>());
    kopf->SetMinHeight(48);
    kopf->SetPadding(Thickness{16, 0, 16, 0});
    k.Binde(kopf.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
    k.Binde(kopf.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
    k.Binde(kopf.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    // The list is longer than richtung by the control's CornerRadius, which KopfEcken returns
    // while the expander is closed.
    k.Binde<UI::CornerRadius>(kopf.get(), &Border::CornerRadiusProperty(), nullptr, b.KopfEcken, nullptr,
        {&Expander::IsExpandedProperty(), &Expander::ExpandDirectionProperty(), &Control::CornerRadiusProperty()});
    // Moves the header to the bottom when the content opens upwards. The content border is added
    // after it and takes the space that is left, so it needs no docking of its own.
    Binde(k, *kopf, DockPanel::DockProperty(), b.KopfDock, richtung);
    kopf->SetChild(zeile);

    auto inhalt = Neu<Border>();
    BindePinsel(k, *inhalt, Border::BackgroundProperty(), b.AltFlaeche);
    k.Binde(inhalt.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
    Binde(k, *inhalt, Border::BorderThicknessProperty(), b.InhaltDicke, richtung);
    Binde(k, *inhalt, Border::CornerRadiusProperty(), b.InhaltEcken, richtung);
    Binde(k, *inhalt, UIElement::VisibilityProperty(), b.InhaltSicht, richtung);
    inhalt->SetChild(ContentControl::Darsteller(&k));

    auto wurzel = Neu<DockPanel>();
    wurzel->FuegeHinzu(kopf);
    wurzel->FuegeHinzu(inhalt);
    return wurzel;
}

// The entry's row comes from MenuItem::Zeile, which is handed the surface, check mark and arrow
// made here; the submenu's popup is added beside it with a panel at least 120 wide.
std::shared_ptr<Grid> FluentListen::MenueEintrag(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    const Liste& text = Menuetextliste();

    auto flaeche = Neu<Border>();
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k.Binde(flaeche.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    // The margin differs between top-level and submenu entries, so the role is watched.
    Binde(k, *flaeche, FrameworkElement::MarginProperty(), b.MenueRand, {&MenuItem::RolePropertyKey().Property()});
    BindePinsel(k, *flaeche, Border::BackgroundProperty(), b.Menueflaeche, Eintragsliste(), true);

    auto haken = Glyphe(16);
    haken->SetForm(GlyphenForm::Haken);
    // The check mark uses the same colour function and list as the text and so stays in step with
    // it on a focused or open entry. The arrow keeps the secondary colour in every state.
    BindePinsel(k, *haken, FluentGlyphe::FuellungProperty(), b.Menuetext, text);
    auto pfeil = Glyphe(12);
    pfeil->SetForm(GlyphenForm::DreieckRechts);
    BindePinsel(k, *pfeil, FluentGlyphe::FuellungProperty(), b.Sekundaer);
    auto zeile = MenuItem::Zeile(&k, flaeche, haken, pfeil);
    BindePinsel(k, *zeile, TextElement::ForegroundProperty(), b.Menuetext, text);

    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(zeile);
    wurzel->FuegeHinzu(MenuItem::Klappe(&k, Flyout(k, 120)));
    return wurzel;
}

// --- Helpers ---

bool FluentListen::Brauchbar(double x) noexcept
{
    return std::isfinite(x) && x >= 0;
}

// Takes the theme's value as a whole or not at all: one unusable corner discards the other three.
// With fallbacks of 8, a resource of {4, -1, 4, 4} gives {8, 8, 8, 8}, not {4, 8, 4, 4}. Usable
// corners are each capped at kGroessteMetrik; the fallback values are returned uncapped.
UI::CornerRadius FluentListen::Radius(
    const Control& c, const RessourcenSchluessel<UI::CornerRadius>& k, double tl, double tr, double br, double bl)
{
    UI::CornerRadius r;
    if (!c.TryFindResource(k, r) || !Brauchbar(r.TopLeft) || !Brauchbar(r.TopRight) || !Brauchbar(r.BottomRight)
        || !Brauchbar(r.BottomLeft))
        return {tl, tr, br, bl};
    const auto g = [](double v) { return std::min(v, kGroessteMetrik); };
    return {g(r.TopLeft), g(r.TopRight), g(r.BottomRight), g(r.BottomLeft)};
}

// Works like Radius, with sides in place of corners. With the fallback from KlappAbstand, a
// resource of {6, NaN, 6, 6} gives {0, 2, 0, 2}.
Thickness FluentListen::Abstand(
    const Control& c, const RessourcenSchluessel<Thickness>& k, double l, double t, double r, double b)
{
    Thickness d;
    if (!c.TryFindResource(k, d) || !Brauchbar(d.Left) || !Brauchbar(d.Top) || !Brauchbar(d.Right)
        || !Brauchbar(d.Bottom))
        return {l, t, r, b};
    const auto g = [](double v) { return std::min(v, kGroessteMetrik); };
    return {g(d.Left), g(d.Top), g(d.Right), g(d.Bottom)};
}

// Tree rows keep the selection in a property of their own, so they are asked directly; other
// controls are read through Selector. Both properties therefore appear in the row watch lists.
bool FluentListen::Gewaehlt(const Control& c)
{
    if (c.LaufzeitTyp().IstGleichOderAbgeleitet(TreeViewItem::kTyp))
        return static_cast<const TreeViewItem&>(c).IsSelected();
    return Selector::GetIsSelected(&c);
}

// Joins pointer hover and the combo box highlight, so that a selected entry looks the same
// whichever of the two is on it.
bool FluentListen::Hervorgehoben(const Control& c)
{
    return c.IsPointerOver() || Markiert(c);
}

// Compares the two theme brushes by colour, not by identity, so separate brushes of the same
// colour match. A missing brush or one that is not a solid colour gives false, and the check box
// then has no ring. The two local Pinsel values keep the brushes alive while the raw pointers are
// in use.
bool FluentListen::AufAkzent(const Control& c)
{
    if (!c.IsEnabled() || !Gewaehlt(c))
        return false;
    const Pinsel zeile = PinselAus(c, F::ZeileGewaehlt());
    const Pinsel akzentPinsel = PinselAus(c, F::Akzent());
    const auto* gewaehlt = dynamic_cast<const Graphics::SolidColorBrush*>(zeile.get());
    const auto* akzent = dynamic_cast<const Graphics::SolidColorBrush*>(akzentPinsel.get());
    return gewaehlt != nullptr && akzent != nullptr && gewaehlt->Color() == akzent->Color();
}

// The disabled state wins over everything, then the open top-level header, then focus. This is the
// order of Menueflaeche, and both have to change together or text could land on a fill it was not
// chosen for. The control must be a MenuItem.
Pinsel FluentListen::MenueTextFarbe(const Control& c)
{
    if (!c.IsEnabled())
        return PinselAus(c, F::TextAus());
    const auto& m = static_cast<const MenuItem&>(c);
    if (m.IsSubmenuOpen() && m.Role() == MenuItemRole::TopLevelHeader)
        return PinselAus(c, F::ZeileGewaehltText());
    if (c.IsFocused())
        return PinselAus(c, F::ZeileFokusText());
    return PinselAus(c, F::TextPrimaer());
}

}
