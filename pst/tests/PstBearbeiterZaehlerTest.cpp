// Folder counts inside a batch are kept in memory and written once: a view
// made in the middle of the batch, its end, and a folder deleted after its
// counts changed must all see or leave the counts the rows say.

#include "PstBearbeiterHilfen.h"

#include "pst/PstBearbeiter.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

TEST(PstBearbeiterZaehler, counts_of_a_batch_match_the_rows_in_views_and_after_its_end)
{
    auto strom = std::make_shared<PstSpeicherStrom>(Beispieldatei(12));
    PstBearbeiter b(strom, PstStromBesitz::Geliehen);
    const auto d = b.Datei();
    const std::uint32_t ein = Unterordner(*d, d->Postfach().Nid(), "Posteingang");
    const std::uint32_t projekte = Unterordner(*d, ein, "Projekte");
    // By subject: "Mail 0" to "Mail 2" are the unread ones.
    std::vector<std::uint32_t> mails(12);
    for (const PstZeile& z : Zeilen(*d, ein))
        mails.at(std::stoul(PstWert::Text(z.Zellen, 0x0037).value_or("").substr(5))) = z.Kennung;
    const auto stimmt = [](const PstDatei& datei, std::uint32_t ordner) {
        const Ordnerstand s = Stand(datei, ordner);
        EXPECT_EQ(s.Eigen, s.Inhalt);
        EXPECT_EQ(s.Zeile, s.Inhalt);
        return s.Inhalt;
    };
    {
        auto gang = b.Arbeitsgang();
        // The unread ones among them, so both counts move.
        for (std::size_t i = 0; i < 5; ++i)
            b.Loesche(mails[i]);
        b.SetzeGelesen(mails[5], false);
        b.Verschiebe(mails[6], projekte);
        b.Hinzufuegen(ein, Mail("Neu", false, Tag(2025, 1, 1)).get());
        // A view in the middle of the batch.
        const auto mitten = b.Datei();
        EXPECT_EQ(stimmt(*mitten, ein), (Zaehler { 7, 2 }));
        EXPECT_EQ(stimmt(*mitten, projekte), (Zaehler { 3, 1 }));
        // Counts may go on changing after the view.
        b.SetzeGelesen(mails[7], false);
        b.Loesche(mails[8]);
        gang.Dispose();
    }
    const auto nachher = Lies(strom->Bytes());
    EXPECT_EQ(stimmt(*nachher, ein), (Zaehler { 6, 3 }));
    EXPECT_EQ(stimmt(*nachher, projekte), (Zaehler { 3, 1 }));

    // A folder whose counts changed and that goes in the same batch.
    {
        auto gang = b.Arbeitsgang();
        b.Verschiebe(mails[9], projekte);
        b.LoescheOrdner(projekte);
        gang.Dispose();
    }
    const auto zuletzt = Lies(strom->Bytes());
    EXPECT_EQ(Unterordner(*zuletzt, ein, "Projekte"), 0u);
    EXPECT_EQ(stimmt(*zuletzt, ein), (Zaehler { 5, 3 }));
}

// In a batch the in-place edits of a large contents table write fresh
// copies of its blocks again and again; the copies superseded within the
// batch must not pile up in the file until its end.
TEST(PstBearbeiterZaehler, a_long_batch_grows_the_file_no_more_than_single_edits)
{
    auto strom = std::make_shared<PstSpeicherStrom>(Beispieldatei(3000));
    PstBearbeiter b(strom, PstStromBesitz::Geliehen);
    const std::uint32_t ein = Unterordner(*b.Datei(), b.Datei()->Postfach().Nid(), "Posteingang");
    std::vector<std::uint32_t> mails;
    for (const PstZeile& z : Zeilen(*b.Datei(), ein))
        mails.push_back(z.Kennung);
    ASSERT_EQ(mails.size(), 3000u);
    const std::size_t anfang = strom->Bytes().size();
    {
        auto gang = b.Arbeitsgang();
        for (std::size_t i = 0; i < 1000; ++i)
            b.SetzeGelesen(mails[i], i % 2 == 0);
        gang.Dispose();
    }
    {
        auto gang = b.Arbeitsgang();
        for (std::size_t i = 1000; i < 3000; ++i)
            b.Loesche(mails[i]);
        gang.Dispose();
    }
    EXPECT_LT(strom->Bytes().size(), anfang + 1'048'576) << "vorher " << anfang;
    const auto nachher = Lies(strom->Bytes());
    const Ordnerstand s = Stand(*nachher, ein);
    EXPECT_EQ(s.Inhalt, (Zaehler { 1000, 500 }));
    EXPECT_EQ(s.Eigen, s.Inhalt);
    EXPECT_EQ(s.Zeile, s.Inhalt);
}
