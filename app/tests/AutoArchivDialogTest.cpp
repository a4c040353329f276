// The two auto-archive dialogs: what they start with and what they give back
// for the texts typed into them.
#include "app/AutoArchivDialog.h"
#include "app/tests/Sendenumgebung.h"

#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/text/TextBox.h"

namespace Zerant::Mail::Client::Test {
namespace {

// Blanks around the number and a leading plus are accepted. "1.000" fails because the dot is not
// read as a thousands separator, and 99999999999 because it exceeds the 32-bit maximum of
// 2147483647.
TEST(AutoArchivZahl, only_whole_numbers_above_zero_count)
{
    const std::pair<const char*, std::optional<std::int32_t>> faelle[] = {
        { " 12 ", 12 }, { "+3", 3 }, { "0", std::nullopt }, { "-2", std::nullopt }, { "1.000", std::nullopt },
        { "", std::nullopt }, { "4a", std::nullopt }, { "99999999999", std::nullopt },
    };
    for (const auto& [text, zahl] : faelle)
        EXPECT_EQ(PositiveZahl(text), zahl) << text;
}

class AutoArchivDialoge : public Umgebung {};

// Each box falls back on its own: "0" is no valid month count, so the old 6 stays, while " 30 "
// replaces the 14 days. The last run is passed through unchanged.
TEST_F(AutoArchivDialoge, the_file_dialog_keeps_the_old_values_for_bad_numbers_and_tells_archive_now)
{
    Modell::AutoArchivEinstellung regel { true, 6, 14, DateTime(2025, 1, 1) };
    auto d = UI::Neu<AutoArchivDialog>("Konto", regel, "/daten/Konto Archiv.pst");
    EXPECT_EQ(d->Title(), "Auto-Archiv – Konto");
    EXPECT_EQ(d->Tage().Text(), "14");
    EXPECT_EQ(d->Monate().Text(), "6");
    d->Monate().SetText("0");
    d->Tage().SetText(" 30 ");
    // An unset check box is the third state; it has to come back as false.
    d->Aktiv().SetIsChecked(std::nullopt);
    const auto e = d->Einstellung();
    EXPECT_FALSE(e.Aktiv) << "unbestimmt ist aus";
    EXPECT_EQ(e.Monate, 6);
    EXPECT_EQ(e.Tage, 30);
    EXPECT_EQ(e.LetzterLauf, regel.LetzterLauf);
    EXPECT_FALSE(d->JetztArchivieren());
    // The request to archive now shows only after closing with both flags set.
    d->Schliesse(true, true);
    EXPECT_TRUE(d->JetztArchivieren());
}

TEST_F(AutoArchivDialoge, the_folder_dialog_starts_on_its_rule_and_gives_back_the_choice)
{
    // The field monate is the text expected in the box: the folder's own months, or the file's 6
    // where it has none.
    struct Fall {
        const char* name;
        Modell::AutoArchivOrdner regel;
        int gewaehlt; // 0 like the file, 1 own months, 2 never
        const char* monate;
        Modell::AutoArchivOrdner zurueck;
    };
    // The last row shows its stored 3 in the box but returns no months, since "never" has no use
    // for them.
    const Fall faelle[] = {
        { "wie die Datei", { true, std::nullopt }, 0, "6", { true, std::nullopt } },
        { "eigene", { true, 3 }, 1, "3", { true, 3 } },
        { "nie", { false, 3 }, 2, "3", { false, std::nullopt } },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto d = UI::Neu<AutoArchivOrdnerDialog>("Posteingang", f.regel, 6);
        EXPECT_EQ(d->Title(), "Auto-Archiv – Posteingang");
        UI::RadioButton* knoepfe[] = { &d->WieDatei(), &d->Eigene(), &d->Nie() };
        // IsChecked is compared with true because it can also be unset; exactly the chosen button
        // may match.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(knoepfe[i]->IsChecked() == true, i == f.gewaehlt) << i;
        EXPECT_EQ(d->Monate().Text(), f.monate);
        EXPECT_EQ(d->Einstellung(), f.zurueck);
    }
    // Own months with an empty box take the file's months as the folder's own.
    auto d = UI::Neu<AutoArchivOrdnerDialog>("Posteingang", Modell::AutoArchivOrdner {}, 6);
    d->Eigene().SetIsChecked(true);
    d->Monate().SetText("");
    EXPECT_EQ(d->Einstellung(), (Modell::AutoArchivOrdner { true, 6 }));
    EXPECT_EQ(d->WieDatei().IsChecked(), false) << "eine Gruppe";
}

}
}
