#pragma once
// Process-wide tables of values the rasterizer derives from brushes and
// bitmaps: an entry is built on the first lookup for an object, lives as
// long as that object and is safe for concurrent lookup and creation. The
// keyed objects are immutable, so an entry never goes stale.

#include "base/Exception.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Zerant::UI::Raster {

template <class Wert>
class SchwacheTabelle {
public:
    // The entry of the object behind schluessel (its weak_from_this), built
    // by baue() when there is none. InvalidOperationException for an object
    // that no shared_ptr owns: nothing would tell when its entry may go.
    template <class Fabrik>
    Wert& Fuer(std::weak_ptr<const void> schluessel, Fabrik&& baue)
    {
        // The caller holds the object, so only an unowned one has expired.
        if (schluessel.expired())
            throw InvalidOperationException("Ein zwischengespeicherter Malwert braucht ein Objekt in einem shared_ptr.");
        std::scoped_lock lock(m_sperre);
        RaeumeEinenAuf();
        auto it = m_eintraege.find(schluessel);
        if (it == m_eintraege.end())
            it = m_eintraege.emplace(std::move(schluessel), baue()).first;
        return *it->second;
    }

private:
    using Eintraege = std::map<std::weak_ptr<const void>, std::unique_ptr<Wert>, std::owner_less<>>;

    // One entry checked per lookup: the entries of dead objects go within
    // one round of lookups, at constant cost each. The weak key keeps the
    // dead object's control block, so no new object can take its place.
    void RaeumeEinenAuf()
    {
        if (m_zeiger == m_eintraege.end())
            m_zeiger = m_eintraege.begin();
        if (m_zeiger == m_eintraege.end())
            return;
        if (m_zeiger->first.expired())
            m_zeiger = m_eintraege.erase(m_zeiger);
        else
            ++m_zeiger;
    }

    std::mutex m_sperre;
    Eintraege m_eintraege;
    typename Eintraege::iterator m_zeiger = m_eintraege.end();
};

}
