// Filing drafts, sent copies and outbox messages in a data file, an IMAP
// account and an account without store, checked through pffexport.
#include "ImapPeer.h"
#include "PffSicht.h"

#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstSchreiber.h"

#include <gtest/gtest.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::MapiMessage;
using Global::Office::MapiProperty;
using Global::Office::PstTest::TempDir;
using ModellTest::PffSicht;

// A fixed time for saving and sending, so that results do not depend on the clock.
const DateTime kJetzt(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local);

// Three recipients in all: An holds two, separated by a semicolon, the first with a display name.
// Gespeichert is still unset, so the first save has no older copy to replace.
Entwurf Brief()
{
    Entwurf e;
    e.An = "Bert <bert@example.org>; carl@example.org";
    e.Cc = "dora@example.org";
    e.Betreff = "Grüße";
    e.Text = "Erster Stand";
    return e;
}

// A new data file for the account, opened for writing.
std::shared_ptr<Konto> NeueDatei(const fs::path& pfad)
{
    // The new file has to be finished before PstAblage opens it a second time.
    Global::Office::PstSchreiber::Erzeuge(pfad, "anna@example.org")->Abschliessen();
    // An account's file: named after its address, as the account manager does.
    auto konto = PstAblage::Oeffne(pfad, false);
    konto->SetName("anna@example.org");
    return konto;
}

// Keeps the lines of one folder. The " |" after the name belongs to the prefix, so neither a
// subfolder nor a folder with a longer name matches, and rfind with position 0 tests only the
// start of the line.
std::vector<std::string> Zeilen(std::vector<std::string> alle, const std::string& ordner)
{
    std::erase_if(alle, [&](const std::string& z) { return z.rfind("/" + ordner + " |", 0) != 0; });
    return alle;
}

TEST(KontoAblegen, ADataFileKeepsOneDraftAndSendsOneCopy)
{
    TempDir dir("zt-ablegen");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = NeueDatei(pfad);
    Entwurf e = Brief();
    const auto erster = konto->SpeichereEntwurf(e, kJetzt);
    e.Text = "Zweiter Stand";
    EXPECT_TRUE(e.Geaendert());
    // The second save replaces the first copy: e.Gespeichert moves on to the new message, the old
    // one no longer belongs to a folder, and e counts as unchanged again.
    const auto zweiter = konto->SpeichereEntwurf(e, kJetzt);
    EXPECT_EQ(e.Gespeichert, zweiter);
    EXPECT_FALSE(e.Geaendert());
    EXPECT_EQ(konto->OrdnerVon(erster), nullptr);
    EXPECT_EQ(konto->Groesse(), fs::file_size(pfad));

    const auto entwuerfe = konto->OrdnerVon(zweiter);
    ASSERT_TRUE(entwuerfe);
    EXPECT_EQ(entwuerfe->Name(), "Entwürfe");
    EXPECT_EQ(zweiter->Absender().Mail, "anna@example.org");
    EXPECT_EQ(zweiter->An().size(), 2u);
    EXPECT_TRUE(zweiter->Gelesen());
    EXPECT_TRUE(zweiter->HatKennung());
    EXPECT_TRUE(zweiter->HtmlGeladen());
    // The part of the line that the draft and the outbox copy share. The flags 0x00000009 are Read
    // (1) plus Unsent (8), so a message waiting in the outbox still counts as unsent.
    const std::string rest = " | Grüße |  | 0x00000009 (Read, Unsent) | To:bert@example.org;To:carl@example.org;CC:dora@example.org; | ";
    EXPECT_EQ(Zeilen(PffSicht(pfad), "Entwürfe"), std::vector<std::string> { "/Entwürfe" + rest + "Zweiter Stand | " });

    // Sending files a copy in the outbox, takes the stored draft out of the model and the file,
    // and clears e.Gespeichert.
    const auto gesendet = konto->Sende(e, kJetzt);
    EXPECT_EQ(e.Gespeichert, nullptr);
    EXPECT_TRUE(entwuerfe->Nachrichten().empty());
    EXPECT_EQ(konto->OrdnerVon(gesendet)->Art(), Ordnerart::Postausgang);
    // The account is still open while pffexport reads, so the changes must have reached the file
    // by the time Sende returns.
    const auto sicht = PffSicht(pfad);
    EXPECT_TRUE(Zeilen(sicht, "Entwürfe").empty());
    EXPECT_EQ(Zeilen(sicht, "Postausgang"), std::vector<std::string> { "/Postausgang" + rest + "Zweiter Stand | " });
    EXPECT_EQ(konto->Groesse(), fs::file_size(pfad));
    konto->Schliesse();

    // Read-only, and without a store, there is no data file to measure.
    EXPECT_EQ(PstAblage::Oeffne(pfad, true)->Groesse(), 0u);
    EXPECT_EQ(Konto("Beispiel").Groesse(), 0u);
}

TEST(KontoAblegen, AnAccountStoreQueuesEveryStepInOrder)
{
    TempDir dir("zt-ablegen");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    Entwurf e = Brief();
    const auto d1 = konto->SpeichereEntwurf(e, kJetzt);
    // The draft has not changed since the first save, yet saving again stores a new copy and
    // deletes the old one, which gives two queue entries.
    const auto d2 = konto->SpeichereEntwurf(e, kJetzt);
    const auto aus = konto->Sende(e, kJetzt);
    // If sending has already taken d2 out of its folder, the drafts folder is found by its kind
    // instead.
    const auto entwuerfe = konto->OrdnerVon(d2) ? konto->OrdnerVon(d2) : konto->OrdnerDerArt(Ordnerart::Entwuerfe, "");
    const auto ausgang = konto->OrdnerVon(aus);
    EXPECT_EQ(konto->Groesse(), fs::file_size(pfad));
    konto->Schliesse();
    const ImapZustand zustand = ImapZustand::Lade(pfad.string() + ".imap.json");
    // A folder is queued before the first message that names it as Ziel. The new copy is added
    // before the old one is deleted, so stopping between the two steps leaves a message twice and
    // not lost.
    const std::vector<ImapAenderung> erwartet {
        { "NeuerOrdner", entwuerfe->Kennung(), false, 0, "Entwürfe" },
        { "Hinzu", d1->Kennung(), false, entwuerfe->Kennung() },
        { "Hinzu", d2->Kennung(), false, entwuerfe->Kennung() },
        { "Loesche", d1->Kennung() },
        { "NeuerOrdner", ausgang->Kennung(), false, 0, "Postausgang" },
        { "Hinzu", aus->Kennung(), false, ausgang->Kennung() },
        { "Loesche", d2->Kennung() },
    };
    EXPECT_EQ(zustand.Warteschlange, erwartet);
}

TEST(KontoAblegen, WithoutAStoreOnlyTheModelChanges)
{
    Konto konto("Anna Müller");
    // The drafts folder lies one level down and has a name of its own. SpeichereEntwurf must find
    // it by its kind and must not create another at the top, which the count of one top-level
    // folder below confirms.
    const auto tief = konto.NeuerOrdner(konto.NeuerOrdner(nullptr, "Ablage", Ordnerart::Normal), "Meine Entwürfe",
        Ordnerart::Entwuerfe);
    Entwurf e = Brief();
    e.Html = "<p>Hallo</p>";
    const auto n = konto.SpeichereEntwurf(e, kJetzt);
    EXPECT_EQ(konto.OrdnerVon(n), tief);
    EXPECT_EQ(konto.Ordner().size(), 1u);
    // This account has no address, so its name becomes the sender's name and the mail part stays
    // empty.
    EXPECT_EQ(n->Absender(), (Adresse { "Anna Müller", "" }));
    EXPECT_FALSE(n->HatKennung());
    EXPECT_EQ(n->Html(), "<p>Hallo</p>");
    // MapiLader returns a function, hence the second pair of parentheses. The message it yields
    // matches what the draft itself produces for the same time.
    EXPECT_EQ(n->MapiLader()()->Properties(), e.Mapi(kJetzt).Properties());

    // A sent copy without date or body: now, and the empty text.
    const auto ausgang = konto.NeuerOrdner(nullptr, "Gesendet", Ordnerart::Gesendet);
    // The message carries just a subject and flags with the value 1, which come back below as
    // Betreff and Gelesen.
    const auto mail = std::make_shared<MapiMessage>(Global::Office::MapiPropertyListe {
        MapiProperty { 0x0037, 0x001F, std::string("Ohne Datum"), std::nullopt },
        MapiProperty { 0x0E07, 0x0003, std::int32_t(1), std::nullopt } },
        Global::Office::MapiEmpfaengerListe {}, Global::Office::MapiAnlagenListe {});
    // Taken before filing, so the date filled in for the copy cannot be earlier.
    const auto vorher = DateTime::Now();
    const auto kopie = konto.LegeAb(ausgang, mail);
    EXPECT_GE(kopie->Datum().Ticks(), vorher.Ticks());
    EXPECT_EQ(kopie->Text(), "");
    EXPECT_EQ(kopie->Betreff(), "Ohne Datum");
    EXPECT_TRUE(kopie->Gelesen());
    // Without a store the loader hands back the very object that was filed.
    EXPECT_EQ(kopie->MapiLader()(), mail);
    EXPECT_THROW(konto.LegeAb(nullptr, mail), ArgumentNullException);
    EXPECT_THROW(konto.LegeAb(ausgang, nullptr), ArgumentNullException);
    // A folder that does not belong to the account is refused, just as a missing folder or message
    // is.
    EXPECT_THROW(konto.LegeAb(std::make_shared<Mailordner>("fremd", Ordnerart::Normal), mail), ArgumentException);
}

TEST(KontoAblegen, LegeAbReadsTheFiledMessageBackFromTheFile)
{
    TempDir dir("zt-ablegen");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = NeueDatei(pfad);
    const auto gesendet = konto->NeuerOrdner(nullptr, "Gesendete Elemente", Ordnerart::Gesendet);
    Entwurf e = Brief();
    const auto mail = std::make_shared<MapiMessage>(e.Mapi(kJetzt));
    const auto n = konto->LegeAb(gesendet, mail);
    EXPECT_TRUE(n->HatKennung());
    EXPECT_EQ(n->Betreff(), "Grüße");
    EXPECT_EQ(n->Text(), "Erster Stand");
    // With a store the loader reads from the file, so it yields another object with the same three
    // recipients.
    EXPECT_NE(n->MapiLader()(), mail);
    EXPECT_EQ(n->MapiLader()()->Recipients().size(), 3u);
    EXPECT_EQ(gesendet->Nachrichten(), std::vector<std::shared_ptr<Nachricht>> { n });
    konto->Schliesse();

    // Read-only files refuse with their reason and the model stays as it was.
    auto lesend = PstAblage::Oeffne(pfad, true);
    // The folder is looked up again, because the earlier one belongs to the account that was
    // closed.
    const auto ordner = lesend->OrdnerDerArt(Ordnerart::Gesendet, "");
    const std::size_t anzahl = ordner->Nachrichten().size();
    EXPECT_THROW(lesend->LegeAb(ordner, mail), InvalidOperationException);
    EXPECT_EQ(ordner->Nachrichten().size(), anzahl);
}

TEST(KontoAblegen, AFailedDeleteOfTheOldCopyStillShowsTheNewOne)
{
    TempDir dir("zt-ablegen");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = NeueDatei(pfad);
    Entwurf e = Brief();
    const auto alt = konto->SpeichereEntwurf(e, kJetzt);
    // The stored copy vanishes from the file behind the model's back.
    auto& ablage = dynamic_cast<PstDateiAblage&>(*konto->Ablage());
    // Deletes through the file's editor only. The model still lists alt, so the next save fails
    // when it tries to remove the old copy.
    ablage.Bearbeiter().Loesche(alt->Kennung());
    e.Text = "Neu";
    EXPECT_ANY_THROW(konto->SpeichereEntwurf(e, kJetzt));
    const auto entwuerfe = konto->OrdnerDerArt(Ordnerart::Entwuerfe, "");
    // The new copy was stored before the delete failed, so the model shows both alt and the new
    // one, and e.Gespeichert already points to the latter.
    ASSERT_EQ(entwuerfe->Nachrichten().size(), 2u);
    EXPECT_EQ(e.Gespeichert, entwuerfe->Nachrichten().back());
    EXPECT_EQ(e.Gespeichert->Text(), "Neu");
    // The next save replaces the copy the model now knows.
    e.Text = "Dritter";
    // Replaces "Neu" with "Dritter". Since alt had already gone from the file, exactly one draft
    // is left there, even though the model went through a failed step.
    konto->SpeichereEntwurf(e, kJetzt);
    EXPECT_EQ(Zeilen(PffSicht(pfad), "Entwürfe").size(), 1u);
    konto->Schliesse();
}

}
}
