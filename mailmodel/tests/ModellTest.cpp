/*
 * Tests the mail model in memory, without a mail file or a server: address forms, message parts
 * loaded on demand, folder counters, account operations, the sample mailbox and its grouped list.
 * The account tests build a small account whose store only writes down the calls it gets. They
 * then check two things side by side, the folders the model shows and the calls that reached the
 * store, because an operation has to keep both in step. Each test sets up its own objects, so the
 * tests can run in any order.
 */
#include "base/Exception.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/Nachrichtenliste.h"

#include <gtest/gtest.h>

#include <set>

namespace Zerant::Mail::Modell {
namespace {

// A store that records the calls it gets, so a test sees which operations
// reach it and which the model answers alone.
class Protokollablage final : public IAblage {
public:
    // One entry per recorded call, in call order. Entries carry the new read state or the folder
    // name, so a test can compare the whole history with a single list.
    std::vector<std::string> Aufrufe;
    std::uint32_t NaechsteKennung = 0x8022;

    void SetzeGelesen(const Nachricht&, bool wert) override { Aufrufe.push_back(wert ? "Gelesen 1" : "Gelesen 0"); }
    void SetzeKennzeichen(const Nachricht&, bool) override { Aufrufe.push_back("Kennzeichen"); }
    void Verschiebe(const Nachricht&, const Mailordner& ziel) override { Aufrufe.push_back("Verschiebe " + ziel.Name()); }
    void Loesche(const Nachricht&) override { Aufrufe.push_back("Loesche"); }
    // Leaves no entry in Aufrufe, so an empty list there does not prove that no message was added.
    std::uint32_t Hinzufuegen(const Mailordner&, const Global::Office::IMapiMessage&) override { return 0; }
    std::uint32_t NeuerOrdner(const Mailordner*, const std::string& name) override
    {
        Aufrufe.push_back("NeuerOrdner " + name);
        // Counts up after returning: the first folder created gets 0x8022, the next 0x8023, so two
        // new folders never share a number.
        return NaechsteKennung++;
    }
    void Umbenenne(const Mailordner&, const std::string&) override { Aufrufe.push_back("Umbenenne"); }
    void LoescheOrdner(const Mailordner&) override { Aufrufe.push_back("LoescheOrdner"); }
    void Dispose() override { Aufrufe.push_back("Dispose"); }
};

TEST(Adresse, ComputedFormsAndTextForm)
{
    struct Fall {
        Adresse a;
        std::string anzeige, lang, initiale;
    };
    // A blank name gives way to the mail address, but a name with content keeps its spaces: "
    // (ärger) " stands in the long form with two spaces before the "<". The initial is the first
    // letter or digit in upper case, after skipping spaces, brackets, quotes and dashes, so "---
    // 42" gives "4". With neither letter nor digit it is "?".
    const Fall faelle[] = {
        { { "Anna Beispiel", "anna@example.org" }, "Anna Beispiel", "Anna Beispiel <anna@example.org>", "A" },
        { { "  ", "bob@example.org" }, "bob@example.org", "bob@example.org", "B" },
        { { "Nur Name", "" }, "Nur Name", "Nur Name", "N" },
        { { "  (ärger) ", "x@example.org" }, "  (ärger) ", "  (ärger)  <x@example.org>", "Ä" },
        { { "", "" }, "", "", "?" },
        { { "--- 42", "" }, "--- 42", "--- 42", "4" },
        { { "Ⓐ Ⅻ ǅemal", "" }, "Ⓐ Ⅻ ǅemal", "Ⓐ Ⅻ ǅemal", "Ǆ" }, // circled letters and numerals are symbols
        { { "", "\"٣أحمد\"@example.org" }, "\"٣أحمد\"@example.org", "\"٣أحمد\"@example.org", "٣" },
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(f.a.Anzeige(), f.anzeige);
        EXPECT_EQ(f.a.Lang(), f.lang);
        EXPECT_EQ(f.a.Initiale(), f.initiale) << f.a.Name;
    }
    // Converting to an entry and back must lose nothing; both directions are compared by value.
    EXPECT_EQ(Adresse::Aus((Adresse { "N", "m@x" }).Eintrag()), (Adresse { "N", "m@x" }));
    EXPECT_EQ((Adresse { "N", "m@x" }).Eintrag(), (Adresseintrag { "N", "m@x" }));
    EXPECT_EQ((Adresse { "A", "a@b" }).ToString(),
        "Adresse { Name = A, Mail = a@b, Anzeige = A, Lang = A <a@b>, Initiale = A }");
}

TEST(Nachricht, LoadsEachCacheOnceAndBuildsPreview)
{
    Nachricht n;
    int textLadungen = 0;
    int htmlLadungen = 0;
    // The loaders count their runs through references to the locals above, which therefore have to
    // outlive every call on n.
    n.SetTextLader([&]() -> std::optional<std::string> {
        ++textLadungen;
        return "Erste\r\nZeile \t  zweite\n\nDritte";
    });
    n.SetHtmlLader([&]() -> std::optional<std::string> {
        ++htmlLadungen;
        return std::nullopt;
    });
    n.SetBetreff("Rechnung März");
    // The search ignores case and looks at the subject first. Only "zweite", which the subject
    // lacks, makes it load the text.
    EXPECT_TRUE(n.Passt("RECHNUNG"));
    EXPECT_EQ(textLadungen, 0) << "the subject matched, the text is not needed";
    EXPECT_TRUE(n.Passt("zweite"));
    // Each run of whitespace becomes one space: the "\r\n", the blanks around the tab and the
    // double line break alike.
    EXPECT_EQ(n.Vorschau(), "Erste Zeile zweite Dritte");
    // Asked twice on purpose: a loader that returns nothing still counts as loaded, so the second
    // call must not run it again and htmlLadungen stays at 1.
    EXPECT_FALSE(n.Html().has_value());
    EXPECT_FALSE(n.Html().has_value());
    EXPECT_TRUE(n.HtmlGeladen());
    EXPECT_EQ(textLadungen, 1);
    EXPECT_EQ(htmlLadungen, 1);
    EXPECT_TRUE(n.Bilder().empty());

    Nachricht lang;
    lang.SetText(std::string(200, 'x'));
    // 200 characters are cut to exactly 120, with nothing appended beyond that length.
    EXPECT_EQ(lang.Vorschau().size(), 120u);
    EXPECT_EQ(Nachricht().Text(), "");
}

TEST(Mailordner, CounterByKind)
{
    // Builds a folder of the given kind with one message per flag, true meaning read, and returns
    // its counter text.
    const auto mit = [](Ordnerart art, std::vector<bool> gelesen) {
        Mailordner o("O", art);
        for (bool g : gelesen) {
            auto n = std::make_shared<Nachricht>();
            n->SetGelesen(g);
            o.Nachrichten().push_back(n);
        }
        return o.Zaehler();
    };
    // The outbox counts all its messages, in brackets, although two of the three are read. The
    // inbox counts the unread ones, here two, and a count of zero gives an empty text rather than
    // "0".
    EXPECT_EQ(mit(Ordnerart::Postausgang, { true, false, true }), "[3]");
    EXPECT_EQ(mit(Ordnerart::Posteingang, { false, true, false }), "2");
    EXPECT_EQ(mit(Ordnerart::Entwuerfe, {}), "");
    EXPECT_EQ(mit(Ordnerart::Normal, { true }), "");
}

// An account with an inbox, which holds one subfolder and one message, and a folder for deleted
// mail beside it. The members keep their own pointers, so a test can check that the very same
// object turns up elsewhere after an operation.
struct KontoMitAblage {
    std::shared_ptr<Konto> konto = std::make_shared<Konto>("k");
    std::shared_ptr<Protokollablage> ablage = std::make_shared<Protokollablage>();
    std::shared_ptr<Mailordner> eingang = std::make_shared<Mailordner>("Posteingang", Ordnerart::Posteingang);
    std::shared_ptr<Mailordner> geloescht = std::make_shared<Mailordner>("Gelöscht", Ordnerart::Geloescht);
    std::shared_ptr<Mailordner> unter = std::make_shared<Mailordner>("Unter", Ordnerart::Normal);
    std::shared_ptr<Nachricht> mail = std::make_shared<Nachricht>();

    KontoMitAblage()
    {
        konto->Ordner() = { eingang, geloescht };
        eingang->Unterordner().push_back(unter);
        eingang->Nachrichten().push_back(mail);
        // Attached last, once the folders and the message are in place: the tests expect Aufrufe
        // to be empty before their first operation.
        konto->SetAblage(ablage);
    }
};

// A list's own element as the argument: taking it out of the list must not
// pull the message out from under the call.
TEST(Konto, MovesAndDeletesTheFoldersOwnElement)
{
    KontoMitAblage k;
    const auto zweite = std::make_shared<Nachricht>();
    k.eingang->Nachrichten().push_back(zweite);
    k.konto->Verschiebe(k.eingang->Nachrichten().front(), k.unter);
    EXPECT_EQ(k.unter->Nachrichten(), std::vector<std::shared_ptr<Nachricht>> { k.mail });
    EXPECT_EQ(k.eingang->Nachrichten(), std::vector<std::shared_ptr<Nachricht>> { zweite });
    // The first message has moved away, so front() is now zweite. Deleting it moves it to the
    // deleted folder; deleting it again from there removes it for good.
    k.konto->Loesche(k.eingang->Nachrichten().front());
    EXPECT_EQ(k.geloescht->Nachrichten(), std::vector<std::shared_ptr<Nachricht>> { zweite });
    k.konto->Loesche(k.geloescht->Nachrichten().front());
    EXPECT_TRUE(k.geloescht->Nachrichten().empty());
}

TEST(Konto, OperationsReachTheStoreOnlyWhenTheyChangeSomething)
{
    KontoMitAblage k;
    // Neither call changes anything: the new message is already unread and already lies in the
    // inbox.
    k.konto->SetzeGelesen(k.mail, false);
    k.konto->Verschiebe(k.mail, k.eingang);
    EXPECT_TRUE(k.ablage->Aufrufe.empty());

    k.konto->SetzeGelesen(k.mail, true);
    EXPECT_TRUE(k.mail->Gelesen());
    k.konto->Loesche(k.mail);
    EXPECT_EQ(k.konto->OrdnerVon(k.mail), k.geloescht);
    k.konto->Loesche(k.mail);
    EXPECT_EQ(k.konto->OrdnerVon(k.mail), nullptr);
    // The first Loesche reached the store as a move, and only the second, from within the deleted
    // folder, as a deletion.
    EXPECT_EQ(k.ablage->Aufrufe, (std::vector<std::string> { "Gelesen 1", "Verschiebe Gelöscht", "Loesche" }));

    EXPECT_EQ(k.konto->Pfad(k.unter), (std::vector<std::string> { "Posteingang", "Unter" }));
    // The kind decides, not the name: the existing folder is returned although it is called
    // "Gelöscht".
    EXPECT_EQ(k.konto->OrdnerDerArt(Ordnerart::Geloescht, "Papierkorb"), k.geloescht);
    // No folder of this kind exists yet, so one is created under the given name, appended to the
    // top folders and given the number the store returned.
    const auto spam = k.konto->OrdnerDerArt(Ordnerart::Spam, "Spam");
    EXPECT_EQ(k.konto->Ordner().back(), spam);
    EXPECT_TRUE(spam->HatKennung());
    EXPECT_EQ(spam->Kennung(), 0x8022u);

    k.konto->LoescheOrdner(k.unter);
    EXPECT_TRUE(k.eingang->Unterordner().empty());
    k.konto->Schliesse();
    // The fixture holds its own pointer to the store, so the log can still be read after the
    // account has let go of it.
    EXPECT_EQ(k.ablage->Aufrufe.back(), "Dispose");
    EXPECT_EQ(k.konto->Ablage(), nullptr);
}

TEST(Konto, RefusesMessagesAndFoldersOfAnotherAccountBeforeTheStore)
{
    KontoMitAblage k;
    // Built exactly like k, with the same names and kinds, so only the objects themselves tell the
    // two accounts apart.
    KontoMitAblage fremd;
    // Runs the call and expects an ArgumentException with exactly this text and parameter name. An
    // exception of an unrelated type is not caught here and fails the test.
    const auto pruefe = [&](auto aufruf, const char* meldung, const char* parameter) {
        try {
            aufruf();
            ADD_FAILURE() << "no failure for " << parameter;
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), meldung);
            EXPECT_EQ(e.ParamName(), parameter);
        }
    };
    pruefe([&] { k.konto->Verschiebe(fremd.mail, k.geloescht); }, "Die Nachricht gehört nicht zu diesem Konto.",
        "nachricht");
    pruefe([&] { k.konto->Loesche(fremd.mail); }, "Die Nachricht gehört nicht zu diesem Konto.", "nachricht");
    pruefe([&] { k.konto->Verschiebe(k.mail, fremd.geloescht); }, "Der Ordner gehört nicht zu diesem Konto.", "ziel");
    pruefe([&] { k.konto->NeuerOrdner(fremd.eingang, "X", Ordnerart::Normal); },
        "Der Ordner gehört nicht zu diesem Konto.", "eltern");
    pruefe([&] { k.konto->LoescheOrdner(fremd.unter); }, "Der Ordner gehört nicht zu diesem Konto.", "ordner");
    EXPECT_THROW(k.konto->Verschiebe(k.mail, nullptr), ArgumentNullException);
    EXPECT_THROW(k.konto->SetzeGelesen(nullptr, true), ArgumentNullException);
    // The refusals must come before any change: the store heard nothing and the message still lies
    // in the inbox.
    EXPECT_TRUE(k.ablage->Aufrufe.empty());
    EXPECT_EQ(k.eingang->Nachrichten().size(), 1u);
}

TEST(Beispielpostfach, FillsEveryKindAndEveryGroup)
{
    // A fixed time keeps the group titles stable. The newest inbox message is dated 12:22:12,
    // later than this 10:00, and still has to fall under "Heute".
    const DateTime jetzt(2026, 4, 22, 10, 0); // a Wednesday
    const auto postfach = Beispielpostfach::Erzeuge(jetzt);
    ASSERT_EQ(postfach->Konten().size(), 3u);
    const auto& a = postfach->Konten()[0];
    std::set<Ordnerart> arten;
    for (const auto& o : a->AlleOrdner())
        arten.insert(o->Art());
    EXPECT_EQ(arten.size(), 10u);

    const auto eingang = a->OrdnerDerArt(Ordnerart::Posteingang, "");
    EXPECT_EQ(eingang->Zaehler(), "9");
    EXPECT_EQ(a->OrdnerDerArt(Ordnerart::Spam, "")->Zaehler(), "[12]");
    EXPECT_EQ(a->OrdnerDerArt(Ordnerart::Geloescht, "")->Zaehler(), "5");
    EXPECT_EQ(eingang->Nachrichten()[0]->Datum(), DateTime(2026, 4, 22, 12, 22, 12));

    const auto zeilen = Nachrichtenliste::Baue(eingang->Nachrichten(), jetzt, false, std::nullopt);
    // Rows are either a group heading or a message; a heading comes first, followed by the
    // messages of its group.
    ASSERT_TRUE(std::holds_alternative<Gruppenzeile>(zeilen[0]));
    EXPECT_EQ(std::get<Gruppenzeile>(zeilen[0]).Gruppe, (Datumsgruppe { "Heute", 0 }));
    EXPECT_EQ(std::get<std::shared_ptr<Nachricht>>(zeilen[1]), eingang->Nachrichten()[0]);
    std::set<std::string> gruppen;
    for (const auto& z : zeilen)
        if (const auto* g = std::get_if<Gruppenzeile>(&z))
            gruppen.insert(g->Gruppe.Titel);
    // Seen from Wednesday the 22nd, "Gestern" is the 21st and "Montag" the 20th. The set checks
    // which titles occur, not their order.
    EXPECT_EQ(gruppen, (std::set<std::string> { "Heute", "Gestern", "Montag", "Letzte Woche", "Vor zwei Wochen",
                           "Vor drei Wochen", "Letzten Monat", "Älter" }));

    // Copies the pointer, because Loesche takes the element out of the list it came from.
    const auto mail = eingang->Nachrichten()[3];
    a->Loesche(mail);
    EXPECT_EQ(a->OrdnerVon(mail)->Name(), "Gelöschte Elemente");
    ASSERT_EQ(postfach->Favoriten().size(), 3u);
    EXPECT_EQ(postfach->Favoriten()[1].Konto, postfach->Konten()[1]);
}

}
}
