/*
 * Keeps routed events alive for the whole process and attaches class handlers to them. Register in
 * the header checks its arguments, builds the event and hands it to Trage, which takes ownership
 * under the registry lock. Class handlers are added by copying an event's array and swapping in
 * the longer copy, so an array already fetched does not change. The Loaded switch is a separate
 * atomic and needs no lock.
 */
#include "ui/framework/tree/EventManager.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Unicode.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

struct Registry {
    std::mutex sperre;
    std::set<std::pair<const Typ*, std::string>, std::less<>> registriert;
    std::vector<std::unique_ptr<RoutedEvent>> ereignisse;
};

// Never destroyed: events outlive every static that refers to them.
Registry& DieRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<bool> g_loadedSchalter{false};

}

std::size_t KlassenHandler::Hash() const noexcept
{
    // The member hashes combined in order, as the record's hash is defined.
    std::size_t h = std::hash<const Typ*>{}(Klasse);
    h = h * static_cast<std::size_t>(-1521134295) + std::hash<const void*>{}(Handler.get());
    return h * static_cast<std::size_t>(-1521134295) + std::hash<bool>{}(AuchBehandelte);
}

std::string KlassenHandler::ToString() const
{
    return RecordText("KlassenHandler")
        .FeldText("Klasse", Klasse ? Klasse->Name() : std::string_view())
        .FeldText("Handler", Handler ? Handler->ToString() : std::string())
        .Feld("AuchBehandelte", AuchBehandelte)
        .Str();
}

// Has to run before the event is built, because Register dereferences owner right afterwards.
void EventManager::PruefeRegistrierung(std::string_view name, RoutingStrategy strategy, const Typ* owner)
{
    if (Trimme(name).empty())
        throw ArgumentException("Der Wert darf nicht leer sein und nicht nur aus Leerraum bestehen.", "name");
    if (owner == nullptr)
        throw ArgumentNullException("owner");
    if (static_cast<std::uint8_t>(strategy) > static_cast<std::uint8_t>(RoutingStrategy::Tunnel))
        throw ArgumentOutOfRangeException("strategy", "Unbekannte Strategie.");
}

void EventManager::Trage(std::unique_ptr<RoutedEvent> ereignis)
{
    Registry& registry = DieRegistry();
    std::scoped_lock sperre(registry.sperre);
    // emplace tests and inserts in one step, so of two threads registering the same pair one gets
    // the exception, and its event is destroyed with the unique_ptr.
    if (!registry.registriert.emplace(&ereignis->OwnerType(), ereignis->Name()).second) {
        throw ArgumentException(fmt::format("Das Ereignis „{}“ ist für {} bereits registriert.", ereignis->Name(),
                                    ereignis->OwnerType().Name()),
            "name");
    }
    // Growing the vector moves the pointers and not the events, so the reference Register returns
    // stays valid.
    registry.ereignisse.push_back(std::move(ereignis));
}

void EventManager::RegisterClassHandler(
    const Typ* classType, const RoutedEvent* routedEvent, HandlerZeiger handler, bool handledEventsToo)
{
    if (classType == nullptr)
        throw ArgumentNullException("classType");
    if (routedEvent == nullptr)
        throw ArgumentNullException("routedEvent");
    // Events are handed out as const but created non-const by Register, which is what makes
    // writing through this cast defined.
    RoutedEvent& ereignis = const_cast<RoutedEvent&>(*routedEvent);
    Registry& registry = DieRegistry();
    std::scoped_lock sperre(registry.sperre);
    auto neu = ereignis.m_klassenHandler ? std::make_shared<RoutedEvent::KlassenHandlerFeld>(*ereignis.m_klassenHandler)
                                         : std::make_shared<RoutedEvent::KlassenHandlerFeld>();
    // Appending keeps registration order, which Fensterwurzel's constructor relies on when it
    // registers gestures before menus.
    neu->push_back({classType, std::move(handler), handledEventsToo});
    ereignis.m_klassenHandler = std::move(neu);
}

std::shared_ptr<const RoutedEvent::KlassenHandlerFeld> EventManager::KlassenHandlerVon(const RoutedEvent& routedEvent)
{
    static const auto* leer = new std::shared_ptr<const RoutedEvent::KlassenHandlerFeld>(
        std::make_shared<const RoutedEvent::KlassenHandlerFeld>());
    Registry& registry = DieRegistry();
    std::scoped_lock sperre(registry.sperre);
    // The shared pointer is copied while the lock is held; the caller's copy then keeps the array
    // alive even if a registration replaces it.
    return routedEvent.m_klassenHandler ? routedEvent.m_klassenHandler : *leer;
}

bool EventManager::LoadedEingeschaltet() noexcept
{
    return g_loadedSchalter.load(std::memory_order_acquire);
}

void EventManager::SchalteLoadedEin() noexcept
{
    // Repeated calls change nothing. The release half pairs with the acquire load in
    // LoadedEingeschaltet.
    g_loadedSchalter.exchange(true, std::memory_order_acq_rel);
}

}
