/*
 * Tests the conversion between parsed MIME mail and MAPI messages in both directions. AlsMapi
 * turns a MimeTeil tree into property lists for the message, its recipients and its attachments;
 * AusMapi turns such a message into a MimeEntwurf, which MimeSchreiber can write as a mail again.
 * Properties are addressed by their numeric ids, and the small helpers read or build them. The
 * last test sends one draft through writer, parser and both conversions and compares the result
 * with the start.
 */
#include "mail/mime/MimeMapi.h"

#include "mail/mime/Kodierung.h"
#include "mail/mime/MimeLeser.h"
#include "mail/mime/MimeSchreiber.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Mail {
namespace {

using Office::MapiAttachment;
using Office::MapiMessage;
using Office::MapiProperty;
using Office::MapiPropertyListe;
using Office::PstWert;

// The parsed tree is a temporary that is gone on return, so the tests also rely on the message
// holding its own data.
std::shared_ptr<const MapiMessage> AlsMapi(std::string_view text)
{
    return MimeMapi::AlsMapi(MimeLeser::Teil(AlsBytes(text)));
}

// Keeps the order of the list, so a comparison finds a moved, added or lost property.
std::vector<std::uint16_t> Ids(const MapiPropertyListe& p)
{
    std::vector<std::uint16_t> ids;
    for (const auto& e : p)
        ids.push_back(e.PropertyId);
    return ids;
}

// The marker tells an absent property from one that is present but empty; several tests depend on
// that difference.
std::string T(const MapiPropertyListe& p, std::uint16_t id)
{
    return PstWert::Text(p, id).value_or("<fehlt>");
}

// The type tag has to fit the value held: 0x001F goes with a string, and 0x0003 in Z with a 32-bit
// number.
MapiProperty S(std::uint16_t id, std::string wert)
{
    return {id, 0x001F, std::move(wert), std::nullopt};
}

MapiProperty Z(std::uint16_t id, std::int32_t wert)
{
    return {id, 0x0003, wert, std::nullopt};
}

TEST(MimeMapi, plain_text_message)
{
    const auto m = AlsMapi("From: \"Muster, Anna\" <anna@x.de>\r\nTo: b@x.de\r\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
                           "Date: Tue, 1 Jul 2003 10:52:37 +0200\r\nMessage-ID:  <1@x.de> \r\nIn-Reply-To: <0@x.de>\r\n\r\nHallo\r\n");
    const auto& p = m->Properties();
    // The complete list in its exact order is compared, so a new property in AlsMapi has to be
    // entered here as well.
    EXPECT_EQ(Ids(p), (std::vector<std::uint16_t>{0x001A, 0x0037, 0x0070, 0x0C1A, 0x0C1F, 0x0C1E, 0x0042, 0x0065,
                          0x0064, 0x0E04, 0x0E03, 0x0E06, 0x0039, 0x1035, 0x1042, 0x007D, 0x1000, 0x0E07}));
    EXPECT_EQ(T(p, 0x001A), "IPM.Note");
    EXPECT_EQ(T(p, 0x0037), "Grüße");
    EXPECT_EQ(T(p, 0x0070), "Grüße");
    EXPECT_EQ(T(p, 0x0C1A), "Muster, Anna");
    EXPECT_EQ(T(p, 0x0065), "anna@x.de");
    EXPECT_EQ(T(p, 0x0E04), "b@x.de");
    // There is no Cc field, yet the property exists with an empty text; "<fehlt>" would fail here.
    EXPECT_EQ(T(p, 0x0E03), "");
    // Times are stored in UTC: 10:52:37 +0200 becomes 08:52:37.
    EXPECT_EQ(PstWert::Zeit(p, 0x0E06), DateTime(2003, 7, 1, 8, 52, 37, 0, DateTimeKind::Utc));
    // Only the blanks around the id are removed; the angle brackets stay part of the value.
    EXPECT_EQ(T(p, 0x1035), "<1@x.de>");
    EXPECT_EQ(T(p, 0x1000), "Hallo\r\n");
    EXPECT_EQ(PstWert::Zahl(p, 0x0E07), 0);
    EXPECT_TRUE(T(p, 0x007D).starts_with("From: \"Muster, Anna\""));
    EXPECT_TRUE(m->Attachments().empty());
    ASSERT_EQ(m->Recipients().size(), 1u);
    EXPECT_EQ(Ids(m->Recipients()[0]), (std::vector<std::uint16_t>{0x3001, 0x3003, 0x39FE, 0x3002, 0x0C15}));

    // "niemand" is no address and "gestern" no date, so the properties derived from them are left
    // out instead of being set to empty values. The subject is treated differently and is present
    // as an empty text.
    const auto ohne = AlsMapi("From: niemand\r\nDate: gestern\r\n\r\n");
    const auto ids = Ids(ohne->Properties());
    for (const std::uint16_t fehlt : {0x0C1A, 0x0C1F, 0x0042, 0x0E06, 0x0039, 0x1035, 0x1042, 0x0E02})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), fehlt), 0) << fehlt;
    EXPECT_EQ(T(ohne->Properties(), 0x0037), "");
}

TEST(MimeMapi, recipients_in_field_order_with_bcc_last)
{
    const auto m = AlsMapi("Bcc: Geheim <g@x.de>\r\nCc: c@x.de, D <d@x.de>\r\nTo: A <a@x.de>\r\n\r\n");
    EXPECT_EQ(T(m->Properties(), 0x0E02), "Geheim");
    EXPECT_EQ(T(m->Properties(), 0x0E03), "c@x.de; D");
    std::vector<std::pair<std::string, std::int32_t>> zeilen;
    for (const auto& z : m->Recipients())
        zeilen.emplace_back(T(z, 0x39FE), PstWert::Zahl(z, 0x0C15));
    EXPECT_EQ(zeilen, (std::vector<std::pair<std::string, std::int32_t>>{{"a@x.de", 1}, {"c@x.de", 2}, {"d@x.de", 2}, {"g@x.de", 3}}));
}

TEST(MimeMapi, bodies_and_attachments)
{
    // The alternative part lies two levels deep, inside related inside mixed, and its two texts
    // become the bodies. The part after it is a second plain text without a name, so it is neither
    // the body nor an attachment.
    const auto m = AlsMapi(
        "Content-Type: multipart/mixed; boundary=a\r\n\r\n--a\r\n"
        "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\n"
        "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nK\xF6ln\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b--\r\n"
        "--r\r\nContent-Type: image/png\r\nContent-ID: <inline@x>\r\n\r\nPNG1\r\n--r--\r\n"
        "--a\r\nContent-Type: text/plain\r\n\r\nzweiter Text ohne Namen\r\n"
        "--a\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
        "--a\r\nContent-Type: application/zip\r\n\r\nPK\r\n"
        "--a\r\nContent-Type: image/gif; name=\"\"\r\nContent-ID: <beides@x>\r\nContent-Disposition: attachment\r\n\r\nGIF\r\n"
        "--a--\r\n");
    const auto& p = m->Properties();
    // The byte 0xF6 was converted from the part's ISO-8859-1 charset.
    EXPECT_EQ(T(p, 0x1000), "Köln");
    EXPECT_EQ(T(p, 0x1013), "<p>x</p>");
    // This value is 0 for the plain message without attachments and 16 here.
    EXPECT_EQ(PstWert::Zahl(p, 0x0E07), 16);

    // Parts without a name get "Anhang" and an ending chosen by media type: ".pdf" and ".png" are
    // known, while application/zip falls back to ".bin". The GIF has an explicit empty name, which
    // is kept.
    std::vector<std::string> namen;
    for (const auto& a : m->Attachments())
        namen.push_back(T(a->Properties(), 0x3707));
    // Attachments first, inline parts after them; the second text part is dropped.
    EXPECT_EQ(namen, (std::vector<std::string>{"Anhang.pdf", "Anhang.bin", "", "Anhang.png"}));

    const auto& pdf = m->Attachments()[0]->Properties();
    // 0x3712 is not in the list because the PDF has no Content-ID; the two images below do have
    // it.
    EXPECT_EQ(Ids(pdf), (std::vector<std::uint16_t>{0x3705, 0x3701, 0x3707, 0x3704, 0x3001, 0x370E, 0x0E20, 0x370B}));
    EXPECT_EQ(PstWert::Zahl(pdf, 0x3705), 1);
    // Index 1 relies on the order checked above, where 0x3701 is second. The value is a shared
    // pointer to the bytes, hence the dereference.
    EXPECT_EQ(*std::get<Office::MapiBytes>(pdf[1].Value), (std::vector<std::uint8_t>{'%', 'P', 'D', 'F'}));
    EXPECT_EQ(PstWert::Zahl(pdf, 0x0E20), 4);
    EXPECT_EQ(PstWert::Zahl(pdf, 0x370B), -1);
    EXPECT_EQ(T(pdf, 0x370E), "application/pdf");
    // The GIF has a Content-ID, but its disposition makes it an attachment: it stands before the
    // inline PNG and still keeps its id.
    EXPECT_EQ(T(m->Attachments()[2]->Properties(), 0x3712), "beides@x");
    EXPECT_EQ(T(m->Attachments()[3]->Properties(), 0x3712), "inline@x");
}

TEST(MimeMapi, embedded_messages_both_ways)
{
    const auto m = AlsMapi("Subject: aussen\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n--a\r\n\r\nText\r\n"
                           "--a\r\nContent-Type: message/rfc822\r\n\r\nSubject: innen\r\nFrom: i@x.de\r\n\r\nInnerer Text\r\n"
                           "--a\r\nContent-Type: message/rfc822\r\n\r\nFrom: i@x.de\r\n\r\nohne Betreff\r\n--a--\r\n");
    ASSERT_EQ(m->Attachments().size(), 2u);
    const auto& a = *m->Attachments()[0];
    // An embedded message has no data property and no size. 0x3705 is 5 instead of the 1 of a
    // file, and the content is reached through EmbeddedMessage().
    EXPECT_EQ(Ids(a.Properties()), (std::vector<std::uint16_t>{0x3705, 0x3001, 0x370E, 0x370B}));
    EXPECT_EQ(PstWert::Zahl(a.Properties(), 0x3705), 5);
    EXPECT_EQ(T(a.Properties(), 0x3001), "innen");
    ASSERT_TRUE(a.EmbeddedMessage());
    EXPECT_EQ(T(a.EmbeddedMessage()->Properties(), 0x1000), "Innerer Text");
    // Without a subject the display name falls back to "Mail", which also gives the file name
    // "Mail.eml" further down.
    EXPECT_EQ(T(m->Attachments()[1]->Properties(), 0x3001), "Mail");

    // On the way back each embedded message is written out as a complete mail, with the subject
    // and ".eml" as its file name.
    const auto entwurf = MimeMapi::AusMapi(*m);
    ASSERT_EQ(entwurf.Anhaenge->size(), 2u);
    const auto& eml = (*entwurf.Anhaenge)[0];
    EXPECT_EQ(eml.Dateiname, "innen.eml");
    EXPECT_EQ(eml.Medientyp, "message/rfc822");
    EXPECT_FALSE(eml.ContentId);
    // The attachment bytes are parsed again, which proves that they form a readable mail by
    // themselves.
    const auto innen = MimeLeser::Teil(*eml.Daten);
    EXPECT_EQ(innen.Kopfwert("Subject"), "innen");
    // The body gained a final line break: the MAPI text above was "Innerer Text" without one.
    EXPECT_EQ(innen.Text(), "Innerer Text\r\n");
    EXPECT_EQ((*entwurf.Anhaenge)[1].Dateiname, "Mail.eml");
}

TEST(MimeMapi, from_mapi_to_a_draft)
{
    const auto daten = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    // The first attachment has only 0x3704 as name, an empty media type and an id in double
    // brackets. The second has no data and is dropped, so two remain. The third has data alone and
    // gets the default name and type.
    std::vector<std::shared_ptr<const Office::IMapiAttachment>> anlagen = {
        std::make_shared<MapiAttachment>(MapiPropertyListe{{0x3701, 0x0102, daten, std::nullopt},
            S(0x3704, "kurz.pdf"), S(0x370E, ""), S(0x3712, "<<id@x>>")}),
        std::make_shared<MapiAttachment>(MapiPropertyListe{S(0x3707, "ohne Daten.txt")}),
        std::make_shared<MapiAttachment>(MapiPropertyListe{{0x3701, 0x0102, daten, std::nullopt}}),
    };
    // The first recipient has two addresses, and 0x39FE wins over 0x3003. The second has a name
    // equal to its address, so the name is dropped. The last has no type and is counted among the
    // To recipients.
    const MapiMessage nachricht(MapiPropertyListe{S(0x0042, "a@x.de"), S(0x0065, "a@x.de"), S(0x0037, "Betreff"),
                                    S(0x1000, "Text"), {0x0039, 0x0040, DateTime(2003, 7, 1, 8, 52, 37, 0, DateTimeKind::Utc), std::nullopt}},
        {{S(0x3001, "B"), S(0x3003, "b-alt@x.de"), S(0x39FE, "b@x.de"), Z(0x0C15, 1)},
            {S(0x3001, "c@x.de"), S(0x3003, "c@x.de"), Z(0x0C15, 2)}, {S(0x3001, "Geheim"), S(0x39FE, "g@x.de"), Z(0x0C15, 3)},
            {S(0x3003, "ohne-typ@x.de")}},
        std::move(anlagen));
    const auto e = MimeMapi::AusMapi(nachricht);
    EXPECT_EQ(e.Absender, (MimeAdresse{"", "a@x.de"}));
    EXPECT_EQ(*e.An, (std::vector<MimeAdresse>{{"B", "b@x.de"}, {"", "ohne-typ@x.de"}}));
    EXPECT_EQ(*e.Cc, (std::vector<MimeAdresse>{{"", "c@x.de"}}));
    EXPECT_EQ(*e.Bcc, (std::vector<MimeAdresse>{{"Geheim", "g@x.de"}}));
    EXPECT_EQ(e.Betreff, "Betreff");
    EXPECT_EQ(e.Text, "Text");
    EXPECT_FALSE(e.Html);
    EXPECT_FALSE(e.InReplyTo);
    EXPECT_EQ(e.Datum.UtcDateTime(), DateTime(2003, 7, 1, 8, 52, 37));
    // MAPI holds the time in UTC only, so the draft takes the local offset valid at that moment.
    // The expected value is computed the same way and does not depend on the time zone of the
    // machine.
    EXPECT_EQ(e.Datum.Offset(), LokalerVersatz(DateTime(2003, 7, 1, 8, 52, 37, 0, DateTimeKind::Utc)));
    ASSERT_EQ(e.Anhaenge->size(), 2u);
    EXPECT_EQ((*e.Anhaenge)[0], (MimeAnhang{"kurz.pdf", "application/octet-stream", daten, "id@x"}));
    EXPECT_EQ((*e.Anhaenge)[1], (MimeAnhang{"Anhang", "application/octet-stream", daten, std::nullopt}));
    EXPECT_TRUE(e.MessageId.starts_with("<") && e.MessageId.ends_with("@x.de>")) << e.MessageId;
    // "<", 32 generated characters, "@", the sender's domain "x.de" and ">" make 39 characters.
    EXPECT_EQ(e.MessageId.size(), 1u + 32u + 1u + 4u + 1u);
    // Converting the same message twice gives two different ids, so a draft's id cannot serve to
    // recognise its source message.
    EXPECT_NE(MimeMapi::AusMapi(nachricht).MessageId, e.MessageId);

    // Blind copies never reach a header of the written mail.
    const auto bytes = MimeSchreiber::Schreibe(e);
    const std::string text(bytes.begin(), bytes.end());
    // Both the address and the display name are searched for, since either one would reveal the
    // hidden recipient.
    EXPECT_EQ(text.find("g@x.de"), std::string::npos);
    EXPECT_EQ(text.find("Geheim"), std::string::npos);

    // The HTML is stored as bytes here, not as a string, and starts with the UTF-8 byte order mark
    // EF BB BF, which must not show up in the draft's text.
    const MapiMessage leer(MapiPropertyListe{{0x1013, 0x0102,
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF, '<', 'p', '>'}), std::nullopt}},
        {}, {});
    const auto l = MimeMapi::AusMapi(leer);
    EXPECT_EQ(l.Html, "<p>");
    // With no sender there is no domain to take over, so the id ends in the substitute domain.
    EXPECT_TRUE(l.MessageId.ends_with("@" + std::string(MimeMapi::kErsatzDomain) + ">"));
    // The list is empty but not null, so it can be dereferenced without a check.
    EXPECT_TRUE(l.An->empty());
}

TEST(MimeMapi, written_mail_survives_the_round_trip)
{
    MimeEntwurf m;
    m.Absender = {"Anna Muster", "anna@x.de"};
    m.An = NeueMimeListe<MimeAdresse>({{"Bernd", "b@x.de"}, {"", "c@x.de"}});
    m.Cc = NeueMimeListe<MimeAdresse>({{"Dora, D.", "d@x.de"}});
    // Blind copies are not written to any header, so a list with entries could not come back from
    // the round trip.
    m.Bcc = NeueMimeListe<MimeAdresse>({});
    // Too long for one encoded word, so the subject has to be split and joined again without
    // losing a character or a blank.
    m.Betreff = "Grüße – ein langer Betreff mit Umlauten äöü und mehr als achtundsiebzig Zeichen";
    // The text has no final line break and must return without one, unlike the body of the
    // embedded message tested above.
    m.Text = "Hallo\r\nWelt";
    m.Html = "<p>Hallo <img src=\"cid:b1\"></p>";
    // The image carries the id that the HTML refers to as "cid:b1" and is therefore inline. The
    // PDF consists of 300 bytes of value 7, which take 400 Base64 characters and so several lines,
    // and its name has a letter outside ASCII.
    m.Anhaenge = NeueMimeListe<MimeAnhang>({{"bild.png", "image/png",
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x89, 'P'}), "b1"},
        {"Bericht über 2025.pdf", "application/pdf", std::make_shared<const std::vector<std::uint8_t>>(300, 7), std::nullopt}});
    m.Datum = DateTimeOffset(DateTime(2026, 12, 15, 3, 4, 5), TimeSpan::FromHours(1));
    m.MessageId = "<abc@x.de>";
    m.InReplyTo = "<vorher@x.de>";

    // Read from the inside out: write the draft, parse the bytes, convert to MAPI, convert back to
    // a draft.
    const auto zurueck = MimeMapi::AusMapi(*MimeMapi::AlsMapi(MimeLeser::Teil(MimeSchreiber::Schreibe(m))));
    EXPECT_EQ(zurueck.Absender, m.Absender);
    EXPECT_EQ(*zurueck.An, *m.An);
    EXPECT_EQ(*zurueck.Cc, *m.Cc);
    EXPECT_EQ(zurueck.Betreff, m.Betreff);
    EXPECT_EQ(zurueck.Text, m.Text);
    EXPECT_EQ(zurueck.Html, m.Html);
    EXPECT_EQ(zurueck.Datum, m.Datum);
    EXPECT_EQ(zurueck.MessageId, m.MessageId);
    EXPECT_EQ(zurueck.InReplyTo, m.InReplyTo);
    ASSERT_EQ(zurueck.Anhaenge->size(), 2u);
    // The PDF comes first: attachments before inline parts.
    EXPECT_EQ((*zurueck.Anhaenge)[0].Dateiname, "Bericht über 2025.pdf");
    // The indices cross because the order changed: the PDF was second in the draft and is first
    // now.
    EXPECT_EQ(*(*zurueck.Anhaenge)[0].Daten, *(*m.Anhaenge)[1].Daten);
    EXPECT_EQ((*zurueck.Anhaenge)[1].ContentId, "b1");
    EXPECT_EQ((*zurueck.Anhaenge)[1].Medientyp, "image/png");
}

}
}
