#pragma once
// What a trigger runs when it turns active or inactive, and the handlers a
// style attaches to each element it is applied to. Nothing in the toolkit
// makes either yet: the lists stay empty until animation and the controls
// that want them come, and the style machinery that runs them is in place.

#include "base/Exception.h"
#include "ui/framework/tree/RoutedEvent.h"

namespace Zerant::UI {

class FrameworkElement;

class TriggerAction {
public:
    virtual ~TriggerAction() = default;
    virtual void Fuehre(FrameworkElement& element) const = 0;
};

class EventSetter {
public:
    // ArgumentNullException "handler".
    EventSetter(const RoutedEvent& ereignis, HandlerZeiger handler, bool handledEventsToo = false)
        : m_ereignis(ereignis)
        , m_handler(std::move(handler))
        , m_handledEventsToo(handledEventsToo)
    {
        if (!m_handler)
            throw ArgumentNullException("handler");
    }

    const RoutedEvent& Event() const noexcept { return m_ereignis; }
    const HandlerZeiger& Handler() const noexcept { return m_handler; }
    bool HandledEventsToo() const noexcept { return m_handledEventsToo; }

private:
    const RoutedEvent& m_ereignis;
    HandlerZeiger m_handler;
    bool m_handledEventsToo;
};

}
