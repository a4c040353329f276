/*
 * Builds a button from two parts and keeps its checked state in step with the main one. IsChecked
 * on the button is the lasting state: a binding carries it to the toggle part, and a subscription
 * carries the part's changes back. The flyout property delegates the ownership check and the
 * changeover to Klappteil, while the destructor releases the ownership mark. Baue wires all of
 * this for one button at a time, taking that button from the template context.
 */
#include "ui/controls/basic/ToggleSplitButton.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/basic/Klappteil.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/core/Abmeldung.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <optional>

namespace Zerant::UI {

const ZerantProperty<bool>& ToggleSplitButton::IsCheckedProperty()
{
    // The event hangs on the property change, so it is raised alike for a click on the main part
    // and for a write from code.
    static const auto& p = ZerantProperty<bool>::Register<ToggleSplitButton>("IsChecked",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) {
            auto& knopf = static_cast<ToggleSplitButton&>(o);
            knopf.m_isCheckedChanged.Raise(knopf);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<FlyoutBase>>& ToggleSplitButton::FlyoutProperty()
{
    // Coerce runs the ownership check on the incoming flyout; Changed then gets the old and the
    // new one to switch over.
    static const auto& p = ZerantProperty<std::shared_ptr<FlyoutBase>>::Register<ToggleSplitButton>("Flyout",
        {.Changed =
                [](ZerantObject& o, const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu) {
                    Klappteil::Wechsel(static_cast<ToggleSplitButton&>(o), alt, neu);
                },
            .Coerce = [](ZerantObject& o, const std::shared_ptr<FlyoutBase>& wert) {
                return Klappteil::PruefeBesitz(static_cast<ToggleSplitButton&>(o), wert);
            }});
    return p;
}

ToggleSplitButton::ToggleSplitButton()
{
    IsCheckedProperty();
    FlyoutProperty();
    Automation().SetRolle(AutomationRolle::Teilknopf);
}

ToggleSplitButton::~ToggleSplitButton()
{
    // The flyout may outlive the button, and its owner mark would then point to a destroyed
    // object. The comparison leaves the mark alone when it names another button.
    if (const auto flyout = Flyout(); flyout && Klappteil::KlappknopfBesitzer(*flyout) == this)
        flyout->ClearValue(Klappteil::KlappknopfBesitzerProperty());
}

std::shared_ptr<UIElement> ToggleSplitButton::Baue(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    // Requires a context whose control is a ToggleSplitButton; the cast does not check it.
    auto& knopf = static_cast<ToggleSplitButton&>(k->Control());
    auto haupt = k->Teil("PART_Hauptknopf", Neu<ToggleButton>());
    haupt->SetContent(Objekt(Darsteller(k)));
    // Widens bool to the part's optional<bool>, so this direction never makes the part
    // indeterminate.
    k->Binde<std::optional<bool>>(haupt.get(), &ToggleButton::IsCheckedProperty(), nullptr,
        [](Control& c) { return std::optional<bool>(static_cast<ToggleSplitButton&>(c).IsChecked()); }, nullptr,
        {&IsCheckedProperty()});
    // The part flips the state; the button takes it over.
    auto abo = std::make_shared<Abmeldung>(haupt->Abonniere<std::optional<bool>>(ToggleButton::IsCheckedProperty(),
        [&knopf](ZerantObject&, const std::optional<bool>&, const std::optional<bool>& neu) {
            // An indeterminate part counts as unchecked here, since the button knows only two
            // states.
            knopf.SetIsChecked(neu == true);
        }));
    // Assigning an empty Abmeldung gives up the subscription, whose handler refers to the button
    // by reference. The shared pointer lets the closing callback hold it.
    k->MerkeAbschluss([abo] { *abo = {}; });

    auto klapp = k->Teil("PART_Klappknopf", Neu<Button>());
    klapp->SetContent(Objekt(DropDownButton::Pfeil()));
    DockPanel::SetDock(klapp.get(), Dock::Right);
    // Reads the flyout at the click, so one assigned after the template was built is used too.
    // Without a flyout the click does nothing.
    klapp->AddHandler(ButtonBase::ClickEvent(), [&knopf](UIElement&, RoutedEventArgs&) {
        if (const auto flyout = knopf.Flyout())
            flyout->ZeigeFuer(knopf);
    });

    auto leiste = Neu<DockPanel>();
    // The chevron goes in first so that it claims the right edge before the main part is placed.
    leiste->FuegeHinzu(klapp);
    leiste->FuegeHinzu(haupt);
    return leiste;
}

std::shared_ptr<const ControlTemplate> ToggleSplitButton::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ToggleSplitButton>([](ToggleSplitButton&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

}
