/*
 * Decodes image bytes and offers failures derived from Exception to the application; other types
 * go straight to the caller.
 */
#include "ui/controls/basic/Bildquelle.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/imaging/Bilddatei.h"

namespace Zerant::UI {

std::shared_ptr<Graphics::ImageSource> Bildquelle::AusDaten(std::span<const std::uint8_t> daten)
{
    try {
        return Graphics::Bilddatei::Dekodiere(daten);
    } catch (const Exception&) {
        // Rethrows the original exception when the report is declined.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        return nullptr;
    }
}

}
