/*
 * Finds the default style for an element type within a theme. StilFuer answers from a per-type
 * cache and otherwise lets Suche walk up the base types, where a style set on the theme wins over
 * the registered factory of the same type. Factories are shared by all themes, while Erweitert
 * keeps what they build per theme. Two counters, one for registrations and one for set styles,
 * mark cached answers as stale.
 */
#include "ui/framework/styling/Theme.h"

#include "base/Unicode.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/styling/Style.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

struct Fabriken {
    std::mutex Sperre;
    std::unordered_map<const Typ*, Theme::Fabrik> Liste;
    // Counts registrations: a theme's resolved styles from before are stale.
    std::atomic<std::uint64_t> Stand{0};
};

Fabriken& AlleFabriken()
{
    // Allocated once and not deleted, so registrations and lookups still work while other static
    // objects are being built or destroyed.
    static Fabriken* fabriken = new Fabriken;
    return *fabriken;
}

// The (theme, type) pairs whose default style this thread is building.
thread_local std::vector<std::pair<const Theme*, const Typ*>> t_imBau;

}

const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& Theme::Textfarbe()
{
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>> k("Textfarbe");
    return k;
}

const RessourcenSchluessel<std::string>& Theme::Schriftfamilie()
{
    static const RessourcenSchluessel<std::string> k("Schriftfamilie");
    return k;
}

const RessourcenSchluessel<double>& Theme::Schriftgroesse()
{
    static const RessourcenSchluessel<double> k("Schriftgroesse");
    return k;
}

void Theme::RegistriereStandardStil(const Typ& typ, Fabrik fabrik)
{
    Fabriken& f = AlleFabriken();
    std::scoped_lock sperre(f.Sperre);
    f.Liste[&typ] = std::move(fabrik);
    // Raised after the list has changed and still under the lock, so whoever sees the new count
    // also finds the new factory.
    f.Stand.fetch_add(1, std::memory_order_release);
}

Theme::Theme(std::string name)
    : m_name(std::move(name))
    , m_resources(std::make_shared<ResourceDictionary>())
{
    // Tests the member because the parameter has already been moved from.
    if (Trimme(std::string_view(m_name)).empty())
        throw ArgumentException("Ein Theme braucht einen Namen.", "name");
}

void Theme::SetArt(std::uint8_t art, bool dunkel)
{
    if (IstEingefroren())
        throw InvalidOperationException("Das Theme ist eingefroren und kann nicht geändert werden.");
    m_art = art;
    m_dunkel = dunkel;
}

void Theme::SetzeStil(const Typ& typ, std::shared_ptr<const Style> stil)
{
    if (!stil)
        throw ArgumentNullException("stil");
    if (IstEingefroren())
        throw InvalidOperationException("Das Theme ist eingefroren und kann nicht geändert werden.");
    // The style's target must be this type or one of its bases: a style for a base type fits a
    // derived type, not the reverse.
    if (!typ.IstGleichOderAbgeleitet(stil->TargetType())) {
        throw ArgumentException(
            fmt::format("Der Style für {} passt nicht auf {}.", stil->TargetType().Name(), typ.Name()), "stil");
    }
    // The owner check of the resources guards the style table as well.
    m_resources->PruefeSchreiben(false);
    stil->Versiegle();
    m_stile[&typ] = std::move(stil);
    std::scoped_lock sperre(m_sperre);
    // With this, answers cached before the change miss: an entry stored at count 3 no longer
    // matches once the count is 4, and the next StilFuer searches again.
    ++m_stilStand;
}

std::shared_ptr<const Style> Theme::StilFuer(const Typ& typ) const
{
    // Every element asks on creation: the walk up the type chain runs once
    // per type until a style or a factory is added.
    const std::uint64_t fabrikStand = AlleFabriken().Stand.load(std::memory_order_acquire);
    std::uint64_t stilStand;
    {
        std::scoped_lock sperre(m_sperre);
        if (const auto it = m_aufgeloest.find(&typ);
            it != m_aufgeloest.end() && it->second.FabrikStand == fabrikStand && it->second.StilStand == m_stilStand)
            return it->second.Stil;
        // Both counts are taken before the search. If one moves meanwhile, the answer is stored
        // under the old count and is searched anew next time.
        stilStand = m_stilStand;
    }
    // While this thread builds a default style, a factory calling itself
    // yields nothing for now, which must not stick.
    const bool merken = t_imBau.empty();
    std::shared_ptr<const Style> stil = Suche(typ);
    if (merken) {
        std::scoped_lock sperre(m_sperre);
        // An empty result is stored too, so a type without any style does not repeat the walk.
        m_aufgeloest.insert_or_assign(&typ, Aufgeloest{stil, fabrikStand, stilStand});
    }
    return stil;
}

std::shared_ptr<const Style> Theme::Suche(const Typ& typ) const
{
    // The walk ends before the type that has no base, so a style or factory for that root type is
    // not considered.
    for (const Typ* t = &typ; t != nullptr && t->Basis() != nullptr; t = t->Basis()) {
        if (const auto it = m_stile.find(t); it != m_stile.end())
            return it->second;
        // Copied out so the registry lock is free while the factory runs; a factory that registers
        // another one would otherwise block on it.
        Fabrik fabrik;
        {
            Fabriken& f = AlleFabriken();
            std::scoped_lock sperre(f.Sperre);
            if (const auto it = f.Liste.find(t); it != f.Liste.end())
                fabrik = it->second;
        }
        if (fabrik) {
            // A factory that yields nothing does not end the search; the next base type gets its
            // turn.
            if (std::shared_ptr<const Style> stil = Erweitert(*t, fabrik))
                return stil;
        }
    }
    return nullptr;
}

std::shared_ptr<const Style> Theme::Erweitert(const Typ& typ, const Fabrik& fabrik) const
{
    {
        std::scoped_lock sperre(m_sperre);
        // A stored null counts as an answer as well, so a factory that failed or gave nothing is
        // not run again for this theme and type.
        if (const auto it = m_gebaut.find(&typ); it != m_gebaut.end())
            return it->second;
    }
    const std::pair<const Theme*, const Typ*> paar{this, &typ};
    // The pair includes the theme, so a factory may ask another theme for the same type without
    // being taken for a loop.
    if (std::find(t_imBau.begin(), t_imBau.end(), paar) != t_imBau.end()) {
        const auto fehler = std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Die Fabrik des Standard-Styles für {} in „{}“ ruft sich selbst.", typ.Name(), m_name)));
        if (Anwendung::MeldeAusnahme(fehler))
            return nullptr;
        std::rethrow_exception(fehler);
    }
    std::shared_ptr<const Style> stil;
    std::exception_ptr gehalten;
    t_imBau.push_back(paar);
    try {
        stil = fabrik(*this);
        if (stil && !typ.IstGleichOderAbgeleitet(stil->TargetType())) {
            throw InvalidOperationException(fmt::format("Der Standard-Style für {} in „{}“ ist für {} gebaut.",
                typ.Name(), m_name, stil->TargetType().Name()));
        }
        if (stil)
            stil->Versiegle();
    } catch (...) {
        gehalten = std::current_exception();
        stil = nullptr;
    }
    // The catch above holds every exception back until here, so the entry is removed on failure
    // too.
    t_imBau.pop_back();
    {
        std::scoped_lock sperre(m_sperre);
        // Two threads may build the same style at once. The first to store it wins and the other
        // returns that one, so all callers share one object.
        const auto [it, neu] = m_gebaut.try_emplace(&typ, stil);
        if (!neu)
            return it->second;
    }
    // Reported after the lock is released. Null is already stored by then, so a failure surfaces
    // on the first request and later ones simply get no style.
    if (gehalten && !Anwendung::MeldeAusnahme(gehalten))
        std::rethrow_exception(gehalten);
    return stil;
}

}
