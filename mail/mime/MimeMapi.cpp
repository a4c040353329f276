/*
 * Converts mail in both directions between the parsed MIME tree and a MAPI message. Towards MAPI,
 * the tree is flattened to its leaves; the first suitable text and HTML leaves become the bodies
 * and selected others become attachments, while a nested mail goes back through AlsMapi and stays
 * a message of its own. Towards MIME, AusMapi fills a draft for MimeSchreiber and renders each
 * embedded message to bytes at once, calling itself for it. Nothing is kept between calls, so all
 * results depend on the arguments, apart from the current time and a new GUID where the source has
 * no date or Message-ID.
 */
#include "mail/mime/MimeMapi.h"

#include "base/Guid.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeSchreiber.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace Zerant::Global::Mail {

using Office::MapiProperty;
using Office::MapiPropertyListe;
using Office::PstWert;
namespace MapiAnlageart = Office::MapiAnlageart;
namespace MapiId = Office::MapiId;
namespace MapiNachrichtFlag = Office::MapiNachrichtFlag;
namespace MapiTyp = Office::MapiTyp;

namespace {

MapiProperty Text(std::uint16_t id, std::string wert)
{
    return {id, MapiTyp::kUnicode, std::move(wert), std::nullopt};
}

MapiProperty Zahl(std::uint16_t id, std::int32_t wert)
{
    return {id, MapiTyp::kInt32, wert, std::nullopt};
}

std::string NameOderAdresse(const MimeAdresse& a)
{
    return a.Name.empty() ? a.Mail : a.Name;
}

// A missing field gives an empty list, so callers need only one test for "no header" and "header
// without addresses".
std::vector<MimeAdresse> AdressenAus(const MimeTeil& mail, std::string_view feld)
{
    const auto wert = mail.Kopfwert(feld);
    return wert ? Kopfzeilen::Adressen(*wert) : std::vector<MimeAdresse>{};
}

std::string Anzeige(const std::vector<MimeAdresse>& adressen)
{
    std::string text;
    for (const auto& a : adressen) {
        if (!text.empty())
            text += "; ";
        text += NameOderAdresse(a);
    }
    return text;
}

// Walks depth first, so the leaves come out in document order, on which the choice of bodies in
// AlsMapi depends. The pointers refer into the caller's tree and are valid only as long as it is.
void Sammle(const MimeTeil& teil, std::vector<const MimeTeil*>& blaetter)
{
    // The walk stops at a nested mail; otherwise its text and attachments would mix with those of
    // the outer mail. A multipart without children counts as a leaf too.
    if (teil.Medientyp() == "message/rfc822" || teil.Teile().empty()) {
        blaetter.push_back(&teil);
        return;
    }
    for (const auto& kind : teil.Teile())
        Sammle(kind, blaetter);
}

// A nested mail becomes an embedded message only if it was parsed to exactly one child. Any other
// leaf, a message/rfc822 without that child included, is attached by value with its decoded bytes.
std::shared_ptr<const Office::IMapiAttachment> Anhang(const MimeTeil& teil)
{
    if (teil.Medientyp() == "message/rfc822" && teil.Teile().size() == 1) {
        auto eingebettet = MimeMapi::AlsMapi(teil.Teile()[0]);
        // The subject is read before line-end ownership of the embedded message passes to the
        // attachment; after that move the pointer is empty.
        std::string betreff = PstWert::Text(eingebettet->Properties(), MapiId::kSubject).value_or("");
        MapiPropertyListe p;
        p.push_back(Zahl(MapiId::kAttachMethod, MapiAnlageart::kEingebettet));
        p.push_back(Text(MapiId::kDisplayName, betreff.empty() ? std::string("Mail") : std::move(betreff)));
        p.push_back(Text(MapiId::kAttachMimeTag, "message/rfc822"));
        p.push_back(Zahl(MapiId::kRenderingPosition, -1));
        return std::make_shared<Office::MapiAttachment>(std::move(p), std::move(eingebettet));
    }
    // A part without a file name gets one from its media type: image/png gives "Anhang.png", an
    // unknown type "Anhang.bin".
    const std::string dateiname =
        teil.Dateiname().value_or("Anhang" + std::string(MimeMapi::Endung(teil.Medientyp())));
    MapiPropertyListe p;
    p.push_back(Zahl(MapiId::kAttachMethod, MapiAnlageart::kPerWert));
    p.push_back({MapiId::kAttachData, MapiTyp::kBinaer, Office::AlsBytes(teil.Daten()), std::nullopt});
    p.push_back(Text(MapiId::kAttachLongFilename, dateiname));
    p.push_back(Text(MapiId::kAttachFilename, dateiname));
    p.push_back(Text(MapiId::kDisplayName, dateiname));
    p.push_back(Text(MapiId::kAttachMimeTag, teil.Medientyp()));
    // The property is a signed 32-bit number, so larger sizes are capped at INT32_MAX instead of
    // wrapping to a negative value.
    p.push_back(Zahl(MapiId::kAttachSize, static_cast<std::int32_t>(std::min<std::size_t>(teil.Daten().size(), INT32_MAX))));
    p.push_back(Zahl(MapiId::kRenderingPosition, -1));
    if (teil.ContentId())
        p.push_back(Text(MapiId::kAttachContentId, *teil.ContentId()));
    return std::make_shared<Office::MapiAttachment>(std::move(p));
}

Office::MapiPropertyListe Empfaenger(const MimeAdresse& a, std::int32_t typ)
{
    return {Text(MapiId::kDisplayName, NameOderAdresse(a)), Text(MapiId::kEmailAddress, a.Mail), Text(MapiId::kSmtpAddress, a.Mail),
        Text(MapiId::kAddressType, "SMTP"), Zahl(MapiId::kRecipientType, typ)};
}

// Folds "present but empty" into "absent", so that the callers' fallbacks and skips apply to both.
std::optional<std::string> NichtLeer(std::optional<std::string> text)
{
    return text && !text->empty() ? std::move(text) : std::nullopt;
}

}

std::shared_ptr<const Office::MapiMessage> MimeMapi::AlsMapi(const MimeTeil& mail)
{
    MapiPropertyListe p;
    const std::string betreff = Kopfzeilen::Dekodiere(mail.Kopfwert("Subject").value_or(""));
    p.push_back(Text(MapiId::kMessageClass, "IPM.Note"));
    p.push_back(Text(MapiId::kSubject, betreff));
    p.push_back(Text(MapiId::kConversationTopic, betreff));

    // Only the first From address is used, and it fills both the sender and the represented
    // sender. Without one, both groups of properties are left out.
    if (const auto von = AdressenAus(mail, "From"); !von.empty()) {
        const std::string name = NameOderAdresse(von.front());
        p.push_back(Text(MapiId::kSenderName, name));
        p.push_back(Text(MapiId::kSenderEmailAddress, von.front().Mail));
        p.push_back(Text(MapiId::kSenderAddressType, "SMTP"));
        p.push_back(Text(MapiId::kSentRepresentingName, name));
        p.push_back(Text(MapiId::kSentRepresentingEmailAddress, von.front().Mail));
        p.push_back(Text(MapiId::kSentRepresentingAddressType, "SMTP"));
    }
    const auto an = AdressenAus(mail, "To");
    const auto cc = AdressenAus(mail, "Cc");
    const auto bcc = AdressenAus(mail, "Bcc");
    // The To and Cc display texts are written even when empty, the Bcc text only when there are
    // such recipients.
    p.push_back(Text(MapiId::kDisplayTo, Anzeige(an)));
    p.push_back(Text(MapiId::kDisplayCc, Anzeige(cc)));
    if (!bcc.empty())
        p.push_back(Text(MapiId::kDisplayBcc, Anzeige(bcc)));
    // Both times get the same instant in UTC, which is how AusMapi reads them back: 12:00 +0200 is
    // stored as 10:00. If no date can be read, neither property is set.
    if (const auto datum = Kopfzeilen::Datum(mail.Kopfwert("Date").value_or(""))) {
        const DateTime utc = DateTime::SpecifyKind(datum->UtcDateTime(), DateTimeKind::Utc);
        p.push_back({MapiId::kMessageDeliveryTime, MapiTyp::kZeit, utc, std::nullopt});
        p.push_back({MapiId::kClientSubmitTime, MapiTyp::kZeit, utc, std::nullopt});
    }
    if (auto id = NichtLeer(mail.Kopfwert("Message-ID")))
        p.push_back(Text(MapiId::kInternetMessageId, std::move(*id)));
    if (auto antwort = NichtLeer(mail.Kopfwert("In-Reply-To")))
        p.push_back(Text(MapiId::kInReplyToId, std::move(*antwort)));
    p.push_back(Text(MapiId::kTransportMessageHeaders, mail.Kopftext()));

    std::vector<const MimeTeil*> blaetter;
    Sammle(mail, blaetter);
    const MimeTeil* text = nullptr;
    const MimeTeil* html = nullptr;
    // The first leaf of each type in document order wins; a text file marked as an attachment is
    // passed over and cannot become the body.
    for (const auto* t : blaetter) {
        if (t->IstAnhang())
            continue;
        if (!text && t->Medientyp() == "text/plain")
            text = t;
        else if (!html && t->Medientyp() == "text/html")
            html = t;
    }
    // Two passes put the real attachments first and the inline parts with a Content-ID after them:
    // a logo with an ID followed by a PDF gives PDF, logo. The comparison with text and html is
    // needed because a body may carry a Content-ID itself and would then be attached as well.
    std::vector<const MimeTeil*> anhaenge;
    for (const bool ersteGruppe : {true, false})
        for (const auto* t : blaetter)
            if (t != text && t != html && (ersteGruppe ? t->IstAnhang() : (!t->IstAnhang() && t->ContentId())))
                anhaenge.push_back(t);
    if (text)
        p.push_back(Text(MapiId::kBody, text->Text()));
    if (html)
        p.push_back(Text(MapiId::kBodyHtml, html->Text()));
    p.push_back(Zahl(MapiId::kMessageFlags, anhaenge.empty() ? 0 : MapiNachrichtFlag::kHatAnhaenge));

    Office::MapiEmpfaengerListe empfaenger;
    // The numbers are the recipient types To, Cc and Bcc, which AusMapi uses to sort the rows back
    // into their lists.
    for (const auto& [liste, typ] : {std::pair{&an, 1}, std::pair{&cc, 2}, std::pair{&bcc, 3}})
        for (const auto& a : *liste)
            empfaenger.push_back(Empfaenger(a, typ));

    Office::MapiAnlagenListe anlagen;
    for (const auto* t : anhaenge)
        anlagen.push_back(Anhang(*t));
    return std::make_shared<Office::MapiMessage>(std::move(p), std::move(empfaenger), std::move(anlagen));
}

MimeEntwurf MimeMapi::AusMapi(const Office::IMapiMessage& mail)
{
    const auto& p = mail.Properties();
    // The substitute is read only when the first property yields no value; an empty string that is
    // present is kept. An ersatz of 0 means there is no substitute.
    const auto text = [&](std::uint16_t id, std::uint16_t ersatz = 0) {
        auto wert = PstWert::Text(p, id);
        return wert || ersatz == 0 ? wert : PstWert::Text(p, ersatz);
    };

    MimeEntwurf m;
    m.Absender.Name = text(MapiId::kSenderName, MapiId::kSentRepresentingName).value_or("");
    m.Absender.Mail = text(MapiId::kSenderEmailAddress, MapiId::kSentRepresentingEmailAddress).value_or("");
    // AlsMapi puts the address in place of a missing name. Clearing the name here undoes that, so
    // the address does not appear as its own display name.
    if (m.Absender.Name == m.Absender.Mail)
        m.Absender.Name.clear();

    std::vector<MimeAdresse> an, cc, bcc;
    for (const auto& zeile : mail.Recipients()) {
        MimeAdresse a;
        // The SMTP address goes first, since the general e-mail address in MAPI can be of another
        // address type.
        a.Mail = PstWert::Text(zeile, MapiId::kSmtpAddress).value_or(PstWert::Text(zeile, MapiId::kEmailAddress).value_or(""));
        a.Name = PstWert::Text(zeile, MapiId::kDisplayName).value_or("");
        if (a.Name == a.Mail)
            a.Name.clear();
        // Any type other than 2 or 3 is treated as To, so a row with an unusual type still reaches
        // a list.
        const auto typ = PstWert::Zahl(zeile, MapiId::kRecipientType);
        (typ == 2 ? cc : typ == 3 ? bcc : an).push_back(std::move(a));
    }
    m.An = NeueMimeListe(std::move(an));
    m.Cc = NeueMimeListe(std::move(cc));
    m.Bcc = NeueMimeListe(std::move(bcc));

    std::vector<MimeAnhang> anhaenge;
    for (const auto& anlage : mail.Attachments()) {
        const auto& ap = anlage->Properties();
        // An embedded message has no data bytes of its own, so it is written out as a complete
        // mail and attached as an .eml file named after its subject, or "Mail.eml" without one.
        if (const auto eingebettet = anlage->EmbeddedMessage()) {
            auto betreff = NichtLeer(PstWert::Text(eingebettet->Properties(), MapiId::kSubject)).value_or("Mail");
            auto bytes = MimeSchreiber::Schreibe(AusMapi(*eingebettet));
            anhaenge.push_back({betreff + ".eml", "message/rfc822",
                std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), std::nullopt});
            continue;
        }
        const auto daten = std::find_if(ap.begin(), ap.end(), [](const MapiProperty& e) {
            return e.PropertyId == MapiId::kAttachData;
        });
        // The type test has to come before std::get, which throws for another alternative.
        // Attachments without binary data, or with a null pointer to it, are skipped.
        if (daten == ap.end() || !std::holds_alternative<Office::MapiBytes>(daten->Value)
            || !std::get<Office::MapiBytes>(daten->Value))
            continue;
        MimeAnhang a;
        a.Dateiname = PstWert::Text(ap, MapiId::kAttachLongFilename).value_or(PstWert::Text(ap, MapiId::kAttachFilename).value_or("Anhang"));
        a.Medientyp = NichtLeer(PstWert::Text(ap, MapiId::kAttachMimeTag)).value_or("application/octet-stream");
        a.Daten = std::get<Office::MapiBytes>(daten->Value);
        // The writer adds the angle brackets itself, so they are removed here: for "<logo>" the
        // bounds are 1 and 4, giving "logo". An ID of brackets only must be caught, since substr
        // throws for a start of npos.
        if (const auto id = NichtLeer(PstWert::Text(ap, MapiId::kAttachContentId))) {
            const auto anfang = id->find_first_not_of("<>");
            const auto ende = id->find_last_not_of("<>");
            a.ContentId = anfang == std::string::npos ? std::string() : id->substr(anfang, ende - anfang + 1);
        }
        anhaenge.push_back(std::move(a));
    }
    m.Anhaenge = NeueMimeListe(std::move(anhaenge));

    // The submit time is preferred, then the delivery time, then the present moment. The stored
    // value counts as UTC and is converted to local time.
    if (auto zeit = PstWert::Zeit(p, MapiId::kClientSubmitTime); zeit || (zeit = PstWert::Zeit(p, MapiId::kMessageDeliveryTime)))
        m.Datum = DateTimeOffset(DateTime::SpecifyKind(*zeit, DateTimeKind::Utc).ToLocalTime());
    else
        m.Datum = DateTimeOffset::Now();

    // An existing ID is kept unchanged. A new one takes the domain after the last '@' of the
    // sender, so m.Absender must be filled before this point.
    if (auto id = NichtLeer(PstWert::Text(p, MapiId::kInternetMessageId))) {
        m.MessageId = std::move(*id);
    } else {
        const auto at = m.Absender.Mail.rfind('@');
        const std::string domain = at == std::string::npos ? std::string(kErsatzDomain) : m.Absender.Mail.substr(at + 1);
        m.MessageId = "<" + Guid::NewGuid().ToString('N') + "@" + domain + ">";
    }
    m.Betreff = PstWert::Text(p, MapiId::kSubject).value_or("");
    m.Text = PstWert::Text(p, MapiId::kBody).value_or("");
    // Stays optional on purpose of the writer's test: a present value, even an empty one, makes it
    // build a multipart/alternative.
    m.Html = PstWert::Text(p, MapiId::kBodyHtml);
    m.InReplyTo = PstWert::Text(p, MapiId::kInReplyToId);
    return m;
}

// The comparison is exact, which fits the lower-case media types that MimeTeil produces. The
// returned views point to string literals and never expire.
std::string_view MimeMapi::Endung(std::string_view medientyp) noexcept
{
    static constexpr std::pair<std::string_view, std::string_view> kEndungen[] = {{"image/gif", ".gif"},
        {"image/png", ".png"}, {"image/jpeg", ".jpg"}, {"text/html", ".html"}, {"text/plain", ".txt"},
        {"text/calendar", ".ics"}, {"application/pdf", ".pdf"}};
    for (const auto& [typ, endung] : kEndungen)
        if (typ == medientyp)
            return endung;
    return ".bin";
}

}
