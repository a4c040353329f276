/*
 * Presents an opened PST file as folders, messages and attachments. PstDatei looks up a node by
 * number in the PstNdb reader, PstLtp decodes the node's property list or table, and PstWert picks
 * single values out of a list. Property lists, recipients, attachments and the name map are filled
 * on first request behind a PstEinmal and handed out by reference, so such a reference lasts no
 * longer than the object holding the value. Nodes, messages and subfolder lists are built anew on
 * every call.
 */
#include "pst/PstDatei.h"

#include "base/Bereinigung.h"
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MapiMessage.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

// ---- PstOrdner

PstOrdner::PstOrdner(const PstDatei& datei, std::uint32_t nid)
    : m_datei(datei.shared_from_this())
    , m_nid(nid)
    , m_speicher(std::make_shared<Zwischenspeicher>())
{
}

// Copies of a folder share m_speicher, so what one copy reads serves the others. If the node is
// missing, Knoten throws inside the PstEinmal, which stays unset, and the next call tries again.
const MapiPropertyListe& PstOrdner::Eigenschaften() const
{
    m_speicher->gelesen([this] { m_speicher->eigenschaften = PstLtp::Eigenschaften(*m_datei->Knoten(m_nid)); });
    return m_speicher->eigenschaften;
}

std::string PstOrdner::Name() const
{
    return PstWert::Text(Eigenschaften(), MapiId::kDisplayName).value_or(std::string());
}

std::string PstOrdner::Klasse() const
{
    return PstWert::Text(Eigenschaften(), MapiId::kContainerClass).value_or(std::string());
}

// The children are listed in a table node whose number is this folder's with the type changed to
// kHierarchie; without it the folder counts as childless. A child's own node is not looked up
// until its properties are asked for.
std::vector<PstOrdner> PstOrdner::Unterordner() const
{
    std::vector<PstOrdner> out;
    const auto tabelle = m_datei->KnotenOderNull(MitTyp(m_nid, PstKnotentyp::kHierarchie));
    if (!tabelle)
        return out;
    for (const PstZeile& zeile : PstLtp::Tabelle(*tabelle))
        if (Knotentyp(zeile.Kennung) == PstKnotentyp::kOrdner)
            out.emplace_back(*m_datei, zeile.Kennung);
    return out;
}

// ---- PstNachricht

PstNachricht::PstNachricht(
    std::shared_ptr<const PstKnoten> knoten, const MsgNamen& namen, std::shared_ptr<const void> halter)
    : m_halter(std::move(halter))
    , m_knoten(std::move(knoten))
    , m_namen(&namen)
{
}

// Ids from 0x8000 up have a meaning only through the file's name map, while lower ones are fixed
// and pass through. An id the map does not know, or whose property set is empty, keeps its bare
// number.
MapiPropertyListe PstNachricht::MitNamen(MapiPropertyListe properties) const
{
    for (MapiProperty& p : properties) {
        if (p.PropertyId < 0x8000)
            continue;
        if (const NamedPropertyName* name = m_namen->NameOderNull(p.PropertyId); name && !name->PropertySet.IstLeer())
            p.Name = *name;
    }
    return properties;
}

const MapiPropertyListe& PstNachricht::Properties() const
{
    m_eigenschaftenGelesen([this] { m_eigenschaften = MitNamen(PstLtp::Eigenschaften(*m_knoten)); });
    return m_eigenschaften;
}

const MapiEmpfaengerListe& PstNachricht::Recipients() const
{
    // Filled in a local list and moved over at the end: a throw in a later row leaves m_empfaenger
    // untouched, so the next attempt does not add the earlier rows twice.
    m_empfaengerGelesen([this] {
        MapiEmpfaengerListe rows;
        if (const auto tabelle = m_knoten->Unterknoten(PstNid::kEmpfaenger))
            for (PstZeile& zeile : PstLtp::Tabelle(*tabelle))
                rows.push_back(MitNamen(std::move(zeile.Zellen)));
        m_empfaenger = std::move(rows);
    });
    return m_empfaenger;
}

// The table supplies just the subnode numbers; the properties come from the attachment's own
// subnode, and a row whose subnode is missing is left out.
MapiAnlagenListe PstNachricht::LiesAnlagen() const
{
    MapiAnlagenListe out;
    const auto tabelle = m_knoten->Unterknoten(PstNid::kAnlagen);
    if (!tabelle)
        return out;
    for (const PstZeile& zeile : PstLtp::Tabelle(*tabelle)) {
        const auto anlage = m_knoten->Unterknoten(zeile.Kennung);
        if (!anlage)
            continue;
        MapiPropertyListe eigenschaften = MitNamen(PstLtp::Eigenschaften(*anlage));

        std::shared_ptr<const IMapiMessage> eingebettet;
        std::optional<std::vector<std::uint8_t>> daten;
        for (const MapiProperty& p : eigenschaften) {
            if (p.PropertyId != MapiId::kAttachData || p.PropertyType != MapiTyp::kObjekt)
                continue;
            const auto* bytes = std::get_if<MapiBytes>(&p.Value);
            // An object value does not hold the data itself but starts with the four-byte number
            // of a subnode of the attachment. A shorter value yields neither data nor message.
            if (bytes && *bytes && (*bytes)->size() >= 4) {
                const std::uint32_t nid = Lies<std::uint32_t>(**bytes, 0);
                if (auto objekt = anlage->Unterknoten(nid)) {
                    const auto& bloecke = objekt->Bloecke();
                    // 0xEC marks a heap and 0xBC one that holds a property list. An attachment
                    // declared as embedded whose object lacks either is kept as plain bytes
                    // instead of being read as a message.
                    const bool heapMitEigenschaften = !bloecke.empty() && bloecke.front().size() >= 4
                        && bloecke.front()[2] == 0xEC && bloecke.front()[3] == 0xBC;
                    if (PstWert::Zahl(eigenschaften, MapiId::kAttachMethod) == MapiAnlageart::kEingebettet && heapMitEigenschaften) {
                        // The inner message uses the same name map and reader, so it takes
                        // m_halter along and stays usable after the outer message is gone.
                        eingebettet = std::make_shared<PstNachricht>(std::move(objekt), *m_namen, m_halter);
                    } else {
                        const auto stueck = objekt->AmStueck();
                        daten.emplace(stueck.begin(), stueck.end());
                    }
                }
            }
            break;
        }

        // Object properties are dropped, as their value is a reference into the file. Data found
        // above returns as a binary kAttachData, hence the one extra place.
        MapiPropertyListe sichtbar;
        sichtbar.reserve(eigenschaften.size() + 1);
        for (MapiProperty& p : eigenschaften)
            if (p.PropertyType != MapiTyp::kObjekt)
                sichtbar.push_back(std::move(p));
        if (daten)
            sichtbar.push_back(MapiProperty { MapiId::kAttachData, MapiTyp::kBinaer, AlsBytes(std::move(*daten)), std::nullopt });
        out.push_back(std::make_shared<MapiAttachment>(std::move(sichtbar), std::move(eingebettet)));
    }
    return out;
}

const MapiAnlagenListe& PstNachricht::Attachments() const
{
    m_anlagenGelesen([this] { m_anlagen = LiesAnlagen(); });
    return m_anlagen;
}

std::string PstNachricht::Text() const
{
    return PstWert::Text(Properties(), MapiId::kBody).value_or(std::string());
}

// ---- PstDatei

std::shared_ptr<PstDatei> PstDatei::Oeffne(const std::filesystem::path& path)
{
    std::shared_ptr<PstStrom> strom = PstDateiStrom::ZumLesen(path);
    auto schliesse = BeiAusnahme([&] { strom->Schliesse(); });
    return Oeffne(PstNdb::Oeffne(strom, PstStromBesitz::Uebernommen));
}

std::shared_ptr<PstDatei> PstDatei::Oeffne(std::shared_ptr<PstNdb> ndb)
{
    return std::make_shared<PstDatei>(Schluessel(), std::move(ndb));
}

PstDatei::PstDatei(Schluessel, std::shared_ptr<PstNdb> ndb)
    : m_ndb(std::move(ndb))
{
    if (!m_ndb)
        throw ArgumentNullException("ndb");
}

PstDatei::~PstDatei()
{
    Dispose();
}

void PstDatei::Dispose() noexcept
{
    // A reader that does not own its stream leaves it open.
    if (m_ndb)
        m_ndb->Dispose();
}

const MapiPropertyListe& PstDatei::Speicher() const
{
    m_speicherGelesen([this] { m_speicher = PstLtp::Eigenschaften(*Knoten(PstNid::kSpeicher)); });
    return m_speicher;
}

std::string PstDatei::Name() const
{
    return PstWert::Text(Speicher(), MapiId::kDisplayName).value_or(std::string());
}

// Nullopt covers both a number of 0 and one for which the file has no node, so Postfach can fall
// back to the root folder with a single test.
std::optional<std::uint32_t> PstDatei::OrdnerAusEintrag(std::uint16_t id) const
{
    const std::uint32_t nid = PstWert::Eintrag(Speicher(), id);
    if (nid != 0 && m_ndb->Knoten(nid))
        return nid;
    return std::nullopt;
}

PstOrdner PstDatei::Postfach() const
{
    return PstOrdner(*this, OrdnerAusEintrag(MapiId::kIpmSubtree).value_or(PstNid::kWurzelordner));
}

std::optional<PstOrdner> PstDatei::GeloeschteElemente() const
{
    if (const auto nid = OrdnerAusEintrag(MapiId::kIpmWastebasket))
        return PstOrdner(*this, *nid);
    return std::nullopt;
}

const MsgNamen& PstDatei::Namen() const
{
    m_namenGelesen([this] {
        const auto knoten = KnotenOderNull(PstNid::kNamen);
        // Without this node the names stay empty, yet the run counts as finished and the lookup is
        // not repeated.
        if (!knoten)
            return;
        const MapiPropertyListe eigenschaften = PstLtp::Eigenschaften(*knoten);
        // The spans point into eigenschaften, which therefore has to live until MsgNamen::Aus
        // returns. An absent or non-binary stream becomes an empty span.
        const auto strom = [&](std::uint16_t id) -> std::span<const std::uint8_t> {
            const MapiProperty* p = PstWert::Finde(eigenschaften, id);
            const auto* bytes = p ? std::get_if<MapiBytes>(&p->Value) : nullptr;
            return bytes && *bytes ? std::span<const std::uint8_t>(**bytes) : std::span<const std::uint8_t>();
        };
        try {
            m_namen = MsgNamen::Aus(strom(PstNamenkarte::kGuidStrom), strom(PstNamenkarte::kEintragStrom), strom(PstNamenkarte::kNamenStrom));
        } catch (const InvalidDataException&) {
            // A damaged map leaves the file readable, without names.
            m_namen = MsgNamen();
        }
    });
    return m_namen;
}

// The node is given just a reference to the reader, so whoever keeps the node must keep this file
// as well.
std::shared_ptr<PstKnoten> PstDatei::KnotenOderNull(std::uint32_t nid) const
{
    const auto eintrag = m_ndb->Knoten(nid);
    return eintrag ? std::make_shared<PstKnoten>(*m_ndb, *eintrag) : nullptr;
}

std::shared_ptr<PstKnoten> PstDatei::Knoten(std::uint32_t nid) const
{
    auto knoten = KnotenOderNull(nid);
    if (!knoten)
        throw InvalidDataException(fmt::format("Knoten {:X} fehlt in der Datei.", nid));
    return knoten;
}

std::optional<std::uint32_t> PstDatei::Eltern(std::uint32_t nid) const
{
    const auto eintrag = m_ndb->Knoten(nid);
    return eintrag ? std::optional(eintrag->NidEltern) : std::nullopt;
}

// The message points to m_namen and its node works on m_ndb, both owned by this file, which is why
// the file itself goes in as halter.
std::shared_ptr<PstNachricht> PstDatei::Nachricht(std::uint32_t nid) const
{
    return std::make_shared<PstNachricht>(Knoten(nid), Namen(), shared_from_this());
}

}
