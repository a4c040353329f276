/*
 * Draws each resource key's number from one shared counter and refuses blank names.
 */
#include "ui/framework/styling/RessourcenSchluessel.h"

#include "base/Exception.h"
#include "base/Unicode.h"

namespace Zerant::UI {

namespace {
std::atomic<std::uint64_t> g_naechsteNummer{1};
}

// Relaxed ordering is enough: the numbers need only differ, not order other memory.
RessourcenSchluesselBasis::RessourcenSchluesselBasis(std::string name)
    : m_name(std::move(name))
    , m_nummer(g_naechsteNummer.fetch_add(1, std::memory_order_relaxed))
{
    if (Trimme(std::string_view(m_name)).empty())
        throw ArgumentException("Ein Schlüssel braucht einen Namen.", "name");
}

}
