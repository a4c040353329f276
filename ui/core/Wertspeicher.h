#pragma once
// The value store of one property on one object: the object's default, the
// effective value and the local level held in the store itself, the five
// lower levels in a block of their own once one of them is set, the set
// levels as one byte and the subscribers. Values stay typed; nothing is
// boxed. Stores and level blocks live in their object's own pool
// (ZerantObject) and go with it.
//
// Only the owner thread writes a store. Another thread may read the effective
// value, any level and the mask: for values of at most one machine word those
// accesses are atomic (relaxed, plain moves on this hardware), so such a read
// never races; a wider value must not be read while the owner writes the
// store (a text's effective value is its winning slot). A level block, once
// there, stays at its place.

#include "ui/core/PropertyMetadata.h"
#include "ui/core/Vorrang.h"
#include "ui/core/Vorwaerts.h"
#include "ui/core/WertRegeln.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zerant::UI {

// Observer of a property of type T: (object, old value, new value).
template <typename T>
using Beobachter = std::function<void(ZerantObject&, const T&, const T&)>;

// Room in the object's pool, freed with the object (ZerantObject.cpp).
void* PlatzImVorrat(ZerantObject& besitzer, std::size_t groesse, std::size_t ausrichtung);

template <>
class Wertspeicher<void> {
public:
    Wertspeicher(const ZerantProperty<>& eigenschaft, std::int32_t index, bool erbt) noexcept
        : m_eigenschaft(eigenschaft)
        , m_index(index)
        , m_erbt(erbt)
    {
    }
    Wertspeicher(const Wertspeicher&) = delete;
    Wertspeicher& operator=(const Wertspeicher&) = delete;
    virtual ~Wertspeicher() = default;

    const ZerantProperty<>& UntypisierteEigenschaft() const noexcept { return m_eigenschaft; }
    // GlobalIndex of the property; the sort key of the object's stores.
    std::int32_t Index() const noexcept { return m_index; }
    // The property inherits: the tree walks only stores that say so.
    bool Erbt() const noexcept { return m_erbt; }
    // Bit n is set while level n holds a value.
    std::uint8_t Maske() const noexcept { return m_maske.load(std::memory_order_relaxed); }
    bool Hat(Vorrang stufe) const noexcept { return (Maske() >> static_cast<unsigned>(stufe)) & 1u; }

    // Ends the subscription with this number; nothing when it has ended.
    virtual void EntferneAbonnent(std::uint64_t nummer) = 0;

protected:
    void SetzeMaske(std::uint8_t maske) noexcept { m_maske.store(maske, std::memory_order_relaxed); }

private:
    const ZerantProperty<>& m_eigenschaft;
    const std::int32_t m_index;
    const bool m_erbt;
    std::atomic<std::uint8_t> m_maske{0};
};

template <typename T>
class Wertspeicher final : public Wertspeicher<void> {
public:
    // One of the two calls is set: a plain one needs neither value, and
    // keeping it as it came saves a wrapper around it.
    struct Abonnent {
        std::uint64_t Nummer;
        Beobachter<T> Aufruf;
        std::function<void()> Schlicht;

        void operator()(ZerantObject& objekt, const T& alt, const T& neu) const
        {
            if (Aufruf)
                Aufruf(objekt, alt, neu);
            else
                Schlicht();
        }
    };
    // A notification holds the list it read; a change while one holds it
    // makes a new list, otherwise the list changes in place.
    using Abonnentenliste = std::vector<Abonnent>;

    // vorgabe: what the property's StandardFuer gave, which outlives the store.
    Wertspeicher(const ZerantProperty<T>& eigenschaft, const T& vorgabe)
        : Wertspeicher<void>(eigenschaft, eigenschaft.GlobalIndex(), eigenschaft.Inherits())
        , m_vorgabe(VorgabeHalten(vorgabe))
        , m_wirksam(vorgabe)
    {
    }
    ~Wertspeicher() override
    {
        // The block's room goes with the object's pool.
        if (T* weitere = m_weitere.load(std::memory_order_relaxed))
            std::destroy_n(weitere, kLokal - 1);
    }

    const ZerantProperty<T>& Eigenschaft() const noexcept
    {
        return static_cast<const ZerantProperty<T>&>(UntypisierteEigenschaft());
    }
    const T& Vorgabe() const noexcept
    {
        if constexpr (kVorgabeVerwiesen)
            return *m_vorgabe;
        else
            return m_vorgabe;
    }
    // Owner thread.
    const T& Wirksam() const noexcept
    {
        if (FolgtStufe()) {
            const std::uint8_t maske = Maske();
            return maske != 0 ? Stufe(Oberste(maske)) : Vorgabe();
        }
        return m_wirksam;
    }
    const T& Lies(Vorrang stufe) const noexcept
    {
        const unsigned n = static_cast<unsigned>(stufe);
        if (n == kLokal)
            return m_lokal;
        const T* weitere = m_weitere.load(std::memory_order_relaxed);
        return weitere != nullptr && n >= 1 && n < kLokal ? weitere[n - 1] : Leer();
    }
    // Any thread (see the header comment).
    T WirksamFremd() const
    {
        if (FolgtStufe()) {
            const std::uint8_t maske = Maske();
            return maske != 0 ? LiesFremd(static_cast<Vorrang>(Oberste(maske))) : Vorgabe();
        }
        return LiesAtomar(m_wirksam);
    }
    T LiesFremd(Vorrang stufe) const
    {
        const unsigned n = static_cast<unsigned>(stufe);
        if (n == kLokal)
            return LiesAtomar(m_lokal);
        const T* weitere = m_weitere.load(std::memory_order_acquire);
        return weitere != nullptr && n >= 1 && n < kLokal ? LiesAtomar(weitere[n - 1]) : T{};
    }

    // Sets one level; true when the effective value changed, then `alt` holds
    // the previous one. A throwing Coerce leaves the store as it was. A value
    // passed as an rvalue is moved into its slot.
    template <typename W>
        requires std::same_as<std::remove_cvref_t<W>, T>
    bool Setze(ZerantObject& besitzer, Vorrang stufe, W&& wert, T& alt)
    {
        const unsigned n = static_cast<unsigned>(stufe);
        T& platz = n == kLokal ? m_lokal : Weitere(besitzer)[n - 1];
        const std::uint8_t neueMaske = static_cast<std::uint8_t>(Maske() | (1u << n));
        if (BrauchtCoerce(neueMaske)) {
            T ergebnis = Berechne(besitzer, neueMaske, stufe, wert);
            Lege(platz, std::forward<W>(wert));
            SetzeMaske(neueMaske);
            return Uebernimm(std::move(ergebnis), alt);
        }
        if (FolgtStufe()) {
            const std::uint8_t maske = Maske();
            bool geaendert = false;
            if (Oberste(neueMaske) == n) {
                const T& vorher = maske != 0 ? Stufe(Oberste(maske)) : Vorgabe();
                geaendert = !WertGleich(vorher, wert);
                if (geaendert && &vorher == &platz)
                    alt = std::move(platz);
                else if (geaendert)
                    alt = vorher;
            }
            Lege(platz, std::forward<W>(wert));
            SetzeMaske(neueMaske);
            return geaendert;
        }
        Lege(platz, std::forward<W>(wert));
        SetzeMaske(neueMaske);
        return UebernimmKopie(Stufe(Oberste(neueMaske)), alt);
    }

    // Clears one level; false without any change when it was not set.
    bool Loesche(ZerantObject& besitzer, Vorrang stufe, T& alt)
    {
        const unsigned n = static_cast<unsigned>(stufe);
        const std::uint8_t maske = Maske();
        if (((maske >> n) & 1u) == 0)
            return false;
        const std::uint8_t neueMaske = static_cast<std::uint8_t>(maske & ~(1u << n));
        T& platz = Stufe(n);
        if (BrauchtCoerce(neueMaske)) {
            T ergebnis = Berechne(besitzer, neueMaske, stufe, T{});
            Lege(platz, T{});
            SetzeMaske(neueMaske);
            return Uebernimm(std::move(ergebnis), alt);
        }
        if (FolgtStufe()) {
            bool geaendert = false;
            if (Oberste(maske) == n) {
                geaendert = !WertGleich(platz, neueMaske != 0 ? Stufe(Oberste(neueMaske)) : Vorgabe());
                if (geaendert)
                    alt = std::move(platz);
            }
            Lege(platz, T{});
            SetzeMaske(neueMaske);
            return geaendert;
        }
        Lege(platz, T{});
        SetzeMaske(neueMaske);
        return UebernimmKopie(neueMaske != 0 ? Stufe(Oberste(neueMaske)) : Vorgabe(), alt);
    }

    // The effective value `maske` would give, `wert` standing for level
    // `stufe` (whose slot is not written yet). Changes nothing.
    T Berechne(ZerantObject& besitzer, std::uint8_t maske, Vorrang stufe, const T& wert) const
    {
        const auto& metadata = Eigenschaft().Metadata();
        if (maske != 0) {
            const unsigned oben = Oberste(maske);
            const T& kandidat = oben == static_cast<unsigned>(stufe) ? wert : Stufe(oben);
            return metadata.Coerce ? metadata.Coerce(besitzer, kandidat) : kandidat;
        }
        if (metadata.CoerceDefault && metadata.Coerce)
            return metadata.Coerce(besitzer, Vorgabe());
        return Vorgabe();
    }

    // Takes `neu` as the effective value unless it equals the current one
    // (which then keeps its instance).
    bool Uebernimm(T neu, T& alt)
    {
        if (WertGleich(m_wirksam, neu))
            return false;
        alt = std::move(m_wirksam);
        Lege(m_wirksam, std::move(neu));
        return true;
    }

    // Passes the highest set level through Coerce again; false without a set level.
    bool BegrenzeNeu(ZerantObject& besitzer, T& alt)
    {
        const std::uint8_t maske = Maske();
        if (maske == 0 || FolgtStufe())
            return false;
        return Uebernimm(Berechne(besitzer, maske, Vorrang{0}, T{}), alt);
    }

    std::shared_ptr<const Abonnentenliste> Abonnenten() const noexcept { return m_abonnenten; }
    bool HatAbonnenten() const noexcept { return m_abonnenten != nullptr; }

    std::uint64_t FuegeAbonnentHinzu(Beobachter<T> beobachter) { return FuegeHinzu({0, std::move(beobachter), {}}); }
    std::uint64_t FuegeAbonnentHinzu(std::function<void()> geaendert)
    {
        return FuegeHinzu({0, {}, std::move(geaendert)});
    }

    void EntferneAbonnent(std::uint64_t nummer) override
    {
        if (!m_abonnenten)
            return;
        const auto gleich = [nummer](const Abonnent& a) { return a.Nummer == nummer; };
        if (std::find_if(m_abonnenten->begin(), m_abonnenten->end(), gleich) == m_abonnenten->end())
            return;
        if (m_abonnenten->size() == 1) {
            m_abonnenten = nullptr;
            return;
        }
        if (m_abonnenten.use_count() == 1) {
            std::erase_if(*m_abonnenten, gleich);
            return;
        }
        auto liste = std::make_shared<Abonnentenliste>();
        liste->reserve(m_abonnenten->size() - 1);
        for (const Abonnent& a : *m_abonnenten) {
            if (a.Nummer != nummer)
                liste->push_back(a);
        }
        m_abonnenten = std::move(liste);
    }

private:
    static constexpr bool kAtomar = [] {
        if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*))
            return std::atomic_ref<T>::is_always_lock_free && alignof(T) >= std::atomic_ref<T>::required_alignment;
        else
            return false;
    }();

    std::uint64_t FuegeHinzu(Abonnent abonnent)
    {
        thread_local std::uint64_t letzteNummer = 0;
        abonnent.Nummer = ++letzteNummer;
        if (!m_abonnenten || m_abonnenten.use_count() != 1) {
            auto liste = std::make_shared<Abonnentenliste>();
            if (m_abonnenten) {
                liste->reserve(m_abonnenten->size() + 1);
                *liste = *m_abonnenten;
            }
            m_abonnenten = std::move(liste);
        }
        m_abonnenten->push_back(std::move(abonnent));
        return m_abonnenten->back().Nummer;
    }

    static constexpr unsigned kLokal = static_cast<unsigned>(Vorrang::Lokal);

    static unsigned Oberste(std::uint8_t maske) noexcept { return static_cast<unsigned>(std::bit_width(maske)) - 1u; }

    // A level whose bit is set (so its slot exists).
    T& Stufe(unsigned n) noexcept { return n == kLokal ? m_lokal : m_weitere.load(std::memory_order_relaxed)[n - 1]; }
    const T& Stufe(unsigned n) const noexcept
    {
        return n == kLokal ? m_lokal : m_weitere.load(std::memory_order_relaxed)[n - 1];
    }

    // The slots of the levels below Lokal, made on the first write of one.
    T* Weitere(ZerantObject& besitzer)
    {
        T* weitere = m_weitere.load(std::memory_order_relaxed);
        if (weitere != nullptr)
            return weitere;
        weitere = static_cast<T*>(PlatzImVorrat(besitzer, sizeof(T) * (kLokal - 1), alignof(T)));
        std::uninitialized_value_construct_n(weitere, kLokal - 1);
        // Readers on other threads see the slots only once they are made.
        m_weitere.store(weitere, std::memory_order_release);
        return weitere;
    }

    static const T& Leer()
    {
        static const T leer{};
        return leer;
    }

    // Without Coerce a text's effective value is its winning slot (or the
    // default) itself: a second copy of every text would cost a heap block.
    // Only for texts, where no instance is told apart from an equal one.
    bool FolgtStufe() const noexcept
    {
        if constexpr (std::same_as<T, std::string>)
            return !Eigenschaft().Metadata().Coerce;
        else
            return false;
    }

    bool BrauchtCoerce(std::uint8_t maske) const noexcept
    {
        const auto& metadata = Eigenschaft().Metadata();
        return metadata.Coerce && (maske != 0 || metadata.CoerceDefault);
    }

    // Without Coerce the winner's slot (or the default) is the new value; it
    // is copied only when it differs.
    bool UebernimmKopie(const T& neu, T& alt)
    {
        if (WertGleich(m_wirksam, neu))
            return false;
        T kopie = neu;
        alt = std::move(m_wirksam);
        Lege(m_wirksam, std::move(kopie));
        return true;
    }

    // Copy-assigning keeps the slot's own storage where the type can.
    static void Lege(T& ziel, const T& wert)
    {
        if constexpr (kAtomar)
            std::atomic_ref<T>(ziel).store(wert, std::memory_order_relaxed);
        else
            ziel = wert;
    }
    static void Lege(T& ziel, T&& wert)
    {
        if constexpr (kAtomar)
            std::atomic_ref<T>(ziel).store(wert, std::memory_order_relaxed);
        else
            ziel = std::move(wert);
    }

    static T LiesAtomar(const T& quelle)
    {
        if constexpr (kAtomar)
            return std::atomic_ref<T>(const_cast<T&>(quelle)).load(std::memory_order_relaxed);
        else
            return quelle;
    }

    // A default wider than a pointer is the property's own: the value
    // StandardFuer gives lives as long as the property and never changes.
    static constexpr bool kVorgabeVerwiesen = sizeof(T) > sizeof(void*);
    static auto VorgabeHalten(const T& vorgabe)
    {
        if constexpr (kVorgabeVerwiesen)
            return &vorgabe;
        else
            return vorgabe;
    }

    const std::conditional_t<kVorgabeVerwiesen, const T*, T> m_vorgabe;
    T m_wirksam;
    T m_lokal{};
    // Levels Geerbt to Animation, slot n - 1 for level n.
    std::atomic<T*> m_weitere{nullptr};
    std::shared_ptr<Abonnentenliste> m_abonnenten;
};

}
