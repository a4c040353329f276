/*
 * Applies batches of text-input events to a composition sequence and builds the requests that
 * switch text input on or off. Events collect in TextEingabeV3 until Fertig uses them up or
 * Verlassen discards them.
 */
#include "ui/hosts/linux/wayland/WaylandTexteingabe.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/hosts/Textumwandlung.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Linux {

void TextEingabeV3::Fertig(Kompositionsfolge* folge, std::int64_t jetzt)
{
    if (!folge)
        throw ArgumentNullException("folge");
    // The batch is taken out first, so a failing or re-entrant call cannot apply it twice.
    TextEingabeV3 stand = std::move(*this);
    *this = TextEingabeV3();
    // The commit must precede the new preview, which starts after it.
    if (stand.Uebernahme)
        folge->Uebernimm(Utf8ZuUtf16(*stand.Uebernahme), jetzt, ModifierKeys::None);
    if (stand.Vorlaeufig && !stand.Vorlaeufig->empty()) {
        const std::string& text = *stand.Vorlaeufig;
        // The mark counts UTF-8 bytes: in "aé", byte 3 becomes UTF-16 index 2. A negative mark
        // passes as -1.
        const std::int32_t index = stand.Marke < 0
            ? -1
            : Textumwandlung::Utf16Index(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), stand.Marke);
        folge->Vorlaeufig(Utf8ZuUtf16(text), index, jetzt);
    } else if (!stand.Uebernahme) {
        folge->Breche(jetzt);
    }
}

void TextEingabeV3::Verlassen(Kompositionsfolge* folge, std::int64_t jetzt)
{
    if (!folge)
        throw ArgumentNullException("folge");
    *this = TextEingabeV3();
    folge->Breche(jetzt);
}

std::int32_t WaylandTexteingabe::Ganzzahl(double wert) noexcept
{
    if (!std::isfinite(wert))
        return 0;
    // Clamped before the cast, which is undefined outside the integer range.
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(wert, -kGrenze, kGrenze)));
}

std::vector<WaylandTexteingabe::Anfrage> WaylandTexteingabe::Anfragen(bool aktiv, const Graphics::Rect& caret, bool& an)
{
    std::vector<Anfrage> anfragen;
    if (aktiv) {
        if (!an)
            anfragen.push_back({ kEnable, {}, 0 });
        anfragen.push_back({ kInhaltsart, { 0, 0 }, 2 });
        if (std::isfinite(caret.X) && std::isfinite(caret.Y)) {
            // A width of 0.4 rounds to 0 and is raised to 1.
            anfragen.push_back({ kCursorRechteck,
                { Ganzzahl(caret.X), Ganzzahl(caret.Y), std::max(Ganzzahl(caret.Width), 1),
                    std::max(Ganzzahl(caret.Height), 1) },
                4 });
        }
        // The requests above take effect only with this commit.
        anfragen.push_back({ kCommit, {}, 0 });
    } else if (an) {
        anfragen.push_back({ kDisable, {}, 0 });
        anfragen.push_back({ kCommit, {}, 0 });
    }
    an = aktiv;
    return anfragen;
}

}
