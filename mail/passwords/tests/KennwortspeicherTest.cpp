// The encrypted password store: its file, and its key in a real keyring
// (the private session bus of tools/test) or in the stand-in service.
#include "base/Datei.h"
#include "mail/passwords/Kennwortspeicher.h"
#include "mail/passwords/KennwortspeicherException.h"
#include "mail/passwords/tests/Attrappe.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using namespace Zerant;
using namespace Zerant::Global::Kennwort;
using Zerant::Global::Kennwort::Test::Attrappe;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDienst = "org.zerant.mail";

using Ordner = Zerant::Test::TempOrdner;

// Points the store at one bus (or none) for the length of a test.
struct Sitzungsbus : Zerant::Test::GesetzteUmgebung {
    explicit Sitzungsbus(const char* adresse)
        : GesetzteUmgebung("DBUS_SESSION_BUS_ADDRESS", adresse)
    {
    }
};

std::string Lies(const fs::path& datei)
{
    return LiesDatei(datei);
}

// Returns the message of a Zerant::Exception thrown by f, or "(kein Fehler)", so that a call which
// wrongly succeeds shows up as a mismatch in EXPECT_EQ. Other exception types pass through and
// fail the test by themselves.
template <typename F>
std::string Fehler(F&& f)
{
    try {
        f();
    } catch (const Zerant::Exception& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

std::string Hex(std::string_view bytes)
{
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char ziffern[3];
    for (const char c : bytes) {
        // Where char is signed, byte 0xE4 would widen to a negative int and print as "ffffffe4",
        // which the buffer cuts to "ff"; the cast keeps it "e4".
        std::snprintf(ziffern, sizeof ziffern, "%02x", static_cast<unsigned char>(c));
        text += ziffern;
    }
    return text;
}

// Runs a shell command and returns its standard output.
std::string Befehl(const std::string& befehl)
{
    std::string ausgabe;
    // pclose also waits for the command to end. Its exit status is dropped, so callers judge a
    // command by its output.
    std::unique_ptr<FILE, int (*)(FILE*)> rohr(::popen(befehl.c_str(), "r"), ::pclose);
    char block[512];
    // Reads until the command closes its output. A line longer than 511 characters arrives in
    // several blocks and is joined again here.
    while (rohr && std::fgets(block, sizeof block, rohr.get()))
        ausgabe += block;
    return ausgabe;
}

// Null when the variable is unset. SetUp skips the test in that case, which lets later callers
// build a std::string from the result.
const char* Schluesselbund()
{
    return std::getenv("ZERANT_TEST_DBUS_ADDRESS");
}

}

TEST(Kennwortspeicher, checks_its_arguments_and_creates_the_folder)
{
    Ordner ordner;
    EXPECT_EQ(Fehler([] { Kennwortspeicher(" \t", kDienst); }), "Der Wert darf nicht leer sein.");
    try {
        // U+2003 is a space outside ASCII, so the check for a blank name has to know Unicode white
        // space and not just blanks and tabs.
        Kennwortspeicher(ordner.Pfad(), "\u2003");
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "dienst");
    }
    // Neither "neu" nor "tief" exists yet, so the constructor has to create more than one level.
    // It does not unlock: reading fails until EntsperreMitBetriebssystem has succeeded.
    Kennwortspeicher speicher(ordner.Pfad() / "neu" / "tief", kDienst);
    EXPECT_TRUE(fs::is_directory(ordner.Pfad() / "neu" / "tief"));
    EXPECT_EQ(speicher.Datei(), ordner.Pfad() / "neu" / "tief" / "kennwoerter.bin");
    EXPECT_EQ(Fehler([&] { speicher.Hole("a"); }), "Der Kennwortspeicher ist gesperrt.");
}

TEST(Kennwortspeicher, stays_locked_without_a_session_bus_and_writes_nothing)
{
    Sitzungsbus kein(nullptr);
    Ordner ordner;
    Kennwortspeicher speicher(ordner.Pfad(), kDienst);
    // With no store file yet, a missing bus gives false. With a sound file already there, the same
    // situation throws, as the "38 bytes" case of the next test shows.
    EXPECT_FALSE(speicher.EntsperreMitBetriebssystem());
    EXPECT_FALSE(fs::exists(speicher.Datei()));
    EXPECT_EQ(Fehler([&] { speicher.Setze("a", "b"); }), "Der Kennwortspeicher ist gesperrt.");
}

TEST(Kennwortspeicher, refuses_damaged_files_before_asking_the_keyring)
{
    Sitzungsbus kein(nullptr);
    // The smallest sound image: 4 bytes of magic, version 1, key mode 3, a four-byte length n = 0
    // and 28 further bytes, 38 in all. The explicit size 6 takes the bytes of the literal without
    // its terminator.
    const std::string gut = std::string("QXSB\x01\x03", 6) + std::string(4, '\0') + std::string(28, 'x');
    struct Fall {
        const char* name;
        std::string inhalt;
        const char* meldung;
    };
    // A bad magic, a bad version or a file of 9 bytes gives the longer message; a bad length field
    // or a cut tail gives the shorter one. n is stored with its lowest byte first, so 01 10 00 00
    // is 0x1001 = 4097 and four FF bytes are -1. The 4097 case carries 4200 bytes after the
    // header, more than 4097 + 28 = 4125, so it is the limit on n that refuses it and not a short
    // file.
    const Fall faelle[] = {
        {"9 bytes", gut.substr(0, 9), "Der Kennwortspeicher ist beschädigt oder hat eine unbekannte Fassung."},
        {"magic", "QXSC" + gut.substr(4), "Der Kennwortspeicher ist beschädigt oder hat eine unbekannte Fassung."},
        {"version 2", gut.substr(0, 4) + '\x02' + gut.substr(5), "Der Kennwortspeicher ist beschädigt oder hat eine unbekannte Fassung."},
        {"37 bytes", gut.substr(0, 37), "Der Kennwortspeicher ist beschädigt."},
        {"negative n", gut.substr(0, 6) + std::string("\xFF\xFF\xFF\xFF", 4) + gut.substr(10), "Der Kennwortspeicher ist beschädigt."},
        {"n 4097", gut.substr(0, 6) + std::string("\x01\x10\0\0", 4) + std::string(4200, 'x'), "Der Kennwortspeicher ist beschädigt."},
        // The header is sound; without a bus the key cannot be fetched.
        {"38 bytes", gut, "Der Schlüssel fehlt im Secret Service (Schlüsselbund)."},
    };
    for (const auto& fall : faelle) {
        Ordner ordner;
        // The image has to be in place before the unlock, which would otherwise find no file and
        // return false for lack of a bus.
        ErsetzeAtomar(ordner.Pfad() / "kennwoerter.bin", fall.inhalt);
        Kennwortspeicher speicher(ordner.Pfad(), kDienst);
        EXPECT_EQ(Fehler([&] { speicher.EntsperreMitBetriebssystem(); }), fall.meldung) << fall.name;
    }
    // Another key mode: false, the store stays locked.
    Ordner ordner;
    // Byte 5 is the key mode. The rest of the image stays sound, so the changed mode alone leads
    // to false instead of an exception.
    ErsetzeAtomar(ordner.Pfad() / "kennwoerter.bin", gut.substr(0, 5) + '\x02' + gut.substr(6));
    Kennwortspeicher speicher(ordner.Pfad(), kDienst);
    EXPECT_FALSE(speicher.EntsperreMitBetriebssystem());
}

// Runs the store against a real keyring. The folder belongs to one test, but the keyring is shared
// by them, so a test that creates a key item removes it with "secret-tool clear" before it ends.
class KennwortspeicherMitSchluesselbund : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test sees m_bus as null.
        if (!Schluesselbund())
            GTEST_SKIP() << "ZERANT_TEST_DBUS_ADDRESS ist nicht gesetzt (tools/test startet den Bus).";
        m_bus = std::make_unique<Sitzungsbus>(Schluesselbund());
    }

    std::string SecretTool(const std::string& argumente, const std::string& eingabe = "")
    {
        // With input the line becomes: printf '%s' 'input' | DBUS_SESSION_BUS_ADDRESS='...'
        // secret-tool ... The address thus applies to secret-tool, and printf adds no newline that
        // would end up in the stored secret. Values stand in single quotes and must not contain
        // one themselves.
        std::string befehl = "DBUS_SESSION_BUS_ADDRESS='" + std::string(Schluesselbund()) + "' ";
        if (!eingabe.empty())
            befehl = "printf '%s' '" + eingabe + "' | " + befehl;
        return Befehl(befehl + "secret-tool " + argumente + " 2>&1");
    }

    // Rebuilds the "konto" attribute of the key item from the store file: the 16 bytes at offset
    // 10 (4 + 1 + 1 + 4 bytes of header come before them), written as 32 hex digits. The file must
    // exist, so call this after a successful unlock.
    static std::string KontoAttribut(const fs::path& datei)
    {
        return "kennwortspeicher-" + Hex(Lies(datei).substr(10, 16));
    }

    std::unique_ptr<Sitzungsbus> m_bus;
    Ordner m_ordner;
};

TEST_F(KennwortspeicherMitSchluesselbund, creates_the_key_item_and_an_owner_only_file)
{
    Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
    ASSERT_TRUE(speicher.EntsperreMitBetriebssystem());
    const std::string bild = Lies(speicher.Datei());
    // 56 bytes for a store without entries. The length field checked below is 10 00 00 00, that is
    // 16, the size of the field that follows it.
    EXPECT_EQ(bild.size(), 4u + 1 + 1 + 4 + 16 + 12 + 16 + 2);
    EXPECT_EQ(bild.substr(0, 10), std::string("QXSB\x01\x03\x10\0\0\0", 10));
    struct stat info {};
    ASSERT_EQ(::stat(speicher.Datei().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(speicher.Datei().string() + ".neu"));

    const std::string konto = KontoAttribut(speicher.Datei());
    const std::string gefunden = SecretTool("search application org.zerant.mail konto " + konto);
    EXPECT_NE(gefunden.find("label = org.zerant.mail – Kennwortspeicher\n"), std::string::npos) << gefunden;
    EXPECT_NE(gefunden.find("attribute.application = org.zerant.mail\n"), std::string::npos) << gefunden;
    EXPECT_NE(gefunden.find("attribute.konto = " + konto + "\n"), std::string::npos) << gefunden;
    // The item would outlive the test folder, and nothing else refers to it afterwards.
    SecretTool("clear application org.zerant.mail konto " + konto);
}

TEST_F(KennwortspeicherMitSchluesselbund, another_process_reads_back_what_was_stored)
{
    std::string konto;
    {
        Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
        ASSERT_TRUE(speicher.EntsperreMitBetriebssystem());
        // The two accounts differ just in the case of one letter and must stay separate entries.
        speicher.Setze("imap://Anna@example.org", "geheim \"ä\"");
        speicher.Setze("imap://anna@example.org", "klein");
        speicher.Setze("fehlt", std::nullopt);
        konto = KontoAttribut(speicher.Datei());
        speicher.Dispose();
        // Dispose locks the store again, so its entries can no longer be read through this object.
        EXPECT_EQ(Fehler([&] { speicher.Hole("imap://anna@example.org"); }), "Der Kennwortspeicher ist gesperrt.");
    }
    // The same test binary, started anew, opens the store and prints it.
    const std::string ausgabe = Befehl("ZERANT_KENNWORT_ORDNER='" + m_ordner.Pfad().string() + "' '"
        + fs::read_symlink("/proc/self/exe").string()
        + "' --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_lies_fuer_anderen_prozess' 2>&1");
    EXPECT_NE(ausgabe.find("imap://Anna@example.org=geheim \"ä\";imap://anna@example.org=klein;fehlt=-;"), std::string::npos) << ausgabe;
    SecretTool("clear application org.zerant.mail konto " + konto);
}

// The child half of the test above. The DISABLED_ prefix keeps it out of normal runs; the parent
// starts it with --gtest_also_run_disabled_tests and a filter, and passes the folder in
// ZERANT_KENNWORT_ORDNER. The bus address reaches it through the inherited environment.
TEST_F(KennwortspeicherMitSchluesselbund, DISABLED_lies_fuer_anderen_prozess)
{
    const char* ordner = std::getenv("ZERANT_KENNWORT_ORDNER");
    ASSERT_TRUE(ordner);
    Kennwortspeicher speicher(ordner, kDienst);
    ASSERT_TRUE(speicher.EntsperreMitBetriebssystem());
    std::string text;
    // An absent entry prints as "-", so the parent can tell it from an empty password.
    for (const char* konto : {"imap://Anna@example.org", "imap://anna@example.org", "fehlt"})
        text += std::string(konto) + "=" + speicher.Hole(konto).value_or("-") + ";";
    std::printf("%s\n", text.c_str());
}

TEST_F(KennwortspeicherMitSchluesselbund, two_writers_at_once_keep_each_others_entries)
{
    Kennwortspeicher erster(m_ordner.Pfad(), kDienst);
    ASSERT_TRUE(erster.EntsperreMitBetriebssystem());
    // Unlocked after the first store has written the file, so both work on the same file and key
    // before the threads start.
    Kennwortspeicher zweiter(m_ordner.Pfad(), kDienst);
    ASSERT_TRUE(zweiter.EntsperreMitBetriebssystem());
    // Each thread uses its own store object; what they compete for is the file. A save that wrote
    // back only what its own object knew would drop the entries of the other side.
    const auto schreibe = [](Kennwortspeicher& speicher, const std::string& praefix) {
        for (int i = 0; i < 30; ++i)
            speicher.Setze(praefix + std::to_string(i), "kennwort-" + praefix + std::to_string(i));
    };
    std::thread a([&] { schreibe(erster, "a"); });
    std::thread b([&] { schreibe(zweiter, "b"); });
    a.join();
    b.join();
    // A removal on one side holds against the other's next save.
    erster.Setze("a0", std::nullopt);
    zweiter.Setze("b0", "neu");

    Kennwortspeicher dritter(m_ordner.Pfad(), kDienst);
    ASSERT_TRUE(dritter.EntsperreMitBetriebssystem());
    int gefunden = 0;
    // An absent entry is an empty optional, which compares unequal and adds 0. Index 0 is left out
    // because a0 and b0 were changed above, which leaves 2 * 29 = 58.
    for (const char* praefix : {"a", "b"})
        for (int i = 1; i < 30; ++i)
            gefunden += dritter.Hole(praefix + std::to_string(i)) == "kennwort-" + std::string(praefix) + std::to_string(i);
    EXPECT_EQ(gefunden, 58);
    EXPECT_EQ(dritter.Hole("a0"), std::nullopt);
    EXPECT_EQ(dritter.Hole("b0"), "neu");
    SecretTool("clear application org.zerant.mail konto " + KontoAttribut(dritter.Datei()));
}

TEST_F(KennwortspeicherMitSchluesselbund, every_save_takes_a_new_nonce)
{
    Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
    ASSERT_TRUE(speicher.EntsperreMitBetriebssystem());
    const std::string erst = Lies(speicher.Datei());
    // Removing an absent entry still rewrites the file.
    speicher.Setze("gibt-es-nicht", std::nullopt);
    const std::string dann = Lies(speicher.Datei());
    EXPECT_EQ(erst.size(), dann.size());
    // The 10 header bytes and the 16 bytes that name the key item stay fixed, or the store would
    // lose its key. The nonce starts at offset 26; since the contents are the same both times, a
    // repeated nonce would show as an unchanged tail.
    EXPECT_EQ(erst.substr(0, 26), dann.substr(0, 26));
    EXPECT_NE(erst.substr(26), dann.substr(26));
    SecretTool("clear application org.zerant.mail konto " + KontoAttribut(speicher.Datei()));
}

TEST_F(KennwortspeicherMitSchluesselbund, tells_a_replaced_or_missing_key_apart)
{
    std::string konto;
    {
        Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
        ASSERT_TRUE(speicher.EntsperreMitBetriebssystem());
        speicher.Setze("a", "b");
        konto = KontoAttribut(speicher.Datei());
    }
    const std::string vorher = Lies(m_ordner.Pfad() / "kennwoerter.bin");
    // Same attributes, so this takes the place of the real key. 32 characters reach the decryption
    // as a well-formed but wrong key, while the 7 characters of "zu kurz" further down are refused
    // with the same message.
    SecretTool("store --label=ersetzt application org.zerant.mail konto " + konto, std::string(32, 'k'));
    Kennwortspeicher falsch(m_ordner.Pfad(), kDienst);
    EXPECT_EQ(Fehler([&] { falsch.EntsperreMitBetriebssystem(); }), "Das Hauptkennwort ist falsch.");
    // A store that failed to open is not unlocked and cannot overwrite the file.
    EXPECT_EQ(Fehler([&] { falsch.Setze("x", "y"); }), "Der Kennwortspeicher ist gesperrt.");
    EXPECT_EQ(Lies(m_ordner.Pfad() / "kennwoerter.bin"), vorher);

    SecretTool("store --label=kurz application org.zerant.mail konto " + konto, "zu kurz");
    Kennwortspeicher kurz(m_ordner.Pfad(), kDienst);
    EXPECT_EQ(Fehler([&] { kurz.EntsperreMitBetriebssystem(); }), "Das Hauptkennwort ist falsch.");

    // With the item gone the message changes: a missing key is reported differently from a wrong
    // one. This also cleans up the keyring.
    SecretTool("clear application org.zerant.mail konto " + konto);
    Kennwortspeicher fehlt(m_ordner.Pfad(), kDienst);
    EXPECT_EQ(Fehler([&] { fehlt.EntsperreMitBetriebssystem(); }), "Der Schlüssel fehlt im Secret Service (Schlüsselbund).");
}

TEST_F(KennwortspeicherMitSchluesselbund, does_not_wait_for_a_silent_keyring)
{
    Attrappe attrappe("stumm");
    Sitzungsbus stumm(attrappe.Adresse().c_str());
    Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
    speicher.SetSchluesselbundZeitlimit(std::chrono::milliseconds(500));
    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_FALSE(speicher.EntsperreMitBetriebssystem());
    // Ten times the limit set above, which leaves room for a slow machine but still catches a call
    // that ignores the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(speicher.Datei()));
    EXPECT_EQ(Fehler([&] { speicher.Hole("a"); }), "Der Kennwortspeicher ist gesperrt.");
}

TEST_F(KennwortspeicherMitSchluesselbund, fails_when_the_keyring_prompt_is_dismissed)
{
    Attrappe attrappe("abgelehnt");
    Sitzungsbus abgelehnt(attrappe.Adresse().c_str());
    Kennwortspeicher speicher(m_ordner.Pfad(), kDienst);
    // A refusal by the user is an error, whereas a silent keyring just gives false. In both cases
    // no file may appear, since its key would be stored nowhere.
    EXPECT_EQ(Fehler([&] { speicher.EntsperreMitBetriebssystem(); }), "Der Schlüsselbund wurde nicht freigegeben.");
    EXPECT_FALSE(fs::exists(speicher.Datei()));
}
