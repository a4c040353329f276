/*
 * Refuses argument objects without an event, so that Event() can dereference its pointer
 * unchecked, and builds the owner-qualified event name that the error messages for mismatched
 * handlers and arguments quote.
 */
#include "ui/framework/tree/RoutedEvent.h"

#include "base/Exception.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

RoutedEventArgs::RoutedEventArgs(const RoutedEvent* routedEvent)
    : m_event(routedEvent)
{
    if (routedEvent == nullptr)
        throw ArgumentNullException("routedEvent");
}

RoutedEvent::RoutedEvent(std::string name, RoutingStrategy strategy, const Typ& ownerType)
    : m_name(std::move(name))
    , m_ownerType(ownerType)
    , m_strategy(strategy)
{
}

std::string RoutedEvent::ToString() const
{
    std::string text(m_ownerType.Name());
    text += '.';
    text += m_name;
    return text;
}

}
