/*
 * Checks the base behaviour of automation peers on a bare test element: creation and ids, live
 * state, declared actions, lifetime and two text helpers. The element decides which peer it hands
 * out, and CreatePeerForElement turns that answer into the one peer stored with the element.
 * Several tests change the element after its peer exists and then read the same peer again,
 * because an answer that was right at creation may no longer be right later. Failures are compared
 * by message through Fehler, which returns an empty string when the call succeeds.
 */
#include "ui/accessibility/GehaltenerPeer.h"
#include "ui/accessibility/Listenhilfe.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/tree/UIElement.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::PeerVon;

// Test element whose answer to the request for a peer can be set. By default it hands out none,
// which leads to the default peer.
class Element : public UIElement {
    ZERANT_TYP(Element, UIElement)
public:
    // Hands out a peer for this element, another one, or none.
    UIElement* fremd = nullptr;
    // Has an effect only while fremd is null, since fremd is looked at first.
    bool eigener = false;
    // Counts the requests for a peer, which shows whether a second lookup uses the stored one.
    int erzeugt = 0;

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override
    {
        ++erzeugt;
        if (fremd != nullptr)
            return std::make_unique<UIElementAutomationPeer>(*fremd);
        return eigener ? std::make_unique<UIElementAutomationPeer>(*this) : nullptr;
    }
};

TEST(PeerBasis, one_peer_per_element_with_ids_counting_up)
{
    auto a = Neu<Element>();
    auto b = Neu<Element>();
    b->eigener = true;
    AutomationPeer& pa = UIElementAutomationPeer::CreatePeerForElement(a.get());
    AutomationPeer& pb = UIElementAutomationPeer::CreatePeerForElement(b.get());
    // Ids are given out in order of creation, so no other peer may be created between the two
    // lines above.
    EXPECT_EQ(pb.Id(), pa.Id() + 1);
    EXPECT_GE(pa.Id(), 1u);
    // Asked again: the same peer, made once.
    EXPECT_EQ(&UIElementAutomationPeer::CreatePeerForElement(a.get()), &pa);
    EXPECT_EQ(a->erzeugt, 1);
    EXPECT_EQ(a->Peer(), &pa);
    EXPECT_NE(dynamic_cast<UIElementAutomationPeer*>(&pa), nullptr) << "none from the element: the default peer";

    EXPECT_THROW(UIElementAutomationPeer::CreatePeerForElement(nullptr), ArgumentNullException);
    auto c = Neu<Element>();
    c->fremd = a.get();
    EXPECT_EQ(Fehler([&] { UIElementAutomationPeer::CreatePeerForElement(c.get()); }),
        "OnCreateAutomationPeer hat einen Peer für ein anderes Element geliefert.");
    // A peer for another element is refused and also not stored, so c is left without one.
    EXPECT_EQ(c->Peer(), nullptr);
}

TEST(PeerBasis, the_first_peer_of_a_process_is_one)
{
    // A fresh process: the test binary started again for this statement alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The id is compared inside the child, where no earlier test has used one up, and comes back
    // as the exit code: 0 if it was 1, otherwise 1.
    EXPECT_EXIT(
        {
            auto e = Neu<Element>();
            std::exit(UIElementAutomationPeer::CreatePeerForElement(e.get()).Id() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PeerBasis, state_takes_its_three_lowest_bits_live)
{
    auto e = Neu<Element>();
    // Declares three flags, two of which contradict the element. Aktiv is dropped because the
    // element is disabled, and Fokussiert because it does not have the focus. Fokussierbar is
    // added although it was not declared, because the element is focusable. Ausgewaehlt is taken
    // over as declared.
    e->Automation().SetZustand(AutomationZustand::Aktiv | AutomationZustand::Fokussiert | AutomationZustand::Ausgewaehlt);
    e->SetIsEnabled(false);
    e->SetFocusable(true);
    AutomationPeer& p = UIElementAutomationPeer::CreatePeerForElement(e.get());
    EXPECT_EQ(p.GetZustand(), AutomationZustand::Fokussierbar | AutomationZustand::Ausgewaehlt);
    // Set after the peer was created: role, name and live setting have to be read from the
    // element's data at the time of the question.
    e->Automation().SetRolle(AutomationRolle::Gruppe);
    e->Automation().SetName("Konten");
    e->Automation().SetLiveSetting(AutomationLiveSetting::Polite);
    EXPECT_EQ(p.GetRolle(), AutomationRolle::Gruppe);
    EXPECT_EQ(p.GetName(), "Konten");
    EXPECT_EQ(p.GetLiveSetting(), AutomationLiveSetting::Polite);
}

TEST(PeerBasis, state_follows_enabled_and_focusable_once_read)
{
    // The peer keeps the two bits between reads: each change, here or
    // inherited, must still show on the next read.
    auto oben = Neu<Border>();
    auto gesperrt = Neu<Border>();
    gesperrt->SetIsEnabled(false);
    auto e = Neu<Element>();
    oben->SetChild(e);
    // The same peer serves all the steps below; creating it anew would hide a kept bit that is out
    // of date.
    AutomationPeer& p = UIElementAutomationPeer::CreatePeerForElement(e.get());
    const auto hat = [&](AutomationZustand z) {
        return (static_cast<std::uint16_t>(p.GetZustand()) & static_cast<std::uint16_t>(z)) != 0;
    };
    // The steps build on one another, and the expected values describe the state after all steps
    // so far. For example, "parent disabled" still expects focusable, because the step before it
    // set that and disabling a parent does not take it away.
    struct Schritt {
        const char* was;
        std::function<void()> tue;
        bool aktiv;
        bool fokussierbar;
    };
    const Schritt schritte[] = {
        {"at first", [] {}, true, false},
        {"made focusable", [&] { e->SetFocusable(true); }, true, true},
        {"parent disabled", [&] { oben->SetIsEnabled(false); }, false, true},
        {"parent enabled", [&] { oben->SetIsEnabled(true); }, true, true},
        {"moved under a disabled parent", [&] { oben->SetChild(nullptr); gesperrt->SetChild(e); }, false, true},
        {"moved back", [&] { gesperrt->SetChild(nullptr); oben->SetChild(e); }, true, true},
        {"itself disabled", [&] { e->SetIsEnabled(false); }, false, true},
        {"not focusable", [&] { e->SetFocusable(false); }, false, false},
    };
    for (const Schritt& s : schritte) {
        // Both bits are read after each step, so the next change always meets values that have
        // already been read once.
        s.tue();
        EXPECT_EQ(hat(AutomationZustand::Aktiv), s.aktiv) << s.was;
        EXPECT_EQ(hat(AutomationZustand::Fokussierbar), s.fokussierbar) << s.was;
    }
}

TEST(PeerBasis, declared_actions_give_generic_patterns_run_by_the_ausfuehrer)
{
    auto e = Neu<Element>();
    AutomationDaten& d = e->Automation();
    d.SetRolle(AutomationRolle::Schaltflaeche);
    d.SetAktionen(AutomationAktionen::Ausloesen | AutomationAktionen::AufZuklappen);
    AutomationPeer& p = UIElementAutomationPeer::CreatePeerForElement(e.get());
    EXPECT_EQ(p.Muster(PatternInterface::Invoke), nullptr) << "declared, but nobody carries it out";

    std::vector<AutomationAktionen> gerufen;
    // Set after the peer has already answered null for Invoke. The patterns must appear now, so
    // that first answer must not be kept.
    d.SetAusfuehrer([&](AutomationAktionen a) { gerufen.push_back(a); });
    d.SetZustand(AutomationZustand::Aufgeklappt);
    auto* auf = p.MusterAls<Provider::IExpandCollapseProvider>(PatternInterface::ExpandCollapse);
    ASSERT_NE(auf, nullptr);
    EXPECT_EQ(p.Muster(PatternInterface::Toggle), nullptr) << "not declared";
    EXPECT_EQ(p.Muster(PatternInterface::Value), nullptr);
    EXPECT_EQ(auf->ExpandCollapseState(), ExpandCollapseState::Expanded);
    // Expand and Collapse have a single action between them, AufZuklappen, which does not say the
    // direction. Passing on an Expand for an open element could close it, so the peer compares
    // with the declared state first.
    auf->Expand();
    EXPECT_TRUE(gerufen.empty()) << "already expanded";
    auf->Collapse();
    ASSERT_EQ(gerufen.size(), 1u);
    EXPECT_EQ(gerufen[0], AutomationAktionen::AufZuklappen);
    EXPECT_EQ(p.Muster(PatternInterface::Invoke), p.Muster(PatternInterface::ExpandCollapse)) << "one cached object";

    // The pointer is fetched while the action is offered and kept across the changes below. The
    // conditions therefore have to be tested at each call, not just when the pattern is handed
    // out.
    auto* ausloesen = p.MusterAls<Provider::IInvokeProvider>(PatternInterface::Invoke);
    e->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { ausloesen->Invoke(); }), "Auslösen ist nicht möglich: Das Element ist nicht aktiv.");
    e->SetIsEnabled(true);
    d.SetAktionen(AutomationAktionen::AufZuklappen);
    EXPECT_EQ(Fehler([&] { ausloesen->Invoke(); }), "Das Element bietet diese Aktion nicht mehr an.");
    // Still the one Collapse: neither refused Invoke reached the executor.
    EXPECT_EQ(gerufen.size(), 1u);
}

TEST(PeerBasis, a_held_peer_lets_go_with_its_element)
{
    auto e = Neu<Element>();
    AutomationPeer& p = UIElementAutomationPeer::CreatePeerForElement(e.get());
    // Refers to the element without keeping it alive. While the element lives, FuehreAus passes
    // its peer to the function and returns the function's result.
    const GehaltenerPeer gehalten(*e);
    EXPECT_EQ(gehalten.Id(), p.Id());
    EXPECT_EQ(gehalten.FuehreAus([](AutomationPeer& peer) { return peer.Id(); }), p.Id());
    // The element alone owns its peer: it goes with it, and nothing keeps either.
    std::weak_ptr<UIElement> schwach = e;
    // e is the last strong reference, so this destroys the element and its peer. The reference p
    // must not be used from here on.
    e.reset();
    EXPECT_TRUE(schwach.expired());
    EXPECT_FALSE(gehalten.Lebt());
    EXPECT_EQ(Fehler([&] { gehalten.FuehreAus([](AutomationPeer&) {}); }),
        "Das Element bietet diese Aktion nicht mehr an.");
}

TEST(PeerBasis, header_names_and_german_numbers)
{
    auto e = Neu<Element>();
    e->Automation().SetName("Kopf");
    // A string names itself and an element gives its automation name. A number or an empty object
    // gives an empty name, not a converted text.
    EXPECT_EQ(Listenhilfe::Kopfname(Objekt::Von(std::string("Betreff"))), "Betreff");
    EXPECT_EQ(Listenhilfe::Kopfname(Objekt(std::shared_ptr<UIElement>(e))), "Kopf");
    EXPECT_EQ(Listenhilfe::Kopfname(Objekt::Von(42)), "");
    EXPECT_EQ(Listenhilfe::Kopfname(Objekt()), "");

    // German style uses a decimal comma and no trailing zeros: -2.5 becomes "-2,5" and 100 stays
    // "100". The last product exceeds the range of a double and becomes infinity.
    const std::pair<double, const char*> zahlen[] = {{0, "0"}, {100, "100"}, {-2.5, "-2,5"}, {0.125, "0,125"},
        {1e300 * 1e10, "∞"}};
    for (const auto& [wert, text] : zahlen)
        EXPECT_EQ(Zahltext(wert), text) << wert;
}

}
}
