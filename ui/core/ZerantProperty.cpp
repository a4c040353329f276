/*
 * Keeps the process-wide registry of properties and checks names and target types for the typed
 * layer. Registration runs under one mutex: it rejects duplicates, assigns the index and, for an
 * inheriting property, publishes an extended copy of the inheriting list. Readers of that list
 * take no lock; they load an atomic pointer to a list that is not modified once published.
 */
#include "ui/core/ZerantProperty.h"

#include "base/Unicode.h"

#include <set>
#include <string_view>

namespace Zerant::UI {

namespace {

using Liste = std::vector<const ZerantProperty<>*>;

struct Registry {
    std::mutex sperre;
    // Keyed by the type's address plus the name, so two owner classes may use the same name.
    std::set<std::pair<const Typ*, std::string>, std::less<>> registriert;
    std::vector<std::unique_ptr<ZerantProperty<>>> eigenschaften;
    // Every published list stays, readers may hold any of them.
    std::vector<std::unique_ptr<const Liste>> vererbendeListen;
    std::atomic<const Liste*> vererbende{nullptr};
    std::int32_t zaehler = 0;
};

// Never destroyed: properties live to the end of the process.
Registry& DieRegistry()
{
    static auto* registry = new Registry;
    return *registry;
}

}

ZerantProperty<void>::ZerantProperty(
    std::string name, const Typ& ownerType, bool inherits, bool isAttached, bool isReadOnly)
    : m_name(std::move(name))
    , m_ownerType(ownerType)
    , m_inherits(inherits)
    , m_isAttached(isAttached)
    , m_isReadOnly(isReadOnly)
{
}

std::string ZerantProperty<void>::ToString() const
{
    return fmt::format("{}.{}", m_ownerType.Name(), m_name);
}

std::mutex& ZerantProperty<void>::Sperre()
{
    return DieRegistry().sperre;
}

void ZerantProperty<void>::PruefeName(const char* name)
{
    // Must come first: building a string_view from null is undefined.
    if (name == nullptr)
        throw ArgumentNullException("name");
    if (Trimme(std::string_view(name)).empty())
        throw ArgumentException("Der Wert darf nicht leer sein und nicht nur aus Leerraum bestehen.", "name");
}

void ZerantProperty<void>::Registriere(std::unique_ptr<ZerantProperty> eigenschaft)
{
    Registry& registry = DieRegistry();
    std::scoped_lock sperre(registry.sperre);
    if (!registry.registriert.emplace(&eigenschaft->m_ownerType, eigenschaft->m_name).second) {
        throw ArgumentException(fmt::format("Die Eigenschaft „{}“ ist für {} bereits registriert.",
                                    eigenschaft->m_name, eigenschaft->m_ownerType.Name()),
            "name");
    }
    // Numbered only after the duplicate check, so a rejected registration uses up no index.
    eigenschaft->m_globalIndex = registry.zaehler++;
    if (eigenschaft->m_inherits) {
        // Relaxed is enough here, since the pointer is only stored under the mutex held now.
        const Liste* alt = registry.vererbende.load(std::memory_order_relaxed);
        auto neu = std::make_unique<Liste>();
        if (alt) {
            neu->reserve(alt->size() + 1);
            *neu = *alt;
        }
        neu->push_back(eigenschaft.get());
        registry.vererbendeListen.push_back(std::move(neu));
        // Release pairs with the acquire load in VererbendeEigenschaften, so a reader that sees
        // the pointer also sees the filled list.
        registry.vererbende.store(registry.vererbendeListen.back().get(), std::memory_order_release);
    }
    registry.eigenschaften.push_back(std::move(eigenschaft));
}

std::span<const ZerantProperty<>* const> ZerantProperty<void>::VererbendeEigenschaften() noexcept
{
    const Liste* liste = DieRegistry().vererbende.load(std::memory_order_acquire);
    return liste ? std::span<const ZerantProperty<>* const>(*liste) : std::span<const ZerantProperty<>* const>();
}

void ZerantProperty<void>::PruefeZieltyp(const Typ* forType) const
{
    if (forType == nullptr)
        throw ArgumentNullException("forType");
    // An attached property accepts any ZerantObject class, others only the owner and classes below
    // it.
    if (!forType->IstGleichOderAbgeleitet(ZerantObject::kTyp)
        || (!m_isAttached && !forType->IstGleichOderAbgeleitet(m_ownerType))) {
        throw ArgumentException(
            fmt::format("{} trägt die Eigenschaft {} nicht.", forType->Name(), ToString()), "forType");
    }
    // The lookup in Standard stops before the owner class, so an entry for it would have no
    // effect.
    if (forType == &m_ownerType) {
        throw ArgumentException(
            fmt::format("Für {} gilt der registrierte Standardwert von {}.", forType->Name(), ToString()), "forType");
    }
}

}
