/*
 * Stores resources by key number and finds them first among the dictionary's own entries, then in
 * its merged dictionaries, the last one first. A change travels the other way: MeldeNeu carries it
 * from the changed dictionary up through its includers. Walks that mark dictionaries take a fresh
 * number from one global counter and leave it in m_stempel, so they recognise a dictionary they
 * have met and need not clear old marks. Writing is bound to one thread, and FriereEin ends it for
 * the entries and the merged list.
 */
#include "ui/framework/styling/ResourceDictionary.h"

#include "ui/core/ThreadIdentitaet.h"

#include <algorithm>
#include <cxxabi.h>
#include <deque>
#include <mutex>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

// One lock guards the includer lists of all dictionaries.
std::mutex& EinbindendeSperre()
{
    static std::mutex sperre;
    return sperre;
}

std::atomic<std::int64_t> g_stempel{0};

std::string TypName(const std::type_info& typ)
{
    int status = 0;
    // The demangled name is allocated with malloc and must be freed here; on failure the raw name
    // is used and free gets null.
    char* name = abi::__cxa_demangle(typ.name(), nullptr, nullptr, &status);
    std::string ergebnis = status == 0 && name ? name : typ.name();
    std::free(name);
    return ergebnis;
}

}

ResourceDictionary::ResourceDictionary()
    : m_eingebunden(*this)
{
}

std::int64_t ResourceDictionary::NeuerStempel() noexcept
{
    return g_stempel.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ResourceDictionary::WirfFalscherTyp(
    const RessourcenSchluesselBasis& schluessel, const Eintrag& e, const std::type_info& gewuenscht)
{
    const std::string gespeichert = e.Wert.IstObjekt() ? std::string(e.Wert.ObjektTyp()->Name()) : TypName(*e.Typ);
    throw InvalidOperationException(fmt::format("Die Ressource „{}“ ist vom Typ {} und nicht vom Typ {}.",
        schluessel.Name(), gespeichert, TypName(gewuenscht)));
}

// --- Reading ---

const ResourceDictionary::Eintrag* ResourceDictionary::Finde(const RessourcenSchluesselBasis& schluessel) const
{
    std::int32_t besuche = 1;
    return Suche(schluessel.Nummer(), 0, besuche);
}

// The visit budget is shared by the whole search, because no marks are set here and a dictionary
// reachable by two paths can be searched twice. At depth kMaxTiefe own entries still count, merged
// ones don't. If A merges B and then C and both hold the key, C's entry is returned.
const ResourceDictionary::Eintrag* ResourceDictionary::Suche(
    std::uint64_t schluessel, std::int32_t tiefe, std::int32_t& besuche) const
{
    if (const auto it = m_eintraege.find(schluessel); it != m_eintraege.end())
        return &it->second;
    if (tiefe >= kMaxTiefe)
        return nullptr;
    const auto& liste = m_eingebunden.m_liste;
    for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
        if (++besuche > kMaxBesuche)
            return nullptr;
        if (const Eintrag* e = (*it)->Suche(schluessel, tiefe + 1, besuche))
            return e;
    }
    return nullptr;
}

bool ResourceDictionary::Enthaelt(
    const ResourceDictionary& ziel, std::int64_t stempel, std::int32_t tiefe, std::int32_t& besuche) const
{
    if (this == &ziel)
        return true;
    // Nothing merged ends the branch at once. An equal stamp means this walk has been here
    // already, so there is no need to search again.
    if (m_eingebunden.m_liste.empty() || m_stempel.exchange(stempel, std::memory_order_relaxed) == stempel)
        return false;
    // Too deep counts as contained.
    if (tiefe > kMaxTiefe - 1)
        return true;
    // Running out of visits also answers true, so a structure too large to check is refused.
    for (const auto& d : m_eingebunden.m_liste) {
        if (++besuche > kMaxBesuche || d->Enthaelt(ziel, stempel, tiefe + 1, besuche))
            return true;
    }
    return false;
}

// --- Writing ---

void ResourceDictionary::PruefeSchreiben(bool eingefroren)
{
    if (eingefroren && IstEingefroren())
        throw InvalidOperationException("Das Wörterbuch ist eingefroren und kann nicht geändert werden.");
    const std::int32_t ich = AktuelleThreadId();
    // 0 stands for no owner, and the first writer claims the dictionary. On failure
    // compare_exchange puts the real owner into besitzer, which the second test needs.
    std::int32_t besitzer = 0;
    if (!m_besitzer.compare_exchange_strong(besitzer, ich, std::memory_order_relaxed) && besitzer != ich)
        throw InvalidOperationException("Ein Wörterbuch darf nur von dem Thread geändert werden, dem es gehört.");
}

void ResourceDictionary::SetzeWert(const RessourcenSchluesselBasis& schluessel, Objekt wert, const std::type_info& typ)
{
    PruefeSchreiben(true);
    // wert is copied because it is still needed when the key exists. Setting an equal value of the
    // same type again notifies nobody.
    auto [it, neu] = m_eintraege.try_emplace(schluessel.Nummer(), Eintrag{wert, &typ});
    if (!neu) {
        if (it->second.Typ == &typ && it->second.Wert == wert)
            return;
        it->second = Eintrag{std::move(wert), &typ};
    }
    MeldeNeu();
}

void ResourceDictionary::SetGeaendert(std::function<void()> handler)
{
    PruefeSchreiben(false);
    m_geaendert = std::move(handler);
}

// Freezes this dictionary and everything merged below it. The result counts a dictionary once,
// even if two paths lead to it or it was frozen before.
std::int32_t ResourceDictionary::FriereEin()
{
    if (!IstEingefroren())
        PruefeSchreiben(false);
    const std::int64_t stempel = NeuerStempel();
    std::vector<ResourceDictionary*> stapel{this};
    std::int32_t besucht = 0;
    while (!stapel.empty()) {
        ResourceDictionary* d = stapel.back();
        stapel.pop_back();
        if (d->m_stempel.exchange(stempel, std::memory_order_relaxed) == stempel)
            continue;
        ++besucht;
        d->m_eingefroren.store(true, std::memory_order_release);
        for (const auto& kind : d->m_eingebunden.m_liste)
            stapel.push_back(kind.get());
    }
    return besucht;
}

// --- Includers and notification ---

void ResourceDictionary::TrageEin(ResourceDictionary& einbindend)
{
    // A frozen dictionary's resources no longer change, so it needs no includers to notify. Any
    // other is bound to the current thread here, or refused if it belongs to another.
    if (IstEingefroren())
        return;
    PruefeSchreiben(false);
    std::weak_ptr<ResourceDictionary> schwach = einbindend.weak_from_this();
    std::scoped_lock sperre(EinbindendeSperre());
    m_einbindende.push_back(std::move(schwach));
}

void ResourceDictionary::TrageAus(const ResourceDictionary& einbindend)
{
    std::scoped_lock sperre(EinbindendeSperre());
    // Going backwards keeps the remaining indices valid after an erase. Only one entry for the
    // includer goes: a dictionary merged twice is listed twice and still needs the other.
    for (std::size_t i = m_einbindende.size(); i-- > 0;) {
        const std::shared_ptr<ResourceDictionary> d = m_einbindende[i].lock();
        if (!d) {
            m_einbindende.erase(m_einbindende.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (d.get() == &einbindend) {
            m_einbindende.erase(m_einbindende.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

std::vector<std::shared_ptr<ResourceDictionary>> ResourceDictionary::HoleEinbindende()
{
    // The strong pointers keep the includers alive after the lock is released; expired entries are
    // dropped on the way.
    std::vector<std::shared_ptr<ResourceDictionary>> lebend;
    std::scoped_lock sperre(EinbindendeSperre());
    std::erase_if(m_einbindende, [&lebend](const std::weak_ptr<ResourceDictionary>& w) {
        std::shared_ptr<ResourceDictionary> d = w.lock();
        if (!d)
            return true;
        lebend.push_back(std::move(d));
        return false;
    });
    return lebend;
}

std::int32_t ResourceDictionary::MeldeNeu()
{
    if (m_angehalten > 0) {
        m_ausstehend = true;
        return 0;
    }
    return MeldeJetzt(NeuerStempel());
}

// Goes breadth-first through the includers, stamping each when it is queued. If B and C both merge
// A, and D merges both, a change in A calls the handlers of A, B, C and D in that order, D's once.
// An includer that is held back only notes the change, and the walk doesn't go on through it.
std::int32_t ResourceDictionary::MeldeJetzt(std::int64_t stempel)
{
    struct Schritt {
        ResourceDictionary* Woerterbuch;
        std::shared_ptr<ResourceDictionary> Halter;
        std::int32_t Ebene;
    };
    std::deque<Schritt> schlange{{this, nullptr, 0}};
    m_stempel.store(stempel, std::memory_order_relaxed);
    std::int32_t gemeldet = 0;
    while (!schlange.empty()) {
        const Schritt s = std::move(schlange.front());
        schlange.pop_front();
        // The copy keeps the running handler alive even if it replaces itself through
        // SetGeaendert.
        if (const std::function<void()> handler = s.Woerterbuch->m_geaendert) {
            handler();
            ++gemeldet;
        }
        if (s.Ebene >= kMaxTiefe)
            continue;
        for (std::shared_ptr<ResourceDictionary>& d : s.Woerterbuch->HoleEinbindende()) {
            if (d->m_stempel.load(std::memory_order_relaxed) == stempel)
                continue;
            if (d->m_angehalten > 0) {
                d->m_ausstehend = true;
                continue;
            }
            d->m_stempel.store(stempel, std::memory_order_relaxed);
            ResourceDictionary* roh = d.get();
            schlange.push_back({roh, std::move(d), s.Ebene + 1});
        }
    }
    return gemeldet;
}

// --- Merged list ---

const std::shared_ptr<ResourceDictionary>& ResourceDictionary::EingebundeneListe::operator[](std::int32_t index) const
{
    PruefeIndex(index, Count() - 1);
    return m_liste[static_cast<std::size_t>(index)];
}

// grenze is inclusive: Insert passes Count() to allow appending, the others Count() - 1, which is
// -1 for an empty list and refuses every index.
void ResourceDictionary::EingebundeneListe::PruefeIndex(std::int32_t index, std::int32_t grenze) const
{
    if (index < 0 || index > grenze)
        throw ArgumentOutOfRangeException("index", "Der Index liegt außerhalb der Liste.");
}

void ResourceDictionary::EingebundeneListe::Zulassen(const std::shared_ptr<ResourceDictionary>& item)
{
    if (!item)
        throw ArgumentNullException("item");
    m_besitzer.PruefeSchreiben(true);
    // The search starts at the new item: if A merges B, adding A to B finds B below A and throws.
    // Adding a dictionary to itself fails at the first comparison.
    std::int32_t besuche = 0;
    if (item->Enthaelt(m_besitzer, NeuerStempel(), 0, besuche))
        throw InvalidOperationException("Das Wörterbuch enthält das einbindende schon (Kreis) oder ist zu tief verschachtelt.");
}

void ResourceDictionary::EingebundeneListe::Insert(std::int32_t index, std::shared_ptr<ResourceDictionary> item)
{
    PruefeIndex(index, Count());
    Zulassen(item);
    if (Count() >= kMaxEingebunden)
        throw InvalidOperationException(fmt::format("Ein Wörterbuch bindet höchstens {} weitere ein.", kMaxEingebunden));
    // TrageEin can throw, so it runs before the list changes.
    item->TrageEin(m_besitzer);
    m_liste.insert(m_liste.begin() + index, std::move(item));
    m_besitzer.MeldeNeu();
}

void ResourceDictionary::EingebundeneListe::Set(std::int32_t index, std::shared_ptr<ResourceDictionary> item)
{
    PruefeIndex(index, Count() - 1);
    Zulassen(item);
    // The new dictionary is entered before the old one leaves, so a throw keeps the old one in
    // place. Setting the same unfrozen dictionary again lists it twice for a moment and once less
    // afterwards.
    item->TrageEin(m_besitzer);
    std::shared_ptr<ResourceDictionary>& platz = m_liste[static_cast<std::size_t>(index)];
    platz->TrageAus(m_besitzer);
    platz = std::move(item);
    m_besitzer.MeldeNeu();
}

void ResourceDictionary::EingebundeneListe::RemoveAt(std::int32_t index)
{
    PruefeIndex(index, Count() - 1);
    m_besitzer.PruefeSchreiben(true);
    // This must come before the erase, which may destroy the dictionary.
    m_liste[static_cast<std::size_t>(index)]->TrageAus(m_besitzer);
    m_liste.erase(m_liste.begin() + index);
    m_besitzer.MeldeNeu();
}

void ResourceDictionary::EingebundeneListe::Clear()
{
    m_besitzer.PruefeSchreiben(true);
    if (m_liste.empty())
        return;
    for (const auto& d : m_liste)
        d->TrageAus(m_besitzer);
    m_liste.clear();
    m_besitzer.MeldeNeu();
}

}
