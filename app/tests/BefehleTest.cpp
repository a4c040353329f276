// The mail and folder commands of the main window: on a copy of a real data
// file, read back by our reader and two independent ones; the questions
// before anything is deleted for good; moves across accounts; the move menu.
#include "Befehlsprobe.h"

#include "app/Baumknoten.h"
#include "app/NamensDialog.h"
#include "Fensterprobe.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mailmodel/PstAblage.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBox.h"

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

// Creates the folder through the account, which a message's move later depends on. Without a
// parent it becomes a top folder.
std::shared_ptr<Mailordner> Ordner(const std::shared_ptr<Konto>& konto, const std::string& name,
    Ordnerart art = Ordnerart::Normal, const std::shared_ptr<Mailordner>& eltern = nullptr)
{
    return konto->NeuerOrdner(eltern, name, art);
}

// Appends to the folder directly, past the window's commands. The message starts unread, as the
// counters in the last test show.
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
    // No box is a valid outcome here: the "-" lets a test assert that nothing was asked.
    const auto box = p.Meldung();
    if (!box)
        return "-";
    const std::string frage = box->Karte()->Titel() + ": " + box->Karte()->Text();
    // Checked for each question answered this way: Yes and No, in this order, with no Cancel.
    EXPECT_EQ(box->Karte()->Ergebnisse(), (std::vector { MessageBoxResult::Yes, MessageBoxResult::No }));
    box->Waehle(antwort);
    // Lets the command that waits for the answer resume, so callers can check its effect right
    // after this returns.
    p.Turns();
    return frage;
}

// Runs the commands on a copied data file, dumps the model while the file is open, and then
// compares that dump with what is read back after closing. Both the kept changes and the deletions
// are looked up in the dump first, so a command that did nothing cannot pass.
TEST(Befehle, on_a_copy_every_change_reaches_the_file_and_every_reader)
{
    if (!HatLeser())
        GTEST_SKIP() << "pypff, readpst or pffexport is missing (tools/deps.sh)";
    Global::Office::PstTest::TempDir ort("zt-befehle");
    const fs::path pfad = Kopie("ex-mailbox2-unicode.pst", ort.Pfad());
    const auto konto = Modell::PstAblage::Oeffne(pfad, false);
    Sicht vorher;
    std::string modell;
    {
        // The inner block ends the window before the account is closed below; the dump is carried
        // out of it in modell.
        Probe p(Mit({ konto }));
        Hauptfenster& f = p.F();
        const auto eingang = OrdnerNamens(*konto, "Inbox");
        const auto unter = OrdnerNamens(*konto, "SubInbox");
        const auto papierkorb = OrdnerNamens(*konto, "Deleted Items");
        ASSERT_TRUE(eingang && unter && papierkorb);
        vorher = ModellSicht(*konto);

        f.SetzeGelesen(In(eingang, "message 1"), true);
        // Selecting marks the message read. Flagging, two toggles and the explicit false then
        // leave it unread and flagged, which the dump shows as 001; message 1, read and not
        // flagged, shows 100.
        f.WaehleNachricht(In(eingang, "message 2"));
        f.WechsleKennzeichen();
        f.WechsleGelesen();
        f.WechsleGelesen();
        f.SetzeGelesen(In(eingang, "message 2"), false);
        f.Ablegen(unter, { In(eingang, "Multiple attachments") });

        // Elsewhere "Löschen" moves into the deleted items without asking;
        // there it asks, and No keeps the message.
        f.WaehleNachricht(In(eingang, "HTML body"));
        // Laufe is enough here because this deletion ends without a question. The deletions inside
        // the deleted items wait for an answer, so they are started with Starte and finished by
        // Antworte.
        p.Laufe(f.LoescheGewaehlte());
        ASSERT_NE(In(papierkorb, "HTML body"), nullptr);
        // The moved message must not stay selected in the window.
        EXPECT_EQ(f.GewaehlteNachricht(), nullptr);
        f.WaehleNachricht(In(papierkorb, "HTML body"));
        bool fertig = false;
        p.Starte(f.LoescheGewaehlte(), fertig);
        p.Turns();
        // The text is compared in full once, with the dialog's title in front; the later answer in
        // this test only needs the Yes.
        EXPECT_EQ(Antworte(p, MessageBoxResult::No), "Nachricht löschen: Die Nachricht „HTML body“ endgültig löschen?");
        EXPECT_TRUE(fertig);
        EXPECT_NE(In(papierkorb, "HTML body"), nullptr);
        f.WaehleNachricht(In(eingang, "check sent date of this message"));
        p.Laufe(f.LoescheGewaehlte());
        f.WaehleNachricht(In(papierkorb, "check sent date of this message"));
        // Reset, because the flag is still true from the first question and would hide a command
        // that hangs.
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
        // A subfolder of the inbox that receives a message and is then deleted: neither the folder
        // nor the message may appear in the dump.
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
    // Each of these was deleted for good, so the whole dump is searched and not just one folder.
    for (const char* weg : { "Weg [0]", "this message contains embedded MSG | Saqib Razzaq <saqib.razzaq@xp.local> | 129531736900000000",
             "check sent date of this message | Saqib Razzaq <saqib.razzaq@xp.local> | 129531736430000000" })
        EXPECT_EQ(modell.find(weg), std::string::npos) << weg << "\n" << modell;

    // Opened afresh from the disk, so the comparison no longer sees objects the window worked on.
    const auto wieder = Modell::PstAblage::Oeffne(pfad, true);
    EXPECT_EQ(Modell::ModellTest::Dump(*wieder), modell);
    EXPECT_EQ(Modell::ModellTest::PeerDump(pfad), modell);
    const Sicht nachher = ModellSicht(*wieder);
    // Guards the reader checks below: had the file stayed as it was, the readers would agree just
    // as well.
    EXPECT_NE(nachher, vorher);
    EXPECT_EQ(Nur(ReadpstSicht(pfad), nachher), nachher);
    EXPECT_EQ(Nur(PffSicht(pfad), nachher), nachher);
}

// Walks through where a message lies and what is answered. A question is due when the message is
// already in the deleted items, or when the account has no such folder to move it to.
TEST(Befehle, deleting_for_good_asks_first_and_only_yes_deletes)
{
    // The flag gefragt says whether a box must appear; antwort has no effect in the row where none
    // does. The last flag speaks of the folder the message started in.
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
        // Without deleted items the message lies in the inbox and deleting it there is final, so
        // the question is expected there too.
        const auto ordner = fall.imPapierkorb ? papierkorb : eingang;
        // The quotation marks in the subject must come through unchanged inside the quotation
        // marks of the question.
        const auto n = Neue(ordner, "Angebot „Q4“");
        Probe p(Mit({ konto }));
        p.F().WaehleNachricht(n);
        bool fertig = false;
        p.Starte(p.F().LoescheGewaehlte(), fertig);
        p.Turns();
        // The first row has no box to answer, and Antworte returns "-" for it.
        const std::string frage = Antworte(p, fall.antwort);
        EXPECT_EQ(frage, fall.gefragt ? "Nachricht löschen: Die Nachricht „Angebot „Q4““ endgültig löschen?" : "-");
        EXPECT_TRUE(fertig);
        const auto& liste = ordner->Nachrichten();
        EXPECT_EQ(std::find(liste.begin(), liste.end(), n) != liste.end(), fall.bleibtImOrdner);
        // The selection goes with the message: kept after No, cleared after a move or a deletion.
        EXPECT_EQ(p.F().GewaehlteNachricht() == n, fall.bleibtImOrdner);
        // Only the unasked row moves the message; after a Yes it must not turn up in a folder at
        // all.
        if (!fall.gefragt) {
            EXPECT_NE(In(papierkorb, "Angebot „Q4“"), nullptr);
        }
    }
}

// Closes the window while the deletion waits for its answer. The waiting coroutine has to end,
// must not keep the window alive, and must leave the message where it was.
TEST(Befehle, closing_the_window_while_it_asks_deletes_nothing)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto papierkorb = Ordner(konto, "Gelöschte Elemente", Ordnerart::Geloescht);
    const auto n = Neue(papierkorb, "Bleibt");
    std::weak_ptr<Hauptfenster> weg;
    bool fertig = false;
    {
        Probe p(Mit({ konto }));
        p.F().WaehleNachricht(n);
        p.Starte(p.F().LoescheGewaehlte(), fertig);
        p.Turns();
        ASSERT_NE(p.Meldung(), nullptr);
        // Taken as a weak reference, so that the test itself does not hold the window it expects
        // to disappear.
        weg = p.Fenster();
        p.F().Close();
        // Drops the test helper's own reference; after the turns below nothing else may hold the
        // window.
        p.Fenster().reset();
        p.Turns();
        EXPECT_TRUE(weg.expired());
        // The command must have finished and not just been left suspended.
        EXPECT_TRUE(fertig);
    }
    EXPECT_EQ(papierkorb->Nachrichten(), std::vector { n });
}

// Clicks the real buttons after the window has been drawn, where the other tests call the methods.
// It shows that the ribbon acts on the selected message.
TEST(Befehle, the_ribbon_reaches_the_commands_on_the_selected_message)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto papierkorb = Ordner(konto, "Gelöschte Elemente", Ordnerart::Geloescht);
    const auto eins = Neue(eingang, "Eins");
    const auto alt = Neue(papierkorb, "Alt");
    Client::Probe::Fensterprobe p(Mit({ konto }));
    Hauptfenster& f = *p.fenster;
    p.Bild();

    // Selecting marks the message read, so the later click on "Ungelesen/Gelesen" has to turn it
    // unread.
    f.WaehleNachricht(eins);
    Client::Probe::Fensterprobe::Klicke(*p.Befehl("Zur Nachverfolgung"));
    EXPECT_TRUE(eins->Gekennzeichnet());
    Client::Probe::Fensterprobe::Klicke(*p.Befehl("Ungelesen/Gelesen"));
    EXPECT_FALSE(eins->Gelesen());
    const auto verschieben = p.Befehl("Verschieben");
    Client::Probe::Fensterprobe::Klicke(*verschieben);
    p.Turns();
    ASSERT_NE(f.Verschiebemenue(), nullptr);
    EXPECT_TRUE(f.Verschiebemenue()->IsOpen());
    // The menu must hang on the button that was clicked.
    EXPECT_EQ(f.Verschiebemenue()->PlacementTarget(), verschieben);
    // Closed by hand, since the test goes on to click another button.
    f.Verschiebemenue()->SetIsOpen(false);

    f.WaehleNachricht(alt);
    Client::Probe::Fensterprobe::Klicke(*p.Befehl("Löschen"));
    p.Turns();
    EXPECT_EQ(p.Meldung(), "Die Nachricht „Alt“ endgültig löschen?");
    p.Antworte("Ja");
    EXPECT_TRUE(papierkorb->Nachrichten().empty());
    EXPECT_EQ(f.GewaehlteNachricht(), nullptr);
}

// Each call passes null for one required argument, and the exception must carry that parameter's
// name.
TEST(Befehle, missing_arguments_name_the_parameter)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto n = Neue(eingang, "Eins");
    Probe p(Mit({ konto }));
    Hauptfenster& f = p.F();
    // In the fourth row the parent is null as well, but that is allowed and means a top folder, so
    // the error must name "konto".
    const std::vector<std::pair<std::string, std::function<void()>>> faelle {
        { "nachricht", [&] { f.SetzeGelesen(nullptr, true); } },
        { "nachricht", [&] { f.Verschiebe(nullptr, eingang); } },
        { "ziel", [&] { f.Verschiebe(n, nullptr); } },
        { "konto", [&] { f.NeuerOrdner(nullptr, nullptr, "X"); } },
        { "konto", [&] { f.FuegeHinzu(nullptr); } },
    };
    for (const auto& [name, aufruf] : faelle) {
        SCOPED_TRACE(name);
        try {
            aufruf();
            // Reached only if the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "kein Fehler";
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), name);
        }
    }
}

// Messages move only within one account. In a batch each one is judged by itself, so a refused
// message does not stop the others.
TEST(Befehle, a_move_across_accounts_is_refused_message_by_message)
{
    const auto a = std::make_shared<Konto>("A");
    const auto b = std::make_shared<Konto>("B");
    const auto eingangA = Ordner(a, "Posteingang", Ordnerart::Posteingang);
    const auto archivA = Ordner(a, "Archiv");
    const auto eingangB = Ordner(b, "Posteingang", Ordnerart::Posteingang);
    const auto eins = Neue(eingangA, "Eins");
    const auto zwei = Neue(eingangB, "Zwei");
    // Lies in no folder of either account; moving it has to be refused in the same way.
    const auto lose = std::make_shared<Nachricht>();
    Probe p(Mit({ a, b }));
    p.F().SetStatus("vorher");

    // The foreign message comes first on purpose: "Zwei" is refused and stays in B, "Eins" still
    // reaches the archive, and the status still shows the refusal after that success.
    p.F().Ablegen(archivA, { zwei, eins });
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    EXPECT_EQ(archivA->Nachrichten(), std::vector { eins });
    EXPECT_EQ(eingangB->Nachrichten(), std::vector { zwei });

    // Put back before each call, so that the message checked next must come from that call and not
    // from the one before.
    p.F().SetStatus("vorher");
    p.F().Verschiebe(lose, archivA);
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    p.F().SetStatus("vorher");
    // The opposite direction, with "Eins" now in A's archive: the refusal must leave it there.
    p.F().Verschiebe(eins, eingangB);
    EXPECT_EQ(p.F().Status(), "Verschieben geht nur innerhalb eines Kontos.");
    EXPECT_EQ(archivA->Nachrichten(), std::vector { eins });
}

// Checks the entries of the menu, their indentation and which one is disabled, then uses one of
// them after the selection has gone.
TEST(Befehle, the_move_menu_lists_every_folder_indented_the_holder_greyed)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto kunden = Ordner(konto, "Kunden_2026", Ordnerart::Normal, eingang);
    Ordner(konto, "Nord", Ordnerart::Normal, kunden);
    const auto archiv = Ordner(konto, "Archiv");
    const auto andere = std::make_shared<Konto>("Andere");
    // A folder of another account; it must not be offered, because moves stay within one account.
    Ordner(andere, "Fremd");
    const auto n = Neue(eingang, "Rechnung");
    Probe p(Mit({ konto, andere }));
    const std::shared_ptr<UI::UIElement> knopf = p.Fenster();

    // With no message selected no menu is made, so the accessor stays null.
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
        // Takes the text part of the header as a menu item splits it, so that the underscore in
        // "Kunden_2026" is seen to survive as part of the name.
        const std::string kopf = Utf16ZuUtf8(UI::MenuItem::Zerlege(Utf8ZuUtf16(*item->Header().Als<std::string>())).Text);
        eintraege.push_back(kopf + (item->IsEnabled() ? "" : " (grau)"));
        knoepfe.push_back(item);
    }
    // Three spaces for each level below a top folder: none for the inbox, three for its child, six
    // for "Nord". The inbox is greyed because it already holds the message.
    EXPECT_EQ(eintraege, (std::vector<std::string> { "Posteingang (grau)", "   Kunden_2026", "      Nord", "Archiv" }));

    // The entry moves the message selected when the menu opened.
    p.F().WaehleNachricht(nullptr);
    // Index 3 is "Archiv" in the list checked above.
    knoepfe[3]->Betaetige();
    p.Turns();
    EXPECT_EQ(archiv->Nachrichten(), std::vector { n });
    EXPECT_TRUE(eingang->Nachrichten().empty());
}

// Looks among the windows owned by the main window for a name dialog that is on show; one already
// closed does not count. Null means that no name is being asked for.
std::shared_ptr<NamensDialog> Namensfrage(Probe& p)
{
    for (const auto& w : p.F().OwnedWindows())
        if (const auto d = std::dynamic_pointer_cast<NamensDialog>(w); d && d->IstGezeigt())
            return d;
    return nullptr;
}

// Clicks an entry of the folder menu with the node selected in the tree.
void Klicke(Probe& p, const std::shared_ptr<Baumknoten>& knoten, const std::string& eintrag)
{
    // The menu entries act on the tree's selection, so the node is selected and the turns run
    // before the click.
    p.F().Baum()->Auswaehlen(UI::Objekt(knoten));
    p.Turns();
    const auto menue = p.F().Ordnermenue();
    for (std::int32_t i = 0; i < menue->Items().Count(); ++i) {
        const auto item = std::static_pointer_cast<UI::MenuItem>(menue->Items()[i].AlsObjekt());
        // The label has to match exactly, ellipsis included. A label that matches no entry clicks
        // nothing and reports nothing.
        if (*item->Header().Als<std::string>() == eintrag)
            item->Betaetige();
    }
    p.Turns();
}

std::vector<std::string> Namen(const std::vector<std::shared_ptr<Mailordner>>& ordner)
{
    std::vector<std::string> namen;
    for (const auto& o : ordner)
        namen.push_back(o->Name());
    return namen;
}

// Goes through the folder menu entry by entry: first the nodes where an entry must do nothing,
// then creating, renaming and deleting with both answers. One account is used throughout, so later
// steps build on the folders made before.
TEST(Befehle, the_folder_menu_acts_on_the_selected_node_where_it_applies)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto projekte = Ordner(konto, "Projekte");
    const auto alt = Ordner(konto, "Alt", Ordnerart::Normal, projekte);
    const auto n = Neue(alt, "Alte Rechnung");
    auto postfach = Mit({ konto });
    // Added before the window is built, so that its tree starts with the favourite.
    postfach->Favoriten().push_back({ projekte, konto });
    Probe p(postfach);
    // Root 0 holds the favourites and root 1 the account, so folders are looked up below root 1.
    const auto knoten = [&](const std::shared_ptr<Mailordner>& o) { return p.F().Wurzeln()[1]->Finde(o); };

    std::vector<std::string> eintraege;
    const auto menue = p.F().Ordnermenue();
    for (std::int32_t i = 0; i < menue->Items().Count(); ++i)
        eintraege.push_back(*std::static_pointer_cast<UI::MenuItem>(menue->Items()[i].AlsObjekt())->Header().Als<std::string>());
    // Also secures the labels used below, since a misspelt one would make the checks for "nothing
    // asked" pass for nothing.
    EXPECT_EQ(eintraege, (std::vector<std::string> { "Neuer Ordner …", "Ordner umbenennen …", "Auto-Archiv für diesen Ordner …", "Ordner löschen" }));

    // Where an entry does not apply, nothing is asked.
    struct Leer {
        const char* eintrag;
        std::shared_ptr<Baumknoten> knoten;
    };
    // The favourites root takes no new folder, the inbox can be neither renamed nor deleted, and a
    // root is no folder to rename or delete.
    for (const Leer& fall : { Leer { "Neuer Ordner …", p.F().Wurzeln()[0] }, Leer { "Ordner umbenennen …", knoten(eingang) },
             Leer { "Ordner löschen", knoten(eingang) }, Leer { "Ordner umbenennen …", p.F().Wurzeln()[1] },
             Leer { "Ordner löschen", p.F().Wurzeln()[0] } }) {
        SCOPED_TRACE(fall.eintrag);
        Klicke(p, fall.knoten, fall.eintrag);
        EXPECT_EQ(Namensfrage(p), nullptr);
        EXPECT_EQ(p.Meldung(), nullptr);
    }

    // On an account root a top folder, on a favourite a subfolder of its folder.
    Klicke(p, p.F().Wurzeln()[1], "Neuer Ordner …");
    auto frage = Namensfrage(p);
    ASSERT_NE(frage, nullptr);
    EXPECT_EQ(frage->Title(), "Neuer Ordner");
    EXPECT_EQ(frage->Feld()->Text(), "");
    // The blanks around the name have to be trimmed: the account shows "Kunden" afterwards.
    frage->Feld()->SetText("  Kunden ");
    frage->SetDialogResult(true);
    p.Turns();
    EXPECT_EQ(Namen(konto->Ordner()), (std::vector<std::string> { "Posteingang", "Projekte", "Kunden" }));
    // The first favourite stands for "Projekte", so the new folder must appear below that folder
    // and not at the top.
    Klicke(p, p.F().Wurzeln()[0]->Kinder()[0], "Neuer Ordner …");
    frage = Namensfrage(p);
    ASSERT_NE(frage, nullptr);
    frage->Feld()->SetText("Unter");
    frage->SetDialogResult(true);
    p.Turns();
    EXPECT_EQ(Namen(projekte->Unterordner()), (std::vector<std::string> { "Alt", "Unter" }));

    Klicke(p, knoten(projekte), "Ordner umbenennen …");
    frage = Namensfrage(p);
    ASSERT_NE(frage, nullptr);
    EXPECT_EQ(frage->Title(), "Ordner umbenennen");
    // Renaming starts from the current name, where the dialog for a new folder starts empty.
    EXPECT_EQ(frage->Feld()->Text(), "Projekte");
    // Cancelled first, to show that the dialog alone changes nothing; the same entry is then used
    // again and confirmed.
    frage->SetDialogResult(false);
    p.Turns();
    EXPECT_EQ(projekte->Name(), "Projekte");
    Klicke(p, knoten(projekte), "Ordner umbenennen …");
    frage = Namensfrage(p);
    ASSERT_NE(frage, nullptr);
    frage->Feld()->SetText("Projekte 2026");
    frage->SetDialogResult(true);
    p.Turns();
    EXPECT_EQ(projekte->Name(), "Projekte 2026");

    // Deleting the current folder: No keeps it; Yes leaves no folder and no message chosen.
    p.F().WaehleOrdner(alt);
    p.F().WaehleNachricht(n);
    // No comes first and must leave the folder in place, or the second round would have nothing to
    // ask about.
    for (const MessageBoxResult antwort : { MessageBoxResult::No, MessageBoxResult::Yes }) {
        Klicke(p, knoten(alt), "Ordner löschen");
        EXPECT_EQ(Antworte(p, antwort), "Ordner löschen: Den Ordner „Alt“ mit allen Elementen endgültig löschen?");
    }
    EXPECT_EQ(Namen(projekte->Unterordner()), (std::vector<std::string> { "Unter" }));
    // The deleted folder was the current one and held the selected message, so both must be
    // cleared and both counters must fall to 0.
    EXPECT_EQ(p.F().AktuellerOrdner(), nullptr);
    EXPECT_EQ(p.F().GewaehlteNachricht(), nullptr);
    EXPECT_EQ(p.F().ElementeText()->Text(), "Elemente: 0");
    EXPECT_EQ(p.F().UngelesenText()->Text(), "Ungelesen: 0");
}

// Follows one message through selection, flag and read state while watching two counters, the one
// in the tree row and the one in the window. Both must change together.
TEST(Befehle, the_follow_up_flag_leaves_the_counters_the_read_state_moves_them)
{
    const auto konto = std::make_shared<Konto>("Konto");
    const auto eingang = Ordner(konto, "Posteingang", Ordnerart::Posteingang);
    const auto eins = Neue(eingang, "Eins");
    Neue(eingang, "Zwei");
    Probe p(Mit({ konto }));
    p.F().WaehleOrdner(eingang);
    // The row as the tree shows it.
    const auto knoten = p.F().Wurzeln()[1]->Finde(eingang);
    ASSERT_NE(knoten, nullptr);
    // Builds the row's controls, so that Zaehlertext has something to return.
    knoten->BaueAnzeige();
    // Joins both counters into one string, so that each check compares them in a single step.
    const auto zaehler = [&] { return knoten->Zaehlertext()->Text() + " / " + p.F().UngelesenText()->Text(); };
    EXPECT_EQ(zaehler(), "2 / Ungelesen: 2");
    // Selecting marks the message read, which alone takes both counters from 2 to 1.
    p.F().WaehleNachricht(eins);
    EXPECT_TRUE(eins->Gelesen());
    EXPECT_EQ(zaehler(), "1 / Ungelesen: 1");
    p.F().WechsleKennzeichen();
    EXPECT_TRUE(eins->Gekennzeichnet());
    EXPECT_EQ(zaehler(), "1 / Ungelesen: 1");
    // Turns the message unread again, back to 2; its flag is still set and must not matter.
    p.F().WechsleGelesen();
    EXPECT_FALSE(eins->Gelesen());
    EXPECT_EQ(zaehler(), "2 / Ungelesen: 2");
    p.F().WechsleKennzeichen();
    EXPECT_FALSE(eins->Gekennzeichnet());
    EXPECT_EQ(zaehler(), "2 / Ungelesen: 2");
}

}
}
