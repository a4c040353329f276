/*
 * Checks reading, failure mapping, atomic replacement, locking and positioned access on real
 * files. The fixture makes a fresh temporary directory before a test and deletes it with its
 * contents afterwards, so tests can reuse names and leave files behind. Expected state is prepared
 * with plain streams and chmod and read back through LiesDatei or stat, which keeps the set-up
 * independent of the code being tested.
 */
#include "base/Datei.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace Zerant {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class DateiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer and the string
        // holds the real name afterwards.
        std::string vorlage = (fs::temp_directory_path() / "zerant-datei-XXXXXX").string();
        ASSERT_NE(mkdtemp(vorlage.data()), nullptr);
        m_ordner = vorlage;
    }
    void TearDown() override { fs::remove_all(m_ordner); }

    fs::path Pfad(const char* name) const { return m_ordner / name; }

    static void Schreibe(const fs::path& pfad, std::string_view inhalt)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller goes on.
        std::ofstream(pfad, std::ios::binary) << inhalt;
    }

    // Masks off the file type and keeps the twelve mode bits, so a regular file with st_mode
    // 0100600 yields 0600.
    static mode_t Rechte(const fs::path& pfad)
    {
        struct stat info {};
        EXPECT_EQ(stat(pfad.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    fs::path m_ordner;
};

TEST_F(DateiTest, errno_maps_to_one_failure_kind_naming_the_path)
{
    fs::path fehlt = Pfad("fehlt.txt");
    try {
        LiesDatei(fehlt);
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Fehler beim Lesen von „" + fehlt.string() + "“: Die Datei wurde nicht gefunden.");
    }
    Schreibe(Pfad("datei"), "x");
    // Here the parent is missing, whereas above just the last component was; the two cases raise
    // different types.
    EXPECT_THROW(LiesDatei(Pfad("ordner/fehlt.txt")), DirectoryNotFoundException);
    // A regular file used as a parent counts as a missing directory too.
    EXPECT_THROW(LiesDatei(Pfad("datei/unter.txt")), DirectoryNotFoundException);
    EXPECT_THROW(LiesDatei(m_ordner), IOException);

    struct Fall {
        int error;
        const char* art;
    };
    for (const Fall& f : std::initializer_list<Fall> { { EACCES, "zugriff" }, { EPERM, "zugriff" },
             { EROFS, "zugriff" }, { ENOSPC, "io" }, { EIO, "io" }, { ENOTDIR, "ordner" }, { EOVERFLOW, "io" } }) {
        SCOPED_TRACE(f.error);
        // DirectoryNotFoundException derives from IOException, so its handler must stand before
        // the general one or "ordner" would be caught as "io".
        try {
            WirfDateifehler(f.error, "/tmp/a.txt");
        } catch (const UnauthorizedAccessException& e) {
            EXPECT_STREQ(f.art, "zugriff");
            EXPECT_NE(e.Message().find("„/tmp/a.txt“"), std::string::npos) << e.Message();
        } catch (const DirectoryNotFoundException&) {
            EXPECT_STREQ(f.art, "ordner");
        } catch (const IOException& e) {
            EXPECT_STREQ(f.art, "io");
            EXPECT_NE(e.Message().find("„/tmp/a.txt“: "), std::string::npos) << e.Message();
        }
    }
    try {
        WirfDateifehler(EOVERFLOW, "/x");
    } catch (const IOException& e) {
        // This error is reported by its symbolic name instead of a German sentence.
        EXPECT_EQ(e.Message(), "„/x“: Systemfehler EOVERFLOW.");
    }
}

TEST_F(DateiTest, atomic_replace_writes_through_a_new_file_with_the_final_mode)
{
    fs::path ziel = Pfad("konten.json");
    Schreibe(ziel, "alt");
    // A stale ".neu" with wider rights must not pass them on.
    Schreibe(Pfad("konten.json.neu"), "halb");
    // Creation is subject to the umask; chmod sets exactly 0666 whatever the umask is.
    chmod(Pfad("konten.json.neu").c_str(), 0666);

    ErsetzeAtomar(ziel, std::string_view("neu"), 0600);
    EXPECT_EQ(LiesDatei(ziel), "neu");
    EXPECT_EQ(Rechte(ziel), 0600u);
    EXPECT_FALSE(fs::exists(Pfad("konten.json.neu")));

    Bytes gross(200'000);
    // The bytes step by 7 modulo 256 and so run through all values, zero included; i = 37 gives
    // 259 - 256 = 3.
    for (std::size_t i = 0; i < gross.size(); ++i)
        gross[i] = static_cast<std::uint8_t>(i * 7);
    // This target does not exist yet, so the call must also create files, with the requested mode.
    ErsetzeAtomar(Pfad("neu.bin"), gross, 0644);
    std::string gelesen = LiesDatei(Pfad("neu.bin"));
    EXPECT_EQ(Bytes(gelesen.begin(), gelesen.end()), gross);
    EXPECT_EQ(Rechte(Pfad("neu.bin")), 0644u);
}

TEST_F(DateiTest, failed_atomic_replace_keeps_the_old_content)
{
    // The rename fails: the destination is a directory that is not empty.
    fs::create_directory(Pfad("ziel"));
    Schreibe(Pfad("ziel/drin.txt"), "alt");
    EXPECT_THROW(ErsetzeAtomar(Pfad("ziel"), std::string_view("neu")), IOException);
    EXPECT_EQ(LiesDatei(Pfad("ziel/drin.txt")), "alt");
    // A failed replacement takes its own new file away again.
    EXPECT_FALSE(fs::exists(Pfad("ziel.neu")));

    // The new file cannot be made: its name is taken by a directory.
    Schreibe(Pfad("daten"), "alt");
    fs::create_directory(Pfad("daten.neu"));
    // The entry keeps a plain remove from clearing the directory out of the way.
    Schreibe(Pfad("daten.neu/x"), "");
    EXPECT_THROW(ErsetzeAtomar(Pfad("daten"), std::string_view("neu")), IOException);
    EXPECT_EQ(LiesDatei(Pfad("daten")), "alt");

    // A missing parent is reported and not created on the way.
    EXPECT_THROW(ErsetzeAtomar(Pfad("fehlt/daten"), std::string_view("neu")), DirectoryNotFoundException);
    EXPECT_FALSE(fs::exists(Pfad("fehlt")));
}

TEST_F(DateiTest, locks_keep_a_second_editor_out)
{
    fs::path pfad = Pfad("archiv.pst");
    Schreibe(pfad, "inhalt");
    using Modus = OffeneDatei::Modus;
    {
        // Both opens happen in one process, so the lock has to belong to the open object; a lock
        // held per process would not refuse the second one.
        OffeneDatei editor(pfad, Modus::LesenSchreiben, DateiFreigabe::Keine);
        try {
            OffeneDatei zweiter(pfad, Modus::LesenSchreiben, DateiFreigabe::Keine);
            FAIL();
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message(), "Die Datei wird von einem anderen Programm verwendet: " + pfad.string());
        }
        EXPECT_THROW(OffeneDatei(pfad, Modus::Lesen, DateiFreigabe::Lesen), IOException);
        // Creating over a held file must not empty it.
        EXPECT_THROW(OffeneDatei(pfad, Modus::Erzeugen, DateiFreigabe::Keine), IOException);
        // LiesDatei takes no part in the locking: it reads while the editor holds the file
        // exclusively.
        EXPECT_EQ(LiesDatei(pfad), "inhalt");

        // The lock moves with the object and ends with it.
        OffeneDatei verschoben = std::move(editor);
        EXPECT_FALSE(editor.Offen());
        EXPECT_THROW(OffeneDatei(pfad, Modus::Lesen, DateiFreigabe::Keine), IOException);
    }
    // The editor's lock ended with the block above. Readers that both allow reading coexist, but
    // they shut out an exclusive writer.
    OffeneDatei leser1(pfad, Modus::Lesen, DateiFreigabe::Lesen);
    OffeneDatei leser2(pfad, Modus::Lesen, DateiFreigabe::Lesen);
    EXPECT_THROW(OffeneDatei(pfad, Modus::LesenSchreiben, DateiFreigabe::Keine), IOException);
    leser1.Schliesse();
    leser2.Schliesse();
    // Erzeugen empties an existing file once the lock is granted: the six bytes of "inhalt" are
    // gone.
    OffeneDatei editor(pfad, Modus::Erzeugen, DateiFreigabe::Keine);
    EXPECT_EQ(editor.Laenge(), 0u);
}

TEST_F(DateiTest, positioned_reads_and_writes)
{
    using Modus = OffeneDatei::Modus;
    fs::path pfad = Pfad("block.bin");
    OffeneDatei datei(pfad, Modus::Neu, DateiFreigabe::Keine);
    const Bytes daten { 1, 2, 3 };
    // Writing beyond the end of the empty file leaves a gap that reads as zeros, and the length
    // becomes 10 + 3 = 13.
    datei.SchreibeAn(10, daten);
    EXPECT_EQ(datei.Laenge(), 13u);

    Bytes puffer(4, 0xEE);
    EXPECT_EQ(datei.LiesAn(9, puffer, OffeneDatei::Lesen::BisEnde), 4u);
    EXPECT_EQ(puffer, (Bytes { 0, 1, 2, 3 }));
    // Bytes 11 and 12 are left before the end at 13, so two of the four requested arrive. Without
    // BisEnde the same short read is an error.
    EXPECT_EQ(datei.LiesAn(11, puffer, OffeneDatei::Lesen::BisEnde), 2u);
    EXPECT_THROW(datei.LiesAn(11, puffer), IOException);
    // The end of this range does not fit 64 bits: UINT64_MAX - 1 + 4 would wrap to 2 and look
    // valid.
    EXPECT_THROW(datei.LiesAn(UINT64_MAX - 1, puffer), ArgumentOutOfRangeException);

    datei.SetzeLaenge(11);
    // Shortened to 11, the file still has bytes 8, 9 and 10 from here.
    EXPECT_EQ(datei.LiesAn(8, puffer, OffeneDatei::Lesen::BisEnde), 3u);
    datei.SetzeLaenge(100);
    EXPECT_EQ(datei.Laenge(), 100u);
    datei.Synchronisiere();

    // Neu took this name while it was free; now that the file exists and is held, the same call is
    // refused.
    EXPECT_THROW(OffeneDatei(Pfad("block.bin"), Modus::Neu, DateiFreigabe::Lesen), IOException);
    EXPECT_THROW(OffeneDatei(Pfad("fehlt.bin"), Modus::Lesen, DateiFreigabe::Lesen), FileNotFoundException);
    EXPECT_THROW(OffeneDatei(m_ordner, Modus::Lesen, DateiFreigabe::Lesen), IOException);

    datei.Schliesse();
    EXPECT_THROW(datei.Laenge(), ObjectDisposedException);
    EXPECT_THROW(datei.LiesAn(0, puffer), ObjectDisposedException);
}

}
}
