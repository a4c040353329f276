/*
 * Registers the inherited text properties and turns an object's values into a face, a size and a
 * brush. A changed value runs one of two callbacks, which ask the element or inline for a new
 * layout or a repaint. Resolving looks at the property first, then for family, size and foreground
 * at the theme, and last at a fixed fallback. The overloads that take just an object read its
 * properties and hand them to the overloads with explicit values, so both follow one set of rules.
 */
#include "ui/controls/text/TextElement.h"

#include "ui/controls/text/Inline.h"
#include "ui/controls/text/Projektschriften.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/faces/Schriftvariationen.h"

#include <cmath>
#include <mutex>

namespace Zerant::UI {

namespace {

// Change callback of the properties built with Messend. An attached property can be set on an
// object that is neither a UI element nor an inline, so the run-time type is tested before each
// cast and other objects are left alone.
template <typename T>
void NeuMessen(ZerantObject& o, const T&, const T&)
{
    if (o.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        UIElement::Markiere(static_cast<UIElement&>(o), true);
    else if (o.LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp))
        static_cast<const Inline&>(o).MeldeLayout();
}

// A new brush moves no glyphs, so asking for a repaint is enough and the layout pass is spared.
void NeuZeichnen(ZerantObject& o, const std::shared_ptr<const Graphics::Brush>&,
    const std::shared_ptr<const Graphics::Brush>&)
{
    if (o.LaufzeitTyp().IstGleichOderAbgeleitet(Visual::kTyp))
        static_cast<Visual&>(o).InvalidateVisual();
    else if (o.LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp))
        static_cast<const Inline&>(o).MeldeZeichnen();
}

// Resources are found from framework elements only; any other object has none.
template <typename T>
bool SucheRessource(const ZerantObject& element, const RessourcenSchluessel<T>& schluessel, T& wert)
{
    if (!element.LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        return false;
    return static_cast<const FrameworkElement&>(element).TryFindResource(schluessel, wert);
}

// Binds inheritance and the new layout together for settings that can change glyph metrics.
// Foreground is registered without it, because that would cost a layout for each colour change.
template <typename T>
PropertyMetadata<T> Messend(T standard, std::function<bool(const T&)> gueltig = {})
{
    return {.DefaultValue = std::move(standard), .Changed = &NeuMessen<T>, .Validate = std::move(gueltig),
        .Inherits = true};
}

}

const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& TextElement::ForegroundProperty()
{
    // A local static is initialised once even with concurrent callers, so the property is
    // registered on the first call and later calls return the same object. No default brush is
    // given: null tells WirksamerVordergrund to look further.
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::RegisterAttached<TextElement>(
        "Foreground", {.Changed = &NeuZeichnen, .Inherits = true});
    return p;
}

const ZerantProperty<std::string>& TextElement::FontFamilyProperty()
{
    static const auto& p = ZerantProperty<std::string>::RegisterAttached<TextElement>("FontFamily",
        Messend<std::string>({}));
    return p;
}

const ZerantProperty<double>& TextElement::FontSizeProperty()
{
    // NaN fails every ordered comparison, so without the isnan test the validator would refuse the
    // property's own default. It accepts 10000 and refuses 0 and infinity.
    static const auto& p = ZerantProperty<double>::RegisterAttached<TextElement>("FontSize",
        Messend<double>(std::nan(""),
            [](const double& v) { return std::isnan(v) || (v > 0 && v <= kGroessteGroesse); }));
    return p;
}

const ZerantProperty<std::int32_t>& TextElement::FontWeightProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::RegisterAttached<TextElement>("FontWeight",
        Messend<std::int32_t>(400, [](const std::int32_t& v) { return v >= 1 && v <= 1000; }));
    return p;
}

const ZerantProperty<FontStyle>& TextElement::FontStyleProperty()
{
    static const auto& p = ZerantProperty<FontStyle>::RegisterAttached<TextElement>("FontStyle",
        Messend<FontStyle>(FontStyle::Normal, [](const FontStyle& v) { return v == FontStyle::Normal || v == FontStyle::Italic; }));
    return p;
}

const ZerantProperty<std::int32_t>& TextElement::FontStretchProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::RegisterAttached<TextElement>("FontStretch",
        Messend<std::int32_t>(5, [](const std::int32_t& v) { return v >= 1 && v <= 9; }));
    return p;
}

const ZerantProperty<std::string>& TextElement::FontVariationsProperty()
{
    static const auto& p = ZerantProperty<std::string>::RegisterAttached<TextElement>("FontVariations",
        Messend<std::string>({}));
    return p;
}

const ZerantProperty<std::shared_ptr<Text::Schriftbibliothek>>& TextElement::SchriftbibliothekProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<Text::Schriftbibliothek>>::RegisterAttached<TextElement>(
        "Schriftbibliothek", Messend<std::shared_ptr<Text::Schriftbibliothek>>(nullptr));
    return p;
}

const std::shared_ptr<Text::Schriftbibliothek>& TextElement::Standardbibliothek()
{
    static std::once_flag einmal;
    // Never destroyed: faces handed out may be drawn until the process ends.
    static std::shared_ptr<Text::Schriftbibliothek>* bibliothek = nullptr;
    // If the lambda throws, the flag stays open and the next caller builds the library again. The
    // pointer is set as the last step, so a half-filled library is not handed out.
    std::call_once(einmal, [] {
        auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse,
            Text::Schriftbibliothek::kStandardDateien, Text::Schriftbibliothek::kStandardSchriften);
        b->DurchsucheSystemschriften();
        Projektschriften::Verbinde(b);
        bibliothek = new std::shared_ptr<Text::Schriftbibliothek>(std::move(b));
    });
    return *bibliothek;
}

// The property inherits, so a library set on a container also serves the elements below it that
// set none of their own.
std::shared_ptr<Text::Schriftbibliothek> TextElement::WirksameBibliothek(const ZerantObject& element)
{
    if (auto eigene = element.GetValue(SchriftbibliothekProperty()))
        return eigene;
    return Standardbibliothek();
}

std::shared_ptr<const Text::Schrift> TextElement::LoeseSchrift(const ZerantObject& element)
{
    return LoeseSchrift(element, element.GetValue(FontFamilyProperty()), element.GetValue(FontWeightProperty()),
        element.GetValue(FontStyleProperty()), element.GetValue(FontStretchProperty()),
        element.GetValue(FontVariationsProperty()));
}

// An empty family is first replaced by the theme's. If there is still no name, or the library does
// not find it, Rueckfall picks a face for the same weight, stretch and slant, so a misspelt family
// still gives text wherever the library has a fallback.
std::shared_ptr<const Text::Schrift> TextElement::LoeseSchrift(const ZerantObject& kontext,
    std::string_view familie, std::int32_t gewicht, FontStyle stil, std::int32_t dehnung,
    std::string_view variationen)
{
    const std::shared_ptr<Text::Schriftbibliothek> bibliothek = WirksameBibliothek(kontext);
    std::string name(familie);
    if (name.empty()) {
        std::string aus;
        if (SucheRessource(kontext, Theme::Schriftfamilie(), aus))
            name = std::move(aus);
    }
    const bool kursiv = stil == FontStyle::Italic;
    std::shared_ptr<const Text::Schrift> schrift;
    if (!name.empty())
        schrift = bibliothek->Finde(name, gewicht, dehnung, kursiv);
    if (!schrift)
        schrift = bibliothek->Rueckfall(gewicht, dehnung, kursiv);
    if (schrift && !schrift->Achsen().empty() && !variationen.empty())
        return schrift->Instanz(*Text::Schriftvariationen::Lies(variationen));
    return schrift;
}

double TextElement::WirksameGroesse(const ZerantObject& element)
{
    return WirksameGroesse(element, element.GetValue(FontSizeProperty()));
}

// Unset (NaN) with a theme size of 12 gives 12. A theme size of 20000 is cut to 10000, while -3,
// infinity or no theme entry gives 14. The lookup writes into groesse itself, so the checks below
// cover the resource as well as the argument.
double TextElement::WirksameGroesse(const ZerantObject& kontext, double groesse)
{
    if (std::isnan(groesse) && !SucheRessource(kontext, Theme::Schriftgroesse(), groesse))
        groesse = kStandardgroesse;
    // Only a resource can bring a value the property would refuse.
    if (std::isfinite(groesse) && groesse > 0)
        return std::min(groesse, kGroessteGroesse);
    return kStandardgroesse;
}

std::shared_ptr<const Graphics::Brush> TextElement::WirksamerVordergrund(const ZerantObject& element)
{
    if (auto b = element.GetValue(ForegroundProperty()))
        return b;
    std::shared_ptr<const Graphics::Brush> b;
    // A theme entry may exist and still hold a null brush, so the brush is tested along with the
    // lookup; otherwise null could reach the caller.
    if (SucheRessource(element, Theme::Textfarbe(), b) && b)
        return b;
    static const auto schwarz = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0, 0});
    return schwarz;
}

}
