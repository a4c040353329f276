#include "PstBaumDump.h"

#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstWert.h"

#include <unordered_set>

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
        ad.Name = PstWert::Text(p, kAttachLongFilename)
                      .value_or(PstWert::Text(p, kAttachFilename).value_or(""));
        if (const MapiProperty* data = PstWert::Finde(p, 0x3701))
            if (const auto* bytes = std::get_if<MapiBytes>(&data->Value); bytes && *bytes)
                ad.Groesse = (*bytes)->size();
        ad.Eingebettet = a->EmbeddedMessage() != nullptr;
        d.Anlagen.push_back(ad);
    }
    return d;
}

void Gehe(const PstDatei& datei, const PstOrdner& ordner, const std::string& pfad, bool nachrichten,
    std::unordered_set<std::uint32_t>& besucht, std::vector<OrdnerDump>& out)
{
    if (!besucht.insert(ordner.Nid()).second)
        return;
    OrdnerDump d { pfad, ordner.Nid(), {} };
    if (nachrichten)
        d.Nachrichten = LeseNachrichten(datei, ordner);
    out.push_back(std::move(d));
    for (const PstOrdner& kind : ordner.Unterordner())
        Gehe(datei, kind, pfad.empty() ? kind.Name() : pfad + "/" + kind.Name(), nachrichten, besucht, out);
}

}

std::vector<NachrichtDump> LeseNachrichten(const PstDatei& datei, const PstOrdner& ordner)
{
    std::vector<NachrichtDump> out;
    if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            if (datei.KnotenOderNull(zeile.Kennung))
                out.push_back(LeseNachricht(datei, zeile.Kennung));
    return out;
}

std::vector<OrdnerDump> LeseBaum(const PstDatei& datei, const PstOrdner& start, bool nachrichten)
{
    std::vector<OrdnerDump> out;
    std::unordered_set<std::uint32_t> besucht;
    Gehe(datei, start, "", nachrichten, besucht, out);
    return out;
}

}
