/*
 * Shows badges in a test window and checks them by position, visual parent and single pixels; the
 * last test covers the accessibility texts of notifications. A scene is built, placed in a window
 * and drawn with Bild, and only then are coordinates and colours read. The badge hangs in a layer
 * of the window rather than in its owner, so the tests follow what must keep the two together:
 * position, visibility, replacement and removal.
 */
#include "ui/controls/items/Badge.h"
#include "ui/controls/items/NotificationCard.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// Pixels hold alpha in the top byte, then red, green and blue.
constexpr std::uint32_t kRot = 0xffff0000u;

std::shared_ptr<const Graphics::Brush> Farbe(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, r, g, b});
}

std::shared_ptr<Border> Flaeche(double breite, double hoehe, std::shared_ptr<const Graphics::Brush> farbe)
{
    auto b = Neu<Border>();
    b->SetWidth(breite);
    b->SetHeight(hoehe);
    b->SetBackground(std::move(farbe));
    return b;
}

// A window 240 wide: a clipping box of 60 × 40 at (left, 30) whose top-right
// corner holds the badged element of 30 × 20.
struct Szene {
    // With links = 40 the box covers x 40 to 100 and y 30 to 70, the badged element x 70 to 100
    // and y 30 to 50. The corner the badge sits on is therefore (100, 30).
    std::shared_ptr<Border> wurzel = Neu<Border>();
    std::shared_ptr<Border> huelle = Flaeche(60, 40, Farbe(128, 128, 128));
    std::shared_ptr<Border> besitzer = Flaeche(30, 20, Farbe(0, 0, 255));
    std::shared_ptr<Border> marke = Flaeche(10, 10, Farbe(255, 0, 0));

    explicit Szene(double links)
    {
        wurzel->SetBackground(Farbe(255, 255, 255));
        wurzel->SetPadding(Thickness{links, 30, 0, 0});
        huelle->SetHorizontalAlignment(HorizontalAlignment::Left);
        huelle->SetVerticalAlignment(VerticalAlignment::Top);
        // Without clipping, a badge drawn as part of the box would pass the pixel tests as well.
        huelle->SetClipToBounds(true);
        besitzer->SetHorizontalAlignment(HorizontalAlignment::Right);
        besitzer->SetVerticalAlignment(VerticalAlignment::Top);
        huelle->SetChild(besitzer);
        wurzel->SetChild(huelle);
    }
};

std::uint32_t Punkt(const TestFenster& f, int x, int y)
{
    // Rows lie one after another; x and y must be inside the window, as nothing here tests them.
    return f.Flaeche().Pixel()[static_cast<std::size_t>(y * f.Flaeche().Breite() + x)];
}

Graphics::Point LinksOben(const UIElement& e)
{
    // Gives the element's own origin in root coordinates, whatever its parents are.
    return e.LokalZuWurzel().Transform(0, 0);
}

TEST(BadgeTest, AufDerEckeUeberDemBeschneidendenElternteil)
{
    Szene s(40);
    // Set before the element lies in a window: the first arrange there opens it.
    Badge::SetInhalt(*s.besitzer, s.marke);
    EXPECT_EQ(Badge::GetBadgeEintrag(*s.besitzer), nullptr);
    EXPECT_EQ(s.marke->VisualParent(), nullptr);

    TestFenster fenster(s.wurzel, 240, 100);
    fenster.Bild();
    const auto eintrag = Badge::GetBadgeEintrag(*s.besitzer);
    ASSERT_NE(eintrag, nullptr);
    // As a child of the layer, the badge has no clipping box among its ancestors.
    EXPECT_EQ(eintrag->VisualParent(), &fenster.Wurzel().Ebene());
    EXPECT_EQ(eintrag->Child(), s.marke.get());
    EXPECT_EQ(eintrag->Besitzer(), s.besitzer.get());
    // The 10 × 10 badge is centred on the corner (100, 30), hence 5 less in each direction.
    EXPECT_EQ(LinksOben(*s.marke), (Graphics::Point{95, 25}));
    EXPECT_EQ(Punkt(fenster, 103, 26), kRot) << "outside the clipping box";
    EXPECT_EQ(Punkt(fenster, 97, 33), kRot) << "over the element";
    // Three pixels left of the badge, where the element's blue must still show.
    EXPECT_EQ(Punkt(fenster, 92, 33), 0xff0000ffu);

    // A press on the badge reaches the element beneath it.
    int gedrueckt = 0;
    s.besitzer->AddHandler<PointerEventArgs>(
        UIElement::PointerPressedEvent(), [&gedrueckt](UIElement&, PointerEventArgs&) { ++gedrueckt; });
    fenster.Druecke(97, 33);
    fenster.LasseLos(97, 33);
    EXPECT_EQ(gedrueckt, 1);

    // Hidden with the element or any ancestor, shown again with it.
    for (UIElement* e : {static_cast<UIElement*>(s.huelle.get()), static_cast<UIElement*>(s.besitzer.get())}) {
        // Both ways of hiding are tried on the ancestor and on the element itself; the entry
        // becomes Hidden in each case, even for Collapsed.
        for (Visibility weg : {Visibility::Collapsed, Visibility::Hidden}) {
            SCOPED_TRACE(static_cast<int>(weg));
            e->SetVisibility(weg);
            fenster.Bild();
            EXPECT_EQ(eintrag->Visibility(), Visibility::Hidden);
            EXPECT_NE(Punkt(fenster, 103, 26), kRot);
            // Restored inside the loop, so that each combination starts from a visible badge.
            e->SetVisibility(Visibility::Visible);
            fenster.Bild();
            EXPECT_EQ(eintrag->Visibility(), Visibility::Visible);
            EXPECT_EQ(Punkt(fenster, 103, 26), kRot);
        }
    }
}

TEST(BadgeTest, ErsetztUndGeloescht)
{
    Szene s(40);
    TestFenster fenster(s.wurzel, 240, 100);
    fenster.Bild();
    Badge::SetInhalt(*s.besitzer, s.marke);
    const auto alt = Badge::GetBadgeEintrag(*s.besitzer);
    // No drawing happens between setting the content and this check.
    EXPECT_EQ(alt->VisualParent(), &fenster.Wurzel().Ebene()) << "opened at once inside a window";

    auto zweite = Flaeche(16, 8, Farbe(0, 255, 0));
    Badge::SetInhalt(*s.besitzer, zweite);
    const auto neu = Badge::GetBadgeEintrag(*s.besitzer);
    // New content gets a new entry; the old one must give up both its place in the layer and its
    // child.
    EXPECT_NE(neu, alt);
    EXPECT_EQ(alt->VisualParent(), nullptr);
    EXPECT_EQ(alt->Child(), nullptr);
    EXPECT_EQ(s.marke->VisualParent(), nullptr);
    EXPECT_EQ(fenster.Wurzel().Ebene().VisualChildrenCount(), 1);
    fenster.Bild();
    // A 16 × 8 badge centred on (100, 30) starts at (100 - 8, 30 - 4).
    EXPECT_EQ(LinksOben(*zweite), (Graphics::Point{92, 26}));
    EXPECT_EQ(Punkt(fenster, 103, 26), 0xff00ff00u);

    Badge::SetInhalt(*s.besitzer, nullptr);
    EXPECT_EQ(Badge::GetBadgeEintrag(*s.besitzer), nullptr);
    EXPECT_EQ(fenster.Wurzel().Ebene().VisualChildrenCount(), 0);
    fenster.Bild();
    EXPECT_NE(Punkt(fenster, 103, 26), 0xff00ff00u);
}

TEST(BadgeTest, AmRechtenRandUndVonRechtsNachLinks)
{
    {
        SCOPED_TRACE("pushed back inside at the right edge");
        Szene s(180);
        Badge::SetInhalt(*s.besitzer, s.marke);
        TestFenster fenster(s.wurzel, 240, 100);
        fenster.Bild();
        // The corner lies at x = 240, so centring would give 235 to 245. Moving it 5 to the left
        // keeps the whole badge in the window; the vertical position is unaffected.
        EXPECT_EQ(LinksOben(*s.marke), (Graphics::Point{230, 25}));
        EXPECT_EQ(Punkt(fenster, 239, 26), kRot);
    }
    {
        SCOPED_TRACE("right to left: on the corner as drawn");
        Szene s(40);
        s.wurzel->SetFlowDirection(FlowDirection::RightToLeft);
        Badge::SetInhalt(*s.besitzer, s.marke);
        TestFenster fenster(s.wurzel, 240, 100);
        fenster.Bild();
        // The element is drawn at 140 to 170; its own top-right corner is
        // its left one on the screen.
        EXPECT_EQ(Punkt(fenster, 147, 33), 0xff0000ffu);
        // The badge covers x 135 to 145 around the corner at 140. The points lie on both sides of
        // that corner, and the last check makes sure nothing is left at the place used for left to
        // right.
        EXPECT_EQ(Punkt(fenster, 142, 33), kRot);
        EXPECT_EQ(Punkt(fenster, 138, 33), kRot);
        EXPECT_EQ(Punkt(fenster, 137, 26), kRot);
        EXPECT_EQ(Punkt(fenster, 144, 34), kRot);
        EXPECT_NE(Punkt(fenster, 97, 33), kRot);
    }
}

TEST(BadgeTest, VerlaesstDasFensterUndWirdFreigegeben)
{
    // Weak pointers declared outside the block, so they can tell afterwards whether the elements
    // are gone.
    std::weak_ptr<UIElement> gezeigt, nieGezeigt;
    {
        Szene s(40);
        Badge::SetInhalt(*s.besitzer, s.marke);
        TestFenster fenster(s.wurzel, 240, 100);
        fenster.Bild();
        // The scene still holds the box and the element; they only leave the window.
        s.wurzel->SetChild(nullptr);
        fenster.Bild();
        EXPECT_EQ(Badge::GetBadgeEintrag(*s.besitzer), nullptr) << "closed with its owner's subtree";
        EXPECT_NE(Punkt(fenster, 103, 26), kRot);
        s.wurzel->SetChild(s.huelle);
        fenster.Bild();
        EXPECT_EQ(Punkt(fenster, 103, 26), kRot) << "back on the next arrange in the window";
        gezeigt = s.besitzer;

        // This element never enters a window, so its badge content is set but never opened.
        auto allein = Flaeche(10, 10, nullptr);
        Badge::SetInhalt(*allein, Flaeche(4, 4, nullptr));
        nieGezeigt = allein;
    }
    // Expiry after the block shows that owner, content and entry do not keep each other alive
    // through a cycle of shared pointers.
    EXPECT_TRUE(gezeigt.expired());
    EXPECT_TRUE(nieGezeigt.expired());
}

TEST(NotificationTest, TexteUndArtErreichenDieBarrierefreiheit)
{
    auto karte = Neu<NotificationCard>();
    EXPECT_EQ(karte->Title(), "");
    EXPECT_EQ(karte->NotificationType(), NotificationType::Information);
    EXPECT_EQ(karte->Automation().LiveSetting(), AutomationLiveSetting::Polite);
    karte->SetTitle("Gesendet");
    karte->SetMessage("Die Nachricht ist unterwegs.");
    EXPECT_EQ(karte->Automation().Name(), "Gesendet");
    EXPECT_EQ(karte->Automation().HelpText(), "Die Nachricht ist unterwegs.");
    karte->SetTitle("");
    // An emptied title must empty the name too, not leave the former text behind.
    EXPECT_EQ(karte->Automation().Name(), "");
    struct Fall {
        NotificationType art;
        AutomationLiveSetting ansage;
    };
    // Only the error is announced assertively; going on to Warning also shows that the setting
    // returns to Polite.
    for (const Fall f : {Fall{NotificationType::Error, AutomationLiveSetting::Assertive},
             Fall{NotificationType::Warning, AutomationLiveSetting::Polite},
             Fall{NotificationType::Success, AutomationLiveSetting::Polite}}) {
        karte->SetNotificationType(f.art);
        EXPECT_EQ(karte->Automation().LiveSetting(), f.ansage);
    }
    EXPECT_THROW(karte->SetNotificationType(static_cast<NotificationType>(4)), ArgumentException);

    auto leiste = Neu<Snackbar>();
    leiste->SetMessage("Gelöscht");
    leiste->SetActionText("Rückgängig");
    // The snackbar takes its name from the message, while the card uses the title and gives the
    // message as help text.
    EXPECT_EQ(leiste->Automation().Name(), "Gelöscht");
    EXPECT_EQ(leiste->ActionText(), "Rückgängig");
}

}
}
