/*
 * Runs styles through their whole life: building, sealing, applying, reacting to triggers, being
 * replaced and being removed. A small element type registers four properties, and the tests read
 * those back after they set a style or flip a condition. A style must be complete before it is
 * first applied, because applying seals it together with its lists and its base, and later changes
 * throw. Several tests change the style from inside a property handler, and the last one lets
 * threads race for the sealing.
 */
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/styling/StilZustand.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"

#include "ui/core/Anwendung.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// The constructor calls R() so that the properties are registered by the time an element exists,
// whichever test runs first. Wert refuses negative numbers, which the refusal test further down
// relies on.
class Knopf : public FrameworkElement {
    ZERANT_TYP(Knopf, FrameworkElement)

    Knopf() { R(); }

    struct Eigenschaften {
        const ZerantProperty<bool>& An;
        const ZerantProperty<bool>& Auch;
        const ZerantProperty<std::int32_t>& Wert;
        const ZerantProperty<std::int32_t>& Zweiter;
    };
    static const Eigenschaften& R()
    {
        // A function-local static is initialised once even when threads arrive together, so no
        // property is registered twice. The braces evaluate from left to right and must keep the
        // order of the struct's fields.
        static const Eigenschaften e{ZerantProperty<bool>::Register<Knopf>("An"),
            ZerantProperty<bool>::Register<Knopf>("Auch"),
            ZerantProperty<std::int32_t>::Register<Knopf>(
                "Wert", {.Validate = [](const std::int32_t& v) { return v >= 0; }}),
            ZerantProperty<std::int32_t>::Register<Knopf>("Zweiter")};
        return e;
    }
    std::int32_t Wert() const { return GetValue(R().Wert); }
};
// A sibling of Knopf with no shared type below FrameworkElement, used where a style must not fit.
class Fremd : public FrameworkElement {
    ZERANT_TYP(Fremd, FrameworkElement)
    Fremd() = default;
};

// A reference to the function, not to its result: registration still waits for the first K() call
// and does not depend on the order of static initialisation.
const auto& K = Knopf::R;

// Turns a refusal into its message so that it can be compared as text. The marker at the end makes
// a call that throws nothing fail the comparison; exceptions of other kinds pass through to the
// test framework.
std::string Meldung(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "keine Ausnahme";
}

TEST(Style, a_base_trigger_beats_a_derived_setter_and_later_triggers_win)
{
    // A setter can name a resource instead of a value. This one has no entry at first, so the
    // second trigger can be active and still have nothing to set.
    static const RessourcenSchluessel<std::int32_t> fehlt("Fehlt");
    auto basis = std::make_shared<Style>(Knopf::kTyp);
    basis->Setze(K().Wert, 1);
    auto an = std::make_shared<Trigger>();
    an->Und(K().An, true).Setze(K().Wert, 10);
    basis->Triggers().Add(an);
    auto abgeleitet = std::make_shared<Style>(Knopf::kTyp, basis);
    abgeleitet->Setze(K().Wert, 2);
    auto auch = std::make_shared<Trigger>();
    auch->Und(K().Auch, true).Setze(K().Wert, fehlt);
    abgeleitet->Triggers().Add(auch);

    auto k = Neu<Knopf>();
    k->SetStyle(abgeleitet);
    // The derived setter's 2 beats the base's 1, yet the base's trigger beats both with 10. With
    // both conditions on, the missing resource leaves 10 standing; with just Auch on, nothing is
    // left to cover the 2.
    struct Schritt {
        bool an, auch;
        std::int32_t wert;
    };
    // The later trigger's resource is missing: the earlier trigger applies.
    for (const Schritt& s : {Schritt{false, false, 2}, Schritt{true, false, 10}, Schritt{true, true, 10},
             Schritt{false, true, 2}}) {
        k->SetValue(K().An, s.an);
        k->SetValue(K().Auch, s.auch);
        EXPECT_EQ(k->Wert(), s.wert) << s.an << s.auch;
    }
    // The resource now exists on the element itself. Auch goes off and on again so that its
    // trigger turns active anew and looks the key up; being the later trigger, it then wins with
    // 30 over 10.
    k->Resources()->Setze(fehlt, 30);
    k->SetValue(K().An, true);
    k->SetValue(K().Auch, false);
    k->SetValue(K().Auch, true);
    EXPECT_EQ(k->Wert(), 30);
    // Inactive triggers leave level 3 alone.
    k->SetValue(K().An, false);
    k->SetValue(K().Auch, false);
    // Takes away the setter's 2. Reading the default of 0 afterwards shows that neither the 10 nor
    // the 30 stayed behind when the triggers went off.
    k->ClearValue(K().Wert, Vorrang::Style);
    EXPECT_EQ(k->Wert(), 0);
}

TEST(Style, a_theme_level_trigger_replaces_its_setter_and_gives_it_back)
{
    auto stil = std::make_shared<Style>(Knopf::kTyp);
    stil->Setze(K().Wert, 1);
    auto t = std::make_shared<Trigger>();
    t->Und(K().An, true).Setze(K().Wert, 5);
    stil->Triggers().Add(t);
    auto k = Neu<Knopf>();
    // Setters and triggers get the same level here, so they share one slot: the trigger's 5
    // overwrites the 1, and turning it off has to write the 1 back instead of just clearing.
    const auto zustand = StilZustand::Erzeuge(*k, stil, Vorrang::Theme, Vorrang::Theme);
    zustand->Wende();
    EXPECT_EQ(k->Wert(), 1);
    k->SetValue(K().An, true);
    EXPECT_EQ(k->Wert(), 5);
    k->SetValue(K().An, false);
    EXPECT_EQ(k->Wert(), 1);
    // Afterwards the values are gone and the condition is no longer followed, so setting An again
    // leaves Wert at 0.
    zustand->Loese(nullptr);
    EXPECT_EQ(k->Wert(), 0);
    k->SetValue(K().An, true);
    EXPECT_EQ(k->Wert(), 0);
}

TEST(Style, a_replacing_style_that_sets_the_same_property_changes_it_once)
{
    auto alt = std::make_shared<Style>(Knopf::kTyp);
    alt->Setze(K().Wert, 5).Setze(K().Zweiter, 8);
    auto neu = std::make_shared<Style>(Knopf::kTyp);
    neu->Setze(K().Wert, 7);
    auto k = Neu<Knopf>();
    k->SetStyle(alt);
    std::vector<std::int32_t> gesehen;
    // Subscribed after the first style, so the 5 is not recorded. Clearing the old style before
    // writing the new one would show up as a 0 ahead of the 7.
    auto abo = k->Abonniere(K().Wert, [&] { gesehen.push_back(k->Wert()); });
    k->SetStyle(neu);
    EXPECT_EQ(gesehen, std::vector<std::int32_t>{7});
    // The new style says nothing about Zweiter, so the old one's 8 has to go.
    EXPECT_EQ(k->GetValue(K().Zweiter), 0);
    k->SetStyle(nullptr);
    EXPECT_EQ(k->Wert(), 0);
}

TEST(Style, a_handler_replacing_the_style_while_it_writes_leaves_only_the_new_one)
{
    auto erster = std::make_shared<Style>(Knopf::kTyp);
    erster->Setze(K().Wert, 1).Setze(K().Zweiter, 2);
    auto an = std::make_shared<Trigger>();
    an->Und(K().An, true).Setze(K().Wert, 5);
    erster->Triggers().Add(an);
    auto zweiter = std::make_shared<Style>(Knopf::kTyp);
    zweiter->Setze(K().Wert, 9);

    // Once armed, the next change of Wert swaps in the second style: first
    // while the first style is applied, then while its trigger writes.
    for (const bool beimTrigger : {false, true}) {
        auto k = Neu<Knopf>();
        bool ersetzen = false;
        // The exchange disarms the handler before it calls SetStyle. The second style writes Wert
        // as well and so enters this handler again, which would otherwise start another swap.
        auto abo = k->Abonniere(K().Wert, [&] {
            if (std::exchange(ersetzen, false))
                k->SetStyle(zweiter);
        });
        // In the first round the write of 1 sets off the swap, before the first style is through
        // with its setters. In the second that style is fully applied, and the trigger's write of
        // 5 does it.
        ersetzen = !beimTrigger;
        k->SetStyle(erster);
        ersetzen = beimTrigger;
        k->SetValue(K().An, true);
        EXPECT_EQ(k->Style(), zweiter) << beimTrigger;
        EXPECT_EQ(k->Wert(), 9) << beimTrigger;
        // Zweiter belongs to the first style alone; a 2 here would mean that its interrupted write
        // went on, or that its removal missed a value.
        EXPECT_EQ(k->GetValue(K().Zweiter), 0) << beimTrigger;
        // The replaced style's trigger must not come back and restore its own 1.
        k->SetValue(K().An, false);
        EXPECT_EQ(k->Wert(), 9) << beimTrigger;
    }

    // With its trigger already active, the swap on the base value's write
    // keeps the replaced style from writing the trigger value after it.
    {
        auto k = Neu<Knopf>();
        k->SetValue(K().An, true);
        bool ersetzen = true;
        auto abo = k->Abonniere(K().Wert, [&] {
            if (std::exchange(ersetzen, false))
                k->SetStyle(zweiter);
        });
        k->SetStyle(erster);
        EXPECT_EQ(k->Style(), zweiter);
        EXPECT_EQ(k->Wert(), 9);
    }

    // A handler of the condition, ahead of the style's own, drops the style
    // in the change that would have flipped its trigger.
    auto k = Neu<Knopf>();
    // Subscribing before SetStyle is what puts this handler ahead. It needs no disarming, because
    // the second style does not touch An.
    auto abo = k->Abonniere(K().An, [&] { k->SetStyle(zweiter); });
    k->SetStyle(erster);
    k->SetValue(K().An, true);
    EXPECT_EQ(k->Wert(), 9);
}

TEST(Style, trigger_actions_run_as_triggers_turn_and_event_setters_follow_the_style)
{
    // Writes its name to a log that the test owns, which therefore has to outlive the style.
    // Fuehre is const, yet it can append because the member is a reference.
    class Aktion : public TriggerAction {
    public:
        Aktion(std::vector<std::string>& log, std::string name)
            : m_log(log)
            , m_name(std::move(name))
        {
        }
        void Fuehre(FrameworkElement&) const override { m_log.push_back(m_name); }

    private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    std::vector<std::string> log;
    auto stil = std::make_shared<Style>(Knopf::kTyp);
    auto an = std::make_shared<Trigger>();
    an->Und(K().An, true).Setze(K().Wert, 1);
    an->EnterActions().Add(std::make_shared<Aktion>(log, "1 an"));
    an->ExitActions().Add(std::make_shared<Aktion>(log, "1 aus"));
    // Its condition matches the default of An, so this trigger is active as soon as the style is
    // applied.
    auto aus = std::make_shared<Trigger>();
    aus->Und(K().An, false).Setze(K().Zweiter, 1);
    aus->EnterActions().Add(std::make_shared<Aktion>(log, "2 an"));
    aus->ExitActions().Add(std::make_shared<Aktion>(log, "2 aus"));
    stil->Triggers().Add(an);
    stil->Triggers().Add(aus);
    int gedrueckt = 0;
    stil->EventSetters().Add(std::make_shared<EventSetter>(UIElement::PointerPressedEvent(),
        NeuerRoutedEventHandler<PointerEventArgs>([&](UIElement&, PointerEventArgs&) { ++gedrueckt; })));
    const auto druecke = [](Knopf& k) {
        PointerEventArgs e(&UIElement::PointerPressedEvent());
        k.RaiseEvent(e);
    };

    auto k = Neu<Knopf>();
    k->SetStyle(stil);
    k->SetValue(K().An, true);
    k->SetValue(K().An, true);
    k->SetValue(K().An, false);
    // SetStyle gives "2 an". Setting An gives "1 an" and "2 aus", setting it again gives nothing,
    // and clearing it gives "1 aus" and "2 an". Within a change the triggers act in the order they
    // were added, whether they enter or leave.
    EXPECT_EQ(log, (std::vector<std::string>{"2 an", "1 an", "2 aus", "1 aus", "2 an"}));
    // Sealing reaches the lists inside the triggers and the event setters, not just the setters.
    EXPECT_THROW(an->EnterActions().Clear(), InvalidOperationException);
    EXPECT_THROW(stil->EventSetters().Clear(), InvalidOperationException);
    EXPECT_EQ(stil->Start("Einblenden"), nullptr);

    // Applied again under a new theme, the handler is not attached twice.
    druecke(*k);
    k->SetTheme(std::make_shared<Theme>("Anderes"));
    druecke(*k);
    // One press before the theme change and one after it. A handler attached twice would bring the
    // count to 3.
    EXPECT_EQ(gedrueckt, 2);
    // Taking the style away also detaches its handler, so the third press goes uncounted.
    k->SetStyle(nullptr);
    druecke(*k);
    EXPECT_EQ(gedrueckt, 2);
    EXPECT_THROW(EventSetter(UIElement::PointerPressedEvent(), nullptr), ArgumentNullException);
}

TEST(Style, triggers_feeding_each_other_stop_after_sixteen_levels)
{
    auto stil = std::make_shared<Style>(Knopf::kTyp);
    // Adds a trigger that sets ziel to wert while bedingung equals wenn.
    auto neu = [&](bool wenn, const ZerantProperty<bool>& bedingung, const ZerantProperty<bool>& ziel, bool wert) {
        auto t = std::make_shared<Trigger>();
        t->Und(bedingung, wenn).Setze(ziel, wert);
        stil->Triggers().Add(t);
    };
    // The three feed each other without end: An on sets Auch, Auch takes An away, An off clears
    // Auch, and with Auch off the theme's An shows through again.
    neu(true, K().An, K().Auch, true);
    neu(true, K().Auch, K().An, false);
    neu(false, K().An, K().Auch, false);
    auto k = Neu<Knopf>();
    // Set at theme level so that the trigger's false can cover it and its removal uncovers it
    // again; the loop needs both.
    k->SetValue(K().An, true, Vorrang::Theme);
    EXPECT_EQ(Meldung([&] { k->SetStyle(stil); }),
        "Die Trigger des Styles für Knopf lösen einander über 16 Stufen aus; die weitere Auswertung entfällt.");
}

TEST(Style, construction_and_sealing_refuse_what_does_not_fit)
{
    auto k = Neu<Knopf>();
    auto fremd = std::make_shared<Style>(Fremd::kTyp);
    // Counts as the first link; the loop brings the chain to exactly kMaxKette. That is still
    // allowed, and the next style built on it is refused.
    std::shared_ptr<const Style> kette = std::make_shared<Style>(Knopf::kTyp);
    for (int i = 1; i < Style::kMaxKette; ++i)
        kette = std::make_shared<Style>(Knopf::kTyp, kette);
    // Setze accepts a property of another type without complaint; the mismatch comes to light when
    // the style is sealed.
    auto falsch = std::make_shared<Style>(Fremd::kTyp);
    falsch->Setze(K().Wert, 1);
    auto versiegelt = std::make_shared<Style>(Knopf::kTyp);
    versiegelt->Versiegle();

    // The lambdas run later, one by one, inside Meldung. They cover construction, sealing,
    // changing after sealing and applying, as each stage refuses something of its own.
    const std::pair<std::function<void()>, std::string> faelle[] = {
        {[] { Style s(UIElement::kTyp); }, "UIElement ist kein FrameworkElement."},
        {[&] { Style s(Knopf::kTyp, fremd); }, "Der Grund-Style für Fremd passt nicht auf Knopf."},
        {[&] { Style s(Knopf::kTyp, kette); }, "Die BasedOn-Kette ist länger als 32."},
        {[&] { falsch->Versiegle(); }, "Knopf.Wert gehört nicht zu Fremd; der Style kann sie nicht setzen."},
        {[] { Setter<std::int32_t> s(K().Wert, -1); }, "Der Wert „-1“ ist für Knopf.Wert ungültig."},
        {[&] { versiegelt->Setze(K().Wert, 1); },
            "Ein angewendeter Style ist versiegelt und kann nicht mehr geändert werden."},
        {[&] { k->SetStyle(fremd); }, "Der Style für Fremd passt nicht auf Knopf."},
        {[] { Setter<bool> s(UIElement::IsFocusedPropertyKey().Property(), true); },
            "UIElement.IsFocused ist nur lesbar und kann nicht von einem Style gesetzt werden."},
    };
    for (const auto& [f, text] : faelle)
        EXPECT_EQ(Meldung(f), text);
    // A base type's style fits.
    auto allgemein = std::make_shared<Style>(FrameworkElement::kTyp);
    allgemein->Setze(FrameworkElement::WidthProperty(), 12.0);
    k->SetStyle(allgemein);
    EXPECT_EQ(k->Width(), 12);
}

// Under the tsan preset: the first sealing races between eight threads, and
// each thread applies the style to elements it owns.
TEST(Style, eight_threads_seal_one_style_at_once_and_apply_it)
{
    constexpr int kFaeden = 8;
    auto basis = std::make_shared<Style>(Knopf::kTyp);
    basis->Setze(K().Wert, 1).Setze(K().Zweiter, 2);
    auto an = std::make_shared<Trigger>();
    an->Und(K().An, true).Setze(K().Wert, 5);
    basis->Triggers().Add(an);
    auto stil = std::make_shared<Style>(Knopf::kTyp, basis);
    stil->Setze(FrameworkElement::WidthProperty(), 12.0);
    // Whatever the first Knopf has to set up is done here on one thread, which leaves the sealing
    // as the contested step.
    Neu<Knopf>();

    std::latch start(kFaeden);
    std::atomic<int> richtig{0};
    std::vector<std::thread> faeden;
    for (int t = 0; t < kFaeden; ++t) {
        faeden.emplace_back([&] {
            std::vector<std::shared_ptr<Knopf>> knoepfe;
            for (int i = 0; i < 4; ++i)
                knoepfe.push_back(Neu<Knopf>());
            // The elements are built before this point, so the threads leave the latch together
            // and their first SetStyle calls fall close to one another.
            start.arrive_and_wait();
            bool gut = true;
            for (const auto& k : knoepfe) {
                k->SetStyle(stil);
                // The 1 and 2 come from the base and the 12 from the style itself, so a thread
                // that saw a half-sealed chain would miss one of them.
                gut = gut && k->Wert() == 1 && k->GetValue(K().Zweiter) == 2 && k->Width() == 12;
                k->SetValue(K().An, true);
                gut = gut && k->Wert() == 5;
            }
            // Adds 1 for a thread whose four elements all matched. The total is compared after the
            // joins.
            richtig += gut;
        });
    }
    for (auto& f : faeden)
        f.join();
    EXPECT_EQ(richtig, kFaeden);
    EXPECT_TRUE(stil->IstVersiegelt());
    // The base's lists are sealed with it.
    EXPECT_THROW(basis->Setze(K().Wert, 3), InvalidOperationException);
}

}
}
