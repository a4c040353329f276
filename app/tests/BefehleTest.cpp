// The mail and folder commands of the main window: on a copy of a real data
// file, read back by our reader and two independent ones; the questions
// before anything is deleted for good; moves across accounts; the move menu.
#include "Befehlsprobe.h"

#include "base/Utf.h"
#include "mailmodel/PstAblage.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"

namespace Zerant::Mail::Client::BefehlsTest {
namespace {

using Modell::Ordnerart;
using UI::MessageBoxResult;

std::shared_ptr<Modell::Postfach> Mit(std::vector<std::shared_ptr<Konto>> konten)
{
    auto postfach = std::make_shared<Modell::Postfach>();
    postfach->Konten() = std::move(konten);
    return postfach;
}

std::shared_ptr<Mailordner> Ordner(const std::shared_ptr<Konto>& konto, const std::string& name,
    Ordnerart art = Ordnerart::Normal, const std::shared_ptr<Mailordner>& eltern = nullptr)
{
    return konto->NeuerOrdner(eltern, name, art);
}

std::shared_ptr<Nachricht> Neue(const std::shared_ptr<Mailordner>& ordner, const std::string& betreff)
{
    auto n = std::make_shared<Nachricht>();
    n->SetBetreff(betreff);
    ordner->Nachrichten().push_back(n);
    return n;
}

// Answers the open message box; its text and caption, or "-" when none was asked.
std::string Antworte(Probe& p, MessageBoxResult antwort)
{
    const auto box = p.Meldung();
    if (!box)
        return "-";
    const std::string frage = box->Karte()->Titel() + ": " + box->Karte()->Text();
    EXPECT_EQ(box->Karte()->Ergebnisse(), (std::vector { MessageBoxResult::Yes, MessageBoxResult::No }));
    box->Waehle(antwort);
    p.Turns();
    return frage;
}

TEST(Befehle, on_a_copy_every_change_reaches_the_file_and_every_reader)
{
    Global::Office::PstTest::TempDir ort("zt-befehle");
    const fs::path pfad = Kopie("ex-mailbox2-unicode.pst", ort.Pfad());
    const auto konto = Modell::PstAblage::Oeffne(pfad, false);
    Sicht vorher;
    std::string modell;
    {
        Probe p(Mit({ konto }));
        Hauptfenster& f = p.F();
        const auto eingang = OrdnerNamens(*konto, "Inbox");
        const auto unter = OrdnerNamens(*konto, "SubInbox");
        const auto papierkorb = OrdnerNamens(*konto, "Deleted Items");
        ASSERT_TRUE(eingang && unter && papierkorb);
        vorher = ModellSicht(*konto);

        f.SetzeGelesen(In(eingang, "message 1"), true);
        f.WaehleNachricht(In(eingang, "message 2"));
        f.WechsleKennzeichen();
        f.WechsleGelesen();
        f.WechsleGelesen();
        f.SetzeGelesen(In(eingang, "message 2"), false);
        f.Ablegen(unter, { In(eingang, "Multiple attachments") });

        // Elsewhere "Löschen" moves into the deleted items without asking;
        // there it asks, and No keeps the message.
        f.WaehleNachricht(In(eingang, "HTML body"));
        p.Laufe(f.LoescheGewaehlte());
        ASSERT_NE(In(papierkorb, "HTML body"), nullptr);
        EXPECT_EQ(f.GewaehlteNachricht(), nullptr);
        f.WaehleNachricht(In(papierkorb, "HTML body"));
        bool fertig = false;
        p.Starte(f.LoescheGewaehlte(), fertig);
        p.Turns();
        EXPECT_EQ(Antworte(p, MessageBoxResult::No), "Nachricht löschen: Die Nachricht „HTML body“ endgültig löschen?");
        EXPECT_TRUE(fertig);
        EXPECT_NE(In(papierkorb, "HTML body"), nullptr);
        f.WaehleNachricht(In(eingang, "check sent date of this message"));
        p.Laufe(f.LoescheGewaehlte());
        f.WaehleNachricht(In(papierkorb, "check sent date of this message"));
        fertig = false;
        p.Starte(f.LoescheGewaehlte(), fertig);
        p.Turns();
        Antworte(p, MessageBoxResult::Yes);
        EXPECT_TRUE(fertig);
        EXPECT_EQ(In(papierkorb, "check sent date of this message"), nullptr);
        EXPECT_EQ(f.GewaehlteNachricht(), nullptr);

        const auto projekte = f.NeuerOrdner(konto, nullptr, "Projekte");
        ASSERT_NE(projekte, nullptr);
        f.Umbenenne(projekte, "Projekte 2026");
        const auto weg = f.NeuerOrdner(konto, eingang, "Weg");
        ASSERT_NE(weg, nullptr);
        f.Ablegen(weg, { In(eingang, "this message contains embedded MSG") });
        f.LoescheOrdner(weg);
        modell = Modell::ModellTest::Dump(*konto);
    }
    konto->Schliesse();

    // What the commands did, in the model's words.
    for (const char* zeile : { "Projekte 2026 [0]", "| message 1 | Saqib Razzaq <saqib.razzaq@xp.local> | 129531735990000000 | 100",
             "| message 2 | Saqib Razzaq <saqib.razzaq@xp.local> | 129531736210000000 | 001" })
        EXPECT_NE(modell.find(zeile), std::string::npos) << zeile << "\n" << modell;
    for (const char* weg : { "Weg [0]", "this message contains embedded MSG | Saqib Razzaq <saqib.razzaq@xp.local> | 129531736900000000",
             "check sent date of this message | Saqib Razzaq <saqib.razzaq@xp.local> | 129531736430000000" })
        EXPECT_EQ(modell.find(weg), std::string::npos) << weg << "\n" << modell;

    const auto wieder = Modell::PstAblage::Oeffne(pfad, true);
    EXPECT_EQ(Modell::ModellTest::Dump(*wieder), modell);
    if (Modell::ModellTest::HatPypff()) {
        EXPECT_EQ(Modell::ModellTest::PeerDump(pfad), modell);
    }
    const Sicht nachher = ModellSicht(*wieder);
    EXPECT_NE(nachher, vorher);
    EXPECT_EQ(Nur(ReadpstSicht(pfad), nachher), nachher);
    EXPECT_EQ(Nur(PffSicht(pfad), nachher), nachher);
}

TEST(Befehle, deleting_for_good_asks_first_and_only_yes_deletes)
{
    struct Fall {
        const char* name;
        bool mitPapierkorb;
        bool imPapierkorb;
        MessageBoxResult antwort;
        bool gefragt;
        bool bleibtImOrdner;
    };
    const std::vector<Fall> faelle {
        { "elsewhere: moved unasked", true, false, MessageBoxResult::None, false, false },
        { "in the deleted items, No", true, true, MessageBoxResult::No, true, true },
        { "in the deleted items, Yes", true, true, MessageBoxResult::Yes, true, false },
        { "no deleted items, No", false, false, MessageBoxResult::No, true, true },
        { "no deleted items, Yes", false, false, MessageBoxResult::Yes, true, false },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto konto = std::make_shared<Konto>("Konto");
        const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
        const auto papierkorb = fall.mitPapierkorb ? Ordner(konto, "Gelöschte Elemente", Ordnerart::Geloescht) : nullptr;
        const auto ordner = fall.imPapierkorb ? papierkorb : eingang;
        const auto n = Neue(ordner, "Angebot „Q4“");
        Probe p(Mit({ konto }));
        p.F().WaehleNachricht(n);
        bool fertig = false;
        p.Starte(p.F().LoescheGewaehlte(), fertig);
        p.Turns();
        const std::string frage = Antworte(p, fall.antwort);
        EXPECT_EQ(frage, fall.gefragt ? "Nachricht löschen: Die Nachricht „Angebot „Q4““ endgültig löschen?" : "-");
        EXPECT_TRUE(fertig);
        const auto& liste = ordner->Nachrichten();
        EXPECT_EQ(std::find(liste.begin(), liste.end(), n) != liste.end(), fall.bleibtImOrdner);
        EXPECT_EQ(p.F().GewaehlteNachricht() == n, fall.bleibtImOrdner);
        if (!fall.gefragt) {
            EXPECT_NE(In(papierkorb, "Angebot „Q4“"), nullptr);
        }
    }
}

TEST(Befehle, a_move_across_accounts_is_refused_message_by_message)
{
    const auto a = std::make_shared<Konto>("A");
    const auto b = std::make_shared<Konto>("B");
    const auto eingangA = Ordner(a, "Posteingang", Ordnerart::Posteingang);
    const auto archivA = Ordner(a, "Archiv");
    const auto eingangB = Ordner(b, "Posteingang", Ordnerart::Posteingang);
    const auto eins = Neue(eingangA, "Eins");
    const auto zwei = Neue(eingangB, "Zwei");
    const auto lose = std::make_shared<Nachricht>();
    Probe p(Mit({ a, b }));
    p.F().SetStatus("vorher");

    p.F().Ablegen(archivA, { zwei, eins });
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    EXPECT_EQ(archivA->Nachrichten(), std::vector { eins });
    EXPECT_EQ(eingangB->Nachrichten(), std::vector { zwei });

    p.F().SetStatus("vorher");
    p.F().Verschiebe(lose, archivA);
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    p.F().SetStatus("vorher");
    p.F().Verschiebe(eins, eingangB);
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    EXPECT_EQ(archivA->Nachrichten(), std::vector { eins });
}

TEST(Befehle, the_move_menu_lists_every_folder_indented_the_holder_greyed)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto kunden = Ordner(konto, "Kunden_2026", Ordnerart::Normal, eingang);
    Ordner(konto, "Nord", Ordnerart::Normal, kunden);
    const auto archiv = Ordner(konto, "Archiv");
    const auto andere = std::make_shared<Konto>("Andere");
    Ordner(andere, "Fremd");
    const auto n = Neue(eingang, "Rechnung");
    Probe p(Mit({ konto, andere }));
    const std::shared_ptr<UI::UIElement> knopf = p.Fenster();

    p.F().ZeigeVerschiebemenue(knopf);
    EXPECT_EQ(p.F().Verschiebemenue(), nullptr);
    p.F().WaehleNachricht(n);
    p.F().ZeigeVerschiebemenue(knopf);
    const auto menue = p.F().Verschiebemenue();
    ASSERT_NE(menue, nullptr);
    EXPECT_EQ(menue->PlacementTarget(), knopf);
    EXPECT_EQ(menue->Placement(), UI::PlacementMode::Bottom);
    std::vector<std::string> eintraege;
    std::vector<std::shared_ptr<UI::MenuItem>> knoepfe;
    for (std::int32_t i = 0; i < menue->Items().Count(); ++i) {
        const auto item = std::static_pointer_cast<UI::MenuItem>(menue->Items()[i].AlsObjekt());
        const std::string kopf = Utf16ZuUtf8(UI::MenuItem::Zerlege(Utf8ZuUtf16(*item->Header().Als<std::string>())).Text);
        eintraege.push_back(kopf + (item->IsEnabled() ? "" : " (grau)"));
        knoepfe.push_back(item);
    }
    EXPECT_EQ(eintraege, (std::vector<std::string> { "Posteingang (grau)", "   Kunden_2026", "      Nord", "Archiv" }));

    // The entry moves the message selected when the menu opened.
    p.F().WaehleNachricht(nullptr);
    knoepfe[3]->Betaetige();
    p.Turns();
    EXPECT_EQ(archiv->Nachrichten(), std::vector { n });
    EXPECT_TRUE(eingang->Nachrichten().empty());
}

}
}
