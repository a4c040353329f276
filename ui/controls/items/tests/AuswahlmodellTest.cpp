/*
 * Drives a selection model in two ways: long pseudo-random runs compared step by step with a plain
 * reference, and hand-written sequences whose results are spelled out. The sequences build on each
 * other, so the mode, anchor and selection left by one block are the start of the next. The last
 * two tests look at failures: a comparison that throws inside a batch, a handler that throws after
 * it, and a call from another thread.
 */
#include "base/Exception.h"
#include "ui/controls/items/Auswahlmodell.h"
#include "ui/controls/items/tests/Auswahlreferenz.h"
#include "ui/framework/styling/tests/Meldefaenger.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace Zerant::UI::Test {
namespace {

TEST(Auswahlmodell, folgt_der_referenz_in_allen_modi)
{
    // The standard fixes the output of mt19937 for a given seed, so a failure repeats at the same
    // step on each platform.
    for (std::uint32_t saat : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(saat);
        Auswahlvergleich v;
        std::mt19937 zufall(saat);
        // Twelve entries drawn from six values must contain duplicates, so index and item are not
        // interchangeable.
        for (int i = 0; i < 12; ++i)
            v.Liste.push_back(static_cast<int>(zufall() % 6));
        for (int schritt = 0; schritt < 5000; ++schritt) {
            // Three separate statements fix the order of the draws; as arguments of one call they
            // could be evaluated in any order.
            const auto op = static_cast<std::uint8_t>(zufall());
            const auto a = static_cast<std::uint8_t>(zufall());
            const auto b = static_cast<std::uint8_t>(zufall());
            const std::string fehler = v.Schritt(op, a, b);
            std::string zustand;
            for (int x : v.Liste)
                zustand += std::to_string(x) + " ";
            zustand += "| ";
            for (int x : v.Referenz.Auswahl())
                zustand += std::to_string(x) + " ";
            zustand += "| ";
            for (const Objekt& o : v.Modell.Auswahl())
                zustand += o.ToString() + " ";
            // Stops at the first disagreement, because later steps would start from states that
            // already differ. The text shows the list, the reference's selection and the model's,
            // all taken after the step; op % 14 is the case number in Schritt.
            ASSERT_EQ(fehler, "") << "step " << schritt << " op " << op % 14 << " " << int(a) << " " << int(b)
                                  << ": " << zustand;
        }
    }
}

TEST(Auswahlmodell, grenzfaelle)
{
    const ModifierKeys ctrl = ModifierKeys::Control;
    const ModifierKeys shift = ModifierKeys::Shift;
    // 6 is 2 | 4, the bits that Schritt uses for Control and Shift.
    const auto beide = static_cast<ModifierKeys>(6);
    Auswahlvergleich v;
    // Gives 0 1 2 3 4 5 0 1 2 3, so indexes 6 to 9 repeat the items of indexes 0 to 3.
    for (int i = 0; i < 10; ++i)
        v.Liste.push_back(i < 6 ? i : i - 6);
    Auswahlmodell& m = v.Modell;
    std::int32_t ereignisse = 0;
    Auswahlmodell::Liste neu, weg;
    m.Geaendert().Add([&](const Auswahlmodell::Liste& n, const Auswahlmodell::Liste& w) {
        ++ereignisse;
        neu = n;
        weg = w;
    });
    const auto zahlen = [](const Auswahlmodell::Liste& l) {
        std::vector<int> z;
        for (const Objekt& o : l)
            z.push_back(*o.Als<int>());
        return z;
    };

    m.Klicke(2, ModifierKeys::None);
    // The first click raised an event of its own; the count restarts so that only the second click
    // is measured.
    ereignisse = 0;
    m.Klicke(2, ModifierKeys::None);
    EXPECT_EQ(ereignisse, 0) << "clicking the only selected item again changes nothing";
    m.Klicke(2, ctrl);
    EXPECT_EQ(m.AnzahlGewaehlt(), 0u) << "Ctrl+click deselects in Single mode";
    m.Klicke(3, ctrl);
    EXPECT_EQ(zahlen(m.Auswahl()), std::vector<int>{3});

    m.SetModus(SelectionMode::Extended);
    m.SetAnker(-1);
    m.Klicke(4, shift);
    EXPECT_EQ(zahlen(m.Auswahl()), std::vector<int>{4});
    EXPECT_EQ(m.Anker(), 4) << "Shift without an anchor is a plain click";
    m.Klicke(5, ModifierKeys::None);
    m.SetAnker(5);
    // The range runs over indexes 1 to 5 and Control keeps what was selected. Item 5 holds its
    // place at the front and 1, 2, 3, 4 are appended in list order, whatever the direction of the
    // range.
    m.Klicke(1, beide);
    EXPECT_EQ(zahlen(m.Auswahl()), (std::vector<int>{5, 1, 2, 3, 4}));
    m.Klicke(7, ModifierKeys::None);
    // Anchor 7 and click 3 span the items 3 4 5 0 1. Item 1 was already selected through index 7,
    // so it stays first and the others follow.
    m.Klicke(3, shift);
    EXPECT_EQ(zahlen(m.Auswahl()), (std::vector<int>{1, 3, 4, 5, 0}));
    EXPECT_EQ(m.Anker(), 7);

    // A deselect and reselect in one batch (an operation from inside the
    // running one joins it): in neither list, and the place is kept.
    ereignisse = 0;
    // The predicate refuses 3 before it reaches 4, whose visit adds 3 again while the batch is
    // still open.
    m.Bereinige(
        [&](const Objekt& o) {
            if (*o.Als<int>() == 4)
                m.Fuege(Objekt::Von(3));
            return *o.Als<int>() != 3;
        },
        nullptr);
    EXPECT_EQ(ereignisse, 0);
    EXPECT_EQ(zahlen(m.Auswahl()), (std::vector<int>{1, 3, 4, 5, 0}));

    m.SetModus(SelectionMode::Single);
    EXPECT_EQ(zahlen(m.Auswahl()), std::vector<int>{1});
    EXPECT_EQ(zahlen(weg), (std::vector<int>{3, 4, 5, 0}));

    m.SetModus(SelectionMode::Multiple);
    m.SetzeAktuell(6);
    m.Navigiere(8, ModifierKeys::None);
    EXPECT_EQ(m.Aktuell(), 8);
    EXPECT_EQ(zahlen(m.Auswahl()), std::vector<int>{1}) << "arrows only move the focus";
    // Space toggles the focused index 8, which holds item 2.
    m.Leertaste(ModifierKeys::None);
    EXPECT_EQ(zahlen(m.Auswahl()), (std::vector<int>{1, 2}));

    m.SetAktuell(5);
    m.SetAnker(5);
    m.SetZuletztGewaehlt(7);
    // Removes indexes 5 and 6: the current index 5 falls to 4, just before the gap, while 7 moves
    // down by two to 5. The list itself is not touched here.
    m.Verschiebe(5, -2);
    EXPECT_EQ(m.Aktuell(), 4);
    EXPECT_EQ(m.ZuletztGewaehlt(), 5);
    m.SetAktuell(4);
    m.SetAnker(6);
    m.Verschiebe(5, -2);
    EXPECT_EQ(m.Aktuell(), 4);
    EXPECT_EQ(m.Anker(), 4);
    m.Verschiebe(4, 3);
    EXPECT_EQ(m.Aktuell(), 7);

    // The second callback names an index to select instead; 99 lies outside the ten entries.
    m.Bereinige([](const Objekt&) { return false; }, [] { return 99; });
    EXPECT_EQ(m.AnzahlGewaehlt(), 0u) << "an invalid replacement selects nothing";

    EXPECT_THROW(m.SetModus(static_cast<SelectionMode>(3)), ArgumentOutOfRangeException);
    EXPECT_THROW(m.Bereinige(nullptr, nullptr), ArgumentNullException);
    EXPECT_THROW(Auswahlmodell(nullptr, [](std::int32_t) { return Objekt(); }), ArgumentNullException);
}

// An item type whose == throws when it meets the value 99.
struct Boese {
    int wert;
    bool operator==(const Boese& b) const
    {
        // Even a comparison of 99 with itself throws, so the checks below must not compare that
        // item.
        if (wert == 99 || b.wert == 99)
            throw InvalidOperationException("Vergleich kaputt");
        return wert == b.wert;
    }
};

TEST(Auswahlmodell, werfender_vergleich_nimmt_den_stapel_ganz_zurueck)
{
    Meldefaenger nimmt;
    const std::vector<Objekt> liste{
        Objekt::Von(1), Objekt::Von(2), Objekt::Von(Boese{1}), Objekt::Von(Boese{99})};
    Auswahlmodell m([&] { return static_cast<std::int32_t>(liste.size()); },
        [&](std::int32_t i) { return liste.at(static_cast<std::size_t>(i)); });
    std::int32_t ereignisse = 0;
    m.Geaendert().Add([&](const Auswahlmodell::Liste&, const Auswahlmodell::Liste&) { ++ereignisse; });
    m.SetModus(SelectionMode::Extended);
    m.Klicke(0, ModifierKeys::None);
    m.Klicke(2, ModifierKeys::Control);
    m.SetAnker(1);
    // So far items 1 and Boese{1} are selected, index 2 is current and the anchor was moved to 1.
    // Each of these must survive the failing click.
    ereignisse = 0;
    // Takes 2 and meets Boese{99} after it.
    m.Klicke(3, static_cast<ModifierKeys>(6));
    EXPECT_EQ(ereignisse, 0);
    ASSERT_EQ(nimmt.Meldungen.size(), 1u);
    EXPECT_EQ(nimmt.Meldungen[0], "Vergleich kaputt");
    EXPECT_EQ(m.Auswahl(), (std::vector<Objekt>{liste[0], liste[2]}));
    EXPECT_TRUE(m.IstGewaehlt(liste[0]) && !m.IstGewaehlt(liste[1]));
    EXPECT_EQ(m.AnzahlGewaehlt(), 2u);
    EXPECT_EQ(m.Aktuell(), 2);
    EXPECT_EQ(m.Anker(), 1);

    // With Nehmen off the exception travels on to the caller, and the selection must still be the
    // one from before the click.
    nimmt.Nehmen = false;
    EXPECT_THROW(m.Klicke(3, ModifierKeys::Control), InvalidOperationException);
    EXPECT_EQ(m.AnzahlGewaehlt(), 2u);
}

TEST(Auswahlmodell, werfender_handler_laesst_die_auswahl_stehen_und_fremder_thread_wird_abgewiesen)
{
    Auswahlvergleich v;
    v.Liste = {0, 1, 2};
    v.Modell.Geaendert().Add(
        [](const Auswahlmodell::Liste&, const Auswahlmodell::Liste&) { throw InvalidOperationException("Handler"); });
    EXPECT_THROW(v.Modell.Klicke(1, ModifierKeys::None), InvalidOperationException);
    EXPECT_TRUE(v.Modell.IstGewaehlt(Objekt::Von(1)));

    std::string meldung;
    // The exception has to be caught inside the thread, since one leaving a thread function ends
    // the program. The join comes before meldung is read, so there is no race on it.
    std::thread([&] {
        try {
            v.Modell.Leere();
        } catch (const InvalidOperationException& e) {
            meldung = e.what();
        }
    }).join();
    EXPECT_EQ(meldung, "Das Auswahlmodell gehört dem Thread, der es angelegt hat.");
}

}
}
