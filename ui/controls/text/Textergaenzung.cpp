/*
 * Both searches run one linear scan that asks the given function for each item's text, skips items
 * without one and stops at the first match, so the texts of later items are not formed. The prefix
 * search picks an exact comparison or one that folds code points. TextVon fits the signature the
 * searches expect of that function and yields no text once the application has taken a failure.
 */
#include "ui/controls/text/Textergaenzung.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/styling/ContentControl.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// Code point by code point: folding may change a code point's UTF-8 length
// (U+0131 DOTLESS I capitalises to "I"), so bytes cannot be compared.
bool BeginntMitOhneGross(std::string_view text, std::string_view prefix) noexcept
{
    std::size_t t = 0;
    std::size_t p = 0;
    // LiesCodepunkt moves each index by the length it read, so t and p may drift apart: a two-byte
    // U+0131 in the text against "i" in the prefix leaves t at 2 and p at 1.
    while (p < prefix.size()) {
        if (t >= text.size())
            return false;
        if (GrossInvariant(LiesCodepunkt(text, t)) != GrossInvariant(LiesCodepunkt(prefix, p)))
            return false;
    }
    return true;
}

template <typename Passt>
std::int32_t ErstesPassendes(std::span<const Objekt> items, std::int32_t grenze,
    const Textergaenzung::Textfunktion& textVon, Passt passt)
{
    // A negative limit becomes 0 before the cast; cast directly it would wrap to a huge count and
    // lift the limit.
    const std::size_t anzahl = std::min(items.size(), static_cast<std::size_t>(std::max(grenze, 0)));
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::optional<std::string> text = textVon(items[i]);
        if (text && passt(*text))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

}

std::int32_t Textergaenzung::Suche(std::span<const Objekt> items, std::string_view prefix, bool grossKlein,
    std::int32_t grenze, const Textfunktion& textVon)
{
    if (!textVon)
        throw ArgumentNullException("textVon");
    // Every text starts with the empty prefix, so without this check the first item that has a
    // text would match.
    if (prefix.empty())
        return -1;
    return ErstesPassendes(items, grenze, textVon, [&](std::string_view text) {
        return grossKlein ? text.starts_with(prefix) : BeginntMitOhneGross(text, prefix);
    });
}

std::int32_t Textergaenzung::SucheGleich(
    std::span<const Objekt> items, std::string_view text, std::int32_t grenze, const Textfunktion& textVon)
{
    if (!textVon)
        throw ArgumentNullException("textVon");
    return ErstesPassendes(items, grenze, textVon, [&](std::string_view t) { return t == text; });
}

std::optional<std::string> Textergaenzung::TextVon(const Objekt& item)
{
    try {
        const Objekt* quelle = &item;
        // Declared outside the branch because quelle may point to it until ToString has run.
        Objekt inhalt;
        if (const Typ* typ = item.ObjektTyp(); typ && typ->IstGleichOderAbgeleitet(ContentControl::kTyp)) {
            inhalt = static_cast<const ContentControl&>(*item.AlsObjekt()).Content();
            quelle = &inhalt;
        }
        if (!quelle->HatWert())
            return std::nullopt;
        return quelle->ToString();
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        return std::nullopt;
    }
}

}
