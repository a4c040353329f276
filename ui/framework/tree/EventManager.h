#pragma once
// The process-wide registry of routed events and their class handlers. One
// lock guards the set of (owner, name) pairs and every event's class-handler
// array; an array is replaced whole on each registration, so a reader uses
// the one it fetched without the lock. Nothing is ever unregistered.

#include "base/Exception.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI {

struct KlassenHandler {
    const Typ* Klasse = nullptr;
    HandlerZeiger Handler;
    bool AuchBehandelte = false;

    bool operator==(const KlassenHandler&) const = default;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

class EventManager {
public:
    EventManager() = delete;

    // ArgumentException "name" for a blank name or one the owner registered
    // already, ArgumentNullException "owner", ArgumentOutOfRangeException
    // "strategy" above Tunnel. The event lives for the whole process.
    template <typename T>
    static const TypedRoutedEvent<T>& Register(std::string_view name, RoutingStrategy strategy, const Typ* owner)
    {
        PruefeRegistrierung(name, strategy, owner);
        auto ereignis = std::make_unique<TypedRoutedEvent<T>>(std::string(name), strategy, *owner);
        const TypedRoutedEvent<T>& ergebnis = *ereignis;
        Trage(std::move(ereignis));
        return ergebnis;
    }

    // ArgumentNullException "classType", "handler"; appends to the event's array.
    template <typename T>
    static void RegisterClassHandler(const Typ* classType, const TypedRoutedEvent<T>& routedEvent,
        typename RoutedEventHandler<T>::Funktion handler, bool handledEventsToo = false)
    {
        if (!handler)
            throw ArgumentNullException("handler");
        RegisterClassHandler(classType, &routedEvent, NeuerRoutedEventHandler<T>(std::move(handler)), handledEventsToo);
    }

    // The current array, never null (a shared empty one when none is registered).
    static std::shared_ptr<const RoutedEvent::KlassenHandlerFeld> KlassenHandlerVon(const RoutedEvent& routedEvent);

    // The Loaded switch: turned on by the first handler of an event that
    // asks for it, never turned off.
    static bool LoadedEingeschaltet() noexcept;
    static void SchalteLoadedEin() noexcept;

private:
    static void RegisterClassHandler(
        const Typ* classType, const RoutedEvent* routedEvent, HandlerZeiger handler, bool handledEventsToo);
    static void PruefeRegistrierung(std::string_view name, RoutingStrategy strategy, const Typ* owner);
    static void Trage(std::unique_ptr<RoutedEvent> ereignis);
};

}
