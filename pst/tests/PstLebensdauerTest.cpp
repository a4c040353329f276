// Folders and messages keep their file alive: a reader that lets the file go
// goes on reading through them (under AddressSanitizer a dangling file fails).

#include "pst/PstDatei.h"
#include "pst/PstLtp.h"
#include "pst/PstVokabular.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zerant::Global::Office;

namespace {

// The first message of the first folder below `ordner` that has one.
std::optional<std::uint32_t> ErsteNachricht(const PstDatei& datei, const PstOrdner& ordner)
{
    if (const auto inhalt = datei.KnotenOderNull(MitTyp(ordner.Nid(), PstKnotentyp::kInhalt)))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            if (Knotentyp(zeile.Kennung) == PstKnotentyp::kNachricht)
                return zeile.Kennung;
    for (const PstOrdner& kind : ordner.Unterordner())
        if (const auto nid = ErsteNachricht(datei, kind))
            return nid;
    return std::nullopt;
}

}

TEST(PstLebensdauer, folders_and_messages_read_on_after_the_file_is_dropped)
{
    auto datei = PstDatei::Oeffne(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst");
    const std::weak_ptr<PstDatei> beobachter = datei;
    const PstOrdner postfach = datei->Postfach();
    const auto nid = ErsteNachricht(*datei, postfach);
    ASSERT_TRUE(nid);
    const std::string name = postfach.Name();
    const std::size_t unterordner = postfach.Unterordner().size();
    const std::size_t eigenschaften = datei->Nachricht(*nid)->Properties().size();
    // Made before the drop, read for the first time after it.
    const auto nachricht = datei->Nachricht(*nid);
    const PstOrdner frisch(*datei, postfach.Nid());

    datei.reset();
    EXPECT_FALSE(beobachter.expired());
    EXPECT_EQ(frisch.Name(), name);
    EXPECT_EQ(frisch.Unterordner().size(), unterordner);
    EXPECT_EQ(nachricht->Properties().size(), eigenschaften);
    (void)nachricht->Recipients();
    for (const auto& anlage : nachricht->Attachments())
        if (const auto eingebettet = anlage->EmbeddedMessage())
            (void)eingebettet->Properties();
}

TEST(PstLebensdauer, the_file_goes_with_its_last_folder_or_message)
{
    auto datei = PstDatei::Oeffne(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst");
    const std::weak_ptr<PstDatei> beobachter = datei;
    auto ordner = std::make_optional(datei->Postfach());
    const auto nid = ErsteNachricht(*datei, *ordner);
    ASSERT_TRUE(nid);
    auto nachricht = datei->Nachricht(*nid);

    datei.reset();
    ordner.reset();
    EXPECT_FALSE(beobachter.expired());
    nachricht.reset();
    EXPECT_TRUE(beobachter.expired());
}
