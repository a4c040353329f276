#pragma once
// The clickable control every button kind derives from: a press and release
// of the primary pointer button, or Space and Enter on the focused button,
// becomes the bubbling Click and the execution of its command. A command
// that cannot execute disables the button; the command is followed weakly.
//
// Click reuses one arguments object per button (a fresh one only for a click
// nested in a Click handler): handlers must not keep it.

#include "ui/core/Objekt.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/input/ICommand.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class KeyEventArgs;
class PointerEventArgs;

enum class ClickMode : std::uint8_t {
    // Click when the press ends inside the button.
    Release = 0,
    // Click when the press begins.
    Press = 1,
};

class ButtonBase : public ContentControl {
    ZERANT_TYP(ButtonBase, ContentControl)

    ButtonBase();
    ~ButtonBase() override;

    static const TypedRoutedEvent<RoutedEventArgs>& ClickEvent();
    static const ZerantPropertyKey<bool>& IsPressedPropertyKey();
    static const ZerantProperty<bool>& IsPressedProperty() { return IsPressedPropertyKey().Property(); }
    static const ZerantProperty<UI::ClickMode>& ClickModeProperty();
    static const ZerantProperty<std::shared_ptr<ICommand>>& CommandProperty();
    static const ZerantProperty<Objekt>& CommandParameterProperty();

    bool IsPressed() const { return GetValue(IsPressedProperty()); }
    UI::ClickMode ClickMode() const { return GetValue(ClickModeProperty()); }
    void SetClickMode(UI::ClickMode value) { SetValue(ClickModeProperty(), value); }
    std::shared_ptr<ICommand> Command() const { return GetValue(CommandProperty()); }
    void SetCommand(std::shared_ptr<ICommand> value) { SetValue(CommandProperty(), std::move(value)); }
    Objekt CommandParameter() const { return GetValue(CommandParameterProperty()); }
    void SetCommandParameter(Objekt value) { SetValue(CommandParameterProperty(), std::move(value)); }

    // The single way a click happens: Click, then the command. Failures of
    // CanExecute and Execute propagate.
    virtual void OnClick();
    // Whether the event's position lies in the click area.
    bool Enthaelt(const PointerEventArgs& e);
    // Asks the command again whether it can execute.
    void PruefeCommand();

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    // After every change of IsPressed's effective value.
    virtual void OnIsPressedChanged(bool neu);
    // A point in the button's own coordinates; the base takes its arranged
    // rectangle, left and top edges inclusive.
    virtual bool ImKlickbereich(ZeigerArt art, double x, double y);
    // Writes IsPressed; calls OnIsPressedChanged when the value changed.
    void SetzeGedrueckt(bool wert);

    bool IsEnabledCore() const override;

private:
    static void Registriere();
    void Gedrueckt(PointerEventArgs& e);
    void Bewegt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void FangVerloren(PointerEventArgs& e);
    void TasteRunter(KeyEventArgs& e);
    void TasteHoch(KeyEventArgs& e);
    void Abbrechen();
    void CommandGewechselt(const std::shared_ptr<ICommand>& neu);
    void LoeseZeiger();
    void AktualisiereGedrueckt();

    std::shared_ptr<BefehlsBeobachter> m_beobachter;
    std::unique_ptr<RoutedEventArgs> m_klickArgs;
    std::uint32_t m_zeiger = 0;
    bool m_zeigerGedrueckt = false;
    // The held pointer is over the click area.
    bool m_zeigerDrin = false;
    bool m_leertasteGehalten = false;
    bool m_befehlAn = true;
    bool m_klickt = false;
};

}
