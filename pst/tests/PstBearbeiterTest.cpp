// The editing interface over files the writer made: every operation keeps
// nodes, tables and folder counts in step, commits once, and leaves the file
// as it was when it fails.

#include "PstAenderungHilfen.h"
#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstAenderung.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstLtpAenderung.h"

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// Offset into the raw bytes of a 32-bit counter that the batch test expects to grow by exactly one
// for the whole batch. Tests read it before and after a call to tell whether the call committed
// anything.
constexpr std::size_t kUnique = 40;
// Offset of a single byte in the raw file. Tests expect the value 2 there both after a successful
// change and after one that was rolled back.
constexpr std::size_t kAMapValid = 248;

// Strom must stay declared before Bearbeiter: members are initialised in declaration order, and
// the editor is built from the stream pointer. The stream is only lent to the editor, so a test
// can look at its bytes while the editor is open, or drop the editor and open another on the same
// bytes.
struct Fixture {
    std::shared_ptr<PstSpeicherStrom> Strom;
    std::unique_ptr<PstBearbeiter> Bearbeiter;
    std::uint32_t Postfach = 0;
    std::uint32_t Posteingang = 0;
    std::uint32_t Projekte = 0;
    std::uint32_t Kalender = 0;

    explicit Fixture(std::vector<std::uint8_t> bytes = Beispieldatei())
        : Strom(std::make_shared<PstSpeicherStrom>(std::move(bytes)))
        , Bearbeiter(std::make_unique<PstBearbeiter>(Strom, PstStromBesitz::Geliehen))
    {
        // Only plain node ids are kept from this view, because a view refuses to read once an edit
        // has superseded it. The ids are found by folder name and stay usable after later commits.
        const auto d = Bearbeiter->Datei();
        Postfach = d->Postfach().Nid();
        Posteingang = Unterordner(*d, Postfach, "Posteingang");
        Projekte = Unterordner(*d, Posteingang, "Projekte");
        Kalender = Unterordner(*d, Postfach, "Kalender");
    }
    // Parses the stream's bytes anew, so a check sees what reached the file and not what the
    // editor holds in memory. The result is a snapshot: fetch a new one after each edit.
    std::shared_ptr<PstDatei> Frisch() const { return Lies(Strom->Bytes()); }
    std::uint32_t Unique() const { return Lies<std::uint32_t>(Strom->Bytes(), kUnique); }
    // Ids come back in row order, and the tests index into them. In the sample inbox the first
    // three messages are unread and the last three are read, and many expected counts depend on
    // that.
    std::vector<std::uint32_t> Mails(std::uint32_t ordner) const
    {
        std::vector<std::uint32_t> out;
        for (const PstZeile& z : Zeilen(*Frisch(), ordner))
            out.push_back(z.Kennung);
        return out;
    }
};

// The same pair is checked in three places: the folder's own counts, its row in the parent's
// table, and the count taken from its message rows. The pair is total first, then unread.
// Comparing with literal numbers also catches the case where all three agree on a wrong value.
void ErwarteStimmig(const PstDatei& d, std::uint32_t ordner, Zaehler erwartet)
{
    const Ordnerstand s = Stand(d, ordner);
    EXPECT_EQ(s.Eigen, erwartet) << std::hex << ordner;
    EXPECT_EQ(s.Zeile, erwartet) << std::hex << ordner;
    EXPECT_EQ(s.Inhalt, erwartet) << std::hex << ordner;
}

}

TEST(PstBearbeiter, marks_read_and_unread_keeping_counts_and_cells)
{
    Fixture f;
    const auto mails = f.Mails(f.Posteingang);
    ASSERT_EQ(mails.size(), 6u);
    ErwarteStimmig(*f.Frisch(), f.Posteingang, { 6, 3 });

    // Setting a state the message already has must not write at all, so the whole file is compared
    // and not just the counts.
    const auto vorher = f.Strom->Bytes();
    f.Bearbeiter->SetzeGelesen(mails[5], true); // already read
    EXPECT_EQ(f.Strom->Bytes(), vorher);

    f.Bearbeiter->SetzeGelesen(mails[0], true);
    ErwarteStimmig(*f.Frisch(), f.Posteingang, { 6, 2 });
    // Bit 0 of property 0x0E07 is the read flag; the other bits are masked off because they may
    // hold anything.
    EXPECT_EQ(PstWert::Zahl(f.Frisch()->Nachricht(mails[0])->Properties(), 0x0E07) & 1, 1);
    EXPECT_EQ(f.Strom->Bytes()[kAMapValid], 2);

    // Starting from 2 unread, message 5 goes from read to unread and message 0 goes back to
    // unread, which gives 4 of 6.
    f.Bearbeiter->SetzeGelesen(mails[5], false);
    f.Bearbeiter->SetzeGelesen(mails[0], false);
    ErwarteStimmig(*f.Frisch(), f.Posteingang, { 6, 4 });
}

namespace {

// Fails the chosen write (counted from 0) once, or every write from it on.
class Fehlerstrom final : public PstStrom {
public:
    explicit Fehlerstrom(std::vector<std::uint8_t> bytes) : m_innen(std::move(bytes)) {}
    std::uint64_t Laenge() const override { return m_innen.Laenge(); }
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override
    {
        if (m_lesenKaputt)
            throw IOException("Lesefehler (Test).");
        m_innen.LiesAn(offset, buffer);
    }
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override
    {
        Vorgang();
        m_innen.SchreibeAn(offset, data);
    }
    void SetzeLaenge(std::uint64_t laenge) override
    {
        Vorgang();
        m_innen.SetzeLaenge(laenge);
    }
    // Closing does nothing, so the bytes and the write count can still be read after the editor is
    // gone.
    void Schliesse() noexcept override {}
    bool Aenderbar() const noexcept override { return true; }

    // The countdown starts at the moment of arming, not at construction. Scharf(1, true, true)
    // lets one write pass, fails the second and every later one, and makes reads fail from that
    // second write on. Arming again does not repair reads that are already broken.
    void Scharf(std::size_t nach, bool dauerhaft, bool lesenDanach = false)
    {
        m_rest = static_cast<std::ptrdiff_t>(nach);
        m_dauerhaft = dauerhaft;
        m_lesenDanach = lesenDanach;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_innen.Bytes(); }
    std::size_t Schreibvorgaenge() const noexcept { return m_zahl; }

private:
    void Vorgang()
    {
        ++m_zahl;
        if (m_rest < 0)
            return;
        // The old value is tested, then lowered. With m_rest 1 the first write passes and leaves
        // 0; the next one finds 0 and throws. By then m_rest is -1, so the permanent mode has to
        // put it back to 0 to hit the following write as well.
        if (m_rest-- == 0) {
            if (!m_dauerhaft)
                m_rest = -1;
            else
                m_rest = 0;
            // Reads break only from the failing write on, so everything up to that point can still
            // be loaded normally.
            if (m_lesenDanach)
                m_lesenKaputt = true;
            throw IOException("Schreibfehler (Test).");
        }
    }

    PstSpeicherStrom m_innen;
    // Writes still let through before the failure; a negative value means nothing is armed.
    std::ptrdiff_t m_rest = -1;
    bool m_dauerhaft = false;
    bool m_lesenDanach = false;
    bool m_lesenKaputt = false;
    // Counts attempts, including those that throw, over the whole life of the stream.
    std::size_t m_zahl = 0;
};

// Returns the first row whose subject matches, or 0 if there is none, so callers test against 0. A
// row without a subject matches no text, not even an empty one.
std::uint32_t Suche(const std::vector<PstZeile>& zeilen, const std::string& betreff)
{
    for (const PstZeile& z : zeilen)
        if (PstWert::Text(z.Zellen, 0x0037) == betreff)
            return z.Kennung;
    return 0;
}

}

TEST(PstBearbeiter, flags_and_unflags_in_the_node_and_the_row)
{
    Fixture f;
    const std::uint32_t m = f.Mails(f.Posteingang)[1];
    f.Bearbeiter->SetzeKennzeichen(m, true);
    auto d = f.Frisch();
    EXPECT_EQ(PstWert::Zahl(d->Nachricht(m)->Properties(), 0x1090), 2);
    EXPECT_EQ(PstWert::Zahl(Zeile(Zeilen(*d, f.Posteingang), m)->Zellen, 0x1090), 2);
    // Flagging a message that is already flagged must not commit, which shows as an unchanged
    // counter.
    const auto unique = f.Unique();
    f.Bearbeiter->SetzeKennzeichen(m, true);
    EXPECT_EQ(f.Unique(), unique);
    f.Bearbeiter->SetzeKennzeichen(m, false);
    d = f.Frisch();
    // Clearing the flag removes property 0x1090 from both the node and the row; a leftover value
    // of 0 would fail here.
    EXPECT_EQ(PstWert::Finde(d->Nachricht(m)->Properties(), 0x1090), nullptr);
    EXPECT_EQ(PstWert::Finde(Zeile(Zeilen(*d, f.Posteingang), m)->Zellen, 0x1090), nullptr);
    // Body, recipients and the other cells are untouched.
    EXPECT_EQ(d->Nachricht(m)->Text(), "Text von Mail 1");
    EXPECT_EQ(d->Nachricht(m)->Recipients().size(), 1u);
}

TEST(PstBearbeiter, moves_an_unread_message_with_its_counts)
{
    Fixture f;
    const std::uint32_t m = f.Mails(f.Posteingang)[0]; // unread
    f.Bearbeiter->Verschiebe(m, f.Posteingang); // where it is: nothing
    f.Bearbeiter->Verschiebe(m, f.Projekte);
    const auto d = f.Frisch();
    EXPECT_EQ(d->Eltern(m), f.Projekte);
    EXPECT_EQ(Zeile(Zeilen(*d, f.Posteingang), m), nullptr);
    ASSERT_NE(Zeile(Zeilen(*d, f.Projekte), m), nullptr);
    EXPECT_EQ(PstWert::Text(Zeile(Zeilen(*d, f.Projekte), m)->Zellen, 0x0037), "Mail 0");
    // One unread message leaves {6, 3}, giving {5, 2}, and joins {2, 1} in the target, giving {3,
    // 2}.
    ErwarteStimmig(*d, f.Posteingang, { 5, 2 });
    ErwarteStimmig(*d, f.Projekte, { 3, 2 });
    EXPECT_EQ(d->Nachricht(m)->Text(), "Text von Mail 0");
    // The target here is the id of a message, not of a folder, and must be refused.
    EXPECT_THROW(f.Bearbeiter->Verschiebe(m, m), ArgumentException);
}

TEST(PstBearbeiter, deletes_a_message_row_and_node_and_frees_its_blocks)
{
    Fixture f;
    const auto vorher = f.Mails(f.Posteingang);
    // The entry is copied before the deletion because its block id is needed afterwards, when the
    // node can no longer be looked up.
    const NbtEintrag e = *f.Bearbeiter->Datei()->Ndb().Knoten(vorher[2]);
    f.Bearbeiter->Loesche(vorher[2]);
    const auto d = f.Frisch();
    EXPECT_FALSE(d->Ndb().Knoten(vorher[2]));
    EXPECT_EQ(Zeile(Zeilen(*d, f.Posteingang), vorher[2]), nullptr);
    ErwarteStimmig(*d, f.Posteingang, { 5, 2 });
    // The node being gone is not enough: its data block must have been given up too, so asking for
    // it by id throws.
    EXPECT_THROW(d->Ndb().Block(e.BidDaten), InvalidDataException);
    EXPECT_THROW(f.Bearbeiter->Loesche(vorher[2]), ArgumentException);
    // Written as try and catch because parameter name and message text are checked too;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        f.Bearbeiter->Loesche(f.Posteingang);
        ADD_FAILURE();
    } catch (const ArgumentException& ex) {
        EXPECT_EQ(ex.ParamName(), "nid");
        EXPECT_EQ(std::string(ex.what()), fmt::format("Knoten {:X} ist keine Mail.", f.Posteingang));
    }
}

TEST(PstBearbeiter, adds_a_message_with_a_new_named_property_to_the_name_map)
{
    Fixture f;
    const NamedPropertyName neu { Guid::Parse("6ed8da90-450b-101b-98da-00aa003f1305"), std::nullopt, std::string("Zerant-Probe") };
    const std::size_t alteNamen = f.Bearbeiter->Datei()->Namen().Anzahl();
    std::uint32_t hoechste = 0;
    for (const std::uint32_t m : f.Mails(f.Posteingang))
        hoechste = std::max(hoechste, m);
    // The 0x8000 given here is only the id inside the message object. In the file the id follows
    // from the name's place in the name map, so the property is looked up by name below.
    const auto mail = Mail("Neu hinzu", false, Tag(2025, 1, 2), { Wert(0x8000, 0x001F, std::string("Wert der Probe"), neu) });
    const std::uint32_t nid = f.Bearbeiter->Hinzufuegen(f.Projekte, mail.get());
    EXPECT_EQ(nid & 0x1F, 0x04u);
    // The new id must lie above every message id in the inbox, so it cannot collide with one of
    // those.
    EXPECT_GT(nid, hoechste);

    const auto d = f.Frisch();
    ASSERT_EQ(d->Namen().Anzahl(), alteNamen + 1);
    // Ids of named properties count up from 0x8000 in map order, so a name appended after
    // alteNamen others gets 0x8000 + alteNamen.
    EXPECT_EQ(d->Namen().Name(static_cast<std::uint32_t>(0x8000 + alteNamen)), neu);
    const auto n = d->Nachricht(nid);
    const MapiProperty* benannt = nullptr;
    for (const auto& p : n->Properties())
        if (p.Name == neu)
            benannt = &p;
    ASSERT_NE(benannt, nullptr);
    EXPECT_EQ(std::get<std::string>(benannt->Value), "Wert der Probe");
    EXPECT_EQ(n->Recipients().size(), 1u);
    ASSERT_NE(Zeile(Zeilen(*d, f.Projekte), nid), nullptr);
    ErwarteStimmig(*d, f.Projekte, { 3, 2 });
    EXPECT_EQ(d->Eltern(nid), f.Projekte);
    EXPECT_THROW(f.Bearbeiter->Hinzufuegen(f.Projekte, nullptr), ArgumentNullException);
}

TEST(PstBearbeiter, creates_renames_and_deletes_folders)
{
    Fixture f;
    const std::uint32_t neu = f.Bearbeiter->NeuerOrdner(f.Kalender, "Feiertage", "IPF.Appointment");
    auto d = f.Frisch();
    EXPECT_EQ(neu & 0x1F, 0x02u);
    EXPECT_EQ(PstOrdner(*d, neu).Name(), "Feiertage");
    EXPECT_EQ(PstOrdner(*d, neu).Klasse(), "IPF.Appointment");
    // A folder's three tables share its id except for the low five bits, which hold the node type.
    // A folder 0x8022 has its tables at 0x802D, 0x802E and 0x802F. They must exist, empty, from
    // the start.
    for (std::uint32_t typ : { 0x0Du, 0x0Eu, 0x0Fu }) {
        const auto t = d->KnotenOderNull((neu & ~0x1Fu) | typ);
        ASSERT_TRUE(t) << typ;
        EXPECT_TRUE(PstLtp::Tabelle(*t).empty());
    }
    EXPECT_EQ(Unterordner(*d, f.Kalender, "Feiertage"), neu);
    // Property 0x360A tells whether a folder has subfolders. It is stored in the folder's own node
    // and again in its row in the parent's table, and both must change with the first subfolder
    // and again when the last one goes.
    EXPECT_EQ(PstWert::Zahl(PstOrdner(*d, f.Kalender).Eigenschaften(), 0x360A), 1);
    EXPECT_EQ(PstWert::Zahl(Zeile(Zeilen(*d, f.Postfach, 0x0D), f.Kalender)->Zellen, 0x360A), 1);

    // A folder of its own takes messages and subfolders.
    const std::uint32_t tief = f.Bearbeiter->NeuerOrdner(neu, "Tiefer", "");
    const std::uint32_t m = f.Bearbeiter->Hinzufuegen(tief, Mail("Drin", false, Tag(2020, 1, 1)).get());
    f.Bearbeiter->Umbenenne(neu, "Ferien");
    d = f.Frisch();
    EXPECT_EQ(PstOrdner(*d, neu).Name(), "Ferien");
    EXPECT_EQ(Unterordner(*d, f.Kalender, "Ferien"), neu);
    ErwarteStimmig(*d, tief, { 1, 1 });

    // Deleting the outer folder must take the whole branch with it: the subfolder, the message
    // inside it and the tables that belong to both folders.
    f.Bearbeiter->LoescheOrdner(neu);
    d = f.Frisch();
    for (const std::uint32_t nid : { neu, tief, m, (neu & ~0x1Fu) | 0x0D, (tief & ~0x1Fu) | 0x0E })
        EXPECT_FALSE(d->Ndb().Knoten(nid)) << std::hex << nid;
    EXPECT_TRUE(PstOrdner(*d, f.Kalender).Unterordner().empty());
    EXPECT_EQ(PstWert::Zahl(PstOrdner(*d, f.Kalender).Eigenschaften(), 0x360A), 0);
    EXPECT_EQ(PstWert::Zahl(Zeile(Zeilen(*d, f.Postfach, 0x0D), f.Kalender)->Zellen, 0x360A), 0);
}

TEST(PstBearbeiter, refuses_to_delete_the_folders_of_the_file)
{
    Fixture f;
    const auto d = f.Bearbeiter->Datei();
    const std::uint32_t geloescht = d->GeloeschteElemente()->Nid();
    const std::uint32_t suche = PstWert::Eintrag(d->Speicher(), 0x35E7);
    const auto vorher = f.Strom->Bytes();
    for (const std::uint32_t nid : { PstNid::kWurzelordner, f.Postfach, geloescht, suche }) {
        try {
            f.Bearbeiter->LoescheOrdner(nid);
            ADD_FAILURE() << std::hex << nid;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "ordner");
            EXPECT_EQ(std::string(e.what()), fmt::format("Der Ordner {:X} gehört zur Datei und kann nicht gelöscht werden.", nid));
        }
    }
    // The refusals must come before any write, so the bytes are compared over all four attempts
    // together.
    EXPECT_EQ(f.Strom->Bytes(), vorher);
}

TEST(PstBearbeiter, a_batch_commits_once_and_refuses_compaction_inside)
{
    Fixture f;
    const auto mails = f.Mails(f.Posteingang);
    const auto unique = f.Unique();
    {
        auto gang = f.Bearbeiter->Arbeitsgang();
        {
            // Batches nest. The end of the inner one must not commit; the counter is still
            // unchanged further down, long after this scope has closed.
            auto innen = f.Bearbeiter->Arbeitsgang();
            f.Bearbeiter->SetzeGelesen(mails[0], true);
            f.Bearbeiter->Verschiebe(mails[1], f.Projekte);
        }
        for (int i = 0; i < 5; ++i)
            f.Bearbeiter->Hinzufuegen(f.Posteingang, Mail("Im Gang " + std::to_string(i), false, Tag(2021, 2, 2)).get());
        // The view shows the batch so far.
        EXPECT_NE(Suche(Zeilen(*f.Bearbeiter->Datei(), f.Posteingang), "Im Gang 4"), 0u);
        f.Bearbeiter->Loesche(mails[2]);
        try {
            f.Bearbeiter->KomprimiereSchritt();
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Komprimieren geht nicht mitten in einem Arbeitsgang.");
        }
        EXPECT_EQ(f.Unique(), unique);
        // Dispose commits the outer batch at a known point. The destructor runs at the end of the
        // scope as well and must not commit a second time, which the check after the scope
        // confirms.
        gang.Dispose();
        EXPECT_EQ(f.Unique(), unique + 1);
    }
    EXPECT_EQ(f.Unique(), unique + 1);
    const auto d = f.Frisch();
    // From {6, 3}: reading one gives {6, 2}, moving an unread one {5, 1}, adding five unread {10,
    // 6}, deleting an unread one {9, 5}.
    ErwarteStimmig(*d, f.Posteingang, { 9, 5 });
    ErwarteStimmig(*d, f.Projekte, { 3, 2 });
    EXPECT_FALSE(f.Bearbeiter->KomprimiereSchritt());
}

TEST(PstBearbeiter, in_place_and_whole_table_paths_give_the_same_rows)
{
    // Tables whose blocks are shared cannot change in place and are
    // rewritten whole; the rows must come out the same as from the in-place
    // edits (here inside a batch).
    Fixture anOrt;
    std::vector<std::uint8_t> geteilt = Beispieldatei();
    // These are the tables the steps below write to: the contents of both folders, and the two
    // hierarchy tables that hold the folders' rows with their counts. Raising the reference count
    // of a data block to 3 makes it look shared.
    for (const std::uint32_t tabelle : { (anOrt.Posteingang & ~0x1Fu) | 0x0E, (anOrt.Projekte & ~0x1Fu) | 0x0E,
             (anOrt.Postfach & ~0x1Fu) | 0x0D, (anOrt.Posteingang & ~0x1Fu) | 0x0D })
        PstTest::SetzeRef(geteilt, Lies(geteilt)->Ndb().Knoten(tabelle)->BidDaten, 3);
    Fixture ganz(geteilt);
    // Ids taken from one fixture serve both, because both files start from the same sample and
    // differ only in the raised reference counts.
    const auto mails = anOrt.Mails(anOrt.Posteingang);
    const auto schritte = [&](Fixture& f) {
        f.Bearbeiter->SetzeGelesen(mails[0], true);
        f.Bearbeiter->SetzeKennzeichen(mails[3], true);
        f.Bearbeiter->Verschiebe(mails[4], f.Projekte);
        f.Bearbeiter->Loesche(mails[1]);
        f.Bearbeiter->Hinzufuegen(f.Posteingang, Mail("Dazu", false, Tag(2022, 3, 3)).get());
    };
    {
        // The batch ends with this scope, without an explicit Dispose. It has to end before the
        // file is read back for the comparison.
        auto gang = anOrt.Bearbeiter->Arbeitsgang();
        schritte(anOrt);
    }
    schritte(ganz);
    const auto a = anOrt.Frisch();
    const auto b = ganz.Frisch();
    for (const std::uint32_t ordner : { anOrt.Posteingang, anOrt.Projekte }) {
        auto za = Zeilen(*a, ordner);
        auto zb = Zeilen(*b, ordner);
        // Cell 0x67F3 may differ between the two paths and is dropped. The order of rows may
        // differ too, so both lists are sorted by id before they are compared.
        const auto ordnen = [](std::vector<PstZeile>& z) {
            for (auto& zeile : z)
                std::erase_if(zeile.Zellen, [](const MapiProperty& p) { return p.PropertyId == 0x67F3; });
            std::sort(z.begin(), z.end(), [](const PstZeile& x, const PstZeile& y) { return x.Kennung < y.Kennung; });
        };
        ordnen(za);
        ordnen(zb);
        EXPECT_EQ(za, zb) << std::hex << ordner;
        EXPECT_EQ(Stand(*a, ordner).Eigen, Stand(*b, ordner).Eigen);
        EXPECT_EQ(Stand(*a, ordner).Zeile, Stand(*b, ordner).Zeile);
    }
}

TEST(PstBearbeiter, a_failed_operation_leaves_the_file_as_it_was)
{
    const auto bytes = Beispieldatei();
    // Each write of an addition fails once in turn; the editor rolls back
    // and the file reads exactly as before, with valid maps.
    auto probe = std::make_shared<Fehlerstrom>(bytes);
    std::uint32_t posteingang = 0;
    {
        PstBearbeiter b(probe, PstStromBesitz::Geliehen);
        posteingang = Unterordner(*b.Datei(), b.Datei()->Postfach().Nid(), "Posteingang");
        b.Hinzufuegen(posteingang, Mail("Probe", false, Tag(2020, 2, 2)).get());
    }
    // A run without failures gives the number of writes, which sets the range of the loop below.
    // The assertion keeps that loop from passing without having tested anything.
    const std::size_t schreibvorgaenge = probe->Schreibvorgaenge();
    ASSERT_GT(schreibvorgaenge, 3u);
    const auto vorher = Lies(bytes);
    const auto stand = Stand(*vorher, posteingang);
    for (std::size_t k = 0; k + 1 < schreibvorgaenge; ++k) {
        SCOPED_TRACE(k);
        // Each turn starts from the untouched bytes with its own stream and editor, so no failure
        // carries over into the next.
        auto strom = std::make_shared<Fehlerstrom>(bytes);
        PstBearbeiter b(strom, PstStromBesitz::Geliehen);
        // Armed only after the editor is open, so that opening cannot use up the countdown. The
        // failure happens once, which lets the writes of the rollback go through.
        strom->Scharf(k, false);
        EXPECT_THROW(b.Hinzufuegen(posteingang, Mail("Probe", false, Tag(2020, 2, 2)).get()), IOException);
        EXPECT_FALSE(b.Unbrauchbar());
        const auto nachher = Lies(strom->Bytes());
        EXPECT_EQ(strom->Bytes()[kAMapValid], 2);
        EXPECT_EQ(Suche(Zeilen(*nachher, posteingang), "Probe"), 0u);
        EXPECT_EQ(Stand(*nachher, posteingang).Eigen, stand.Eigen);
        EXPECT_EQ(nachher->Namen().Anzahl(), vorher->Namen().Anzahl());
        // The editor goes on from the committed state.
        const std::uint32_t nid = b.Hinzufuegen(posteingang, Mail("Probe", false, Tag(2020, 2, 2)).get());
        ErwarteStimmig(*Lies(strom->Bytes()), posteingang, { stand.Eigen.Anzahl + 1, stand.Eigen.Ungelesen + 1 });
        EXPECT_EQ(Lies(strom->Bytes())->Eltern(nid), posteingang);
    }
}

TEST(PstBearbeiter, a_failed_rollback_makes_the_editor_unusable)
{
    auto strom = std::make_shared<Fehlerstrom>(Beispieldatei());
    PstBearbeiter b(strom, PstStromBesitz::Geliehen);
    const auto d = b.Datei();
    const std::uint32_t posteingang = Unterordner(*d, d->Postfach().Nid(), "Posteingang");
    const std::uint32_t m = Zeilen(*d, posteingang)[0].Kennung;
    // The second write fails and so does every read after it: the rollback
    // cannot reopen the file.
    strom->Scharf(1, true, true);
    EXPECT_THROW(b.SetzeGelesen(m, true), IOException);
    EXPECT_TRUE(b.Unbrauchbar());
    // The error is now InvalidOperationException and no longer the stream's IOException: the
    // editor refuses because of its own state, even for calls that only read.
    for (const auto& op : std::vector<std::function<void()>> { [&] { b.SetzeGelesen(m, true); },
             [&] { b.Datei(); }, [&] { b.Arbeitsgang(); }, [&] { b.KomprimiereSchritt(); } })
        EXPECT_THROW(op(), InvalidOperationException);
}

TEST(PstBearbeiter, an_ost_refuses_structural_changes_before_touching_the_file)
{
    const auto pfad = std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-sample.ost";
    // The sample is loaded into memory, so the edits below never reach the file on disk.
    auto strom = std::make_shared<PstSpeicherStrom>(DateiBytes(pfad));
    PstBearbeiter b(strom, PstStromBesitz::Geliehen);
    ASSERT_TRUE(b.IstOst());
    const auto d = b.Datei();
    std::uint32_t ordner = 0;
    std::uint32_t mail = 0;
    for (const auto& o : Alle(*d))
        if (const auto z = Zeilen(*d, o); !z.empty() && !mail) {
            ordner = o;
            mail = z.front().Kennung;
        }
    ASSERT_NE(mail, 0u);
    const auto vorher = strom->Bytes();
    const std::string text = "In einer OST kann Zerant.Mail nur Gelesen und Kennzeichen setzen und komprimieren; Verschieben, Löschen und neue Mails gehen dort nur im Programm, das die OST angelegt hat.";
    const auto m = Mail("x", false, Tag(2020, 1, 1));
    for (const auto& op : std::vector<std::function<void()>> { [&] { b.Loesche(mail); }, [&] { b.Verschiebe(mail, ordner); },
             [&] { b.Hinzufuegen(ordner, m.get()); }, [&] { b.NeuerOrdner(ordner, "x", ""); },
             [&] { b.Umbenenne(ordner, "x"); }, [&] { b.LoescheOrdner(ordner); } }) {
        try {
            op();
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
    EXPECT_EQ(strom->Bytes(), vorher);
    // Read flags are set in place (or refused with the cell's text).
    const bool gelesen = PstWert::Zahl(d->Nachricht(mail)->Properties(), 0x0E07) & 1;
    try {
        b.SetzeGelesen(mail, !gelesen);
        EXPECT_EQ(PstWert::Zahl(b.Datei()->Nachricht(mail)->Properties(), 0x0E07) & 1, gelesen ? 0 : 1);
    } catch (const InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("lässt sich in einer OST nicht an Ort und Stelle ändern."), std::string::npos);
    }
}

TEST(PstBearbeiter, views_stay_alive_for_readers_on_other_threads)
{
    Fixture f;
    PstBearbeiter& b = *f.Bearbeiter;
    std::atomic<bool> fertig { false };
    std::atomic<int> gelesen { 0 };
    std::atomic<int> ueberholt { 0 };
    // The reader keeps messages of earlier views and reads them after the
    // editor has moved on: they must fail cleanly or read, never touch freed memory.
    std::thread leser([&] {
        std::vector<std::shared_ptr<PstNachricht>> alte;
        while (!fertig) {
            try {
                // The lock has to be taken before the view is fetched. Otherwise the editor could
                // supersede the view between fetching and reading, and the reads below would
                // throw.
                auto lock = b.Sperre();
                const auto d = b.Datei();
                for (const PstZeile& z : Zeilen(*d, f.Posteingang)) {
                    auto n = d->Nachricht(z.Kennung);
                    EXPECT_FALSE(n->Text().empty());
                    alte.push_back(std::move(n));
                    ++gelesen;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << "unter der Sperre: " << e.what();
            }
            // This runs outside the lock on purpose: the editor may supersede a view at any moment
            // here. ObjectDisposedException is the only failure accepted; anything else would
            // leave the thread function and end the process.
            for (const auto& n : alte) {
                try {
                    n->Recipients();
                    n->Attachments();
                } catch (const ObjectDisposedException&) {
                    ++ueberholt;
                }
            }
            // Bounds the number of old messages kept: at 201 the oldest 100 go, so messages of
            // outdated views remain in the list.
            if (alte.size() > 200)
                alte.erase(alte.begin(), alte.begin() + 100);
        }
    });
    const auto mails = f.Mails(f.Posteingang);
    // The reader holds messages of a first view before the editor moves on;
    // otherwise a fast editor may finish before the reader takes the lock once.
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline keeps a reader that never gets going from blocking the test; the check on
    // gelesen after the join then reports it.
    while (gelesen == 0 && std::chrono::steady_clock::now() < frist)
        std::this_thread::yield();
    for (int i = 0; i < 150; ++i) {
        b.SetzeGelesen(mails[static_cast<std::size_t>(i) % mails.size()], i % 2 == 0);
        if (i % 10 == 0)
            b.Hinzufuegen(f.Posteingang, Mail(fmt::format("Neben dem Leser {}", i), false, Tag(2020, 1, 1)).get());
    }
    // Must be set before join, since the reader leaves its loop only when it sees this flag.
    fertig = true;
    leser.join();
    EXPECT_GT(gelesen.load(), 0);
    const auto d = f.Frisch();
    const Ordnerstand s = Stand(*d, f.Posteingang);
    EXPECT_EQ(s.Eigen, s.Inhalt);
    EXPECT_EQ(s.Zeile, s.Inhalt);
}

TEST(PstBearbeiter, a_reader_without_the_lock_never_hangs_the_editor)
{
    // The reader takes no lock of its own: its reads take the view's page
    // cache lock and the editor's, while the editor, under its lock, reads
    // through the same view and its name map. A hang shows as a stopped test.
    for (int runde = 0; runde < 40; ++runde) {
        Fixture f;
        PstBearbeiter& b = *f.Bearbeiter;
        std::atomic<bool> fertig { false };
        std::atomic<int> gelesen { 0 };
        std::thread leser([&] {
            while (!fertig) {
                try {
                    const auto d = b.Datei();
                    for (const std::uint32_t ordner : { f.Posteingang, f.Projekte })
                        for (const PstZeile& z : Zeilen(*d, ordner)) {
                            // Not through Nachricht: that would read the view's name map first.
                            PstLtp::Eigenschaften(*d->Knoten(z.Kennung));
                            ++gelesen;
                        }
                } catch (const ObjectDisposedException&) {
                    // The editor moved on; the next view reads.
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    return;
                }
            }
        });
        // The editor's first read of the name map goes through the view the
        // reader is walking.
        while (gelesen < 3)
            std::this_thread::yield();
        std::vector<std::uint32_t> neue;
        // Every third turn moves the newest message and the turn after it deletes the oldest still
        // listed. Turn 2 deletes message 0 from the inbox, turn 5 deletes message 1, which turn 1
        // had moved to the other folder, so deletions hit both folders. Eight of the twelve
        // remain.
        for (int i = 0; i < 12; ++i) {
            neue.push_back(b.Hinzufuegen(f.Posteingang, Mail(fmt::format("Neu {}", i), false, Tag(2021, 2, 2)).get()));
            if (i % 3 == 1)
                b.Verschiebe(neue.back(), f.Projekte);
            if (i % 3 == 2) {
                b.Loesche(neue.front());
                neue.erase(neue.begin());
            }
        }
        fertig = true;
        leser.join();
        const auto d = f.Frisch();
        for (const std::uint32_t ordner : { f.Posteingang, f.Projekte }) {
            const Ordnerstand s = Stand(*d, ordner);
            EXPECT_EQ(s.Eigen, s.Inhalt);
            EXPECT_EQ(s.Zeile, s.Inhalt);
        }
    }
}

TEST(PstBearbeiter, a_superseded_view_refuses_to_read_and_a_fresh_one_reads)
{
    Fixture f;
    const auto alt = f.Bearbeiter->Datei();
    // As long as nothing is edited, repeated calls return the same view object.
    EXPECT_EQ(f.Bearbeiter->Datei(), alt);
    const std::uint32_t m = f.Mails(f.Posteingang)[0];
    f.Bearbeiter->SetzeGelesen(m, true);
    EXPECT_THROW(alt->Nachricht(m), ObjectDisposedException);
    const auto neu = f.Bearbeiter->Datei();
    EXPECT_NE(neu, alt);
    EXPECT_EQ(PstWert::Zahl(neu->Nachricht(m)->Properties(), 0x0E07) & 1, 1);
}

TEST(PstBearbeiter, deleting_a_folder_tree_that_lists_its_own_ancestor_ends)
{
    Fixture f;
    const std::uint32_t a = f.Bearbeiter->NeuerOrdner(f.Posteingang, "A", "IPF.Note");
    const std::uint32_t c = f.Bearbeiter->NeuerOrdner(a, "C", "IPF.Note");
    const std::uint32_t m = f.Bearbeiter->Hinzufuegen(c, Mail("In C", true, Tag(2020, 1, 1)).get());
    // The loop is written with PstAenderung directly on the stream, so the editor is dropped first
    // and a new one opened afterwards, which then reads the altered table.
    f.Bearbeiter.reset();
    {
        // C's hierarchy table gets a row naming A: a loop in the tree.
        auto a2 = PstAenderung::Oeffne(f.Strom);
        const NbtEintrag t = *a2->Knoten((c & ~0x1Fu) | 0x0D);
        // The existing columns are passed on so that the rewritten table keeps its layout and
        // differs only in its rows.
        const std::vector<std::uint32_t> spalten = PstLtpAenderung::Spalten(PstKnoten(a2->Lesen(), t));
        PstZielZeile zeile;
        zeile.Kennung = a;
        // The key joins the property id in the upper 16 bits, 0x3001, with the type in the lower
        // ones, 0x001F.
        zeile.Zellen[0x3001001F] = std::string("A");
        // Writing the table returns a new node entry; without storing it, the node would still
        // lead to the old table.
        a2->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*a2, t, spalten, { zeile }));
        a2->Uebernimm();
    }
    f.Bearbeiter = std::make_unique<PstBearbeiter>(f.Strom, PstStromBesitz::Geliehen);
    // Following the rows leads from A to C and back to A, so the walk has to notice folders it has
    // already met in order to end.
    f.Bearbeiter->LoescheOrdner(a);
    const auto d = f.Frisch();
    for (const std::uint32_t nid : { a, c, m })
        EXPECT_FALSE(d->Ndb().Knoten(nid)) << std::hex << nid;
    EXPECT_EQ(Unterordner(*d, f.Posteingang, "A"), 0u);
    ErwarteStimmig(*d, f.Posteingang, { 6, 3 });
}

TEST(PstBearbeiter, opening_a_file_another_program_holds_names_it)
{
    PstTest::TempDir tmp("zerant-bearbeiter-offen");
    const auto pfad = tmp.Pfad() / "gesperrt.pst";
    const auto bytes = Beispieldatei();
    Zerant::ErsetzeAtomar(pfad, bytes);
    // Kept in a variable so that the file stays open while the second attempt is made.
    auto erster = PstBearbeiter::Oeffne(pfad);
    try {
        PstBearbeiter::Oeffne(pfad);
        ADD_FAILURE();
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "Die Datei „gesperrt.pst“ ist geöffnet (in einem anderen Programm?) und kann nicht geändert werden.");
        EXPECT_TRUE(e.InnerException());
    }
    erster.reset();
    // The file can be opened again once the first editor is gone. The editor returned here is
    // discarded at once, which closes it again.
    EXPECT_NO_THROW(PstBearbeiter::Oeffne(pfad));
    EXPECT_THROW(PstBearbeiter::Oeffne(tmp.Pfad() / "fehlt.pst"), FileNotFoundException);
    Zerant::ErsetzeAtomar(tmp.Pfad() / "kaputt.pst", std::string_view("kein PST"));
    EXPECT_THROW(PstBearbeiter::Oeffne(tmp.Pfad() / "kaputt.pst"), InvalidDataException);
}
