/*
 * Finds a window's menu bar by walking its visual tree and turns window-level input into menu mode
 * and access keys. The handlers sit on the window root in the preview phase. Pressing Alt arms a
 * flag, another key or a pointer press disarms it, and releasing Alt while it is still armed
 * toggles the menu mode. Letters and digits pressed with Alt go to the main bar's entries through
 * MenuItem::ZugriffstasteDruecken.
 */
#include "ui/controls/items/menus/Menu.h"

#include "ui/controls/items/menus/MenuItem.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <deque>

namespace Zerant::UI {

namespace {

// Returned by reference so that the handlers can set it. Being thread-local, it is shared by all
// windows of one thread and separate between threads.
bool& AltFlagge() noexcept
{
    thread_local bool gespannt = false;
    return gespannt;
}

bool IstAlt(Key k) noexcept
{
    return k == Key::LeftAlt || k == Key::RightAlt;
}

// Breadth first from the root's content, skipping hidden subtrees.
Menu* SucheLeiste(const Fensterwurzel& wurzel, bool (*passt)(const Menu&))
{
    UIElement* inhalt = wurzel.Inhalt();
    if (inhalt == nullptr)
        return nullptr;
    std::deque<Visual*> schlange{inhalt};
    // The node limit ends the walk in an oversized tree; the bar then counts as not found.
    for (std::int32_t besucht = 0; !schlange.empty() && besucht < Menu::kMaxBesucht; ++besucht) {
        Visual* v = schlange.front();
        schlange.pop_front();
        // Children are queued further down, so dropping a hidden node here drops its whole
        // subtree.
        if (v->Visibility() != Visibility::Visible)
            continue;
        // The first hit is the one nearest the root, and among equals the earlier child. A bar
        // that fails the test is still searched for bars inside it.
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(Menu::kTyp) && passt(static_cast<const Menu&>(*v)))
            return static_cast<Menu*>(v);
        for (std::int32_t i = 0; i < v->VisualChildrenCount(); ++i)
            schlange.push_back(v->GetVisualChild(i));
    }
    return nullptr;
}

}

const ZerantProperty<bool>& Menu::IsMainMenuProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Menu>("IsMainMenu", {.DefaultValue = true});
    return p;
}

const ZerantProperty<bool>& Menu::SystemleisteProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Menu>("Systemleiste",
        {.DefaultValue = true,
            // A new frame lets the window binding look for the exported bar again.
            .Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<Menu&>(o).InvalidateMeasure(); }});
    return p;
}

Menu::Menu()
{
    // Calling the accessors registers both properties before the bar is used.
    IsMainMenuProperty();
    SystemleisteProperty();
    // One panel template serves all bars. It is set at theme rank, not as a local value.
    static const auto waagrecht = std::make_shared<const ItemsPanelTemplate>([] {
        auto panel = Neu<StackPanel>();
        panel->SetOrientation(Orientation::Horizontal);
        return std::shared_ptr<Panel>(panel);
    });
    SetValue(ItemsPanelProperty(), waagrecht, Vorrang::Theme);
}

std::shared_ptr<const ControlTemplate> Menu::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Menu>([](Menu&, VorlagenKontext& k) {
              auto rahmen = Neu<Border>();
              rahmen->SetChild(ElementPanel(&k));
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              return std::shared_ptr<UIElement>(rahmen);
          });
    return vorlage;
}

Menu* Menu::Hauptmenue(const Fensterwurzel& wurzel)
{
    return SucheLeiste(wurzel, [](const Menu& m) { return m.IsMainMenu(); });
}

Menu* Menu::Systemmenue(const Fensterwurzel& wurzel)
{
    // A host may ask for its bar before a menu has been constructed, so the handlers are
    // registered here too.
    RegistriereFensterklassen();
    return SucheLeiste(wurzel, [](const Menu& m) { return m.Systemleiste(); });
}

bool Menu::AltGespannt() noexcept
{
    return AltFlagge();
}

// Leaves the menu mode when the bar has the focus and enters it otherwise. False means there was
// no bar or no entry took the focus, and the callers then leave the key unhandled.
bool Menu::UmschaltenMenuemodus(const Fensterwurzel& wurzel)
{
    Menu* leiste = Hauptmenue(wurzel);
    if (leiste == nullptr)
        return false;
    // Closing or focusing can run handlers that remove the bar, so it is held until the end.
    const std::shared_ptr<ZerantObject> halt = leiste->shared_from_this();
    if (leiste->HatFokus()) {
        leiste->SchliesseAlle(true);
        return true;
    }
    // The menu mode: the first enabled entry of the bar takes the focus.
    bool gefunden = false;
    // Returning false stops the walk at the first entry that takes the focus; one that refuses it
    // is passed over.
    KindEintraege(*leiste, [&](MenuItem& m) {
        gefunden = m.IsEnabled() && m.Visibility() == Visibility::Visible && m.Focus();
        return !gefunden;
    });
    return gefunden;
}

void Menu::TasteImFenster(const Fensterwurzel& wurzel, KeyEventArgs& e)
{
    // Auto-repeat must not arm the flag again: with Alt held, F disarms it, and a repeated Alt
    // press would otherwise make the later release toggle the menu. The event stays unhandled.
    if (IstAlt(e.Key)) {
        if (!e.Wiederholung)
            AltFlagge() = true;
        return;
    }
    // Comes before the Handled test, so that a key somebody else has used still ends the lone Alt
    // press.
    AltFlagge() = false;
    if (e.Handled())
        return;
    if (e.Key == Key::F10 && e.Modifikatoren == ModifierKeys::None) {
        e.SetHandled(UmschaltenMenuemodus(wurzel));
        return;
    }
    // An exact comparison, so Ctrl+Alt combinations, which many keyboard layouts use to type
    // characters, are left alone.
    if (e.Modifikatoren != ModifierKeys::Alt)
        return;
    if (const auto zeichen = MenuItem::Zeichen(e.Key)) {
        if (Menu* leiste = Hauptmenue(wurzel))
            e.SetHandled(MenuItem::ZugriffstasteDruecken(*leiste, *zeichen));
    }
}

void Menu::TasteLosImFenster(const Fensterwurzel& wurzel, KeyEventArgs& e)
{
    if (!IstAlt(e.Key) || !AltFlagge())
        return;
    // Cleared before the toggle, so one press of Alt toggles at most once, even if there is no
    // bar.
    AltFlagge() = false;
    if (UmschaltenMenuemodus(wurzel))
        e.SetHandled(true);
}

void Menu::TextImFenster(const Fensterwurzel& wurzel, TextInputEventArgs& e)
{
    if (e.Handled() || e.Modifikatoren != ModifierKeys::Alt)
        return;
    // Takes characters from 128 upwards, such as Ä. The ASCII letters and digits were dealt with
    // as keys in TasteImFenster and would otherwise act twice.
    if (const auto zeichen = MenuItem::ZeichenAusText(e.Zeichen)) {
        if (Menu* leiste = Hauptmenue(wurzel))
            e.SetHandled(MenuItem::ZugriffstasteDruecken(*leiste, *zeichen));
    }
}

void Menu::Registriere()
{
    static const bool einmal = [] {
        const Typ* wurzel = &Fensterwurzel::kTyp;
        EventManager::RegisterClassHandler<KeyEventArgs>(wurzel, UIElement::PreviewKeyDownEvent(),
            [](UIElement& w, KeyEventArgs& e) { TasteImFenster(static_cast<Fensterwurzel&>(w), e); }, true);
        EventManager::RegisterClassHandler<KeyEventArgs>(wurzel, UIElement::PreviewKeyUpEvent(),
            [](UIElement& w, KeyEventArgs& e) { TasteLosImFenster(static_cast<Fensterwurzel&>(w), e); }, true);
        // A click with Alt held is not a lone Alt press, so releasing Alt afterwards must not open
        // the menu mode.
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerPressedEvent(),
            [](UIElement&, PointerEventArgs&) { AltFlagge() = false; }, true);
        EventManager::RegisterClassHandler<TextInputEventArgs>(wurzel, UIElement::PreviewTextInputEvent(),
            [](UIElement& w, TextInputEventArgs& e) { TextImFenster(static_cast<Fensterwurzel&>(w), e); });
        return true;
    }();
    (void)einmal;
}

}
