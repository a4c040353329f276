/*
 * Pins down the rules a framework element follows for size, margin and alignment, for mirroring
 * under a right-to-left direction, for names, and for the work done when a subtree is attached or
 * loaded. Nearly everything runs on Feld, an element that asks for a chosen size and remembers
 * what it was offered. The sizing cases go through a TestFenster; the others call measure, arrange
 * or the attach hooks directly on trees without a window. The Loaded case depends on a
 * process-wide switch that is still off when it starts, so it cannot follow a case that adds a
 * Loaded handler in the same process.
 */
#include "ui/controls/basic/Window.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/FrameworkElement.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Stands for "no limit" as a maximum and is refused as a width, a minimum or a margin.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A framework element whose content asks for a fixed size.
class Feld : public FrameworkElement {
    ZERANT_TYP(Feld, FrameworkElement)

    Feld() = default;

    // The size the content asks for; NaN is allowed, to see what layout makes of a broken measure.
    Graphics::Size Inhalt{};
    // What the last measure offered to the content, after the margin came off and the width and
    // its limits were applied.
    Graphics::Size Angeboten{};
    bool Ungespiegelt = false;

    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }

protected:
    Graphics::Size MeasureOverride(double width, double height) override
    {
        Angeboten = {width, height};
        const Graphics::Size kinder = FrameworkElement::MeasureOverride(width, height);
        // NaN is handed on as it is; otherwise the larger of the own wish and the children counts.
        // A content of 10 with a child that wants 20 asks for 20.
        return {std::isnan(Inhalt.Width) ? Inhalt.Width : std::max(Inhalt.Width, kinder.Width),
            std::isnan(Inhalt.Height) ? Inhalt.Height : std::max(Inhalt.Height, kinder.Height)};
    }
    bool BleibtUngespiegelt() const override { return Ungespiegelt; }
};

std::shared_ptr<Feld> NeuesFeld(double w, double h)
{
    auto f = Neu<Feld>();
    f->Inhalt = {w, h};
    // Without rounding, the positions the cases expect come from the sizing rules alone.
    f->SetUseLayoutRounding(false);
    return f;
}

TEST(FrameworkElement, sizing_model_through_a_test_window)
{
    using HA = HorizontalAlignment;
    // The last four numbers are the results: the width offered to the content, the desired width,
    // the position in the parent and the final width.
    struct Fall {
        const char* name;
        double inhalt, width, minWidth, maxWidth;
        Thickness margin;
        HA ausrichtung;
        double angeboten, gewuenscht, x, breite;
    };
    // All rows share a window 100 wide. MinWidth wins over Width: 50 becomes 80. A stretched
    // element held to 30 is centred, (100 - 30) / 2 = 35. A centred content of 140 sticks out on
    // both sides, (100 - 140) / 2 = -20, while a stretched one starts at 0. With margins 5 and 10
    // the content is offered 85 and wants 20 + 15 = 35, and on the right it starts at 100 - 10 -
    // 20 = 70. Margins of 120 leave an offer of 0.
    const Fall faelle[] = {
        {"Width unter MinWidth", 10, 50, 80, kInf, {}, HA::Left, 80, 80, 0, 80},
        {"MaxWidth gestreckt", 10, NAN, 0, 30, {}, HA::Stretch, 30, 10, 35, 30},
        {"zentriert, breiter als der Platz", 140, NAN, 0, kInf, {}, HA::Center, 100, 100, -20, 140},
        {"gestreckt, breiter als der Platz", 140, NAN, 0, kInf, {}, HA::Stretch, 100, 100, 0, 140},
        {"rechts mit Rand", 20, NAN, 0, kInf, {5, 0, 10, 0}, HA::Right, 85, 35, 70, 20},
        {"Rand größer als der Platz", 20, NAN, 0, kInf, {60, 0, 60, 0}, HA::Left, 0, 100, 60, 20},
        {"NaN aus MeasureOverride", NAN, NAN, 0, kInf, {}, HA::Left, 100, 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto wurzel = NeuesFeld(0, 0);
        auto e = NeuesFeld(f.inhalt, 10);
        wurzel->Fuege(e);
        e->SetWidth(f.width);
        e->SetMinWidth(f.minWidth);
        e->SetMaxWidth(f.maxWidth);
        e->SetMargin(f.margin);
        e->SetHorizontalAlignment(f.ausrichtung);
        TestFenster fenster(wurzel, 100, 20);
        fenster.Bild();
        EXPECT_EQ(e->Angeboten.Width, f.angeboten);
        // The desired width includes the margin but never exceeds the space on offer: a content of
        // 20 with margins of 60 on both sides would need 140 and reports 100.
        EXPECT_EQ(e->DesiredSize().Width, f.gewuenscht);
        EXPECT_EQ(e->LayoutX(), f.x);
        EXPECT_EQ(e->RenderWidth(), f.breite);
    }
}

TEST(FrameworkElement, invalid_values_are_refused)
{
    auto e = NeuesFeld(0, 0);
    EXPECT_THROW(e->SetWidth(-1), ArgumentException);
    EXPECT_THROW(e->SetHeight(kInf), ArgumentException);
    EXPECT_THROW(e->SetMinWidth(kInf), ArgumentException);
    EXPECT_THROW(e->SetMinHeight(NAN), ArgumentException);
    EXPECT_THROW(e->SetMaxWidth(NAN), ArgumentException);
    EXPECT_THROW(e->SetMargin({0, kInf, 0, 0}), ArgumentException);
    // A cast can make an enum value that has no name, and the setters have to catch it.
    EXPECT_THROW(e->SetHorizontalAlignment(static_cast<HorizontalAlignment>(4)), ArgumentException);
    EXPECT_THROW(e->SetFlowDirection(static_cast<FlowDirection>(2)), ArgumentException);
    EXPECT_THROW(e->SetName("1a"), ArgumentException);
    // From here on the values are legal: NaN leaves the width to layout, an infinite maximum sets
    // no limit, and a margin may be negative. A throw would fail the test.
    e->SetWidth(NAN);
    e->SetMaxHeight(kInf);
    e->SetMargin({-3, 0, 0, 0});
}

TEST(FrameworkElement, names_are_letters_digits_and_underscores)
{
    // The first character has a stricter rule than the rest: a1_b passes and 1a does not. One
    // literal is written in two pieces because a hex escape takes in every hex digit after it, so
    // a directly following "a" would become part of the number.
    const std::pair<const char*, bool> faelle[] = {
        {"", true}, {"_", true}, {"a1_b", true}, {"Größe", true}, {"\xF0\x9D\x90\x80x", true},
        {"1a", false}, {"a-b", false}, {"a b", false}, {"\xCC\x81" "a", false}, {"a\xCC\x81", false},
    };
    for (const auto& [text, gueltig] : faelle)
        EXPECT_EQ(FrameworkElement::IstName(text), gueltig) << text;
}

TEST(FrameworkElement, size_changes_invalidate_layout)
{
    auto e = NeuesFeld(10, 10);
    e->Measure(100, 100);
    e->Arrange(0, 0, 100, 100);
    // A new width changes what the element asks for, so the measure is lost.
    e->SetWidth(20);
    EXPECT_FALSE(e->IsMeasureValid());
    // Makes both steps valid again, so that the flags checked below come from the alignment alone.
    // Alignment moves the element within its slot and leaves its desired size as it was.
    e->Measure(100, 100);
    e->Arrange(0, 0, 100, 100);
    e->SetVerticalAlignment(VerticalAlignment::Top);
    EXPECT_TRUE(e->IsMeasureValid());
    EXPECT_FALSE(e->IsArrangeValid());
}

TEST(FrameworkElement, flow_direction_inherits_and_mirrors_slots_under_an_unmirrored_parent)
{
    auto wurzel = NeuesFeld(0, 0);
    auto kind = NeuesFeld(20, 10);
    wurzel->Fuege(kind);
    kind->SetHorizontalAlignment(HorizontalAlignment::Left);
    kind->SetMargin({5, 0, 0, 0});
    // Asked before and after: the kept direction follows the inherited change.
    EXPECT_FALSE(kind->DarstellungRechtsNachLinks());
    wurzel->SetFlowDirection(FlowDirection::RightToLeft);
    EXPECT_EQ(kind->FlowDirection(), FlowDirection::RightToLeft);
    EXPECT_TRUE(kind->DarstellungRechtsNachLinks());
    EXPECT_TRUE(wurzel->DarstellungRechtsNachLinks());
    // Parent and child have the same direction, so the child needs no mirror of its own.
    EXPECT_FALSE(kind->Gespiegelt());

    // A plain field of the test element: writing it tells layout nothing. That is why both
    // elements are invalidated by hand before the next arrange.
    wurzel->Ungespiegelt = true;
    EXPECT_FALSE(wurzel->DarstellungRechtsNachLinks());
    wurzel->Measure(100, 50);
    wurzel->InvalidateArrange();
    kind->InvalidateArrange();
    wurzel->Arrange(0, 0, 100, 50);
    // Left with margin 5 at 5..25, mirrored in the slot 0..100.
    EXPECT_EQ(kind->LayoutX(), 75);
    // The parent now shows left to right and the child right to left, so the child carries the
    // mirror itself.
    EXPECT_TRUE(kind->Gespiegelt());
    // Removes the parent's local value, and the direction the child inherits goes back with it.
    wurzel->ClearValue(FrameworkElement::FlowDirectionProperty());
    EXPECT_FALSE(kind->DarstellungRechtsNachLinks());
}

TEST(FrameworkElement, find_name_searches_depth_first_and_stops_at_nested_windows)
{
    auto wurzel = NeuesFeld(0, 0);
    auto a = NeuesFeld(0, 0), b = NeuesFeld(0, 0), tief = NeuesFeld(0, 0), versteckt = NeuesFeld(0, 0);
    auto fenster = Neu<Window>();
    // The tree is wurzel with a and b, tief under a, and the window under b with versteckt inside
    // it.
    wurzel->Fuege(a);
    wurzel->Fuege(b);
    a->Fuege(tief);
    b->AddVisualChild(fenster);
    fenster->AddVisualChild(versteckt);
    tief->SetName("ziel");
    b->SetName("ziel2");
    versteckt->SetName("drinnen");
    fenster->SetName("fenster");
    EXPECT_EQ(wurzel->FindName("ziel"), tief.get());
    EXPECT_EQ(wurzel->FindName("ziel2"), b.get());
    // The nested window itself can be found from outside by its name. What lies inside it is found
    // by a search that starts at the window.
    EXPECT_EQ(wurzel->FindName("fenster"), fenster.get());
    EXPECT_EQ(wurzel->FindName("drinnen"), nullptr);
    EXPECT_EQ(fenster->FindName("drinnen"), versteckt.get());
    EXPECT_EQ(wurzel->FindName(""), nullptr);
}

TEST(FrameworkElement, ancestor_bindings_resolve_after_an_attach_of_their_marked_subtree)
{
    // Notes each element it is asked to resolve on, before it may throw, so a failed call is
    // counted too.
    struct Bindung : IVorfahrBindung {
        std::vector<FrameworkElement*> gesehen;
        bool scheitern = false;
        void LoeseNeu(FrameworkElement& element) override
        {
            gesehen.push_back(&element);
            if (scheitern)
                throw InvalidOperationException("Bindung gescheitert");
        }
    };
    auto wurzel = NeuesFeld(0, 0), mitte = NeuesFeld(0, 0), blatt = NeuesFeld(0, 0), daneben = NeuesFeld(0, 0);
    mitte->Fuege(blatt);
    mitte->Fuege(daneben);
    auto bindung = std::make_shared<Bindung>();
    EXPECT_FALSE(mitte->TraegtVerweise());
    // The mark goes from the leaf up to its ancestors and leaves the sibling alone. An attach can
    // use it to tell which branches hold bindings.
    blatt->MerkeVorfahrBindung(bindung);
    EXPECT_TRUE(blatt->TraegtVerweise());
    EXPECT_TRUE(mitte->TraegtVerweise());
    EXPECT_FALSE(daneben->TraegtVerweise());
    wurzel->Fuege(mitte);
    // One call, for the leaf that holds the binding, and none for the elements that only carry the
    // mark.
    EXPECT_EQ(bindung->gesehen, std::vector<FrameworkElement*>{blatt.get()});
    EXPECT_TRUE(wurzel->TraegtVerweise());

    // A failure comes after the attach is complete.
    wurzel->RemoveVisualChild(mitte.get());
    bindung->scheitern = true;
    EXPECT_THROW(wurzel->Fuege(mitte), InvalidOperationException);
    // The exception does not undo the attach. The count of 2 is one call per attach; the removal
    // between them added none.
    EXPECT_EQ(mitte->VisualParent(), wurzel.get());
    EXPECT_EQ(bindung->gesehen.size(), 2u);

    // A binding that is gone is dropped.
    wurzel->RemoveVisualChild(mitte.get());
    // Drops the last strong reference. The binding was still set to throw, so an attach without an
    // exception shows that it is no longer called.
    bindung.reset();
    EXPECT_NO_THROW(wurzel->Fuege(mitte));
}

TEST(FrameworkElement, bring_into_view_bubbles_with_target_and_rectangle)
{
    auto wurzel = NeuesFeld(0, 0), kind = NeuesFeld(0, 0);
    wurzel->Fuege(kind);
    int anzahl = 0;
    wurzel->AddHandler<RequestBringIntoViewEventArgs>(FrameworkElement::RequestBringIntoViewEvent(),
        [&](UIElement&, RequestBringIntoViewEventArgs& e) {
            ++anzahl;
            EXPECT_EQ(e.Ziel, kind.get());
            EXPECT_EQ(e.Bereich, (Graphics::Rect{1, 2, 3, 4}));
        });
    // Raised on the child and heard on the root. The two calls after it hold a NaN or an infinity
    // and raise nothing, so the count stays at 1.
    kind->BringIntoView(1, 2, 3, 4);
    kind->BringIntoView(1, NAN, 3, 4);
    kind->BringIntoView(1, 2, kInf, 4);
    EXPECT_EQ(anzahl, 1);
}

// The switch is process-wide and never turns off, so one test covers its
// whole life; gtest_discover_tests gives it a process of its own.
TEST(FrameworkElement, loaded_waits_for_the_switch_then_visits_in_pre_order)
{
    auto wurzel = NeuesFeld(0, 0), a = NeuesFeld(0, 0), a1 = NeuesFeld(0, 0), b = NeuesFeld(0, 0);
    wurzel->Fuege(a);
    a->Fuege(a1);
    wurzel->Fuege(b);
    std::vector<UIElement*> reihenfolge;
    auto merke = [&](UIElement& s, RoutedEventArgs&) { reihenfolge.push_back(&s); };
    // Neither hook may turn the switch on. It takes a Loaded handler to do that, as the checks
    // around the loop show.
    FrameworkElement::NachBinden(*wurzel);
    FrameworkElement::NachAushaengen(*wurzel);
    EXPECT_FALSE(EventManager::LoadedEingeschaltet());

    for (auto* e : {wurzel.get(), a.get(), a1.get(), b.get()})
        e->AddHandler<RoutedEventArgs>(FrameworkElement::LoadedEvent(), merke);
    EXPECT_TRUE(EventManager::LoadedEingeschaltet());
    // A second handler on a, which throws. The visit still goes on to a1 and b, and the exception
    // comes out at the end, so one bad handler does not keep the others from being called.
    a->AddHandler<RoutedEventArgs>(
        FrameworkElement::LoadedEvent(), [](UIElement&, RoutedEventArgs&) { throw InvalidOperationException("x"); });
    EXPECT_THROW(FrameworkElement::NachBinden(*wurzel), InvalidOperationException);
    EXPECT_EQ(reihenfolge, (std::vector<UIElement*>{wurzel.get(), a.get(), a1.get(), b.get()}));

    // Attached outside a window: no input manager, no Loaded.
    reihenfolge.clear();
    // The switch is on and b has a handler, so the missing input manager is the only reason for
    // silence here.
    FrameworkElement::NachEinhaengen(*b);
    EXPECT_TRUE(reihenfolge.empty());
}

}
}
