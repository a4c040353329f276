#pragma once
// Test-only: a plain template for the message card until the theme brings
// its own. It keeps the card's contract: caption and text as selectable
// texts (the text in a scroll viewer) beside the symbol in a Meldungsinhalt,
// one stretched button per result in a Knopfreihe below, the default and
// cancel buttons marked, the default one stored on the card, a click raising
// Gewaehlt. Registriere makes it the card's default style in every theme.

#include "ui/framework/styling/ControlTemplate.h"

#include <memory>

namespace Zerant::UI::Test {

class Meldungsvorlage {
public:
    Meldungsvorlage() = delete;

    static std::shared_ptr<const ControlTemplate> Vorlage();
    // Idempotent.
    static void Registriere();
};

}
