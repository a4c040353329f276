#pragma once
// Test-only: plain templates for the calendar, its further month panels and
// its cells until the theme brings its own. The calendar's is a frame around
// PART_Raster (a one-by-one UniformGrid holding PART_Monat, the first month
// panel) and PART_Heute; a month panel is the header row (PART_Zurueck,
// PART_Titel, PART_Vor) over PART_Gitter (PART_Wochentage above PART_Tage),
// with PART_Monate over the grid in the first panel. Day cells show today
// framed, the selection filled, adjacent months grey and blacked-out days
// struck through. Registriere makes them the default styles in every theme.

#include "ui/framework/styling/ControlTemplate.h"

#include <memory>

namespace Zerant::UI::Test {

class Kalendervorlage {
public:
    Kalendervorlage() = delete;

    static std::shared_ptr<const ControlTemplate> Vorlage();
    // Without PART_Raster: a calendar that can show one panel only.
    static std::shared_ptr<const ControlTemplate> OhneRaster();
    // Idempotent.
    static void Registriere();
};

}
