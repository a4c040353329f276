// Counts every allocation of the test binary, so that tests can show that a
// steady frame allocates nothing.
#include "ui/graphics/tests/Allokationen.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough for counting, since no other data is published through this counter.
std::atomic<long> g_allokationen { 0 };
// Counts the request even if malloc then fails. Zero bytes become one, because malloc(0) may
// return null, which the throwing operators would take for a lack of memory.
void* Zaehle(std::size_t n) noexcept
{
    g_allokationen.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}

long Allokationen()
{
    return g_allokationen.load();
}

void* operator new(std::size_t n)
{
    if (void* p = Zaehle(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Zaehle(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Zaehle(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Zaehle(n);
}
// Memory from the operators above comes from malloc, so the delete forms must all end in free;
// replacing only one side would mix two allocators.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

