// The account manager over a real keyring on the private test bus, the
// stand-in keyring that refuses or never answers, and no bus at all.
#include "ImapPeer.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mail/passwords/tests/Attrappe.h"
#include "mailmodel/KontoVerwaltung.h"
#include "pst/PstSchreiber.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Drives the account manager through its start, the adding and opening of accounts and the keeping
// of passwords, and checks both its answers and the files it leaves in the folder. Construction
// already reads the account list and looks for the keyring, so the folder's contents and the bus
// address in the process environment must be set up before a manager is built. Accounts it hands
// out keep their data files locked until they are closed, so tests close them before another
// manager, process or reader opens the same file.
extern char** environ;

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Kennwort::Test::Attrappe;
using Global::Mail::Verbindungssicherheit;
using Global::Office::PstTest::Quote;
using Global::Office::PstTest::TempDir;
using ModellTest::Ausgabe;

// Expected both when no bus can be reached and when the keyring never answers; a keyring that
// refuses has a notice of its own.
constexpr const char* kNurImSpeicher
    = "Kennwörter gelten nur bis zum Beenden (der Schlüsselspeicher des Betriebssystems ist nicht erreichbar).";

// Points the store at one bus for the length of a test.
struct Sitzungsbus : Zerant::Test::GesetzteUmgebung {
    explicit Sitzungsbus(const std::string& adresse)
        : GesetzteUmgebung("DBUS_SESSION_BUS_ADDRESS", adresse)
    {
    }
};

KontoEinstellung Einstellung(const fs::path& ordner, const std::string& adresse)
{
    KontoEinstellung e;
    e.Adresse = adresse;
    e.Name = "Anna Müller";
    e.Benutzer = "anna";
    e.Imap = { "imap.example.org", 993, Verbindungssicherheit::Tls, std::nullopt };
    e.Smtp = { "smtp.example.org", 587, Verbindungssicherheit::StartTls, std::nullopt };
    e.Pst = (ordner / (adresse + ".pst")).string();
    return e;
}

// Built with the list's own serializer, so comparisons pin down which entries are stored and in
// what order, not the format itself.
std::string KontenDatei(const std::vector<KontoEinstellung>& konten)
{
    KontoListe liste;
    liste.Konten = konten;
    return liste.Text();
}

// Whether a program could take the data file's lock now.
bool Frei(const fs::path& pfad)
{
    // Asks for the file without sharing, which fails while another holder has it. Any IOException
    // counts as not free, whatever its cause. The handle is local to the call, so polling does not
    // itself keep the lock.
    OffeneDatei probe;
    try {
        probe = OffeneDatei(pfad, OffeneDatei::Modus::LesenSchreiben, DateiFreigabe::Keine);
    } catch (const IOException&) {
        return false;
    }
    return true;
}

// The display name of a data file's message store, read through libpff.
std::string Speichername(const fs::path& pfad)
{
    // Takes the first entry of type 0x3001, decodes it as UTF-16 and strips trailing nulls. Error
    // output is merged in, so a Python failure shows up in the compared text.
    return Ausgabe("/usr/bin/python3 -c 'import pypff,sys; f=pypff.file(); f.open(sys.argv[1]); "
                   "e=[x for x in f.message_store.get_record_set(0).entries if x.entry_type==0x3001][0]; "
                   "sys.stdout.write(e.data.decode(\"utf-16-le\").rstrip(\"\\0\"))' "
        + Quote(pfad) + " 2>&1");
}

TEST(KontoVerwaltung, WithoutABusPasswordsLiveInMemoryUntilExit)
{
    TempDir ordner("zt-verwaltung");
    // An address naming no Unix socket: no keyring is reachable.
    Sitzungsbus keiner("tcp:host=127.0.0.1,port=9");
    const KontoEinstellung anna = Einstellung(ordner.Pfad(), "anna@example.org");
    {
        KontoVerwaltung v(ordner.Pfad(), true);
        EXPECT_EQ(v.Hinweis(), kNurImSpeicher);
        EXPECT_EQ(v.Speicher(), nullptr);
        std::vector<std::string> fehler;
        // There is no konten.json yet: a first start opens nothing and counts as no error.
        EXPECT_TRUE(v.OeffneAlle(fehler).empty());
        EXPECT_TRUE(fehler.empty());

        const auto konto = v.Fuege(anna, "geheim");
        EXPECT_EQ(v.Kennwort(anna), "geheim");
        EXPECT_EQ(LiesDatei(ordner.Pfad() / "konten.json"), KontenDatei({ anna }));
        // The same address in other letters replaces the entry.
        KontoEinstellung gross = Einstellung(ordner.Pfad(), "Anna@Example.org");
        gross.Benutzer = "anna2";
        const auto zweites = v.Fuege(gross, "anders");
        EXPECT_EQ(LiesDatei(ordner.Pfad() / "konten.json"), KontenDatei({ gross }));
        // The list on disk has one entry after the replacement, but the account opened first stays
        // open beside the second, so two are reported, in the order they were added.
        ASSERT_EQ(v.Einstellungen().size(), 2u);
        EXPECT_EQ(v.Einstellungen()[0].first, konto);
        EXPECT_EQ(v.Einstellungen()[1].second, gross);
        v.SetzeKennwort(gross, std::nullopt);
        EXPECT_EQ(v.Kennwort(gross), std::nullopt);
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "kennwoerter.bin"));
        // The listed entry's data file is opened again by the next manager, which needs its lock.
        konto->Schliesse();
        zweites->Schliesse();
    }
    KontoVerwaltung neu(ordner.Pfad(), true);
    EXPECT_EQ(neu.Kennwort(anna), std::nullopt);
    std::vector<std::string> fehler;
    // Only the replaced entry was saved, hence one account and not two.
    EXPECT_EQ(neu.OeffneAlle(fehler).size(), 1u);
    EXPECT_TRUE(fehler.empty());
    // Without the store flag nothing is said about passwords.
    KontoVerwaltung ohne(ordner.Pfad(), false);
    EXPECT_EQ(ohne.Hinweis(), std::nullopt);
    for (const auto& [konto, e] : neu.Einstellungen())
        konto->Schliesse();
}

TEST(KontoVerwaltung, OpensEveryAccountItCanAndReportsTheOthers)
{
    if (!ModellTest::HatPypff())
        GTEST_SKIP() << "python3-pypff is not installed (tools/deps.sh)";
    TempDir ordner("zt-verwaltung");
    // No data file is created for this one: opening has to create it, and its store name is
    // checked at the end.
    const KontoEinstellung fehlt = Einstellung(ordner.Pfad(), "neu@example.org");
    const KontoEinstellung kaputt = Einstellung(ordner.Pfad(), "kaputt@example.org");
    const KontoEinstellung belegt = Einstellung(ordner.Pfad(), "belegt@example.org");
    const KontoEinstellung da = Einstellung(ordner.Pfad(), "da@example.org");
    // Starts with the signature of a PST file but has no valid content behind it.
    ErsetzeAtomar(kaputt.Pst, std::string_view("!BDN kein Datenbestand"));
    Global::Office::PstSchreiber::Erzeuge(belegt.Pst, "Belegt")->Abschliessen();
    Global::Office::PstSchreiber::Erzeuge(da.Pst, "Da")->Abschliessen();
    KontoListe liste;
    liste.Pfad = ordner.Pfad() / "konten.json";
    // The order matters: opened accounts and errors are both expected in list order, so entries 0
    // and 3 become accounts 0 and 1, and entries 1 and 2 become errors 0 and 1.
    liste.Konten = { fehlt, kaputt, belegt, da };
    liste.Speichere();

    // Another process holds the lock, as a second instance would.
    pid_t halter = -1;
    std::string programm = "flock";
    std::string pst = belegt.Pst;
    std::string befehl = "sleep";
    std::string dauer = "60";
    // The argument array needs writable pointers, so the words are kept in named strings that
    // outlive the spawn call.
    char* argv[] = { programm.data(), pst.data(), befehl.data(), dauer.data(), nullptr };
    ASSERT_EQ(::posix_spawnp(&halter, "flock", nullptr, nullptr, argv, environ), 0);
    // The spawn returns before flock holds the lock. Polls until the file is no longer free,
    // sleeping at most 200 times 10 ms, or 2 s.
    for (int i = 0; i < 200 && Frei(belegt.Pst); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    KontoVerwaltung v(ordner.Pfad(), false);
    std::vector<std::string> fehler;
    // The holder must still be running here. It is ended right afterwards, before the first
    // ASSERT, which would leave the test early and the process behind.
    const auto konten = v.OeffneAlle(fehler);
    ::kill(halter, SIGTERM);
    ::waitpid(halter, nullptr, 0);

    ASSERT_EQ(konten.size(), 2u);
    ASSERT_EQ(v.Einstellungen().size(), 2u);
    EXPECT_EQ(v.Einstellungen()[0].second, fehlt);
    EXPECT_EQ(v.Einstellungen()[1].second, da);
    ASSERT_EQ(fehler.size(), 2u);
    EXPECT_EQ(fehler[0].rfind("kaputt@example.org: ", 0), 0u) << fehler[0];
    // Some reason must follow the address; its wording is left open, unlike that of the locked
    // file below.
    EXPECT_GT(fehler[0].size(), std::string("kaputt@example.org: ").size());
    EXPECT_EQ(fehler[1], "belegt@example.org: Die Datendatei des Kontos lässt sich nicht beschreiben: " + belegt.Pst);
    for (const auto& konto : konten)
        konto->Schliesse();
    EXPECT_EQ(Speichername(fehlt.Pst), "neu@example.org");
    // The explicit length 5 keeps the text beyond the embedded null. Slash and null each become an
    // underscore.
    EXPECT_EQ(v.PstFuer(std::string("a/b\0c", 5)), ordner.Pfad() / "a_b_c.pst");
}

TEST(KontoVerwaltung, ADamagedAccountListIsSetAsideWithANoticeAndTheDataFilesStay)
{
    TempDir ordner("zt-verwaltung");
    const KontoEinstellung da = Einstellung(ordner.Pfad(), "da@example.org");
    Global::Office::PstSchreiber::Erzeuge(da.Pst, "Da")->Abschliessen();
    const std::string pst = LiesDatei(da.Pst);
    KontoListe liste;
    liste.Pfad = ordner.Pfad() / "konten.json";
    liste.Konten = { da };
    liste.Speichere();
    const std::string text = LiesDatei(liste.Pfad);
    // Half of the text is no complete JSON document, as after a write that broke off.
    ErsetzeAtomar(liste.Pfad, std::string_view(text).substr(0, text.size() / 2));

    KontoVerwaltung v(ordner.Pfad(), false);
    EXPECT_TRUE(v.Liste().Konten.empty());
    const fs::path defekt = ordner.Pfad() / "konten.json.defekt";
    EXPECT_EQ(v.Hinweis(), "Die Kontenliste war beschädigt und wurde als „" + defekt.string()
            + "“ beiseitegelegt; es sind keine Konten eingetragen, ihre Datendateien sind unverändert.");
    // The damaged bytes are kept unchanged under the new name, so nothing of the old list is lost.
    EXPECT_EQ(LiesDatei(defekt), text.substr(0, text.size() / 2));
    std::vector<std::string> fehler;
    EXPECT_TRUE(v.OeffneAlle(fehler).empty());
    EXPECT_EQ(LiesDatei(da.Pst), pst);
}

TEST(KontoVerwaltung, AKeyringThatRefusesOrStaysSilentLeavesPasswordsInMemory)
{
    TempDir ordner("zt-verwaltung");
    {
        Attrappe attrappe("abgelehnt");
        ASSERT_FALSE(attrappe.Adresse().empty());
        Sitzungsbus abgelehnt(attrappe.Adresse());
        KontoVerwaltung v(ordner.Pfad(), true);
        EXPECT_EQ(v.Hinweis(), "Kennwörter gelten nur bis zum Beenden: Der Schlüsselbund wurde nicht freigegeben.");
        EXPECT_EQ(v.Speicher(), nullptr);
        const KontoEinstellung e = Einstellung(ordner.Pfad(), "a@example.org");
        v.SetzeKennwort(e, "im Speicher");
        EXPECT_EQ(v.Kennwort(e), "im Speicher");
    }
    Attrappe attrappe("stumm");
    ASSERT_FALSE(attrappe.Adresse().empty());
    Sitzungsbus stumm(attrappe.Adresse());
    const auto anfang = std::chrono::steady_clock::now();
    // The short limit of 500 ms bounds the wait for the silent keyring; the 5 s below leave room
    // for a slow machine.
    KontoVerwaltung v(ordner.Pfad(), true, std::chrono::milliseconds(500));
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(5));
    EXPECT_EQ(v.Hinweis(), kNurImSpeicher);
    // Both halves share the folder, so this also shows that the refused keyring led to no password
    // file.
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "kennwoerter.bin"));
}

// Puts the real keyring's address in place before the test body builds a manager. If the address
// is missing, the body is skipped but TearDown still runs, and finds no password file to clean up
// after.
class KontoVerwaltungMitSchluesselbund : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* adresse = std::getenv("ZERANT_TEST_DBUS_ADDRESS");
        if (!adresse)
            GTEST_SKIP() << "ZERANT_TEST_DBUS_ADDRESS ist nicht gesetzt (tools/test startet den Bus).";
        m_adresse = adresse;
        m_bus = std::make_unique<Sitzungsbus>(m_adresse);
    }

    // The arguments go to the shell as they are, so callers pass only text without characters
    // special to it.
    std::string SecretTool(const std::string& argumente)
    {
        return Ausgabe("DBUS_SESSION_BUS_ADDRESS='" + m_adresse + "' secret-tool " + argumente + " 2>&1");
    }

    // The store's key item, by the identifier in the file's header.
    std::string KontoAttribut()
    {
        // Skips 10 bytes and takes the next 16, which become 32 hex digits. The file must already
        // exist.
        const std::string kopf = LiesDatei(m_ordner.Pfad() / "kennwoerter.bin").substr(10, 16);
        std::string hex = "kennwortspeicher-";
        for (const char c : kopf)
            hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
        // The cast to unsigned above matters: a byte 0xff has to give "ff", where a signed char
        // would be formatted as a negative number.
        return hex;
    }

    void TearDown() override
    {
        // The key item lives in the keyring, not in the temporary folder, and would outlast the
        // test. The file is needed to find its name, so this happens before the folder goes.
        if (fs::exists(m_ordner.Pfad() / "kennwoerter.bin"))
            SecretTool("clear application org.zerant.mail konto " + KontoAttribut());
    }

    std::string m_adresse;
    std::unique_ptr<Sitzungsbus> m_bus;
    TempDir m_ordner { "zt-verwaltung" };
};

TEST_F(KontoVerwaltungMitSchluesselbund, AnotherProcessReadsThePasswordBack)
{
    const KontoEinstellung anna = Einstellung(m_ordner.Pfad(), "anna@example.org");
    {
        KontoVerwaltung v(m_ordner.Pfad(), true);
        ASSERT_EQ(v.Hinweis(), std::nullopt);
        ASSERT_NE(v.Speicher(), nullptr);
        // Quotes and an umlaut check that the password survives storage unaltered. Closing at once
        // frees the data file for the second process.
        v.Fuege(anna, "geheim \"ä\"")->Schliesse();
        EXPECT_EQ(LiesDatei(m_ordner.Pfad() / "konten.json"), KontenDatei({ anna }));
        EXPECT_EQ(LiesDatei(m_ordner.Pfad() / "kennwoerter.bin").find("geheim"), std::string::npos);
        v.Dispose();
        // After Dispose the manager gives out no password, although the file still holds it.
        EXPECT_EQ(v.Kennwort(anna), std::nullopt);
    }
    // Runs this same test program again with only the disabled reader test, passing the folder
    // through the environment. The child's fixture has an empty folder of its own, so its TearDown
    // leaves the key item in place for the search below.
    const std::string ausgabe = Ausgabe("ZERANT_VERWALTUNG_ORDNER=" + Quote(m_ordner.Pfad()) + " "
        + Quote(fs::read_symlink("/proc/self/exe"))
        + " --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_LiesFuerAnderenProzess' 2>&1");
    EXPECT_NE(ausgabe.find("Kennwort=geheim \"ä\";"), std::string::npos) << ausgabe;
    const std::string gefunden = SecretTool("search application org.zerant.mail konto " + KontoAttribut());
    EXPECT_NE(gefunden.find("attribute.application = org.zerant.mail\n"), std::string::npos) << gefunden;
}

// Not a test in its own right: the prefix keeps it out of ordinary runs, where the folder variable
// would be unset.
TEST_F(KontoVerwaltungMitSchluesselbund, DISABLED_LiesFuerAnderenProzess)
{
    const char* ordner = std::getenv("ZERANT_VERWALTUNG_ORDNER");
    ASSERT_TRUE(ordner);
    KontoVerwaltung v(ordner, true);
    std::vector<std::string> fehler;
    for (const auto& konto : v.OeffneAlle(fehler))
        konto->Schliesse();
    // Closed accounts still count here, so the settings can be read after the loop.
    ASSERT_EQ(v.Einstellungen().size(), 1u);
    // The semicolon marks the password's end for the caller's search; "-" stands for none.
    std::printf("Kennwort=%s;\n", v.Kennwort(v.Einstellungen()[0].second).value_or("-").c_str());
}

TEST_F(KontoVerwaltungMitSchluesselbund, AFailedPasswordSaveClosesTheNewAccount)
{
    KontoVerwaltung v(m_ordner.Pfad(), true);
    ASSERT_NE(v.Speicher(), nullptr);
    // The store's file cannot be replaced: its ".neu" name is taken by a folder.
    fs::create_directory(m_ordner.Pfad() / "kennwoerter.bin.neu");
    const KontoEinstellung anna = Einstellung(m_ordner.Pfad(), "anna@example.org");
    // The list is saved before the password, so this failure comes when the entry is already on
    // disk.
    EXPECT_THROW(v.Fuege(anna, "geheim"), IOException);
    EXPECT_TRUE(v.Einstellungen().empty());
    EXPECT_TRUE(Frei(anna.Pst));
    // The entry stays listed and opens at the next start.
    EXPECT_EQ(LiesDatei(m_ordner.Pfad() / "konten.json"), KontenDatei({ anna }));
    // Clears the first obstacle, so that the next failure can only come from saving the list.
    fs::remove(m_ordner.Pfad() / "kennwoerter.bin.neu");

    // A failed save of the list leaves list and file as they were and closes the account too.
    const KontoEinstellung bert = Einstellung(m_ordner.Pfad(), "bert@example.org");
    fs::create_directory(m_ordner.Pfad() / "konten.json.neu");
    EXPECT_THROW(v.Fuege(bert, "x"), IOException);
    EXPECT_TRUE(Frei(bert.Pst));
    // Unlike after the failed password save, the new entry is gone from memory and file alike.
    EXPECT_EQ(v.Liste().Konten, std::vector<KontoEinstellung> { anna });
    EXPECT_EQ(LiesDatei(m_ordner.Pfad() / "konten.json"), KontenDatei({ anna }));
}

}
}
