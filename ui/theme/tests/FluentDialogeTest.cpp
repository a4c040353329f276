// The Fluent message card shown for real by MessageBox.ZeigeAsync: its
// buttons, the accent default, the icon's name, the answers to keys and a
// click sent as input records; and the card's theme switches.

#include "ui/controls/basic/Aufgabenkarte.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Knopfreihe.h"
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"
#include "ui/theme/tests/Galerie.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace Zerant::UI::Test {
namespace {

using R = MessageBoxResult;
using Pinsel = std::shared_ptr<const Graphics::Brush>;
using F = ThemeFarben;
using M = ThemeMasse;

// Also false when the control has no context, so a negative answer alone does not tell a missing
// part from a card that has no template parts at all.
bool HatTeil(const Control& c, std::string_view name)
{
    return c.Kontext() != nullptr && c.Kontext()->FindeTeil(name) != nullptr;
}

// Expected colours are looked up in the light theme by key, so the tests follow a change of the
// palette table instead of repeating its numbers.
std::optional<Graphics::Color> Hell(const RessourcenSchluessel<Pinsel>& k)
{
    return Palette(*Fluent::Hell(), k);
}

// Takes the awaitable by value, so that it lives in this coroutine's frame while waiting. The
// optional is only pointed to and must outlive the wait; it stays empty until an answer arrives,
// which lets a test tell "no answer" from any result.
asio::awaitable<void> Nimm(asio::awaitable<R> antwort, std::optional<R>* ergebnis)
{
    *ergebnis = co_await std::move(antwort);
}

// Members are public because the click case calls Knoepfe through a FluentMeldung reference, which
// protected access would not allow from the class TEST_F derives.
class FluentMeldung : public ::testing::Test {
public:
    // Repeats until a pass finds no work, since handled work may post more. The limit of 100
    // passes keeps work that posts itself again and again from hanging the test.
    void Turns()
    {
        for (int i = 0; i < 100 && m_dispatcher->Abarbeiten() > 0; ++i) {
        }
    }

    // Asks on the owner's host; the box's window under an observer.
    std::unique_ptr<TestFenster> Frage(std::optional<R>& ergebnis, MessageBoxButton knoepfe, R standard)
    {
        // Spawning detached returns without an answer. The turns that follow carry the coroutine
        // to the point where it waits for the user, and by then the box has to be among the
        // owner's windows.
        asio::co_spawn(DispatcherExecutor(*m_dispatcher),
            Nimm(MessageBox::ZeigeAsync(m_besitzer, "Die Nachricht ist noch nicht gesendet.", "Entwurf",
                     knoepfe, MessageBoxImage::Question, standard),
                &ergebnis),
            asio::detached);
        Turns();
        const auto besessen = m_besitzer->OwnedWindows();
        EXPECT_FALSE(besessen.empty());
        // The last owned window is taken for the box, so no other window may be opened on the
        // owner in between. m_box is replaced with each question, and Knoepfe then reads the
        // newest one.
        m_box = std::static_pointer_cast<Meldungsfenster>(besessen.back());
        auto fenster = std::make_unique<TestFenster>(std::static_pointer_cast<Window>(m_box));
        fenster->Bild(0);
        return fenster;
    }

    // Reads the buttons from the card's footer in child order, so it needs a Frage before it. Each
    // child is cast to Button unchecked; a panel with other children would need a different walk.
    std::vector<std::shared_ptr<Button>> Knoepfe() const
    {
        std::vector<std::shared_ptr<Button>> v;
        const auto fuss = Teil<Border>(*m_box->Karte(), "PART_Fuss");
        auto& reihe = static_cast<Knopfreihe&>(*fuss->Child());
        for (std::int32_t i = 0; i < reihe.Children().Count(); ++i)
            v.push_back(std::static_pointer_cast<Button>(reihe.Children().Item(i).shared_from_this()));
        return v;
    }

    // Declared first, so it exists before the windows are made and is destroyed after them.
    std::shared_ptr<Dispatcher> m_dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Window> m_besitzer = [] {
        auto w = Neu<Window>();
        w->SetTitle("Posteingang");
        w->SetWidth(600);
        w->SetHeight(400);
        return w;
    }();
    // Built from m_besitzer, so it must stay declared below it. It keeps the owner in a test
    // window for the whole test, before a box is asked for.
    TestFenster m_haupt{m_besitzer};
    std::shared_ptr<Meldungsfenster> m_box;

    // The order matters: closing the owner may leave work behind, the turns run it, and only then
    // is the dispatcher disposed.
    void TearDown() override
    {
        m_besitzer->Close();
        Turns();
        m_dispatcher->Dispose();
    }
};

// The default is No, which is neither the first button nor the cancel button, so a card that
// simply marked one of those as default would fail.
TEST_F(FluentMeldung, the_box_shows_its_buttons_the_accent_default_and_a_named_icon)
{
    std::optional<R> ergebnis;
    const auto fenster = Frage(ergebnis, MessageBoxButton::YesNoCancel, R::No);
    const auto& karte = *m_box->Karte();
    EXPECT_EQ(karte.Template(), FluentVorlagen::Meldungsvorlage());

    const auto knoepfe = Knoepfe();
    const auto folge = karte.SichtbareFolge();
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(knoepfe.size(), folge.size());
    for (std::size_t i = 0; i < folge.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(knoepfe[i]->Content().Als<std::string>(), nullptr);
        EXPECT_EQ(*knoepfe[i]->Content().Als<std::string>(), Meldungskarte::Beschriftung(folge[i]));
        // True for i = 1 only, as the order is Yes, No, Cancel. The comparisons below work both
        // ways: No must have the accent style and colour, and the other two must not.
        const bool standard = folge[i] == R::No;
        EXPECT_EQ(knoepfe[i]->IsDefault(), standard);
        EXPECT_EQ(knoepfe[i]->IsCancel(), folge[i] == R::Cancel);
        // Only the default button is an accent button, drawn in the accent colour.
        EXPECT_EQ(knoepfe[i]->Style() == FluentVorlagen::Akzentstil(), standard);
        const auto flaeche = Teil<Border>(*knoepfe[i], "PART_Flaeche");
        EXPECT_EQ(Farbe(flaeche->Background()) == Hell(F::Akzent()), standard);
    }
    EXPECT_EQ(karte.Standardknopf(), knoepfe[1]);

    ASSERT_TRUE(HatTeil(karte, "PART_Symbol"));
    const auto symbol = Teil<PathIcon>(karte, "PART_Symbol");
    EXPECT_EQ(symbol->Data(), Symbole::FrageSymbol());
    EXPECT_EQ(symbol->Automation().Rolle(), AutomationRolle::Bild);
    // The expected name comes from the text table and not from a literal, so new wording does not
    // break the test, but renumbering the entries would.
    EXPECT_EQ(symbol->Automation().Name(), Standardtexte::Text(static_cast<Standardtext>(17)));
    EXPECT_EQ(Farbe(symbol->GetValue(TextElement::ForegroundProperty())), Hell(F::SymbolFrage()));
    // Without "Theme.DialogTitelImInhalt" the caption is the window's title only.
    EXPECT_EQ(Teil<UIElement>(karte, "PART_Titel")->Visibility(), Visibility::Collapsed);
    // No DialogAbstand is set here, so these are the values the theme itself leads to; the card
    // test below sets its own and expects others.
    EXPECT_EQ(Teil<Border>(karte, "PART_Fuss")->Padding(), (Thickness{24, 12, 24, 12}));
}

TEST_F(FluentMeldung, enter_escape_and_a_click_answer)
{
    struct Fall {
        const char* name;
        std::function<void(TestFenster&, FluentMeldung&)> tue;
        R ergebnis;
    };
    const Fall faelle[] = {
        {"Enter takes the default", [](TestFenster& f, FluentMeldung&) { f.Taste(Key::Enter); }, R::No},
        {"Escape cancels", [](TestFenster& f, FluentMeldung&) { f.Taste(Key::Escape); }, R::Cancel},
        {"a click on Ja",
            [](TestFenster& f, FluentMeldung& t) {
                // Index 0 is Yes in the order Yes, No, Cancel. The button is looked up when the
                // case runs, because each case has a box of its own.
                const auto ja = t.Knoepfe()[0];
                // Half the width and height is the button's centre in its own coordinates; a
                // button of 80 by 32 gives (40, 16), which the transform turns into the window
                // position the input needs.
                const Graphics::Point p = ja->LokalZuWurzel().Transform(ja->RenderWidth() / 2, ja->RenderHeight() / 2);
                f.Bewege(p.X, p.Y);
                f.Druecke(p.X, p.Y);
                f.LasseLos(p.X, p.Y);
            },
            R::Yes},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // New for each case, so an earlier answer cannot satisfy a later one. It is declared
        // before the window and outlives the turns below, in which Nimm writes to it.
        std::optional<R> ergebnis;
        auto fenster = Frage(ergebnis, MessageBoxButton::YesNoCancel, R::No);
        f.tue(*fenster, *this);
        // The test window goes first; the turns then let the answer travel back through the
        // waiting coroutine.
        fenster.reset();
        Turns();
        // An empty optional equals no result, so a box that was never answered fails here.
        EXPECT_EQ(ergebnis, f.ergebnis);
    }
}

// The card on its own: the theme's switches for text buttons, the caption,
// and the floating card's corners.
TEST(FluentKarte, theme_switches_shape_the_message_card)
{
    struct Fall {
        const char* name;
        bool textknoepfe;
        bool titelImInhalt;
        bool schwebend;
    };
    const Fall faelle[] = {
        {"docked, accent default", false, false, false},
        {"floating, text buttons, caption in the card", true, true, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto wurzel = Neu<StackPanel>();
        wurzel->SetTheme(Fluent::Hell());
        // Set on the panel above the card, so the card has to find these values through its parent
        // instead of the theme's own.
        wurzel->Resources()->Setze(M::DialogTextknoepfe(), f.textknoepfe);
        wurzel->Resources()->Setze(M::DialogTitelImInhalt(), f.titelImInhalt);
        // Differs from the theme's 24, so the footer check below shows that this value is really
        // read.
        wurzel->Resources()->Setze(M::DialogAbstand(), Thickness{10, 10, 10, 10});
        auto karte = Neu<Meldungskarte>("Entwurf", "Verwerfen?", MessageBoxImage::None,
            std::vector<R>{R::OK, R::Cancel}, R::OK, R::Cancel);
        karte->SetSchwebend(f.schwebend);
        wurzel->FuegeHinzu(karte);
        TestFenster fenster(wurzel, 400, 240);
        fenster.Bild(0);
        EXPECT_FALSE(HatTeil(*karte, "PART_Symbol"));
        EXPECT_EQ(Teil<UIElement>(*karte, "PART_Titel")->Visibility(),
            f.titelImInhalt ? Visibility::Visible : Visibility::Collapsed);
        const auto ok = karte->Standardknopf();
        ASSERT_NE(ok, nullptr);
        // Text template and accent style exclude each other: with the switch on, the default
        // button has the first and not the second, and with it off the reverse.
        EXPECT_EQ(ok->Template() == FluentVorlagen::Textknopf(), f.textknoepfe);
        EXPECT_EQ(ok->Style() == FluentVorlagen::Akzentstil(), !f.textknoepfe);
        const auto rahmen = Teil<Border>(*karte, "PART_Karte");
        const auto fuss = Teil<Border>(*karte, "PART_Fuss");
        // Floating gives the frame {8, 8, 8, 8} and the footer {0, 0, 8, 8}: the footer follows
        // the frame's rounding at the bottom and stays square where it meets the content. Docked,
        // all corners are 0 and the frame has no border brush.
        const double r = f.schwebend ? 8 : 0;
        EXPECT_EQ(rahmen->CornerRadius(), (UI::CornerRadius{r, r, r, r}));
        EXPECT_EQ(fuss->CornerRadius(), (UI::CornerRadius{0, 0, r, r}));
        EXPECT_EQ(rahmen->BorderBrush() != nullptr, f.schwebend);
        // Left and right equal the 10 set as DialogAbstand, but top and bottom are 8. Both cases
        // expect the same, so neither floating nor text buttons may alter the footer's padding.
        EXPECT_EQ(fuss->Padding(), (Thickness{10, 8, 10, 8}));
    }
    // The task card holds its content inside the dialog padding; its empty
    // footer is collapsed.
    auto wurzel = Neu<StackPanel>();
    // A new root without the overrides from the loop, so the 24 expected below is the theme's own
    // dialog padding.
    wurzel->SetTheme(Fluent::Hell());
    auto aufgabe = Neu<Aufgabenkarte>();
    aufgabe->SetContent(Objekt::Von(std::string("Archivieren läuft")));
    wurzel->FuegeHinzu(aufgabe);
    TestFenster fenster(wurzel, 400, 200);
    fenster.Bild(0);
    EXPECT_EQ(Teil<Border>(*aufgabe, "PART_Abstand")->Padding(), (Thickness{24, 24, 24, 24}));
    EXPECT_TRUE(HatTeil(*aufgabe, "PART_Inhalt"));
    // The part exists even when there is nothing to show in it, so the check is on its visibility
    // and not on HatTeil.
    EXPECT_EQ(Teil<UIElement>(*aufgabe, "PART_Fuss")->Visibility(), Visibility::Collapsed);
}

}
}
