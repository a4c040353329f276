/*
 * Keeps one row container in step with the node it currently shows. The tree pushes the node and
 * its state in through Zeige and ZeigeHaken, which write properties that the template's bindings
 * read and set the matching automation flags. Presses, focus and changes of IsExpanded go the
 * other way, to the tree and not directly to the data. Notices from the data arrive through
 * subscriptions and make the tree refresh the node or make the container read its check and lock
 * state again. Zeige has to run before ZeigeHaken, because it drops the old subscriptions and sets
 * the owner and node that the check and lock subscriptions need.
 */
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/accessibility/TreeViewAutomationPeer.h"

#include "base/Exception.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/theme/FluentGlyphe.h"

namespace Zerant::UI {

namespace {

std::shared_ptr<const Graphics::Brush> Durchsichtig()
{
    return ListBoxItem::Durchsichtig();
}

}

// The function-local static registers the property on the first call, so no order of static
// initialisation between source files matters. Writing takes the key, reading goes through its
// Property(); the other read-only properties follow the same pattern.
const ZerantPropertyKey<std::int32_t>& TreeViewItem::TiefePropertyKey()
{
    static const auto& k = ZerantProperty<std::int32_t>::RegisterReadOnly<TreeViewItem>("Tiefe");
    return k;
}
const ZerantPropertyKey<double>& TreeViewItem::EinzugPropertyKey()
{
    static const auto& k = ZerantProperty<double>::RegisterReadOnly<TreeViewItem>("Einzug");
    return k;
}
const ZerantPropertyKey<bool>& TreeViewItem::HatKinderPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TreeViewItem>("HatKinder");
    return k;
}
const ZerantPropertyKey<bool>& TreeViewItem::IsSelectedPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TreeViewItem>("IsSelected");
    return k;
}
const ZerantPropertyKey<bool>& TreeViewItem::HatHakenPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TreeViewItem>("HatHaken");
    return k;
}
const ZerantPropertyKey<std::optional<bool>>& TreeViewItem::IsCheckedPropertyKey()
{
    // The default is spelled out as false because an empty optional is a state of its own here:
    // ZeigeHaken reports it as undetermined.
    static const auto& k = ZerantProperty<std::optional<bool>>::RegisterReadOnly<TreeViewItem>(
        "IsChecked", {.DefaultValue = std::optional<bool>(false)});
    return k;
}
const ZerantPropertyKey<bool>& TreeViewItem::IsLockedPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TreeViewItem>("IsLocked");
    return k;
}
const ZerantPropertyKey<std::optional<std::string>>& TreeViewItem::SperrgrundPropertyKey()
{
    static const auto& k = ZerantProperty<std::optional<std::string>>::RegisterReadOnly<TreeViewItem>("Sperrgrund");
    return k;
}
const ZerantProperty<bool>& TreeViewItem::IsExpandedProperty()
{
    // Registered without a read-only key, so code outside can write it. Each change runs through
    // AufgeklapptGesetzt, which tells the tree unless Zeige is the writer.
    static const auto& p = ZerantProperty<bool>::Register<TreeViewItem>("IsExpanded",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            static_cast<TreeViewItem&>(o).AufgeklapptGesetzt(neu);
        }});
    return p;
}

void TreeViewItem::Registriere()
{
    // The initialiser of the static runs on the first construction only. Without it each new
    // container would add the class handlers again and one press would be handled several times.
    static const bool einmal = [] {
        TiefePropertyKey();
        EinzugPropertyKey();
        HatKinderPropertyKey();
        IsSelectedPropertyKey();
        HatHakenPropertyKey();
        IsCheckedPropertyKey();
        IsLockedPropertyKey();
        SperrgrundPropertyKey();
        IsExpandedProperty();
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(),
            [](UIElement& e, PointerEventArgs& a) { static_cast<TreeViewItem&>(e).Gedrueckt(a); });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            auto& item = static_cast<TreeViewItem&>(e);
            // Focus events whose source is an element inside the row are ignored; only focus on
            // the container itself is reported to the tree.
            if (!a.Handled() && a.Source() == &e && item.m_besitzer)
                item.m_besitzer->ContainerFokussiert(item);
        });
        return true;
    }();
    (void)einmal;
}

TreeViewItem::TreeViewItem()
{
    Registriere();
    SetValue(BackgroundProperty(), Durchsichtig(), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Baumeintrag);
    Automation().SetAktionen(AutomationAktionen::AufZuklappen | AutomationAktionen::Auswaehlen);
}

TreeViewItem::~TreeViewItem() = default;

std::int32_t TreeViewItem::AnzahlAbos() const noexcept
{
    return (m_aboAufgeklappt ? 1 : 0) + (m_aboHaken ? 1 : 0) + (m_aboSperre ? 1 : 0);
}

// Clears first and sets afterwards, so a flag named in both arguments ends up set and a flag named
// in neither keeps its value. With an old state of 0110, loeschen 0100 and setzen 0001 the result
// is 0011. ZeigeHaken relies on this order: it clears all its flags and sets the current ones in
// one call.
void TreeViewItem::Zustand(AutomationZustand setzen, AutomationZustand loeschen)
{
    const auto alt = static_cast<std::uint16_t>(Automation().Zustand());
    const auto neu = static_cast<std::uint16_t>((alt & ~static_cast<std::uint16_t>(loeschen)) | static_cast<std::uint16_t>(setzen));
    Automation().SetZustand(static_cast<AutomationZustand>(neu));
}

// If abonniere throws, ziel is not assigned and stays empty, as it is at each call here. A check
// or lock subscription that failed is therefore tried again by the next ZeigeHaken.
template <typename F>
void TreeViewItem::Abonniere(BaumdatenBasis::Abo& ziel, F&& abonniere)
{
    // Taken, the container works without that notice.
    Elementmodell::Gemeldet([&] { ziel = abonniere(); });
}

void TreeViewItem::Zeige(TreeView& baum, const Objekt& knoten, std::int32_t tiefe, bool hatKinder, bool aufgeklappt,
    bool ausgewaehlt, double einzug)
{
    // Has to come first, since it also clears the owner and node assigned below. For the same
    // reason knoten must not refer to this container's own m_knoten, which is emptied here before
    // it is copied.
    Loese();
    m_besitzer = &baum;
    m_knoten = knoten;
    SetValue(TiefePropertyKey(), tiefe);
    SetValue(EinzugPropertyKey(), einzug);
    SetValue(HatKinderPropertyKey(), hatKinder);
    SetzeAusgewaehlt(ausgewaehlt);
    // While this is set, AufgeklapptGesetzt does not pass the change to the tree, so preparing a
    // row never writes the node's state back. It is reset on an exception too; otherwise later
    // changes of IsExpanded would be swallowed.
    m_schreibe = true;
    try {
        SetValue(IsExpandedProperty(), aufgeklappt);
    } catch (...) {
        m_schreibe = false;
        throw;
    }
    m_schreibe = false;
    Zustand(aufgeklappt ? AutomationZustand::Aufgeklappt : AutomationZustand::Keiner,
        aufgeklappt ? AutomationZustand::Keiner : AutomationZustand::Aufgeklappt);
    if (const std::string* text = Content().Als<std::string>())
        Automation().SetName(*text);
    // The callback captures this, so the handle must not outlive the container; it is a member and
    // is also reset by Loese. Without an adapter there is nothing to follow and the row just shows
    // what it was given.
    if (const auto daten = baum.Baum())
        Abonniere(m_aboAufgeklappt, [&] { return daten->AbonniereAufgeklappt(knoten, [this] { DatenAufgeklappt(); }); });
}

void TreeViewItem::ZeigeHaken(bool gezeigt, std::optional<bool> zustand, std::optional<std::string> sperrgrund)
{
    const bool gesperrt = sperrgrund.has_value();
    SetValue(HatHakenPropertyKey(), gezeigt);
    SetValue(IsCheckedPropertyKey(), zustand);
    SetValue(IsLockedPropertyKey(), gesperrt);
    AutomationZustand setzen = AutomationZustand::Keiner;
    // An empty zustand means undetermined and must be tested before it is dereferenced. A shown
    // box with false sets neither flag, and a hidden box sets neither whatever zustand holds. The
    // lock flag does not depend on the box being shown.
    if (gezeigt && !zustand)
        setzen = setzen | AutomationZustand::Unbestimmt;
    else if (gezeigt && *zustand)
        setzen = setzen | AutomationZustand::Angekreuzt;
    if (gesperrt)
        setzen = setzen | AutomationZustand::Schreibgeschuetzt;
    Zustand(setzen, AutomationZustand::Angekreuzt | AutomationZustand::Unbestimmt | AutomationZustand::Schreibgeschuetzt);
    Automation().SetHelpText(sperrgrund.value_or(std::string()));
    // Moved from last, after gesperrt and the help text have been taken from it.
    SetValue(SperrgrundPropertyKey(), std::move(sperrgrund));
    if (!gezeigt || !m_besitzer || !m_knoten.HatWert())
        return;
    const auto daten = m_besitzer->Baum();
    if (!daten)
        return;
    // DatenHaken calls this method from inside the subscription's own callback. Keeping an
    // existing handle avoids destroying the callback that is just running, and avoids a second
    // subscription for the same row.
    if (!m_aboHaken)
        Abonniere(m_aboHaken, [&] { return daten->AbonniereHaken(m_knoten, [this] { DatenHaken(); }); });
    if (!m_aboSperre)
        Abonniere(m_aboSperre, [&] { return daten->AbonniereSperre(m_knoten, [this] { DatenHaken(); }); });
}

void TreeViewItem::SetzeAusgewaehlt(bool ausgewaehlt)
{
    SetValue(IsSelectedPropertyKey(), ausgewaehlt);
    Zustand(ausgewaehlt ? AutomationZustand::Ausgewaehlt : AutomationZustand::Keiner,
        ausgewaehlt ? AutomationZustand::Keiner : AutomationZustand::Ausgewaehlt);
}

// Cuts the ties to data and tree but leaves the displayed properties as they were; the next Zeige
// overwrites them. A second call finds nothing left to release.
void TreeViewItem::Loese()
{
    m_aboAufgeklappt.reset();
    m_aboHaken.reset();
    m_aboSperre.reset();
    m_besitzer = nullptr;
    m_knoten = {};
}

void TreeViewItem::DatenAufgeklappt()
{
    // Notices are dropped while the tree itself is writing the expanded state, and also when they
    // arrive on a thread other than the one this object belongs to; they are not passed on to that
    // thread. The qualified ZerantObject::Besitzer is needed because TreeViewItem::Besitzer hides
    // it and returns the tree.
    if (m_besitzer && !m_besitzer->SchreibtAufgeklappt() && m_knoten.HatWert() && ZerantObject::Besitzer() == AktuelleThreadId())
        m_besitzer->Aktualisiere(m_knoten);
}

void TreeViewItem::DatenHaken()
{
    if (!m_besitzer || !m_knoten.HatWert() || ZerantObject::Besitzer() != AktuelleThreadId())
        return;
    const auto daten = m_besitzer->Baum();
    // Serves both the check and the lock subscription, so it reads both values again whichever of
    // them changed. If the tree has no adapter any more, or one without check access, the box is
    // hidden.
    ZeigeHaken(daten && daten->HatHakenZugriff(), m_besitzer->LiesHaken(m_knoten), m_besitzer->LiesSperre(m_knoten));
}

void TreeViewItem::AufgeklapptGesetzt(bool neu)
{
    if (!m_schreibe && m_besitzer && m_knoten.HatWert())
        m_besitzer->SetzeAufgeklappt(m_knoten, neu);
}

// The tree decides what a press means; this only says where it hit. A left press on the expander
// reports aufklapper true and kaestchen false. A right press at the same place reports false for
// both and stays unhandled, so it can still be used further up.
void TreeViewItem::Gedrueckt(PointerEventArgs& e)
{
    if (e.Handled() || !m_besitzer)
        return;
    const bool links = e.GeaenderteTaste == ZeigerTasten::Links;
    if (!links && e.GeaenderteTaste != ZeigerTasten::Rechts)
        return;
    const bool aufklapper = links && Trifft("PART_Aufklapper", e.Source());
    const bool kaestchen = links && Trifft("PART_Kaestchen", e.Source());
    m_besitzer->Geklickt(*this, e, aufklapper, kaestchen);
    if (links)
        e.SetHandled(true);
}

// Walks up the visual parents from element until it meets the part or this container. A press on
// the expander glyph succeeds at the second step, the border around it. A null element or a
// template without the named part gives false, and the step limit ends the walk if the parent
// chain is excessively long.
bool TreeViewItem::Trifft(std::string_view teil, const Visual* element)
{
    const std::shared_ptr<UIElement> ziel = GetTemplateChild<UIElement>(teil);
    if (!ziel)
        return false;
    constexpr std::int32_t kMaxTiefe = 1024;
    for (std::int32_t n = 0; element && n < kMaxTiefe; ++n, element = element->VisualParent()) {
        if (element == ziel.get())
            return true;
        if (element == this)
            return false;
    }
    return false;
}

std::shared_ptr<UIElement> TreeViewItem::Kaestchen(VorlagenKontext* k, std::shared_ptr<UIElement> anzeige)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    if (!anzeige)
        throw ArgumentNullException("anzeige");
    // Only a toggle button gets its state bound here; another kind of display has to be bound by
    // the caller. Three states are needed to show an empty IsChecked.
    if (auto* box = dynamic_cast<ToggleButton*>(anzeige.get())) {
        box->SetValue(ToggleButton::IsThreeStateProperty(), true);
        k->Binde<std::optional<bool>>(box, &ToggleButton::IsCheckedProperty(), nullptr,
            [](Control& c) { return static_cast<TreeViewItem&>(c).IsChecked(); }, nullptr,
            {&IsCheckedPropertyKey().Property()});
    }
    // The box only displays. If it took presses or focus it would toggle itself and drift from the
    // node; this way the press lands on the frame and reaches the tree through Gedrueckt.
    anzeige->SetFocusable(false);
    anzeige->SetValue(IsHitTestVisibleProperty(), false);
    k->Binde<bool>(anzeige.get(), &IsEnabledProperty(), nullptr,
        [](Control& c) { return !static_cast<TreeViewItem&>(c).IsLocked(); }, nullptr,
        {&IsLockedPropertyKey().Property()});
    // The frame is the hit area, at least 20 by 20, because its child takes no hits. It also
    // carries the part name that Gedrueckt looks for.
    auto rahmen = Neu<Border>();
    rahmen->SetValue(FrameworkElement::MinWidthProperty(), 20.0);
    rahmen->SetValue(FrameworkElement::MinHeightProperty(), 20.0);
    rahmen->SetValue(Border::BackgroundProperty(), Durchsichtig());
    rahmen->SetValue(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
    rahmen->SetValue(FrameworkElement::MarginProperty(), Thickness{0, 0, 4, 0});
    rahmen->SetChild(std::move(anzeige));
    // Collapsed, unlike the expander's Hidden, gives up the space, so a tree without check boxes
    // shows no gap.
    k->Binde<UI::Visibility>(rahmen.get(), &VisibilityProperty(), nullptr,
        [](Control& c) {
            return static_cast<TreeViewItem&>(c).HatHaken() ? UI::Visibility::Visible : UI::Visibility::Collapsed;
        },
        nullptr, {&HatHakenPropertyKey().Property()});
    // The tip hangs on the frame because the box inside is not hit-tested. Without a lock reason
    // the value is an empty Objekt and there is no tip.
    k->Binde<Objekt>(rahmen.get(), &ToolTipService::ToolTipProperty(), nullptr,
        [](Control& c) {
            const auto grund = static_cast<TreeViewItem&>(c).Sperrgrund();
            return grund ? Objekt::Von(*grund) : Objekt{};
        },
        nullptr, {&SperrgrundPropertyKey().Property()});
    return k->Teil("PART_Kaestchen", std::move(rahmen));
}

std::shared_ptr<UIElement> TreeViewItem::Zeile(
    VorlagenKontext* k, std::shared_ptr<UIElement> zeichen, std::initializer_list<std::shared_ptr<UIElement>> weitere)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    if (!zeichen)
        throw ArgumentNullException("zeichen");
    // An empty strip as wide as the indentation, placed outside the expander. With an Einzug of 16
    // the expander covers x from 16 to 32 and a check box begins at 32; a press left of 16 counts
    // as a press on the row.
    auto einzug = Neu<Border>();
    k->Binde<double>(einzug.get(), &FrameworkElement::WidthProperty(), nullptr,
        [](Control& c) { return static_cast<TreeViewItem&>(c).Einzug(); }, nullptr,
        {&EinzugPropertyKey().Property()});
    auto aufklapper = Neu<Border>();
    aufklapper->SetWidth(16);
    aufklapper->SetValue(FrameworkElement::HeightProperty(), 16.0);
    aufklapper->SetValue(Border::BackgroundProperty(), Durchsichtig());
    aufklapper->SetValue(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
    aufklapper->SetChild(std::move(zeichen));
    k->Binde<UI::Visibility>(aufklapper.get(), &VisibilityProperty(), nullptr,
        [](Control& c) {
            // Hidden keeps the space, so leaf rows line up with their siblings.
            return static_cast<TreeViewItem&>(c).HatKinder() ? UI::Visibility::Visible : UI::Visibility::Hidden;
        },
        nullptr, {&HatKinderPropertyKey().Property()});
    auto stapel = Neu<StackPanel>();
    stapel->SetOrientation(Orientation::Horizontal);
    stapel->Children().Insert(stapel->Children().Count(), einzug);
    stapel->Children().Insert(stapel->Children().Count(), k->Teil("PART_Aufklapper", std::move(aufklapper)));
    for (const auto& element : weitere)
        if (element)
            stapel->Children().Insert(stapel->Children().Count(), element);
    stapel->Children().Insert(stapel->Children().Count(), ContentControl::Darsteller(k));
    auto wurzel = Neu<Border>();
    k->Binde(wurzel.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    wurzel->SetChild(stapel);
    return wurzel;
}

std::shared_ptr<const ControlTemplate> TreeViewItem::StandardVorlage() const
{
    // One template object serves all containers that use it, so the builder must not capture a
    // row. The bindings reach their row through the Control they are given.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TreeViewItem>([](TreeViewItem&, VorlagenKontext& k) {
              auto glyphe = Neu<FluentGlyphe>();
              glyphe->SetWidth(12);
              glyphe->SetValue(FrameworkElement::HeightProperty(), 12.0);
              k.Binde<GlyphenForm>(glyphe.get(), &FluentGlyphe::FormProperty(), nullptr,
                  [](Control& c) {
                      return static_cast<TreeViewItem&>(c).IsExpanded() ? GlyphenForm::DreieckUnten
                                                                         : GlyphenForm::DreieckRechts;
                  },
                  nullptr, {&IsExpandedProperty()});
              k.Binde(glyphe.get(), &FluentGlyphe::FuellungProperty(), &TextElement::ForegroundProperty());
              // Built into each row, with or without checks; HatHaken decides through the frame's
              // visibility whether it shows.
              auto box = Neu<CheckBox>();
              box->Automation().SetRolle(AutomationRolle::Kontrollkaestchen);
              return Zeile(&k, glyphe, {Kaestchen(&k, box)});
          });
    return vorlage;
}

std::unique_ptr<AutomationPeer> TreeViewItem::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::TreeViewItemAutomationPeer>(*this);
}

}
