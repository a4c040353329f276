// Counts the allocations of the calling thread while a Zaehlung lives.
#include "TestBaum.h"

#include "base/testing/Allokationszaehler.h"

#include <thread>

namespace Zerant::UI::Test {
namespace {

struct Zaehlung {
    long m_anfang = Zerant::Test::AllokationenDiesesThreads();
    int Anzahl() const { return static_cast<int>(Zerant::Test::AllokationenDiesesThreads() - m_anfang); }
};

// An element's usual dozen values.
std::vector<ZerantProperty<double>*> DutzendZahlen()
{
    std::vector<ZerantProperty<double>*> zahlen;
    for (int i = 0; i < 12; ++i)
        zahlen.push_back(&Eigenschaft<double>({.DefaultValue = -1}));
    return zahlen;
}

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
    {
        // Without Coerce the slot is the effective value: a moved text is
        // not copied at all, a copied one once.
        auto& text = Eigenschaft<std::string>();
        eltern->SetValue(text, std::string("kurz"));
        std::string lang(100, 'x');
        const std::string langer(200, 'y');
        Zaehlung z;
        eltern->SetValue(text, std::move(lang));
        EXPECT_EQ(z.Anzahl(), 0);
        eltern->SetValue(text, langer);
        EXPECT_EQ(z.Anzahl(), 1);
        EXPECT_EQ(eltern->GetValue(text).size(), 200u);
    }
}

// Stores, their lower levels and the arrays that list them come from the
// object's own pool: a few blocks for an element's usual dozen values, not
// two allocations per value. Every value survives the arrays' moves.
TEST(Allokation, stores_come_from_a_few_blocks_of_the_object)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    const auto zahlen = DutzendZahlen();
    auto& text = Eigenschaft<std::string>();
    auto o = Neu<Basis>();
    {
        Zaehlung z;
        // Backwards, so every store lands in front of the others.
        for (std::size_t i = zahlen.size(); i-- > 0;)
            o->SetValue(*zahlen[i], static_cast<double>(i), i % 3 == 0 ? Vorrang::Style : Vorrang::Lokal);
        o->SetValue(text, std::string("kurz"));
        EXPECT_LE(z.Anzahl(), 3);
    }
    ASSERT_EQ(o->Speicher().size(), 13u);
    for (std::size_t i = 0; i < zahlen.size(); ++i) {
        EXPECT_EQ(o->GetValue(*zahlen[i]), static_cast<double>(i));
        EXPECT_EQ(o->Finde(*zahlen[i])->Lies(i % 3 == 0 ? Vorrang::Style : Vorrang::Lokal), static_cast<double>(i));
    }
    EXPECT_EQ(o->GetValue(text), "kurz");
}

// A type made in great numbers declares the room its usual values take:
// object and first block are one allocation, and values past that room go
// on in further blocks. A constructor that sets values keeps its own blocks.
struct Klein : ZerantObject {
    ZERANT_TYP(Klein, ZerantObject)
    static constexpr std::size_t kEingebetteterVorrat
        = sizeof(Wertspeicher<std::string>) + sizeof(Wertspeicher<int>) + 6 * sizeof(Eintrag);
    Klein() = default;
    explicit Klein(const ZerantProperty<int>& p) { SetValue(p, 7); }
};

TEST(Allokation, a_declared_first_block_shares_the_objects_allocation)
{
    auto& text = Eigenschaft<std::string>();
    auto& zahl = Eigenschaft<int>();
    const auto zahlen = DutzendZahlen();
    std::weak_ptr<Klein> schwach;
    {
#ifndef ZERANT_KEIN_EIGENES_NEW
        Zaehlung z;
#endif
        auto o = Neu<Klein>();
        o->SetValue(text, std::string("kurz"));
        o->SetValue(zahl, 3);
#ifndef ZERANT_KEIN_EIGENES_NEW
        EXPECT_EQ(z.Anzahl(), 1);
#endif
        for (std::size_t i = 0; i < zahlen.size(); ++i)
            o->SetValue(*zahlen[i], static_cast<double>(i), i % 2 == 0 ? Vorrang::Style : Vorrang::Lokal);
        EXPECT_EQ(o->GetValue(text), "kurz");
        EXPECT_EQ(o->GetValue(zahl), 3);
        for (std::size_t i = 0; i < zahlen.size(); ++i)
            EXPECT_EQ(o->GetValue(*zahlen[i]), static_cast<double>(i));
        schwach = o;
    }
    EXPECT_TRUE(schwach.expired());
    auto mit = Neu<Klein>(zahl);
    mit->SetValue(text, std::string("lang genug, um nicht in den kleinen Puffer zu passen"));
    EXPECT_EQ(mit->GetValue(zahl), 7);
    EXPECT_EQ(mit->Speicher().size(), 2u);
}

// A dropped object's blocks wait on its thread for the next object, so a UI
// that rebuilds the same parts (recycled list rows) allocates them only once.
TEST(Allokation, a_dropped_objects_blocks_serve_the_next_one)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    const auto zahlen = DutzendZahlen();
    const auto fuelle = [&](ZerantObject& o, double versatz) {
        for (std::size_t i = 0; i < zahlen.size(); ++i)
            o.SetValue(*zahlen[i], versatz + static_cast<double>(i), i % 2 == 0 ? Vorrang::Style : Vorrang::Lokal);
    };
    auto erstes = Neu<Basis>();
    fuelle(*erstes, 0);
    erstes.reset();
    auto zweites = Neu<Basis>();
    {
        Zaehlung z;
        fuelle(*zweites, 100);
        EXPECT_EQ(z.Anzahl(), 0);
    }
    for (std::size_t i = 0; i < zahlen.size(); ++i)
        EXPECT_EQ(zweites->GetValue(*zahlen[i]), 100 + static_cast<double>(i));
}

// The blocks a thread keeps go with the thread (the leak check sees any
// left), and objects dropped on other threads than their own are fine.
TEST(Allokation, kept_blocks_go_with_their_thread)
{
    auto& p = Eigenschaft<double>();
    auto hier = Neu<Basis>();
    hier->SetValue(p, 1.0);
    std::thread([&] {
        for (int i = 0; i < 3; ++i) {
            auto o = Neu<Basis>();
            o->SetValue(p, static_cast<double>(i));
        }
        hier.reset();
    }).join();
    auto danach = Neu<Basis>();
    danach->SetValue(p, 2.0);
    EXPECT_EQ(danach->GetValue(p), 2.0);
}

// A property watched by many subscribers: the list grows in place while no
// notification holds it, and a plain call is kept as it came.
TEST(Allokation, subscriptions_grow_and_shrink_their_list_in_place)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    auto& p = Eigenschaft<int>();
    auto o = Neu<Basis>();
    o->SetValue(p, 1);
    int aufrufe = 0;
    std::vector<Abmeldung> abos;
    abos.reserve(9);
    {
        Zaehlung z;
        abos.push_back(o->Abonniere(p, [&] { ++aufrufe; }));
        EXPECT_EQ(z.Anzahl(), 2) << "die Liste und ihr Feld";
    }
    {
        Zaehlung z;
        for (int i = 0; i < 8; ++i)
            abos.push_back(o->Abonniere(p, [&] { ++aufrufe; }));
        EXPECT_LE(z.Anzahl(), 4) << "nur das Feld wächst";
    }
    o->SetValue(p, 2);
    EXPECT_EQ(aufrufe, 9);
    {
        Zaehlung z;
        for (std::size_t i = 1; i < abos.size(); ++i)
            abos[i].Dispose();
        EXPECT_EQ(z.Anzahl(), 0);
    }
    o->SetValue(p, 3);
    EXPECT_EQ(aufrufe, 10);
}
}
}
