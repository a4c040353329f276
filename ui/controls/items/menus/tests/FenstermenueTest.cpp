/*
 * Checks the window's system menu through a test window: which entries it shows for a window
 * state, how the application's own entries join them, and how choosing the close entry leads to
 * the Closing event. Umgebung supplies the dispatcher and the window, and Eintraege turns the menu
 * into a list that can be compared. Opening fills the menu and closing takes the standard entries
 * out again, so the entries are read while it is open.
 */
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

struct Umgebung {
    // Declared before the window, so it is created first and destroyed last.
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Window> fenster = Neu<Window>();

    Umgebung()
    {
        fenster->SetWidth(300);
        fenster->SetHeight(200);
    }
    ~Umgebung()
    {
        // Runs queued work until a pass reports none, while the window member still exists; only
        // then is the dispatcher disposed.
        while (dispatcher->Abarbeiten() > 0) {
        }
        dispatcher->Dispose();
    }
};

// The entries as (header or "-", enabled).
std::vector<std::pair<std::string, bool>> Eintraege(const ContextMenu& menue)
{
    std::vector<std::pair<std::string, bool>> aus;
    for (std::int32_t i = 0; i < menue.Items().Count(); ++i) {
        const auto o = menue.Items()[i].AlsObjekt();
        // Compares the exact type, which makes the cast valid; a separator, or a type derived from
        // MenuItem, comes out as "-".
        if (o && &o->LaufzeitTyp() == &MenuItem::kTyp) {
            const auto& m = static_cast<const MenuItem&>(*o);
            aus.emplace_back(*m.Header().Als<std::string>(), m.IsEnabled());
        } else {
            aus.emplace_back("-", true);
        }
    }
    return aus;
}

TEST(Fenstermenue, entries_follow_the_state_and_the_applications_list)
{
    Umgebung u;
    TestFenster f(u.fenster);
    f.Bild();
    u.fenster->SetWindowState(WindowState::Maximized);
    EXPECT_FALSE(f.Taste(Key::Space, ModifierKeys::Alt | ModifierKeys::Control));
    EXPECT_FALSE(u.fenster->Systemmenue()->IsOpen());
    EXPECT_TRUE(f.Taste(Key::Space, ModifierKeys::Alt));
    const ContextMenu& menue = *u.fenster->Systemmenue();
    ASSERT_TRUE(menue.IsOpen());
    using E = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(Eintraege(menue), (E{{"Wiederherstellen", true}, {"Minimieren", true}, {"Maximieren", false}, {"-", true},
                                    {"Schliessen", true}}));
    u.fenster->Systemmenue()->SetIsOpen(false);
    EXPECT_EQ(menue.Items().Count(), 0) << "between openings only the application's entries";

    auto eigenes = Neu<MenuItem>();
    eigenes->SetHeader(Objekt::Von(std::string("Immer oben")));
    u.fenster->SystemMenuItems()->Add(Objekt(eigenes));
    u.fenster->SetWindowState(WindowState::Normal);
    EXPECT_TRUE(u.fenster->OeffneFenstermenue());
    EXPECT_EQ(Eintraege(menue), (E{{"Wiederherstellen", false}, {"Minimieren", true}, {"Maximieren", true}, {"-", true},
                                    {"Schliessen", true}, {"-", true}, {"Immer oben", true}}));
    u.fenster->Systemmenue()->SetIsOpen(false);
    EXPECT_EQ(menue.Items().Count(), 1);
}

// The chosen entry lives in the list that closing the menu frees; only the
// entry's own hold keeps it while its Click runs.
TEST(Fenstermenue, schliessen_runs_the_closing_protocol_and_can_be_cancelled)
{
    Umgebung u;
    TestFenster f(u.fenster);
    f.Bild();
    bool abbrechen = true;
    int fragen = 0;
    u.fenster->Closing().Add([&](Window&, CancelEventArgs& e) {
        ++fragen;
        e.Cancel = abbrechen;
    });
    // ASSERT_TRUE leaves only this lambda, so the checks after each waehle() run even if the menu
    // did not open.
    const auto waehle = [&] {
        ASSERT_TRUE(u.fenster->OeffneFenstermenue());
        // Index 4 is the close entry, after restore, minimise, maximise and the separator;
        // application entries follow it and do not shift it.
        auto* schliessen = static_cast<MenuItem*>(u.fenster->Systemmenue()->Items()[4].AlsObjekt().get());
        schliessen->Betaetige();
    };
    waehle();
    EXPECT_EQ(fragen, 1);
    EXPECT_FALSE(u.fenster->IstGeschlossen());
    EXPECT_FALSE(u.fenster->Systemmenue()->IsOpen());
    abbrechen = false;
    waehle();
    EXPECT_EQ(fragen, 2);
    EXPECT_TRUE(u.fenster->IstGeschlossen());
}

}
}
