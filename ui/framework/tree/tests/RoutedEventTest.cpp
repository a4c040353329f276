/*
 * Checks how routed events travel through an element tree: the route for each strategy, the order
 * of class and instance handlers, the refusal of wrong argument types, the nesting limit, and
 * removal of elements while an event runs. The fixture links three elements in a chain and lets
 * each append a letter to one shared string, which the tests compare after a raise. Registrations
 * go into the static EventManager, so the tests use distinct event names.
 */
#include "ui/framework/tree/tests/TestElemente.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <gtest/gtest.h>

#include <string>

namespace Zerant::UI::Test {
namespace {

class Routenbaum : public ::testing::Test {
protected:
    void SetUp() override
    {
        wurzel->Fuege(mitte);
        mitte->Fuege(quelle);
        Hoere(*ereignis);
    }
    void Hoere(const TypedRoutedEvent<PointerEventArgs>& auf)
    {
        for (auto* e : {static_cast<UIElement*>(wurzel.get()), static_cast<UIElement*>(mitte.get()),
                 static_cast<UIElement*>(quelle.get())})
            e->AddHandler<PointerEventArgs>(auf, [this](UIElement& s, PointerEventArgs&) { Notiere(s); });
    }
    void Notiere(UIElement& s)
    {
        // The width doubles as the element's identity: 1 gives W, 2 gives M, any other width Q.
        // The cast needs each listening element to be a Kasten.
        const double b = static_cast<Kasten&>(s).Breite;
        spur += b == 1 ? 'W' : b == 2 ? 'M' : 'Q';
    }
    static const TypedRoutedEvent<PointerEventArgs>* Ereignis(const char* name, RoutingStrategy strategie)
    {
        // The owner is fixed to Kasten, so registering the same name a second time in one process
        // throws.
        return &EventManager::Register<PointerEventArgs>(name, strategie, &Kasten::kTyp);
    }

    std::shared_ptr<Kasten> wurzel = NeuerKasten(1, 1), mitte = NeuerKasten(2, 2);
    std::shared_ptr<KastenB> quelle = [] {
        auto k = Neu<KastenB>();
        k->Breite = 3;
        return k;
    }();
    const TypedRoutedEvent<PointerEventArgs>* ereignis = &UIElement::PointerPressedEvent();
    std::string spur;
};

TEST_F(Routenbaum, strategies_give_the_route_and_source_stays)
{
    const struct {
        const TypedRoutedEvent<PointerEventArgs>* ereignis;
        const char* spur;
    } faelle[] = {{&UIElement::PointerEnteredEvent(), "Q"}, {&UIElement::PointerPressedEvent(), "QMW"},
        {&UIElement::PreviewPointerPressedEvent(), "WMQ"}};
    for (const auto& f : faelle) {
        // SetUp already listens to the pressed event; listening again would write each letter
        // twice, QQMMWW instead of QMW.
        if (f.ereignis != ereignis)
            Hoere(*f.ereignis);
        spur.clear();
        PointerEventArgs e(f.ereignis);
        e.SetSource(mitte.get());
        quelle->RaiseEvent(e);
        EXPECT_EQ(spur, f.spur) << f.ereignis->ToString();
        EXPECT_EQ(e.Source(), mitte.get());
    }
}

TEST_F(Routenbaum, class_handlers_run_derived_first_and_handled_stops_the_rest)
{
    const auto& e1 = *Ereignis("KlassenTest", RoutingStrategy::Bubble);
    EventManager::RegisterClassHandler<PointerEventArgs>(&Kasten::kTyp, e1, [this](UIElement&, PointerEventArgs&) { spur += "k"; });
    EventManager::RegisterClassHandler<PointerEventArgs>(&KastenB::kTyp, e1, [this](UIElement&, PointerEventArgs& a) {
        spur += "b";
        a.SetHandled(true);
    });
    EventManager::RegisterClassHandler<PointerEventArgs>(
        &Kasten::kTyp, e1, [this](UIElement&, PointerEventArgs&) { spur += "+"; }, true);
    auto zweimal = mitte->AddHandler<PointerEventArgs>(e1, [this](UIElement&, PointerEventArgs&) { spur += "i"; }, true);
    // Adding the same handler object again makes a second entry, so i runs twice per raise.
    mitte->AddHandler(e1, zweimal, true);
    PointerEventArgs e(&e1);
    quelle->RaiseEvent(e);
    // Source: derived b (handles), base k skipped, base + runs; middle: +, ii.
    EXPECT_EQ(spur, "b++ii+");
    // Takes away one of the two entries, so a single i is left. The next raise starts at mitte, a
    // plain Kasten, so no b runs and nothing is handled: k+ and i there, then k+ on wurzel.
    mitte->RemoveHandler(e1, zweimal);
    spur.clear();
    PointerEventArgs f(&e1);
    mitte->RaiseEvent(f);
    EXPECT_EQ(spur, "k+ik+");
}

TEST_F(Routenbaum, mismatched_handler_and_arguments_are_refused)
{
    auto falsch = NeuerRoutedEventHandler<KeyEventArgs>([](UIElement&, KeyEventArgs&) {});
    try {
        quelle->AddHandler(UIElement::PointerPressedEvent(), falsch);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Der Handler passt nicht zum Ereignis UIElement.PointerPressed.");
        EXPECT_EQ(e.ParamName(), "handler");
    }
    RoutedEventArgs e(&UIElement::PointerPressedEvent());
    EXPECT_THROW(quelle->RaiseEvent(e), ArgumentException);
}

TEST_F(Routenbaum, nesting_beyond_64_is_reported_and_then_dropped_or_thrown)
{
    const auto& tief = *Ereignis("Tief", RoutingStrategy::Direct);
    int laeufe = 0;
    // Every run raises the event again on the same element, so only the limit ends the recursion:
    // run 64 makes the 65th raise, which is reported instead of routed.
    quelle->AddHandler<PointerEventArgs>(tief, [&](UIElement& s, PointerEventArgs&) {
        ++laeufe;
        PointerEventArgs weiter(&tief);
        s.RaiseEvent(weiter);
    });
    std::string gemeldet;
    bool nehmen = true;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        try {
            std::rethrow_exception(a.Exception());
        } catch (const InvalidOperationException& e) {
            gemeldet = e.what();
        }
        // Handled means the raise is dropped and the caller goes on; unhandled, the exception
        // leaves the outermost RaiseEvent.
        a.SetHandled(nehmen);
    });
    PointerEventArgs e(&tief);
    quelle->RaiseEvent(e);
    EXPECT_EQ(laeufe, 64);
    EXPECT_EQ(gemeldet, "RaiseEvent(Kasten.Tief) ist über 64 Stufen verschachtelt (ein Handler löst das Ereignis "
                        "immer wieder aus); das weitere Auslösen entfällt.");
    nehmen = false;
    PointerEventArgs f(&tief);
    EXPECT_THROW(quelle->RaiseEvent(f), InvalidOperationException);
    // The callback holds references to this test's locals and sits in a static event, so it must
    // go before they do.
    Anwendung::UnhandledException().Remove(token);
    // Depth and routes were restored on the way out: a plain raise routes.
    PointerEventArgs g(ereignis);
    quelle->RaiseEvent(g);
    EXPECT_EQ(spur, "QMW");
}

// A handler that removes the raising element's whole subtree touches no
// freed memory: the route holds its elements.
TEST_F(Routenbaum, handler_removing_the_source_subtree_is_safe)
{
    std::weak_ptr<KastenB> schwach = quelle;
    // Runs after the fixture's own handler on quelle, so Q is already noted. The route is fixed by
    // then, and M and W still follow although mitte has been detached.
    quelle->AddHandler<PointerEventArgs>(*ereignis, [this](UIElement&, PointerEventArgs&) {
        wurzel->RemoveVisualChild(mitte.get());
        mitte.reset();
        quelle.reset();
    });
    PointerEventArgs e(ereignis);
    // The temporary from lock keeps quelle alive for the whole call and goes at the end of the
    // statement, so the next check can see it expired.
    schwach.lock()->RaiseEvent(e);
    EXPECT_TRUE(schwach.expired());
    EXPECT_EQ(spur, "QMW");
}

TEST(EventManager, registration_errors_and_empty_class_handler_arrays)
{
    EventManager::Register<RoutedEventArgs>("Geladen", RoutingStrategy::Direct, &Kasten::kTyp);
    try {
        EventManager::Register<RoutedEventArgs>("Geladen", RoutingStrategy::Direct, &Kasten::kTyp);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Das Ereignis „Geladen“ ist für Kasten bereits registriert.");
    }
    const auto& anderes = EventManager::Register<RoutedEventArgs>("Geladen", RoutingStrategy::Direct, &KastenB::kTyp);
    EXPECT_EQ(anderes.ToString(), "KastenB.Geladen");
    EXPECT_THROW(
        EventManager::Register<RoutedEventArgs>("X", static_cast<RoutingStrategy>(3), &Kasten::kTyp), ArgumentOutOfRangeException);
    EXPECT_THROW(EventManager::Register<RoutedEventArgs>(" ", RoutingStrategy::Direct, &Kasten::kTyp), ArgumentException);
    EXPECT_THROW(EventManager::Register<RoutedEventArgs>("Y", RoutingStrategy::Direct, nullptr), ArgumentNullException);
    // An event without class handlers yields an empty list, not null. A list once fetched is a
    // snapshot: the registration below shows up only in a newly fetched one.
    const auto vorher = EventManager::KlassenHandlerVon(anderes);
    ASSERT_NE(vorher, nullptr);
    EXPECT_TRUE(vorher->empty());
    EventManager::RegisterClassHandler<RoutedEventArgs>(&Kasten::kTyp, anderes, [](UIElement&, RoutedEventArgs&) {});
    EXPECT_TRUE(vorher->empty());
    EXPECT_EQ(EventManager::KlassenHandlerVon(anderes)->size(), 1u);
}

}
}
