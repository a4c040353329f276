// Counts the allocations of the calling thread while a Zaehlung lives.
#include "TestBaum.h"

#include "base/testing/Allokationszaehler.h"

namespace Zerant::UI::Test {
namespace {

struct Zaehlung {
    long m_anfang = Zerant::Test::AllokationenDiesesThreads();
    int Anzahl() const { return static_cast<int>(Zerant::Test::AllokationenDiesesThreads() - m_anfang); }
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
