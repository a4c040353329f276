// Every operation of the editing interface, a batch and an archive step,
// stopped at each of their writes: each frozen image opens, is consistent
// and shows the file from before or from after the operation.

#include "PstAenderungHilfen.h"
#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"

#include "pst/PstArchivierer.h"
#include "pst/PstBearbeiter.h"

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// Node ids looked up once in the unchanged sample file. They hold for every run because each one
// starts from those same bytes. A folder that isn't found leaves its id at 0.
struct Nids {
    std::uint32_t Postfach = 0;
    std::uint32_t Posteingang = 0;
    std::uint32_t Projekte = 0;
    std::uint32_t Kalender = 0;
    // In row order of the contents table. The operations index up to 4, so the sample needs at
    // least five mails in this folder.
    std::vector<std::uint32_t> Mails;
};

Nids Finde(const std::vector<std::uint8_t>& bytes)
{
    const auto d = Lies(bytes);
    Nids n;
    n.Postfach = d->Postfach().Nid();
    n.Posteingang = Unterordner(*d, n.Postfach, "Posteingang");
    // Searched below Posteingang, so that id has to be known first.
    n.Projekte = Unterordner(*d, n.Posteingang, "Projekte");
    n.Kalender = Unterordner(*d, n.Postfach, "Kalender");
    for (const PstZeile& z : Zeilen(*d, n.Posteingang))
        n.Mails.push_back(z.Kennung);
    return n;
}

// One operation to interrupt. Name becomes part of the generated test name, so it must be unique
// and use only ASCII letters, digits and underscores; hence "geloescht" without an umlaut.
struct Fall {
    const char* Name;
    std::function<void(PstBearbeiter&, const Nids&)> Operation;
};

// The lambdas run long after this function has returned, so they hold neu by value and get
// everything else through their arguments.
std::vector<Fall> Faelle()
{
    const NamedPropertyName neu { Guid::Parse("00020329-0000-0000-C000-000000000046"), std::nullopt, std::string("Absturzprobe") };
    return {
        { "gelesen", [](PstBearbeiter& b, const Nids& n) { b.SetzeGelesen(n.Mails[0], true); } },
        { "gekennzeichnet", [](PstBearbeiter& b, const Nids& n) { b.SetzeKennzeichen(n.Mails[1], true); } },
        { "verschoben", [](PstBearbeiter& b, const Nids& n) { b.Verschiebe(n.Mails[2], n.Projekte); } },
        { "geloescht", [](PstBearbeiter& b, const Nids& n) { b.Loesche(n.Mails[3]); } },
        { "hinzugefuegt",
            [neu](PstBearbeiter& b, const Nids& n) {
                // This property name does not occur in the sample file, so the case covers a name
                // that is new to it as well as a new item.
                b.Hinzufuegen(n.Posteingang, Mail("Neu", false, Tag(2025, 1, 1), { Wert(0x8000, 0x001F, std::string("x"), neu) }).get());
            } },
        { "neuer_ordner", [](PstBearbeiter& b, const Nids& n) { b.NeuerOrdner(n.Kalender, "Feiertage", "IPF.Appointment"); } },
        { "umbenannt", [](PstBearbeiter& b, const Nids& n) { b.Umbenenne(n.Projekte, "Vorhaben"); } },
        { "ordner_geloescht", [](PstBearbeiter& b, const Nids& n) { b.LoescheOrdner(n.Projekte); } },
        { "arbeitsgang",
            [](PstBearbeiter& b, const Nids& n) {
                // Mixes changes to existing items, a move, an addition and a delete in one batch,
                // so a stop must show all of them or none.
                auto gang = b.Arbeitsgang();
                b.SetzeGelesen(n.Mails[0], true);
                b.Verschiebe(n.Mails[1], n.Projekte);
                b.Hinzufuegen(n.Projekte, Mail("Im Gang", false, Tag(2021, 1, 1)).get());
                b.Loesche(n.Mails[4]);
                // Ended by an explicit call inside the operation, so a stop raised here leaves as
                // an ordinary exception; one escaping a destructor would by default end the
                // process.
                gang.Dispose();
            } },
    };
}

class PstBearbeiterAbsturz : public testing::TestWithParam<Fall> { };

}

TEST_P(PstBearbeiterAbsturz, every_stop_leaves_the_old_or_the_new_file)
{
    const auto vorher = Beispieldatei();
    const Nids n = Finde(vorher);
    const Fall& f = GetParam();
    StromAbsturztest(
        vorher,
        [&](std::shared_ptr<PstStrom> strom) {
            // A new editor for each run, on a stream it only borrows: the harness still needs the
            // stream after the editor is gone.
            PstBearbeiter b(std::move(strom), PstStromBesitz::Geliehen);
            f.Operation(b, n);
        },
        // The peers read the changed files in the peer test; here every
        // frozen image is checked for consistency only, which is what the
        // crash can break.
        false);
}

INSTANTIATE_TEST_SUITE_P(Operationen, PstBearbeiterAbsturz, testing::ValuesIn(Faelle()),
    [](const testing::TestParamInfo<Fall>& info) { return std::string(info.param.Name); });

TEST(PstArchiviererAbsturz, a_stop_in_the_source_never_loses_an_item)
{
    const auto vorher = Beispieldatei();
    // Exactly the sample items dated before the cutoff of 1 June 2019: "Mail 0" is from 1 January
    // 2019, "Weg" from 2018, "Ganz alt" from 2017. "Mail 1", from February 2020, already stays.
    // Changing the sample dates or the cutoff means changing this list.
    const std::multiset<std::string> alt { "Mail 0", "Weg", "Ganz alt" };
    // Numbers the archive folders so that no run finds an archive left by an earlier one; the
    // process id keeps parallel test processes apart.
    int lauf = 0;
    StromAbsturztest(
        vorher,
        [&](std::shared_ptr<PstStrom> strom) {
            // Archives in memory where the system offers it: this runs once per
            // write of the source, and each archive commit syncs its file.
            const std::filesystem::path ordner = (std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                                         : std::filesystem::temp_directory_path())
                / fmt::format("zerant-archiv-absturz-{}-{}", ::getpid(), lauf++);
            // Declared before the editor and the archiver, so it is destroyed after them and
            // removes the folder once they are done with it. The error_code overload keeps a
            // failed removal from throwing while Absturz is passing through.
            struct Weg {
                std::filesystem::path p;
                ~Weg()
                {
                    std::error_code ec;
                    std::filesystem::remove_all(p, ec);
                }
            } weg { ordner };
            PstBearbeiter quelle(std::move(strom), PstStromBesitz::Geliehen);
            PstArchivierer a(ordner, "Absturz", std::int64_t { 1 } << 30);
            // Gives the same cutoff for every folder, deleted items included.
            const auto stichtag = std::make_shared<const PstArchivierer::Entscheidung>(
                [](const PstArchivOrdner&) { return std::optional(Tag(2019, 6, 1)); });
            try {
                a.Archiviere(&quelle, stichtag, 100);
            } catch (const Absturz&) {
                // The source stopped while deleting: the archive holds every copy.
                a.Dispose();
                // Read only after Dispose, from the bytes on disk, so the check sees what the
                // archive file really holds.
                const auto archiv = Lies(DateiBytes(a.Pfad(1)));
                // A multiset, so an item copied twice fails the comparison just like a missing
                // one.
                std::multiset<std::string> kopiert;
                for (const std::uint32_t o : Alle(*archiv))
                    for (const PstZeile& z : Zeilen(*archiv, o))
                        kopiert.insert(PstWert::Text(z.Zellen, 0x0037).value_or(""));
                // Holds for a stop at any write of the source, even the first. So the copies from
                // all folders must be in the archive before the source is touched at all;
                // archiving and deleting folder by folder would fail here.
                EXPECT_EQ(kopiert, alt);
                // Passed on so that the harness still learns of the stop and can check the frozen
                // source.
                throw;
            }
        },
        false);
}
