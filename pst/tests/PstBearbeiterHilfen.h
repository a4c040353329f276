#pragma once
// What the tests of the editing interface and the archiver share: a small
// sample file built by the writer, and readers of folder counts and rows.

#include "PstTestDatei.h"

#include "base/Datei.h"
#include "base/DateTime.h"
#include "pst/MapiMessage.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Office::PstTest {

inline MapiProperty Wert(std::uint16_t id, std::uint16_t type, MapiWert value,
    std::optional<NamedPropertyName> name = std::nullopt)
{
    return MapiProperty { id, type, std::move(value), std::move(name) };
}

// A mail (or another item when klasse says so) with a subject, read flag,
// delivery time and body; extra properties are appended.
inline std::shared_ptr<MapiMessage> Mail(const std::string& betreff, bool gelesen, DateTime eingang,
    MapiPropertyListe extra = {}, const std::string& klasse = "IPM.Note")
{
    MapiPropertyListe p {
        Wert(0x001A, 0x001F, klasse),
        Wert(0x0037, 0x001F, betreff),
        Wert(0x0E07, 0x0003, std::int32_t { gelesen ? 1 : 0 }),
        Wert(0x0E06, 0x0040, eingang),
        Wert(0x0C1A, 0x001F, std::string("Absender Beispiel")),
        Wert(0x1000, 0x001F, "Text von " + betreff),
    };
    for (auto& e : extra)
        p.push_back(std::move(e));
    MapiEmpfaengerListe empfaenger { { Wert(0x3001, 0x001F, std::string("Empfänger Eins")),
        Wert(0x3003, 0x001F, std::string("eins@example.org")), Wert(0x0C15, 0x0003, std::int32_t { 1 }) } };
    return std::make_shared<MapiMessage>(std::move(p), std::move(empfaenger), MapiAnlagenListe {});
}

inline DateTime Tag(int jahr, int monat, int tag)
{
    return DateTime(jahr, monat, tag, 12, 0, 0, 0, DateTimeKind::Utc);
}

// "Posteingang" (IPF.Note) with mails of 2019 to 2024, the first three
// unread, and a subfolder "Projekte" with two mails; "Kalender"
// (IPF.Appointment) and "Kontakte" (IPF.Contact) empty; one mail in the
// deleted items, and there a subfolder "Alt" with one mail.
inline std::vector<std::uint8_t> Beispieldatei(int posteingang = 6)
{
    auto strom = std::make_shared<PstSpeicherStrom>();
    PstSchreiber s(strom, PstStromBesitz::Geliehen, "Beispiel");
    auto& ein = s.Ordner(&s.Postfach(), "Posteingang", "IPF.Note");
    for (int i = 0; i < posteingang; ++i)
        s.Nachricht(&ein, Mail("Mail " + std::to_string(i), i >= 3, Tag(2019 + i % 6, 1 + i % 12, 1 + i % 28)).get());
    auto& projekte = s.Ordner(&ein, "Projekte", "IPF.Note");
    // A named property, so the name map is not empty (some readers refuse an empty one).
    const NamedPropertyName common { Guid::Parse("00062008-0000-0000-C000-000000000046"), 0x8580, std::nullopt };
    s.Nachricht(&projekte,
        Mail("Projekt A", true, Tag(2020, 5, 5), { Wert(0x8000, 0x001F, std::string("Projektwert"), common) }).get());
    s.Nachricht(&projekte, Mail("Projekt B", false, Tag(2024, 5, 5)).get());
    s.Ordner(&s.Postfach(), "Kalender", "IPF.Appointment");
    s.Ordner(&s.Postfach(), "Kontakte", "IPF.Contact");
    s.Nachricht(&s.GeloeschteElemente(), Mail("Weg", true, Tag(2018, 3, 3)).get());
    auto& alt = s.Ordner(&s.GeloeschteElemente(), "Alt", "IPF.Note");
    s.Nachricht(&alt, Mail("Ganz alt", true, Tag(2017, 3, 3)).get());
    s.Abschliessen();
    return strom->Bytes();
}

inline std::vector<std::uint8_t> DateiBytes(const std::filesystem::path& pfad)
{
    const std::string s = Zerant::LiesDatei(pfad);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Every folder below the root, depth first, each once.
inline std::vector<std::uint32_t> Alle(const PstDatei& datei)
{
    std::vector<std::uint32_t> out;
    JederOrdner(datei, PstNid::kWurzelordner, [&](const PstOrdner& o) { out.push_back(o.Nid()); });
    return out;
}

inline std::shared_ptr<PstDatei> Lies(const std::vector<std::uint8_t>& bytes)
{
    auto strom = std::make_shared<PstSpeicherStrom>(bytes);
    return PstDatei::Oeffne(std::shared_ptr<PstNdb>(PstNdb::Oeffne(strom, PstStromBesitz::Uebernommen)));
}

// The subfolder of a folder by display name; 0 when there is none.
inline std::uint32_t Unterordner(const PstDatei& datei, std::uint32_t ordner, const std::string& name)
{
    for (const PstOrdner& o : PstOrdner(datei, ordner).Unterordner())
        if (o.Name() == name)
            return o.Nid();
    return 0;
}

inline std::vector<PstZeile> Zeilen(const PstDatei& datei, std::uint32_t ordner, std::uint32_t typ = 0x0E)
{
    const auto knoten = datei.KnotenOderNull((ordner & ~0x1Fu) | typ);
    return knoten ? PstLtp::Tabelle(*knoten) : std::vector<PstZeile> {};
}

inline const PstZeile* Zeile(const std::vector<PstZeile>& zeilen, std::uint32_t kennung)
{
    for (const PstZeile& z : zeilen)
        if (z.Kennung == kennung)
            return &z;
    return nullptr;
}

struct Zaehler {
    std::int32_t Anzahl = 0;
    std::int32_t Ungelesen = 0;
    bool operator==(const Zaehler&) const = default;
};

// A folder's counts as its property context says, and as its row in the
// parent's hierarchy table says; and as its contents rows say.
struct Ordnerstand {
    Zaehler Eigen;
    Zaehler Zeile;
    Zaehler Inhalt;
};

inline Ordnerstand Stand(const PstDatei& datei, std::uint32_t ordner)
{
    Ordnerstand s;
    const PstOrdner o(datei, ordner);
    const MapiPropertyListe& p = o.Eigenschaften();
    s.Eigen = { PstWert::Zahl(p, 0x3602), PstWert::Zahl(p, 0x3603) };
    const auto eltern = datei.Eltern(ordner).value_or(0);
    const auto hierarchie = Zeilen(datei, eltern, 0x0D);
    if (const PstZeile* z = PstTest::Zeile(hierarchie, ordner))
        s.Zeile = { PstWert::Zahl(z->Zellen, 0x3602), PstWert::Zahl(z->Zellen, 0x3603) };
    for (const PstZeile& z : Zeilen(datei, ordner)) {
        ++s.Inhalt.Anzahl;
        if ((PstWert::Zahl(z.Zellen, 0x0E07) & 1) == 0)
            ++s.Inhalt.Ungelesen;
    }
    return s;
}

}
