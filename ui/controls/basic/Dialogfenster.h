#pragma once
// A window for the dialogs the toolkit builds itself: it takes over the
// look of the window it belongs to and sizes itself to its content.

#include "ui/controls/basic/Window.h"
#include "ui/core/Abmeldung.h"

namespace Zerant::UI {

class Dialogfenster : public Window {
    ZERANT_TYP(Dialogfenster, Window)

    static constexpr double kHoechsteHoehe = 600;

    Dialogfenster();
    ~Dialogfenster() override;

    // Takes the other window's theme (the light Fluent theme when it has
    // none) and follows it until this window closes; copies its local font
    // library, family and size.
    void UebernimmVon(Window& anderes);
    // Width and Height from the content's size for an unbounded width and a
    // height of 600, rounded up; the height at most 600.
    void Vermiss();

private:
    void UebernimmTheme(const Window& anderes);

    Abmeldung m_themeAbo;
};

}
