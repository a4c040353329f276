// The mail application's controls in one real X11 window on a private Xvfb,
// in the light and the dark Fluent theme: list rows in every state, the two
// folder trees, tabs, an open combo box, an open menu and context menu, a
// tool tip, a search box with its suggestions, open date and time fields, a
// message card, a notification card and a snackbar. What the server shows,
// read back by import, is our surface and the golden pixel for pixel; the
// captures stay in <temp>/zerant-bildschirm for a person to look at.
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/date/DatePicker.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/TimePicker.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/NotificationCard.h"
#include "ui/controls/items/TabControl.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/SearchBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/testing/Baumszene.h"
#include "ui/framework/testing/Kalendervorlage.h"
#include "ui/framework/testing/Meldungsvorlage.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Fensterfall.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using ::Zerant::UI::Test::Platziere;

// The fixture's screen is 1280 x 1024, larger than this window in both directions. The positions
// in Listengalerie are laid out for this size.
constexpr std::int32_t kBreite = 1040;
constexpr std::int32_t kHoehe = 780;

// Makes a menu entry. Without a second argument the gesture text is empty, as for "_Datei",
// "_Beenden" and the whole context menu.
std::shared_ptr<MenuItem> Eintrag(const char* kopf, const char* kuerzel = "")
{
    auto m = Neu<MenuItem>();
    m->SetHeader(Objekt::Von(std::string(kopf)));
    m->SetInputGestureText(kuerzel);
    return m;
}

// Every control type of the mail application on one themed root.
struct Listengalerie {
    std::shared_ptr<Grid> Wurzel = Neu<Grid>();
    // The row containers in the order they were added, so that rows can be reached by index: 1 is
    // "Gesendet", 2 "Entwürfe", 3 "Archiv".
    std::vector<std::shared_ptr<ListBoxItem>> Zeilen;
    std::shared_ptr<ListBox> Liste = Neu<ListBox>();
    ::Zerant::UI::Test::Baumszene Baeume;
    std::shared_ptr<TabControl> Reiter = Neu<TabControl>();
    std::shared_ptr<ComboBox> Feld = Neu<ComboBox>();
    std::shared_ptr<Menu> Leiste = Neu<Menu>();
    // Kept as a member, unlike the other entries, because Oeffne() opens its submenu and the test
    // checks that it is open.
    std::shared_ptr<MenuItem> Datei = Eintrag("_Datei");
    std::shared_ptr<ContextMenu> Kontext = Neu<ContextMenu>();
    // An empty 20 x 20 element that only serves as the target Oeffne() opens the context menu on.
    std::shared_ptr<Grid> KontextZiel = Neu<Grid>();
    std::shared_ptr<SearchBox> Suche = Neu<SearchBox>();
    std::shared_ptr<DatePicker> Datum = Neu<DatePicker>();
    std::shared_ptr<TimePicker> Zeit = Neu<TimePicker>();

    // Builds everything closed and with no row selected. Oeffne() does the rest, since the pointer
    // has to reach its row before a menu is open.
    explicit Listengalerie(const std::shared_ptr<const Theme>& theme)
    {
        ::Zerant::UI::Test::Meldungsvorlage::Registriere();
        ::Zerant::UI::Test::Kalendervorlage::Registriere();
        Wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
        std::shared_ptr<const Graphics::Brush> hintergrund;
        theme->Resources()->TryGet(ThemeFarben::FensterHintergrund(), hintergrund);
        Wurzel->SetBackground(hintergrund);
        ::Zerant::UI::Test::MitTestSchriften(*Wurzel);

        // Rows: plain, selected, under the pointer (the test moves it there),
        // disabled and selected, keyboard-focused.
        Platziere(*Wurzel, Liste, 16, 16)->SetWidth(220);
        // Oeffne() selects two rows, which needs a mode that allows more than one.
        Liste->SetSelectionMode(SelectionMode::Multiple);
        for (const char* text : {"Posteingang", "Gesendet", "Entwürfe", "Archiv", "Papierkorb"}) {
            auto z = Neu<ListBoxItem>();
            z->SetContent(Objekt::Von(std::string(text)));
            // The container itself is the item, so the pointers in Zeilen are the very rows the
            // list shows.
            Liste->Items().Add(Objekt(z));
            Zeilen.push_back(z);
        }

        // The cast is unchecked: the tree scene's content has to be a FrameworkElement. At 16, 216
        // with 440 x 264 it ends at 456, 480, short of the column at 480 and of the date fields at
        // 500.
        auto baeume = Platziere(*Wurzel, std::static_pointer_cast<FrameworkElement>(Baeume.Inhalt()), 16, 216);
        baeume->SetWidth(440);
        baeume->SetHeight(264);

        Platziere(*Wurzel, Reiter, 480, 16)->SetWidth(300);
        for (const char* text : {"Allgemein", "Konten", "Erweitert"}) {
            auto t = Neu<TabItem>();
            t->SetHeader(Objekt::Von(std::string(text)));
            t->SetContent(Objekt::Von(std::string("Einstellungen: ") + text));
            Reiter->Items().Add(Objekt(t));
        }
        // The second tab, "Konten", so the selected look lies between two unselected tabs and the
        // page reads "Einstellungen: Konten".
        Reiter->SetSelectedIndex(1);

        Platziere(*Wurzel, Feld, 480, 110)->SetWidth(180);
        for (const char* text : {"Hoch", "Normal", "Niedrig"})
            Feld->Items().Add(Objekt::Von(std::string(text)));
        // "Normal", the middle entry, so the open list shows a choice with a neighbour on either
        // side.
        Feld->SetSelectedIndex(1);

        Platziere(*Wurzel, Leiste, 800, 16);
        Datei->Items().Add(Objekt(Eintrag("_Neu", "Strg+N")));
        Datei->Items().Add(Objekt(Eintrag("Ö_ffnen", "Strg+O")));
        Datei->Items().Add(Objekt(Neu<Separator>()));
        Datei->Items().Add(Objekt(Eintrag("_Beenden")));
        Leiste->Items().Add(Objekt(Datei));
        Leiste->Items().Add(Objekt(Eintrag("_Bearbeiten")));

        // Oeffne() repeats this position, 800, 180, as the absolute place of the context menu.
        // Change both together.
        Platziere(*Wurzel, KontextZiel, 800, 180);
        KontextZiel->SetWidth(20);
        KontextZiel->SetHeight(20);
        for (const char* text : {"Antworten", "Weiterleiten", "Als gelesen markieren", "Löschen"})
            Kontext->Items().Add(Objekt(Eintrag(text)));

        auto tipp = Platziere(*Wurzel, Neu<ToolTip>(), 800, 340);
        tipp->SetContent(Objekt::Von(std::string("Nachricht als gelesen markieren")));

        Platziere(*Wurzel, Suche, 480, 280)->SetWidth(220);
        // Both suggestions below begin with "Ang", so the typed text suits each of them.
        Suche->SetText("Ang");
        Suche->SetItemsSource(std::make_shared<const std::vector<Objekt>>(std::vector<Objekt>{
            Objekt::Von(std::string("Angebot Sommerfest")), Objekt::Von(std::string("Angebot Druckerei"))}));

        // One German format for both pickers, so neither follows the locale of the machine.
        const auto& de = Kalenderformat::StandardFuer("de");
        Platziere(*Wurzel, Datum, 16, 500)->SetWidth(180);
        Datum->SetKalenderformat(de);
        // The same day that the test sets as today, so the open calendar shows today and the
        // selection on one button.
        Datum->SetSelectedDate(DateTime(2026, 12, 17));
        Platziere(*Wurzel, Zeit, 240, 500)->SetWidth(140);
        Zeit->SetKalenderformat(de);
        // Nine hours and thirty minutes in ticks, so the field stands at 09:30.
        Zeit->SetSelectedTime(TimeSpan(9 * TimeSpan::TicksPerHour + 30 * TimeSpan::TicksPerMinute));

        // The card is placed like any other element and no dialog is run, so nothing waits for an
        // answer. From 480 with a width of 280 it ends at 760, before the column at 800.
        auto karte = Platziere(*Wurzel,
            Neu<Meldungskarte>("Zerant", "Änderungen an „Angebot“ speichern?", MessageBoxImage::Question,
                std::vector<MessageBoxResult>{MessageBoxResult::Yes, MessageBoxResult::No, MessageBoxResult::Cancel},
                MessageBoxResult::Yes, MessageBoxResult::Cancel),
            480, 420);
        karte->SetWidth(280);

        auto hinweis = Platziere(*Wurzel, Neu<NotificationCard>(), 800, 420);
        hinweis->SetTitle("Senden/Empfangen");
        hinweis->SetMessage("3 neue Nachrichten");
        hinweis->SetNotificationType(NotificationType::Success);
        hinweis->SetWidth(200);
        auto snack = Platziere(*Wurzel, Neu<Snackbar>(), 800, 560);
        snack->SetMessage("Nachricht gelöscht");
        snack->SetActionText("Rückgängig");
    }

    // Selection and the open surfaces, once the window shows.
    void Oeffne()
    {
        // Rows 1 and 3 are selected and row 3 is then disabled, which gives one plain selected row
        // and one that is both. Row 2 is left alone for the pointer and row 0 stays plain.
        Selector::SetIsSelected(Zeilen[1].get(), true);
        Selector::SetIsSelected(Zeilen[3].get(), true);
        Zeilen[3]->SetIsEnabled(false);
        // From here on the surfaces are opened one after another and are meant to stay open
        // together for a single shot.
        Feld->SetIsDropDownOpen(true);
        Datei->SetIsSubmenuOpen(true);
        ContextMenuService::Oeffne(*Kontext, *KontextZiel, PlacementMode::Absolute, 800, 180);
        Suche->SetIsDropDownOpen(true);
        Datum->SetIsDropDownOpen(true);
        Zeit->SetIsDropDownOpen(true);
    }
};

// The parameter picks the theme, true for dark. SetUp only brings up the server; the test builds
// its gallery itself, after it has set the clock.
class X11ListenGalerieTest : public X11Fensterfall, public ::testing::WithParamInterface<bool> {
protected:
    X11ListenGalerieTest()
        : X11Fensterfall("1280x1024x24")
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        X11Testfall::SetUp();
    }
};

TEST_P(X11ListenGalerieTest, every_control_type_of_the_mail_application_shows_as_in_its_golden)
{
    if (!Bereit())
        return;
    const bool dunkel = GetParam();
    // The calendar marks today: the shot is of 17 December 2026, whatever the clock says.
    struct Heute {
        // The initialiser puts the fixed time in place and keeps the source it replaced; the
        // destructor puts that one back. This also holds when an ASSERT leaves the test early.
        std::shared_ptr<Zeitquelle> alt = Kalenderdienst::ErsetzeZeitquelle(
            std::make_shared<Zerant::UI::Test::FesteZeit>(DateTime(2026, 12, 17, 10, 0, 0, 0, DateTimeKind::Utc)));
        ~Heute() { Kalenderdienst::ErsetzeZeitquelle(alt); }
    } heute;
    // Declared after heute and so destroyed before it: the gallery never outlives the fixed date
    // it was built with.
    Listengalerie g(dunkel ? Fluent::Dunkel() : Fluent::Hell());
    Zeige(g.Wurzel, "Galerie", kBreite, kHoehe);
    // The pointer over "Entwürfe", the third row, before the surfaces open
    // (an open menu takes the pointer).
    const auto p = g.Zeilen[2]->LokalZuWurzel().Transform(100, g.Zeilen[2]->RenderHeight() / 2);
    // The point lies 100 into the row and at half its height, so cutting the coordinates down to
    // whole pixels cannot push it off the row.
    EXPECT_TRUE(FuehreAusX11(*m_verbindung,
        "xdotool mousemove --window " + std::to_string(m_fenster->Id()) + " " + std::to_string(int(p.X)) + " "
            + std::to_string(int(p.Y))));
    // The loop has to turn before the row can learn of the pointer. The assertion below then makes
    // sure of it while no menu is open yet.
    X11Pumpe(*m_verbindung, 300);
    ASSERT_TRUE(g.Zeilen[2]->IsPointerOver());
    g.Oeffne();
    // Gives the surfaces time to open and be drawn before the capture.
    X11Pumpe(*m_verbindung, 400);
    // Opening one surface could close another, so these are asked after all have been opened. A
    // closed one stops the test here, before the pictures are compared.
    ASSERT_TRUE(g.Feld->IsDropDownOpen());
    ASSERT_TRUE(g.Datei->IsSubmenuOpen());
    ASSERT_TRUE(g.Kontext->IsOpen());
    // The surface is dereferenced in the next call, so a missing one has to end the test first.
    ASSERT_NE(m_bindung->Darstellung().Flaeche(), nullptr);
    PruefeX11Bildschirm(m_server->display, m_fenster->Id(), *m_bindung->Darstellung().Flaeche(),
        ::Zerant::UI::Test::Goldens() / (dunkel ? "listen_galerie_dunkel.png" : "listen_galerie_hell.png"));
}

// The names become the suffix of the test, "Hell" for false and "Dunkel" for true.
INSTANTIATE_TEST_SUITE_P(Themen, X11ListenGalerieTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& i) { return i.param ? std::string("Dunkel") : std::string("Hell"); });

}
