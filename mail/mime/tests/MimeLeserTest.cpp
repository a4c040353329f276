/*
 * Drives the MIME parser with small hand-written mails and inspects the tree of MimeTeil objects
 * it returns. The tests follow the parser's path: split header from body, read the media type and
 * parameters, undo the transfer encoding, then cut a multipart or open an embedded message. A
 * container that was opened has children and no data of its own, while a leaf has data and no
 * children. Malformed input is expected to give a usable tree, and the last test fixes the limits
 * on depth and number of parts.
 */
#include "mail/mime/MimeLeser.h"

#include "mail/mime/Kodierung.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Mail {
namespace {

MimeTeil Lies(std::string_view text)
{
    return MimeLeser::Teil(AlsBytes(text));
}

// Gives the body after transfer decoding but before any charset conversion, unlike Text().
std::string DatenText(const MimeTeil& t)
{
    return std::string(t.Daten().begin(), t.Daten().end());
}

TEST(MimeLeser, header_block_and_body)
{
    // If no empty line follows, the whole input is header and the body is empty.
    const auto ohneLeerzeile = Lies("Subject: a\r\nX: b\r\n");
    EXPECT_EQ(ohneLeerzeile.Felder().size(), 2u);
    EXPECT_TRUE(ohneLeerzeile.Daten().empty());
    EXPECT_EQ(ohneLeerzeile.Kopftext(), "Subject: a\r\nX: b\r\n");

    // An empty first line ends the header at once, so what looks like a field after it is body
    // text.
    const auto leererKopf = Lies("\r\nSubject: a\r\n");
    EXPECT_TRUE(leererKopf.Felder().empty());
    EXPECT_EQ(leererKopf.Medientyp(), "text/plain");
    EXPECT_EQ(DatenText(leererKopf), "Subject: a\r\n");

    // Blanks before the colon still name a field (obsolete syntax); blanks inside a name do not.
    const auto t = Lies("Subject: a\r\n\tb\r\nSubject \t: c\r\n: d\r\nkein Feld\r\nX Y: e\r\n x\r\nFrom:  f\r\n\r\nRumpf\r\n");
    // ": d", "kein Feld" and "X Y: e" are skipped as fields. The folded line " x" follows a
    // skipped line and is joined to the last accepted field, which gives "c x".
    ASSERT_EQ(t.Felder().size(), 3u);
    EXPECT_EQ(t.Felder()[0], (std::pair<std::string, std::string>{"Subject", "a\tb"}));
    EXPECT_EQ(t.Felder()[1], (std::pair<std::string, std::string>{"Subject", "c x"}));
    EXPECT_EQ(t.Felder()[2], (std::pair<std::string, std::string>{"From", "f"}));
    // The raw header text still has the skipped lines, but not the empty line that ends it.
    EXPECT_EQ(t.Kopftext(), "Subject: a\r\n\tb\r\nSubject \t: c\r\n: d\r\nkein Feld\r\nX Y: e\r\n x\r\nFrom:  f\r\n");
    EXPECT_EQ(DatenText(t), "Rumpf\r\n");

    // A raw 0xE4 is not valid UTF-8 and is read as a single-byte character; the pair 0xC3 0xA4 is
    // taken as UTF-8. Both give "ä".
    EXPECT_EQ(Lies("Subject: \xE4\n\nx").Kopfwert("subject"), "ä");
    EXPECT_EQ(Lies("Subject: \xC3\xA4\n\nx").Kopfwert("SUBJECT"), "ä");
    // Line ends may be mixed: the header line ends in LF, the empty line in CRLF.
    EXPECT_EQ(Lies("A: 1\n\r\nB").Kopftext(), "A: 1\n");
    EXPECT_EQ(DatenText(Lies("A: 1\n\r\nB")), "B");
}

TEST(MimeLeser, content_type_and_parameters)
{
    // The media type is put in lower case, but parameter values keep theirs. The semicolon inside
    // the quotes does not end the parameter.
    const auto t = Lies("Content-Type: TEXT/HTML; Charset=\"ISO-8859-1\"; x=\"a;b\\\"c\"\r\n\r\n\xE4");
    EXPECT_EQ(t.Medientyp(), "text/html");
    EXPECT_EQ(MimeTeil::Wert(t.Parameter(), "charset"), "ISO-8859-1");
    EXPECT_EQ(MimeTeil::Wert(t.Parameter(), "x"), "a;b\"c");
    EXPECT_EQ(t.Text(), "ä");
    // A type without a slash counts as no type and falls back to text/plain.
    EXPECT_EQ(Lies("Content-Type: text\r\n\r\n").Medientyp(), "text/plain");

    // Section 0 ends in "*", so it carries a charset and percent escapes; section 1 does not and
    // is taken literally. Joined they give "ä" and ".txt".
    const auto [typ, p] = MimeTeil::Parameterliste("attachment; filename*0*=utf-8''%C3%A4; filename*1=.txt");
    EXPECT_EQ(typ, "attachment");
    EXPECT_EQ(p, (Feldliste{{"filename", "ä.txt"}}));
    EXPECT_EQ(MimeTeil::Parameterliste("a; name*=iso-8859-1'de'%E4").second, (Feldliste{{"name", "ä"}}));
    // The extended form replaces the plain parameter of the same name in any case, and it keeps
    // its own place and spelling: "alt.txt" is gone and FILENAME stands after x.
    EXPECT_EQ(MimeTeil::Parameterliste("a; filename=alt.txt; x=1; FILENAME*=utf-8''neu%20.txt").second,
        (Feldliste{{"x", "1"}, {"FILENAME", "neu .txt"}}));
    // Sections in any order, a repeated number replacing the earlier one.
    EXPECT_EQ(MimeTeil::Parameterliste("a; n*2=c; n*0=a; n*1=x; n*1=b").second, (Feldliste{{"n", "abc"}}));
    // Entries without a name or without "=" are dropped. "%zz" and "%4" are not complete hex pairs
    // and stay as text.
    EXPECT_EQ(MimeTeil::Parameterliste("a;=x; kein; n*=%zz%4").second, (Feldliste{{"n", "%zz%4"}}));
}

TEST(MimeLeser, file_name_content_id_and_attachment_decision)
{
    struct Fall {
        const char* kopf;
        bool anhang;
    };
    // A disposition of attachment outweighs a Content-ID, which alone keeps an image inline. Text
    // is an attachment once it has a name, even an empty one. An embedded message is an attachment
    // despite its Content-ID, and a multipart container is not.
    const Fall faelle[] = {
        {"Content-Type: image/png; name=a.png\r\nContent-ID: <x@y>", false},
        {"Content-Type: image/png; name=a.png\r\nContent-ID: <x@y>\r\nContent-Disposition: attachment", true},
        {"Content-Type: application/pdf", true},
        {"Content-Type: text/plain", false},
        {"Content-Type: text/plain; name=\"\"", true},
        {"Content-Type: text/html\r\nContent-Disposition: inline", false},
        {"Content-Type: message/rfc822\r\nContent-ID: <a>", true},
        {"Content-Type: multipart/mixed", false},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Lies(std::string(f.kopf) + "\r\n\r\n").IstAnhang(), f.anhang) << f.kopf;

    // The file name of the disposition wins over the name in Content-Type. Its encoded word is
    // decoded and the outer blanks are removed.
    const auto t = Lies("Content-Type: image/png; name=b.png\r\nContent-Disposition: attachment; filename=\" "
                        "=?utf-8?Q?=C3=A4?=.png \"\r\nContent-ID:  << x@y >> \r\n\r\n");
    EXPECT_EQ(t.Dateiname(), "ä.png");
    EXPECT_EQ(t.ContentId(), "x@y");
    // A blank field gives no id at all, so callers need not check for an empty one.
    EXPECT_FALSE(Lies("Content-ID:  \r\n\r\n").ContentId());
    EXPECT_FALSE(Lies("X: 1\r\n\r\n").Dateiname());
}

TEST(MimeLeser, multipart_pieces)
{
    // Text before the first delimiter and after "--b--" is ignored, including the later "--b" with
    // "vier". Blanks may follow a delimiter, but "--bx" is ordinary text because the line has to
    // match completely.
    const auto t = Lies(
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "Vorspann\r\n--b\r\n\r\neins\r\n--b  \t\r\nContent-Type: text/html\r\n\r\nzwei\r\n--bx\r\nnoch zwei\r\n"
        "--b\r\n--b\r\n\r\ndrei\r\n--b--\r\nNachspann\r\n--b\r\n\r\nvier\r\n");
    ASSERT_EQ(t.Teile().size(), 4u);
    EXPECT_TRUE(t.Daten().empty());
    // The line break before a delimiter belongs to the delimiter, so "eins" has none.
    EXPECT_EQ(DatenText(t.Teile()[0]), "eins");
    EXPECT_EQ(t.Teile()[1].Medientyp(), "text/html");
    EXPECT_EQ(DatenText(t.Teile()[1]), "zwei\r\n--bx\r\nnoch zwei");
    EXPECT_EQ(t.Teile()[2].Medientyp(), "text/plain"); // two delimiters in a row: an empty part
    EXPECT_TRUE(t.Teile()[2].Daten().empty());
    EXPECT_EQ(DatenText(t.Teile()[3]), "drei");

    // Without a closing delimiter the last part runs to the end of input. A delimiter with nothing
    // after it, as in the check below, opens no further part.
    const auto offen = Lies("Content-Type: multipart/mixed; boundary=b\n\n--b\n\neins\n--b\n\nzwei\n");
    ASSERT_EQ(offen.Teile().size(), 2u);
    EXPECT_EQ(DatenText(offen.Teile()[1]), "zwei");
    EXPECT_EQ(Lies("Content-Type: multipart/mixed; boundary=b\n\n--b\n\neins\n--b\n").Teile().size(), 1u);

    // A boundary that never occurs keeps the body as one text part.
    const auto ohneTrenner = Lies("Content-Type: multipart/mixed; boundary=b\n\nnur Text\n");
    ASSERT_EQ(ohneTrenner.Teile().size(), 1u);
    EXPECT_EQ(ohneTrenner.Teile()[0].Medientyp(), "text/plain");
    EXPECT_EQ(DatenText(ohneTrenner.Teile()[0]), "nur Text\n");
    // With an empty body there is no text to keep, so not even the single fallback part is made.
    EXPECT_TRUE(Lies("Content-Type: multipart/mixed; boundary=b\n\n").Teile().empty());

    // A comment leaves the media type; a boundary with non-ASCII bytes is
    // compared in the header's own bytes, UTF-8 or ISO-8859-1.
    for (const std::string grenze : {"\xC3\xA4\xC3\xB6", "\xE4\xF6"}) {
        // The same bytes go into the parameter and the delimiter lines. 0xE4 0xF6 is not UTF-8, so
        // a boundary converted to UTF-8 text would no longer match the body.
        const auto k = Lies("Content-Type: multipart/mixed (Kommentar (innen)); boundary=\"" + grenze + "\"\n\n--" + grenze
            + "\n\neins\n--" + grenze + "--\n");
        EXPECT_EQ(k.Medientyp(), "multipart/mixed");
        ASSERT_EQ(k.Teile().size(), 1u);
        EXPECT_EQ(DatenText(k.Teile()[0]), "eins");
    }

    // Parts of a digest without Content-Type are messages.
    const auto digest = Lies("Content-Type: multipart/digest; boundary=b\n\n--b\n\nSubject: innen\n\nHallo\n"
                             "--b\nContent-Type: text/plain\n\nText\n--b--\n");
    ASSERT_EQ(digest.Teile().size(), 2u);
    EXPECT_EQ(digest.Teile()[0].Medientyp(), "message/rfc822");
    // The first digest part starts with an empty line, so its own header is empty and "Subject:
    // innen" belongs to the message inside it.
    ASSERT_EQ(digest.Teile()[0].Teile().size(), 1u);
    EXPECT_EQ(digest.Teile()[0].Teile()[0].Kopfwert("Subject"), "innen");
    EXPECT_EQ(digest.Teile()[1].Medientyp(), "text/plain");
    // With no boundary parameter the multipart cannot be cut and stays a leaf with its body
    // unchanged.
    const auto ohneBoundary = Lies("Content-Type: multipart/mixed\n\n--b\n\nx\n");
    EXPECT_TRUE(ohneBoundary.Teile().empty());
    EXPECT_EQ(DatenText(ohneBoundary), "--b\n\nx\n");
}

TEST(MimeLeser, transfer_encodings_and_embedded_messages)
{
    EXPECT_EQ(DatenText(Lies("Content-Transfer-Encoding:  BASE64 \r\n\r\nYWJj\r\nZA==\r\n")), "abcd");
    // The underscore stays here; it stands for a blank only in encoded words of a header.
    EXPECT_EQ(DatenText(Lies("Content-Transfer-Encoding: quoted-printable\r\n\r\na=3D_b=\r\nc")), "a=_bc");
    // An unknown encoding passes the body through, so "=3D" is not decoded.
    EXPECT_EQ(DatenText(Lies("Content-Transfer-Encoding: x-uuencode\r\n\r\na=3D")), "a=3D");

    const std::string eingebettet = "Subject: innen\r\n\r\nHallo";
    // The transfer encoding has to be undone before the embedded message can be parsed as the only
    // child.
    const auto t = Lies("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + Kodierung::Base64Schreiben(AlsBytes(eingebettet)));
    ASSERT_EQ(t.Teile().size(), 1u);
    EXPECT_TRUE(t.Daten().empty());
    EXPECT_EQ(t.Teile()[0].Kopfwert("Subject"), "innen");
    EXPECT_EQ(DatenText(t.Teile()[0]), "Hallo");
}

TEST(MimeLeser, nesting_and_part_limits)
{
    std::string tief;
    // Each round opens one container inside the part of the one before, so the 33 containers have
    // the depths 0 to 32.
    for (int i = 0; i < 33; ++i)
        tief += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" + std::to_string(i) + "\r\n";
    tief += "\r\nBlatt\r\n";
    const MimeTeil wurzel = Lies(tief);
    // Walks down by pointer; the nodes belong to wurzel, which outlives the loop.
    const MimeTeil* t = &wurzel;
    int tiefe = 0;
    while (!t->Teile().empty()) {
        t = &t->Teile()[0];
        ++tiefe;
    }
    EXPECT_EQ(tiefe, 32);
    EXPECT_EQ(t->Medientyp(), "multipart/mixed"); // the container at depth 32 stays a leaf
    EXPECT_FALSE(t->Daten().empty());

    std::string breit = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < 1500; ++i)
        breit += "--b\r\n\r\n" + std::to_string(i) + "\r\n";
    breit += "--b--\r\n";
    int zaehler = 0;
    // The counter is shared by the whole tree and includes the root: 1 + 999 children make 1000,
    // and the other 501 of the 1500 parts are left out.
    const auto viele = MimeLeser::Teil(AlsBytes(breit), 0, zaehler);
    EXPECT_EQ(viele.Teile().size(), 999u);
    EXPECT_EQ(zaehler, 1000);
}

}
}
