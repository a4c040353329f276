// The synchronisation against the real test server (tools/peers/imap.sh),
// each test as a user of its own; the server's mailboxes are read back with
// doveadm, the data file with libpff where it is installed.
#include "ImapPeer.h"
#include "LeserVergleich.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAbgleich.h"
#include "testsupport/Umgebung.h"

#include <arpa/inet.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cctype>
#include <cstdio>
#include <fmt/ranges.h>
#include <numeric>
#include <random>
#include <chrono>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Mail::ImapVerbindung;
using Global::Mail::MailServer;
using Global::Office::PstTest::Quote;
using Global::Office::PstTest::TempDir;
using ModellTest::Ablage;
using ModellTest::Ausgabe;
using ModellTest::MitBetreff;
using ModellTest::OrdnerNamens;
using Zerant::Test::Umgebung;

// A TCP relay to the server that cuts each connection once it has passed
// `Rest` bytes (both directions together).
class Relais {
public:
    explicit Relais(int ziel)
        : m_ziel(ziel)
    {
        m_hoerer = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse {};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(m_hoerer, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 || ::listen(m_hoerer, 4) != 0
            || ::getsockname(m_hoerer, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0)
            throw std::runtime_error("Relais ohne Port");
        m_port = ntohs(adresse.sin_port);
        m_faden = std::thread([this] { Laufe(); });
    }
    ~Relais()
    {
        ::shutdown(m_hoerer, SHUT_RDWR);
        ::close(m_hoerer);
        m_faden.join();
    }
    Relais(const Relais&) = delete;
    Relais& operator=(const Relais&) = delete;

    int Port() const noexcept { return m_port; }
    std::atomic<long> Rest { 0 };

private:
    void Laufe()
    {
        for (;;) {
            const int kunde = ::accept(m_hoerer, nullptr, nullptr);
            if (kunde < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in adresse {};
            adresse.sin_family = AF_INET;
            adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            adresse.sin_port = htons(static_cast<std::uint16_t>(m_ziel));
            if (::connect(server, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0)
                Leite(kunde, server);
            ::close(server);
            ::close(kunde);
        }
    }

    void Leite(int a, int b)
    {
        pollfd fds[2] = { { a, POLLIN, 0 }, { b, POLLIN, 0 } };
        char puffer[4096];
        while (Rest > 0 && ::poll(fds, 2, 20000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const long n = ::read(fds[i].fd, puffer, static_cast<std::size_t>(std::min<long>(sizeof puffer, Rest)));
                if (n <= 0 || ::write(fds[1 - i].fd, puffer, static_cast<std::size_t>(n)) != n)
                    return;
                Rest -= n;
            }
        }
    }

    int m_ziel;
    int m_hoerer = -1;
    int m_port = 0;
    std::thread m_faden;
};

class ImapAbgleichServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Umgebung("ZERANT_TEST_IMAP_PORT"))
            GTEST_SKIP() << "ZERANT_TEST_IMAP_PORT ist nicht gesetzt";
        setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_IMAP_CA"), 1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The server folds user names to lower case.
        m_benutzer = fmt::format("abgleich{}{}", ::getpid(), info->name());
        for (char& c : m_benutzer)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path nutzer = fs::path(Umgebung("ZERANT_TEST_IMAP_CONF")).parent_path().parent_path() / "users";
        std::ofstream(nutzer, std::ios::app) << m_benutzer << ":{PLAIN}pw::::::\n";
        m_pfad = m_dir.Pfad() / "konto.pst";
        // The server rereads its user file only once it sees it changed.
        for (int i = 0; i < 50 && Doveadm("user {u}").find("doesn't exist") != std::string::npos; ++i)
            ::usleep(100000);
    }

    std::string Doveadm(const std::string& befehl) const
    {
        return Ausgabe(fmt::format("doveadm -c {} {} 2>&1", m_conf.empty() ? Umgebung("ZERANT_TEST_IMAP_CONF") : m_conf,
            fmt::format(fmt::runtime(befehl), fmt::arg("u", m_benutzer))));
    }

    void Liefere(const std::string& postfach, const std::string& betreff) const
    {
        LiefereMime(postfach, "From: a@example.org\r\nMessage-ID: <" + betreff + "@example.org>\r\nSubject: "
            + betreff + "\r\n\r\nText von " + betreff + "\r\n");
    }

    void LiefereMime(const std::string& postfach, const std::string& mail) const
    {
        const fs::path datei = m_dir.Pfad() / "mail.eml";
        std::ofstream(datei, std::ios::binary) << mail;
        const std::string aus = Doveadm("save -u {u} -m " + Quote(postfach) + " < " + Quote(datei));
        EXPECT_EQ(aus, "") << mail.substr(0, 200);
    }

    // "mailbox | subject | seen flagged" per server message not marked
    // \Deleted, sorted.
    std::multiset<std::string> Server() const
    {
        const std::string text = Doveadm("fetch -u {u} 'mailbox hdr.subject flags' all");
        std::multiset<std::string> zeilen;
        std::string postfach, betreff, flags;
        std::istringstream in(text);
        for (std::string zeile; std::getline(in, zeile);) {
            if (zeile.rfind("mailbox: ", 0) == 0)
                postfach = zeile.substr(9);
            else if (zeile.rfind("hdr.subject: ", 0) == 0)
                betreff = zeile.substr(13);
            else if (zeile.rfind("flags:", 0) == 0 && zeile.find("\\Deleted") == std::string::npos) {
                flags = zeile;
                zeilen.insert(fmt::format("{} | {} | {}{}", postfach, betreff,
                    flags.find("\\Seen") != std::string::npos ? 1 : 0, flags.find("\\Flagged") != std::string::npos ? 1 : 0));
            }
        }
        return zeilen;
    }

    // The same for the mirrored local folders.
    static std::multiset<std::string> Lokal(const Konto& konto)
    {
        const auto& zustand = Ablage(konto).Zustand();
        std::multiset<std::string> zeilen;
        for (const auto& o : konto.AlleOrdner())
            if (const auto pfad = zustand.PfadVon(o->Kennung()))
                for (const auto& n : o->Nachrichten())
                    zeilen.insert(fmt::format("{} | {} | {}{}", *pfad, n->Betreff(), n->Gelesen() ? 1 : 0,
                        n->Gekennzeichnet() ? 1 : 0));
        return zeilen;
    }

    // One run. `nebenbei`, when given, is called every millisecond on the
    // run's executor, between its network waits, until it returns true or
    // the run ends; `port` 0 is the server's.
    ImapAbgleichErgebnis Laufe(const std::shared_ptr<Konto>& konto, std::function<bool()> nebenbei = {},
        int port = 0) const
    {
        return LaufeSynchron([&]() -> asio::awaitable<ImapAbgleichErgebnis> {
            MailServer server;
            server.Host = "127.0.0.1";
            server.Port = port != 0 ? port : std::atoi(Umgebung("ZERANT_TEST_IMAP_PORT"));
            server.Wartezeit = TimeSpan::FromSeconds(10);
            auto v = co_await ImapVerbindung::VerbindeAsync(server, {});
            co_await v->AnmeldenAsync(m_benutzer, "pw", {});
            auto fertig = std::make_shared<bool>(false);
            if (nebenbei)
                asio::co_spawn(co_await asio::this_coro::executor, Nebenbei(std::move(nebenbei), fertig), asio::detached);
            ImapAbgleich abgleich(konto);
            struct Ende {
                std::shared_ptr<bool> F;
                ~Ende() { *F = true; }
            } ende { fertig };
            auto ergebnis = co_await abgleich.LaufeAsync(v.get(), {});
            co_await v->AbmeldenAsync({});
            co_return ergebnis;
        }());
    }

    static asio::awaitable<void> Nebenbei(std::function<bool()> arbeit, std::shared_ptr<bool> fertig)
    {
        asio::steady_timer uhr(co_await asio::this_coro::executor);
        while (!*fertig && !arbeit()) {
            uhr.expires_after(std::chrono::milliseconds(1));
            co_await uhr.async_wait(asio::use_awaitable);
        }
    }

    // Runs that fail part-way are followed by one that must succeed.
    bool LaeuftOderBricht(const std::shared_ptr<Konto>& konto, std::function<bool()> nebenbei = {}, int port = 0) const
    {
        try {
            Laufe(konto, std::move(nebenbei), port);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // M0 to M9 mirrored, M10 to M59 since delivered to the inbox.
    std::shared_ptr<Konto> MitZehnUndFuenfzigNeuen() const
    {
        for (int i = 0; i < 10; ++i)
            Liefere("INBOX", fmt::format("M{}", i));
        auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        Laufe(konto);
        for (int i = 10; i < 60; ++i)
            Liefere("INBOX", fmt::format("M{}", i));
        return konto;
    }

    // Every server message (by subject) once, locally too, with equal states.
    void PruefeGleich(const Konto& konto) const
    {
        const auto server = Server();
        const auto lokal = Lokal(konto);
        std::vector<std::string> nurHier, nurDort;
        std::set_difference(lokal.begin(), lokal.end(), server.begin(), server.end(), std::back_inserter(nurHier));
        std::set_difference(server.begin(), server.end(), lokal.begin(), lokal.end(), std::back_inserter(nurDort));
        EXPECT_TRUE(nurHier.empty() && nurDort.empty())
            << "nur hier: " << fmt::format("{}", fmt::join(nurHier, "; ")) << "\nnur dort: " << fmt::format("{}", fmt::join(nurDort, "; "));
        std::set<std::string> betreffe;
        for (const std::string& zeile : server) {
            const std::string betreff = zeile.substr(zeile.find(" | ") + 3);
            EXPECT_TRUE(betreffe.insert(betreff.substr(0, betreff.find(" | "))).second) << zeile;
        }
    }

    // After a run: the state parses independently, and the reopened file
    // shows in libpff what it shows here.
    void PruefeDateien(std::shared_ptr<Konto>& konto) const
    {
        konto->Schliesse();
        const std::string zustand = m_pfad.string() + ".imap.json";
        EXPECT_EQ(ModellTest::PythonSicht(zustand), LiesDatei(zustand));
        konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        if (ModellTest::HatPypff()) {
            EXPECT_EQ(ModellTest::PeerDump(m_pfad), ModellTest::Dump(*konto));
        }
    }

    // Empty: the full instance's; the narrow one keeps its own mailboxes.
    std::string m_conf;
    TempDir m_dir { "zerant-abgleich" };
    std::string m_benutzer;
    fs::path m_pfad;
};

TEST_F(ImapAbgleichServer, MirrorsTheServerAndCarriesLocalChangesBack)
{
    Liefere("INBOX", "A");
    Liefere("INBOX", "B");
    Liefere("INBOX", "C");
    Doveadm("mailbox create -u {u} Projekte/2024");
    Liefere("Projekte/2024", "D");

    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    const auto erstes = Laufe(konto);
    EXPECT_EQ(erstes.Neu, 4);
    EXPECT_EQ(Lokal(*konto), Server());
    const auto projekte = std::find_if(konto->Ordner().begin(), konto->Ordner().end(),
        [](const auto& o) { return o->Name() == "Projekte"; });
    ASSERT_NE(projekte, konto->Ordner().end());
    ASSERT_EQ((*projekte)->Unterordner().size(), 1U);
    EXPECT_EQ((*projekte)->Unterordner()[0]->Name(), "2024");
    EXPECT_TRUE(konto->OrdnerDerArt(Ordnerart::Entwuerfe, "x")->HatKennung());
    PruefeDateien(konto);

    // Changed on both sides between runs.
    const auto posteingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    konto->SetzeGelesen(MitBetreff(*konto, "A"), true);
    konto->SetzeKennzeichen(MitBetreff(*konto, "B"), true);
    konto->Entferne(MitBetreff(*konto, "C"));
    konto->Verschiebe(MitBetreff(*konto, "D"), posteingang);
    Doveadm("flags add -u {u} '\\Flagged' mailbox INBOX header subject A");
    Liefere("INBOX", "E");
    konto->Schliesse();
    konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    const auto zweites = Laufe(konto);
    EXPECT_EQ(zweites.Ausgefuehrt, 4);
    EXPECT_TRUE(zweites.Abgelehnt.empty());
    const std::multiset<std::string> erwartet { "INBOX | A | 11", "INBOX | B | 01", "INBOX | D | 00", "INBOX | E | 00" };
    EXPECT_EQ(Server(), erwartet);
    EXPECT_EQ(Lokal(*konto), erwartet);
    EXPECT_TRUE(Ablage(*konto).Zustand().Warteschlange.empty());
    PruefeDateien(konto);

    // Nothing changed: nothing moves, nothing doubles; a deletion there removes the copy here.
    Doveadm("expunge -u {u} mailbox INBOX header subject E");
    const auto drittes = Laufe(konto);
    EXPECT_EQ(drittes.Neu, 0);
    EXPECT_EQ(drittes.Entfernt, 1);
    EXPECT_EQ(Lokal(*konto), Server());
    konto->Schliesse();
}

TEST_F(ImapAbgleichServer, ANewUidValidityDownloadsTheFolderAgain)
{
    Liefere("INBOX", "A");
    Liefere("INBOX", "B");
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    EXPECT_EQ(Laufe(konto).Neu, 2);
    Doveadm("mailbox update -u {u} --uid-validity 6 INBOX");
    const auto ergebnis = Laufe(konto);
    EXPECT_EQ(ergebnis.Neu, 2);
    EXPECT_EQ(ergebnis.Entfernt, 0);
    EXPECT_EQ(Lokal(*konto), Server());
    EXPECT_EQ(Ablage(*konto).Zustand().Ordner().Find("INBOX")->UidValidity, 6U);
    PruefeDateien(konto);
    konto->Schliesse();
}

TEST_F(ImapAbgleichServer, ADamagedStateIsRebuiltWithoutDoublesAndSaysSo)
{
    EXPECT_EQ(Doveadm("mailbox create -u {u} Projekte"), "");
    for (int i = 0; i < 30; ++i)
        Liefere(i % 3 == 0 ? "Projekte" : "INBOX", fmt::format("M{}", i));
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    EXPECT_EQ(Laufe(konto).Neu, 30);
    EXPECT_EQ(Ablage(*konto).Hinweis(), std::nullopt);
    const fs::path zustand = m_pfad.string() + ".imap.json";
    const fs::path defekt = m_pfad.string() + ".imap.json.defekt";
    const std::string hinweis = "Der Abgleichstand von anna@example.org war beschädigt und wurde neu aufgebaut; "
                                "nicht abgeglichene Änderungen sind verloren.";
    const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> schaeden {
        { "leer", [](std::string) { return std::string(); } },
        { "abgeschnitten", [](std::string t) { return t.substr(0, t.size() / 2); } },
        { "Bitfehler vorn", [](std::string t) { t[0] = static_cast<char>(t[0] ^ 0x01); return t; } },
        { "Bitfehler mitten", [](std::string t) { auto& c = t[t.find('"', t.size() / 2)]; c = static_cast<char>(c ^ 0x10); return t; } },
        { "Nullbytes", [](std::string t) { std::fill_n(t.begin() + static_cast<std::ptrdiff_t>(t.size() / 3), 16, '\0'); return t; } },
    };
    int runde = 0;
    for (const auto& [name, schaden] : schaeden) {
        SCOPED_TRACE(name);
        // A change queued before the damage is lost with it.
        konto->SetzeGelesen(MitBetreff(*konto, "M1"), true);
        konto->Schliesse();
        const std::string kaputt = schaden(LiesDatei(zustand));
        ErsetzeAtomar(zustand, std::string_view(kaputt));
        Liefere("INBOX", fmt::format("Neu{}", runde++));

        konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        EXPECT_EQ(Ablage(*konto).Hinweis(), hinweis);
        EXPECT_EQ(LiesDatei(defekt), kaputt);
        const auto ergebnis = Laufe(konto);
        EXPECT_EQ(ergebnis.Neu, 1);
        EXPECT_EQ(ergebnis.Entfernt, 0);
        PruefeGleich(*konto);
        EXPECT_EQ(Lokal(*konto).size(), 30u + static_cast<std::size_t>(runde));
        // Rebuilt: the next opening says nothing and the next run finds nothing new.
        konto->Schliesse();
        konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        EXPECT_EQ(Ablage(*konto).Hinweis(), std::nullopt);
        EXPECT_EQ(Laufe(konto).Neu, 0);
        PruefeGleich(*konto);
    }
    PruefeDateien(konto);
    konto->Schliesse();
}

// A file the runs wrote holds each downloaded mail as both independent
// readers read it back: subject, text and attachments as sent.
TEST_F(ImapAbgleichServer, BothReadersReadEveryMailTheSyncWrote)
{
    if (!Global::Office::PstTest::HatProgramm("readpst") || !Global::Office::PstTest::HatProgramm("pffexport"))
        GTEST_SKIP() << "readpst or pffexport is missing (tools/deps.sh)";
    constexpr int kAnzahl = 240;
    EXPECT_EQ(Doveadm("mailbox create -u {u} Projekte"), "");
    std::map<int, ModellTest::LeserMail> quellen;
    for (int i = 0; i < kAnzahl; ++i) {
        quellen.emplace(i, ModellTest::LeserQuelle(i));
        const auto mime = ModellTest::LeserMime(quellen[i], i);
        LiefereMime(i % 4 == 0 ? "Projekte" : "INBOX", std::string(mime.begin(), mime.end()));
        // Two runs, so the file also holds messages added to a file written before.
        if (i == kAnzahl / 2) {
            auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
            EXPECT_EQ(Laufe(konto).Neu, i + 1);
            konto->Schliesse();
        }
    }
    // States changed on the server rewrite the stored messages in place.
    EXPECT_EQ(Doveadm("flags add -u {u} '\\Seen' mailbox INBOX uid 1:60"), "");
    EXPECT_EQ(Doveadm("flags add -u {u} '\\Flagged' mailbox Projekte all"), "");
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    EXPECT_EQ(Laufe(konto).Neu, kAnzahl - kAnzahl / 2 - 1);
    konto->Schliesse();
    std::string meldungen;
    ModellTest::PruefeLeser("readpst", quellen, ModellTest::ReadpstMails(m_pfad, meldungen), meldungen);
    ModellTest::PruefeLeser("pffexport", quellen, ModellTest::PffexportMails(m_pfad));
}

// The runs go in children: the first connection starts a thread, and a
// process with threads cannot fork a working child.
TEST_F(ImapAbgleichServer, ACrashAroundADownloadBatchDownloadsNothingTwice)
{
    for (int i = 0; i < 30; ++i)
        Liefere("INBOX", fmt::format("M{}", i));
    for (const char* wo : { "vor Datei", "nach Datei" }) {
        SCOPED_TRACE(wo);
        m_pfad = m_dir.Pfad() / (std::string(wo) + ".pst");
        EXPECT_TRUE(ModellTest::GetoetetImKind([&] {
            const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
            ImapAblageTestzugang::StirbBei(wo, 1);
            Laufe(konto);
        }));
        EXPECT_EQ(ModellTest::ImKind([&] {
            const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
            const int neu = Laufe(konto).Neu;
            konto->Schliesse();
            return neu;
        }),
            std::string(wo) == "vor Datei" ? 30 : 5);
        auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        PruefeGleich(*konto);
        PruefeDateien(konto);
        konto->Schliesse();
    }
}

TEST_F(ImapAbgleichServer, ChangesMadeDuringTheDownloadsReachTheServer)
{
    Doveadm("mailbox create -u {u} Ablage");
    auto konto = MitZehnUndFuenfzigNeuen();

    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    bool getan = false;
    const auto ergebnis = Laufe(konto, [&] {
        if (eingang->Nachrichten().size() < 30)
            return false;
        konto->SetzeGelesen(MitBetreff(*konto, "M0"), true);
        konto->SetzeKennzeichen(MitBetreff(*konto, "M1"), true);
        konto->Verschiebe(MitBetreff(*konto, "M2"), OrdnerNamens(*konto, "Ablage"));
        konto->Entferne(MitBetreff(*konto, "M3"));
        konto->SetzeGelesen(MitBetreff(*konto, "M12"), true);
        getan = true;
        return true;
    });
    ASSERT_TRUE(getan);
    EXPECT_EQ(ergebnis.Neu, 50);
    EXPECT_EQ(Ablage(*konto).Zustand().Warteschlange.size(), 5U);

    EXPECT_EQ(Laufe(konto).Ausgefuehrt, 5);
    const auto server = Server();
    EXPECT_TRUE(server.contains("INBOX | M0 | 10"));
    EXPECT_TRUE(server.contains("INBOX | M1 | 01"));
    EXPECT_TRUE(server.contains("Ablage | M2 | 00"));
    EXPECT_TRUE(server.contains("INBOX | M12 | 10"));
    EXPECT_EQ(server.size(), 59U);
    PruefeGleich(*konto);
    PruefeDateien(konto);
    konto->Schliesse();
}

// The server drops the connection during the replay and during the
// downloads: the run fails, the next one ends with both sides equal.
TEST_F(ImapAbgleichServer, AKickedConnectionLosesNothing)
{
    auto konto = MitZehnUndFuenfzigNeuen();
    for (int i = 0; i < 10; ++i)
        konto->SetzeKennzeichen(MitBetreff(*konto, fmt::format("M{}", i)), true);

    const auto& schlange = Ablage(*konto).Zustand().Warteschlange;
    EXPECT_FALSE(LaeuftOderBricht(konto, [&] {
        if (schlange.size() > 5)
            return false;
        Doveadm("kick {u}");
        return true;
    }));
    EXPECT_FALSE(schlange.empty());
    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    EXPECT_FALSE(LaeuftOderBricht(konto, [&] {
        if (eingang->Nachrichten().size() < 30)
            return false;
        Doveadm("kick {u}");
        return true;
    }));
    EXPECT_TRUE(schlange.empty());
    Laufe(konto);
    PruefeGleich(*konto);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Server().contains(fmt::format("INBOX | M{} | 01", i)));
    PruefeDateien(konto);
    konto->Schliesse();
}

// Killed after the server took a local message, before the queue learnt of
// it: the next run finds it there by its Message-ID and sends it once.
TEST_F(ImapAbgleichServer, ACrashAfterAnAppendSendsItOnce)
{
    Liefere("INBOX", "A");
    EXPECT_EQ(ModellTest::ImKind([&] {
        const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        Laufe(konto);
        Entwurf e;
        e.An = "bob@example.org";
        e.Betreff = "Neu";
        e.Text = "Text";
        const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
        Ablage(*konto).Hinzufuegen(*eingang, e.Mapi(DateTime(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local)));
        konto->Schliesse();
        return 0;
    }),
        0);
    EXPECT_TRUE(ModellTest::GetoetetImKind([&] {
        const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        ImapAblageTestzugang::StirbBei("nach Server", 1);
        Laufe(konto);
    }));
    EXPECT_EQ(ModellTest::ImKind([&] {
        const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        const auto ergebnis = Laufe(konto);
        konto->Schliesse();
        return ergebnis.Ausgefuehrt * 10 + ergebnis.Neu;
    }),
        10);
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    EXPECT_EQ(Server(), (std::multiset<std::string> { "INBOX | A | 00", "INBOX | Neu | 10" }));
    PruefeGleich(*konto);
    PruefeDateien(konto);
    konto->Schliesse();
}

// Connections cut after a random number of bytes, changes on both sides
// before each: the run fails or not, the next one over an intact connection
// ends with both sides equal and every local change on the server.
TEST_F(ImapAbgleichServer, ConnectionsCutAtRandomLoseNothing)
{
    Doveadm("mailbox create -u {u} Ablage");
    for (int i = 0; i < 30; ++i)
        Liefere(i % 3 == 0 ? "Ablage" : "INBOX", fmt::format("M{}", i));
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    Laufe(konto);
    Relais relais(std::atoi(Umgebung("ZERANT_TEST_IMAP_PORT")));
    std::mt19937 zufall(26);
    int gebrochen = 0;
    for (int runde = 0; runde < 30; ++runde) {
        SCOPED_TRACE(runde);
        const std::string gelesen = fmt::format("M{}", runde);
        const std::string weg = fmt::format("R{}a", runde - 1);
        konto->SetzeGelesen(MitBetreff(*konto, gelesen), true);
        if (runde > 0)
            konto->Entferne(MitBetreff(*konto, weg));
        Liefere("INBOX", fmt::format("R{}a", runde));
        Liefere("Ablage", fmt::format("R{}b", runde));
        Doveadm(fmt::format("flags add -u {{u}} '\\Flagged' mailbox INBOX header subject R{}a", runde));
        relais.Rest = std::uniform_int_distribution<long>(0, 40000)(zufall);
        if (!LaeuftOderBricht(konto, {}, relais.Port()))
            ++gebrochen;
        Laufe(konto);
        EXPECT_TRUE(Ablage(*konto).Zustand().Warteschlange.empty());
        const auto server = Server();
        EXPECT_TRUE(server.contains(fmt::format("{} | {} | 10", runde % 3 == 0 ? "Ablage" : "INBOX", gelesen)));
        EXPECT_FALSE(server.contains(fmt::format("INBOX | {} | 01", weg)));
        PruefeGleich(*konto);
    }
    EXPECT_GT(gebrochen, 10);
    PruefeDateien(konto);
    konto->Schliesse();
}

// The child mirrors a fresh account, then marks and moves messages and syncs
// again and again while another client flags and delivers, until it is
// killed at a random moment. After one more run every change whose call had
// returned is on the server, every server message is here once, both
// readers take the data file and the state parses. Runs go in children (see
// above); the parent only reads.
TEST_F(ImapAbgleichServer, NothingLostOrDoubledAcrossRandomKills)
{
    Doveadm("mailbox create -u {u} Ablage");
    for (int i = 0; i < 200; ++i)
        Liefere("INBOX", fmt::format("M{}", i));
    std::mt19937 zufall(132);
    for (int runde = 0; runde < 30; ++runde) {
        SCOPED_TRACE(runde);
        m_pfad = m_dir.Pfad() / fmt::format("runde{}.pst", runde);
        const fs::path protokoll = m_dir.Pfad() / fmt::format("runde{}.txt", runde);
        // A group of its own, so the kill also ends a doveadm it has started,
        // which would otherwise change the server after the check's run.
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            ::setpgid(0, 0);
            try {
                const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
                Laufe(konto);
                // Later rounds find some of these done already; the server keeps each round's end.
                std::vector<int> wahl(50);
                std::iota(wahl.begin(), wahl.end(), 0);
                std::shuffle(wahl.begin(), wahl.end(), std::mt19937(static_cast<unsigned>(runde)));
                const auto ablage = OrdnerNamens(*konto, "Ablage");
                std::ofstream log(protokoll);
                for (int i = 0; i < 50; ++i) {
                    const int k = wahl[static_cast<std::size_t>(i)];
                    konto->SetzeGelesen(MitBetreff(*konto, fmt::format("M{}", k)), true);
                    log << "Gelesen M" << k << std::endl;
                    const auto verschoben = MitBetreff(*konto, fmt::format("M{}", 100 + k));
                    if (konto->OrdnerVon(verschoben) != ablage) {
                        konto->Verschiebe(verschoben, ablage);
                        log << "Verschiebe M" << 100 + k << std::endl;
                    }
                    Doveadm(fmt::format("flags add -u {{u}} '\\Flagged' mailbox INBOX header subject M{}", 50 + k));
                    Liefere("INBOX", fmt::format("S{}-{}", runde, i));
                    Laufe(konto);
                }
            } catch (const std::exception&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(50000, 2500000)(zufall));
        ::setpgid(kind, kind);
        ::kill(-kind, SIGKILL);
        int status = 0;
        ::waitpid(kind, &status, 0);
        // The group's others are not our children; they are gone once kill finds none.
        while (::kill(-kind, 0) == 0)
            ::usleep(10000);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "Kind endete mit " << WEXITSTATUS(status);

        // The claim is about data, not latency: a delivery killed mid-write
        // leaves its lock file, which the server honours until it counts as
        // stale (two minutes) when a new process has taken the dead owner's
        // id, so the check tries for two and a half.
        EXPECT_EQ(ModellTest::ImKind([&] {
            const auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
            for (int versuch = 1;; ++versuch) {
                try {
                    Laufe(konto);
                    break;
                } catch (const std::exception& e) {
                    if (versuch == 10)
                        throw;
                    std::fprintf(stderr, "Lauf %d: %s\n", versuch, e.what());
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                }
            }
            konto->Schliesse();
            return 0;
        }),
            0);
        const std::string zustand = m_pfad.string() + ".imap.json";
        EXPECT_FALSE(fs::exists(zustand + ".defekt"));
        EXPECT_EQ(ModellTest::PythonSicht(zustand), LiesDatei(zustand));
        const auto server = Server();
        std::ifstream log(protokoll);
        for (std::string art, betreff; log >> art >> betreff;) {
            const bool da = art == "Gelesen"
                ? server.contains("INBOX | " + betreff + " | 10") || server.contains("INBOX | " + betreff + " | 11")
                : std::any_of(server.begin(), server.end(), [&](const std::string& z) { return z.rfind("Ablage | " + betreff + " |", 0) == 0; });
            EXPECT_TRUE(da) << art << " " << betreff;
        }
        auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
        PruefeGleich(*konto);
        konto->Schliesse();
        const fs::path ziel = m_dir.Pfad() / fmt::format("export{}", runde);
        EXPECT_EQ(ModellTest::Ausgabe(fmt::format("pffexport -q -t {} {} >/dev/null 2>&1; echo $?", Quote(ziel.string()), Quote(m_pfad.string()))), "0\n");
        fs::create_directories(ziel / "readpst");
        EXPECT_EQ(ModellTest::Ausgabe(fmt::format("readpst -q -o {} {} >/dev/null 2>&1; echo $?", Quote((ziel / "readpst").string()), Quote(m_pfad.string()))), "0\n");
    }
}

TEST_F(ImapAbgleichServer, ChangedOnBothSidesBetweenRuns)
{
    Doveadm("mailbox create -u {u} Projekte");
    Doveadm("mailbox create -u {u} Ablage");
    Liefere("INBOX", "A");
    Liefere("INBOX", "B");
    Liefere("Projekte", "P1");
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    Laufe(konto);
    Doveadm("flags add -u {u} '\\Flagged' mailbox INBOX header subject A");
    Laufe(konto);

    // Set here (after clearing it) and cleared there: the replay comes
    // first, so it stays set.
    konto->SetzeKennzeichen(MitBetreff(*konto, "A"), false);
    konto->SetzeKennzeichen(MitBetreff(*konto, "A"), true);
    Doveadm("flags remove -u {u} '\\Flagged' mailbox INBOX header subject A");
    // Moved here and expunged there: on neither side.
    konto->Verschiebe(MitBetreff(*konto, "B"), OrdnerNamens(*konto, "Ablage"));
    Doveadm("expunge -u {u} mailbox INBOX header subject B");
    // Renamed here while another client fills it.
    konto->Umbenenne(OrdnerNamens(*konto, "Projekte"), "Vorhaben");
    Liefere("Projekte", "P2");
    const auto ergebnis = Laufe(konto);
    Liefere("Vorhaben", "P3");
    Laufe(konto);
    EXPECT_EQ(Server(), (std::multiset<std::string> { "INBOX | A | 01", "Vorhaben | P1 | 00", "Vorhaben | P2 | 00",
                            "Vorhaben | P3 | 00" }))
        << fmt::format("{}", fmt::join(ergebnis.Abgelehnt, "; "));
    PruefeGleich(*konto);
    EXPECT_EQ(OrdnerNamens(*konto, "Projekte"), nullptr);
    PruefeDateien(konto);
    konto->Schliesse();
}

// Without MOVE and UIDPLUS a move is a copy and a \Deleted mark on the
// source until someone expunges: the marked source is not fetched back.
TEST_F(ImapAbgleichServer, AMoveOnTheNarrowServerLeavesNoCopyBehind)
{
    if (!Umgebung("ZERANT_TEST_IMAP_SCHMAL_PORT"))
        GTEST_SKIP() << "ZERANT_TEST_IMAP_SCHMAL_PORT ist nicht gesetzt";
    const int schmal = std::atoi(Umgebung("ZERANT_TEST_IMAP_SCHMAL_PORT"));
    m_conf = (fs::path(Umgebung("ZERANT_TEST_IMAP_CONF")).parent_path().parent_path() / "schmal" / "dovecot.conf").string();
    Doveadm("mailbox create -u {u} Ablage");
    Liefere("INBOX", "A");
    auto konto = ImapKonto::Oeffne(m_pfad, "anna@example.org");
    Laufe(konto, {}, schmal);
    konto->Verschiebe(MitBetreff(*konto, "A"), OrdnerNamens(*konto, "Ablage"));
    const auto ergebnis = Laufe(konto, {}, schmal);
    EXPECT_EQ(ergebnis.Ausgefuehrt, 1);
    EXPECT_EQ(Server(), std::multiset<std::string> { "Ablage | A | 00" });
    PruefeGleich(*konto);
    EXPECT_EQ(konto->OrdnerVon(MitBetreff(*konto, "A")), OrdnerNamens(*konto, "Ablage"));
    PruefeDateien(konto);
    konto->Schliesse();
}

}
}
