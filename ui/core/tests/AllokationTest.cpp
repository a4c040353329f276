// Counts the allocations of the calling thread while a Zaehlung lives, by
// replacing the global allocation functions of this test binary. Clang's
// sanitizer runtimes link their own, so there the test is skipped.
#include "TestBaum.h"

#include <cstdlib>
#include <new>

#if defined(__clang__)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZERANT_KEIN_EIGENES_NEW
#endif
#endif

namespace {
thread_local bool t_zaehlen = false;
thread_local int t_allokationen = 0;
}

#ifndef ZERANT_KEIN_EIGENES_NEW
namespace {
void* Hole(std::size_t groesse)
{
    if (t_zaehlen)
        ++t_allokationen;
    if (void* p = std::malloc(groesse == 0 ? 1 : groesse))
        return p;
    throw std::bad_alloc();
}
}

void* operator new(std::size_t groesse)
{
    return Hole(groesse);
}
void* operator new[](std::size_t groesse)
{
    return Hole(groesse);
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
#endif

namespace Zerant::UI::Test {
namespace {

struct Zaehlung {
    Zaehlung()
    {
        t_allokationen = 0;
        t_zaehlen = true;
    }
    ~Zaehlung() { t_zaehlen = false; }
    int Anzahl() const { return t_allokationen; }
};

TEST(Allokation, reads_and_writes_on_existing_stores_allocate_nothing)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    int changed = 0;
    auto& p = Eigenschaft<double>(
        {.Changed = [&](ZerantObject&, const double&, const double&) { ++changed; }, .Inherits = true});
    auto& ohne = Eigenschaft<int>();
    auto eltern = Neu<Knoten>();
    auto kind = Neu<Knoten>();
    eltern->FuegeHinzu(kind);
    auto a = eltern->Abonniere(p, [] {});
    eltern->SetValue(p, 1.0);
    eltern->SetValue(ohne, 1);
    {
        Zaehlung z;
        eltern->SetValue(p, 1.0);                 // no change
        eltern->SetValue(ohne, 1);                // no change
        eltern->SetValue(p, 2.0, Vorrang::Style); // below the winner
        (void)eltern->GetValue(p);
        (void)kind->GetValue(ohne);               // default, no store
        eltern->SetValue(p, 3.0);                 // change: callback, subscriber, child
        EXPECT_EQ(z.Anzahl(), 0);
    }
    EXPECT_EQ(kind->GetValue(p), 3.0);
    EXPECT_EQ(changed, 4);
    {
        Zaehlung z;
        std::string gleich = "lang genug, um nicht in den kleinen Puffer zu passen";
        auto& text = Eigenschaft<std::string>();
        eltern->SetValue(text, gleich);
        const int nachErstem = z.Anzahl();
        eltern->SetValue(text, gleich);
        EXPECT_EQ(z.Anzahl(), nachErstem); // the slot keeps its storage
    }
}

}
}
