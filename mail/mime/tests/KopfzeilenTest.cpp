/*
 * Covers the text side of mail headers: encoded words, address lists, single addresses, IDNA
 * domains and dates. Most topics are tested in both directions, with the written form read back by
 * the matching parser. Unreadable input has a defined result in each reader: encoded words stay as
 * they stand, address lists come back empty and dates give an empty optional. Only AsciiAdresse is
 * expected to throw.
 */
#include "mail/mime/Kopfzeilen.h"

#include "base/Exception.h"
#include "mail/mime/Kodierung.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Mail {
namespace {

TEST(Kopfzeilen, decodes_encoded_words)
{
    struct Fall {
        std::string ein, aus;
    };
    // Blanks between two decoded words vanish, also across a folded line, but they stay next to
    // plain text or next to a word left undecoded. An unknown charset or coding letter leaves the
    // word exactly as it was. Base64 without its padding, as in "w6Q", is still accepted.
    const Fall faelle[] = {
        {"=?utf-8?B?w6Q=?= =?utf-8?Q?b?=", "äb"},
        {"x =?utf-8?Q?a?=", "x a"},
        {"=?utf-8?Q?a?= y", "a y"},
        {"=?x-unbekannt?Q?a?= =?utf-8?Q?b?=", "=?x-unbekannt?Q?a?= b"},
        {"=?iso-8859-1*de?Q?=E4?=", "ä"},
        {"=?ISO-8859-1?q?Caf=E9_au_lait?=", "Café au lait"},
        {"=?utf-8?B?w6Q?=\r\n =?utf-8?b?w7Y=?=", "äö"},
        {"=?utf-8?B?4oKs?= und =?utf-8?B?4oKs?=", "€ und €"},
        {"=? utf-8?Q?a?=", "=? utf-8?Q?a?="},
        {"=?utf-8?X?a?=", "=?utf-8?X?a?="},
        {"kein Wort", "kein Wort"},
        {"=?utf-8?Q?" "?=", ""},
        // Charsets beyond the alias table, by iconv's own names.
        {"=?iso-8859-10?Q?=D0?=", "Ð"},
        {"=?x-mac-cyrillic?Q?=86?=", "Ж"},
        {"=?utf-7?Q?Gr+AOk-?=", "Gré"},
        // UTF-16 without a mark is big-endian; a mark is dropped.
        {"=?utf-16?B?AEE=?=", "A"},
        {"=?utf-16?B?//5BAA==?=", "A"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Kopfzeilen::Dekodiere(f.ein), f.aus) << f.ein;
    // A character split over two words cannot be joined.
    EXPECT_EQ(Kopfzeilen::Dekodiere("=?utf-8?Q?=C3?==?utf-8?Q?=A4?="), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Kodiere, plain_ascii_stays_and_everything_else_becomes_utf8_words)
{
    EXPECT_EQ(Kopfzeilen::Kodiere("Ein ganz normaler Betreff"), "Ein ganz normaler Betreff");
    EXPECT_EQ(Kopfzeilen::Kodiere(""), "");
    // "=?" in plain text has to be encoded, since a reader could take it for the start of an
    // encoded word.
    EXPECT_EQ(Kopfzeilen::Kodiere("a=?b"), "=?utf-8?B?YT0/Yg==?=");
    EXPECT_EQ(Kopfzeilen::Kodiere("a\tb"), "=?utf-8?B?YQli?=");

    std::string umlaute;
    for (int i = 0; i < 30; ++i)
        umlaute += "ä";
    const auto kodiert = Kopfzeilen::Kodiere(umlaute);
    const auto blank = kodiert.find(' ');
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(kodiert.find(' ', blank + 1), std::string::npos);
    // "=?utf-8?B?" has 10 characters and "?=" has 2, so the payload is blank - 12 long. The second
    // word starts at blank + 1, its payload therefore at blank + 11.
    const auto wort1 = kodiert.substr(10, blank - 12);
    const auto wort2 = kodiert.substr(blank + 11, kodiert.size() - blank - 13);
    // 38 bytes give 52 Base64 characters, with the 12 around them 64. A 39th byte would still fit
    // but would cut an "ä" in half. The remaining 11 letters make the 22 bytes of the second word.
    EXPECT_EQ(Kodierung::Base64(AlsBytes(wort1)).size(), 38u);
    EXPECT_EQ(Kodierung::Base64(AlsBytes(wort2)).size(), 22u);
    EXPECT_EQ(Kopfzeilen::Dekodiere(kodiert), umlaute);

    // Four-byte characters are never split; each word stays within 64 characters.
    std::string emoji;
    for (int i = 0; i < 25; ++i)
        emoji += "😀";
    const auto w = Kopfzeilen::Kodiere(emoji);
    EXPECT_EQ(Kopfzeilen::Dekodiere(w), emoji);
    // Words are separated by one blank; the last one ends at the end of the string, and ende + 1
    // then stops the loop.
    for (std::size_t pos = 0; pos < w.size();) {
        auto ende = w.find(' ', pos);
        if (ende == std::string::npos)
            ende = w.size();
        EXPECT_LE(ende - pos, 64u);
        pos = ende + 1;
    }
}

TEST(Kopfzeilen, splits_address_lists)
{
    // The comma inside the quoted name does not split the entry, and a semicolon separates
    // addresses just as a comma does.
    const auto liste = Kopfzeilen::Adressen(
        "Anna Muster <anna@example.org>, \"Muster, Bernd\" <bernd@example.org>; carl@example.org");
    const std::vector<MimeAdresse> erwartet = {
        {"Anna Muster", "anna@example.org"}, {"Muster, Bernd", "bernd@example.org"}, {"", "carl@example.org"}};
    EXPECT_EQ(liste, erwartet);

    // The group name before the colon is dropped, and the members are listed like ordinary
    // addresses.
    EXPECT_EQ(Kopfzeilen::Adressen("Team: a@x.de, b@y.de;"),
        (std::vector<MimeAdresse>{{"", "a@x.de"}, {"", "b@y.de"}}));
    // Comments may nest and are removed whole; their text does not become the name.
    EXPECT_EQ(Kopfzeilen::Adressen("a@x.de (Anna (die Erste))"), (std::vector<MimeAdresse>{{"", "a@x.de"}}));
    EXPECT_TRUE(Kopfzeilen::Adressen("kein Adressat").empty());
    EXPECT_TRUE(Kopfzeilen::Adressen("").empty());
    EXPECT_EQ(Kopfzeilen::Adressen("\"Sag \\\"Hallo\\\" \\\\ \" <h@x.de>"),
        (std::vector<MimeAdresse>{{"Sag \"Hallo\" \\", "h@x.de"}}));
    EXPECT_EQ(Kopfzeilen::Adressen("=?utf-8?Q?J=C3=BCrgen?= <j@x.de>, <k@x.de>, \"q@x.de\""),
        (std::vector<MimeAdresse>{{"Jürgen", "j@x.de"}, {"", "k@x.de"}, {"", "q@x.de"}}));
    // Here the quotes belong to the local part and must stay, or the comma would split the
    // address.
    EXPECT_EQ(Kopfzeilen::Adressen("<\"a,b\"@x.de>"), (std::vector<MimeAdresse>{{"", "\"a,b\"@x.de"}}));
}

// A name is written bare, quoted or as an encoded word depending on its characters; the dot in "A.
// Muster" is enough to need quotes. The loop at the end also takes names that merely look like
// encoded words: "=?utf-8?Q?Bank?=" has to come back literally and not as "Bank".
TEST(Kopfzeilen, formats_one_address)
{
    EXPECT_EQ(Kopfzeilen::Adresse({"", "a@x.de"}), "a@x.de");
    EXPECT_EQ(Kopfzeilen::Adresse({"Anna Muster", "a@x.de"}), "Anna Muster <a@x.de>");
    EXPECT_EQ(Kopfzeilen::Adresse({"A. Muster", "a@x.de"}), "\"A. Muster\" <a@x.de>");
    EXPECT_EQ(Kopfzeilen::Adresse({"Sag \"a\\b\"", "a@x.de"}), "\"Sag \\\"a\\\\b\\\"\" <a@x.de>");
    EXPECT_EQ(Kopfzeilen::Adresse({"Jürgen", "j@x.de"}), "=?utf-8?B?SsO8cmdlbg==?= <j@x.de>");
    // What Adresse writes, Adressen reads back.
    for (const MimeAdresse& a : {MimeAdresse{"Muster, Anna (Büro)", "a@x.de"}, MimeAdresse{"x \"y\" \\ z", "b@x.de"},
             MimeAdresse{"=?utf-8?Q?Bank?=", "c@x.de"}, MimeAdresse{"Die =?x?= Bank", "d@x.de"}})
        EXPECT_EQ(Kopfzeilen::Adressen(Kopfzeilen::Adresse(a)), std::vector<MimeAdresse>{a});
}

TEST(Kopfzeilen, ascii_addresses_use_idna_domains_and_refuse_other_local_parts)
{
    EXPECT_EQ(Kopfzeilen::AsciiAdresse("a@x.de"), "a@x.de");
    EXPECT_EQ(Kopfzeilen::AsciiAdresse("info@bücher.de"), "info@xn--bcher-kva.de");
    // IDNA converts domains only, so a local part outside ASCII is refused, with or without a
    // domain after it.
    EXPECT_THROW(Kopfzeilen::AsciiAdresse("jürgen@x.de"), ArgumentException);
    EXPECT_THROW(Kopfzeilen::AsciiAdresse("jürgen"), ArgumentException);
    try {
        // The bytes after "b" are "ü" and the zero width joiner U+200D. ADD_FAILURE is reached
        // only if nothing was thrown, and the message check shows that the domain was the reason.
        Kopfzeilen::AsciiAdresse("a@b\xC3\xBC\xE2\x80\x8D.de");
        ADD_FAILURE() << "a joiner in a domain has no IDNA form";
    } catch (const ArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("IDNA"), std::string::npos);
    }
}

TEST(Kopfzeilen, reads_dates)
{
    const auto d = Kopfzeilen::Datum("Tue, 1 Jul 2003 10:52:37 +0200");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->UtcDateTime(), DateTime(2003, 7, 1, 8, 52, 37));
    EXPECT_EQ(d->Offset(), TimeSpan::FromHours(2));

    // The year 03 is read as 2003 and 99 further down as 1999; seconds that are left out count as
    // 0.
    const auto est = Kopfzeilen::Datum("1 Jul 03 10:52 EST");
    ASSERT_TRUE(est);
    EXPECT_EQ(est->DateTimeValue(), DateTime(2003, 7, 1, 10, 52, 0));
    EXPECT_EQ(est->Offset(), TimeSpan::FromHours(-5));

    // A leap second has no place in DateTime, so 60 is lowered to 59.
    const auto gmt = Kopfzeilen::Datum("Tue, 1 Jul 2003 10:52:60 GMT");
    ASSERT_TRUE(gmt);
    EXPECT_EQ(gmt->DateTimeValue().Second(), 59);

    const auto kommentar = Kopfzeilen::Datum("Fri, 21 Nov 1997 09:55:06 -0600 (MDT)");
    ASSERT_TRUE(kommentar);
    EXPECT_EQ(kommentar->Offset(), TimeSpan::FromHours(-6));
    // Comments and trailing words are skipped, the month may be in capitals and unreadable seconds
    // become 0. "+0090" is 0 hours and 90 minutes.
    const auto jahr99 = Kopfzeilen::Datum("(x) 5 DEC 99 1:02:xx +0090 Ende");
    ASSERT_TRUE(jahr99);
    EXPECT_EQ(jahr99->DateTimeValue(), DateTime(1999, 12, 5, 1, 2, 0));
    EXPECT_EQ(jahr99->Offset(), TimeSpan::FromMinutes(90));

    // Every entry must give an empty optional, not an exception. "31 Dec 9999 23:59 -0100" is a
    // valid local time, but in UTC it would fall in the year 10000.
    for (const char* ungueltig : {"Tue, 31 Jun 2003 10:52:37 +0200", "1 Jul 2003 10:60 +0000", "1 Jul 2003 10:52 +1500",
             "1 Jul 2003", "", "1 Juli 2003 xx:10", "-1 Jul 2003 10:52", "1 Ju 2003 10:52", "1 Jul 99999999999 10:52",
             "31 Dec 9999 23:59 -0100", "1 Jul 2003 10"})
        EXPECT_FALSE(Kopfzeilen::Datum(ungueltig)) << ungueltig;
}

TEST(Kopfzeilen, writes_dates_in_their_own_offset)
{
    // 210 minutes are 3 hours and 30 minutes, and the sign stands once in front of both: "-0330".
    const DateTimeOffset d(DateTime(2003, 7, 1, 10, 52, 37), -TimeSpan::FromMinutes(210));
    EXPECT_EQ(Kopfzeilen::Datum(d), "Tue, 1 Jul 2003 10:52:37 -0330");
    const DateTimeOffset w(DateTime(2026, 12, 15, 3, 4, 5), TimeSpan::FromHours(1));
    EXPECT_EQ(Kopfzeilen::Datum(w), "Tue, 15 Dec 2026 03:04:05 +0100");
    // The inner call writes the text and the outer one parses it; value() throws if that fails.
    EXPECT_EQ(Kopfzeilen::Datum(Kopfzeilen::Datum(w)).value().DateTimeValue(), w.DateTimeValue());
}

}
}
