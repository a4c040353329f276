#include "mailmodel/MapiAdressen.h"

#include "base/Utf.h"
#include "pst/PstWert.h"

namespace Zerant::Mail::Modell {

using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;
using Global::Office::PstWert;

namespace {

constexpr std::uint16_t kSentRepresentingName = 0x0042;
constexpr std::uint16_t kSentRepresentingAddrType = 0x0064;
constexpr std::uint16_t kSentRepresentingEmail = 0x0065;
constexpr std::uint16_t kSenderName = 0x0C1A;
constexpr std::uint16_t kSenderAddrType = 0x0C1E;
constexpr std::uint16_t kSenderEmail = 0x0C1F;
constexpr std::uint16_t kSenderSmtp = 0x5D01;
constexpr std::uint16_t kSentRepresentingSmtp = 0x5D02;
constexpr std::uint16_t kRecipientType = 0x0C15;
constexpr std::uint16_t kDisplayName = 0x3001;
constexpr std::uint16_t kAddrType = 0x3002;
constexpr std::uint16_t kEmailAddress = 0x3003;
constexpr std::uint16_t kSmtpAddress = 0x39FE;

bool IstSmtp(const std::optional<std::string>& typ)
{
    return GleichOhneAsciiFall(typ.value_or("SMTP"), "SMTP");
}

std::optional<std::string> Nichtleer(std::optional<std::string> text)
{
    return text && !text->empty() ? text : std::nullopt;
}

}

Adresse AbsenderAus(const MapiPropertyListe& p, const std::function<const MapiPropertyListe&()>& weitere)
{
    const auto text = [&](std::uint16_t id) { return PstWert::Text(p, id); };
    Adresse a { text(kSentRepresentingName).value_or(text(kSenderName).value_or(std::string())), {} };
    std::uint16_t typ = 0;
    std::uint16_t smtp = kSenderSmtp;
    if (auto mail = text(kSentRepresentingEmail)) {
        a.Mail = std::move(*mail);
        typ = kSentRepresentingAddrType;
        smtp = kSentRepresentingSmtp;
    } else if (auto senderMail = text(kSenderEmail)) {
        a.Mail = std::move(*senderMail);
        typ = kSenderAddrType;
    } else {
        a.Mail = text(kSenderSmtp).value_or(std::string());
    }
    if (typ == 0 || !PstWert::Finde(p, typ) || IstSmtp(text(typ)))
        return a;
    const auto smtpAus = [&](const MapiPropertyListe& q) {
        auto adresse = Nichtleer(PstWert::Text(q, smtp));
        return adresse ? adresse : Nichtleer(PstWert::Text(q, kSenderSmtp));
    };
    auto adresse = smtpAus(p);
    if (!adresse && weitere)
        adresse = smtpAus(weitere());
    if (adresse)
        a.Mail = std::move(*adresse);
    return a;
}

Adresse EmpfaengerAus(const MapiPropertyListe& zeile)
{
    Adresse a { PstWert::Text(zeile, kDisplayName).value_or(std::string()), {} };
    if (auto smtp = Nichtleer(PstWert::Text(zeile, kSmtpAddress)))
        a.Mail = std::move(*smtp);
    else if (IstSmtp(PstWert::Text(zeile, kAddrType)))
        a.Mail = PstWert::Text(zeile, kEmailAddress).value_or(std::string());
    return a;
}

MapiProperty TextWert(std::uint16_t id, std::string wert)
{
    return MapiProperty { id, 0x001F, std::move(wert), std::nullopt };
}

MapiProperty ZahlWert(std::uint16_t id, std::int32_t wert)
{
    return MapiProperty { id, 0x0003, wert, std::nullopt };
}

MapiProperty ZeitWert(std::uint16_t id, DateTime utc)
{
    return MapiProperty { id, 0x0040, utc, std::nullopt };
}

std::string Anzeigen(const std::vector<Adresse>& adressen)
{
    std::string out;
    for (const Adresse& a : adressen)
        out += (out.empty() ? "" : "; ") + a.Anzeige();
    return out;
}

MapiPropertyListe EmpfaengerZeile(const Adresse& adresse, std::int32_t typ)
{
    return { TextWert(kDisplayName, adresse.Anzeige()), TextWert(kEmailAddress, adresse.Mail),
        TextWert(kAddrType, "SMTP"), ZahlWert(kRecipientType, typ) };
}

}
