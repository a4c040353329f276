/*
 * Exercises the root of a window and what hangs on it: repeated layout passes, the list of live
 * roots, the insets that reach the content, overlays above the content, and keys that arrive at
 * the root. Cases that need a window wrap a small element tree in a TestFenster, draw a frame
 * where positions matter, then send input and look at the tree afterwards. Several overlay cases
 * share the Overlays fixture, whose entries belong to one owner element inside the content. Two
 * element classes misbehave on purpose, to reach the limit on layout passes and the refusal to
 * open an entry during a clear.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/Window.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/SichererBereich.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;

// Runs f and hands back the message of what it throws, so that a case can tell apart checks that
// throw the same type. An exception not derived from std::exception goes on to the caller.
template <typename F>
std::string FehlerText(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// An element whose arrange invalidates its own measure every time.
class Unruhig : public FrameworkElement {
    ZERANT_TYP(Unruhig, FrameworkElement)
    Unruhig() = default;
    // Goes up by one per arrange, so it equals the number of layout passes the manager ran over
    // this element.
    int Anordnungen = 0;

protected:
    Graphics::Size ArrangeOverride(double width, double height) override
    {
        ++Anordnungen;
        // Leaves the element invalid at the end of each pass, so the layout loop never finds a
        // settled tree and has to stop at its own limit.
        InvalidateMeasure();
        return {width, height};
    }
};

TEST(LayoutManager, gives_up_after_sixteen_passes_of_a_restless_tree)
{
    auto unruhig = Neu<Unruhig>();
    auto wurzel = Neu<Fensterwurzel>(unruhig);
    // False reports that the tree was still invalid when the manager gave up; the quiet tree below
    // settles and gives true.
    EXPECT_FALSE(LayoutManager::Aktualisiere(wurzel.get(), 100, 50));
    EXPECT_EQ(unruhig->Anordnungen, 16);
    auto ruhig = Neu<Fensterwurzel>(NeueFlaeche("a", 0, 0, 10, 10));
    EXPECT_TRUE(LayoutManager::Aktualisiere(ruhig.get(), 100, 50));
    EXPECT_THROW(LayoutManager::Aktualisiere(nullptr, 1, 1), ArgumentNullException);
}

TEST(Fensterwurzel, construction_checks_and_the_list_of_roots)
{
    EXPECT_THROW(Neu<Fensterwurzel>(nullptr), ArgumentNullException);
    auto inhalt = NeueFlaeche("a", 0, 0, 10, 10);
    // While this manager lives, it claims the element as its root, so a window root for the same
    // element must be refused. The reset below ends the claim.
    auto verwaltung = std::make_shared<EingabeVerwaltung>(inhalt);
    EXPECT_EQ(FehlerText([&] { Neu<Fensterwurzel>(inhalt); }), "Der Inhalt ist schon die Wurzel einer Eingabeverwaltung.");
    verwaltung.reset();

    // Watches the root without owning it. The strong references, the one in the copied list
    // included, end with the inner block, so an expired pointer shows that the global list does
    // not keep roots alive.
    std::weak_ptr<Fensterwurzel> schwach;
    {
        auto wurzel = Neu<Fensterwurzel>(NeueFlaeche("b", 0, 0, 10, 10));
        schwach = wurzel;
        const auto alle = Fensterwurzel::Alle();
        EXPECT_NE(std::find(alle.begin(), alle.end(), wurzel), alle.end());
        // The content is child 0 and the overlay layer is child 1, also when no overlay is open.
        EXPECT_EQ(wurzel->VisualChildrenCount(), 2);
        EXPECT_EQ(wurzel->GetVisualChild(1), &wurzel->Ebene());
    }
    EXPECT_TRUE(schwach.expired());
    // A root that has died must not leave an empty entry behind in the list.
    for (const auto& w : Fensterwurzel::Alle())
        EXPECT_NE(w.get(), nullptr);
}

TEST(SichererBereich, cleans_and_splits_insets_by_the_content_settings)
{
    // NaN and negative insets become 0, and 200000 is cut to the upper limit of 100000; 12 is
    // within the range and stays.
    const Thickness t = SichererBereich::Saubere(NAN, -3, 200000, 12);
    EXPECT_EQ(t, (Thickness{0, 0, 100000, 12}));
    EXPECT_THROW(SichererBereich::GetRandZuRand(nullptr), ArgumentNullException);

    // One row per way to share out the insets. The bottom is where they differ: in the first row
    // the content ends above the keyboard, 400 - 20 - 200 = 180 high. In the third it keeps clear
    // of the system's 10 only and is told about the remaining 200 - 10 = 190. Edge to edge it
    // fills all 400 and is told 20 and 200.
    struct Fall {
        const char* name;
        bool randZuRand;
        TastaturAnpassung modus;
        Thickness rand;    // where the content is arranged
        Thickness eigen;   // what it still has to keep clear itself
    };
    // System insets (0, 20, 0, 10), keyboard bottom 200, window 300 x 400.
    const Fall faelle[] = {
        {"Tastatur rückt ein", false, TastaturAnpassung::Einruecken, {0, 20, 0, 200}, {0, 0, 0, 0}},
        {"Tastatur ignoriert", false, TastaturAnpassung::Ignorieren, {0, 20, 0, 10}, {0, 0, 0, 0}},
        {"Tastatur an den Inhalt", false, TastaturAnpassung::Verschieben, {0, 20, 0, 10}, {0, 0, 0, 190}},
        {"Rand zu Rand", true, TastaturAnpassung::Verschieben, {0, 0, 0, 0}, {0, 20, 0, 200}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto inhalt = NeueFlaeche("inhalt", 0, 0, 0, 0);
        // NeueFlaeche aligns to the top left, which would leave this element of size 0 x 0 at
        // height 0. Stretched, its render height shows the space that the insets leave.
        inhalt->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        inhalt->SetVerticalAlignment(VerticalAlignment::Stretch);
        inhalt->SetValue(SichererBereich::RandZuRandProperty(), f.randZuRand);
        inhalt->SetValue(SichererBereich::TastaturAnpassungProperty(), f.modus);
        TestFenster fenster(inhalt, 300, 400);
        fenster.Wurzel().SetzeEinzuege(0, 20, 0, 10, 0, 0, 0, 200);
        // The new insets take effect on layout, so the frame has to come before the checks of
        // position and height.
        fenster.Bild();
        EXPECT_EQ(inhalt->LayoutY(), f.rand.Top);
        EXPECT_EQ(inhalt->RenderHeight(), 400 - f.rand.Top - f.rand.Bottom);
        EXPECT_EQ(SichererBereich::GetEinzuege(inhalt.get()), f.eigen);
    }
    // The setter itself refuses a number that names no mode, so no bad value waits for the next
    // layout.
    EXPECT_THROW(NeueFlaeche("x", 0, 0, 0, 0)->SetValue(SichererBereich::TastaturAnpassungProperty(),
                     static_cast<TastaturAnpassung>(3)),
        ArgumentException);
}

// A root content with one owner element and a list of open entries.
struct Overlays {
    // Order matters in this struct: members are initialised as they are declared, and the window's
    // initialiser calls Vorbereitet, which needs both elements to exist already.
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100, {255, 255, 255, 255});
    std::shared_ptr<Flaeche> besitzer = NeueFlaeche("besitzer", 10, 10, 40, 20, {255, 0, 0, 255});
    TestFenster fenster{Vorbereitet(), 200, 100};

    std::shared_ptr<Flaeche> Vorbereitet()
    {
        inhalt->Fuege(besitzer);
        return inhalt;
    }
    // Makes an entry for the shared owner without opening it. With leicht false, Escape and the
    // back request pass it over.
    std::shared_ptr<OverlayEintrag> Eintrag(bool leicht = true)
    {
        auto e = Neu<OverlayEintrag>(besitzer);
        e->LeichtesSchliessen = leicht;
        return e;
    }
    OverlayEbene& Ebene() { return fenster.Wurzel().Ebene(); }
};

TEST(OverlayEbene, open_and_close_checks)
{
    Overlays o;
    EXPECT_THROW(Neu<OverlayEintrag>(nullptr), ArgumentNullException);
    EXPECT_THROW(o.Ebene().Oeffne(nullptr), ArgumentNullException);
    std::vector<std::shared_ptr<OverlayEintrag>> offen;
    for (int i = 0; i < OverlayEbene::kMaxOffen; ++i) {
        offen.push_back(o.Eintrag());
        o.Ebene().Oeffne(offen.back());
    }
    EXPECT_EQ(o.besitzer->OffeneOverlays().size(), 256u);
    // The layer is full at this point, so one further entry is refused. The next check shows the
    // order of the tests: an entry that is already open gets its own message, although the limit
    // is reached as well.
    EXPECT_EQ(FehlerText([&] { o.Ebene().Oeffne(o.Eintrag()); }), "Mehr als 256 Overlays sind gleichzeitig offen.");
    EXPECT_EQ(FehlerText([&] { o.Ebene().Oeffne(offen[3]); }), "Der Eintrag ist schon offen.");
    // Closing one entry makes room for exactly one new one, which brings the layer back to 256.
    o.Ebene().Schliesse(offen[0].get());
    EXPECT_NO_THROW(o.Ebene().Oeffne(o.Eintrag()));

    // This owner was never attached to the window. The layer is full again, yet the message is
    // about the owner, so that check also comes before the limit.
    auto fremd = Neu<OverlayEintrag>(NeueFlaeche("fremd", 0, 0, 1, 1));
    EXPECT_EQ(FehlerText([&] { o.Ebene().Oeffne(fremd); }), "Der Besitzer hängt nicht in diesem Fenster.");

    // Clearing has to empty both sides: the children of the layer and the list that the owner
    // keeps of its open entries.
    o.Ebene().SchliesseAlle();
    EXPECT_EQ(o.Ebene().VisualChildrenCount(), 0);
    EXPECT_TRUE(o.besitzer->OffeneOverlays().empty());
}

// An entry that tries to open another one while the layer is cleared.
class Hartnaeckig : public OverlayEintrag {
    ZERANT_TYP(Hartnaeckig, OverlayEintrag)
    using OverlayEintrag::OverlayEintrag;
    // Keeps the message of the refused attempt, since the exception is caught inside the callback
    // and does not reach the test.
    std::string Fehler;
    void OnBesitzerVerloren() override
    {
        // Runs before the base class does its part, while this entry still belongs to a layer that
        // Von can find. The refusal is caught here, so the clearing carries on.
        Fehler = FehlerText([&] { OverlayEbene::Von(this)->Oeffne(Neu<OverlayEintrag>(
            std::static_pointer_cast<UIElement>(Besitzer()->shared_from_this()))); });
        OverlayEintrag::OnBesitzerVerloren();
    }
};

TEST(OverlayEbene, opening_while_clearing_fails_and_removing_the_owner_closes)
{
    Overlays o;
    auto h = Neu<Hartnaeckig>(o.besitzer);
    o.Ebene().Oeffne(h);
    o.Ebene().SchliesseAlle();
    EXPECT_EQ(h->Fehler, "Die Ebene wird gerade geleert.");

    auto e = o.Eintrag();
    o.Ebene().Oeffne(e);
    // Nobody closes the entry by hand: taking its owner out of the tree is enough to take the
    // entry out of the layer.
    o.inhalt->Nimm(o.besitzer.get());
    EXPECT_EQ(e->VisualParent(), nullptr);
}

TEST(OverlayEbene, escape_and_back_close_the_topmost_light_dismiss_entry)
{
    Overlays o;
    auto unten = o.Eintrag();
    auto oben = o.Eintrag();
    auto fest = o.Eintrag(false);
    o.Ebene().Oeffne(unten);
    o.Ebene().Oeffne(oben);
    // Opened last, so it lies on top, but it is not open to light dismissal. Escape must skip it
    // and close the one below.
    o.Ebene().Oeffne(fest);
    // Escape with a modifier is not a request to close: it stays unhandled and all three entries
    // remain.
    EXPECT_FALSE(o.fenster.Taste(Key::Escape, ModifierKeys::Control));
    EXPECT_EQ(o.Ebene().VisualChildrenCount(), 3);
    EXPECT_TRUE(o.fenster.Taste(Key::Escape));
    EXPECT_EQ(oben->VisualParent(), nullptr);
    EXPECT_EQ(unten->VisualParent(), &o.Ebene());

    // The back request follows the same rule as Escape and closes the next light-dismiss entry,
    // which is now the lowest one.
    EingabeEreignis zurueck;
    zurueck.Art = EingabeArt::Zurueck;
    EXPECT_TRUE(o.fenster.Sende(zurueck));
    EXPECT_EQ(unten->VisualParent(), nullptr);
    // Unhandled, the back request asks the window to close; it stays here.
    o.fenster.Fenster().SchliessenAngefragt().Add([](SchliessenArgs& a) { a.Cancel = true; });
    // Only the fixed entry is left, so nothing takes the request and it goes on to the window,
    // which counts it once.
    EXPECT_FALSE(o.fenster.Sende(zurueck));
    EXPECT_EQ(o.fenster.Fenster().Aufrufe().ZurueckUnbehandelt, 1);
    EXPECT_EQ(fest->VisualParent(), &o.Ebene());
}

TEST(OverlayEintrag, a_press_in_the_pass_through_goes_below_one_outside_closes)
{
    Overlays o;
    Protokoll p;
    p.Hoere(*o.besitzer, UIElement::PointerPressedEvent());
    auto e = o.Eintrag();
    // Presses within the owner, 10 to 50 across and 10 to 30 down, now go through to the content
    // below the entry.
    e->SetDurchlass(o.besitzer);
    int verlangt = 0;
    e->SchliessenVerlangt = [&](OverlayEintrag&) { ++verlangt; };
    o.Ebene().Oeffne(e);
    // Hit testing needs arranged elements, so a frame comes before the first press.
    o.fenster.Bild();
    o.fenster.Druecke(20, 15);
    o.fenster.LasseLos(20, 15);
    EXPECT_EQ(p.Nimm(), "PointerPressed:besitzer");
    EXPECT_EQ(verlangt, 0);
    // The point (150, 80) lies outside the pass-through. The entry takes the press itself, hence
    // true, and asks to be closed.
    EXPECT_TRUE(o.fenster.Druecke(150, 80));
    EXPECT_EQ(verlangt, 1);
    EXPECT_EQ(p.Nimm(), "");
}

TEST(OverlayEintrag, routes_inherits_and_looks_up_resources_through_its_owner)
{
    Overlays o;
    static const RessourcenSchluessel<int> schluessel("Fenster.Test");
    o.besitzer->Resources()->Setze(schluessel, 7);
    auto popup = Neu<Popup>();
    o.besitzer->Fuege(popup);
    auto kind = NeueFlaeche("imPopup", 0, 0, 10, 10);
    popup->SetChild(kind);
    // The name is found while the popup is still closed, so the search reaches the child through
    // the popup and does not need an open entry.
    EXPECT_EQ(o.inhalt->FindName("imPopup"), kind.get());
    popup->SetIsOpen(true);
    int wert = 0;
    // The child has no such resource of its own. The lookup climbs from the overlay to the popup
    // and on to the owner, where the 7 is stored.
    EXPECT_TRUE(kind->TryFindResource(schluessel, wert));
    EXPECT_EQ(wert, 7);
    // Set while the popup is open, to show that a later change of the owner's direction also
    // reaches the overlay.
    o.besitzer->SetFlowDirection(FlowDirection::RightToLeft);
    EXPECT_EQ(kind->FlowDirection(), FlowDirection::RightToLeft);
    EXPECT_EQ(popup->Eintrag()->RoutenEltern(), popup.get());
    popup->SetIsOpen(false);
    EXPECT_EQ(popup->Eintrag(), nullptr);
}

// The overlay goldens: a red child of 60 x 20 with a dark mark at its start,
// asked for at x = 170 in a 200 x 100 window: clamped to end at the edge; in
// a right-to-left window at the same place on screen, drawn mirrored (the
// mark at its right end), like its owner.
void OverlayGolden(FlowDirection richtung, const char* name)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100, {255, 230, 230, 230});
    auto besitzer = NeueFlaeche("besitzer", 0, 0, 50, 30, {255, 0, 0, 255});
    inhalt->Fuege(besitzer);
    inhalt->SetFlowDirection(richtung);
    TestFenster fenster(inhalt, 200, 100);
    auto e = Neu<OverlayEintrag>(besitzer);
    e->GewuenschtX = 170;
    e->GewuenschtY = 40;
    auto kind = NeueFlaeche("kind", 0, 0, 60, 20, {255, 255, 0, 0});
    kind->Fuege(NeueFlaeche("marke", 0, 0, 10, 20, {255, 60, 0, 0}));
    e->SetChild(kind);
    fenster.Wurzel().Ebene().Oeffne(e);
    fenster.Bild();
    // The wish would end at 170 + 60 = 230, so the child moves back to 200 - 60 = 140. Right to
    // left, the same place has the layout coordinate 0: mirrored in a width of 200, 0 to 60 shows
    // at 140 to 200.
    EXPECT_EQ(kind->LayoutX(), richtung == FlowDirection::LeftToRight ? 140 : 0);
    fenster.PruefeGolden(name);
}

TEST(OverlayEintrag, golden_placement_clamped_at_the_right_edge)
{
    OverlayGolden(FlowDirection::LeftToRight, "overlay_geklemmt");
}

TEST(OverlayEintrag, golden_placement_mirrored_right_to_left)
{
    OverlayGolden(FlowDirection::RightToLeft, "overlay_gespiegelt");
}

TEST(Fensterwurzel, enter_at_the_root_clicks_the_default_button_of_a_window_content)
{
    auto fenster = Neu<Window>();
    auto knopf = Neu<Button>();
    knopf->SetIsDefault(true);
    fenster->SetContent(Objekt(knopf));
    int klicks = 0;
    knopf->AddHandler(ButtonBase::ClickEvent(), [&](UIElement&, RoutedEventArgs&) { ++klicks; });
    TestFenster t(fenster, 50, 50);
    t.Bild();
    // With nothing focused, the button cannot get the key through focus. The click below must come
    // from the handling at the root.
    ASSERT_EQ(t.Eingabe().FocusedElement(), nullptr);
    EXPECT_TRUE(t.Taste(Key::Enter));
    EXPECT_EQ(klicks, 1);
    // Another key, or Enter with a modifier, is not the window's.
    EXPECT_FALSE(t.Taste(Key::A));
    EXPECT_FALSE(t.Taste(Key::Enter, ModifierKeys::Control));
    EXPECT_EQ(klicks, 1);
}

}
}
