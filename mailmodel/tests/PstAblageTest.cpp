/*
 * Opens mailbox data files through PstAblage and checks the result against readers that do not
 * share its code. The main yardstick is a text dump of the account: the model's own dump must
 * equal the peer's dump of the same file, before and after edits. Tests that write do so on a copy
 * or a new file in a temporary directory, so the fixtures stay as they are. Where a test closes
 * the account, messages it still holds can outlive it, but their loaders need it open.
 */
#include "ModellPeer.h"

#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/PstAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstSchreiber.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::AlsBytes;
using Global::Office::MapiAttachment;
using Global::Office::MapiMessage;
using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;
using Global::Office::PstSchreiber;
using Global::Office::PstTest::Fehlerausgabe;
using Global::Office::PstTest::FixturePfade;
using Global::Office::PstTest::Kopfdatei;
using Global::Office::PstTest::Kopfzeile;
using Global::Office::PstTest::PeerOeffnet;
using Global::Office::PstTest::Quote;
using Global::Office::PstTest::TempDir;
using ModellTest::Dump;
using ModellTest::MitBetreff;
using ModellTest::PeerDump;

// Compared word for word with the note the store gives, so a new wording there has to be entered
// here too.
const char* const kOstHinweis = "OST: Gelesen und Kennzeichen bleiben auf diesem Rechner, sie werden nicht mit dem "
                                "Server abgeglichen. Verschieben, Löschen und neue Mails gehen nur im Programm, das "
                                "die OST angelegt hat.";

// Works only for accounts whose store is a PstDateiAblage; for another store the reference cast
// throws std::bad_cast. The result is a reference, so it is used while the account is alive.
const std::optional<std::string>& Hinweis(const Konto& konto)
{
    return dynamic_cast<const PstDateiAblage&>(*konto.Ablage()).Hinweis();
}

// The copy keeps the file name of its source, so whatever is derived from the name is the same for
// both.
fs::path Kopie(const fs::path& quelle, const TempDir& dir)
{
    const fs::path ziel = dir.Pfad() / quelle.filename();
    fs::copy_file(quelle, ziel);
    // copy_file takes over the permissions of the source. Without this line a write-protected
    // fixture would give a copy that cannot be opened for editing.
    fs::permissions(ziel, fs::perms::owner_read | fs::perms::owner_write);
    return ziel;
}

// Every fixture read-only and for editing on a copy, against libpff's view
// of the same rules.
TEST(PstAblage, FixturesOpenAsTheIndependentReaderShowsThem)
{
    if (!ModellTest::HatPypff())
        GTEST_SKIP() << "python3-pypff is not installed (tools/deps.sh)";
    // With an empty list the loop would not run and the test would pass without having checked a
    // file.
    ASSERT_FALSE(FixturePfade().empty());
    for (const fs::path& pfad : FixturePfade()) {
        SCOPED_TRACE(pfad.filename().string());
        const std::string peer = PeerDump(pfad);
        const auto lesend = PstAblage::Oeffne(pfad, true);
        EXPECT_EQ(Hinweis(*lesend), "Nur zum Lesen geöffnet.");
        // Named after the file, not after the display name inside, which
        // many files share.
        EXPECT_EQ(lesend->Name(), pfad.stem().string());
        EXPECT_EQ(Dump(*lesend), peer);
        // lspst lists contacts and other items apart; files with mails only.
        if (const auto lspst = ModellTest::LspstMails(pfad); lspst && !lspst->empty()) {
            EXPECT_EQ(ModellTest::UnsereMails(*lesend), *lspst);
        }

        TempDir dir("zerant-modell");
        // The original is still open read-only as lesend while its copy is opened for editing.
        // Each round has its own directory, removed with dir.
        const auto bearbeitet = PstAblage::Oeffne(Kopie(pfad, dir), false);
        // By its header: one of the OSTs has the magic of a PST.
        const bool ost = dynamic_cast<const PstDateiAblage&>(*bearbeitet->Ablage()).Datei()->Ndb().IstOst();
        EXPECT_EQ(Hinweis(*bearbeitet), ost ? std::optional<std::string>(kOstHinweis) : std::nullopt);
        // Nothing has been changed yet, so opening for editing must show the same content as
        // opening read-only.
        EXPECT_EQ(Dump(*bearbeitet), peer);
        // Every body and form reads without failure.
        for (const auto& o : bearbeitet->AlleOrdner())
            for (const auto& n : o->Nachrichten()) {
                // The results are dropped on purpose: an exception from one of these calls is what
                // fails the test. MapiLader() only hands out the loader; the second pair of
                // parentheses in the check below runs it.
                n->Text();
                n->Html();
                n->Bilder();
                EXPECT_NE(n->MapiLader()(), nullptr);
            }
        bearbeitet->Schliesse();
        lesend->Schliesse();
    }
}

// Each kind of operation on a copy: the file stays readable by the other
// programs and shows the change; a fresh open equals what the model kept.
TEST(PstAblage, OperationsOnACopyReachTheFile)
{
    if (!ModellTest::HatPypff())
        GTEST_SKIP() << "python3-pypff is not installed (tools/deps.sh)";
    TempDir dir("zerant-modell");
    const fs::path pfad = Kopie(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", dir);
    const auto konto = PstAblage::Oeffne(pfad, false);
    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "");
    const auto gesendet = konto->OrdnerDerArt(Ordnerart::Gesendet, "");
    // Called after each group of edits while the account is still open. The file on disk must
    // therefore already hold the change when the editing call returns, not only after Schliesse.
    // The step name appears in the failure message, since the checks are the same each time.
    const auto peersLesen = [&](const std::string& schritt) {
        SCOPED_TRACE(schritt);
        EXPECT_EQ(PeerDump(pfad), Dump(*konto));
        TempDir aus("zerant-modell-peer");
        PeerOeffnet(fmt::format("pffexport -q -t x {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::OhneFehler);
        // readpst is told to write into r, so the directory has to be there before it starts.
        fs::create_directories(aus.Pfad() / "r");
        PeerOeffnet(fmt::format("readpst -j 0 -q -D -b -S -o r {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::Egal);
    };

    const auto erste = MitBetreff(*konto, "message 1");
    ASSERT_NE(erste, nullptr);
    konto->SetzeGelesen(erste, true);
    konto->SetzeKennzeichen(erste, true);
    peersLesen("Gelesen und Kennzeichen");

    const auto html = MitBetreff(*konto, "HTML body");
    // The pointer html stays in use after the move: its text is read from the edited file further
    // down, and its id is looked up after reopening.
    konto->Verschiebe(html, gesendet);
    konto->Loesche(MitBetreff(*konto, "message 2"));
    peersLesen("Verschieben und Löschen");

    // With a parent the new folder becomes a subfolder, with nullptr a top folder.
    const auto neu = konto->NeuerOrdner(eingang, "Neu", Ordnerart::Normal);
    const auto oben = konto->NeuerOrdner(nullptr, "Oben", Ordnerart::Normal);
    konto->Umbenenne(neu, "Umbenannt");
    // The move comes after the renaming, so it also shows that neu still refers to the folder
    // under its new name. The export below finds the message under Inbox/Umbenannt.
    konto->Verschiebe(erste, neu);
    // Deletes whichever top folder stands last in the list; it is not picked by name.
    konto->LoescheOrdner(konto->Ordner().back());
    peersLesen("Ordner");

    // Loaders read the current file after the edits, and the flags line of
    // the exporter shows the state.
    EXPECT_FALSE(html->Text().empty());
    {
        TempDir aus("zerant-modell-flags");
        PeerOeffnet(fmt::format("pffexport -q -t x {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::OhneFehler);
        const fs::path umbenannt = aus.Pfad() / "x.export" / "Top of Personal Folders" / "Inbox" / "Umbenannt";
        EXPECT_EQ(Kopfzeile(*Kopfdatei(umbenannt / "Message00001"), "Flags"), "0x00000001 (Read)");
    }

    // Taken before closing, as the state that a fresh open of the file has to reproduce.
    const std::string vorher = Dump(*konto);
    konto->Schliesse();
    EXPECT_THROW(html->Bilder(), ObjectDisposedException) << "a loader after Schliesse";
    const auto wieder = PstAblage::Oeffne(pfad, false);
    EXPECT_EQ(Dump(*wieder), vorher);
    // Maps node id to subject in the reopened file. Both messages looked up were moved, so this
    // shows that a move keeps the id. A lost id would make operator[] add an empty subject, and
    // the comparison would fail.
    std::map<std::uint32_t, std::string> kennungen;
    for (const auto& o : wieder->AlleOrdner())
        for (const auto& n : o->Nachrichten())
            kennungen[n->Kennung()] = n->Betreff();
    EXPECT_EQ(kennungen[erste->Kennung()], "message 1");
    EXPECT_EQ(kennungen[html->Kennung()], "HTML body");
    (void)oben;
}

TEST(PstAblage, FileHeldByAnotherProgramOpensReadOnly)
{
    TempDir dir("zerant-modell");
    const fs::path pfad = Kopie(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox2-unicode.pst", dir);
    // flock locks belong to the open file description, not to the process. A separate open in the
    // same process therefore conflicts like another program would. The lock has to be held before
    // Oeffne and lasts until fremd is closed.
    const int fremd = ::open(pfad.c_str(), O_RDWR);
    ASSERT_GE(fremd, 0);
    ASSERT_EQ(::flock(fremd, LOCK_EX | LOCK_NB), 0);
    // Asks for editing, yet must come back as a read-only account with a note instead of failing.
    const auto konto = PstAblage::Oeffne(pfad, false);
    const std::string erwartet = "Die Datei „" + pfad.filename().string()
        + "“ ist geöffnet (in einem anderen Programm?) und kann nicht geändert werden.";
    EXPECT_EQ(Hinweis(*konto), erwartet);
    // Takes the first message of the first folder or, if that folder is empty, one with the
    // subject of the second folder's first message. If both are empty, at(0) throws and the test
    // fails.
    const auto mail = konto->AlleOrdner().front()->Nachrichten().empty()
        ? MitBetreff(*konto, konto->AlleOrdner()[1]->Nachrichten().at(0)->Betreff())
        : konto->AlleOrdner().front()->Nachrichten().front();
    ASSERT_NE(mail, nullptr);
    const bool gelesen = mail->Gelesen();
    // Passes only if the call throws InvalidOperationException with the same text as the note. A
    // call that returns is reported as a failure, and an exception of another type leaves the
    // lambda and fails the test.
    const auto pruefe = [&](auto aufruf) {
        try {
            aufruf();
            ADD_FAILURE() << "a change went through";
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.what(), erwartet);
        }
    };
    pruefe([&] { konto->SetzeGelesen(mail, !gelesen); });
    pruefe([&] { konto->NeuerOrdner(nullptr, "X", Ordnerart::Normal); });
    pruefe([&] { konto->Umbenenne(konto->Ordner().front(), "X"); });
    // A refused change must not stay behind in the model: the flag is what it was before the
    // attempts.
    EXPECT_EQ(mail->Gelesen(), gelesen);
    EXPECT_FALSE(mail->Text().empty() && mail->Betreff().empty());
    konto->Schliesse();
    ::close(fremd);
}

// Type code and value have to fit together: here strings go with 0x001F, byte lists with 0x0102
// and 32-bit integers with 0x0003.
MapiProperty Wert(std::uint16_t id, std::uint16_t typ, Global::Office::MapiWert wert)
{
    return MapiProperty { id, typ, std::move(wert), std::nullopt };
}

// The cases only a written file shows: HTML-only bodies, inline images,
// hidden subtrees, top-folder order and the wastebasket's entry id.
TEST(PstAblage, WrittenFileEdgeCases)
{
    TempDir dir("zerant-modell");
    const fs::path pfad = dir.Pfad() / "Geschrieben.pst";
    {
        auto s = PstSchreiber::Erzeuge(pfad, "");
        // The folders are created in an order other than the one expected back, so the list
        // checked below proves sorting and not mere file order.
        auto& projekte = s->Ordner(&s->Postfach(), "Projekte", "IPF.Note");
        s->Ordner(&projekte, "Sent Items", "IPF.Note");
        auto& eingang = s->Ordner(&s->Postfach(), "Posteingang", "IPF.Note");
        s->Ordner(&s->Postfach(), "Archiv", "IPF.Note");
        // The blanks around the name must not hide its kind: the folder is expected as kind 3,
        // with the blanks kept in its name.
        s->Ordner(&s->Postfach(), "  Sent Items ", "IPF.Note");
        // Neither this folder nor its child is expected in the model. The child has the mail class
        // IPF.Note, so it is hidden only because of its parent.
        auto& kalender = s->Ordner(&s->Postfach(), "Kalender", "IPF.Appointment.Geburtstage");
        s->Ordner(&kalender, "Unter dem Kalender", "IPF.Note");
        auto& unter = s->Ordner(&eingang, "Unter", "IPF.Note");
        s->Ordner(&unter, "Papierkorb", "IPF.Note");

        // One sender with two addresses, an Exchange path and an SMTP one. The checks below expect
        // the SMTP address.
        const MapiPropertyListe exchange { Wert(0x0042, 0x001F, std::string("Eva Exchange")),
            Wert(0x0064, 0x001F, std::string("EX")),
            Wert(0x0065, 0x001F, std::string("/O=FIRMA/OU=X/CN=RECIPIENTS/CN=EVA")),
            Wert(0x5D02, 0x001F, std::string("eva@firma.example")) };
        // Without subject and delivery time the row is not enough: the message's own properties count.
        const MapiMessage ohneBetreff(exchange, {}, {});
        s->Nachricht(&eingang, &ohneBetreff);
        // The body is given only as HTML bytes, so Text() has to derive the plain text. From two
        // paragraphs with an &nbsp; in the first it makes "Hallo Welt\nZweite": the entity becomes
        // a blank, the paragraph break one newline, and none follows the end.
        const MapiMessage nurHtml(MapiPropertyListe { Wert(0x001A, 0x001F, std::string("IPM.Note")),
                                      Wert(0x0037, 0x001F, std::string("Nur HTML")),
                                      Wert(0x1013, 0x0102, AlsBytes({ '<', 'p', '>', 'H', 'a', 'l', 'l', 'o', '&', 'n',
                                                                'b', 's', 'p', ';', 'W', 'e', 'l', 't', '<', '/',
                                                                'p', '>', '<', 'p', '>', 'Z', 'w', 'e', 'i', 't',
                                                                'e', '<', '/', 'p', '>' })),
                                      Wert(0x0042, 0x001F, std::string("Eva Exchange")),
                                      Wert(0x0064, 0x001F, std::string("EX")),
                                      Wert(0x0065, 0x001F, std::string("/O=FIRMA/OU=X/CN=RECIPIENTS/CN=EVA")),
                                      Wert(0x5D02, 0x001F, std::string("eva@firma.example")) },
            {}, {});
        s->Nachricht(&eingang, &nurHtml);
        // The data is the given byte twice, so the content tells which of the images was kept.
        const auto bild = [](const char* kennung, std::uint8_t byte) {
            return std::make_shared<MapiAttachment>(MapiPropertyListe { Wert(0x3705, 0x0003, std::int32_t { 1 }),
                Wert(0x3712, 0x001F, std::string(kennung)), Wert(0x3701, 0x0102, AlsBytes({ byte, byte })) });
        };
        // The first two images have ids that differ only in blanks, angle brackets and case, so
        // they compete for one key.
        const MapiMessage mitBild(MapiPropertyListe { Wert(0x001A, 0x001F, std::string("IPM.Note")),
                                      Wert(0x0037, 0x001F, std::string("Mit Bild")),
                                      Wert(0x0E07, 0x0003, std::int32_t { 0x11 }) },
            {}, { bild(" <Bild1@Beispiel> ", 1), bild("bild1@beispiel", 2), bild("", 3) });
        s->Nachricht(&eingang, &mitBild);
        // Finishes the file after the last message; the block then releases the writer before the
        // file is opened for reading.
        s->Abschliessen();
    }
    const auto konto = PstAblage::Oeffne(pfad, false);
    EXPECT_EQ(konto->Name(), "Geschrieben");
    // Each entry joins name and kind number, so one comparison checks both order and kind.
    // Expected are kinds 1, 3, 4 and 7 in turn, with the ordinary folder, kind 0, last although it
    // was created first.
    std::vector<std::string> oben;
    for (const auto& o : konto->Ordner())
        oben.push_back(fmt::format("{} {}", o->Name(), static_cast<int>(o->Art())));
    // The writer's wastebasket comes with the file; the store names it.
    EXPECT_EQ(oben, (std::vector<std::string> { "Posteingang 1", "  Sent Items  3", "Gelöschte Elemente 4",
                        "Archiv 7", "Projekte 0" }));
    EXPECT_EQ(konto->Pfad(konto->Ordner().back()->Unterordner().at(0)),
        (std::vector<std::string> { "Projekte", "Sent Items" }));
    // A name gives a folder its kind only at the top level: "Sent Items" below Projekte is
    // ordinary, while the top folder of that name has kind 3.
    EXPECT_EQ(konto->Ordner().back()->Unterordner().at(0)->Art(), Ordnerart::Normal);
    EXPECT_EQ(konto->Ordner()[0]->Unterordner().at(0)->Unterordner().at(0)->Art(), Ordnerart::Normal)
        << "a deeper Papierkorb is an ordinary folder";

    const auto html = MitBetreff(*konto, "Nur HTML");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->Text(), "Hallo Welt\nZweite");
    // The row has no address; the message itself has the SMTP one beside its Exchange one.
    EXPECT_EQ(html->Absender().ToString(), (Adresse { "Eva Exchange", "eva@firma.example" }).ToString());
    const auto ohne = MitBetreff(*konto, "");
    ASSERT_NE(ohne, nullptr);
    EXPECT_EQ(ohne->Absender().ToString(), (Adresse { "Eva Exchange", "eva@firma.example" }).ToString());
    // A reply must go to the SMTP address, as the Exchange path is of no use outside its own
    // organisation.
    EXPECT_EQ(Entwurf::Antwort(html, false, std::nullopt).An, "Eva Exchange <eva@firma.example>");

    const auto bild = MitBetreff(*konto, "Mit Bild");
    ASSERT_NE(bild, nullptr);
    EXPECT_TRUE(bild->HatAnhaenge());
    ASSERT_EQ(bild->Bilder().size(), 1u);
    // Found by a spelling that neither image used, so the lookup ignores case. The bytes 1, 1 show
    // that the first of two images with the same id wins.
    EXPECT_EQ(bild->Bilder().at("BILD1@beispiel"), (std::vector<std::uint8_t> { 1, 1 }));
    konto->Schliesse();
}

// A draft's form added through the store, as the exporter reads it back;
// a forward carries the attachments the exporter lists.
TEST(PstAblage, DraftFormsAndForwardsAgainstTheExporter)
{
    TempDir dir("zerant-modell");
    const fs::path pfad = Kopie(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", dir);
    const auto konto = PstAblage::Oeffne(pfad, false);
    const auto eingebettet = MitBetreff(*konto, "this message contains embedded MSG");
    const auto mehrere = MitBetreff(*konto, "Multiple attachments");
    ASSERT_TRUE(eingebettet && mehrere);
    const Entwurf weiter = Entwurf::Weiterleitung(eingebettet);
    EXPECT_EQ(weiter.Betreff, "WG: this message contains embedded MSG");
    const Entwurf weiter2 = Entwurf::Weiterleitung(mehrere);

    Entwurf e;
    // The semicolon separates two recipients, while the comma inside the quoted Cc name must not
    // split it. The exporter therefore has to list three rows: To, To, CC.
    e.An = "Anna <anna@example.org>; bob@example.org";
    e.Cc = "\"Muster, Max\" <max@example.org>";
    e.Betreff = "Entwurf mit Anhängen";
    e.Text = "Hallo\r\nWelt";
    e.Anhaenge = weiter2.Anhaenge;
    const auto entwuerfe = konto->OrdnerDerArt(Ordnerart::Entwuerfe, "Entwürfe");
    // 14:05 local time is expected below as 12:05 UTC, so the test needs a local time zone that is
    // two hours ahead of UTC on that date.
    const MapiMessage form = e.Mapi(DateTime(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local));
    // Goes straight to the store and not through a method of the account. The exporter finds the
    // message under "Drafts", so the folder already in the file was used and none named "Entwürfe"
    // was created.
    konto->Ablage()->Hinzufuegen(*entwuerfe, form);
    konto->Schliesse();

    TempDir aus("zerant-modell-peer");
    PeerOeffnet(fmt::format("pffexport -q -t x {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::OhneFehler);
    const fs::path oben = aus.Pfad() / "x.export" / "Top of Personal Folders";
    const fs::path mail = oben / "Drafts" / "Message00001";
    EXPECT_EQ(Kopfzeile(*Kopfdatei(mail), "Subject"), "Entwurf mit Anhängen");
    // The value is the sum of the three flags named: 0x01 + 0x08 + 0x10 = 0x19.
    EXPECT_EQ(Kopfzeile(*Kopfdatei(mail), "Flags"), "0x00000019 (Read, Unsent, Has attachments)");
    EXPECT_EQ(Kopfzeile(*Kopfdatei(mail), "Delivery time"), "Jul 01, 2024 12:05:00.000000000 UTC");
    EXPECT_EQ(Kopfzeile(*Kopfdatei(mail), "Creation time"), "Jul 01, 2024 12:05:00.000000000 UTC");
    std::ifstream empfaenger(mail / "Recipients.txt");
    std::string zeile;
    std::vector<std::string> typen;
    std::vector<std::string> adressen;
    // The value stands after the last tab of a line. Without a tab, find_last_of returns npos,
    // adding 1 wraps to 0, and the whole line is kept, which the comparison then shows.
    while (std::getline(empfaenger, zeile)) {
        if (zeile.rfind("Recipient type:", 0) == 0)
            typen.push_back(zeile.substr(zeile.find_last_of('\t') + 1));
        if (zeile.rfind("Email address:", 0) == 0)
            adressen.push_back(zeile.substr(zeile.find_last_of('\t') + 1));
    }
    EXPECT_EQ(typen, (std::vector<std::string> { "To", "To", "CC" }));
    EXPECT_EQ(adressen, (std::vector<std::string> { "anna@example.org", "bob@example.org", "max@example.org" }));
    // Binary mode, so that the CR LF of the draft is compared byte for byte.
    std::ifstream text(mail / "Message.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "Hallo\r\nWelt");

    // A message without attachments may have no such directory. It then counts as 0, where
    // directory_iterator would throw.
    const auto anhaenge = [](const fs::path& item) {
        std::size_t n = 0;
        if (fs::exists(item / "Attachments"))
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(item / "Attachments"))
                ++n;
        return n;
    };
    EXPECT_EQ(anhaenge(mail), weiter2.Anhaenge.size());
    // The source messages are counted as well, so a forward must carry exactly as many attachments
    // as the exporter finds in its original.
    EXPECT_EQ(anhaenge(oben / "Inbox" / "Message00001"), weiter2.Anhaenge.size());
    EXPECT_EQ(anhaenge(oben / "Inbox" / "Message00003"), weiter.Anhaenge.size());
    // Keeps the count comparison above from passing with nothing on either side.
    EXPECT_GT(weiter.Anhaenge.size(), 0u);
    EXPECT_NE(weiter.Anhaenge[0]->EmbeddedMessage(), nullptr) << "the embedded message stays readable after Schliesse";
}

}
}
