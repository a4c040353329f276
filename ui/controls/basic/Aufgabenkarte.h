#pragma once
// A card for a task or notice whose kind names its icon, its theme brush and
// its default caption. Not focusable: what it holds takes the focus.

#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

struct Kartensymbol {
    // None for kind 0.
    Symbole::Zeiger Icon;
    const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>* Pinsel = nullptr;
    Standardtext Text = Standardtext::Information;
};

class Aufgabenkarte : public ContentControl {
    ZERANT_TYP(Aufgabenkarte, ContentControl)

    Aufgabenkarte();

    // 0 none, 1 information, 2 warning, 3 error, 4 and any other a shield.
    static Kartensymbol Symbol(std::uint8_t art);

private:
    struct Registrierung;
    static const Registrierung& R();
};

}
