#pragma once
// Test-only: a memory resource that, while it lives, is the default one and
// records every block handed out through it: whether each block came back
// all zero, and which blocks are still in use, so a test can show that text
// is gone from memory once it was deleted.

#include <cstddef>
#include <map>
#include <memory_resource>
#include <span>
#include <string_view>

namespace Zerant::Test {

class Freigabepruefer : public std::pmr::memory_resource {
public:
    Freigabepruefer();
    ~Freigabepruefer() override;
    Freigabepruefer(const Freigabepruefer&) = delete;
    Freigabepruefer& operator=(const Freigabepruefer&) = delete;

    long Freigaben() const noexcept { return m_freigaben; }
    // Blocks that held a byte other than zero when they were released.
    long UngewischteFreigaben() const noexcept { return m_ungewischt; }
    std::size_t LebendeBloecke() const noexcept { return m_lebend.size(); }
    // Whether any block in use contains the code units of `text`.
    bool Enthaelt(std::u16string_view text) const;

private:
    void* do_allocate(std::size_t bytes, std::size_t ausrichtung) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t ausrichtung) override;
    bool do_is_equal(const std::pmr::memory_resource& andere) const noexcept override;

    std::pmr::memory_resource* m_vorher;
    std::map<void*, std::size_t> m_lebend;
    long m_freigaben = 0;
    long m_ungewischt = 0;
};

}
