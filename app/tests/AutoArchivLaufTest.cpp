// Auto-archive through the main window on real data files: a copy of a
// fixture asked about at start, and a file whose messages were written old,
// archived in steps. The archive file beside the source is read by the
// independent readers; what it holds left the source.
#include "app/Hauptfenster.h"
#include "app/tests/Befehlsprobe.h"
#include "app/tests/Sendenumgebung.h"

#include "mailmodel/AutoArchivSpeicher.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstExport.h"

#include <set>

namespace Zerant::Mail::Client::Test {
namespace {

namespace fs = std::filesystem;
using namespace BefehlsTest;

// Runs the main window on files in the test's own folder. The clock and the rule store belong to
// the fixture, so several windows opened in one test share them.
class AutoArchivLauf : public Umgebung {
protected:
    std::shared_ptr<Hauptfenster> Oeffne(const std::shared_ptr<Modell::Konto>& konto)
    {
        auto postfach = std::make_shared<Modell::Postfach>();
        postfach->Konten().push_back(konto);
        // The clock reads m_jetzt at each call, so a test moves time by assigning to it.
        auto f = UI::Neu<Hauptfenster>(std::move(postfach), std::nullopt, [this] { return m_jetzt; }, m_regeln, nullptr);
        Zeige(f);
        return f;
    }
    bool FragtNach(const Hauptfenster& f, const std::string& text)
    {
        // The wait comes first: the right side dereferences the question and is reached only once
        // there is one.
        return Bis([&] { return Frage(f) != nullptr; }) && Frage(f)->Ablagetext().find(text) != std::string::npos;
    }

    DateTime m_jetzt { 2026, 12, 17, 12, 0 };
    std::shared_ptr<Modell::AutoArchivSpeicher> m_regeln
        = std::make_shared<Modell::AutoArchivSpeicher>(m_ordner.Pfad() / "autoarchiv.txt");
};

// Keeps the order of the remaining lines, so the result can be compared directly with another
// view. The set serves only the lookup; a line in it is dropped as often as it occurs.
Sicht Ohne(const Sicht& alle, const Sicht& weg)
{
    const std::set<std::string> w(weg.begin(), weg.end());
    Sicht rest;
    for (const auto& z : alle)
        if (!w.contains(z))
            rest.push_back(z);
    return rest;
}

// Answers the whole start-up dialogue once, then compares the source before the run with source
// and archive after it, and finally starts twice more at later dates to check the interval.
TEST_F(AutoArchivLauf, the_start_up_question_archives_a_real_file_once_and_not_again_within_14_days)
{
    if (!HatLeser())
        GTEST_SKIP() << "pypff, readpst or pffexport is missing (tools/deps.sh)";
    const fs::path pfad = Kopie("ex-mailbox2-unicode.pst", m_ordner.Pfad());
    const fs::path archiv = m_ordner.Pfad() / "postfach Archiv.pst";
    auto konto = Modell::PstAblage::Oeffne(pfad, false);
    const Sicht vorher = ModellSicht(*konto);
    // The sent items stay by their folder's rule; everything else dates from 2011.
    const auto gesendet = konto->Pfad(OrdnerNamens(*konto, "Sent Items"));
    ASSERT_TRUE(gesendet);
    // The rule is stored under the absolute path of the file; false without months means never
    // archive this folder.
    m_regeln->SetzeOrdner(fs::absolute(pfad), *gesendet, { false, std::nullopt });

    auto f = Oeffne(konto);
    ASSERT_TRUE(FragtNach(*f, "Sollen Elemente aus „" + konto->Name() + "“, die älter als 6 Monate sind, jetzt archiviert werden?"));
    Antworte(*f, UI::MessageBoxResult::Yes);
    ASSERT_TRUE(FragtNach(*f, "ist durch das Archivieren nicht kleiner geworden. Jetzt komprimieren"));
    Antworte(*f, UI::MessageBoxResult::No);
    // The run goes on after the last answer, so the status is final only when no operation is
    // left.
    EXPECT_TRUE(Bis([&] { return !f->LaufenderVorgang(); }));
    EXPECT_EQ(f->Status().find(konto->Name() + ": "), 0u) << f->Status();
    EXPECT_NE(f->Status().find(" Elemente archiviert in postfach Archiv.pst."), std::string::npos) << f->Status();
    f->Close();
    Runden();
    // Closed before the files are opened again, so the checks read what reached the disk.
    konto->Schliesse();

    ASSERT_TRUE(fs::exists(archiv));
    const Sicht quelle = ModellSicht(*Modell::PstAblage::Oeffne(pfad, true));
    const Sicht archiviert = ModellSicht(*Modell::PstAblage::Oeffne(archiv, true));
    ASSERT_FALSE(archiviert.empty());
    // Equality catches both directions: a line archived but still in the source, and a line lost
    // without reaching the archive.
    EXPECT_EQ(Ohne(vorher, archiviert), quelle) << "jedes archivierte Element hat die Quelle verlassen, kein anderes";
    // Both folders are checked by name as well: Inbox lines must be gone from the source and Sent
    // Items lines must still be there.
    for (const auto& z : vorher) {
        if (z.starts_with("/Sent Items |") || z.starts_with("/Inbox |")) {
            EXPECT_EQ(std::find(quelle.begin(), quelle.end(), z) != quelle.end(), z.starts_with("/Sent Items |")) << z;
        }
    }
    for (const fs::path& datei : { pfad, archiv }) {
        SCOPED_TRACE(datei.filename().string());
        const Sicht modell = datei == pfad ? quelle : archiviert;
        EXPECT_EQ(Nur(ReadpstSicht(datei), modell), modell);
        EXPECT_EQ(Nur(PffSicht(datei), modell), modell);
    }

    // The next starts: 13 days later nothing is asked, after 14 days again.
    for (const auto& [tage, fragt] : { std::pair { 13, false }, std::pair { 14, true } }) {
        SCOPED_TRACE(tage);
        // Counted from the run on 17 December 2026: 13 days lead to the 30th, 14 days to the 31st.
        m_jetzt = DateTime(2026, 12, 17, 12, 0).AddDays(tage);
        konto = Modell::PstAblage::Oeffne(pfad, false);
        auto wieder = Oeffne(konto);
        Runden();
        // That no question comes can only be shown by waiting, so that case gets a short 300 ms;
        // the expected question may take up to ten seconds.
        EXPECT_EQ(Bis([&] { return Frage(*wieder) != nullptr; }, std::chrono::milliseconds(fragt ? 10'000 : 300)), fragt);
        if (fragt)
            Antworte(*wieder, UI::MessageBoxResult::No);
        wieder->Close();
        Runden();
        konto->Schliesse();
    }
}

// Drives the archiving coroutine directly and watches the status between its steps, then runs it
// again to show that nothing old is left.
TEST_F(AutoArchivLauf, a_run_over_messages_written_old_moves_them_in_steps_and_keeps_the_new)
{
    if (!HatLeser())
        GTEST_SKIP() << "pypff, readpst or pffexport is missing (tools/deps.sh)";
    // 60 messages from two years back and 10 from last week, written by the model.
    const fs::path pfad = m_ordner.Pfad() / "alt.pst";
    {
        auto entwurf = std::make_shared<Modell::Konto>("alt");
        auto eingang = std::make_shared<Modell::Mailordner>("Posteingang", Modell::Ordnerart::Posteingang);
        for (int i = 0; i < 70; ++i) {
            auto n = std::make_shared<Modell::Nachricht>();
            n->SetBetreff((i < 60 ? "alt " : "neu ") + std::to_string(i));
            n->SetAbsender({ "Absender", "absender@example.org" });
            // The old ones start at 17 December 2024, 12:00, and follow hourly. The new ones, with
            // i from 60 to 69, fall on 13 December 2026 between 00:00 and 09:00, four days before
            // the test's date.
            n->SetDatum(i < 60 ? m_jetzt.AddMonths(-24).AddHours(i) : m_jetzt.AddDays(-7).AddHours(i));
            n->SetGelesen(i % 2 == 0);
            n->SetText("Text " + std::to_string(i));
            eingang->Nachrichten().push_back(std::move(n));
        }
        entwurf->Ordner() = { eingang };
        ASSERT_EQ(Modell::PstExport::Schreibe(entwurf, pfad), 70u);
    }
    auto konto = Modell::PstAblage::Oeffne(pfad, false);
    const Sicht vorher = ModellSicht(*konto);
    auto f = Oeffne(konto);
    // If the start-up question appears it is declined, so that the messages are still there for
    // the run below.
    if (Bis([&] { return Frage(*f) != nullptr; }, std::chrono::milliseconds(300)))
        Antworte(*f, UI::MessageBoxResult::No);

    // Selecting the folder ties the item counter to it; the check for "Elemente: 10" relies on
    // that.
    f->WaehleOrdner(OrdnerNamens(*konto, "Posteingang"));
    // Spawned without running the dispatcher dry, so every turn's status is seen.
    std::optional<std::int32_t> anzahl;
    asio::co_spawn(UI::DispatcherExecutor(*m_dispatcher), f->ArchiviereInSchrittenAsync(konto, m_jetzt),
        [&](std::exception_ptr fehler, std::int32_t n) {
            // Rethrown so that a failed run surfaces as its own error and not as a timeout.
            if (fehler)
                std::rethrow_exception(fehler);
            anzahl = n;
        });
    std::set<std::string> gesehen;
    // The condition doubles as a probe: each poll records the current status before it asks
    // whether the run has ended.
    ASSERT_TRUE(Bis([&] {
        gesehen.insert(f->Status());
        return anzahl.has_value();
    }));
    EXPECT_EQ(anzahl, 60);
    for (const char* schritt : { "Archivieren … 0 Elemente", "Archivieren … 25 Elemente" })
        EXPECT_TRUE(gesehen.contains(schritt)) << schritt << ": zwischen den Schritten kommt der Dispatcher dran";
    EXPECT_EQ(f->Status(), "alt: 60 Elemente archiviert in alt Archiv.pst.");
    EXPECT_EQ(f->ElementeText()->Text(), "Elemente: 10");

    // With the old messages gone a second run must return 0 and say so in its own words.
    std::optional<std::int32_t> nochmal;
    Starte(f->ArchiviereInSchrittenAsync(konto, m_jetzt), nochmal);
    ASSERT_TRUE(Bis([&] { return nochmal.has_value(); }));
    EXPECT_EQ(nochmal, 0);
    EXPECT_EQ(f->Status(), "alt: nichts zu archivieren.");
    f->Close();
    Runden();
    konto->Schliesse();

    const fs::path archiv = m_ordner.Pfad() / "alt Archiv.pst";
    const Sicht quelle = ModellSicht(*Modell::PstAblage::Oeffne(pfad, true));
    const Sicht archiviert = ModellSicht(*Modell::PstAblage::Oeffne(archiv, true));
    // 10 and 60 add up to the 70 written, so no message is lost or doubled.
    ASSERT_EQ(quelle.size(), 10u);
    ASSERT_EQ(archiviert.size(), 60u);
    for (const auto& z : quelle)
        EXPECT_NE(z.find("| neu "), std::string::npos) << z;
    EXPECT_EQ(Ohne(vorher, archiviert), quelle);
    for (const fs::path& datei : { pfad, archiv }) {
        SCOPED_TRACE(datei.filename().string());
        const Sicht modell = datei == pfad ? quelle : archiviert;
        EXPECT_EQ(Nur(ReadpstSicht(datei), modell), modell);
        EXPECT_EQ(Nur(PffSicht(datei), modell), modell);
    }
}

}
}
