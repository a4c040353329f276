#pragma once
// Routed events: an event is an identity object registered once per owner
// type (EventManager::Register); its arguments carry the source and a handled
// flag. Handlers are shared objects, so a handler is found again by identity
// (RemoveHandler) and added twice runs twice.

#include "ui/core/Typ.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zerant::UI {

class UIElement;
class RoutedEvent;
struct KlassenHandler;

enum class RoutingStrategy : std::uint8_t { Direct = 0, Bubble = 1, Tunnel = 2 };

class RoutedEventArgs {
public:
    // ArgumentNullException "routedEvent" for none.
    explicit RoutedEventArgs(const RoutedEvent* routedEvent);
    RoutedEventArgs(const RoutedEventArgs&) = delete;
    RoutedEventArgs& operator=(const RoutedEventArgs&) = delete;
    virtual ~RoutedEventArgs() = default;

    const RoutedEvent& Event() const noexcept { return *m_event; }
    // For argument objects reused for an event pair (preview, then bubbling).
    void SetEvent(const RoutedEvent& routedEvent) noexcept { m_event = &routedEvent; }
    // The element that raised it; RaiseEvent fills it when still empty.
    UIElement* Source() const noexcept { return m_source; }
    void SetSource(UIElement* source) noexcept { m_source = source; }
    bool Handled() const noexcept { return m_handled; }
    void SetHandled(bool handled) noexcept { m_handled = handled; }

private:
    const RoutedEvent* m_event;
    UIElement* m_source = nullptr;
    bool m_handled = false;
};

// The untyped face of a handler; RoutedEvent<T>::Rufe calls the typed one.
class RoutedEventHandlerBasis {
public:
    virtual ~RoutedEventHandlerBasis() = default;
    virtual std::string ToString() const = 0;
};

template <typename T>
class RoutedEventHandler final : public RoutedEventHandlerBasis {
public:
    using Funktion = std::function<void(UIElement& sender, T& e)>;
    explicit RoutedEventHandler(Funktion funktion)
        : m_funktion(std::move(funktion))
    {
    }
    void operator()(UIElement& sender, T& e) const { m_funktion(sender, e); }
    std::string ToString() const override { return "RoutedEventHandler"; }

private:
    Funktion m_funktion;
};

using HandlerZeiger = std::shared_ptr<const RoutedEventHandlerBasis>;

template <typename T>
HandlerZeiger NeuerRoutedEventHandler(typename RoutedEventHandler<T>::Funktion funktion)
{
    return std::make_shared<const RoutedEventHandler<T>>(std::move(funktion));
}

class RoutedEvent {
public:
    using KlassenHandlerFeld = std::vector<KlassenHandler>;

    RoutedEvent(const RoutedEvent&) = delete;
    RoutedEvent& operator=(const RoutedEvent&) = delete;
    virtual ~RoutedEvent() = default;

    const std::string& Name() const noexcept { return m_name; }
    const Typ& OwnerType() const noexcept { return m_ownerType; }
    RoutingStrategy Strategy() const noexcept { return m_strategy; }
    // "Owner.Name".
    std::string ToString() const;

    // Set by the owner right after registration: adding a handler turns the
    // process-wide Loaded switch on.
    bool SchaltetLoaded() const noexcept { return m_schaltetLoaded; }
    void SetSchaltetLoaded() noexcept { m_schaltetLoaded = true; }

    virtual bool PasstHandler(const RoutedEventHandlerBasis& handler) const = 0;
    virtual bool PasstArgs(const RoutedEventArgs& e) const = 0;
    // A handler of this event's argument type that calls funktion.
    virtual HandlerZeiger NeuerHandler(std::function<void(UIElement&, RoutedEventArgs&)> funktion) const = 0;
    // Calls a handler that PasstHandler accepted with arguments PasstArgs accepted.
    virtual void Rufe(const RoutedEventHandlerBasis& handler, UIElement& sender, RoutedEventArgs& e) const = 0;

protected:
    RoutedEvent(std::string name, RoutingStrategy strategy, const Typ& ownerType);

private:
    friend class EventManager;
    std::string m_name;
    const Typ& m_ownerType;
    RoutingStrategy m_strategy;
    bool m_schaltetLoaded = false;
    // Guarded by the registry lock; replaced whole on every registration.
    std::shared_ptr<const KlassenHandlerFeld> m_klassenHandler;
};

template <typename T>
class TypedRoutedEvent final : public RoutedEvent {
public:
    TypedRoutedEvent(std::string name, RoutingStrategy strategy, const Typ& ownerType)
        : RoutedEvent(std::move(name), strategy, ownerType)
    {
    }

    bool PasstHandler(const RoutedEventHandlerBasis& handler) const override
    {
        return dynamic_cast<const RoutedEventHandler<T>*>(&handler) != nullptr;
    }
    bool PasstArgs(const RoutedEventArgs& e) const override
    {
        // For the base itself the cast is the identity, and comparing a
        // reference's address with null is a warning.
        if constexpr (std::is_same_v<T, RoutedEventArgs>)
            return true;
        else
            return dynamic_cast<const T*>(&e) != nullptr;
    }
    HandlerZeiger NeuerHandler(std::function<void(UIElement&, RoutedEventArgs&)> funktion) const override
    {
        return NeuerRoutedEventHandler<T>(
            [funktion = std::move(funktion)](UIElement& sender, T& e) { funktion(sender, e); });
    }
    void Rufe(const RoutedEventHandlerBasis& handler, UIElement& sender, RoutedEventArgs& e) const override
    {
        static_cast<const RoutedEventHandler<T>&>(handler)(sender, static_cast<T&>(e));
    }
};

}
