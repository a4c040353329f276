#pragma once
// Property objects: one per registered property for the whole process, made
// in the declaring class's registration function (a function-local static)
// and never destroyed. ZerantProperty<> is the untyped base; the registry that
// numbers properties and rejects duplicates is its static state.
//
//     static const ZerantProperty<double>& BreiteProperty()
//     {
//         static const auto& p = ZerantProperty<double>::Register<Kasten>("Breite", {.DefaultValue = 1});
//         return p;
//     }

#include "base/Exception.h"
#include "ui/core/PropertyMetadata.h"
#include "ui/core/Typ.h"
#include "ui/core/Vorrang.h"
#include "ui/core/Vorwaerts.h"
#include "ui/core/WertRegeln.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace Zerant::UI {

template <>
class ZerantProperty<void> {
public:
    ZerantProperty(const ZerantProperty&) = delete;
    ZerantProperty& operator=(const ZerantProperty&) = delete;
    virtual ~ZerantProperty() = default;

    const std::string& Name() const noexcept { return m_name; }
    const Typ& OwnerType() const noexcept { return m_ownerType; }
    // 0, 1, 2, ... in the order of successful registrations.
    std::int32_t GlobalIndex() const noexcept { return m_globalIndex; }
    bool Inherits() const noexcept { return m_inherits; }
    bool IsAttached() const noexcept { return m_isAttached; }
    bool IsReadOnly() const noexcept { return m_isReadOnly; }

    // "Owner.Name": the form in which every message names a property.
    std::string ToString() const;

    // Typed operations for callers that hold only the untyped property.
    virtual void LoescheStufe(ZerantObject& objekt, Vorrang stufe, std::int32_t tiefe) const = 0;
    // The child takes this property's inherited value from the parent (or
    // clears level Geerbt).
    virtual void UebernimmVon(ZerantObject* eltern, ZerantObject& kind, std::int32_t tiefe) const = 0;
    virtual Abmeldung Abonniere(ZerantObject& objekt, std::function<void()> geaendert) const = 0;
    // An empty store of this property for the object (its default, no level),
    // in the object's pool.
    virtual Wertspeicher<>* NeuerSpeicher(ZerantObject& objekt) const = 0;

    // Every registered property with Inherits, in registration order; one
    // snapshot, which later registrations do not change.
    static std::span<const ZerantProperty* const> VererbendeEigenschaften() noexcept;

protected:
    ZerantProperty(std::string name, const Typ& ownerType, bool inherits, bool isAttached, bool isReadOnly);

    // Guards the registry and every property's per-type defaults.
    static std::mutex& Sperre();
    static void PruefeName(const char* name);
    // Enters the property (duplicate check, index, inheriting list); the
    // registry keeps it for the life of the process.
    static void Registriere(std::unique_ptr<ZerantProperty> eigenschaft);
    // Checks 1 to 3 of a per-type default.
    void PruefeZieltyp(const Typ* forType) const;

private:
    const std::string m_name;
    const Typ& m_ownerType;
    std::int32_t m_globalIndex = -1;
    const bool m_inherits;
    const bool m_isAttached;
    const bool m_isReadOnly;
};

template <typename T>
class ZerantPropertyKey {
public:
    ZerantPropertyKey(const ZerantPropertyKey&) = delete;
    ZerantPropertyKey& operator=(const ZerantPropertyKey&) = delete;

    const ZerantProperty<T>& Property() const noexcept { return m_property; }

private:
    friend class ZerantProperty<T>;
    explicit ZerantPropertyKey(const ZerantProperty<T>& property) noexcept
        : m_property(property)
    {
    }
    const ZerantProperty<T>& m_property;
};

template <typename T>
class ZerantProperty : public ZerantProperty<void> {
public:
    using Ueberschreibung = std::pair<const Typ*, T>;

    template <typename Owner>
    static ZerantProperty& Register(const char* name, PropertyMetadata<T> metadata = {})
    {
        return Erzeuge(Owner::kTyp, name, std::move(metadata), Bindung::Eigen, Zugriff::Schreibbar);
    }
    template <typename Owner>
    static ZerantProperty& RegisterAttached(const char* name, PropertyMetadata<T> metadata = {})
    {
        return Erzeuge(Owner::kTyp, name, std::move(metadata), Bindung::Angeheftet, Zugriff::Schreibbar);
    }
    template <typename Owner>
    static const ZerantPropertyKey<T>& RegisterReadOnly(const char* name, PropertyMetadata<T> metadata = {})
    {
        return *Erzeuge(Owner::kTyp, name, std::move(metadata), Bindung::Eigen, Zugriff::NurLesen).m_schluessel;
    }
    template <typename Owner>
    static const ZerantPropertyKey<T>& RegisterAttachedReadOnly(const char* name, PropertyMetadata<T> metadata = {})
    {
        return *Erzeuge(Owner::kTyp, name, std::move(metadata), Bindung::Angeheftet, Zugriff::NurLesen).m_schluessel;
    }

    const PropertyMetadata<T>& Metadata() const noexcept { return m_metadata; }

    // Per-type defaults in the order they were added (one snapshot).
    std::span<const Ueberschreibung> Ueberschreibungen() const noexcept
    {
        const Liste* liste = m_ueberschreibungen.load(std::memory_order_acquire);
        return liste ? std::span<const Ueberschreibung>(*liste) : std::span<const Ueberschreibung>();
    }

    // Gives forType and the classes below it their own default value.
    void OverrideMetadata(const Typ* forType, T defaultValue)
    {
        PruefeZieltyp(forType);
        if (m_metadata.Validate && !m_metadata.Validate(defaultValue)) {
            throw ArgumentException(
                fmt::format("Der Standardwert „{}“ ist für {} ungültig.", WertText(defaultValue), ToString()),
                "defaultValue");
        }
        std::scoped_lock sperre(Sperre());
        const Liste* alt = m_ueberschreibungen.load(std::memory_order_relaxed);
        if (alt) {
            for (const Ueberschreibung& u : *alt) {
                if (u.first == forType) {
                    throw InvalidOperationException(fmt::format(
                        "Der Standardwert von {} ist für {} schon überschrieben.", ToString(), forType->Name()));
                }
            }
        }
        auto neu = std::make_unique<Liste>();
        if (alt) {
            neu->reserve(alt->size() + 1);
            *neu = *alt;
        }
        neu->emplace_back(forType, std::move(defaultValue));
        // Readers may still hold the old list: every published list stays.
        m_listen.push_back(std::move(neu));
        m_ueberschreibungen.store(m_listen.back().get(), std::memory_order_release);
    }

    // The default that objects of class forType start from.
    const T& GetDefaultValue(const Typ* forType) const
    {
        if (forType == nullptr)
            throw ArgumentNullException("forType");
        return Standard(*forType, m_ueberschreibungen.load(std::memory_order_acquire));
    }

    // The default for one object; without per-type defaults no type walk.
    const T& StandardFuer(const ZerantObject& objekt) const;

    void LoescheStufe(ZerantObject& objekt, Vorrang stufe, std::int32_t tiefe) const override;
    void UebernimmVon(ZerantObject* eltern, ZerantObject& kind, std::int32_t tiefe) const override;
    Abmeldung Abonniere(ZerantObject& objekt, std::function<void()> geaendert) const override;
    Wertspeicher<>* NeuerSpeicher(ZerantObject& objekt) const override;

private:
    using Liste = std::vector<Ueberschreibung>;
    // What kind of property a Register function makes.
    enum class Bindung { Eigen, Angeheftet };
    enum class Zugriff { Schreibbar, NurLesen };

    ZerantProperty(const Typ& ownerType, const char* name, PropertyMetadata<T> metadata, Bindung bindung,
        Zugriff zugriff)
        : ZerantProperty<void>(name, ownerType, metadata.Inherits, bindung == Bindung::Angeheftet,
            zugriff == Zugriff::NurLesen)
        , m_metadata(std::move(metadata))
    {
        if (zugriff == Zugriff::NurLesen)
            m_schluessel.reset(new ZerantPropertyKey<T>(*this));
    }

    static ZerantProperty& Erzeuge(
        const Typ& ownerType, const char* name, PropertyMetadata<T> metadata, Bindung bindung, Zugriff zugriff)
    {
        PropertyMetadata<T> geprueft = Gepruefte(name, std::move(metadata));
        PruefeName(name);
        std::unique_ptr<ZerantProperty> eigenschaft(
            new ZerantProperty(ownerType, name, std::move(geprueft), bindung, zugriff));
        ZerantProperty& ergebnis = *eigenschaft;
        Registriere(std::move(eigenschaft));
        return ergebnis;
    }

    static PropertyMetadata<T> Gepruefte(const char* name, PropertyMetadata<T> metadata)
    {
        if (metadata.Validate && !metadata.Validate(metadata.DefaultValue)) {
            throw ArgumentException(fmt::format("Der Standardwert von „{}“ besteht die eigene Validierung nicht.",
                                        name ? name : ""),
                "metadata");
        }
        return metadata;
    }

    // The per-type default of the most derived class on the way up from
    // `typ`, stopping at the owner class.
    const T& Standard(const Typ& typ, const Liste* liste) const
    {
        if (liste) {
            for (const Typ* klasse = &typ; klasse != nullptr && klasse != &OwnerType(); klasse = klasse->Basis()) {
                for (const Ueberschreibung& u : *liste) {
                    if (u.first == klasse)
                        return u.second;
                }
            }
        }
        return m_metadata.DefaultValue;
    }

    const PropertyMetadata<T> m_metadata;
    std::unique_ptr<ZerantPropertyKey<T>> m_schluessel;
    std::atomic<const Liste*> m_ueberschreibungen{nullptr};
    std::vector<std::unique_ptr<const Liste>> m_listen;
};

}

#include "ui/core/ZerantObject.h"
