// Messages copied as stored into a new file read back exactly like the same
// messages written from their decoded properties; what a stored copy would
// get wrong is left to the usual path.

#include "PstPeerHilfen.h"

#include "pst/MapiMessage.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstRohKopie.h"
#include "pst/PstRohWert.h"
#include "pst/PstSchreiber.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using PstTest::TempDir;

namespace {

MapiProperty Prop(std::uint16_t id, std::uint16_t type, MapiWert v)
{
    return MapiProperty { id, type, std::move(v), std::nullopt };
}

// The number is just the one used inside this message; the property is identified by its string
// name in the public strings set. The nullopt between them leaves the numeric form of a name
// empty.
MapiProperty Benannt(std::uint16_t id, std::uint16_t type, MapiWert v, std::string name)
{
    MapiProperty p = Prop(id, type, std::move(v));
    p.Name = NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, std::move(name) };
    return p;
}

MapiEmpfaengerListe Empfaenger()
{
    return { MapiPropertyListe { Prop(0x3001, MapiTyp::kUnicode, std::string("Empfänger")),
        Prop(0x3003, MapiTyp::kUnicode, std::string("e@example.org")), Prop(0x0C15, MapiTyp::kInt32, std::int32_t { 1 }) } };
}

MapiAttachment Anlage(std::size_t groesse)
{
    return MapiAttachment(MapiPropertyListe { Prop(0x3701, MapiTyp::kBinaer, AlsBytes(std::vector<std::uint8_t>(groesse, 7))),
        Prop(0x3707, MapiTyp::kUnicode, std::string("anlage.bin")), Prop(0x3705, MapiTyp::kInt32, std::int32_t { 1 }) });
}

using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value, so a chain of pieces grows one buffer and leaves the named
// operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each character becomes its byte followed by 0, low byte first: "ab" gives 61 00 62 00. This
// holds for ASCII alone; other characters would need real decoding.
Bytes Utf16(std::string_view ascii)
{
    Bytes out;
    for (const char c : ascii)
        out.insert(out.end(), { static_cast<std::uint8_t>(c), 0 });
    return out;
}

// Stored as given, past the writer's own encoding.
PstRohWert Roh(Bytes b)
{
    return PstRohWert { std::make_shared<const Bytes>(std::move(b)) };
}

// Keeps the order of the list, so two messages with equal properties in a different order compare
// as different.
std::string Text(const MapiPropertyListe& liste)
{
    std::string out;
    for (const auto& p : liste)
        out += p.ToString() + ";";
    return out;
}

// What the messages of a file hold, decoded, in the order written; then the
// folder's contents table and its properties.
std::vector<std::string> Bild(const std::filesystem::path& pfad, const std::vector<std::uint32_t>& nids, std::uint32_t ordner)
{
    // Opens the file anew by its path, so the comparison sees what was stored and not what a
    // writer still holds. The writer must have finished before.
    const auto datei = PstDatei::Oeffne(pfad);
    std::vector<std::string> out;
    for (const std::uint32_t nid : nids) {
        // The ids serve for the lookup and are not added to the text, so two files may number
        // their messages differently and still compare equal.
        const auto mail = datei->Nachricht(nid);
        std::string s = Text(mail->Properties()) + "\n";
        for (const auto& e : mail->Recipients())
            s += "An " + Text(e) + "\n";
        for (const auto& a : mail->Attachments())
            s += "Anlage " + Text(a->Properties()) + "\n";
        out.push_back(s);
    }
    std::string inhalt;
    // The id of the contents table is the folder's own id with another node type. Its rows hold
    // their own copies of message values, which can be wrong even where the messages are right.
    for (const PstZeile& z : PstLtp::Tabelle(*datei->Knoten(MitTyp(ordner, PstKnotentyp::kInhalt))))
        inhalt += Text(z.Zellen) + "\n";
    out.push_back(inhalt);
    out.push_back(Text(PstOrdner(*datei, ordner).Eigenschaften()));
    return out;
}

}

TEST(PstRohKopie, ACopyAsStoredReadsBackAsTheMessageWrittenTheUsualWay)
{
    TempDir dir("rohkopie");
    const auto quelle = dir.Pfad() / "quelle.pst";
    std::vector<std::shared_ptr<MapiMessage>> mails;
    {
        // Short and long bodies (the long one in a subnode), HTML, named
        // properties, recipients, attachments small and large, a follow-up
        // flag, read and unread.
        const std::string lang(20000, 'x');
        for (int i = 0; i < 6; ++i) {
            // The subject ends in a character outside the basic plane, stored as a proper
            // surrogate pair, which a stored copy has to accept. Odd messages are marked read and
            // have the long body.
            MapiPropertyListe p { Prop(0x0037, MapiTyp::kUnicode, "Betreff " + std::to_string(i) + " äß 😀"),
                Prop(0x1000, MapiTyp::kUnicode, i % 2 ? lang : std::string("kurz")),
                Prop(0x0E07, MapiTyp::kInt32, std::int32_t { i % 2 }),
                Prop(0x0039, MapiTyp::kZeit, DateTime(2024, 5, 1 + i, 10, 0, 0, 0, DateTimeKind::Utc)),
                Benannt(0x8000, MapiTyp::kUnicode, std::string("Kategorie"), "Keywords") };
            if (i % 3 == 0)
                p.push_back(Prop(0x1013, MapiTyp::kBinaer, AlsBytes(std::vector<std::uint8_t>(900, 'h'))));
            if (i == 4)
                p.push_back(Prop(MapiId::kFlagStatus, MapiTyp::kInt32, std::int32_t { 2 }));
            MapiAnlagenListe anlagen;
            // Messages 0 and 1 have no attachment, 3 has the large one, and 2, 4 and 5 a small
            // one. Message 3 thus combines the long body, the 900 bytes above and the large
            // attachment.
            if (i >= 2)
                anlagen.push_back(std::make_shared<MapiAttachment>(Anlage(i == 3 ? 30000 : 100)));
            mails.push_back(std::make_shared<MapiMessage>(std::move(p), i == 5 ? MapiEmpfaengerListe {} : Empfaenger(),
                std::move(anlagen)));
        }
        auto pst = PstSchreiber::Erzeuge(quelle, "Quelle");
        auto& ordner = pst->Ordner(&pst->Postfach(), "Posteingang", "IPF.Note");
        for (const auto& m : mails)
            pst->Nachricht(&ordner, m.get());
        // The file has to be completed before it is opened for reading below.
        pst->Abschliessen();
    }

    const auto datei = PstDatei::Oeffne(quelle);
    std::uint32_t ordnerNid = 0;
    for (const auto& o : datei->Postfach().Unterordner())
        if (o.Name() == "Posteingang")
            ordnerNid = o.Nid();
    std::vector<std::uint32_t> quellNids;
    // The row ids of the contents table are the ids of the messages in the source.
    for (const PstZeile& z : PstLtp::Tabelle(*datei->Knoten(MitTyp(ordnerNid, PstKnotentyp::kInhalt))))
        quellNids.push_back(z.Kennung);
    // With an empty list the loops below would compare two empty folders and pass without testing
    // a copy.
    ASSERT_EQ(quellNids.size(), mails.size());

    // Each state once against the stored one: read turned on and off, the
    // follow-up flag kept.
    for (const bool umkehren : { false, true }) {
        std::vector<std::uint32_t> roh;
        std::vector<std::uint32_t> ueblich;
        std::uint32_t rohOrdner = 0;
        std::uint32_t ueblichOrdner = 0;
        {
            // Both targets get the same store name, folder name and folder class, so differences
            // can only come from the way the messages are written.
            auto a = PstSchreiber::Erzeuge(dir.Pfad() / "roh.pst", "Ziel");
            auto b = PstSchreiber::Erzeuge(dir.Pfad() / "ueblich.pst", "Ziel");
            auto& oa = a->Ordner(&a->Postfach(), "Posteingang", "IPF.Note");
            auto& ob = b->Ordner(&b->Postfach(), "Posteingang", "IPF.Note");
            rohOrdner = oa.Nid();
            ueblichOrdner = ob.Nid();
            for (const std::uint32_t nid : quellNids) {
                const auto form = datei->Nachricht(nid);
                MapiPropertyListe p = form->Properties();
                // The comparison works as an exclusive or: a message with bit 0 set stays read in
                // the first round and becomes unread in the second.
                const bool gelesen = (PstWert::Zahl(p, MapiId::kMessageFlags) & 1) != umkehren;
                const bool kennzeichen = PstWert::Finde(p, MapiId::kFlagStatus) != nullptr;
                // The usual path takes the read state from the property, so the bit is changed
                // here; the stored copy gets the same state as an argument of NachrichtRoh. The
                // other flag bits stay as they are.
                for (auto& x : p)
                    if (x.PropertyId == MapiId::kMessageFlags)
                        x.Value = gelesen ? std::get<std::int32_t>(x.Value) | 1 : std::get<std::int32_t>(x.Value) & ~1;
                const MapiMessage mail(std::move(p), form->Recipients(), form->Attachments());
                ueblich.push_back(b->Nachricht(&ob, &mail));

                auto kopie = PstRohKopie::Lies(*datei, nid);
                ASSERT_TRUE(kopie) << std::hex << nid;
                // kennzeichen is true just where the source has the property, because asking for
                // the flag on a message without it is refused, as the next test shows.
                const auto geschrieben = a->NachrichtRoh(&oa, *kopie, gelesen, kennzeichen);
                ASSERT_TRUE(geschrieben);
                roh.push_back(*geschrieben);
            }
            a->Abschliessen();
            b->Abschliessen();
        }
        // Each list holds the ids given out by its own file, in the same source order, so the
        // entries line up message by message.
        EXPECT_EQ(Bild(dir.Pfad() / "roh.pst", roh, rohOrdner), Bild(dir.Pfad() / "ueblich.pst", ueblich, ueblichOrdner));
    }
}

TEST(PstRohKopie, WhatACopyAsStoredWouldChangeIsLeftToTheUsualPath)
{
    TempDir dir("rohkopie");
    const auto quelle = dir.Pfad() / "quelle.pst";
    const auto eingebettet = std::make_shared<MapiMessage>(
        MapiPropertyListe { Prop(0x0037, MapiTyp::kUnicode, std::string("innen")) }, MapiEmpfaengerListe {},
        MapiAnlagenListe {});
    struct Fall {
        const char* Name;
        MapiPropertyListe Eigenschaften;
        MapiAnlagenListe Anlagen;
        // Defaults to no recipients, so that cases about something else can leave it out.
        MapiEmpfaengerListe Empfaenger = {};
    };
    const MapiPropertyListe basis { Prop(0x0037, MapiTyp::kUnicode, std::string("Betreff")),
        Prop(0x0E07, MapiTyp::kInt32, std::int32_t { 0 }) };
    // Adds one property to a copy of basis, so a refusal can be traced to that property.
    auto mit = [&](MapiProperty p) {
        MapiPropertyListe l = basis;
        l.push_back(std::move(p));
        return l;
    };
    // Bytes 0x00, 0xD8 are the code unit D800, a first half followed by 'x' instead of its second
    // half; 0x00, 0xDC is DC00, a second half with no first. The subject case spells out its whole
    // list, since mit would add a second subject beside the one in basis.
    const std::vector<Fall> faelle {
        // Text the usual path would read otherwise: a lone surrogate (late
        // and early in the text), a NUL, a subject without its marker.
        { "Einzelnes Surrogat", mit(Prop(0x1000, MapiTyp::kUnicode, Roh(Utf16("abcdefghij") + Bytes { 0x00, 0xD8, 'x', 0 } + Utf16("klmnopqr")))), {} },
        { "Surrogat am Anfang", mit(Prop(0x1000, MapiTyp::kUnicode, Roh(Bytes { 0x00, 0xDC, 'x', 0 }))), {} },
        { "NUL im Text", mit(Prop(0x1000, MapiTyp::kUnicode, Roh(Utf16("abcdefgh") + Bytes { 0, 0 } + Utf16("ij")))), {} },
        { "Betreff ohne Marke", { Prop(0x0037, MapiTyp::kUnicode, Roh(Utf16("Betreff"))), Prop(0x0E07, MapiTyp::kInt32, std::int32_t { 0 }) }, {} },
        { "Empfänger mit einzelnem Surrogat", basis, {},
            { MapiPropertyListe { Prop(0x3001, MapiTyp::kUnicode, Roh(Utf16("Name") + Bytes { 0x00, 0xDC })) } } },
        // Rebuilt with its own names and sizes.
        { "Eingebettet", basis,
            { std::make_shared<MapiAttachment>(
                MapiPropertyListe { Prop(0x3705, MapiTyp::kInt32, std::int32_t { 5 }) }, eingebettet) } },
        // Numbered anew by the target.
        { "Benannt in der Anlage", basis,
            { std::make_shared<MapiAttachment>(MapiPropertyListe { Prop(0x3705, MapiTyp::kInt32, std::int32_t { 1 }),
                Benannt(0x8000, MapiTyp::kInt32, std::int32_t { 3 }, "Anlagenname") }) } },
    };
    // Runs parallel to faelle, with one more id at the end for the plain message.
    std::vector<std::uint32_t> nids;
    {
        auto pst = PstSchreiber::Erzeuge(quelle, "Quelle");
        auto& ordner = pst->Ordner(&pst->Postfach(), "Posteingang", "IPF.Note");
        for (const auto& f : faelle) {
            const MapiMessage m(f.Eigenschaften, f.Empfaenger, f.Anlagen);
            nids.push_back(pst->Nachricht(&ordner, &m));
        }
        // The counterpart to the cases: basis alone must be accepted, otherwise a reader that
        // refuses everything would pass the loop below.
        const MapiMessage schlicht(basis, MapiEmpfaengerListe {}, MapiAnlagenListe {});
        nids.push_back(pst->Nachricht(&ordner, &schlicht));
        pst->Abschliessen();
    }
    const auto datei = PstDatei::Oeffne(quelle);
    // Runs to the size of faelle and not of nids, as the last id belongs to the message that can
    // be copied.
    for (std::size_t i = 0; i < faelle.size(); ++i)
        EXPECT_FALSE(PstRohKopie::Lies(*datei, nids[i])) << faelle[i].Name;

    // The follow-up flag is set in place only where the message has one, and
    // a name the target numbers otherwise refuses the copy, writing nothing.
    auto schlicht = PstRohKopie::Lies(*datei, nids.back());
    ASSERT_TRUE(schlicht);
    auto ziel = PstSchreiber::Erzeuge(dir.Pfad() / "ziel.pst", "Ziel");
    auto& ordner = ziel->Ordner(&ziel->Postfach(), "Posteingang", "IPF.Note");
    EXPECT_FALSE(ziel->NachrichtRoh(&ordner, *schlicht, true, true));
    // The same message goes through without the flag, so the refusal before came from the flag and
    // left the writer usable.
    EXPECT_TRUE(ziel->NachrichtRoh(&ordner, *schlicht, true, false));
    // Changes a copy that differs from the accepted message in nothing but the added name, so the
    // refusal is due to that name.
    PstRohNachricht anders = *schlicht;
    anders.Namen.emplace_back(0x8123, NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, "x" });
    EXPECT_FALSE(ziel->NachrichtRoh(&ordner, anders, true, false));
    // The target must still be completed normally after two refused copies.
    ziel->Abschliessen();
}
