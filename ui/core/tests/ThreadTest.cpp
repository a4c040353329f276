/*
 * Checks which accesses a property object allows from a thread other than its owner. The object
 * belongs to the test's thread, which creates it; a second thread then either tries to write,
 * which must fail and change nothing, or reads while the owner writes. The second thread is joined
 * before the final checks.
 */
#include "TestBaum.h"

#include <atomic>
#include <thread>

namespace Zerant::UI::Test {
namespace {

TEST(Thread, foreign_writes_fail_with_both_thread_numbers)
{
    const auto& schluessel = ZerantProperty<int>::RegisterReadOnly<Basis>("FremdNurLesbar");
    auto& p = Eigenschaft<int>({.Validate = [](const int& v) { return v < 100; }});
    auto o = Neu<Knoten>();
    o->SetValue(p, 3);
    // Taken before the thread starts, because inside the lambda AktuelleThreadId gives the foreign
    // number.
    const std::string besitzer = std::to_string(AktuelleThreadId());
    std::thread([&] {
        const std::string erwartet =
            "Dieses Objekt gehört Thread " + besitzer + "; Thread " + std::to_string(AktuelleThreadId()) +
            " darf es nicht ändern.";
        // The thread rule comes before the level, read-only and validation rules.
        const std::function<void()> schreiber[] = {
            [&] { o->SetValue(p, 4); },
            [&] { o->SetValue(p, 4, Vorrang::Geerbt); },
            [&] { o->SetValue(p, 400); },
            [&] { o->SetValue(schluessel.Property(), 1); },
            [&] { o->SetValue(schluessel, 1); },
            [&] { o->ClearValue(p, Vorrang{0}); },
            [&] { o->ClearValue(schluessel); },
            [&] { o->CoerceValue(p); },
            [&] { o->SetzeVererbungsEltern(nullptr); },
        };
        // 400 would also fail v < 100, and the fourth call writes a read-only property without its
        // key, yet all nine calls must give the same message.
        for (const auto& schreibe : schreiber) {
            // An exception of another kind would leave the thread's function and end the whole
            // process.
            try {
                schreibe();
                ADD_FAILURE();
            } catch (const InvalidOperationException& e) {
                EXPECT_EQ(e.what(), erwartet);
            }
        }
        EXPECT_EQ(o->GetValue(p), 3);
        EXPECT_TRUE(o->HasLocalValue(p));
        int lokal = 0;
        EXPECT_TRUE(o->TryReadLocalValue(p, lokal));
        EXPECT_EQ(lokal, 3);
    }).join();
    EXPECT_EQ(o->GetValue(p), 3);
}

// The reads the design allows from another thread: any property, while the
// owner adds stores and writes word-sized values.
TEST(Thread, reader_on_another_thread_while_the_owner_writes)
{
    auto& breite = Eigenschaft<double>({.DefaultValue = -1});
    auto& sichtbar = Eigenschaft<bool>();
    std::vector<ZerantProperty<int>*> weitere;
    // Each of these gets its first value during the loop below, so the object's stores keep
    // growing while the reader looks them up.
    for (int i = 0; i < 300; ++i)
        weitere.push_back(&Eigenschaft<int>({.DefaultValue = 7}));
    auto o = Neu<Basis>();
    // Set before the reader starts, so the default -1 must never be seen; the reader counts a
    // negative number as an error.
    o->SetValue(breite, 0.0);

    std::atomic<bool> fertig{false};
    std::atomic<int> fehler{0};
    std::thread leser([&] {
        while (!fertig.load(std::memory_order_acquire)) {
            const double b = o->GetValue(breite);
            // The owner writes only whole numbers from 0 to 299, so a fraction would mean a
            // half-written value.
            if (b < 0 || b != static_cast<int>(b))
                ++fehler;
            (void)o->GetValue(sichtbar);
            (void)o->HasLocalValue(sichtbar);
            double lokal = 0;
            if (o->TryReadLocalValue(breite, lokal) && (lokal < 0 || lokal != static_cast<int>(lokal)))
                ++fehler;
            // Entry k holds either its default 7 or the written k: with b = 12, both 7 and 12 are
            // right.
            const int w = o->GetValue(*weitere[static_cast<std::size_t>(b) % weitere.size()]);
            if (w != 7 && w != static_cast<int>(static_cast<std::size_t>(b) % weitere.size()))
                ++fehler;
        }
    });
    for (int i = 0; i < 300; ++i) {
        o->SetValue(*weitere[static_cast<std::size_t>(i)], i);
        o->SetValue(breite, static_cast<double>(i));
        o->SetValue(sichtbar, i % 2 == 0);
    }
    fertig.store(true, std::memory_order_release);
    leser.join();
    EXPECT_EQ(fehler.load(), 0);
    // 300 from weitere, plus breite and sichtbar.
    EXPECT_EQ(o->Speicher().size(), 302u);
}

}
}
