/*
 * Exercises a mail draft from its making to its MAPI form: subject prefixes, parsing of address
 * fields, replies, quotes, the check for changes and the properties written out. Replies are built
 * from a Nachricht whose recipients come either from its own fields or from a MAPI form fetched
 * through a loader. The draft keeps recipients as one text per field, and that text is split into
 * single addresses again when Mapi builds the recipient rows.
 */
#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "pst/MapiMessage.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

namespace Zerant::Mail::Modell {
namespace {

using Global::Office::MapiMessage;
using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;
using Global::Office::PstWert;

TEST(Entwurf, PrefixAndAddressFields)
{
    EXPECT_EQ(Entwurf::MitVorsatz("AW:", "aw: Termin"), "aw: Termin");
    // The prefix is recognised in any case but only at the very start, so a leading blank hides it
    // and a second one is added.
    EXPECT_EQ(Entwurf::MitVorsatz("AW:", " AW: Termin"), "AW:  AW: Termin");
    EXPECT_EQ(Entwurf::MitVorsatz("WG:", "Termin"), "WG: Termin");

    struct Fall {
        std::string feld;
        std::vector<Adresse> adressen;
    };
    // Semicolon and comma both separate, except inside quotes or angle brackets. Empty parts
    // vanish, and an address standing alone, quoted or not, gets an empty name.
    const Fall faelle[] = {
        { "\"Muster, Max\" <max@example.org>; Anna <anna@example.org>",
            { { "Muster, Max", "max@example.org" }, { "Anna", "anna@example.org" } } },
        { "bob@example.org", { { "", "bob@example.org" } } },
        { "", {} },
        { " ; ,a@b.example, \"c@d.example\"", { { "", "a@b.example" }, { "", "c@d.example" } } },
        { "Seltsam <x;y@example.org>", { { "Seltsam", "x;y@example.org" } } },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Entwurf::Adressen(f.feld), f.adressen) << f.feld;
}

TEST(Entwurf, ReplyAllDropsOwnAddressAndDuplicates)
{
    auto original = std::make_shared<Nachricht>();
    original->SetAbsender({ "Anna", "anna@example.org" });
    original->SetAn({ { "Max", "MAX@example.org" }, { "", "ANNA@example.org" }, { "", "" }, { "Carl", "" },
        { "Carl", "" } });
    original->SetBetreff("Termin");
    original->SetText("Zeile 1\r\nZeile 2");
    Entwurf e = Entwurf::Antwort(original, true, "max@EXAMPLE.org");
    // The sender comes first. Max goes as the own address and ANNA as a repeat of the sender, both
    // compared without regard to case; the entry with neither name nor address is dropped. Carl
    // has no address, so his name alone makes the second one a duplicate.
    EXPECT_EQ(e.An, "Anna <anna@example.org>; Carl");
    EXPECT_EQ(e.Betreff, "AW: Termin");
    // A fresh reply counts as unchanged although its fields are already filled: the comparison is
    // with the state it was created in, not with an empty draft.
    EXPECT_FALSE(e.Geaendert());
    e.Cc = "x";
    EXPECT_TRUE(e.Geaendert());

    // Bold text leaves the plain text as it was; only the HTML shows the change.
    Entwurf f;
    f.Text = "Hallo";
    f.Html = "<p>Hallo</p>";
    f.AlsUnveraendertMerken();
    EXPECT_FALSE(f.Geaendert());
    f.Html = "<p><b>Hallo</b></p>";
    EXPECT_TRUE(f.Geaendert());
    f.AlsUnveraendertMerken();
    EXPECT_FALSE(f.Geaendert());
    EXPECT_EQ(Entwurf::Antwort(original, false, std::nullopt).An, "Anna <anna@example.org>");
    EXPECT_THROW(Entwurf::Antwort(nullptr, false, std::nullopt), ArgumentNullException);

    // Quote of a message without date and recipients.
    EXPECT_EQ(Entwurf::Zitat(*original).find("Gesendet: "), std::string::npos);
    Nachricht nackt;
    nackt.SetAbsender({ "Anna", "anna@example.org" });
    nackt.SetText("a\r\nb");
    // Without a date or recipients those header lines are left out, while an empty subject keeps
    // its line. The CR LF of the text becomes a plain line feed.
    EXPECT_EQ(Entwurf::Zitat(nackt), "\n\n" + std::string(32, '_') + "\nVon: Anna <anna@example.org>\nBetreff: \n\na\nb");
    nackt.SetDatum(DateTime(2024, 3, 5, 14, 30));
    EXPECT_NE(Entwurf::Zitat(nackt).find("Gesendet: Dienstag, 5. März 2024 14:30\n"), std::string::npos);
}

TEST(Entwurf, ReplyAllTakesAddressesFromTheMapiForm)
{
    // A loaded message's An holds only display names; its form has the addresses.
    const auto zeile = [](std::string name, std::string typ, std::string adresse, std::int32_t art, std::string smtp) {
        MapiPropertyListe p { { 0x3001, 0x001F, name, std::nullopt }, { 0x3002, 0x001F, typ, std::nullopt },
            { 0x3003, 0x001F, adresse, std::nullopt }, { 0x0C15, 0x0003, art, std::nullopt } };
        // The extra SMTP property is left out entirely when there is none, rather than stored as
        // an empty text.
        if (!smtp.empty())
            p.push_back({ 0x39FE, 0x001F, smtp, std::nullopt });
        return p;
    };
    // Eva's main address is of type EX and no use as a mail address, so her row carries the SMTP
    // one as well. The last row has kind 2, a copy recipient.
    const auto form = std::make_shared<MapiMessage>(MapiPropertyListe {},
        Global::Office::MapiEmpfaengerListe { zeile("Max", "SMTP", "max@example.org", 1, ""),
            zeile("Eva", "EX", "/o=Firma/cn=eva", 1, "eva@firma.example"),
            zeile("Kopie", "SMTP", "cc@example.org", 2, "") },
        Global::Office::MapiAnlagenListe {});
    auto original = std::make_shared<Nachricht>();
    original->SetAbsender({ "Anna", "anna@example.org" });
    original->SetAn({ { "Max", "" }, { "Eva", "" } });
    original->SetMapiLader([form] { return form; });
    // Max can be recognised as the own address only through the form, since his entry in An has
    // none. Eva gets her SMTP address instead of the EX one, and the copy recipient stays out of
    // An.
    EXPECT_EQ(Entwurf::Antwort(original, true, "max@example.org").An, "Anna <anna@example.org>; Eva <eva@firma.example>");
    EXPECT_TRUE(Entwurf::Weiterleitung(original).Anhaenge.empty());
}

TEST(Entwurf, MapiFormHoldsFieldsInOrder)
{
    Entwurf e;
    e.An = "Anna <anna@example.org>, bob@example.org";
    e.Cc = "Carl <carl@example.org>";
    e.Betreff = "Hallo";
    e.Text = "Text";
    e.Html = "<p>Text</p>";
    const MapiMessage m = e.Mapi(DateTime(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Local));
    std::vector<std::uint16_t> ids;
    for (const MapiProperty& p : m.Properties())
        ids.push_back(p.PropertyId);
    // Comparing whole vectors pins the order of the properties as well as their presence.
    EXPECT_EQ(ids, (std::vector<std::uint16_t> { 0x001A, 0x0037, 0x0070, 0x1000, 0x0E04, 0x0E03, 0x0E07, 0x0E06,
                       0x3007, 0x3008, 0x1013 }));
    // The display text uses the name and falls back to the address where a recipient has no name,
    // as with bob.
    EXPECT_EQ(PstWert::Text(m.Properties(), 0x0E04), "Anna; bob@example.org");
    EXPECT_EQ(PstWert::Zahl(m.Properties(), 0x0E07), 9);
    // The local time given to Mapi is stored as UTC: noon in July is 10:00 with the two hours of
    // Berlin summer time.
    EXPECT_EQ(PstWert::Zeit(m.Properties(), 0x0E06), DateTime(2024, 7, 1, 10, 0, 0, 0, DateTimeKind::Utc));
    // An yields two rows and Cc one, in that order, so index 2 is Carl with the copy kind 2.
    ASSERT_EQ(m.Recipients().size(), 3u);
    EXPECT_EQ(PstWert::Text(m.Recipients()[1], 0x3001), "bob@example.org");
    EXPECT_EQ(PstWert::Zahl(m.Recipients()[2], 0x0C15), 2);
}

}
}
