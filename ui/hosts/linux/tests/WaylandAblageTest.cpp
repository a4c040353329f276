#include "ui/hosts/linux/wayland/WaylandAblage.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"
#include "ui/hosts/linux/tests/Protokollmitschnitt.h"
#include "ui/hosts/linux/tests/WaylandRunden.h"
#include "ui/hosts/linux/tests/Weston.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;
namespace fs = std::filesystem;

namespace {

using Zerant::Test::Bis;
using Zerant::Test::Runde;

WlProxy* P(std::uintptr_t n)
{
    return reinterpret_cast<WlProxy*>(n);
}

struct Lauf {
    int status = -1;
    std::string ausgabe;
    std::int64_t dauer = 0;
};

// A shell command while the loop turns (a peer that reads from us needs
// the loop to answer); its exit status and standard output.
Lauf Fuehre(WaylandVerbindung& v, const std::string& befehl, int frist = 10000)
{
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(rohr[1], 1);
        ::execl("/bin/sh", "sh", "-c", befehl.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(rohr[1]);
    ::fcntl(rohr[0], F_SETFL, O_NONBLOCK);
    Lauf lauf;
    const std::int64_t anfang = Libc::Millisekunden();
    bool offen = true;
    bool fertig = false;
    while (Libc::Millisekunden() - anfang < frist && (offen || !fertig)) {
        Runde(v, 5);
        char puffer[65536];
        for (;;) {
            const auto n = ::read(rohr[0], puffer, sizeof puffer);
            if (n > 0) {
                lauf.ausgabe.append(puffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0)
                offen = false;
            break;
        }
        if (!fertig && ::waitpid(pid, &lauf.status, WNOHANG) == pid)
            fertig = true;
    }
    if (!fertig) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &lauf.status, 0);
    }
    ::close(rohr[0]);
    lauf.dauer = Libc::Millisekunden() - anfang;
    return lauf;
}

// A peer in the background: its standard input stays open while it lives.
class Hintergrund {
public:
    explicit Hintergrund(const std::string& befehl)
    {
        int ein[2], aus[2];
        if (::pipe2(ein, O_CLOEXEC) != 0 || ::pipe2(aus, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(ein[0], 0);
            ::dup2(aus[1], 1);
            ::execl("/bin/sh", "sh", "-c", befehl.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ein[0]);
        ::close(aus[1]);
        m_ein = ein[1];
        m_aus = aus[0];
        ::fcntl(m_aus, F_SETFL, O_NONBLOCK);
    }
    ~Hintergrund()
    {
        if (m_ein >= 0)
            ::close(m_ein);
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                ::usleep(20000);
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        if (m_aus >= 0)
            ::close(m_aus);
    }
    // Turns the loop until the peer printed the text.
    bool Warte(WaylandVerbindung& v, const std::string& text, int frist = 8000)
    {
        const std::int64_t anfang = Libc::Millisekunden();
        while (m_ausgabe.find(text) == std::string::npos && Libc::Millisekunden() - anfang < frist) {
            Runde(v, 5);
            char puffer[4096];
            for (ssize_t n; (n = ::read(m_aus, puffer, sizeof puffer)) > 0;)
                m_ausgabe.append(puffer, static_cast<std::size_t>(n));
        }
        return m_ausgabe.find(text) != std::string::npos;
    }
    const std::string& Ausgabe() const noexcept { return m_ausgabe; }

private:
    pid_t m_pid = -1;
    int m_ein = -1;
    int m_aus = -1;
    std::string m_ausgabe;
};

// Turns the loop and the drag's own context until the drag has ended.
template <typename T>
bool Fertig(WaylandVerbindung& v, asio::io_context& kontext, std::future<T>& ende)
{
    return Bis(v, [&] {
        kontext.restart();
        kontext.poll();
        return ende.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

bool Vorhanden(const char* programm)
{
    return std::system(("command -v " + std::string(programm) + " > /dev/null 2>&1").c_str()) == 0;
}

}

// --- the offer bookkeeping ---

TEST(WaylandAngebote, at_most_16_offers_of_64_types_and_events_of_others_change_nothing)
{
    WaylandAngebote a;
    for (std::uintptr_t i = 1; i <= 16; ++i)
        EXPECT_TRUE(a.Neu(P(i)));
    EXPECT_FALSE(a.Neu(P(17))) << "das 17. bekommt keinen Horcher";
    EXPECT_FALSE(a.Neu(P(3))) << "schon bekannt";
    for (int i = 0; i < 70; ++i)
        a.Typ(P(1), "typ/" + std::to_string(i));
    EXPECT_EQ(a.Typen(P(1)).size(), 64u);
    EXPECT_EQ(a.Typen(P(1)).back(), "typ/63");
    a.Typ(P(17), "text/plain");
    a.Aktionen(P(17), 1);
    EXPECT_TRUE(a.Typen(P(17)).empty());
    EXPECT_FALSE(a.AktionenVon(P(17)));
    a.Aktionen(P(2), 3);
    EXPECT_EQ(a.AktionenVon(P(2)), 3u);

    // A new selection hands back the former one for destruction, tracked
    // or not, and forgets it.
    EXPECT_EQ(a.Auswahl(P(2)), nullptr);
    EXPECT_EQ(a.Auswahl(P(2)), nullptr) << "dasselbe Angebot bleibt";
    EXPECT_EQ(a.Auswahl(P(17)), P(2));
    EXPECT_FALSE(a.Bekannt(P(2)));
    EXPECT_FALSE(a.AktionenVon(P(2)));
    EXPECT_EQ(a.Auswahl(nullptr), P(17));
    EXPECT_EQ(a.Auswahlangebot(), nullptr);
    EXPECT_TRUE(a.Neu(P(40))) << "Platz für ein neues";

    a.Auswahl(P(99));
    const auto alle = a.NimmAlle();
    EXPECT_EQ(alle.size(), 17u) << "16 verfolgte und die unverfolgte Auswahl";
    EXPECT_EQ(a.Anzahl(), 0u);
}

TEST(WaylandZiehen, effects_and_actions)
{
    const struct {
        std::uint32_t aktionen;
        DragDropEffects wirkungen;
    } faelle[] = { { 0, DragDropEffects::None }, { 1, DragDropEffects::Copy }, { 2, DragDropEffects::Move },
        { 3, static_cast<DragDropEffects>(3) }, { 4, DragDropEffects::Copy }, { 6, static_cast<DragDropEffects>(3) } };
    for (const auto& f : faelle)
        EXPECT_EQ(WaylandZiehen::Wirkungen(f.aktionen), f.wirkungen) << f.aktionen;
    EXPECT_EQ(WaylandZiehen::Aktionen(static_cast<DragDropEffects>(7)), 3u) << "Verknüpfen hat keine Aktion";
    EXPECT_EQ(WaylandZiehen::Aktionen(DragDropEffects::Link), 0u);
}

TEST(Eingabeserien, only_key_button_and_keyboard_enter_count_and_the_press_is_kept_for_drags)
{
    Eingabeserien s;
    EXPECT_FALSE(s.Letzte());
    s.Knopf(10, true);
    s.Knopf(11, false);
    EXPECT_EQ(s.Letzte(), 11u);
    EXPECT_EQ(s.Druck(), 10u);
    s.TastaturBetreten(12);
    s.Taste(13);
    EXPECT_EQ(s.Letzte(), 13u);
    s.Vergiss();
    EXPECT_FALSE(s.Letzte());
    EXPECT_FALSE(s.Druck());
}

// --- writing an answer ---

// A reader that never reads holds the write only until its deadline; one
// that closes its end ends it at once (EPIPE, no SIGPIPE).
TEST(Sendedienst, a_stalled_reader_times_out_and_a_closed_one_ends_the_write)
{
    Libc::IgnoriereSigpipe();
    const std::vector<std::uint8_t> bytes(1 << 20, 'x');
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    std::int64_t t = Libc::Millisekunden();
    EXPECT_FALSE(Sendedienst::SchreibeMitFrist(rohr[1], bytes.data(), bytes.size(), 300));
    t = Libc::Millisekunden() - t;
    EXPECT_GE(t, 290);
    EXPECT_LT(t, 1500);
    ::close(rohr[0]);
    t = Libc::Millisekunden();
    EXPECT_FALSE(Sendedienst::SchreibeMitFrist(rohr[1], bytes.data(), bytes.size(), 5000));
    EXPECT_LT(Libc::Millisekunden() - t, 1000);
    ::close(rohr[1]);

    // Read to the end, everything arrives.
    ASSERT_EQ(::pipe(rohr), 0);
    std::thread leser([&] {
        std::size_t n = 0;
        char puffer[4096];
        for (ssize_t r; (r = ::read(rohr[0], puffer, sizeof puffer)) > 0;)
            n += static_cast<std::size_t>(r);
        EXPECT_EQ(n, bytes.size());
    });
    EXPECT_TRUE(Sendedienst::SchreibeMitFrist(rohr[1], bytes.data(), bytes.size(), 5000));
    ::close(rohr[1]);
    leser.join();
    ::close(rohr[0]);

    // The service closes every descriptor it takes, written or not.
    Sendedienst dienst;
    ASSERT_EQ(::pipe(rohr), 0);
    dienst.Schreibe(rohr[1], std::make_shared<const Bytefolge>(Bytefolge{ 'a', 'b' }));
    dienst.Beende();
    char puffer[4];
    EXPECT_EQ(::read(rohr[0], puffer, sizeof puffer), 2);
    EXPECT_EQ(::read(rohr[0], puffer, sizeof puffer), 0) << "geschlossen";
    ::close(rohr[0]);
}

// --- promised files ---

namespace {

// Writes one file per name, as a careless promise would: names with a
// path in them land where they point.
struct Schreibend final : IVersprechen {
    std::vector<std::string> namen;
    bool scheitern = false;
    std::vector<std::string> Namen() const override { return namen; }
    asio::awaitable<std::vector<std::string>> ErzeugeAsync(fs::path ordner) override
    {
        if (scheitern)
            throw Zerant::IOException("Die Anlage fehlt.");
        std::vector<std::string> pfade;
        for (const auto& n : namen) {
            const fs::path p = ordner / n;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << "inhalt";
            pfade.push_back(p.lexically_normal().string());
        }
        pfade.push_back("relativ.txt");
        pfade.push_back("/etc/passwd");
        co_return pfade;
    }
};

std::string LiesAlles(int fd)
{
    std::string aus;
    char puffer[4096];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;)
        aus.append(puffer, static_cast<std::size_t>(n));
    return aus;
}

}

// The URI list a drop target gets names only files inside the drag folder:
// "../x" climbs out of the promise's folder but stays in the drag folder,
// a path outside it and a relative one are left out.
TEST(Versprechenausgabe, the_uri_list_names_only_files_inside_the_drag_folder_and_the_descriptor_is_closed)
{
    const Zerant::Test::TempOrdner vorlage("zv");
    const Zerant::Test::GesetzteUmgebung laufzeit("XDG_RUNTIME_DIR", vorlage.Pfad().string());
    auto versprechen = std::make_shared<Schreibend>();
    versprechen->namen = { "gut.txt", "a/b", "../x" };
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    asio::io_context kontext;
    auto ende = asio::co_spawn(kontext, Versprechenausgabe::SchreibeUndSchliesseAsync(versprechen, rohr[1], 1 << 22),
        asio::use_future);
    kontext.run();
    EXPECT_NO_THROW(ende.get());
    const std::string liste = LiesAlles(rohr[0]);
    ::close(rohr[0]);
    const auto dateien = Ziehformate::LiesUriListe(liste).Dateien;
    const std::string basis = Ziehordner::Zwischen().string() + "/";
    ASSERT_EQ(dateien.size(), 3u) << liste;
    for (const auto& d : dateien)
        EXPECT_TRUE(d.starts_with(basis)) << d;
    EXPECT_TRUE(dateien[0].ends_with("/gut.txt"));
    EXPECT_TRUE(dateien[1].ends_with("/a/b"));
    EXPECT_EQ(liste.find("passwd"), std::string::npos);
    EXPECT_EQ(liste.find("relativ"), std::string::npos);

    // A promise that fails still closes the descriptor: the reader sees the end.
    versprechen->scheitern = true;
    ASSERT_EQ(::pipe(rohr), 0);
    auto zwei = asio::co_spawn(kontext, Versprechenausgabe::SchreibeUndSchliesseAsync(versprechen, rohr[1], 1 << 22),
        asio::use_future);
    kontext.restart();
    kontext.run();
    zwei.get();
    EXPECT_EQ(LiesAlles(rohr[0]), "");
    ::close(rohr[0]);
}

TEST(Versprechenausgabe, a_uri_list_loses_relative_and_nul_entries_and_links)
{
    const Zerant::Test::TempOrdner vorlage("zv");
    const Zerant::Test::GesetzteUmgebung laufzeit("XDG_RUNTIME_DIR", vorlage.Pfad().string());
    const fs::path ordner = Ziehordner::NeuerZwischenordner();
    std::ofstream(ordner / "echt.txt") << "x";
    fs::create_symlink("/etc/passwd", ordner / "verweis");
    const std::string u = Ziehformate::DateiAdresse((ordner / "echt.txt").string());
    const std::string liste = u + "\r\n" + "file:relativ.txt\r\n" + u + "%00.txt\r\n"
        + Ziehformate::DateiAdresse((ordner / "verweis").string()) + "\r\n"
        + Ziehformate::DateiAdresse((ordner / ".." / ".." / ".." / "x").string()) + "\r\n";
    EXPECT_EQ(Versprechenausgabe::NurImZiehordner(liste), u + "\r\n");
}

// --- real peers: weston in an Xvfb has a seat, with wl-copy and wl-paste ---

namespace {

class WaylandAblageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Vorhanden("wl-copy") || !Vorhanden("wl-paste"))
            GTEST_SKIP() << "wl-clipboard fehlt";
        // An X server that ends while the next one starts may take the new
        // one's socket with it; weston then cannot connect and we try again.
        for (int versuch = 0; versuch < 3 && !(weston && weston->Laeuft()); ++versuch) {
            weston.reset();
            xvfb = std::make_unique<Zerant::Test::Xvfb>();
            if (xvfb->display.empty())
                GTEST_SKIP() << "Xvfb fehlt";
            weston = std::make_unique<Zerant::Test::Weston>(std::vector<std::string>{}, xvfb->display);
        }
        if (!weston->Laeuft()) {
            std::ifstream aus(weston->Ordner() + "/weston.log");
            GTEST_SKIP() << "weston läuft nicht: " << std::string(std::istreambuf_iterator<char>(aus), {});
        }
        Libc::IgnoriereSigpipe();
        if (mitschnitt)
            log = std::make_unique<Protokollmitschnitt>(weston->Ordner() + "/debug.log");
        verbindung = WaylandVerbindung::Verbinde();
        ASSERT_NE(verbindung, nullptr);
        FensterOptionen o;
        // The whole output: xdotool's pointer finds it at any place.
        o.Breite = 800;
        o.Hoehe = 600;
        fenster = verbindung->ErzeugeFenster(o);
        fenster->Zeige();
        ASSERT_TRUE(Bis(*verbindung, [&] { return fenster->Konfiguriert(); }));
        auto flaeche = std::make_shared<Raster::PixelFlaeche>(800, 600);
        fenster->ZeigeBereiche({}, flaeche);
        // Mapped, the window gets the keyboard: a serial to copy with.
        ASSERT_TRUE(Bis(*verbindung, [&] { return verbindung->Ablage().Serien().Letzte().has_value(); }));
    }
    void TearDown() override
    {
        if (verbindung)
            verbindung->Dispose();
    }

    // Until our window has the keyboard again and heard of a new selection.
    bool Auswahl(WlProxy* alt = nullptr)
    {
        return Bis(*verbindung, [&] {
            auto* a = verbindung->Ablage().Angebote().Auswahlangebot();
            return a && a != alt;
        });
    }

    // xdotool on our Xvfb, then a few turns of the loop.
    void Xdo(const std::string& befehl)
    {
        const std::string zeile = "DISPLAY=" + xvfb->display + " xdotool " + befehl + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(zeile.c_str()), 0) << befehl;
        for (int i = 0; i < 8; ++i)
            Runde(*verbindung, 5);
    }
    static bool HatGtk()
    {
        return std::system("/usr/bin/python3 -c \"import gi; gi.require_version('Gtk', '3.0')\" > /dev/null 2>&1") == 0;
    }
    static constexpr const char* kGtk
        = "GDK_BACKEND=wayland /usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/hosts/linux/tests/GtkGegenstelle.py";

    bool mitschnitt = false;
    std::unique_ptr<Zerant::Test::Xvfb> xvfb;
    std::unique_ptr<Zerant::Test::Weston> weston;
    std::unique_ptr<Protokollmitschnitt> log;
    std::shared_ptr<WaylandVerbindung> verbindung;
    std::shared_ptr<WaylandFenster> fenster;
};

class WaylandAblageMitschnitt : public WaylandAblageTest {
protected:
    WaylandAblageMitschnitt() { mitschnitt = true; }
};

// Drags with a GTK window, driven by xdotool.
class WaylandAblageGtk : public WaylandAblageTest {
protected:
    void SetUp() override
    {
        if (!Vorhanden("xdotool"))
            GTEST_SKIP() << "xdotool fehlt";
        if (!HatGtk())
            GTEST_SKIP() << "python3-gi mit GTK 3 fehlt";
        WaylandAblageTest::SetUp();
    }
};

}

TEST_F(WaylandAblageTest, we_read_what_wl_copy_offers_text_and_html)
{
    ASSERT_EQ(Fuehre(*verbindung, "wl-copy 'Grüße aus der Ablage' > /dev/null 2>&1").status, 0);
    ASSERT_TRUE(Auswahl());
    EXPECT_EQ(fenster->LeseText(), "Grüße aus der Ablage");
    EXPECT_EQ(fenster->LeseFormat("text/html"), std::nullopt) << "kein HTML angeboten";

    ASSERT_EQ(Fuehre(*verbindung, "printf '<b>fett</b>' | wl-copy --type text/html > /dev/null 2>&1").status, 0);
    ASSERT_TRUE(Bis(*verbindung, [&] {
        auto* a = verbindung->Ablage().Angebote().Auswahlangebot();
        return a && verbindung->Ablage().Angebote().Bietet(a, "text/html");
    }));
    EXPECT_EQ(fenster->LeseFormat("text/html"), "<b>fett</b>");
}

// 5 MiB of "ä" from a peer: the read stops at 4 MiB, on a character
// boundary, and the text at 1,048,576 characters.
TEST_F(WaylandAblageTest, a_large_selection_is_cut_at_the_limits)
{
    const std::string datei = weston->Ordner() + "/gross.txt";
    {
        std::ofstream aus(datei, std::ios::binary);
        for (int i = 0; i < (5 << 20) / 2; ++i)
            aus << "ä";
    }
    ASSERT_EQ(Fuehre(*verbindung, "wl-copy < '" + datei + "' > /dev/null 2>&1").status, 0);
    ASSERT_TRUE(Auswahl());
    const auto text = fenster->LeseText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 2u * LinuxAblage::kMaxEinheiten);
    EXPECT_EQ(text->substr(text->size() - 2), "ä");
}

TEST_F(WaylandAblageTest, wl_paste_reads_our_text_and_html_and_a_new_owner_takes_it_over)
{
    ASSERT_TRUE(fenster->SchreibeFormate("Grüße, Zerant", { { "text/html", "<p>Grüße</p>" } }));
    EXPECT_TRUE(verbindung->Ablage().BesitztAuswahl());
    const Lauf typen = Fuehre(*verbindung, "wl-paste --list-types");
    EXPECT_NE(typen.ausgabe.find("text/plain;charset=utf-8"), std::string::npos) << typen.ausgabe;
    EXPECT_NE(typen.ausgabe.find("text/html"), std::string::npos);
    EXPECT_EQ(Fuehre(*verbindung, "wl-paste --no-newline").ausgabe, "Grüße, Zerant");
    EXPECT_EQ(Fuehre(*verbindung, "wl-paste --no-newline --type text/html").ausgabe, "<p>Grüße</p>");
    EXPECT_EQ(Fuehre(*verbindung, "wl-paste --no-newline --type STRING").ausgabe, "Grüße, Zerant");

    // Another client copies: our source is cancelled and the text is theirs.
    WlProxy* eigen = verbindung->Ablage().Angebote().Auswahlangebot();
    ASSERT_EQ(Fuehre(*verbindung, "wl-copy fremd > /dev/null 2>&1").status, 0);
    ASSERT_TRUE(Bis(*verbindung, [&] { return !verbindung->Ablage().BesitztAuswahl(); }));
    ASSERT_TRUE(Auswahl(eigen));
    EXPECT_EQ(fenster->LeseText(), "fremd");
}

// A GTK 3 window is the other client: it pastes our text and HTML and
// copies its text to us.
TEST_F(WaylandAblageTest, a_gtk_window_pastes_our_text_and_html_and_copies_text_to_us)
{
    if (!HatGtk())
        GTEST_SKIP() << "python3-gi mit GTK 3 fehlt";
    const std::string gtk = kGtk;
    ASSERT_TRUE(fenster->SchreibeFormate("Grüße von Zerant", { { "text/html", "<p>Grüße</p>" } }));
    const Lauf lies = Fuehre(*verbindung, gtk + " lies 2> /dev/null");
    EXPECT_NE(lies.ausgabe.find("\"text\": \"Grüße von Zerant\""), std::string::npos) << lies.ausgabe;
    EXPECT_NE(lies.ausgabe.find("\"html\": \"<p>Grüße</p>\""), std::string::npos) << lies.ausgabe;

    WlProxy* eigen = verbindung->Ablage().Angebote().Auswahlangebot();
    Hintergrund kopie(gtk + " kopiere 'Text aus GTK, ähnlich' 2> /dev/null");
    ASSERT_TRUE(kopie.Warte(*verbindung, "kopiert"));
    ASSERT_TRUE(Auswahl(eigen));
    EXPECT_FALSE(verbindung->Ablage().BesitztAuswahl());
    // GTK may set its selection a second time; a read from the offer it
    // replaced finds the source gone and gets nothing, the next offer the text.
    std::optional<std::string> text;
    EXPECT_TRUE(Bis(*verbindung, [&] {
        text = fenster->LeseText();
        return text == "Text aus GTK, ähnlich";
    })) << text.value_or("(nichts)");
}

// A peer that asks and never reads does not hold the loop: the answer goes
// out on its own thread and ends by its deadline; a peer that stops after
// ten bytes ends only its write.
TEST_F(WaylandAblageTest, a_peer_that_never_reads_or_closes_early_does_not_hold_the_loop)
{
    // Text ends at 1,048,576 characters; HTML carries the full 4 MiB.
    ASSERT_TRUE(fenster->SchreibeFormate("kurz", { { "text/html", std::string(5 << 20, 'z') } }));
    const Lauf kopf = Fuehre(*verbindung, "wl-paste --type text/html 2> /dev/null | head -c 10");
    EXPECT_EQ(kopf.ausgabe, "zzzzzzzzzz");
    EXPECT_TRUE(Bis(*verbindung, [&] { return verbindung->Ablage().Senden().Laufend() == 0; }));

    const std::int64_t anfang = Libc::Millisekunden();
    const Lauf stau = Fuehre(*verbindung, "wl-paste --type text/html 2> /dev/null | sleep 4", 1200);
    EXPECT_LT(stau.dauer, 1500) << "die Schleife drehte weiter";
    EXPECT_EQ(verbindung->Ablage().Senden().Laufend(), 1u) << "die Antwort wartet auf den Leser";
    EXPECT_TRUE(Bis(*verbindung, [&] { return verbindung->Ablage().Senden().Laufend() == 0; }, 400));
    EXPECT_LT(Libc::Millisekunden() - anfang, 3500) << "die Frist von 2000 ms beendet das Schreiben";
    EXPECT_EQ(Fuehre(*verbindung, "wl-paste --no-newline --type text/html | wc -c").ausgabe, std::to_string(4 << 20) + "\n")
        << "auf 4 MiB gekürzt";
}

// Our own selection is read from memory: no receive goes to the compositor.
TEST_F(WaylandAblageMitschnitt, pasting_our_own_selection_sends_no_request)
{
    ASSERT_TRUE(fenster->SchreibeFormate("eigen", { { "text/html", "<i>eigen</i>" } }));
    for (int i = 0; i < 10; ++i)
        Runde(*verbindung);
    EXPECT_EQ(fenster->LeseText(), "eigen");
    EXPECT_EQ(fenster->LeseFormat("text/html"), "<i>eigen</i>");
    verbindung->Dispose();
    const auto zeilen = log->Ende();
    EXPECT_EQ(Zaehle(zeilen, "set_selection(wl_data_source@"), 1u);
    EXPECT_EQ(Zaehle(zeilen, ".receive("), 0u);
}

// --- drags out, without a compositor that plays along ---

TEST_F(WaylandAblageTest, a_drag_out_completes_exactly_once_and_releases_the_primary_button)
{
    auto daten = std::make_shared<DataObject>();
    daten->SetText("gezogen");
    std::vector<EingabeEreignis> eingaben;
    fenster->Eingabe().Add([&](const EingabeEreignis& e) { eingaben.push_back(e); });
    verbindung->ZeigerBetreten(900, fenster->Flaeche(), 10, 10);
    asio::io_context kontext;

    // Without a held button there is no grab: the drag ends at once.
    auto ohne = asio::co_spawn(kontext, fenster->ZieheHinausAsync(daten, DragDropEffects::Copy), asio::use_future);
    kontext.poll();
    EXPECT_FALSE(verbindung->Ablage().Zieht());
    EXPECT_EQ(ohne.get(), DragDropEffects::None);
    // A release the pointer still hears means the compositor ignored the drag.
    verbindung->ZeigerTaste(898, 0x110, 1);
    auto ignoriert = asio::co_spawn(kontext, fenster->ZieheHinausAsync(daten, DragDropEffects::Copy), asio::use_future);
    kontext.restart();
    kontext.poll();
    ASSERT_TRUE(verbindung->Ablage().Zieht());
    verbindung->ZeigerTaste(899, 0x110, 0);
    kontext.restart();
    kontext.poll();
    EXPECT_FALSE(verbindung->Ablage().Zieht());
    EXPECT_EQ(ignoriert.get(), DragDropEffects::None);

    verbindung->ZeigerTaste(901, 0x110, 1);
    ASSERT_TRUE(verbindung->Ablage().KannZiehen());

    auto ergebnis = asio::co_spawn(kontext,
        fenster->ZieheHinausAsync(daten, static_cast<DragDropEffects>(3)), asio::use_future);
    kontext.restart();
    kontext.poll();
    ASSERT_TRUE(verbindung->Ablage().Zieht());
    EXPECT_FALSE(verbindung->Ablage().KannZiehen());
    auto zweites = asio::co_spawn(kontext, fenster->ZieheHinausAsync(daten, DragDropEffects::Copy), asio::use_future);
    kontext.restart();
    kontext.poll();
    try {
        zweites.get();
        FAIL() << "ein zweites Ziehen";
    } catch (const Zerant::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), WaylandAblage::kZiehenGehtNicht);
    }

    // The compositor's choice is move; cancelled after finished changes nothing.
    const std::size_t vorher = eingaben.size();
    verbindung->Ablage().QuelleAktion(verbindung->Ablage().Ziehquelle(), 2);
    WlProxy* quelle = verbindung->Ablage().Ziehquelle();
    verbindung->Ablage().QuelleFertig(quelle);
    verbindung->Ablage().QuelleAbgebrochen(quelle);
    verbindung->Ablage().QuelleFertig(quelle);
    kontext.restart();
    kontext.poll();
    ASSERT_EQ(ergebnis.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(ergebnis.get(), DragDropEffects::Move);
    EXPECT_TRUE(verbindung->Ablage().KannZiehen());
    ASSERT_EQ(eingaben.size(), vorher + 1);
    EXPECT_EQ(eingaben.back().Art, EingabeArt::ZeigerLosgelassen);
    EXPECT_EQ(eingaben.back().GeaenderteTaste, ZeigerTasten::Links);
    EXPECT_EQ(eingaben.back().Tasten, ZeigerTasten::Keine);
}

// A real drag with xdotool's pointer inside our own window: weston enters
// our surface with an offer of our own source, whose data object arrives
// directly; a target that accepts gets the drop and finishes it, the drag
// ends with copy; one that refuses answers with no actions and no type,
// is not finished, and the drag ends with none.
TEST_F(WaylandAblageMitschnitt, a_drag_inside_our_window_hands_over_our_data_object_and_ends_once)
{
    if (!Vorhanden("xdotool"))
        GTEST_SKIP() << "xdotool fehlt";
    const auto xdo = [&](const std::string& befehl) { Xdo(befehl); };
    std::vector<EingabeEreignis> eingaben;
    fenster->Eingabe().Add([&](const EingabeEreignis& e) { eingaben.push_back(e); });
    const struct {
        DragDropEffects ziel;
        DragDropEffects ende;
    } faelle[] = { { DragDropEffects::Copy, DragDropEffects::Copy }, { DragDropEffects::None, DragDropEffects::None } };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(static_cast<int>(fall.ziel));
        eingaben.clear();
        xdo("mousemove 1200 1000");
        fenster->SetzeAblagezustand([&] { return fall.ziel; }, [&] { return fall.ziel; });
        xdo("mousemove 100 100");
        xdo("mousedown 1");
        ASSERT_TRUE(verbindung->Ablage().Serien().Druck());
        auto daten = std::make_shared<DataObject>();
        daten->SetText("gezogen");
        asio::io_context kontext;
        auto ende = asio::co_spawn(kontext,
            fenster->ZieheHinausAsync(daten, static_cast<DragDropEffects>(3)), asio::use_future);
        kontext.poll();
        ASSERT_TRUE(verbindung->Ablage().Zieht());
        xdo("mousemove 200 200");
        xdo("mousemove 220 230");
        xdo("mouseup 1");
        ASSERT_TRUE(Fertig(*verbindung, kontext, ende));
        EXPECT_EQ(ende.get(), fall.ende);
        const auto art = [&](EingabeArt a) {
            return std::find_if(eingaben.begin(), eingaben.end(), [&](const EingabeEreignis& e) { return e.Art == a; });
        };
        const auto darueber = art(EingabeArt::AblageDarueber);
        ASSERT_NE(darueber, eingaben.end());
        EXPECT_EQ(darueber->Daten, daten) << "dasselbe Datenobjekt, ohne Übertragung";
        const auto abgelegt = art(EingabeArt::AblageAbgelegt);
        if (fall.ziel != DragDropEffects::None) {
            ASSERT_NE(abgelegt, eingaben.end());
            EXPECT_EQ(abgelegt->Daten, daten);
            EXPECT_EQ(abgelegt->Position, (Graphics::Point{ 220, 230 }));
        }
        EXPECT_EQ(art(EingabeArt::ZeigerLosgelassen) != eingaben.end(), true) << "die Haupttaste ist wieder frei";
        EXPECT_FALSE(verbindung->Ablage().Zieht());
    }
    verbindung->Dispose();
    const auto zeilen = log->Ende();
    EXPECT_EQ(Zaehle(zeilen, ".start_drag("), 2u);
    EXPECT_EQ(Zaehle(zeilen, ".finish()"), 1u) << "nur die angenommene Ablage";
    EXPECT_GE(Zaehle(zeilen, ".set_actions(0, 0)"), 1u) << "die Ablehnung";
    EXPECT_GE(Zaehle(zeilen, ".accept("), 2u);
    EXPECT_GE(Zaehle(zeilen, ", nil)"), 1u) << "accept ohne Typ";
    EXPECT_EQ(Zaehle(zeilen, ".receive("), 0u) << "nichts geht durch ein Rohr";
}

namespace {

// The GTK window of a drag test, found by xdotool's pointer: it lies
// somewhere on our window, which fills the output.
struct GtkFenster {
    int x = -1, y = -1;
    static constexpr int kBreite = 300, kHoehe = 200;

    // A point of our window outside the GTK window.
    std::pair<int, int> Daneben() const { return x >= 100 ? std::pair{ x - 50, y + 100 } : std::pair{ x + 350, y + 100 }; }
};

template <typename Xdo>
GtkFenster Finde(WaylandVerbindung& v, Hintergrund& gtk, Xdo&& xdo)
{
    GtkFenster f;
    for (int gy = 50; gy < 600 && f.x < 0; gy += 100) {
        for (int gx = 50; gx < 800 && f.x < 0; gx += 100) {
            const std::size_t vorher = gtk.Ausgabe().size();
            xdo("mousemove " + std::to_string(gx) + " " + std::to_string(gy));
            gtk.Warte(v, "zeiger", 50);
            const std::string neu = gtk.Ausgabe().substr(vorher);
            const std::size_t z = neu.rfind("zeiger ");
            int lx = 0, ly = 0;
            if (z != std::string::npos && std::sscanf(neu.c_str() + z, "zeiger %d %d", &lx, &ly) == 2) {
                f.x = gx - lx;
                f.y = gy - ly;
            }
        }
    }
    return f;
}

// A small window of ours on top of the others, and where xdotool's pointer
// finds it.
std::shared_ptr<WaylandFenster> KleinesFenster(
    WaylandVerbindung& v, GtkFenster& lage, const std::function<void(const std::string&)>& xdo)
{
    FensterOptionen o;
    o.Breite = GtkFenster::kBreite;
    o.Hoehe = GtkFenster::kHoehe;
    auto klein = v.ErzeugeFenster(o);
    klein->Zeige();
    EXPECT_TRUE(Bis(v, [&] { return klein->Konfiguriert(); }));
    klein->ZeigeBereiche({}, std::make_shared<Raster::PixelFlaeche>(o.Breite, o.Hoehe));
    for (int i = 0; i < 20; ++i)
        Runde(v, 10);
    std::optional<Graphics::Point> zeiger;
    const auto token = klein->Eingabe().Add([&](const EingabeEreignis& e) {
        if (e.Art == EingabeArt::ZeigerBewegt)
            zeiger = e.Position;
    });
    for (int gy = 50; gy < 600 && lage.x < 0; gy += 100) {
        for (int gx = 50; gx < 800 && lage.x < 0; gx += 100) {
            zeiger.reset();
            xdo("mousemove " + std::to_string(gx) + " " + std::to_string(gy));
            if (zeiger) {
                lage.x = gx - static_cast<int>(zeiger->X);
                lage.y = gy - static_cast<int>(zeiger->Y);
            }
        }
    }
    klein->Eingabe().Remove(token);
    return klein;
}

// What a GTK source drags: a file, a relative path and a "%00" path.
constexpr const char* kGtkUris = "file:///tmp/zerant-gezogen.txt\r\nfile:relativ.txt\r\nfile:///tmp/null%00.txt\r\n";

// Drags from the GTK source onto our window, which fills the output; gives
// the point of the drop.
template <typename Xdo>
std::pair<int, int> ZieheAusGtk(WaylandVerbindung& v, Hintergrund& quelle, Xdo&& xdo)
{
    for (int i = 0; i < 40; ++i)
        Runde(v, 10);
    const GtkFenster g = Finde(v, quelle, xdo);
    EXPECT_GE(g.x, 0) << "das GTK-Fenster ist nicht zu finden";
    xdo("mousemove " + std::to_string(g.x + 150) + " " + std::to_string(g.y + 100));
    xdo("mousedown 1");
    xdo("mousemove " + std::to_string(g.x + 170) + " " + std::to_string(g.y + 115));
    xdo("mousemove " + std::to_string(g.x + 200) + " " + std::to_string(g.y + 130));
    const auto [dx, dy] = g.Daneben();
    xdo("mousemove " + std::to_string(dx) + " " + std::to_string(dy));
    xdo("mousemove " + std::to_string(dx + 3) + " " + std::to_string(dy + 3));
    xdo("mouseup 1");
    return { dx + 3, dy + 3 };
}

}

// Drags between a GTK 3 window and ours, both ways, driven by xdotool. Into
// ours: the URI list loses its relative and "%00" entries and the text
// comes along; GTK learns that we copied. Out of ours: a promise's files
// reach GTK as a URI list of files inside the drag folder only.
TEST_F(WaylandAblageGtk, drags_between_a_gtk_window_and_ours_both_ways)
{
    const std::string gtk = kGtk;
    const auto xdo = [&](const std::string& befehl) { Xdo(befehl); };
    std::vector<EingabeEreignis> eingaben;
    fenster->Eingabe().Add([&](const EingabeEreignis& e) { eingaben.push_back(e); });
    fenster->SetzeAblagezustand([] { return DragDropEffects::Copy; }, [] { return DragDropEffects::Copy; });
    xdo("mousemove 1200 1000");

    {
        Hintergrund quelle(gtk + " quelle '" + kGtkUris + "' 'gezogener Text' 2> /dev/null");
        const auto [dx, dy] = ZieheAusGtk(*verbindung, quelle, xdo);
        EXPECT_TRUE(quelle.Warte(*verbindung, "ende "));
        EXPECT_NE(quelle.Ausgabe().find("ende 2"), std::string::npos) << "GTK erfuhr: kopiert\n" << quelle.Ausgabe();
        EXPECT_EQ(quelle.Ausgabe().find("gescheitert"), std::string::npos);
        const auto abgelegt = std::find_if(eingaben.begin(), eingaben.end(),
            [](const EingabeEreignis& e) { return e.Art == EingabeArt::AblageAbgelegt; });
        ASSERT_NE(abgelegt, eingaben.end());
        ASSERT_NE(abgelegt->Daten, nullptr);
        EXPECT_EQ(*abgelegt->Daten->GetFiles(), std::vector<std::string>{ "/tmp/zerant-gezogen.txt" });
        ASSERT_NE(abgelegt->Daten->GetText(), nullptr);
        EXPECT_EQ(*abgelegt->Daten->GetText(), "gezogener Text");
        EXPECT_EQ(abgelegt->Position, (Graphics::Point{ static_cast<double>(dx), static_cast<double>(dy) }));
    }

    {
        // GTK fills the output; a small window of ours comes on top of it.
        Hintergrund ziel(gtk + " ziel 2> /dev/null");
        ASSERT_TRUE(ziel.Warte(*verbindung, "bereit"));
        // Its first frame, which puts it on top of ours, comes a little later.
        ziel.Warte(*verbindung, "nie", 500);
        GtkFenster g;
        auto klein = KleinesFenster(*verbindung, g, xdo);
        ASSERT_GE(g.x, 0) << "unser kleines Fenster ist nicht zu finden";
        xdo("mousemove " + std::to_string(g.x + 150) + " " + std::to_string(g.y + 100));
        xdo("mousedown 1");
        auto versprechen = std::make_shared<Schreibend>();
        versprechen->namen = { "gut.txt", "../x", "a/b" };
        auto daten = std::make_shared<DataObject>();
        daten->SetData(DataObject::kVersprechen, Objekt::Von(std::shared_ptr<IVersprechen>(versprechen)));
        asio::io_context kontext;
        auto ende = asio::co_spawn(kontext, klein->ZieheHinausAsync(daten, DragDropEffects::Copy), asio::use_future);
        kontext.poll();
        const auto [dx, dy] = g.Daneben();
        xdo("mousemove " + std::to_string(dx) + " " + std::to_string(dy));
        xdo("mousemove " + std::to_string(dx + 3) + " " + std::to_string(dy + 3));
        xdo("mouseup 1");
        ASSERT_TRUE(ziel.Warte(*verbindung, "\"aktion\"")) << "GTK bekam keine Ablage";
        ASSERT_TRUE(Fertig(*verbindung, kontext, ende));
        EXPECT_EQ(ende.get(), DragDropEffects::Copy);
        const std::string& json = ziel.Ausgabe();
        EXPECT_NE(json.find("\"typ\": \"text/uri-list\""), std::string::npos) << json;
        const std::size_t anfang = json.find("\"daten\": \"");
        ASSERT_NE(anfang, std::string::npos);
        std::string liste = json.substr(anfang + 10, json.find('"', anfang + 10) - anfang - 10);
        for (std::size_t i; (i = liste.find("\\r\\n")) != std::string::npos;)
            liste.replace(i, 4, "\n");
        const auto dateien = Ziehformate::LiesUriListe(liste).Dateien;
        EXPECT_EQ(dateien.size(), 3u) << liste;
        for (const auto& d : dateien)
            EXPECT_TRUE(d.starts_with(Ziehordner::Zwischen().string() + "/")) << d;
        EXPECT_EQ(liste.find("passwd"), std::string::npos);
    }
}

// A drag from one of our windows into another: the target sees the dragged
// data object itself, nothing goes through a pipe, and the drag ends with
// the copy the target chose.
TEST_F(WaylandAblageMitschnitt, a_drag_between_two_of_our_windows_hands_over_the_same_data_object)
{
    if (!Vorhanden("xdotool"))
        GTEST_SKIP() << "xdotool fehlt";
    const auto xdo = [&](const std::string& befehl) { Xdo(befehl); };
    xdo("mousemove 1200 1000");
    std::vector<EingabeEreignis> unten;
    fenster->Eingabe().Add([&](const EingabeEreignis& e) { unten.push_back(e); });
    fenster->SetzeAblagezustand([] { return DragDropEffects::Copy; }, [] { return DragDropEffects::Copy; });
    GtkFenster g;
    auto klein = KleinesFenster(*verbindung, g, xdo);
    ASSERT_GE(g.x, 0) << "unser kleines Fenster ist nicht zu finden";
    xdo("mousemove " + std::to_string(g.x + 150) + " " + std::to_string(g.y + 100));
    xdo("mousedown 1");
    auto daten = std::make_shared<DataObject>();
    daten->SetText("zwischen zwei Fenstern");
    asio::io_context kontext;
    auto ende = asio::co_spawn(kontext, klein->ZieheHinausAsync(daten, static_cast<DragDropEffects>(3)), asio::use_future);
    kontext.poll();
    const auto [dx, dy] = g.Daneben();
    xdo("mousemove " + std::to_string(dx) + " " + std::to_string(dy));
    xdo("mousemove " + std::to_string(dx + 3) + " " + std::to_string(dy + 3));
    xdo("mouseup 1");
    ASSERT_TRUE(Fertig(*verbindung, kontext, ende));
    EXPECT_EQ(ende.get(), DragDropEffects::Copy);
    const auto abgelegt = std::find_if(
        unten.begin(), unten.end(), [](const EingabeEreignis& e) { return e.Art == EingabeArt::AblageAbgelegt; });
    ASSERT_NE(abgelegt, unten.end());
    EXPECT_EQ(abgelegt->Daten, daten);
    verbindung->Dispose();
    const auto zeilen = log->Ende();
    EXPECT_EQ(Zaehle(zeilen, ".receive("), 0u) << "nichts geht durch ein Rohr";
    EXPECT_EQ(Zaehle(zeilen, ".finish()"), 1u);
}

// Through the window binding the drop reaches an element, and the window
// answers with what the element chose: a target that takes the drop gets
// the files and GTK learns "copied"; without a target GTK learns nothing
// was done.
TEST_F(WaylandAblageGtk, a_gtk_drop_reaches_an_element_through_the_window_binding)
{
    const std::string gtk = kGtk;
    const auto xdo = [&](const std::string& befehl) { Xdo(befehl); };
    xdo("mousemove 1200 1000");
    for (const bool nimmt : { true, false }) {
        SCOPED_TRACE(nimmt);
        auto inhalt = Zerant::UI::Test::NeueFlaeche("inhalt", 0, 0, 800, 600);
        inhalt->SetValue(UIElement::AllowDropProperty(), nimmt);
        std::shared_ptr<DataObject> erhalten;
        inhalt->AddHandler<DragEventArgs>(UIElement::DragOverEvent(), [](UIElement&, DragEventArgs& e) {
            e.Effekt = DragDropEffects::Copy;
        });
        inhalt->AddHandler<DragEventArgs>(UIElement::DropEvent(), [&](UIElement&, DragEventArgs& e) {
            erhalten = e.Daten;
            e.Effekt = DragDropEffects::Copy;
        });
        Fensterbindung bindung(fenster, inhalt);
        Hintergrund quelle(gtk + " quelle '" + std::string(kGtkUris) + "' 'gezogener Text' 2> /dev/null");
        ZieheAusGtk(*verbindung, quelle, xdo);
        ASSERT_TRUE(quelle.Warte(*verbindung, "ende "));
        EXPECT_EQ(quelle.Ausgabe().find("gescheitert") == std::string::npos, nimmt) << quelle.Ausgabe();
        if (nimmt) {
            EXPECT_NE(quelle.Ausgabe().find("ende 2"), std::string::npos) << quelle.Ausgabe();
            ASSERT_NE(erhalten, nullptr);
            EXPECT_EQ(*erhalten->GetFiles(), std::vector<std::string>{ "/tmp/zerant-gezogen.txt" });
        } else {
            EXPECT_EQ(erhalten, nullptr);
        }
        bindung.Dispose();
    }
}

// Without any input serial there is nothing to copy with.
TEST(WaylandAblageOhne, copying_before_any_input_event_is_refused)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->Ablage().SchreibeFormate("text", {}));
    EXPECT_FALSE(v->Ablage().KannZiehen()) << "headless weston hat keinen Sitz und kein Datengerät";
    EXPECT_EQ(v->Ablage().LeseText(), std::nullopt);
    v->Dispose();
}
