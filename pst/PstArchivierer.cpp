/*
 * Collects items older than a per-folder cutoff from a source store and moves them into numbered
 * archive files under a size limit. Archiviere drives it all: Kandidaten walks the source folders
 * once and asks Alter for each item's age, then a loop of steps copies into the file opened by
 * Archiv and deletes from the source. Zielordner rebuilds the source's folder path in the archive,
 * and Passt decides when an item is too large or when Wechsle has to start the next file. The
 * candidate list and its cursor outlive a call, so a large job can be done in several calls. Marks
 * stored in the archive by SchreibeOffen and read by Offen let a later step finish a delete
 * without copying the item twice.
 */
#include "pst/PstArchivierer.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>

namespace Zerant::Global::Office {

namespace {

// Upper bound, 64 MiB, for the space Passt keeps free. It takes over from the thirty-second part
// of the limit once that limit passes 2 GiB.
constexpr std::int64_t kHoechsteReserve = 67'108'864;

const Guid kPsetidAppointment = Guid::Parse("00062002-0000-0000-C000-000000000046");
const Guid kPsetidTask = Guid::Parse("00062003-0000-0000-C000-000000000046");

std::string Liste(const std::vector<std::string>& teile)
{
    return fmt::format("[{}]", fmt::join(teile, ", "));
}

// Compares ASCII letters without regard to case and independently of the locale. The length test
// has to come first, because std::equal reads as many characters from text as anfang has.
bool BeginntMit(const std::string& text, std::string_view anfang)
{
    return text.size() >= anfang.size()
        && std::equal(anfang.begin(), anfang.end(), text.begin(), [](char a, char b) {
               const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return klein(a) == klein(b);
           });
}

// Treats a missing property, a value of another type and a time of zero ticks alike as "no time",
// so callers need a single test.
std::optional<DateTime> Zeit(const MapiProperty* p)
{
    if (!p)
        return std::nullopt;
    const auto* zeit = std::get_if<DateTime>(&p->Value);
    return zeit && zeit->Ticks() != 0 ? std::optional(*zeit) : std::nullopt;
}

// The copies of the last step whose delete from the source has not been
// seen to succeed, kept in the archive's store and committed with the
// copies: per copy the source store's record key (16 bytes), the source
// item's NID and the copy's NID, 24 bytes in all.
const NamedPropertyName kOffen { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("ZerantArchivOffen") };
// 16 bytes of store key, 4 of source NID and 4 of copy NID. Offen and SchreibeOffen both rely on
// this size.
constexpr std::size_t kOffenEintrag = 24;

// Entry i of the name map belongs to property id 0x8000 + i, so the third entry (i = 2) yields
// 0x8002. Gives nullopt when the file has no such name, which Alter then treats as a missing
// property.
std::optional<std::uint16_t> NamensId(const MsgNamen& namen, const Guid& set, std::int32_t id)
{
    for (std::size_t i = 0; i < namen.Anzahl(); ++i) {
        const NamedPropertyName* name = namen.NameOderNull(static_cast<std::uint32_t>(0x8000 + i));
        if (name && name->PropertySet == set && name->Id == id)
            return static_cast<std::uint16_t>(0x8000 + i);
    }
    return std::nullopt;
}

}

std::string PstArchivOrdner::ToString() const
{
    return RecordText("PstArchivOrdner")
        .FeldText("Pfad", Pfad ? Liste(*Pfad) : std::string())
        .Feld("Klasse", Klasse)
        .Feld("InGeloeschten", InGeloeschten)
        .Str();
}

std::string PstArchivErgebnis::ToString() const
{
    return RecordText("PstArchivErgebnis")
        .Feld("Archiviert", Archiviert)
        .Feld("Uebrig", Uebrig)
        .Feld("ZuGross", ZuGross)
        .FeldText("Datei", Datei ? Datei->string() : std::string())
        .Str();
}

std::string PstArchivierer::Kandidat::ToString() const
{
    std::vector<std::string> teile;
    if (Pfad)
        for (const auto& [name, klasse] : *Pfad)
            teile.push_back(fmt::format("({}, {})", name, klasse));
    return RecordText("Kandidat")
        .Feld("Nid", Nid)
        .Feld("Ordner", Ordner)
        .Feld("Groesse", Groesse)
        .Feld("InGeloeschten", InGeloeschten)
        .FeldText("Pfad", Pfad ? Liste(teile) : std::string())
        .Str();
}

// ---- Alter

PstArchivierer::Alter::Alter(const PstDatei& datei)
{
    // The ids come from the name map of this one file, so an Alter fits only rows and properties
    // read from the same file.
    const MsgNamen& namen = datei.Namen();
    m_terminEnde = NamensId(namen, kPsetidAppointment, 0x820E);
    m_serie = NamensId(namen, kPsetidAppointment, 0x8223);
    m_serienEnde = NamensId(namen, kPsetidAppointment, 0x8236);
    m_erledigt = NamensId(namen, kPsetidTask, 0x811C);
    m_erledigtAm = NamensId(namen, kPsetidTask, 0x810F);
}

std::vector<std::uint16_t> PstArchivierer::Alter::Spalten() const
{
    std::vector<std::uint16_t> out { MapiId::kLastModificationTime, MapiId::kMessageDeliveryTime, MapiId::kClientSubmitTime, MapiId::kMessageSize };
    for (const auto& id : { m_terminEnde, m_serie, m_serienEnde, m_erledigt, m_erledigtAm })
        if (id)
            out.push_back(*id);
    return out;
}

std::optional<DateTime> PstArchivierer::Alter::Von(
    int art, const MapiPropertyListe& zeile, const std::function<const MapiPropertyListe&()>& eigenschaften) const
{
    const std::optional<DateTime> geaendert = PstWert::Zeit(zeile, MapiId::kLastModificationTime);
    // Looks in the table row first and falls back to the item's full property list when the row
    // lacks the cell. The fallback has to open the item, so it is left until the row has failed.
    const auto benannt = [&](const std::optional<std::uint16_t>& id) -> const MapiProperty* {
        if (!id)
            return nullptr;
        if (const MapiProperty* p = PstWert::Finde(zeile, *id))
            return p;
        return PstWert::Finde(eigenschaften(), *id);
    };
    const auto wahr = [&](const std::optional<std::uint16_t>& id) {
        const MapiProperty* p = benannt(id);
        const auto* b = p ? std::get_if<bool>(&p->Value) : nullptr;
        return b && *b;
    };
    // An item changed after its own date counts from the change: an appointment that ended in 2015
    // but was edited in 2020 has the age of 2020.
    const auto spaeter = [&](DateTime zeit) { return geaendert && *geaendert > zeit ? *geaendert : zeit; };

    switch (art) {
    case 1:
        if (auto t = PstWert::Zeit(zeile, MapiId::kMessageDeliveryTime))
            return t;
        if (auto t = PstWert::Zeit(zeile, MapiId::kClientSubmitTime))
            return t;
        return geaendert;
    case 4:
        return geaendert;
    case 2: {
        // A recurring appointment is judged by the end of its series, not of its first occurrence.
        // Without a usable end there is no age, and Kandidaten leaves the item where it is.
        const std::optional<DateTime> ende = Zeit(benannt(wahr(m_serie) ? m_serienEnde : m_terminEnde));
        if (!ende)
            return std::nullopt;
        return spaeter(*ende);
    }
    case 3: {
        // A task that is not marked complete has no age, however old it is, and so stays in the
        // source.
        if (!wahr(m_erledigt))
            return std::nullopt;
        // A completed task with neither a completion time nor a change time keeps the greatest
        // possible time, which no cutoff can exceed, so it is not archived.
        DateTime am = DateTime(DateTime::MaxTicks);
        if (auto t = Zeit(benannt(m_erledigtAm)))
            am = *t;
        else if (geaendert)
            am = *geaendert;
        return spaeter(am);
    }
    default:
        return std::nullopt;
    }
}

// ---- PstArchivierer

PstArchivierer::PstArchivierer(std::filesystem::path ordner, std::string grundname, std::int64_t grenze)
    : m_ordner(std::move(ordner))
    , m_grundname(std::move(grundname))
    , m_grenze(grenze)
{
    if (m_ordner.empty())
        throw ArgumentException("Der Ordner der Archivdateien fehlt.", "ordner");
    if (m_grundname.empty())
        throw ArgumentException("Der Name der Archivdateien fehlt.", "grundname");
    // A limit no larger than an empty file could not hold a single item. The first call of
    // LeereLaenge builds such a file in memory, so the first construction costs more than later
    // ones.
    if (m_grenze <= LeereLaenge())
        throw ArgumentOutOfRangeException("grenze");
}

PstArchivierer::~PstArchivierer()
{
    Dispose();
}

// Closes the archive but keeps the candidate list and cursor; the next step of Archiviere opens an
// archive again through Archiv.
void PstArchivierer::Dispose() noexcept
{
    m_archiv.reset();
}

std::int64_t PstArchivierer::LeereLaenge()
{
    // Builds a complete empty store in memory and measures it. The static local runs this once,
    // even when several threads arrive together.
    static const std::int64_t laenge = [] {
        auto strom = std::make_shared<PstSpeicherStrom>();
        PstSchreiber schreiber(strom, PstStromBesitz::Geliehen, "Archiv");
        schreiber.Abschliessen();
        return static_cast<std::int64_t>(strom->Laenge());
    }();
    return laenge;
}

// The first file carries no number: 1 gives "Name.pst", 2 gives "Name (2).pst".
std::filesystem::path PstArchivierer::Pfad(std::int32_t nummer) const
{
    if (nummer <= 1)
        return m_ordner / (m_grundname + ".pst");
    return m_ordner / fmt::format("{} ({}).pst", m_grundname, nummer);
}

// Matches by prefix, so subclasses such as "IPF.Note.Custom" count with their base, and a folder
// without a class counts as mail. Any other class, for instance "IPF.Contact", gives 0, and
// Kandidaten then passes over the folder's items.
int PstArchivierer::ArtVon(const std::string& klasse)
{
    if (klasse.empty() || BeginntMit(klasse, "IPF.Note"))
        return 1;
    if (BeginntMit(klasse, "IPF.Appointment"))
        return 2;
    if (BeginntMit(klasse, "IPF.Task"))
        return 3;
    if (BeginntMit(klasse, "IPF.StickyNote") || BeginntMit(klasse, "IPF.Journal"))
        return 4;
    return 0;
}

// The item counts twice, and a reserve of a thirty-second of the limit stays free. With a limit of
// 1,000,000,000 the reserve is 31,250,000: a file of 900,000,000 takes an item of 30,000,000
// (991,250,000 in all) but not one of 40,000,000 (1,011,250,000).
bool PstArchivierer::Passt(std::int64_t laenge, std::int64_t groesse) const noexcept
{
    const std::int64_t reserve = std::min(m_grenze / 32, kHoechsteReserve);
    // Sizes are 32-bit values, lengths below the limit: no overflow here.
    return m_grenze >= laenge + 2 * groesse + reserve;
}

void PstArchivierer::Erzeuge(std::int32_t nummer) const
{
    auto schreiber = PstSchreiber::Erzeuge(Pfad(nummer), m_grundname);
    schreiber->Abschliessen();
}

void PstArchivierer::Archiv()
{
    if (m_archiv)
        return;
    // Climbs to the end of the unbroken run of files: with 1, 2, 3 and 5 present it stops at 3.
    // With no file at all it stays at 1, which is then created below.
    std::int32_t n = 1;
    // A file just made by Wechsle takes precedence over the climb. With 1, 2, 3 and 5 present, a
    // switch from 3 creates 4, and the climb would run past it to 5.
    if (m_neu && std::filesystem::exists(Pfad(*m_neu)))
        n = *m_neu;
    else
        while (std::filesystem::exists(Pfad(n + 1)) && std::filesystem::exists(Pfad(n)))
            ++n;
    m_neu.reset();
    m_nummer = n;
    std::filesystem::create_directories(m_ordner);
    if (!std::filesystem::exists(Pfad(n))) {
        Erzeuge(n);
        m_frisch = true;
    }
    // The cached NIDs belong to the archive that was open before and mean nothing in another file.
    m_zielordner.clear();
    m_archiv = PstBearbeiter::Oeffne(Pfad(n));
}

// The old archive is closed before the next file is created. Opening the new one is left to the
// next call of Archiv, which finds its number in m_neu.
void PstArchivierer::Wechsle()
{
    m_archiv.reset();
    // An archive file of an earlier run under the next number (when one in
    // between was removed) is kept, never written over.
    std::int32_t n = m_nummer + 1;
    while (std::filesystem::exists(Pfad(n)))
        ++n;
    Erzeuge(n);
    m_neu = n;
    m_frisch = true;
}

// Returns the archive folder matching the candidate's path and creates the missing levels on the
// way down. The candidate's Pfad must be set, as Kandidaten does for each one.
std::uint32_t PstArchivierer::Zielordner(const Kandidat& k)
{
    // The first letter separates items below the deleted folder from the rest. A zero byte before
    // each name keeps the paths ("ab", "c") and ("a", "bc") apart.
    std::string schluessel = k.InGeloeschten ? "G" : "P";
    for (const auto& [name, klasse] : *k.Pfad) {
        schluessel += '\0';
        schluessel += name;
    }
    if (const auto it = m_zielordner.find(schluessel); it != m_zielordner.end())
        return it->second;

    std::shared_ptr<PstDatei> sicht = m_archiv->Datei();
    std::uint32_t aktuell = sicht->Postfach().Nid();
    // If the archive has no folder for deleted items, the path starts at its top folder instead.
    if (k.InGeloeschten)
        if (const auto geloescht = sicht->GeloeschteElemente())
            aktuell = geloescht->Nid();
    for (const auto& [name, klasse] : *k.Pfad) {
        std::optional<std::uint32_t> gefunden;
        // Names must match exactly, and the first match wins. The class is not compared, so an
        // existing folder of the same name is reused whatever its class.
        for (const PstOrdner& kind : PstOrdner(*sicht, aktuell).Unterordner())
            if (kind.Name() == name) {
                gefunden = kind.Nid();
                break;
            }
        if (gefunden) {
            aktuell = *gefunden;
        } else {
            // The view is fetched again after a new folder, so that the search for the next level
            // runs on a state that contains it.
            aktuell = m_archiv->NeuerOrdner(aktuell, name, klasse.empty() ? "IPF.Note" : klasse);
            sicht = m_archiv->Datei();
        }
    }
    m_zielordner.emplace(std::move(schluessel), aktuell);
    return aktuell;
}

std::vector<PstArchivierer::Kandidat> PstArchivierer::Kandidaten(PstBearbeiter& quelle, const Entscheidung& stichtag) const
{
    const std::shared_ptr<PstDatei> sicht = quelle.Datei();
    const PstDatei& datei = *sicht;
    std::optional<std::uint32_t> geloescht;
    if (const auto g = datei.GeloeschteElemente())
        geloescht = g->Nid();
    const Alter alter(datei);
    const std::vector<std::uint16_t> spalten = alter.Spalten();

    // What a folder hands down to its subfolders. For a folder "Projects" below the deleted folder
    // "Deleted", namen is (Deleted, Projects) for the decision function, while ziel is just
    // (Projects), because Zielordner starts from the archive's own deleted folder.
    struct Stand {
        bool inGeloeschten = false;
        std::shared_ptr<const Zielpfad> ziel;
        std::shared_ptr<const std::vector<std::string>> namen;
    };
    std::vector<Kandidat> out;
    // A damaged file may list a folder below itself or twice; each is visited once.
    std::set<std::uint32_t> besucht;
    const PstOrdner postfach = datei.Postfach();
    besucht.insert(postfach.Nid());

    const std::function<void(const PstOrdner&, const Stand&)> besuche = [&](const PstOrdner& ordner, const Stand& eltern) {
        if (!besucht.insert(ordner.Nid()).second)
            return;
        const std::string name = ordner.Name();
        const std::string klasse = ordner.Klasse();
        const bool istGeloescht = geloescht && *geloescht == ordner.Nid();
        Stand stand;
        stand.inGeloeschten = eltern.inGeloeschten || istGeloescht;
        auto ziel = std::make_shared<Zielpfad>();
        // The deleted folder itself starts with an empty target path, even when it lies deeper in
        // the source.
        if (!istGeloescht) {
            *ziel = *eltern.ziel;
            ziel->emplace_back(name, klasse);
        }
        stand.ziel = std::move(ziel);
        auto namen = std::make_shared<std::vector<std::string>>(*eltern.namen);
        namen->push_back(name);
        stand.namen = std::move(namen);

        // Below the deleted folder everything is judged as mail, so the rules for open tasks or
        // appointments without an end do not hold items back there. Folders of kind 0 are not put
        // to the decision function at all.
        const int art = stand.inGeloeschten ? 1 : ArtVon(klasse);
        std::optional<DateTime> grenze;
        if (art != 0)
            grenze = stichtag(PstArchivOrdner { stand.namen, klasse, stand.inGeloeschten });
        if (grenze) {
            // The comparison below looks at ticks alone, so a local cutoff has to become UTC first
            // or it would be off by the zone's offset.
            if (grenze->Kind() == DateTimeKind::Local)
                grenze = grenze->ToUniversalTime();
            // The contents table is found under the folder's NID with the type part replaced. A
            // folder without one yields no items, but its subfolders are still visited.
            if (const auto tabelle = datei.KnotenOderNull(MitTyp(ordner.Nid(), PstKnotentyp::kInhalt))) {
                for (const PstZeile& zeile : PstLtp::Tabelle(*tabelle, spalten)) {
                    // Filled on the first request and reused for the rest of this row, so an item
                    // whose age follows from its row is not opened at all.
                    std::optional<MapiPropertyListe> voll;
                    const auto eigenschaften = [&]() -> const MapiPropertyListe& {
                        if (!voll) {
                            const auto knoten = datei.KnotenOderNull(zeile.Kennung);
                            voll = knoten ? PstLtp::Eigenschaften(*knoten) : MapiPropertyListe();
                        }
                        return *voll;
                    };
                    const std::optional<DateTime> alt = alter.Von(art, zeile.Zellen, eigenschaften);
                    // An item exactly as old as the cutoff stays; it has to be strictly earlier to
                    // be moved.
                    if (!alt || alt->Ticks() >= grenze->Ticks())
                        continue;
                    // Reading the size as unsigned keeps a stored value of -1 from passing as a
                    // tiny item: it becomes 4,294,967,295.
                    const auto groesse = static_cast<std::uint32_t>(PstWert::Zahl(zeile.Zellen, MapiId::kMessageSize));
                    out.push_back(Kandidat { zeile.Kennung, ordner.Nid(), groesse, stand.inGeloeschten, stand.ziel });
                }
            }
        }
        // Subfolders are visited even when this folder has no cutoff, since the decision is made
        // for each folder on its own.
        for (const PstOrdner& kind : ordner.Unterordner())
            besuche(kind, stand);
    };

    // The walk starts at the children of the top folder with empty paths; items lying directly in
    // the top folder are not considered.
    const Stand wurzel { false, std::make_shared<Zielpfad>(), std::make_shared<std::vector<std::string>>() };
    for (const PstOrdner& kind : postfach.Unterordner())
        besuche(kind, wurzel);
    return out;
}

// Finds the property id behind kOffen in this archive's name map, then cuts the stored value into
// entries. A missing name or value gives an empty map, and an incomplete entry at the end is
// ignored.
std::map<std::vector<std::uint8_t>, std::uint32_t> PstArchivierer::Offen()
{
    std::map<std::vector<std::uint8_t>, std::uint32_t> out;
    const auto d = m_archiv->Datei();
    const MsgNamen& namen = d->Namen();
    for (std::size_t i = 0; i < namen.Anzahl(); ++i) {
        const NamedPropertyName* n = namen.NameOderNull(static_cast<std::uint32_t>(0x8000 + i));
        if (!n || *n != kOffen)
            continue;
        const MapiProperty* p = PstWert::Finde(d->Speicher(), static_cast<std::uint16_t>(0x8000 + i));
        const auto* bytes = p ? std::get_if<MapiBytes>(&p->Value) : nullptr;
        if (!bytes || !*bytes)
            break;
        const std::vector<std::uint8_t>& b = **bytes;
        for (std::size_t at = 0; at + kOffenEintrag <= b.size(); at += kOffenEintrag) {
            // The first 20 bytes, store key and source NID, form the map key and must have the
            // same layout as marke in Archiviere; the last 4 are the copy's NID.
            const std::uint32_t kopie = Zerant::Lies<std::uint32_t>(b, at + 20);
            // A copy removed from the archive since is no copy.
            if (d->Eltern(kopie))
                out.insert_or_assign(std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at),
                                         b.begin() + static_cast<std::ptrdiff_t>(at + 20)),
                    kopie);
        }
        break;
    }
    return out;
}

// Replaces the whole stored list, so the caller has to pass the entries that should survive as
// well as the new ones.
void PstArchivierer::SchreibeOffen(const std::map<std::vector<std::uint8_t>, std::uint32_t>& offen)
{
    if (offen.empty()) {
        m_archiv->SetzeSpeicherwert(kOffen, MapiTyp::kBinaer, std::nullopt);
        return;
    }
    std::vector<std::uint8_t> b;
    b.reserve(offen.size() * kOffenEintrag);
    for (const auto& [quelle, kopie] : offen) {
        b.insert(b.end(), quelle.begin(), quelle.end());
        // Low byte first: the NID 0x00200024 is stored as 24 00 20 00.
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<std::uint8_t>(kopie >> (8 * k)));
    }
    m_archiv->SetzeSpeicherwert(kOffen, MapiTyp::kBinaer, MapiWert(AlsBytes(std::move(b))));
}

// Moves at most hoechstens items and can be called again to go on. If 250 candidates all fit and
// are still in place, calls with 100 report 100 moved and 150 left, then 100 and 50, then 50 and
// 0.
PstArchivErgebnis PstArchivierer::Archiviere(PstBearbeiter* quelle, const std::shared_ptr<const Entscheidung>& stichtag,
    std::int32_t hoechstens, std::stop_token abbruch)
{
    if (!quelle)
        throw ArgumentNullException("quelle");
    if (!stichtag || !*stichtag)
        throw ArgumentNullException("stichtag");
    if (hoechstens < 1)
        throw ArgumentOutOfRangeException("hoechstens");

    // The list is kept while the caller passes the same source and the same decision object. A
    // different pointer, even to an equal function, starts a new collection.
    if (!m_liste || m_stichtag != stichtag || m_quelle != quelle) {
        m_kandidaten = Kandidaten(*quelle, *stichtag);
        m_liste = true;
        m_cursor = 0;
        // Holding the pointer keeps the object alive, so its address cannot be reused by another
        // decision and be mistaken for it.
        m_stichtag = stichtag;
        m_quelle = quelle;
    }
    m_archivierte.clear();
    std::int32_t verschoben = 0;
    std::int32_t zuGross = 0;
    std::optional<std::filesystem::path> datei;
    // Saved only when the call succeeds: after a failure between the copy
    // and the delete, the next call looks at the same items again.
    std::size_t cursor = m_cursor;
    const std::int64_t leer = LeereLaenge();

    // Who the source is, for the copies it may already have in the archive.
    std::vector<std::uint8_t> quellKennung(16, 0);
    {
        const MapiProperty* schluessel = PstWert::Finde(quelle->Datei()->Speicher(), MapiId::kRecordKey);
        const auto* bytes = schluessel ? std::get_if<MapiBytes>(&schluessel->Value) : nullptr;
        // A shorter key is padded with zeros and a longer one cut to 16 bytes, so each mark has
        // the fixed 20 bytes that Offen expects.
        if (bytes && *bytes)
            std::copy_n((*bytes)->begin(), std::min<std::size_t>(16, (*bytes)->size()), quellKennung.begin());
    }
    const auto marke = [&](std::uint32_t nid) {
        std::vector<std::uint8_t> m = quellKennung;
        for (int k = 0; k < 4; ++k)
            m.push_back(static_cast<std::uint8_t>(nid >> (8 * k)));
        return m;
    };

    // A stop request is looked at between steps, so a step that has begun still finishes both its
    // copies and its deletes.
    while (cursor < m_kandidaten.size() && verschoben < hoechstens && !abbruch.stop_requested()) {
        Archiv();
        datei = Pfad(m_nummer);
        std::vector<std::uint32_t> schritt;
        bool voll = false;
        std::map<std::vector<std::uint8_t>, std::uint32_t> offen = Offen();
        {
            PstBearbeiter::Gang gang = m_archiv->Arbeitsgang();
            // Taken anew for each step, so that the checks below see the source after the deletes
            // of the step before.
            const std::shared_ptr<PstDatei> sicht = quelle->Datei();
            while (cursor < m_kandidaten.size() && verschoben + static_cast<std::int32_t>(schritt.size()) < hoechstens) {
                const Kandidat& k = m_kandidaten[cursor];
                // The list may be older than the source's present state. An item that has since
                // been deleted or moved to another folder is passed over and not counted.
                const auto eltern = sicht->Eltern(k.Nid);
                if (!eltern || *eltern != k.Ordner) {
                    ++cursor;
                    continue;
                }
                // Copied by a step whose delete failed: only the delete is left.
                if (offen.contains(marke(k.Nid))) {
                    schritt.push_back(k.Nid);
                    ++cursor;
                    continue;
                }
                // Tested against an empty archive first: what does not fit there fits no file, so
                // it stays in the source and switching would not help.
                if (!Passt(leer, k.Groesse)) {
                    ++zuGross;
                    ++cursor;
                    continue;
                }
                if (!Passt(static_cast<std::int64_t>(std::filesystem::file_size(*datei)), k.Groesse)) {
                    // A new archive file may be a little longer than the one
                    // measured (its display name is another): what does not fit
                    // a fresh file counts as too large instead of opening file
                    // after file for it.
                    if (m_frisch) {
                        ++zuGross;
                        ++cursor;
                        continue;
                    }
                    // The cursor stays on this item, so it is tried again in the next archive
                    // file.
                    voll = true;
                    break;
                }
                const std::uint32_t ziel = Zielordner(k);
                const auto nachricht = sicht->Nachricht(k.Nid);
                offen.insert_or_assign(marke(k.Nid), m_archiv->Hinzufuegen(ziel, nachricht.get()));
                m_frisch = false;
                schritt.push_back(k.Nid);
                ++cursor;
            }
            // The marks have to be set before the batch ends, so that they are committed together
            // with the copies they describe.
            if (!schritt.empty())
                SchreibeOffen(offen);
            // The copy batch ends here, before the first delete. If that fails, the source is
            // still untouched.
            gang.Dispose();
        }
        // A step can be empty, for instance when its first item already calls for a new file; then
        // there is nothing to delete.
        if (!schritt.empty()) {
            PstBearbeiter::Gang gang = quelle->Arbeitsgang();
            for (const std::uint32_t nid : schritt)
                quelle->Loesche(nid);
            gang.Dispose();
            // Removes just the marks of this step, so those of other sources survive. If the write
            // fails, the leftover marks do no harm: the items are gone from the source and the
            // parent check skips them.
            for (const std::uint32_t nid : schritt)
                offen.erase(marke(nid));
            SchreibeOffen(offen);
        }
        m_archivierte.insert(m_archivierte.end(), schritt.begin(), schritt.end());
        verschoben += static_cast<std::int32_t>(schritt.size());
        // The switch has to wait until the marks are written, because it closes the archive that
        // SchreibeOffen writes to.
        if (voll)
            Wechsle();
    }

    m_cursor = cursor;
    // Counts the candidates not yet looked at. Skipped and oversized items lie behind the cursor
    // and are not included.
    const auto uebrig = static_cast<std::int32_t>(m_kandidaten.size() - cursor);
    // A finished list is dropped, so the next call searches the source afresh and can find items
    // that have aged since.
    if (cursor >= m_kandidaten.size()) {
        m_kandidaten.clear();
        m_liste = false;
    }
    return PstArchivErgebnis { verschoben, uebrig, zuGross, datei };
}

}
