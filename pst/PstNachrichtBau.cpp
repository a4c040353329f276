/*
 * Writes a complete message with its recipients, attachments and embedded messages into a block
 * target. Baue starts a PstKnotenBau for the message and calls Objekt, which converts the property
 * lists with Vorbereite, writes the subnodes and returns the message's own properties; for an
 * embedded message Objekt calls itself. Subnodes are written from the inside out, since a parent
 * needs the block ids of its children. Only Baue measures the written size, stores the outer
 * property pages and returns their block ids. The recipient counter and the name numbers are
 * members shared by these calls.
 */
#include "pst/PstNachrichtBau.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstHeapBau.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <set>

namespace Zerant::Global::Office {

namespace {

constexpr std::uint32_t kPlatzhalter = 0x7E0E08A5;
constexpr std::int64_t kHoechsteGroesse = 2'147'483'647;

void Entferne(MapiPropertyListe& liste, std::uint16_t id)
{
    std::erase_if(liste, [id](const MapiProperty& p) { return p.PropertyId == id; });
}

bool Hat(const MapiPropertyListe& liste, std::uint16_t id)
{
    return PstWert::Finde(liste, id) != nullptr;
}

MapiProperty Zahl(std::uint16_t id, std::int32_t v)
{
    return MapiProperty { id, MapiTyp::kInt32, v, std::nullopt };
}

// Text that is already decoded passes unchanged; byte arrays and raw values go through the code
// page, and anything else, null included, gives an empty string.
std::string Ansi(const MapiWert& value, std::int32_t codePage)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* b = std::get_if<MapiBytes>(&value); b && *b)
        return PstWert::Ansi(**b, codePage);
    if (const auto* r = std::get_if<PstRohWert>(&value); r && r->Daten)
        return PstWert::Ansi(*r->Daten, codePage);
    return {};
}

PstZielZeile Zeile(const MapiPropertyListe& liste, std::uint32_t kennung)
{
    PstZielZeile zeile;
    zeile.Kennung = kennung;
    for (const auto& p : liste)
        zeile.Zellen[p.Tag()] = p.Value;
    return zeile;
}

std::int64_t Laenge(const MapiProperty& p)
{
    if (PstLtpSchreiber::Inline(p.PropertyType))
        return 4;
    return static_cast<std::int64_t>(PstLtpSchreiber::Bytes(p).size());
}

}

const std::vector<std::uint32_t>& PstNachrichtBau::EmpfaengerSpalten()
{
    static const std::vector<std::uint32_t> kSpalten { 0x0C150003, 0x0E0F000B, 0x0FF90102, 0x0FFE0003, 0x0FFF0102,
        0x3001001F, 0x3002001F, 0x3003001F, 0x300B0102, 0x39000003, 0x39FF001F, 0x3A40000B };
    return kSpalten;
}

const std::vector<std::uint32_t>& PstNachrichtBau::AnlagenSpalten()
{
    static const std::vector<std::uint32_t> kSpalten { 0x0E200003, 0x3704001F, 0x37050003, 0x370B0003 };
    return kSpalten;
}

MapiPropertyListe PstNachrichtBau::Vorbereite(const MapiPropertyListe& properties, std::int32_t codePage)
{
    // A code page among the properties overrides the one passed in; recipients and attachments
    // without one fall back to that of their message.
    if (Hat(properties, MapiId::kMessageCodepage))
        codePage = PstWert::Zahl(properties, MapiId::kMessageCodepage);
    MapiPropertyListe out;
    out.reserve(properties.size());
    for (const auto& p : properties) {
        if (p.PropertyType == MapiTyp::kObjekt || p.PropertyId == MapiId::kZeilenKennung || p.PropertyId == MapiId::kZeilenVersion)
            continue;
        std::uint16_t id = p.PropertyId;
        if (id >= 0x8000) {
            // Numbers from 0x8000 up belong to the source's own name table, so the property gets
            // the number m_namen assigns to its name; without a name it cannot be mapped and is
            // dropped.
            if (!p.Name)
                continue;
            id = m_namen->Nummer(*p.Name);
        }
        if (p.PropertyType == MapiTyp::kString8) {
            out.push_back(MapiProperty { id, MapiTyp::kUnicode, Ansi(p.Value, codePage), std::nullopt });
        } else if (p.PropertyType == (MapiTyp::kMehrfach | MapiTyp::kString8) && std::holds_alternative<MapiFeld<MapiBytes>>(p.Value)) {
            // Same code page as the single-valued strings of the message.
            auto texte = std::make_shared<std::vector<std::string>>();
            // A null field becomes an empty list, since PstLtpSchreiber::Mehrwertig rejects null.
            if (const auto& feld = std::get<MapiFeld<MapiBytes>>(p.Value))
                for (const auto& b : *feld)
                    texte->push_back(b ? PstWert::Ansi(*b, codePage) : std::string());
            out.push_back(MapiProperty { id, (MapiTyp::kMehrfach | MapiTyp::kUnicode), MapiFeld<std::string>(std::move(texte)), std::nullopt });
        } else {
            out.push_back(MapiProperty { id, p.PropertyType, p.Value, std::nullopt });
        }
    }
    return out;
}

MapiPropertyListe PstNachrichtBau::Objekt(const IMapiMessage& message, PstKnotenBau& knotenBau)
{
    PstBlockZiel& ziel = *m_ziel;
    const std::int32_t codePage = PstWert::Zahl(message.Properties(), MapiId::kMessageCodepage);
    MapiPropertyListe liste = Vorbereite(message.Properties());
    if (!Hat(liste, MapiId::kMessageClass))
        liste.push_back(MapiProperty { MapiId::kMessageClass, MapiTyp::kUnicode, std::string("IPM.Note"), std::nullopt });
    auto flags = PstWert::Zahl(liste, MapiId::kMessageFlags);
    Entferne(liste, MapiId::kMessageFlags);
    if (!message.Attachments().empty())
        flags |= 0x10;
    liste.push_back(Zahl(MapiId::kMessageFlags, flags));

    if (!message.Recipients().empty()) {
        std::vector<PstZielZeile> zeilen;
        std::set<std::uint32_t> tags(EmpfaengerSpalten().begin(), EmpfaengerSpalten().end());
        for (const auto& empfaenger : message.Recipients()) {
            const MapiPropertyListe vorbereitet = Vorbereite(empfaenger, codePage);
            // The counter is a member, so the recipients of embedded messages draw their row ids
            // from the same sequence.
            zeilen.push_back(Zeile(vorbereitet, m_naechsterEmpfaenger++));
            // The columns are the fixed set plus each tag found on a recipient; the table writer
            // would ignore a cell without a column.
            for (const auto& [tag, wert] : zeilen.back().Zellen)
                tags.insert(tag);
        }
        // The table gets its own builder, so that subnodes for its large values hang below the
        // table and not below the message.
        PstKnotenBau eigener(knotenBau);
        const PstSeiten seiten = PstLtpSchreiber::Tabelle({ tags.begin(), tags.end() }, zeilen, eigener);
        const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, seiten);
        const std::uint64_t unter = PstBlockSchreiber::Unterknoten(ziel, eigener.Eintraege());
        knotenBau.Fest(PstNid::kEmpfaenger, daten, unter);
    }

    std::int64_t anlagenSumme = 0;
    if (!message.Attachments().empty()) {
        std::vector<PstZielZeile> zeilen;
        for (const auto& anlage : message.Attachments()) {
            PstKnotenBau anlageBau(knotenBau);
            MapiPropertyListe a = Vorbereite(anlage->Properties(), codePage);
            std::int32_t groesse = 0;
            if (const auto* d = PstWert::Finde(a, MapiId::kAttachData))
                if (const auto* b = std::get_if<MapiBytes>(&d->Value); b && *b)
                    groesse = static_cast<std::int32_t>(std::min<std::size_t>((*b)->size(), kHoechsteGroesse));
            // By now Vorbereite has dropped any object-typed data, so the embedded message is
            // stored as a subnode and kAttachData is added again as a reference to it. The size
            // comes from kMessageSize, which Objekt makes sure is there.
            if (const auto eingebettet = anlage->EmbeddedMessage()) {
                PstKnotenBau innerer(anlageBau);
                const MapiPropertyListe inhalt = Objekt(*eingebettet, innerer);
                const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(inhalt, innerer);
                const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, seiten);
                const std::uint64_t unter = PstBlockSchreiber::Unterknoten(ziel, innerer.Eintraege());
                const std::uint32_t nid = anlageBau.Unterknoten(daten, unter, 0x04);
                groesse = PstWert::Zahl(inhalt, MapiId::kMessageSize);
                Entferne(a, MapiId::kAttachData);
                // Subnode nid, then size, both little-endian: nid 0x8004 and size 1000 give 04 80
                // 00 00 E8 03 00 00.
                std::vector<std::uint8_t> verweis(8, 0);
                Zerant::Schreibe<std::uint32_t>(verweis, 0, nid);
                Zerant::Schreibe<std::uint32_t>(verweis, 4, static_cast<std::uint32_t>(groesse));
                a.push_back(MapiProperty { MapiId::kAttachData, MapiTyp::kObjekt, AlsBytes(std::move(verweis)), std::nullopt });
            }
            if (!Hat(a, MapiId::kAttachSize))
                a.push_back(Zahl(MapiId::kAttachSize, groesse));
            if (!Hat(a, MapiId::kRenderingPosition))
                a.push_back(Zahl(MapiId::kRenderingPosition, -1));
            for (const auto& p : a) {
                const auto* b = std::get_if<MapiBytes>(&p.Value);
                anlagenSumme += b && *b ? static_cast<std::int64_t>((*b)->size()) : 4;
            }
            const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(a, anlageBau);
            const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, seiten);
            const std::uint64_t unter = PstBlockSchreiber::Unterknoten(ziel, anlageBau.Eintraege());
            // The attachment must be written first, as its nid serves as the row id that ties the
            // table row to this subnode.
            const std::uint32_t nid = knotenBau.Unterknoten(daten, unter, 0x05);
            zeilen.push_back(Zeile(a, nid));
        }
        PstKnotenBau tabellenBau(knotenBau);
        const PstSeiten seiten = PstLtpSchreiber::Tabelle(AnlagenSpalten(), zeilen, tabellenBau);
        const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, seiten);
        const std::uint64_t unter = PstBlockSchreiber::Unterknoten(ziel, tabellenBau.Eintraege());
        knotenBau.Fest(PstNid::kAnlagen, daten, unter);
    }

    // For the outer message Baue replaces this value; an embedded one keeps it, or the size it
    // brought along. The sum is capped because the property is a signed 32-bit number.
    if (!Hat(liste, MapiId::kMessageSize)) {
        std::int64_t summe = anlagenSumme;
        for (const auto& p : liste)
            summe += Laenge(p);
        liste.push_back(Zahl(MapiId::kMessageSize, static_cast<std::int32_t>(std::min(summe, kHoechsteGroesse))));
    }
    return liste;
}

PstGebauteNachricht PstNachrichtBau::Baue(const IMapiMessage& message)
{
    PstBlockZiel& ziel = *m_ziel;
    // Start mark for the size: the difference to the later reading covers the subnode blocks
    // written for this message.
    const std::uint64_t vorher = ziel.KodierteBytes();
    PstKnotenBau knotenBau(ziel);
    MapiPropertyListe liste = Objekt(message, knotenBau);
    Entferne(liste, MapiId::kMessageSize);
    // The placeholder has the same inline width as the final size, so patching it moves nothing in
    // the pages.
    liste.push_back(Zahl(MapiId::kMessageSize, static_cast<std::int32_t>(kPlatzhalter)));
    // The size is patched where its record was placed, never found by a byte
    // search: another value could hold the same bytes.
    HeapOrt ort;
    // Eigenschaften leaves ort alone unless it wrote the value inline, so a 0 still standing
    // afterwards means the record is missing.
    ort.Laenge = 0;
    PstSeiten seiten = PstLtpSchreiber::Eigenschaften(liste, knotenBau, MapiId::kMessageSize, &ort);
    if (ort.Laenge != 4)
        throw InvalidOperationException("Die Grösse 0x0E08 fehlt im Heap der Mail.");
    // Read before the pages are written, because their bytes are added below; a reading after
    // Daten would count them twice.
    std::uint64_t gesamt = ziel.KodierteBytes() - vorher;
    for (const auto& s : seiten)
        gesamt += s.size();
    const auto groesse = static_cast<std::int32_t>(std::min<std::uint64_t>(gesamt, kHoechsteGroesse));
    Zerant::Schreibe<std::uint32_t>(seiten[ort.Block], ort.Start, static_cast<std::uint32_t>(groesse));
    Entferne(liste, MapiId::kMessageSize);
    liste.push_back(Zahl(MapiId::kMessageSize, groesse));
    PstGebauteNachricht out;
    out.BidDaten = PstBlockSchreiber::Daten(ziel, seiten);
    // Written last, once Eigenschaften has added the subnodes of large values to the builder.
    out.BidUnter = PstBlockSchreiber::Unterknoten(ziel, knotenBau.Eintraege());
    out.Eigenschaften = std::move(liste);
    return out;
}

}
