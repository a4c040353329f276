// "konten.json": golden files, what Python reads from them, the damaged and
// unreadable cases, and the computed members.
#include "ImapPeer.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "mail/net/MailException.h"
#include "mail/net/Netz.h"
#include "mailmodel/KontoListe.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Mail::Verbindungssicherheit;
using Global::Office::PstTest::TempDir;
using ModellTest::PythonSicht;

const fs::path kGolden = fs::path(ZERANT_SOURCE_DIR) / "mailmodel/tests/konten";

// The two accounts differ in what is set. The first has a fingerprint and an explicit false for
// ServerLegtGesendetesAb, the second has neither. The names contain quotes, a backslash, angle
// brackets, a tab and a character beyond the 16-bit range, which all have to survive the round
// trip.
KontoListe Zwei()
{
    KontoListe liste;
    KontoEinstellung anna;
    anna.Adresse = "anna+post@example.org";
    anna.Name = "Anna Müller <Abt. B&K> 'A' \"Chefin\" \\ \U0001F4E7";
    anna.Benutzer = "anna";
    anna.Imap = { "imap.example.org", 993, Verbindungssicherheit::Tls, "ab12CD" };
    anna.Smtp = { "smtp.example.org", 587, Verbindungssicherheit::StartTls, std::nullopt };
    anna.Pst = "/home/anna/.local/share/Zerant/Mail/anna+post@example.org.pst";
    anna.ServerLegtGesendetesAb = false;
    KontoEinstellung bert;
    bert.Adresse = "bert@example.net";
    bert.Name = "Bert\tTab";
    bert.Benutzer = "bert@example.net";
    bert.Imap = { "mail.example.net", 143, Verbindungssicherheit::StartTls, std::nullopt };
    // The spaces and capitals are stored as they are, but GesendetesVomServer must still recognise
    // the host.
    bert.Smtp = { " SMTP.GMAIL.COM ", 465, Verbindungssicherheit::Tls, std::nullopt };
    bert.Pst = "bert.pst";
    liste.Konten = { anna, bert };
    return liste;
}

TEST(KontoListe, WritesTheGoldenFilesAndReadsThemBack)
{
    struct Fall {
        const char* datei;
        KontoListe liste;
    };
    // Checks both directions: the list must give the golden bytes, and those bytes must give an
    // equal list.
    for (const Fall& fall : { Fall { "leer.json", {} }, Fall { "zwei.json", Zwei() } }) {
        const std::string golden = LiesDatei(kGolden / fall.datei);
        EXPECT_EQ(fall.liste.Text(), golden) << fall.datei;
        EXPECT_EQ(KontoListe::Lies(golden).Konten, fall.liste.Konten) << fall.datei;
    }
    // Computed and foreign members are ignored, Sicherheit may be a number,
    // and null members count as missing.
    const KontoListe gelesen = KontoListe::Lies(LiesDatei(kGolden / "gelesen.json"));
    // Ignored members are gone after reading, so the rewritten text is compared with a golden file
    // of its own and not with its source.
    EXPECT_EQ(gelesen.Text(), LiesDatei(kGolden / "gelesen.erwartet.json"));
    ASSERT_EQ(gelesen.Konten.size(), 1u);
    EXPECT_EQ(gelesen.Konten[0].Imap.Sicherheit, Verbindungssicherheit::StartTls);
    EXPECT_EQ(gelesen.Konten[0].Smtp.Fingerabdruck, std::nullopt);
    // The key is put together from Benutzer and the Imap host, not from Adresse.
    EXPECT_EQ(gelesen.Konten[0].KennwortSchluessel(), "imap://c@i.example.com");
}

TEST(KontoListe, PythonReadsTheSameValues)
{
    TempDir ordner("zt-konten");
    KontoListe liste = Zwei();
    // The folder "neu" does not exist yet, and Speichere has to create it.
    liste.Pfad = ordner.Pfad() / "neu" / "konten.json";
    liste.Speichere();
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "neu" / "konten.json.neu"));
    EXPECT_EQ(PythonSicht(liste.Pfad),
        R"({"Konten":[{"Adresse":"anna+post@example.org","Name":"Anna Müller <Abt. B&K> 'A' \"Chefin\" \\ 📧",)"
        R"("Benutzer":"anna","Imap":{"Host":"imap.example.org","Port":993,"Sicherheit":"Tls","Fingerabdruck":"ab12CD"},)"
        R"("Smtp":{"Host":"smtp.example.org","Port":587,"Sicherheit":"StartTls"},)"
        R"("Pst":"/home/anna/.local/share/Zerant/Mail/anna+post@example.org.pst",)"
        R"("KennwortSchluessel":"imap://anna@imap.example.org",)"
        R"("Absender":{"Name":"Anna Müller <Abt. B&K> 'A' \"Chefin\" \\ 📧","Mail":"anna+post@example.org"},)"
        R"("ServerLegtGesendetesAb":false},)"
        R"({"Adresse":"bert@example.net","Name":"Bert\tTab","Benutzer":"bert@example.net",)"
        R"("Imap":{"Host":"mail.example.net","Port":143,"Sicherheit":"StartTls"},)"
        R"("Smtp":{"Host":" SMTP.GMAIL.COM ","Port":465,"Sicherheit":"Tls"},"Pst":"bert.pst",)"
        R"("KennwortSchluessel":"imap://bert@example.net@mail.example.net",)"
        R"("Absender":{"Name":"Bert\tTab","Mail":"bert@example.net"}}]})");
    // Bytes that are not UTF-8 are written as U+FFFD, so the file stays readable.
    liste.Konten[1].Name = "Bert\xFF";
    liste.Speichere();
    // Lade takes the folder, not the file, hence parent_path. The single byte FF comes back as the
    // three bytes EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(KontoListe::Lade(liste.Pfad.parent_path()).Konten[1].Name, "Bert\xEF\xBF\xBD");
}

TEST(KontoListe, DamagedFilesAreCopiedAsideAndGiveAnEmptyList)
{
    // Null is refused as an element of the list, though a null member merely counts as missing.
    // The ports 2147483648 and -2147483649 lie just outside the signed 32-bit range, "tls" fails
    // because of its case, and the number 2 is no valid Sicherheit. The byte C3 begins a UTF-8
    // character that never ends, and the last text has an x after the document.
    const char* faelle[] = {
        "{",
        "[]",
        "\"Konten\"",
        R"({"Konten":{}})",
        R"({"Konten":[null]})",
        R"({"Konten":[{"Adresse":5}]})",
        R"({"Konten":[{"Imap":[]}]})",
        R"({"Konten":[{"Imap":{"Port":"993"}}]})",
        R"({"Konten":[{"Imap":{"Port":993.5}}]})",
        R"({"Konten":[{"Imap":{"Port":2147483648}}]})",
        R"({"Konten":[{"Imap":{"Port":-2147483649}}]})",
        R"({"Konten":[{"Imap":{"Sicherheit":"tls"}}]})",
        R"({"Konten":[{"Imap":{"Sicherheit":2}}]})",
        R"({"Konten":[{"ServerLegtGesendetesAb":"ja"}]})",
        "{\"Konten\":[{\"Name\":\"\xC3\"}]}",
        "\xEF\xBB\xBF{\"Konten\":[]} x",
    };
    for (const char* text : faelle) {
        // A new folder for each case, so that a copy left by an earlier one cannot satisfy the
        // checks.
        TempDir ordner("zt-konten");
        ErsetzeAtomar(ordner.Pfad() / "konten.json", std::string_view(text));
        const KontoListe liste = KontoListe::Lade(ordner.Pfad());
        EXPECT_TRUE(liste.Konten.empty()) << text;
        EXPECT_EQ(liste.Pfad, ordner.Pfad() / "konten.json");
        EXPECT_EQ(LiesDatei(ordner.Pfad() / "konten.json.defekt"), text);
        EXPECT_EQ(LiesDatei(ordner.Pfad() / "konten.json"), text);
        // Defekt gives the caller the path of the copy and so tells a damaged file from an empty
        // list.
        EXPECT_EQ(liste.Defekt, ordner.Pfad() / "konten.json.defekt");
    }
    // Nesting far beyond the format's is refused without recursion.
    const std::string tief = "{\"Konten\":[{\"Fremd\":" + std::string(100000, '[') + std::string(100000, ']') + "}]}";
    // The nesting sits in a member that is otherwise ignored, so even skipped values have to
    // respect the depth limit.
    EXPECT_THROW(KontoListe::Lies(tief), FormatException);
}

TEST(KontoListe, NullAndMissingFilesGiveAnEmptyListWithoutCopy)
{
    TempDir ordner("zt-konten");
    EXPECT_TRUE(KontoListe::Lade(ordner.Pfad()).Konten.empty());
    // The first start: not even the settings folder exists yet.
    EXPECT_TRUE(KontoListe::Lade(ordner.Pfad() / "Zerant" / "Mail").Konten.empty());
    // Loading must not create the folders it looks in.
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "Zerant"));
    fs::copy_file(kGolden / "null.json", ordner.Pfad() / "konten.json");
    EXPECT_TRUE(KontoListe::Lade(ordner.Pfad()).Konten.empty());
    // A file holding just null counts as an empty list, not as damage, so Defekt stays unset.
    EXPECT_EQ(KontoListe::Lade(ordner.Pfad()).Defekt, std::nullopt);
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "konten.json.defekt"));
    // A read failure is no damaged file: it propagates and nothing is copied.
    fs::remove(ordner.Pfad() / "konten.json");
    // A directory in place of the file makes reading itself fail, without depending on access
    // rights.
    fs::create_directory(ordner.Pfad() / "konten.json");
    EXPECT_THROW(KontoListe::Lade(ordner.Pfad()), IOException);
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "konten.json.defekt"));
}

TEST(KontoListe, StandardFolderFollowsXdgDataHome)
{
    Zerant::Test::GesetzteUmgebung umgebung("XDG_DATA_HOME", "/tmp/xdg-daten");
    EXPECT_EQ(KontoListe::StandardOrdner(), fs::path("/tmp/xdg-daten/Zerant/Mail"));
    // Null removes the variable, and the folder then falls back to .local/share below HOME. HOME
    // itself has to be set for the comparison.
    umgebung.Setze("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(KontoListe::StandardOrdner(), fs::path(std::getenv("HOME")) / ".local/share/Zerant/Mail");
}

TEST(KontoEinstellung, ComputedMembersEqualityAndText)
{
    // ServerLegtGesendetesAb is unset in this account, so the Smtp host decides and the answer is
    // true. An explicit false then overrides the host, and after the reset the host decides again,
    // now a different one that gives false.
    KontoEinstellung e = Zwei().Konten[1];
    EXPECT_TRUE(e.GesendetesVomServer());
    e.ServerLegtGesendetesAb = false;
    EXPECT_FALSE(e.GesendetesVomServer());
    e.ServerLegtGesendetesAb.reset();
    e.Smtp.Host = "smtp.example.net";
    EXPECT_FALSE(e.GesendetesVomServer());
    KontoEinstellung gross = e;
    // Equality respects case, even in the address.
    gross.Adresse = "Bert@example.net";
    EXPECT_NE(gross, e);
    // Members without a value are printed as empty text, and the computed ones appear as well,
    // including GesendetesVomServer, which the JSON leaves out.
    EXPECT_EQ(e.ToString(),
        "KontoEinstellung { Adresse = bert@example.net, Name = Bert\tTab, Benutzer = bert@example.net, "
        "Imap = ServerAngabe { Host = mail.example.net, Port = 143, Sicherheit = StartTls, Fingerabdruck =  }, "
        "Smtp = ServerAngabe { Host = smtp.example.net, Port = 465, Sicherheit = Tls, Fingerabdruck =  }, "
        "Pst = bert.pst, ServerLegtGesendetesAb = , KennwortSchluessel = imap://bert@example.net@mail.example.net, "
        "Absender = MimeAdresse { Name = Bert\tTab, Mail = bert@example.net }, GesendetesVomServer = False }");
}

// The certificate decision against a real TLS server with a self-signed certificate.
TEST(ServerAngabe, AcceptsAFailedCertificateOnlyByItsFingerprint)
{
    const char* port = std::getenv("ZERANT_TEST_TLS_PORT_SELBST");
    const char* ordner = std::getenv("ZERANT_TEST_TLS_DIR");
    // Needs both the port of a running TLS server and the folder that holds its certificate.
    if (!port || !ordner)
        GTEST_SKIP() << "ZERANT_TEST_TLS_PORT_SELBST ist nicht gesetzt (tools/test startet die TLS-Server).";
    // The expected value comes from openssl and not from the code under test. The output has the
    // form name=AB:CD:..., so the part after the equals sign is kept, without colons and line end.
    // A SHA-256 value has 32 bytes and so 64 hex digits. If there is no equals sign, find gives
    // npos, npos + 1 is 0, the whole output stays and the length check stops the test.
    std::string abdruck = ModellTest::Ausgabe(
        "openssl x509 -noout -fingerprint -sha256 -in '" + std::string(ordner) + "/selbst.pem'");
    abdruck = abdruck.substr(abdruck.find('=') + 1);
    std::erase_if(abdruck, [](char c) { return c == ':' || c == '\n'; });
    ASSERT_EQ(abdruck.size(), 64u);

    // Opens one connection with TLS from the start and waits for it, so that a refusal arrives
    // here as an exception.
    auto verbinde = [&](std::optional<std::string> fingerabdruck) {
        const ServerAngabe angabe { "localhost", std::atoi(port), Verbindungssicherheit::Tls, std::move(fingerabdruck) };
        const auto server = angabe.AlsServer();
        EXPECT_EQ(server.Wartezeit, TimeSpan::FromSeconds(60));
        LaufeSynchron(Global::Mail::Netz::OeffneAsync(server, Global::Mail::TlsBeginn::Sofort, {}));
    };
    EXPECT_THROW(verbinde(std::nullopt), Global::Mail::ZertifikatAbgelehnt);
    EXPECT_THROW(verbinde(""), Global::Mail::ZertifikatAbgelehnt);
    // The right length with the wrong digits is refused, so the content has to be compared. An
    // empty fingerprint counts no more than a missing one.
    EXPECT_THROW(verbinde(std::string(64, 'A')), Global::Mail::ZertifikatAbgelehnt);
    EXPECT_NO_THROW(verbinde(abdruck));
    // The same digits in lower case are accepted, so the comparison ignores case.
    EXPECT_NO_THROW(verbinde(AsciiKlein(abdruck)));
}

}
}
