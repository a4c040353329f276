#pragma once
// The Fluent look of the items controls and their containers: list and tree
// rows, the combo box and its drop-down, tab items, the expander, the group
// box and menu items, plus the styles of the lists, menus and separators
// around them. Built once per process and shared by every Fluent theme; the
// templates hold keys and compute functions, never colours or sizes.

#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Brush.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <memory>

namespace Zerant::UI {

class Border;
class Control;
class DockPanel;
class Grid;
class UIElement;
class VorlagenKontext;

class FluentListen {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    FluentListen() = delete;

    // Enters the thirteen styles, lists before their containers.
    static void Trage(Theme& theme);

    // The template builders.
    // The row shared by list and tree items, around the caller's row element.
    static std::shared_ptr<Grid> Eintrag(VorlagenKontext& k, std::shared_ptr<UIElement> zeile);
    // The drop-down surface of combo boxes and submenus.
    static std::shared_ptr<Border> Flyout(VorlagenKontext& k, double minBreite);
    static std::shared_ptr<Grid> Klappfeld(VorlagenKontext& k);
    static std::shared_ptr<Grid> Reiter(VorlagenKontext& k);
    static std::shared_ptr<DockPanel> Karte(VorlagenKontext& k);
    static std::shared_ptr<Grid> MenueEintrag(VorlagenKontext& k);

    // Not negative and finite.
    static bool Brauchbar(double x) noexcept;
    // The value under the key when all four parts are usable, each at most
    // 1000; otherwise the four defaults.
    static UI::CornerRadius Radius(
        const Control& c, const RessourcenSchluessel<UI::CornerRadius>& k, double tl, double tr, double br, double bl);
    static Thickness Abstand(
        const Control& c, const RessourcenSchluessel<Thickness>& k, double l, double t, double r, double b);
    // Selected as a tree item or as a selector's container.
    static bool Gewaehlt(const Control& c);
    // Under the pointer, or the keyboard highlight of a combo box item.
    static bool Hervorgehoben(const Control& c);
    // Enabled, selected, and the theme paints selected rows in the accent itself.
    static bool AufAkzent(const Control& c);
    static Pinsel MenueTextFarbe(const Control& c);
};

}
