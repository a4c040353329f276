/*
 * Feeds MimeEntwurf drafts to MimeSchreiber::Schreibe and checks the bytes that come out. One test
 * compares the whole mail literally; most others read the bytes back with MimeLeser and look at
 * fields, parts and decoded values, so they depend on reader and writer agreeing. Each test starts
 * from the draft that Einfach() builds and changes just the members it is about. The last test
 * calls MimeSchreiber::Parameter directly, since the splitting of long values is easier to see
 * there than in a whole mail.
 */
#include "mail/mime/MimeSchreiber.h"

#include "base/Exception.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"

#include <gtest/gtest.h>

#include <set>

namespace Zerant::Global::Mail {
namespace {

MimeEntwurf Einfach()
{
    MimeEntwurf m;
    m.Absender = {"Anna Muster", "anna@example.org"};
    // The empty name makes the writer put out the bare address without angle brackets, as the To
    // line in text_only_mail shows.
    m.An = NeueMimeListe<MimeAdresse>({{"", "bernd@example.org"}});
    m.Cc = NeueMimeListe<MimeAdresse>({});
    m.Betreff = "Hallo";
    m.Text = "Zeile eins\nZeile zwei";
    // A fixed time with a fixed offset keeps the Date line the same on every machine, whatever its
    // own time zone.
    m.Datum = DateTimeOffset(DateTime(2003, 7, 1, 10, 52, 37), TimeSpan::FromHours(2));
    m.MessageId = "<1@example.org>";
    return m;
}

std::string Text(const MimeEntwurf& m)
{
    const auto bytes = MimeSchreiber::Schreibe(m);
    return std::string(bytes.begin(), bytes.end());
}

// Keeps the order and any repeats of Felder(), so a comparison with the result also catches a
// misplaced or doubled header.
std::vector<std::string> Feldnamen(const MimeTeil& t)
{
    std::vector<std::string> namen;
    for (const auto& [name, wert] : t.Felder())
        namen.push_back(name);
    return namen;
}

std::shared_ptr<const std::vector<std::uint8_t>> Bytes(std::string_view text)
{
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

TEST(MimeSchreiber, text_only_mail)
{
    const auto text = Text(Einfach());
    // The whole mail is compared byte for byte. The bare \n of the draft becomes \r\n, the body
    // gains a closing \r\n, and the empty Cc list leaves no Cc line.
    EXPECT_EQ(text,
        "From: Anna Muster <anna@example.org>\r\n"
        "To: bernd@example.org\r\n"
        "Subject: Hallo\r\n"
        "Date: Tue, 1 Jul 2003 10:52:37 +0200\r\n"
        "Message-ID: <1@example.org>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "Zeile eins\r\nZeile zwei\r\n");

    auto m = Einfach();
    // A null list must be taken like an empty one: the To line disappears and nothing is
    // dereferenced.
    m.An = nullptr;
    m.Cc = NeueMimeListe<MimeAdresse>({{"C", "c@x.de"}, {"", "d@x.de"}});
    m.Bcc = NeueMimeListe<MimeAdresse>({{"Geheim", "geheim@x.de"}});
    m.InReplyTo = "<0@x.de>";
    const auto t = MimeLeser::Teil(MimeSchreiber::Schreibe(m));
    EXPECT_EQ(Feldnamen(t), (std::vector<std::string>{"From", "Cc", "Subject", "Date", "Message-ID", "In-Reply-To",
                                "References", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"}));
    EXPECT_EQ(t.Kopfwert("Cc"), "C <c@x.de>, d@x.de");
    EXPECT_EQ(t.Kopftext().find("geheim"), std::string::npos);
    // An empty InReplyTo counts as unset, so References, which is derived from it, has to go as
    // well.
    m.InReplyTo = "";
    EXPECT_EQ(MimeLeser::Teil(MimeSchreiber::Schreibe(m)).Kopfwert("References"), std::nullopt);
}

TEST(MimeSchreiber, header_lines_are_folded_and_encoded)
{
    auto m = Einfach();
    std::string betreff;
    for (int i = 0; i < 20; ++i)
        betreff += "Wort" + std::to_string(i) + " ";
    betreff += "Ende";
    m.Betreff = betreff;
    const auto text = Text(m);
    // The + 2 keeps the line end of the last header, so that each find in the loop below succeeds
    // and the loop ends exactly at kopf.size().
    const auto kopf = text.substr(0, text.find("\r\n\r\n") + 2);
    for (std::size_t pos = 0; pos < kopf.size();) {
        const auto ende = kopf.find("\r\n", pos);
        // The limit of 78 characters leaves out the \r\n, because ende points at the \r.
        EXPECT_LE(ende - pos, 78u) << kopf.substr(pos, ende - pos);
        pos = ende + 2;
    }
    const auto t = MimeLeser::Teil(AlsBytes(text));
    // This subject is plain ASCII, so unfolding alone must restore it, with each single blank
    // intact and no decoding step.
    EXPECT_EQ(t.Kopfwert("Subject"), betreff);

    m.Betreff = "Grüße aus Köln – mit einem recht langen Betreff, der sich über mehrere Wörter erstreckt";
    const auto kodiert = MimeLeser::Teil(MimeSchreiber::Schreibe(m));
    EXPECT_EQ(kodiert.Kopftext().find("Grüße"), std::string::npos);
    EXPECT_EQ(Kopfzeilen::Dekodiere(*kodiert.Kopfwert("Subject")), m.Betreff);
}

TEST(MimeSchreiber, refuses_line_breaks_and_nul_in_header_values)
{
    // Takes any callable, so each case below states just the one change that makes a valid draft
    // unacceptable.
    const auto mitWert = [](auto aendere) {
        auto m = Einfach();
        aendere(m);
        return m;
    };
    // These values go into header lines without encoding, so a line break could start a header of
    // its own and must be refused. The sender case gives the length 8 explicitly, as a plain
    // literal would end at the NUL and lose the last two characters.
    const MimeEntwurf faelle[] = {
        mitWert([](MimeEntwurf& m) { m.MessageId = "<1@x>\r\nBcc: opfer@x.de"; }),
        mitWert([](MimeEntwurf& m) { m.InReplyTo = "<1@x>\nX: y"; }),
        mitWert([](MimeEntwurf& m) { m.Absender.Mail = std::string("a@x.de\0b", 8); }),
        mitWert([](MimeEntwurf& m) { m.An = NeueMimeListe<MimeAdresse>({{"", "a@x.de\r\nBcc: b@x.de"}}); }),
        mitWert([](MimeEntwurf& m) {
            m.Anhaenge = NeueMimeListe<MimeAnhang>({{"a.txt", "text/plain\r\nX: y", Bytes("x"), std::nullopt}});
        }),
        mitWert([](MimeEntwurf& m) {
            // The Html body matters here: without one, an image with a content id is written as an
            // ordinary attachment, as the end of the body tree test shows.
            m.Html = "<p>x</p>";
            m.Anhaenge = NeueMimeListe<MimeAnhang>({{"a.png", "image/png", Bytes("x"), "id\r\nX: y"}});
        }),
    };
    for (const auto& m : faelle)
        EXPECT_THROW(MimeSchreiber::Schreibe(m), ArgumentException) << m.ToString();

    // Names, subjects and file names with line breaks are encoded instead.
    auto m = Einfach();
    m.Absender.Name = "Anna\r\nBcc: x@y";
    m.Betreff = "a\r\nb";
    m.Anhaenge = NeueMimeListe<MimeAnhang>({{"a\r\n.txt", "text/plain", Bytes("x"), std::nullopt}});
    const auto t = MimeLeser::Teil(MimeSchreiber::Schreibe(m));
    // Comparing the whole address list also proves that the text after the line break has not
    // become a second address.
    EXPECT_EQ(Kopfzeilen::Adressen(*t.Kopfwert("From")), (std::vector<MimeAdresse>{{"Anna\r\nBcc: x@y", "anna@example.org"}}));
    // Part 0 is the text body, so the attachment is part 1.
    EXPECT_EQ(t.Teile()[1].Dateiname(), "a\r\n.txt");
}

TEST(MimeSchreiber, addresses_in_ascii)
{
    auto m = Einfach();
    // The display name travels as an encoded word and the domain in its xn-- form. Reading back
    // restores the name but leaves the domain in ASCII.
    m.An = NeueMimeListe<MimeAdresse>({{"Jürgen", "info@bücher.de"}});
    const auto t = MimeLeser::Teil(MimeSchreiber::Schreibe(m));
    EXPECT_EQ(Kopfzeilen::Adressen(*t.Kopfwert("To")), (std::vector<MimeAdresse>{{"Jürgen", "info@xn--bcher-kva.de"}}));
    // The xn-- form exists for domains alone, so an umlaut before the at sign cannot be written
    // and has to throw.
    m.An = NeueMimeListe<MimeAdresse>({{"", "jürgen@x.de"}});
    EXPECT_THROW(MimeSchreiber::Schreibe(m), ArgumentException);
    m = Einfach();
    m.MessageId = "<ä@x.de>";
    // A message id is not refused for a non-ASCII character: the two UTF-8 bytes of the ä become a
    // single question mark.
    EXPECT_NE(Text(m).find("Message-ID: <?@x.de>\r\n"), std::string::npos);
}

TEST(MimeSchreiber, body_tree_with_alternative_related_and_mixed)
{
    auto m = Einfach();
    m.Html = "<p>Hallo <img src=\"cid:bild1\"></p>";
    const auto bild = MimeAnhang{"bild.png", "image/png", Bytes("\x89PNG"), "bild1"};
    const auto pdf = MimeAnhang{"bericht.pdf", "application/pdf", Bytes("%PDF-1.4"), std::nullopt};
    m.Anhaenge = NeueMimeListe<MimeAnhang>({bild, pdf, pdf});
    const auto text = Text(m);
    const auto t = MimeLeser::Teil(AlsBytes(text));

    EXPECT_EQ(t.Medientyp(), "multipart/mixed");
    ASSERT_EQ(t.Teile().size(), 2u); // the repeated PDF collapses into one
    const auto& related = t.Teile()[0];
    EXPECT_EQ(related.Medientyp(), "multipart/related");
    ASSERT_EQ(related.Teile().size(), 2u);
    const auto& alternative = related.Teile()[0];
    EXPECT_EQ(alternative.Medientyp(), "multipart/alternative");
    ASSERT_EQ(alternative.Teile().size(), 2u);
    // The text comes back without a final line end, since the \r\n before a delimiter line belongs
    // to the delimiter.
    EXPECT_EQ(alternative.Teile()[0].Text(), "Zeile eins\r\nZeile zwei");
    EXPECT_EQ(alternative.Teile()[1].Text(), *m.Html);
    const auto& bildTeil = related.Teile()[1];
    EXPECT_EQ(bildTeil.Disposition(), "inline");
    EXPECT_EQ(bildTeil.Dateiname(), "bild.png");
    EXPECT_EQ(bildTeil.Kopfwert("Content-ID"), "<bild1>");
    EXPECT_EQ(bildTeil.Daten(), *bild.Daten);
    EXPECT_EQ(t.Teile()[1].Disposition(), "attachment");
    EXPECT_EQ(t.Teile()[1].Dateiname(), "bericht.pdf");
    EXPECT_NE(text.find("name=\"bericht.pdf\""), std::string::npos);

    std::set<std::string> boundaries;
    for (const auto* teil : {&t, &related, &alternative}) {
        // value() throws if a multipart has no boundary parameter, which fails the test before b
        // is used.
        const auto b = MimeTeil::Wert(teil->Parameter(), "boundary").value();
        EXPECT_TRUE(b.starts_with("=_Zerant_")) << b;
        EXPECT_NE(text.find("--" + b + "--\r\n"), std::string::npos);
        boundaries.insert(b);
    }
    // Nested multiparts need different boundaries, otherwise the end of an inner one would be read
    // as the end of the outer one.
    EXPECT_EQ(boundaries.size(), 3u);

    // With no Html there is nothing to refer to the image, so the related and alternative levels
    // vanish. What remains is flat: the text, the image as an attachment, and the one PDF.
    m.Html.reset();
    const auto ohneHtml = MimeLeser::Teil(MimeSchreiber::Schreibe(m));
    ASSERT_EQ(ohneHtml.Teile().size(), 3u);
    EXPECT_EQ(ohneHtml.Teile()[0].Medientyp(), "text/plain");
    EXPECT_EQ(ohneHtml.Teile()[1].Disposition(), "attachment");
    EXPECT_EQ(ohneHtml.Teile()[1].Dateiname(), "bild.png");
}

TEST(MimeSchreiber, parameters)
{
    EXPECT_EQ(MimeSchreiber::Parameter("name", "bericht.pdf"), "; name=\"bericht.pdf\"");
    EXPECT_EQ(MimeSchreiber::Parameter("name", ""), "; name=\"\"");
    // A blank is enough to switch from the quoted form to the numbered, percent-encoded one, even
    // when a single section holds the value.
    EXPECT_EQ(MimeSchreiber::Parameter("name", "a b.txt"), "; name*0*=utf-8''a%20b.txt");
    EXPECT_EQ(MimeSchreiber::Parameter("filename", "ä"), "; filename*0*=utf-8''%C3%A4");

    // The 61 letters need no escapes, so length alone forces the split. The second value mixes
    // multi-byte characters in, so that section ends fall near escapes.
    for (const std::string& wert : {std::string(61, 'x'), std::string("Prüfbericht über das Jahr 2025 – endgültig, Seite ")
                                                             + "äöü äöü äöü.pdf"}) {
        const auto p = MimeSchreiber::Parameter("name", wert);
        std::size_t abschnitte = 0;
        // Stepping pos by one leaves the current match behind, so the next search finds the
        // following section.
        for (std::size_t pos = 0; (pos = p.find("; name*", pos)) != std::string::npos; ++pos) {
            const auto gleich = p.find("*=", pos);
            auto ende = p.find("; ", gleich);
            if (ende == std::string::npos)
                ende = p.size();
            // The value lies between "*=" and the next "; ". A blank inside the value is written
            // as %20, so that separator cannot occur within it.
            const auto abschnitt = p.substr(gleich + 2, ende - gleich - 2);
            EXPECT_LE(abschnitt.size(), 40u);
            // A percent sign in the last two places would mean an escape cut in half, such as %C
            // at the end and 3 in the next section.
            EXPECT_EQ(abschnitt.find('%', abschnitt.size() >= 2 ? abschnitt.size() - 2 : 0), std::string::npos) << abschnitt;
            ++abschnitte;
        }
        EXPECT_GT(abschnitte, 1u);
        // Parameterliste expects a full header value, so the "a" stands in front where the media
        // type would be.
        EXPECT_EQ(MimeTeil::Wert(MimeTeil::Parameterliste("a" + p).second, "name"), wert);
    }
}

}
}
