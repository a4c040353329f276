/*
 * Replaces the global allocation functions so that every request they take passes through Zaehle,
 * which raises a process-wide and a per-thread counter and then calls malloc. Releases lower
 * neither counter, so a test reads a counter before and after the code in question and compares
 * the two.
 */
#include "base/testing/Allokationszaehler.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough: the number publishes no other data.
std::atomic<long> g_allokationen{0};
thread_local long t_allokationen = 0;
}

namespace Zerant::Test {

long Allokationen()
{
    return g_allokationen.load(std::memory_order_relaxed);
}

long AllokationenDiesesThreads()
{
    return t_allokationen;
}

}

#ifndef ZERANT_KEIN_EIGENES_NEW
namespace {
void* Zaehle(std::size_t n) noexcept
{
    g_allokationen.fetch_add(1, std::memory_order_relaxed);
    ++t_allokationen;
    // malloc(0) may return null, which the throwing forms would report as bad_alloc, so zero bytes
    // become one.
    return std::malloc(n ? n : 1);
}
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
#endif
