/*
 * Puts itself in place as the default memory resource on construction and puts the previous one
 * back on destruction, so nested instances must end in reverse order. In between, each block is
 * entered in a map when handed out and checked for leftover bytes when it returns.
 */
#include "base/testing/Freigabepruefer.h"

#include <algorithm>
#include <cstring>

namespace Zerant::Test {

Freigabepruefer::Freigabepruefer() : m_vorher(std::pmr::set_default_resource(this)) {}

Freigabepruefer::~Freigabepruefer()
{
    std::pmr::set_default_resource(m_vorher);
}

bool Freigabepruefer::Enthaelt(std::u16string_view text) const
{
    const auto* muster = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t laenge = text.size() * sizeof(char16_t);
    for (const auto& [p, bytes] : m_lebend) {
        const auto* anfang = static_cast<const unsigned char*>(p);
        // Compares raw bytes, so a match may start at any offset; an empty text is found in any
        // non-empty block.
        if (std::search(anfang, anfang + bytes, muster, muster + laenge) != anfang + bytes)
            return true;
    }
    return false;
}

void* Freigabepruefer::do_allocate(std::size_t bytes, std::size_t ausrichtung)
{
    // Not the default resource, which is this object: that would recurse without end.
    void* p = std::pmr::new_delete_resource()->allocate(bytes, ausrichtung);
    m_lebend[p] = bytes;
    return p;
}

void Freigabepruefer::do_deallocate(void* p, std::size_t bytes, std::size_t ausrichtung)
{
    ++m_freigaben;
    const auto* b = static_cast<const unsigned char*>(p);
    if (std::any_of(b, b + bytes, [](unsigned char x) { return x != 0; }))
        ++m_ungewischt;
    m_lebend.erase(p);
    std::pmr::new_delete_resource()->deallocate(p, bytes, ausrichtung);
}

bool Freigabepruefer::do_is_equal(const std::pmr::memory_resource& andere) const noexcept
{
    return this == &andere;
}

}
