/*
 * Turns an open data file into plain structs that tests can compare. LeseBaum walks the folders
 * from a starting one and, if asked, has LeseNachrichten go through each contents table and read
 * the messages by node id. Missing texts become empty strings, a missing table an empty list.
 */
#include "PstBaumDump.h"
#include "PstTestDatei.h"

#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstWert.h"

namespace Zerant::Global::Office::PstTest {

namespace {

constexpr std::uint16_t kSubject = 0x0037;
constexpr std::uint16_t kSenderName = 0x0C1A;
constexpr std::uint16_t kAttachFilename = 0x3704;
constexpr std::uint16_t kAttachLongFilename = 0x3707;

NachrichtDump LeseNachricht(const PstDatei& datei, std::uint32_t nid)
{
    const auto n = datei.Nachricht(nid);
    NachrichtDump d;
    d.Nid = nid;
    d.Betreff = PstWert::Text(n->Properties(), kSubject).value_or("");
    d.Absender = PstWert::Text(n->Properties(), kSenderName).value_or("");
    d.Empfaenger = n->Recipients().size();
    for (const auto& a : n->Attachments()) {
        AnlageDump ad;
        const auto& p = a->Properties();
        // The long file name wins; the short one counts only when the long one is absent.
        ad.Name = PstWert::Text(p, kAttachLongFilename)
                      .value_or(PstWert::Text(p, kAttachFilename).value_or(""));
        // The size stays 0 when the property is absent, holds another type than bytes, or its byte
        // pointer is null.
        if (const MapiProperty* data = PstWert::Finde(p, 0x3701))
            if (const auto* bytes = std::get_if<MapiBytes>(&data->Value); bytes && *bytes)
                ad.Groesse = (*bytes)->size();
        ad.Eingebettet = a->EmbeddedMessage() != nullptr;
        d.Anlagen.push_back(ad);
    }
    return d;
}

}

std::vector<NachrichtDump> LeseNachrichten(const PstDatei& datei, const PstOrdner& ordner)
{
    std::vector<NachrichtDump> out;
    // The contents table shares the folder's id except for the low five type bits: folder 0x8022
    // has its table at 0x802E. Rows whose item has no node are left out.
    if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            if (datei.KnotenOderNull(zeile.Kennung))
                out.push_back(LeseNachricht(datei, zeile.Kennung));
    return out;
}

std::vector<OrdnerDump> LeseBaum(const PstDatei& datei, const PstOrdner& start, bool nachrichten)
{
    std::vector<OrdnerDump> out;
    JederOrdner(
        start, {},
        [](const std::string& pfad, const std::vector<PstOrdner>& kinder, std::size_t i) {
            // The path is still empty for children of start, so they get their bare name with no
            // separator in front.
            return pfad.empty() ? kinder[i].Name() : UnterPfad(pfad, kinder, i);
        },
        [&](const PstOrdner& o, const std::string& pfad) {
            OrdnerDump d { pfad, o.Nid(), {} };
            if (nachrichten)
                d.Nachrichten = LeseNachrichten(datei, o);
            out.push_back(std::move(d));
            return true;
        });
    return out;
}

}
