/*
 * Registers the attached inset properties and supplies the per-side arithmetic on insets. Each
 * property is registered on the first call of its accessor and kept in a function-local static. A
 * change of RandZuRand or TastaturAnpassung goes through NeuAufteilen, which notifies the window
 * root when the element sits directly below it.
 */
#include "ui/framework/tree/SichererBereich.h"

#include "base/Exception.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

template <typename T>
void NeuAufteilen(ZerantObject& o, const T&, const T&)
{
    // An attached property can be set on objects that are no Visual, so the type is checked before
    // the static_cast.
    if (!o.LaufzeitTyp().IstGleichOderAbgeleitet(Visual::kTyp))
        return;
    if (Fensterwurzel* wurzel = SichererBereich::FensterwurzelVon(static_cast<Visual&>(o)))
        wurzel->EinzuegeGeaendert();
}

const ZerantObject& Pruefe(const ZerantObject* element)
{
    // The getters share this check, so a null element throws before the property is read.
    if (element == nullptr)
        throw ArgumentNullException("element");
    return *element;
}

}

const ZerantPropertyKey<Thickness>& SichererBereich::EinzuegePropertyKey()
{
    // Inherited, so a value written on the root's content reaches the elements below it.
    static const auto& k = ZerantProperty<Thickness>::RegisterAttachedReadOnly<SichererBereich>(
        "Einzuege", {.Inherits = true});
    return k;
}

const ZerantProperty<Thickness>& SichererBereich::EinzuegeProperty()
{
    return EinzuegePropertyKey().Property();
}

const ZerantProperty<bool>& SichererBereich::RandZuRandProperty()
{
    static const auto& p
        = ZerantProperty<bool>::RegisterAttached<SichererBereich>("RandZuRand", {.Changed = NeuAufteilen<bool>});
    return p;
}

const ZerantProperty<TastaturAnpassung>& SichererBereich::TastaturAnpassungProperty()
{
    // A cast can put numbers outside the enum into it; 3 and above are refused.
    static const auto& p = ZerantProperty<UI::TastaturAnpassung>::RegisterAttached<SichererBereich>(
        "TastaturAnpassung",
        {.Changed = NeuAufteilen<UI::TastaturAnpassung>,
            .Validate = [](const UI::TastaturAnpassung& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

const ZerantProperty<Kanten>& SichererBereich::KantenProperty()
{
    // Kanten is a bit set: 0 to 15 covers each combination of the four sides, for example 5 for
    // left and right.
    static const auto& p = ZerantProperty<UI::Kanten>::RegisterAttached<SichererBereich>("Kanten",
        {.DefaultValue = UI::Kanten::Alle,
            .Validate = [](const UI::Kanten& v) { return static_cast<std::uint8_t>(v) <= 15; }});
    return p;
}

bool SichererBereich::GetRandZuRand(const ZerantObject* element)
{
    return Pruefe(element).GetValue(RandZuRandProperty());
}

TastaturAnpassung SichererBereich::GetTastaturAnpassung(const ZerantObject* element)
{
    return Pruefe(element).GetValue(TastaturAnpassungProperty());
}

Thickness SichererBereich::GetEinzuege(const ZerantObject* element)
{
    return Pruefe(element).GetValue(EinzuegeProperty());
}

double SichererBereich::Sauber(double wert) noexcept
{
    // The finite test is needed for NaN, which compares false with <= 0. Infinity gives 0 here,
    // not kMaxEinzug.
    if (!std::isfinite(wert) || wert <= 0)
        return 0;
    return std::min(wert, kMaxEinzug);
}

Thickness SichererBereich::Saubere(double links, double oben, double rechts, double unten) noexcept
{
    return {Sauber(links), Sauber(oben), Sauber(rechts), Sauber(unten)};
}

Thickness SichererBereich::Groesser(const Thickness& a, const Thickness& b) noexcept
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::max(a.Right, b.Right),
        std::max(a.Bottom, b.Bottom)};
}

Thickness SichererBereich::Abzug(const Thickness& a, const Thickness& b) noexcept
{
    // With 300 and 48 a side gives 252; with 20 and 48 it gives 0, not -28.
    auto d = [](double x, double y) { return std::max(0.0, x - y); };
    return {d(a.Left, b.Left), d(a.Top, b.Top), d(a.Right, b.Right), d(a.Bottom, b.Bottom)};
}

Fensterwurzel* SichererBereich::FensterwurzelVon(const Visual& element) noexcept
{
    // Looks one level up only, so an element deeper in the tree gets nullptr even inside a window
    // root.
    Visual* eltern = element.VisualParent();
    if (eltern != nullptr && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp))
        return static_cast<Fensterwurzel*>(eltern);
    return nullptr;
}

}
