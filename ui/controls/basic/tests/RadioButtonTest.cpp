/*
 * Exercises how radio buttons form groups and what follows from it: which one is checked, which
 * ones Tab stops at, and where the arrow keys go. Szene builds one tree holding a group shared by
 * name, a group of unnamed siblings and a group named by an ancestor. The tests click, send keys
 * or take elements out of the tree, then compare short strings of button names. Those strings come
 * from the window's real tab order, from the check states and from the focused element, so a
 * failure shows the whole group state at once.
 */
#include "ui/controls/basic/RadioButton.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include "base/testing/Allokationszaehler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// One window, three groups:
//   oben:  a1 ("post"), u1, u2 (unnamed siblings)
//   unten: a2 ("post"), and the panel "ansicht" named by RadioButtonGroup
//          with c1, c2 and, one panel deeper, c3.
struct Szene {
    std::shared_ptr<StackPanel> wurzel = Neu<StackPanel>();
    std::shared_ptr<StackPanel> oben = Neu<StackPanel>();
    std::shared_ptr<StackPanel> unten = Neu<StackPanel>();
    std::shared_ptr<StackPanel> ansicht = Neu<StackPanel>();
    std::shared_ptr<StackPanel> tiefer = Neu<StackPanel>();
    // Sorted by name, so Angekreuzt lists the checked buttons alphabetically and not in tree
    // order: "a2 c3 u1" where Tabfolge gives "u1 a2 c3".
    std::map<std::string, std::shared_ptr<RadioButton>> r;
    std::unique_ptr<TestFenster> fenster;

    std::shared_ptr<RadioButton> Neuer(const std::string& name, Panel& in, const std::string& gruppe = {})
    {
        auto k = Neu<RadioButton>();
        k->SetName(name);
        k->SetWidth(40);
        k->SetHeight(10);
        // Without a name of its own the property stays unset, and the button falls under an
        // inherited name or, failing that, under its unnamed siblings.
        if (!gruppe.empty())
            k->SetGroupName(gruppe);
        in.FuegeHinzu(k);
        r[name] = k;
        return k;
    }

    Szene()
    {
        Neuer("a1", *oben, "post");
        Neuer("u1", *oben);
        Neuer("u2", *oben);
        Neuer("a2", *unten, "post");
        RadioButtonGroup::SetGroupName(*ansicht, "ansicht");
        Neuer("c1", *ansicht);
        Neuer("c2", *ansicht);
        // c3 enters its panel while that panel is still detached. It can take on the name
        // "ansicht" only when the next line hooks the panel in, so the tests also cover a name
        // that arrives with the tree.
        Neuer("c3", *tiefer);
        ansicht->FuegeHinzu(tiefer);
        unten->FuegeHinzu(ansicht);
        wurzel->FuegeHinzu(oben);
        wurzel->FuegeHinzu(unten);
        fenster = std::make_unique<TestFenster>(wurzel, 200, 200);
        fenster->Bild();
    }

    // The radio buttons Tab reaches, in tab order.
    std::string Tabfolge()
    {
        // Walks the window's own tab order rather than the map, so a button that has left the tree
        // drops out by itself.
        std::string text;
        for (const auto& stopp : fenster->Eingabe().Tabfolge()) {
            if (auto* k = dynamic_cast<RadioButton*>(stopp.Element))
                text += (text.empty() ? "" : " ") + k->Name();
        }
        return text;
    }
    std::string Angekreuzt()
    {
        std::string text;
        for (const auto& [name, k] : r) {
            // The state is compared with true because it is not a plain bool; an undetermined
            // state must not count as checked.
            if (k->IsChecked() == true)
                text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }
    std::string Fokus()
    {
        auto* k = dynamic_cast<RadioButton*>(fenster->Eingabe().FocusedElement());
        return k ? k->Name() : "";
    }
};

TEST(RadioButton, groups_are_named_unnamed_or_inherited_and_tab_reaches_their_checked_member)
{
    Szene s;
    EXPECT_EQ(s.Tabfolge(), "a1 u1 u2 a2 c1 c2 c3") << "nothing checked: every member is a stop";

    s.r["a2"]->OnClick();
    s.r["u1"]->OnClick();
    s.r["c3"]->OnClick();
    EXPECT_EQ(s.Angekreuzt(), "a2 c3 u1");
    // Each group now has one stop, its checked member. a1 loses its stop to a2 in the other panel,
    // since both carry the name "post".
    EXPECT_EQ(s.Tabfolge(), "u1 a2 c3");

    // Across panels by name; the unnamed siblings are a group of their own.
    s.r["a1"]->OnClick();
    s.r["c1"]->OnClick();
    // The second click on the same button is deliberate: a toggle would clear it here and leave
    // the group without a checked member.
    s.r["c1"]->OnClick();
    EXPECT_EQ(s.Angekreuzt(), "a1 c1 u1") << "a click never unchecks a radio button";
    EXPECT_EQ(s.Tabfolge(), "a1 u1 c1");

    // A name given later moves the button to that group.
    s.r["u2"]->SetGroupName("post");
    s.r["u2"]->OnClick();
    // u2 has joined "post", so checking it clears a1, while u1 stays checked because u2 no longer
    // belongs to its unnamed group.
    EXPECT_EQ(s.Angekreuzt(), "c1 u1 u2");
}

TEST(RadioButton, arrow_keys_move_focus_and_check_through_the_eligible_members)
{
    struct Fall {
        const char* name;
        const char* start;
        Key taste;
        ModifierKeys mod;
        bool rechtsNachLinks;
        const char* ziel;
    };
    const std::vector<Fall> faelle = {
        {"down to the next", "c1", Key::Down, ModifierKeys::None, false, "c2"},
        {"right from the last wraps", "c3", Key::Right, ModifierKeys::None, false, "c1"},
        {"left from the first wraps", "c1", Key::Left, ModifierKeys::None, false, "c3"},
        {"right-to-left: right goes back", "c2", Key::Right, ModifierKeys::None, true, "c1"},
        {"across panels by name", "a1", Key::Down, ModifierKeys::None, false, "a2"},
        {"with Control nothing", "c1", Key::Down, ModifierKeys::Control, false, "c1"},
        {"other keys nothing", "c1", Key::PageDown, ModifierKeys::None, false, "c1"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A new scene for each case, since focus and check state would otherwise carry over to the
        // next one.
        Szene s;
        if (f.rechtsNachLinks)
            s.ansicht->SetFlowDirection(FlowDirection::RightToLeft);
        s.fenster->Bild();
        ASSERT_TRUE(s.r[f.start]->Focus());
        s.fenster->Sende(EingabeEreignis::Taste(true, f.taste, f.mod, false, 0));
        EXPECT_EQ(s.Fokus(), f.ziel);
        // Focus alone checks nothing; moving by arrow key does. So the target is checked exactly
        // when it differs from the start, and in the Control and PageDown cases c1 keeps the focus
        // but stays unchecked.
        EXPECT_EQ(s.r[f.ziel]->IsChecked() == true, std::string(f.ziel) != f.start);
    }

    // Disabled, unfocusable and hidden (also through an ancestor) are skipped.
    Szene s;
    s.r["c2"]->SetIsEnabled(false);
    s.r["c3"]->SetFocusable(false);
    s.r["c1"]->Focus();
    // c2 is disabled and c3 cannot take focus, so the walk goes round the group and comes back to
    // c1.
    s.fenster->Taste(Key::Down);
    EXPECT_EQ(s.Fokus(), "c1") << "no eligible member but the start";
    s.r["c3"]->SetFocusable(true);
    // c3 itself is focusable again; what rules it out now is the hidden panel around it.
    s.tiefer->SetVisibility(Visibility::Hidden);
    s.fenster->Taste(Key::Down);
    EXPECT_EQ(s.Fokus(), "c1");
    s.tiefer->SetVisibility(Visibility::Visible);
    s.fenster->Bild();
    s.fenster->Taste(Key::Down);
    EXPECT_EQ(s.Fokus(), "c3");
    EXPECT_EQ(s.Angekreuzt(), "c3");

#ifndef ZERANT_KEIN_EIGENES_NEW
    s.r["c2"]->SetIsEnabled(true);
    // From c3 the key wraps to c1, so the button handed to the walks below is the checked one. The
    // count is taken after this step to leave the key handling out of it.
    s.fenster->Taste(Key::Down);
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 4; ++i)
        RadioButton::AktualisiereTabHalte(*s.r["c1"]);
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - vorher, 0) << "group walks allocate nothing";
#endif
}

TEST(RadioButton, every_group_stays_reachable_after_removals)
{
    struct Fall {
        const char* name;
        const char* weg;
        const char* tabfolge;
    };
    // Each time the checked member of its group leaves.
    const std::vector<Fall> faelle = {
        {"unnamed sibling", "u1", "a1 u2 c2"},
        {"own name", "a1", "u1 a2 c2"},
        // The group was named by the inherited name, which is gone once the
        // button has left.
        {"inherited name", "c2", "a1 u1 c1 c3"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Szene s;
        // Leaves "a1 u1 c2" as the stops. A removal then has to hand the stop on: without u1 its
        // sibling u2 gets it, and without c2 both c1 and c3 become stops because neither is
        // checked.
        for (const char* k : {"a1", "u1", "c2"})
            s.r[k]->OnClick();
        // Keeps the button alive past its removal from the panel and the map, because its own tab
        // stop is still checked at the end.
        auto weg = s.r[f.weg];
        static_cast<Panel*>(weg->VisualParent())->Children().Remove(weg.get());
        s.r.erase(f.weg);
        s.fenster->Bild();
        EXPECT_EQ(s.Tabfolge(), f.tabfolge);
        EXPECT_TRUE(weg->GetValue(UIElement::IsTabStopProperty())) << "alone, it is its own group's stop";
    }

    // A whole panel leaves: the group it shared by name is renewed too, and
    // the panel keeps its own inherited group.
    Szene s;
    s.r["c2"]->OnClick();
    s.r["a2"]->OnClick();
    s.wurzel->Children().Remove(s.unten.get());
    // Read without drawing a frame first: a1 must become a stop as soon as the checked a2 leaves
    // with the panel.
    EXPECT_EQ(s.Tabfolge(), "a1 u1 u2");
    EXPECT_FALSE(s.r["c1"]->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_TRUE(s.r["c2"]->GetValue(UIElement::IsTabStopProperty()));
    s.wurzel->FuegeHinzu(s.unten);
    s.fenster->Bild();
    // With the panel back, "post" spans both panels again and its checked a2 takes the stop from
    // a1. u1 and u2 are both stops because neither is checked.
    EXPECT_EQ(s.Tabfolge(), "u1 u2 a2 c2");
}

}
}
