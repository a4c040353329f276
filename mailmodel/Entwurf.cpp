/*
 * Builds the subject, quoted text and recipients a reply or forward starts with, and turns a
 * draft's typed fields into a MAPI message. Antwort and Weiterleitung both take the subject from
 * MitVorsatz and the body from Zitat, and end with AlsUnveraendertMerken, so that Geaendert
 * reports edits made after the draft was prepared. Recipients live as one typed string per field;
 * Mapi has Adressen split that string again to fill the display properties and the recipient rows.
 */
#include "mailmodel/Entwurf.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mailmodel/Datumsgruppe.h"
#include "mailmodel/MapiAdressen.h"
#include "pst/MapiMessage.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <set>

namespace Zerant::Mail::Modell {

using Global::Office::MapiProperty;
using Global::Office::MapiPropertyListe;
using Global::Office::PstWert;
namespace MapiId = Global::Office::MapiId;
namespace MapiNachrichtFlag = Global::Office::MapiNachrichtFlag;

namespace {

// The recipient type numbers of MAPI rows: Antwort picks rows by the first, Mapi writes both.
constexpr std::int32_t kAn = 1;
constexpr std::int32_t kCc = 2;

// Strips each end on its own, so an unpaired quote goes too; a text made of quotes alone becomes
// empty.
std::string_view OhneAnfuehrung(std::string_view text)
{
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return text;
}

// The MAPI form of a loaded message, or none (also when it is damaged).
std::shared_ptr<const Global::Office::IMapiMessage> Form(const Nachricht& nachricht)
{
    if (!nachricht.MapiLader())
        return nullptr;
    // Catches InvalidDataException alone: a damaged message counts as one without a form, while
    // other failures reach the caller.
    try {
        return nachricht.MapiLader()();
    } catch (const InvalidDataException&) {
        return nullptr;
    }
}

}

bool Entwurf::Geaendert() const noexcept
{
    // The optionals are compared as a whole, so an absent Html differs from an empty one.
    return An != m_an || Cc != m_cc || Betreff != m_betreff || Text != m_text || Html != m_html;
}

void Entwurf::AlsUnveraendertMerken()
{
    m_an = An;
    m_cc = Cc;
    m_betreff = Betreff;
    m_text = Text;
    m_html = Html;
}

Entwurf Entwurf::Antwort(
    const std::shared_ptr<Nachricht>& original, bool allen, const std::optional<std::string>& eigeneAdresse)
{
    if (!original)
        throw ArgumentNullException("original");
    // A loaded message's row holds only display names (for the sender often
    // not even an address), so its form gives the addresses a reply needs.
    Adresse absender = original->Absender();
    // A plain reply asks for the form only when the row has no sender address; a reply to all
    // needs it for the recipients as well.
    const auto form = allen || absender.Mail.empty() ? Form(*original) : nullptr;
    if (form && absender.Mail.empty())
        absender.Mail = AbsenderAus(form->Properties()).Mail;
    std::vector<Adresse> kandidaten { absender };
    if (allen && form) {
        // Rows of other types, such as Cc, are passed over.
        for (const MapiPropertyListe& zeile : form->Recipients())
            if (PstWert::Zahl(zeile, MapiId::kRecipientType) == kAn)
                kandidaten.push_back(EmpfaengerAus(zeile));
    } else if (allen) {
        kandidaten.insert(kandidaten.end(), original->An().begin(), original->An().end());
    }
    const std::string eigene = eigeneAdresse ? GrossInvariant(*eigeneAdresse) : std::string();
    std::set<std::string> gesehen;
    Entwurf e;
    for (const Adresse& a : kandidaten) {
        if (a.Mail.empty() && a.Name.empty())
            continue;
        if (eigeneAdresse && GrossInvariant(a.Mail) == eigene)
            continue;
        // The upper-cased address is the key, so two spellings that differ in case give one
        // recipient; a candidate without an address is keyed by its name. The sender is first in
        // the list and so keeps its place.
        if (!gesehen.insert(a.Mail.empty() ? a.Name : GrossInvariant(a.Mail)).second)
            continue;
        // Joined with a separator that Adressen splits at again when the draft is filed.
        e.An += (e.An.empty() ? "" : "; ") + a.Lang();
    }
    e.Betreff = MitVorsatz("AW:", original->Betreff());
    e.Text = Zitat(*original);
    e.AlsUnveraendertMerken();
    return e;
}

Entwurf Entwurf::Weiterleitung(const std::shared_ptr<Nachricht>& original)
{
    if (!original)
        throw ArgumentNullException("original");
    Entwurf e;
    try {
        if (const auto mail = Form(*original))
            e.Anhaenge = mail->Attachments();
    } catch (const InvalidDataException&) {
        // Reading the attachments can fail on damaged data even after Form returned a message; the
        // forward then starts without them.
        e.Anhaenge.clear();
    }
    e.Betreff = MitVorsatz("WG:", original->Betreff());
    e.Text = Zitat(*original);
    e.AlsUnveraendertMerken();
    return e;
}

std::string Entwurf::MitVorsatz(std::string_view vorsatz, std::string_view betreff)
{
    // "aw: Termin" stays as it is and "Termin" becomes "AW: Termin". The length test comes first,
    // so a bare "AW" is too short to count as prefixed and becomes "AW: AW".
    if (betreff.size() >= vorsatz.size() && GrossInvariant(betreff.substr(0, vorsatz.size())) == GrossInvariant(vorsatz))
        return std::string(betreff);
    return std::string(vorsatz) + " " + std::string(betreff);
}

std::string Entwurf::Zitat(const Nachricht& nachricht)
{
    // The leading line feeds leave room above the rule for the new text.
    std::string out = "\n\n" + std::string(32, '_') + "\n";
    out += "Von: " + nachricht.Absender().Lang() + "\n";
    // A date of zero ticks counts as none, and its line is left out.
    if (nachricht.Datum().Ticks() != 0)
        out += "Gesendet: " + Datumsgruppe::Ausgeschrieben(nachricht.Datum()) + "\n";
    if (!nachricht.An().empty())
        out += "An: " + Anzeigen(nachricht.An()) + "\n";
    out += "Betreff: " + nachricht.Betreff() + "\n\n";
    const std::string& text = nachricht.Text();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb" becomes "a\nb"; a carriage return without a line feed after it stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// Cuts in one walk at separators outside quotes and angle brackets, so the comma in a quoted
// "Name, Vorname" does not split it. In "a;b" the cut at index 1 gives "a" and sets anfang to 2;
// the rest, "b", is added after the loop.
std::vector<Adresse> Entwurf::Adressen(std::string_view feld)
{
    std::vector<std::string_view> stuecke;
    bool inAnfuehrung = false;
    bool inKlammer = false;
    std::size_t anfang = 0;
    for (std::size_t i = 0; i < feld.size(); ++i) {
        const char c = feld[i];
        if (c == '"')
            inAnfuehrung = !inAnfuehrung;
        else if (c == '<' && !inAnfuehrung)
            inKlammer = true;
        else if (c == '>' && !inAnfuehrung)
            inKlammer = false;
        else if ((c == ';' || c == ',') && !inAnfuehrung && !inKlammer) {
            stuecke.push_back(feld.substr(anfang, i - anfang));
            anfang = i + 1;
        }
    }
    stuecke.push_back(feld.substr(anfang));

    std::vector<Adresse> out;
    for (std::string_view roh : stuecke) {
        const std::string_view stueck = Trimme(roh);
        if (stueck.empty())
            continue;
        // The last opening and closing brackets enclose the address, so earlier ones stay part of
        // the name. Without such a pair the whole piece is the address.
        const std::size_t auf = stueck.rfind('<');
        const std::size_t zu = stueck.rfind('>');
        if (auf != std::string_view::npos && zu != std::string_view::npos && auf < zu) {
            // Trimmed first so that the quotes lie at the ends, and again for blanks that stood
            // inside them.
            const std::string_view name = Trimme(OhneAnfuehrung(Trimme(stueck.substr(0, auf))));
            out.push_back(Adresse { std::string(name), std::string(Trimme(stueck.substr(auf + 1, zu - auf - 1))) });
        } else {
            out.push_back(Adresse { {}, std::string(OhneAnfuehrung(stueck)) });
        }
    }
    return out;
}

Global::Office::MapiMessage Entwurf::Mapi(DateTime jetzt) const
{
    // Converted once, so the three time properties carry the same instant.
    const DateTime utc = jetzt.ToUniversalTime();
    const std::vector<Adresse> an = Adressen(An);
    const std::vector<Adresse> cc = Adressen(Cc);
    MapiPropertyListe p {
        TextWert(MapiId::kMessageClass, "IPM.Note"),
        TextWert(MapiId::kSubject, Betreff),
        TextWert(MapiId::kConversationTopic, Betreff),
        TextWert(MapiId::kBody, Text),
        TextWert(MapiId::kDisplayTo, Anzeigen(an)),
        TextWert(MapiId::kDisplayCc, Anzeigen(cc)),
        ZahlWert(MapiId::kMessageFlags, MapiNachrichtFlag::kGelesen | MapiNachrichtFlag::kUngesendet),
        ZeitWert(MapiId::kMessageDeliveryTime, utc),
        ZeitWert(MapiId::kCreationTime, utc),
        ZeitWert(MapiId::kLastModificationTime, utc),
    };
    if (Html)
        p.push_back(TextWert(MapiId::kBodyHtml, *Html));
    Global::Office::MapiEmpfaengerListe empfaenger;
    // The pairs hold pointers, so neither list is copied; To rows come before Cc rows.
    for (const auto& [liste, typ] : { std::pair { &an, kAn }, std::pair { &cc, kCc } })
        for (const Adresse& a : *liste)
            empfaenger.push_back(EmpfaengerZeile(a, typ));
    return Global::Office::MapiMessage(std::move(p), std::move(empfaenger), Anhaenge);
}

}
