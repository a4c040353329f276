#pragma once
// The horizontal main menu bar of a window, the two look-ups that find it
// (the bar Alt and Alt+letter address, the bar a host exports to its native
// menu bar) and the window-root keys of the menu mode: Alt alone, F10 and
// Alt+letter. Entries directly inside a bar are its top-level entries.

#include "ui/controls/items/menus/MenuBase.h"

namespace Zerant::UI {

class Fensterwurzel;
class KeyEventArgs;
class TextInputEventArgs;

class Menu : public MenuBase {
    ZERANT_TYP(Menu, MenuBase)

    static constexpr std::int32_t kMaxBesucht = 100000;

    Menu();

    static const ZerantProperty<bool>& IsMainMenuProperty();
    static const ZerantProperty<bool>& SystemleisteProperty();

    bool IsMainMenu() const { return GetValue(IsMainMenuProperty()); }
    void SetIsMainMenu(bool value) { SetValue(IsMainMenuProperty(), value); }
    bool Systemleiste() const { return GetValue(SystemleisteProperty()); }
    void SetSystemleiste(bool value) { SetValue(SystemleisteProperty(), value); }

    static Menu* Hauptmenue(const Fensterwurzel& wurzel);
    static Menu* Systemmenue(const Fensterwurzel& wurzel);
    static bool UmschaltenMenuemodus(const Fensterwurzel& wurzel);
    static void TasteImFenster(const Fensterwurzel& wurzel, KeyEventArgs& e);
    static void TasteLosImFenster(const Fensterwurzel& wurzel, KeyEventArgs& e);
    static void TextImFenster(const Fensterwurzel& wurzel, TextInputEventArgs& e);
    // Whether a lone Alt press is armed on this thread.
    static bool AltGespannt() noexcept;

    // The window binding tells the bar whether a host shows it natively.
    void SetzeExportiert(bool exportiert) noexcept { m_exportiert = exportiert; }
    bool Exportiert() const noexcept { return m_exportiert; }

    // The window-root handlers; run once, in the order MenuBase keeps.
    static void Registriere();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    bool m_exportiert = false;
};

}
