// The response reader over an in-memory stream that hands its bytes out in
// chunks of a chosen size, so literals and lines split across reads.
#include "mail/net/ImapLeser.h"
#include "mail/net/MailException.h"

#include "base/Async.h"
#include "testsupport/Speicherverbindung.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Mail;

namespace {

using Zerant::Test::Speicherverbindung;

// Reads until the reader reports the end, and keeps that empty answer as the last element: two
// responses give a vector of three. An exception from the reader passes through to the caller,
// which Meldung relies on.
std::vector<std::optional<ImapAntwort>> LiesAlle(Speicherverbindung& strom)
{
    ImapLeser leser(strom);
    return LaufeSynchron([&]() -> asio::awaitable<std::vector<std::optional<ImapAntwort>>> {
        std::vector<std::optional<ImapAntwort>> alle;
        for (;;) {
            auto antwort = co_await leser.LiesAsync({});
            const bool ende = !antwort;
            alle.push_back(std::move(antwort));
            if (ende)
                co_return alle;
        }
    }());
}

// With the default of 7 bytes a read, even a short line arrives in several pieces.
std::vector<std::optional<ImapAntwort>> LiesAlle(const std::string& daten, std::size_t stueck = 7)
{
    Speicherverbindung strom(daten, stueck);
    return LiesAlle(strom);
}

// At least two elements are expected, the response and the end marker behind it.
ImapAntwort LiesEine(const std::string& daten)
{
    auto alle = LiesAlle(daten);
    EXPECT_GE(alle.size(), 2u);
    return *alle.front();
}

// Other exception types are not caught here, so they fail the test instead of passing for a
// message.
std::string Meldung(Speicherverbindung& strom)
{
    try {
        LiesAlle(strom);
    } catch (const MailException& e) {
        return e.what();
    }
    return "(keine Ausnahme)";
}

std::string Meldung(const std::string& daten)
{
    Speicherverbindung strom(daten, 4096);
    return Meldung(strom);
}

std::string Form(const std::vector<ImapWert>& werte)
{
    std::string text;
    for (const auto& wert : werte)
        text += (text.empty() ? "" : "|") + wert.ToString();
    return text;
}

}

TEST(ImapLeser, TagStatusTextAndCode)
{
    struct Fall {
        const char* zeile;
        const char* kennung;
        const char* status; // "" for none
        const char* text;
        const char* code;   // "" for none
        const char* codeText;
    };
    // The status and the code come back in upper case ("ok", "[read-write]") while Text keeps the
    // spelling of the server. A bracket counts as a code only behind a status, so "3 EXISTS [X 1]"
    // has none. The empty line is a response too, with an empty tag.
    const Fall faelle[] = {
        { "K0001 OK done", "K0001", "OK", "done", "", "" },
        { "* OK [UIDVALIDITY 17] UIDs valid", "*", "OK", "[UIDVALIDITY 17] UIDs valid", "UIDVALIDITY", "17" },
        { "K2 ok [read-write] SELECT done", "K2", "OK", "[read-write] SELECT done", "READ-WRITE", "" },
        { "* 3 EXISTS [X 1]", "*", "", "3 EXISTS [X 1]", "", "" },
        { "* BYE", "*", "BYE", "", "", "" },
        { "+ idling", "+", "", "idling", "", "" },
        { "+", "+", "", "", "", "" },
        { "", "", "", "", "", "" },
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        const ImapAntwort antwort = LiesEine(std::string(fall.zeile) + "\r\n");
        EXPECT_EQ(antwort.Kennung(), fall.kennung);
        EXPECT_EQ(antwort.Status().value_or(""), fall.status);
        EXPECT_EQ(antwort.Text(), fall.text);
        EXPECT_EQ(antwort.Code().value_or(""), fall.code);
        EXPECT_EQ(antwort.CodeText(), fall.codeText);
    }
    // A continuation line is text for the client and is not split into values.
    EXPECT_TRUE(LiesEine("+ idling\r\n").Werte().empty());
    EXPECT_EQ(Form(LiesEine("K0001 OK done\r\n").Werte()), "OK|done");
}

TEST(ImapLeser, LiteralsSplitAcrossReads)
{
    // Each number in braces counts the bytes after the CRLF, and the response then goes on in the
    // next line. "E\xC3\xA4x" is three characters but four bytes, hence {4+}. The {0} literal has
    // no bytes, and " UID 7)" follows directly.
    const std::string daten = "* 5 FETCH (UID 42 BODY[] {3}\r\nabc)\r\n"
                              "* LIST () \"/\" {4+}\r\nE\xC3\xA4x\r\n"
                              "* 6 FETCH (BODY[HEADER.FIELDS (FROM TO)] {0}\r\n UID 7)\r\n";
    // One byte a read splits each CRLF and each literal; 4096 delivers the whole input at once, so
    // the literal has to come out of the bytes already buffered with its line.
    for (const std::size_t stueck : { std::size_t(1), std::size_t(3), std::size_t(4096) }) {
        SCOPED_TRACE(stueck);
        const auto alle = LiesAlle(daten, stueck);
        ASSERT_EQ(alle.size(), 4u);
        const ImapAntwort& fetch = *alle[0];
        EXPECT_EQ(Form(fetch.Werte()), "5|FETCH|(UID 42 BODY[] {3})");
        // Text ends with the first line; what follows the literal shows up in the values alone.
        EXPECT_EQ(fetch.Text(), "5 FETCH (UID 42 BODY[] {3}");
        const ImapWert* body = fetch.Werte()[2].Wert("body[]");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Art(), ImapWertArt::Literal);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->Bytes()->data()), body->Bytes()->size()), "abc");
        EXPECT_EQ(fetch.Werte()[2].Wert("UID")->Zahl(), 42);
        EXPECT_EQ(alle[1]->Werte()[3].Text(), "E\xC3\xA4x");
        // The section with its parenthesised field list stays one atom.
        EXPECT_EQ(Form(alle[2]->Werte()), "6|FETCH|(BODY[HEADER.FIELDS (FROM TO)] {0} UID 7)");
        EXPECT_FALSE(alle[3]);
    }
}

TEST(ImapLeser, Tokens)
{
    struct Fall {
        std::string zeile;
        std::string form;
    };
    // NIL in any case is the nil value, but NILS an ordinary atom. A quoted string or a list left
    // open ends with the line, and a stray closing parenthesis is dropped. {3} announces a literal
    // only at the end of the line and with a number, so {3}x and {a} stay atoms. Inside brackets,
    // blanks and parentheses belong to the atom.
    const Fall faelle[] = {
        { "* LIST (\\Noselect) NIL nil Nil NILS", "LIST|(\\Noselect)|NIL|NIL|NIL|NILS" },
        { "* X \"a\\\\\\\"b\" \"offen", "X|a\\\"b|offen" },
        { "* X \"ende\\", "X|ende\\" },
        { "* X {3}x {a}", "X|{3}x|{a}" },
        { "* X ((a) b", "X|((a) b)" },
        { "* X a) b", "X|a|b" },
        { "* X [a b] c[d (e)]f", "X|[a b]|c[d (e)]f" },
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        EXPECT_EQ(Form(LiesEine(fall.zeile + "\r\n").Werte()), fall.form);
    }
    // auto copies the value, which matters because the response is a temporary that ends with this
    // statement.
    const auto nil = LiesEine("* LIST () NIL x\r\n").Werte()[2];
    EXPECT_EQ(nil.Art(), ImapWertArt::Nil);
    EXPECT_FALSE(nil.HatText());
    EXPECT_FALSE(nil.Bytes());

    ImapLeser::Stapel stapel(1);
    // The pair says whether the line ends in a literal and how long that is. The twenty nines of
    // the next case do not fit 64 bits, so they announce none.
    EXPECT_EQ(ImapLeser::Zerlege("(a {5+}", 0, stapel), std::make_pair(true, std::int64_t(5)));
    EXPECT_EQ(ImapLeser::Zerlege("{99999999999999999999}", 0, stapel).first, false);
}

TEST(ImapLeser, ValueLookupAndNumbers)
{
    // 9223372036854775808 is one more than the largest signed 64-bit number, so it has no Zahl,
    // just like -1 and 1.5. The lookup for "7" finds it at index 1 and returns its neighbour, the
    // atom FLAGS.
    const ImapAntwort antwort = LiesEine("* 1 FETCH (UID 7 FLAGS (\\Seen) X -1 Y 1.5 Z 9223372036854775808)\r\n");
    const ImapWert& liste = antwort.Werte()[2];
    EXPECT_EQ(liste.Wert("uid")->Zahl(), 7);
    EXPECT_EQ(liste.Wert("FLAGS")->Art(), ImapWertArt::Liste);
    EXPECT_EQ(liste.Wert("X")->Zahl(), std::nullopt);
    EXPECT_EQ(liste.Wert("Y")->Zahl(), std::nullopt);
    EXPECT_EQ(liste.Wert("Z")->Zahl(), std::nullopt);
    // Z is element 8 of the list and its value element 9; the result points into the list and
    // lives no longer than the response.
    EXPECT_EQ(liste.Wert("Z"), &liste.Liste()[9]);
    EXPECT_EQ(liste.Wert("nichts"), nullptr);
    // The walk goes one by one, so a value may serve as a key.
    EXPECT_EQ(liste.Wert("7")->Art(), ImapWertArt::Atom);
}

TEST(ImapLeser, EndOfStream)
{
    const auto alle = LiesAlle("* OK ohne Zeilenende");
    ASSERT_EQ(alle.size(), 2u);
    EXPECT_EQ(alle[0]->Text(), "ohne Zeilenende");
    EXPECT_FALSE(alle[1]);

    // Here 3 of 10 literal bytes arrive. In the next case the literal is complete but the rest of
    // its line is missing, which is a different message.
    EXPECT_EQ(Meldung("* 1 FETCH (BODY[] {10}\r\nabc"),
        "Der Server hat die Verbindung mitten in einem Literal geschlossen.");
    EXPECT_EQ(Meldung("* 1 FETCH (BODY[] {3}\r\nabc"),
        "Der Server hat die Verbindung mitten in einer Antwort geschlossen.");
}

TEST(ImapLeser, Limits)
{
    // "* ", limit - 3 letters and the CR add up to exactly the limit. The first check stays one
    // byte below it, the third goes one byte above.
    const std::string genau(ImapLeser::kZeilenGrenze - 3, 'a');
    EXPECT_EQ(LiesEine("* " + genau.substr(1) + "\r\n").Werte().size(), 1u);
    EXPECT_EQ(LiesAlle("* " + genau + "\r\n", 65536).size(), 2u) << "exactly the limit with its CR";
    EXPECT_EQ(Meldung("* " + genau + "a\r\n"), "Eine Zeile des Servers ist länger als 1048576 Bytes.");
    // No LF ever comes, so the length has to be noticed while reading and not once the line is
    // complete.
    EXPECT_EQ(Meldung("* " + std::string(3 * ImapLeser::kZeilenGrenze, 'a')),
        "Eine Zeile des Servers ist länger als 1048576 Bytes.");

    // Refused before a byte of it is read: the stream holds none.
    EXPECT_EQ(Meldung("* 1 FETCH (BODY[] {268435457}\r\n"),
        "Der Server schickt ein Literal von 268435457 Bytes (höchstens 268435456).");

    std::string tief = "* ";
    for (std::size_t i = 0; i < ImapLeser::kTiefenGrenze; ++i)
        tief += '(';
    // The 100 open lists end with the line and nest into a single value.
    EXPECT_EQ(LiesEine(tief + "\r\n").Werte().size(), 1u);
    EXPECT_EQ(Meldung(tief + "(\r\n"), "Eine Antwort des Servers ist tiefer als 100 Ebenen geschachtelt.");
    // The depth counts across the lines of one response.
    EXPECT_EQ(Meldung(tief.substr(0, tief.size() - 1) + "{0}\r\n((\r\n"),
        "Eine Antwort des Servers ist tiefer als 100 Ebenen geschachtelt.");
}

TEST(ImapLeser, LiteralOfTheFullSizeAndTheResponseCap)
{
    // 268435456 bytes is the largest literal accepted; one more is refused in the test Limits.
    Speicherverbindung voll("* 1 FETCH (BODY[] {268435456}\r\n", 1 << 20);
    voll.DazuLauf(static_cast<std::size_t>(ImapLeser::kLiteralGrenze));
    voll.Dazu(")\r\n");
    const auto alle = LiesAlle(voll);
    EXPECT_EQ(alle[0]->Werte()[2].Wert("BODY[]")->Bytes()->size(), std::size_t(ImapLeser::kLiteralGrenze));

    // Two literals that each pass the literal limit but together overflow one response.
    const std::string halb = std::to_string(ImapLeser::kAntwortGrenze / 2 + 1);
    Speicherverbindung zwei("* 1 FETCH (A {" + halb + "}\r\n", 1 << 20);
    zwei.DazuLauf(static_cast<std::size_t>(ImapLeser::kAntwortGrenze / 2 + 1));
    zwei.Dazu(" B {" + halb + "}\r\n");
    // Each literal has 134742017 bytes, 269484034 together and so two over the cap. The bytes of
    // the second are not in the stream, so it has to be refused on its announcement.
    EXPECT_EQ(Meldung(zwei), "Eine Antwort des Servers ist länger als 269484032 Bytes.");
}

TEST(ImapLeser, InternalDate)
{
    // A one-digit day may be padded with a blank, and the month is read in any case. 09:05 at
    // +0200 is 07:05 UTC.
    const auto juli = ImapLeser::Zeit(" 1-Jul-2024 09:05:00 +0200");
    ASSERT_TRUE(juli);
    EXPECT_EQ(juli, ImapLeser::Zeit("01-JUL-2024 09:05:00 +0200"));
    EXPECT_EQ(juli->UtcDateTime(), DateTime(2024, 7, 1, 7, 5, 0));
    EXPECT_EQ(juli->Offset(), TimeSpan::FromHours(2));
    // The sign covers the minutes as well: -0730 is minus seven and a half hours, not -7 h + 30
    // min.
    EXPECT_EQ(ImapLeser::Zeit("17-Jul-1996 02:44:25 -0730")->Offset(), -(TimeSpan::FromHours(7) + TimeSpan::FromMinutes(30)));
    // Beside plain syntax errors the list has values that parse but do not exist: 31 February,
    // 24:00, an offset of 15 hours, and midnight of 1 January 0001 at +0100, which in UTC lies
    // before the first day a DateTime can hold.
    for (const char* falsch : { "31-Feb-2024 09:05:00 +0200", "01-Jul-2024 24:00:00 +0200", "01-Jul-2024 09:60:00 +0200",
             "01-Jux-2024 09:05:00 +0200", "01-Jul-2024 09:05 +0200", "01-Jul-2024 09:05:00 +020", "01-Jul-2024 09:05:00",
             "01-Jul-2024 09:05:00 +1500", "01-Jul-0 09:05:00 +0000", "+1-Jul-2024 09:05:00 +0000",
             "01-Jul-2024 09:05:00 +0000 x", "01-Jan-0001 00:00:00 +0100", "" }) {
        EXPECT_FALSE(ImapLeser::Zeit(falsch)) << falsch;
    }
}
