/*
 * Guards the builder functions on both sides: the constructors reject an empty builder and both
 * Baue methods reject a null result, so a caller of Baue gets an element or an exception.
 */
#include "ui/framework/styling/ControlTemplate.h"

#include "ui/framework/styling/Control.h"

#include <fmt/format.h>

namespace Zerant::UI {

ControlTemplate::ControlTemplate(const Typ* targetType, Baufunktion baue)
    : m_targetType(targetType)
    , m_baue(std::move(baue))
{
    if (targetType == nullptr)
        throw ArgumentNullException("targetType");
    // The check reads the member because the parameter has already been moved from.
    if (!m_baue)
        throw ArgumentNullException("baue");
    if (!targetType->IstGleichOderAbgeleitet(Control::kTyp))
        throw ArgumentException(fmt::format("{} ist kein Control.", targetType->Name()), "targetType");
}

std::shared_ptr<UIElement> ControlTemplate::Baue(Control& control, VorlagenKontext& kontext) const
{
    // The control must be of the target type: a builder made by Fuer casts it with static_cast,
    // without a check.
    std::shared_ptr<UIElement> wurzel = m_baue(control, kontext);
    if (!wurzel)
        throw InvalidOperationException(
            fmt::format("Die Vorlage für {} hat keine Wurzel geliefert.", m_targetType->Name()));
    return wurzel;
}

DataTemplate::DataTemplate(Baufunktion baue)
    : m_baue(std::move(baue))
{
    if (!m_baue)
        throw ArgumentNullException("baue");
}

std::shared_ptr<UIElement> DataTemplate::Baue(const Objekt& inhalt) const
{
    std::shared_ptr<UIElement> element = m_baue(inhalt);
    if (!element)
        throw InvalidOperationException("Die Datenvorlage hat kein Element geliefert.");
    return element;
}

}
