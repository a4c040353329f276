#pragma once
// Values under typed keys, with merged dictionaries searched after the own
// entries, change notification up to the dictionaries that merge this one,
// and freezing.
//
// A dictionary belongs to the thread that first changes it. Reads carry no
// thread check, but a read racing the owner's write is undefined in C++:
// only frozen dictionaries (those of themes) may be shared across threads.
// Dictionaries are held by std::shared_ptr; the ones that merge another are
// remembered by it weakly.

#include "base/Exception.h"
#include "ui/core/Objekt.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Zerant::UI {

class ResourceDictionary : public std::enable_shared_from_this<ResourceDictionary> {
public:
    static constexpr std::int32_t kMaxEingebunden = 64;
    static constexpr std::int32_t kMaxTiefe = 16;
    static constexpr std::int32_t kMaxBesuche = 256;

    // The merged dictionaries of one dictionary, the includer.
    class EingebundeneListe {
    public:
        std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_liste.size()); }
        const std::shared_ptr<ResourceDictionary>& operator[](std::int32_t index) const;

        // ArgumentNullException "item"; InvalidOperationException for a
        // cycle, too deep a nesting or a 65th entry; the write check.
        void Add(std::shared_ptr<ResourceDictionary> item) { Insert(Count(), std::move(item)); }
        void Insert(std::int32_t index, std::shared_ptr<ResourceDictionary> item);
        void Set(std::int32_t index, std::shared_ptr<ResourceDictionary> item);
        void RemoveAt(std::int32_t index);
        void Clear();

    private:
        friend class ResourceDictionary;
        explicit EingebundeneListe(ResourceDictionary& besitzer) noexcept
            : m_besitzer(besitzer)
        {
        }
        void Zulassen(const std::shared_ptr<ResourceDictionary>& item);
        void PruefeIndex(std::int32_t index, std::int32_t grenze) const;

        ResourceDictionary& m_besitzer;
        std::vector<std::shared_ptr<ResourceDictionary>> m_liste;
    };

    ResourceDictionary();
    ResourceDictionary(const ResourceDictionary&) = delete;
    ResourceDictionary& operator=(const ResourceDictionary&) = delete;

    template <typename T>
    void Setze(const RessourcenSchluessel<T>& schluessel, const T& wert)
    {
        SetzeWert(schluessel, Verpacke(wert), typeid(T));
    }
    // InvalidOperationException when the stored value is not a T.
    template <typename T>
    bool TryGet(const RessourcenSchluessel<T>& schluessel, T& wert) const
    {
        const Eintrag* e = Finde(schluessel);
        if (e == nullptr)
            return false;
        wert = Entpacke<T>(schluessel, *e);
        return true;
    }

    EingebundeneListe& MergedDictionaries() noexcept { return m_eingebunden; }
    const EingebundeneListe& MergedDictionaries() const noexcept { return m_eingebunden; }

    // Runs after a change here or in a dictionary merged at any level.
    void SetGeaendert(std::function<void()> handler);

    bool IstEingefroren() const noexcept { return m_eingefroren.load(std::memory_order_acquire); }
    // Freezes this dictionary and every merged one; how many were visited.
    std::int32_t FriereEin();

    // Announces a change; how many dictionaries were notified.
    std::int32_t MeldeNeu();

private:
    friend class Theme;

    struct Eintrag {
        Objekt Wert;
        const std::type_info* Typ = nullptr;
    };

    template <typename T>
    static Objekt Verpacke(const T& wert)
    {
        if constexpr (IstObjektZeiger<T>::value)
            return Objekt(std::static_pointer_cast<ZerantObject>(std::const_pointer_cast<
                std::remove_const_t<typename T::element_type>>(wert)));
        else
            return Objekt::Von(wert);
    }
    template <typename T>
    static T Entpacke(const RessourcenSchluesselBasis& schluessel, const Eintrag& e)
    {
        if constexpr (IstObjektZeiger<T>::value) {
            using X = std::remove_const_t<typename T::element_type>;
            const std::shared_ptr<ZerantObject>& o = e.Wert.AlsObjekt();
            if (!e.Wert.HatWert())
                return nullptr;
            if (o && o->LaufzeitTyp().IstGleichOderAbgeleitet(X::kTyp))
                return std::static_pointer_cast<X>(o);
        } else if (const T* w = e.Wert.Als<T>()) {
            return *w;
        }
        WirfFalscherTyp(schluessel, e, typeid(T));
    }
    template <typename T>
    struct IstObjektZeiger : std::false_type {};
    template <typename X>
    struct IstObjektZeiger<std::shared_ptr<X>> : std::is_base_of<ZerantObject, std::remove_const_t<X>> {};

    [[noreturn]] static void WirfFalscherTyp(
        const RessourcenSchluesselBasis& schluessel, const Eintrag& e, const std::type_info& gewuenscht);

    void SetzeWert(const RessourcenSchluesselBasis& schluessel, Objekt wert, const std::type_info& typ);
    const Eintrag* Finde(const RessourcenSchluesselBasis& schluessel) const;
    const Eintrag* Suche(std::uint64_t schluessel, std::int32_t tiefe, std::int32_t& besuche) const;
    bool Enthaelt(const ResourceDictionary& ziel, std::int64_t stempel, std::int32_t tiefe, std::int32_t& besuche) const;
    void PruefeSchreiben(bool eingefroren);
    void TrageEin(ResourceDictionary& einbindend);
    void TrageAus(const ResourceDictionary& einbindend);
    std::vector<std::shared_ptr<ResourceDictionary>> HoleEinbindende();
    std::int32_t MeldeJetzt(std::int64_t stempel);
    static std::int64_t NeuerStempel() noexcept;

    std::unordered_map<std::uint64_t, Eintrag> m_eintraege;
    std::function<void()> m_geaendert;
    EingebundeneListe m_eingebunden;
    // Guarded by the one process-wide includer lock.
    std::vector<std::weak_ptr<ResourceDictionary>> m_einbindende;
    mutable std::atomic<std::int64_t> m_stempel{0};
    std::atomic<std::int32_t> m_besitzer{0};
    // Dormant: nothing in the toolkit opens a batch yet.
    std::int32_t m_angehalten = 0;
    bool m_ausstehend = false;
    std::atomic<bool> m_eingefroren{false};
};

}
