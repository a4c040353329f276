/*
 * Looks up the clipboard through the element's input manager and writes text to it by way of wiped
 * UTF-8 copies.
 */
#include "ui/controls/text/Klartextablage.h"

#include "base/Wischtext.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI {

std::shared_ptr<IHostAblage> Klartextablage::Von(const UIElement& element) noexcept
{
    EingabeVerwaltung* e = EingabeVerwaltung::Von(&element);
    return e ? e->Ablage() : nullptr;
}

bool Klartextablage::Schreibe(const UIElement& element, std::u16string_view text)
{
    const std::shared_ptr<IHostAblage> ablage = Von(element);
    if (!ablage)
        return false;
    const Wischtext8 utf8 = Wischtext(text).Utf8();
    return Versuche([&] {
        // Copied inside the guarded call, so a failure while copying is handled like one of the
        // host.
        const Wischstring kopie{std::string(utf8.Ansicht())};
        return ablage->SchreibeText(kopie.Text);
    });
}

}
