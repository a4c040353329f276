#pragma once
// The base of every toolkit object: its dependency property values (one
// typed value store per property in use, sorted by the property's global
// index), the owner-thread rule, change notification with subscriptions and
// value inheritance along the inheritance children that derived classes
// provide.
//
// Objects are made with Neu<T>(...): it constructs the object shared and then
// runs NachErzeugung, where the type-dependent part of construction belongs.
//
// Writes run on the owner thread only (PruefeZugriff); reads check no thread.
// A read from another thread is safe while the owner adds stores; for values
// wider than a machine word it must not overlap a write of the same property.
//
// The stores and their arrays come from a pool of the object's own, a few
// blocks that go with it: no store is freed before its object. A type can
// declare its first block's room (kEingebetteterVorrat); Neu then makes that
// block in the object's own allocation.

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/core/Abmeldung.h"
#include "ui/core/Anwendung.h"
#include "ui/core/KinderStand.h"
#include "ui/core/SignalArgs.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/core/Typ.h"
#include "ui/core/Vorrang.h"
#include "ui/core/Vorwaerts.h"
#include "ui/core/Wertspeicher.h"
#include "ui/core/ZerantProperty.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace Zerant::UI {

template <typename T, typename... Argumente>
std::shared_ptr<T> Neu(Argumente&&... argumente);

namespace Detail {
// Allocates the shared object with room after it, whose place it reports.
template <typename U>
struct MitRaum {
    using value_type = U;
    std::size_t Raum;
    void** Platz;

    MitRaum(std::size_t raum, void** platz) noexcept
        : Raum(raum)
        , Platz(platz)
    {
    }
    template <typename V>
    MitRaum(const MitRaum<V>& a) noexcept
        : Raum(a.Raum)
        , Platz(a.Platz)
    {
    }
    U* allocate(std::size_t n)
    {
        static_assert(alignof(U) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const std::size_t kopf = (n * sizeof(U) + 15) & ~std::size_t{15};
        auto* p = static_cast<std::byte*>(::operator new(kopf + Raum));
        *Platz = p + kopf;
        return reinterpret_cast<U*>(p);
    }
    void deallocate(U* p, std::size_t) noexcept { ::operator delete(p); }
    template <typename V>
    bool operator==(const MitRaum<V>&) const noexcept
    {
        return true;
    }
};
}

class ZerantObject : public std::enable_shared_from_this<ZerantObject> {
public:
    static constexpr Typ kTyp{"ZerantObject", nullptr};
    virtual const Typ& LaufzeitTyp() const noexcept { return kTyp; }

    // Pushes stop this many generations below the object where a change began,
    // and no inheritance chain gets deeper.
    static constexpr std::int32_t kMaximaleTiefe = 1024;

    ZerantObject() noexcept;
    ZerantObject(const ZerantObject&) = delete;
    ZerantObject& operator=(const ZerantObject&) = delete;
    virtual ~ZerantObject();

    // The thread that constructed the object.
    std::int32_t Besitzer() const noexcept { return m_besitzer; }
    // InvalidOperationException unless called on the owner thread.
    void PruefeZugriff() const
    {
        if (m_besitzer != AktuelleThreadId()) [[unlikely]]
            WirfFremderThread();
    }

    // --- Reading (any thread) ---

    template <typename T>
    T GetValue(const ZerantProperty<T>& eigenschaft) const;
    bool HasLocalValue(const ZerantProperty<>& eigenschaft) const;
    // The value as written at level Lokal (zero value and false without one).
    template <typename T>
    bool TryReadLocalValue(const ZerantProperty<T>& eigenschaft, T& wert) const;

    // --- Writing (owner thread) ---

    template <typename T>
    void SetValue(const ZerantProperty<T>& eigenschaft, const std::type_identity_t<T>& wert, Vorrang stufe = Vorrang::Lokal);
    // Moves the value into its level's slot.
    template <typename T>
    void SetValue(const ZerantProperty<T>& eigenschaft, std::type_identity_t<T>&& wert, Vorrang stufe = Vorrang::Lokal);
    template <typename T>
    void SetValue(const ZerantPropertyKey<T>& schluessel, const std::type_identity_t<T>& wert);
    void ClearValue(const ZerantProperty<>& eigenschaft, Vorrang stufe = Vorrang::Lokal);
    template <typename T>
    void ClearValue(const ZerantPropertyKey<T>& schluessel);
    // Passes the highest set level through Coerce again.
    template <typename T>
    void CoerceValue(const ZerantProperty<T>& eigenschaft);

    // --- Subscriptions (owner thread) ---

    Abmeldung Abonniere(const ZerantProperty<>& eigenschaft, std::function<void()> geaendert);
    template <typename T>
    Abmeldung Abonniere(const ZerantProperty<T>& eigenschaft, Beobachter<T> beobachter);

    // --- Inheritance ---

    ZerantObject* VererbungsEltern() const noexcept { return m_vererbungsEltern.load(std::memory_order_relaxed); }
    // Sets the inheritance parent (none leaves the tree) and re-inherits every
    // inheriting property from it.
    void SetzeVererbungsEltern(ZerantObject* eltern);
    // Deepest level reached below x counted as level d, capped at kMaximaleTiefe.
    static std::int32_t Hoehe(ZerantObject& x, std::int32_t d);

    // The inheritance children; a plain object has none.
    virtual std::int32_t VererbungsKinderAnzahl() const { return 0; }
    virtual KinderStand NimmVererbungsStand() { return {}; }
    virtual void GibVererbungsStand(ZerantObject* const* elemente, std::int64_t marke, std::int64_t vorigeMarke);
    virtual ZerantObject* VererbungsKind(std::int32_t index);

    // --- Value stores ---

    struct Eintrag {
        std::int32_t Index;
        Wertspeicher<>* Speicher;
    };
    // The stores, ascending by Index. Owner thread.
    std::span<const Eintrag> Speicher() const noexcept
    {
        // Sequentially consistent for the readers' count (Veroeffentliche);
        // on this hardware the same plain load as acquire.
        const Eintrag* feld = m_speicher.load(std::memory_order_seq_cst);
        return {feld + 1, static_cast<std::size_t>(feld->Index)};
    }
    Wertspeicher<>* Finde(const ZerantProperty<>& eigenschaft) const noexcept
    {
        const std::span<const Eintrag> feld = Speicher();
        const std::int32_t r = Suche(feld, eigenschaft.GlobalIndex());
        return r >= 0 ? feld[static_cast<std::size_t>(r)].Speicher : nullptr;
    }
    template <typename T>
    Wertspeicher<T>* Finde(const ZerantProperty<T>& eigenschaft) const noexcept
    {
        return static_cast<Wertspeicher<T>*>(Finde(static_cast<const ZerantProperty<>&>(eigenschaft)));
    }
    // Position of the key, or the complement of where it belongs.
    static std::int32_t Suche(std::span<const Eintrag> feld, std::int32_t schluessel) noexcept
    {
        std::int32_t lo = 0;
        std::int32_t hi = static_cast<std::int32_t>(feld.size()) - 1;
        while (lo <= hi) {
            const std::int32_t mitte = lo + (hi - lo) / 2;
            const std::int32_t k = feld[static_cast<std::size_t>(mitte)].Index;
            if (k == schluessel)
                return mitte;
            if (k < schluessel)
                lo = mitte + 1;
            else
                hi = mitte - 1;
        }
        return ~lo;
    }

protected:
    // The type-dependent part of construction; overrides call the base first.
    virtual void NachErzeugung() {}
    // While on, every change of an effective value here also reaches
    // OnWertGeaendert, after the property's callback and its subscribers:
    // one watcher of many properties needs no subscription (and no store)
    // for each.
    void MeldeJedeAenderung(bool an) noexcept { m_jedeAenderung = an; }
    virtual void OnWertGeaendert(const ZerantProperty<>&) {}

    template <typename T>
    Wertspeicher<T>& Hole(const ZerantProperty<T>& eigenschaft);
    // tiefe: -1 for a change made on this object, 0 and more for inheritance.
    // wert: a T, moved into the slot when passed as an rvalue.
    template <typename T, typename W>
    void SetzeStufe(const ZerantProperty<T>& eigenschaft, W&& wert, Vorrang stufe, std::int32_t tiefe);
    template <typename T>
    void LoescheStufe(const ZerantProperty<T>& eigenschaft, Vorrang stufe, std::int32_t tiefe);
    template <typename T>
    void Melde(Wertspeicher<T>& speicher, const T& alt, std::int32_t tiefe);
    template <typename T>
    void MeldeInnen(Wertspeicher<T>& speicher, const T& alt, std::int32_t tiefe);

private:
    template <typename T, typename... Argumente>
    friend std::shared_ptr<T> Neu(Argumente&&... argumente);
    template <typename T>
    friend class ZerantProperty;
    friend void* PlatzImVorrat(ZerantObject& besitzer, std::size_t groesse, std::size_t ausrichtung);
    struct Vorrat;
    // Header of a pool block (ZerantObject.cpp).
    static constexpr std::size_t kVorratKopf = 48;
    struct Schreibfeld;

    [[noreturn]] void WirfFremderThread() const;
    static void PruefeSetzbar(Vorrang stufe);
    static void PruefeSchreibbar(const ZerantProperty<>& eigenschaft);
    [[noreturn]] static void WirfUngueltig(std::string wert, const ZerantProperty<>& eigenschaft);
    template <typename T, typename W>
    void SetzeGeprueft(const ZerantProperty<T>& eigenschaft, W&& wert, Vorrang stufe);
    // aufruf: a Beobachter<T> or a plain std::function<void()>.
    template <typename T, typename A>
    Abmeldung AbonniereMit(const ZerantProperty<T>& eigenschaft, A aufruf);
    // The inheriting property of lowest index from ab on that the parent has
    // a set value for or this object an inherited level of.
    const ZerantProperty<>* NaechsteVererbte(const ZerantObject* eltern, std::int32_t ab) const noexcept;
    // Takes laenge bytes at platz, in the object's own allocation, as the
    // pool's first block; nothing when the constructor made one already.
    void NimmEingebettet(void* platz, std::size_t laenge) noexcept;
    // Room from the pool, aligned to a power of two.
    void* NimmPlatz(std::size_t groesse, std::size_t ausrichtung);
    // Inserts a new store at position pos and publishes the longer array;
    // when that fails, the store is destroyed.
    void FuegeEin(Wertspeicher<>* speicher, std::int32_t pos);
    // An array to write the next anzahl entries into, not yet published;
    // changes nothing but the pool.
    Schreibfeld NimmFeld(std::int32_t anzahl);
    // Publishes the written array; the one it replaces is written again only
    // once no reader on another thread can hold it.
    void Veroeffentliche(const Schreibfeld& neu);
    // Empty stores, in one new array, for the values the parent hands down
    // that this object has no store for yet: re-inheriting them then
    // replaces the array once, not once per value.
    void LegeErbspeicherAn(const ZerantObject& eltern);
    bool AufBesitzerThread() const noexcept { return m_besitzer == AktuelleThreadId(); }
    // Readers on other threads hold it while they use the store array, so the
    // owner frees a replaced array only after taking it once.
    static std::mutex& FremdleserSperre() noexcept;
    // Readers on other threads that are counted in before they load the
    // array, so the owner takes the lock only while one may be reading.
    static std::atomic<std::int32_t>& Fremdleser() noexcept;
    // What a read on another thread holds around its use of the store array.
    class Fremdlesen {
    public:
        Fremdlesen()
        {
            Fremdleser().fetch_add(1, std::memory_order_seq_cst);
            try {
                FremdleserSperre().lock();
            } catch (...) {
                Fremdleser().fetch_sub(1, std::memory_order_release);
                throw;
            }
        }
        ~Fremdlesen()
        {
            FremdleserSperre().unlock();
            Fremdleser().fetch_sub(1, std::memory_order_release);
        }
        Fremdlesen(const Fremdlesen&) = delete;
        Fremdlesen& operator=(const Fremdlesen&) = delete;
    };
    std::weak_ptr<ZerantObject> SchwacheReferenz() const;
    // The held exception of a walk: the first one, later ones are dropped.
    static void Halte(std::exception_ptr& gehalten, std::exception_ptr ausnahme) noexcept
    {
        if (!gehalten)
            gehalten = std::move(ausnahme);
    }

    // Element 0 is a header whose Index is the count of stores after it.
    std::atomic<const Eintrag*> m_speicher;
    // The newest block of the pool; none before the first store.
    Vorrat* m_vorrat = nullptr;
    std::atomic<ZerantObject*> m_vererbungsEltern{nullptr};
    const std::int32_t m_besitzer;
    bool m_jedeAenderung = false;
    // The pool's oldest block is the embedded one.
    bool m_eingebettet = false;
};

template <typename T, typename... Argumente>
std::shared_ptr<T> Neu(Argumente&&... argumente)
{
    static_assert(std::is_base_of_v<ZerantObject, T>);
    std::shared_ptr<T> objekt;
    // A type made in great numbers with few values (a document's runs)
    // declares the room they take: its first pool block then shares the
    // object's allocation.
    if constexpr (requires { std::size_t{T::kEingebetteterVorrat}; }) {
        void* platz = nullptr;
        constexpr std::size_t raum = ZerantObject::kVorratKopf + T::kEingebetteterVorrat;
        objekt = std::allocate_shared<T>(Detail::MitRaum<T>(raum, &platz), std::forward<Argumente>(argumente)...);
        static_cast<ZerantObject&>(*objekt).NimmEingebettet(platz, raum);
    } else {
        objekt = std::make_shared<T>(std::forward<Argumente>(argumente)...);
    }
    static_cast<ZerantObject&>(*objekt).NachErzeugung();
    return objekt;
}

// The object as a T when its run-time type is T or derived from it.
template <typename T>
const T* AlsTyp(const ZerantObject& x) noexcept
{
    return x.LaufzeitTyp().IstGleichOderAbgeleitet(T::kTyp) ? static_cast<const T*>(&x) : nullptr;
}

template <typename T>
const T* AlsTyp(const ZerantObject* x) noexcept
{
    return x ? AlsTyp<T>(*x) : nullptr;
}

// --- ZerantObject templates ---

template <typename T>
T ZerantObject::GetValue(const ZerantProperty<T>& eigenschaft) const
{
    if (AufBesitzerThread()) [[likely]] {
        if (const Wertspeicher<T>* speicher = Finde(eigenschaft))
            return speicher->Wirksam();
        return eigenschaft.StandardFuer(*this);
    }
    const Fremdlesen fremd;
    if (const Wertspeicher<T>* speicher = Finde(eigenschaft))
        return speicher->WirksamFremd();
    return eigenschaft.StandardFuer(*this);
}

template <typename T>
bool ZerantObject::TryReadLocalValue(const ZerantProperty<T>& eigenschaft, T& wert) const
{
    const bool eigener = AufBesitzerThread();
    std::optional<Fremdlesen> fremd;
    if (!eigener)
        fremd.emplace();
    const Wertspeicher<T>* speicher = Finde(eigenschaft);
    if (speicher && speicher->Hat(Vorrang::Lokal)) {
        wert = eigener ? speicher->Lies(Vorrang::Lokal) : speicher->LiesFremd(Vorrang::Lokal);
        return true;
    }
    wert = T{};
    return false;
}

template <typename T>
void ZerantObject::SetValue(const ZerantProperty<T>& eigenschaft, const std::type_identity_t<T>& wert, Vorrang stufe)
{
    PruefeZugriff();
    PruefeSetzbar(stufe);
    PruefeSchreibbar(eigenschaft);
    SetzeGeprueft(eigenschaft, wert, stufe);
}

template <typename T>
void ZerantObject::SetValue(const ZerantProperty<T>& eigenschaft, std::type_identity_t<T>&& wert, Vorrang stufe)
{
    PruefeZugriff();
    PruefeSetzbar(stufe);
    PruefeSchreibbar(eigenschaft);
    SetzeGeprueft(eigenschaft, std::move(wert), stufe);
}

template <typename T>
void ZerantObject::SetValue(const ZerantPropertyKey<T>& schluessel, const std::type_identity_t<T>& wert)
{
    PruefeZugriff();
    SetzeGeprueft(schluessel.Property(), wert, Vorrang::Lokal);
}

template <typename T>
void ZerantObject::ClearValue(const ZerantPropertyKey<T>& schluessel)
{
    PruefeZugriff();
    LoescheStufe(schluessel.Property(), Vorrang::Lokal, -1);
}

template <typename T>
void ZerantObject::CoerceValue(const ZerantProperty<T>& eigenschaft)
{
    PruefeZugriff();
    Wertspeicher<T>* speicher = Finde(eigenschaft);
    if (speicher == nullptr)
        return;
    T alt{};
    if (!speicher->BegrenzeNeu(*this, alt))
        return;
    Melde(*speicher, alt, -1);
}

template <typename T, typename W>
void ZerantObject::SetzeGeprueft(const ZerantProperty<T>& eigenschaft, W&& wert, Vorrang stufe)
{
    const auto& validate = eigenschaft.Metadata().Validate;
    if (validate && !validate(wert))
        WirfUngueltig(WertText(wert), eigenschaft);
    SetzeStufe(eigenschaft, std::forward<W>(wert), stufe, -1);
}

template <typename T>
Abmeldung ZerantObject::Abonniere(const ZerantProperty<T>& eigenschaft, Beobachter<T> beobachter)
{
    if (!beobachter)
        throw ArgumentNullException("beobachter");
    return AbonniereMit(eigenschaft, std::move(beobachter));
}

template <typename T, typename A>
Abmeldung ZerantObject::AbonniereMit(const ZerantProperty<T>& eigenschaft, A aufruf)
{
    PruefeZugriff();
    std::weak_ptr<ZerantObject> besitzer = SchwacheReferenz();
    Wertspeicher<T>& speicher = Hole(eigenschaft);
    const std::uint64_t nummer = speicher.FuegeAbonnentHinzu(std::move(aufruf));
    return Abmeldung(std::move(besitzer), &speicher, nummer);
}

template <typename T>
Wertspeicher<T>& ZerantObject::Hole(const ZerantProperty<T>& eigenschaft)
{
    const std::span<const Eintrag> feld = Speicher();
    const std::int32_t r = Suche(feld, eigenschaft.GlobalIndex());
    if (r >= 0)
        return *static_cast<Wertspeicher<T>*>(feld[static_cast<std::size_t>(r)].Speicher);
    // A constructor that throws leaves only unused room in the pool.
    auto* speicher = new (NimmPlatz(sizeof(Wertspeicher<T>), alignof(Wertspeicher<T>)))
        Wertspeicher<T>(eigenschaft, eigenschaft.StandardFuer(*this));
    FuegeEin(speicher, ~r);
    return *speicher;
}

template <typename T, typename W>
void ZerantObject::SetzeStufe(const ZerantProperty<T>& eigenschaft, W&& wert, Vorrang stufe, std::int32_t tiefe)
{
    Wertspeicher<T>& speicher = Hole(eigenschaft);
    T alt{};
    bool geaendert;
    try {
        geaendert = speicher.Setze(*this, stufe, std::forward<W>(wert), alt);
    } catch (...) {
        if (tiefe >= 0 && Anwendung::Melde(std::current_exception()))
            return;
        throw;
    }
    if (geaendert)
        Melde(speicher, alt, tiefe);
}

template <typename T>
void ZerantObject::LoescheStufe(const ZerantProperty<T>& eigenschaft, Vorrang stufe, std::int32_t tiefe)
{
    Wertspeicher<T>* speicher = Finde(eigenschaft);
    if (speicher == nullptr)
        return;
    T alt{};
    bool geaendert;
    try {
        geaendert = speicher->Loesche(*this, stufe, alt);
    } catch (...) {
        if (tiefe >= 0 && Anwendung::Melde(std::current_exception()))
            return;
        throw;
    }
    if (geaendert)
        Melde(*speicher, alt, tiefe);
}

template <typename T>
void ZerantObject::Melde(Wertspeicher<T>& speicher, const T& alt, std::int32_t tiefe)
{
    const ZerantProperty<T>& eigenschaft = speicher.Eigenschaft();
    // Nobody to tell: skip the scope and the copy of the new value.
    if (!eigenschaft.Metadata().Changed && !speicher.HatAbonnenten() && !eigenschaft.Inherits() && !m_jedeAenderung)
        return;
    SignalArgs::Bereich bereich;
    MeldeInnen(speicher, alt, tiefe);
}

template <typename T>
void ZerantObject::MeldeInnen(Wertspeicher<T>& speicher, const T& alt, std::int32_t tiefe)
{
    const ZerantProperty<T>& eigenschaft = speicher.Eigenschaft();
    const T neu = speicher.Wirksam();
    std::exception_ptr gehalten;

    // A failing callback or subscriber stops the subscribers after it, for
    // this change only.
    try {
        if (const auto& changed = eigenschaft.Metadata().Changed)
            changed(*this, alt, neu);
        if (const auto liste = speicher.Abonnenten()) {
            for (const auto& abonnent : *liste)
                abonnent(*this, alt, neu);
        }
        if (m_jedeAenderung)
            OnWertGeaendert(eigenschaft);
    } catch (...) {
        std::exception_ptr ausnahme = std::current_exception();
        if (!SignalArgs::MeldeEinmal(ausnahme))
            gehalten = std::move(ausnahme);
    }

    if (eigenschaft.Inherits() && tiefe + 1 < kMaximaleTiefe) {
        const KinderStand stand = NimmVererbungsStand();
        const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
        const std::int32_t anzahl = stand.Elemente ? stand.Anzahl : VererbungsKinderAnzahl();
        for (std::int32_t i = 0; i < anzahl; ++i) {
            ZerantObject* kind;
            try {
                kind = stand.Elemente ? stand.Item(i) : VererbungsKind(i);
            } catch (...) {
                std::exception_ptr ausnahme = std::current_exception();
                if (!SignalArgs::MeldeEinmal(ausnahme))
                    Halte(gehalten, std::move(ausnahme));
                continue;
            }
            if (kind == nullptr || kind->VererbungsEltern() != this)
                continue;
            // A handler may have changed the value since: read it afresh.
            try {
                if (speicher.Maske() != 0)
                    kind->SetzeStufe(eigenschaft, speicher.Wirksam(), Vorrang::Geerbt, tiefe + 1);
                else
                    kind->LoescheStufe(eigenschaft, Vorrang::Geerbt, tiefe + 1);
            } catch (...) {
                // Reported where it arose.
                Halte(gehalten, std::current_exception());
            }
        }
    }

    if (gehalten)
        std::rethrow_exception(gehalten);
}

// --- ZerantProperty<T> members that need ZerantObject ---

template <typename T>
const T& ZerantProperty<T>::StandardFuer(const ZerantObject& objekt) const
{
    const Liste* liste = m_ueberschreibungen.load(std::memory_order_acquire);
    if (liste == nullptr)
        return m_metadata.DefaultValue;
    return Standard(objekt.LaufzeitTyp(), liste);
}

template <typename T>
Wertspeicher<>* ZerantProperty<T>::NeuerSpeicher(ZerantObject& objekt) const
{
    return new (objekt.NimmPlatz(sizeof(Wertspeicher<T>), alignof(Wertspeicher<T>)))
        Wertspeicher<T>(*this, StandardFuer(objekt));
}

template <typename T>
void ZerantProperty<T>::LoescheStufe(ZerantObject& objekt, Vorrang stufe, std::int32_t tiefe) const
{
    objekt.LoescheStufe(*this, stufe, tiefe);
}

template <typename T>
void ZerantProperty<T>::UebernimmVon(ZerantObject* eltern, ZerantObject& kind, std::int32_t tiefe) const
{
    // Only a set value is inherited, never the parent's default.
    const Wertspeicher<T>* speicher = eltern ? eltern->Finde(*this) : nullptr;
    if (speicher != nullptr && speicher->Maske() != 0)
        kind.SetzeStufe(*this, speicher->Wirksam(), Vorrang::Geerbt, tiefe);
    else
        kind.LoescheStufe(*this, Vorrang::Geerbt, tiefe);
}

template <typename T>
Abmeldung ZerantProperty<T>::Abonniere(ZerantObject& objekt, std::function<void()> geaendert) const
{
    return objekt.AbonniereMit(*this, std::move(geaendert));
}

}
