/*
 * Checks the Wayland host from several sides: plain tables without a compositor, records fed
 * straight into a connection or window, a private weston with real round trips, and a scripted
 * compositor for what weston does not offer. Where a compositor is involved it has to run before
 * Verbinde, and what depends on its answers waits in Bis or Runde, which drive the connection.
 * Drawing runs in a circle: FordereBildAn asks for a tick, the BildTakt handler hands a surface to
 * ZeigeBereiche, and the next tick waits for the compositor's frame callback. What a window
 * reports is collected in a Mitschrift and compared as a sequence, so the order of records counts
 * as much as their content.
 */
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include "base/Exception.h"
#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/tests/Protokollmitschnitt.h"
#include "ui/hosts/linux/tests/Testcompositor.h"
#include "ui/hosts/linux/tests/WaylandRunden.h"
#include "ui/hosts/linux/tests/Weston.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Zerant::Test::Bis;
using Zerant::Test::Runde;

// Collects what the window reports from construction on; the events of the first configure are
// missing when it is built after Offenes. The handlers capture this, so a Mitschrift must stay
// where it was built, and the window must outlive it. Declared after the window's pointer it is
// destroyed first. Some tests dispose the window earlier, so the two Remove calls also run on a
// closed window.
struct Mitschrift {
    std::vector<EingabeEreignis> eingaben;
    std::vector<FensterAenderungsArt> aenderungen;
    WaylandFenster& fenster;
    Zerant::EreignisToken e, g;
    explicit Mitschrift(WaylandFenster& f)
        : fenster(f)
    {
        e = f.Eingabe().Add([this](const EingabeEreignis& x) { eingaben.push_back(x); });
        g = f.Geaendert().Add([this](const FensterAenderung& a) { aenderungen.push_back(a.Art); });
    }
    ~Mitschrift()
    {
        fenster.Eingabe().Remove(e);
        fenster.Geaendert().Remove(g);
    }
};

// The colour goes into the pixels unchanged, as 0xAARRGGBB. The callers here pass alpha 0xff, for
// which premultiplied and straight values are the same.
std::shared_ptr<Raster::PixelFlaeche> Flaeche(std::int32_t b, std::int32_t h, std::uint32_t farbe)
{
    auto f = std::make_shared<Raster::PixelFlaeche>(b, h);
    for (auto& p : f->Pixel())
        p = farbe;
    return f;
}

// A shown window of that size, once the compositor configured it.
std::shared_ptr<WaylandFenster> Offenes(WaylandVerbindung& v, double breite, double hoehe)
{
    FensterOptionen o;
    o.Breite = breite;
    o.Hoehe = hoehe;
    o.Titel = "Zerant";
    auto f = v.ErzeugeFenster(o);
    f->Zeige();
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. The window therefore
    // comes back even if the configure never arrived, and tests that cannot go on without it ask
    // Konfiguriert() again.
    EXPECT_TRUE(Bis(v, [&] { return f->Konfiguriert(); }));
    return f;
}

// Each test gets a compositor of its own, so one that stops weston does not disturb the others.
// Without weston the tests are skipped, not failed.
class WaylandVerbindungTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!weston.Laeuft())
            GTEST_SKIP() << "weston läuft nicht";
        verbindung = WaylandVerbindung::Verbinde();
        ASSERT_NE(verbindung, nullptr);
    }
    void TearDown() override
    {
        // gtest calls TearDown even after a skip or a failed assertion in SetUp, and then there is
        // no connection to dispose.
        if (verbindung)
            verbindung->Dispose();
    }

    std::shared_ptr<WaylandFenster> Konfiguriertes(Graphics::Size groesse = { 320, 200 })
    {
        return Offenes(*verbindung, groesse.Width, groesse.Height);
    }

    // Declared before the connection and so destroyed after it: the compositor outlives its client
    // unless a test stops it on purpose.
    Zerant::Test::Weston weston;
    std::shared_ptr<WaylandVerbindung> verbindung;
};

}

TEST(WaylandVerbindungOhne, no_compositor_gives_no_connection)
{
    // libwayland finds its socket through this variable. The name belongs to no socket, and the
    // expected answer is a null pointer, not an exception.
    const Zerant::Test::GesetzteUmgebung umgebung("WAYLAND_DISPLAY", "zerant-gibt-es-nicht");
    EXPECT_EQ(WaylandVerbindung::Verbinde(), nullptr);
}

TEST(WaylandGlobale, at_most_256_names_and_a_name_again_overwrites)
{
    WaylandGlobale g;
    // Names 0 to 255 fill the table. After that 999 is refused as a 257th name, while 3 is
    // accepted because it replaces an entry and needs no new place.
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_TRUE(g.Merke(i, "wl_output", nullptr));
    EXPECT_FALSE(g.Merke(999, "wl_output", nullptr));
    EXPECT_TRUE(g.Merke(3, "wl_seat", nullptr));
    std::string s;
    // Starts as a non-null dummy so that the null check at the end proves that Entferne writes its
    // output. The address is never dereferenced here.
    WlProxy* p = reinterpret_cast<WlProxy*>(1);
    EXPECT_TRUE(g.Entferne(3, s, p));
    EXPECT_EQ(s, "wl_seat");
    // The second removal finds nothing, because overwriting left no duplicate of 3 behind. A
    // failed removal also clears both outputs, so no values of the earlier call remain.
    EXPECT_FALSE(g.Entferne(3, s, p));
    EXPECT_EQ(s, "");
    EXPECT_EQ(p, nullptr);
}

TEST(WaylandZustand, requests_per_state)
{
    using V = std::vector<std::uint32_t>;
    // The flag puts a 12 in front for states 0 and 2, so state 2 gives {9} without it and {12, 9}
    // with it, but state 1 stays at {13}. The order inside the list is part of the expectation. An
    // unknown state such as 7 yields no request at all.
    EXPECT_EQ(WaylandZustand::Anfragen(0, true), (V{ 12, 10 }));
    EXPECT_EQ(WaylandZustand::Anfragen(0, false), (V{ 10 }));
    EXPECT_EQ(WaylandZustand::Anfragen(1, true), (V{ 13 }));
    EXPECT_EQ(WaylandZustand::Anfragen(2, true), (V{ 12, 9 }));
    EXPECT_EQ(WaylandZustand::Anfragen(2, false), (V{ 9 }));
    EXPECT_EQ(WaylandZustand::Anfragen(3, false), (V{ 11 }));
    EXPECT_EQ(WaylandZustand::Anfragen(7, false), V{});
}

TEST_F(WaylandVerbindungTest, binds_the_globals_with_capped_versions)
{
    // The bound version decides which events a compositor may send, so raising one of these
    // numbers means that the listeners have to handle the newer events too. An interface that was
    // not bound reports 0, as the seat does below.
    EXPECT_EQ(verbindung->GebundeneVersion("wl_compositor"), 4u);
    EXPECT_EQ(verbindung->GebundeneVersion("wl_shm"), 1u);
    EXPECT_EQ(verbindung->GebundeneVersion("xdg_wm_base"), 1u);
    EXPECT_EQ(verbindung->GebundeneVersion("wl_output"), 2u);
    EXPECT_EQ(verbindung->GebundeneVersion("wl_data_device_manager"), 3u);
    EXPECT_EQ(verbindung->GebundeneVersion("wl_seat"), 0u) << "headless weston hat keinen Sitz";
    EXPECT_EQ(verbindung->Ausgaben(), 1u);
    EXPECT_FALSE(verbindung->HatDekorationen());
    EXPECT_GE(verbindung->Deskriptor(), 0);
}

TEST_F(WaylandVerbindungTest, a_window_is_configured_and_frames_follow_the_compositor)
{
    auto f = Konfiguriertes();
    Mitschrift m(*f);
    int takte = 0;
    auto flaeche = Flaeche(320, 200, 0xff336699);
    f->BildTakt().Add([&](std::int64_t) {
        ++takte;
        // The span points at this local rectangle, so it is valid only during the call to
        // ZeigeBereiche.
        const Raster::PixelRechteck r{ 0, 0, 320, 200 };
        f->ZeigeBereiche(std::span(&r, 1), flaeche);
        // Ticks 1 to 3 ask for a successor and the fourth does not, so the chain ends at exactly
        // four ticks.
        if (takte < 4)
            f->FordereBildAn();
    });
    f->FordereBildAn();
    ASSERT_TRUE(Bis(*verbindung, [&] { return takte >= 4; }));
    // One callback in flight: a window is never due while it waits.
    EXPECT_FALSE(f->TaktFaellig());
    EXPECT_EQ(f->Skalierung(), 1.0);
    // A slot may still be empty, hence the null test; each occupied buffer adds 1.
    int belegt = 0;
    for (const auto& p : f->Puffer())
        belegt += p && p->Belegt();
    EXPECT_LE(belegt, 3);
    EXPECT_EQ(verbindung->Fensterzahl(), 1u);
    // Closing takes effect at once, without another round: the connection forgets the window, and
    // the closing record is the last one the listeners get.
    f->Dispose();
    EXPECT_EQ(verbindung->Fensterzahl(), 0u);
    ASSERT_FALSE(m.aenderungen.empty());
    EXPECT_EQ(m.aenderungen.back(), FensterAenderungsArt::Geschlossen);
    EXPECT_TRUE(f->Geschlossen());
}

// The compositor holds all three buffers: the owed presentation does not
// make the window due (the loop would spin) until a release comes; then
// the last surface goes out whole.
TEST_F(WaylandVerbindungTest, with_every_buffer_held_the_window_is_not_due_until_a_release)
{
    auto f = Konfiguriertes();
    auto flaeche = Flaeche(320, 200, 0xff00ff00);
    const Raster::PixelRechteck r{ 10, 10, 5, 5 };
    // No round runs between the three calls, so no release can be read in between and each call
    // has to take another buffer.
    for (int i = 0; i < 3; ++i)
        f->ZeigeBereiche(std::span(&r, 1), flaeche);
    for (const auto& p : f->Puffer())
        ASSERT_TRUE(p && p->Belegt());
    // The fourth presentation finds no free buffer and stays owed.
    f->ZeigeBereiche(std::span(&r, 1), flaeche);
    // Reports the pending frame callback as done by hand. Otherwise the window would not be due
    // simply because it waits for its frame, and the check below would say nothing about the
    // buffers.
    f->RahmenFertig(f->Rueckruf());
    EXPECT_FALSE(f->TaktFaellig()) << "kein freier Puffer: nicht fällig";
    ASSERT_TRUE(Bis(*verbindung, [&] {
        for (const auto& p : f->Puffer())
            if (p && !p->Belegt())
                return true;
        return false;
    }));
    // The owed presentation went out whole and waits for its frame.
    EXPECT_TRUE(Bis(*verbindung, [&] { return f->Rueckruf() != nullptr; }));
    // Zero means that neither the full buffers nor the late presentation led to a protocol error.
    EXPECT_EQ(Wayland::DisplayGetError(verbindung->Display()), 0);
}

TEST_F(WaylandVerbindungTest, pointer_and_touch_records_reach_the_window_under_them)
{
    auto f = Konfiguriertes();
    Mitschrift m(*f);
    // An address that belongs to no window's surface. It may only be compared, since following it
    // would crash.
    WlProxy* fremd = reinterpret_cast<WlProxy*>(0x10);
    verbindung->ZeigerBetreten(5, fremd, 1, 1);
    verbindung->ZeigerBewegt(3, 3);
    EXPECT_TRUE(m.eingaben.empty()) << "eine fremde Fläche hat kein Fenster";

    verbindung->ZeigerBetreten(6, f->Flaeche(), 10.5, 20);
    verbindung->ZeigerTaste(7, 0x110, 1);
    verbindung->ZeigerTaste(8, 0x999, 1);
    verbindung->ZeigerTaste(9, 0x110, 0);
    verbindung->ZeigerAchse(0, 10, false);
    verbindung->ZeigerVerlassen(10, f->Flaeche());
    // Six calls on our surface give five records: entering counts as a move, and the unknown
    // button 0x999 produces nothing.
    ASSERT_EQ(m.eingaben.size(), 5u);
    EXPECT_EQ(m.eingaben[0].Art, EingabeArt::ZeigerBewegt);
    EXPECT_EQ(m.eingaben[0].Position, (Graphics::Point{ 10.5, 20 }));
    EXPECT_EQ(m.eingaben[1].Art, EingabeArt::ZeigerGedrueckt);
    EXPECT_EQ(m.eingaben[1].Tasten, ZeigerTasten::Links);
    EXPECT_EQ(m.eingaben[1].Druck, 0.5f);
    EXPECT_EQ(m.eingaben[2].Art, EingabeArt::ZeigerLosgelassen);
    // Tasten holds the buttons still down after the event, so it is empty on the release, and the
    // pressure drops from 0.5 to 0 with it.
    EXPECT_EQ(m.eingaben[2].Tasten, ZeigerTasten::Keine);
    EXPECT_EQ(m.eingaben[2].Druck, 0.0f);
    EXPECT_EQ(m.eingaben[3].Art, EingabeArt::ZeigerRad) << "ohne Sitz ab Version 5 sofort";
    EXPECT_EQ(m.eingaben[4].Art, EingabeArt::ZeigerVerlassen);
    EXPECT_EQ(verbindung->Zeigerfenster(), nullptr);

    m.eingaben.clear();
    // Lifting a finger that never touched down leaves no record, which is why the count below
    // starts at zero.
    verbindung->Beruehrung(2, nullptr, 4, 0, 0);
    // Ids 0 to 32 are 33 touches for 32 places. Only touching down names a surface; the later
    // calls pass null, so the window has to be found through the id.
    for (std::int32_t id = 0; id < 33; ++id)
        verbindung->Beruehrung(0, f->Flaeche(), id, id, 1);
    EXPECT_EQ(m.eingaben.size(), 32u) << "die 33. Berührung zählt nicht";
    m.eingaben.clear();
    verbindung->Beruehrung(1, nullptr, 3, 50, 60);
    verbindung->Beruehrung(2, nullptr, 3, 0, 0);
    // The move gives one record and the lift gives two, released and then left. The pointer id is
    // 100 plus the touch id, here 103. The release stands at 50, 60, where the finger last moved,
    // and not at the 0, 0 passed with the lift.
    ASSERT_EQ(m.eingaben.size(), 3u);
    EXPECT_EQ(m.eingaben[1].Art, EingabeArt::ZeigerLosgelassen);
    EXPECT_EQ(m.eingaben[1].ZeigerId, 103u);
    EXPECT_EQ(m.eingaben[1].Position, (Graphics::Point{ 50, 60 }));
    EXPECT_EQ(m.eingaben[2].Art, EingabeArt::ZeigerVerlassen);
    m.eingaben.clear();
    verbindung->BeruehrungAbbruch();
    // 32 touches were held and id 3 was lifted, so the abort reports the remaining 31, one record
    // each.
    EXPECT_EQ(m.eingaben.size(), 31u);
    EXPECT_EQ(m.eingaben[0].Art, EingabeArt::ZeigerAbgebrochen);
}

TEST_F(WaylandVerbindungTest, configure_states_and_scales_are_reported)
{
    auto f = Konfiguriertes();
    Mitschrift m(*f);
    // As in xdg-shell, a toplevel configure carries size and states, and the surface configure
    // with its serial completes it; hence the calls come in pairs. A size of 0 by 0 leaves the
    // choice to the client and gives no size record.
    const std::int32_t maximiert[] = { 1, 4 };
    f->ToplevelKonfiguriert(0, 0, maximiert);
    f->Konfiguriert(1);
    f->ToplevelKonfiguriert(640, 480, {});
    f->Konfiguriert(2);
    using A = FensterAenderungsArt;
    // The first pair yields the first two records, the second pair the other three. The size is
    // reported before the states that were lost.
    EXPECT_EQ(m.aenderungen, (std::vector<A>{ A::Maximiert, A::Aktiviert, A::Groesse, A::Wiederhergestellt, A::Deaktiviert }));
    EXPECT_EQ(f->Groesse(), (Graphics::Size{ 640, 480 }));
    m.aenderungen.clear();
    // 180 / 120.0 is 1.5. Once a fractional scale is set, the output scale of 2 changes nothing,
    // so just one scale record appears.
    f->SetzeSkalierung(true, 180 / 120.0);
    f->SetzeSkalierung(false, 2);
    EXPECT_EQ(f->Skalierung(), 1.5);
    EXPECT_EQ(m.aenderungen, std::vector<A>{ A::Skalierung });
    // A locked window gets no input, even when the pointer enters its own surface.
    f->SetGesperrt(true);
    verbindung->ZeigerBetreten(1, f->Flaeche(), 1, 1);
    EXPECT_TRUE(m.eingaben.empty());
}

TEST_F(WaylandVerbindungTest, a_lost_compositor_closes_every_window_and_ends_the_loop)
{
    auto f = Konfiguriertes();
    Mitschrift m(*f);
    // Returns only after the process has ended, so the rounds below run against a compositor that
    // is really gone.
    weston.Stoppe();
    try {
        // The loss need not show in the first round, so up to 100 are tried. Only the start of the
        // message is compared, as the error number is left open here.
        for (int i = 0; i < 100; ++i)
            Runde(*verbindung);
        FAIL() << "kein Abbruch";
    } catch (const Zerant::InvalidOperationException& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Die Wayland-Verbindung ist abgebrochen (errno ")) << e.what();
    }
    EXPECT_TRUE(f->Geschlossen());
    ASSERT_FALSE(m.aenderungen.empty());
    EXPECT_EQ(m.aenderungen.back(), FensterAenderungsArt::Geschlossen);
}

// The client library's log is the oracle of what goes out: the bound
// versions, one damage_buffer per dirty rectangle and never a second frame
// callback while one is in flight.
TEST(WaylandProtokollmitschnitt, what_we_send_as_the_library_logs_it)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    // Has to start before Verbinde, or the bind requests counted below would be missing from the
    // log.
    Protokollmitschnitt mitschnitt(weston.Ordner() + "/debug.log");
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    auto f = Offenes(*v, 200, 100);
    ASSERT_TRUE(f->Konfiguriert());
    auto flaeche = Flaeche(200, 100, 0xff102030);
    int takte = 0;
    f->BildTakt().Add([&](std::int64_t) {
        ++takte;
        // A caret blink: two small rectangles.
        const Raster::PixelRechteck r[2] = { { 10, 10, 2, 16 }, { 50, 10, 2, 16 } };
        // The first tick passes no rectangles and the whole surface goes out. Ticks 2 and 3 pass
        // both, which gives the counts below: one full damage and two of each small one.
        f->ZeigeBereiche(std::span(r, takte == 1 ? 0 : 2), flaeche);
        if (takte < 3)
            f->FordereBildAn();
    });
    f->FordereBildAn();
    // Waits for the last callback as well, so that its done event is in the log before the window
    // closes.
    ASSERT_TRUE(Bis(*v, [&] { return takte >= 3 && !f->Rueckruf(); }));
    f->Dispose();
    v->Dispose();
    const auto zeilen = mitschnitt.Ende();

    EXPECT_EQ(Zaehle(zeilen, "wl_registry@2.bind(") > 0, true);
    EXPECT_EQ(Zaehle(zeilen, "\"wl_compositor\", 4, new id"), 1u);
    EXPECT_EQ(Zaehle(zeilen, "\"xdg_wm_base\", 1, new id"), 1u);
    EXPECT_EQ(Zaehle(zeilen, "\"wl_output\", 2, new id"), 1u);
    EXPECT_EQ(Zaehle(zeilen, ".set_app_id(\"org.zerant.ui\")"), 1u);
    EXPECT_EQ(Zaehle(zeilen, ".damage_buffer(0, 0, 200, 100)"), 1u) << "das erste Bild ganz";
    EXPECT_EQ(Zaehle(zeilen, ".damage_buffer(10, 10, 2, 16)"), 2u);
    EXPECT_EQ(Zaehle(zeilen, ".damage_buffer(50, 10, 2, 16)"), 2u);
    // Frames and their done events alternate.
    int offen = 0;
    for (const auto& z : zeilen) {
        if (z.find("-> wl_surface@") != std::string::npos && z.find(".frame(new id wl_callback@") != std::string::npos) {
            ++offen;
            EXPECT_LE(offen, 1) << z;
        } else if (z.find("wl_callback@") != std::string::npos && z.find(".done(") != std::string::npos) {
            --offen;
        }
    }
}

TEST(WaylandSkalierung, an_output_of_scale_2_gives_buffer_scale_2)
{
    Zerant::Test::Weston weston({ "--scale=2" });
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    auto f = v->ErzeugeFenster(FensterOptionen{});
    Mitschrift m(*f);
    f->Zeige();
    ASSERT_TRUE(Bis(*v, [&] { return f->Konfiguriert(); }));
    auto flaeche = Flaeche(1600, 1200, 0xff000000);
    // The surface enters an output only once it shows something, so the test has to draw first and
    // can wait for the scale of 2 afterwards.
    f->BildTakt().Add([&](std::int64_t) { f->ZeigeBereiche({}, flaeche); });
    f->FordereBildAn();
    ASSERT_TRUE(Bis(*v, [&] { return f->Skalierung() == 2.0; }));
    EXPECT_NE(std::find(m.aenderungen.begin(), m.aenderungen.end(), FensterAenderungsArt::Skalierung), m.aenderungen.end());
    v->Dispose();
}

// What the compositor shows is our surface: weston's own screenshot holds
// it pixel for pixel at the window's place; on an output of scale 2 the
// window of 120 x 80 units shows 240 x 160 pixels of ours.
TEST(WaylandBildschirm, the_screenshot_shows_our_surface_at_scale_1_and_2)
{
    for (const int skala : { 1, 2 }) {
        SCOPED_TRACE(skala);
        // Built anew in each pass. The one before is destroyed at the end of its pass, so the two
        // never run side by side.
        Zerant::Test::Weston weston(skala == 2 ? std::vector<std::string>{ "--scale=2" } : std::vector<std::string>{});
        if (!weston.Laeuft())
            GTEST_SKIP() << "weston läuft nicht";
        auto v = WaylandVerbindung::Verbinde();
        ASSERT_NE(v, nullptr);
        auto f = Offenes(*v, 120, 80);
        ASSERT_TRUE(f->Konfiguriert());
        const int b = 120 * skala, h = 80 * skala;
        auto flaeche = std::make_shared<Raster::PixelFlaeche>(b, h);
        // Red rises by 2 per column and green by 3 per row, both modulo 256, with blue fixed at
        // 0x11. Pixel (130, 90) gets red 260 & 0xff = 4 and green 270 & 0xff = 14. A shifted,
        // scaled or channel-swapped picture therefore does not match.
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < b; ++x)
                flaeche->Pixel()[static_cast<std::size_t>(y * b + x)] = 0xff000000u
                    | static_cast<std::uint32_t>((x * 2) & 0xff) << 16 | static_cast<std::uint32_t>((y * 3) & 0xff) << 8 | 0x11u;
        // The surface enters the output, and learns its scale, once it shows something.
        auto vorlaeufig = std::make_shared<Raster::PixelFlaeche>(120, 80);
        bool gezeigt = false;
        f->BildTakt().Add([&](std::int64_t) {
            // Evaluated anew on each tick: as long as the scale does not fit, the placeholder of
            // 120 x 80 goes out.
            gezeigt = f->Skalierung() == skala;
            f->ZeigeBereiche({}, gezeigt ? flaeche : vorlaeufig);
        });
        f->FordereBildAn();
        // The condition also does work: if the right surface has not been shown and no callback is
        // pending, it asks for another tick, or the loop would wait for nothing. It ends once the
        // frame of the right surface has been answered, so the screenshot does not come too early.
        ASSERT_TRUE(Bis(*v, [&] {
            if (!gezeigt && !f->Rueckruf())
                f->FordereBildAn();
            return gezeigt && !f->Rueckruf();
        }));

        // The tool writes into its working directory, hence the cd. The --debug option that weston
        // is started with lets an ordinary client take the picture.
        const std::string befehl = "cd '" + weston.Ordner() + "' && weston-screenshooter > /dev/null 2>&1";
        ASSERT_EQ(std::system(befehl.c_str()), 0);
        std::filesystem::path bild;
        // The tool picks the file name itself, so the picture is found by its extension in this
        // weston's own folder.
        for (const auto& e : std::filesystem::directory_iterator(weston.Ordner()))
            if (e.path().extension() == ".png")
                bild = e.path();
        ASSERT_FALSE(bild.empty());
        std::ifstream ein(bild, std::ios::binary);
        const std::vector<std::uint8_t> daten((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
        const auto png = Zerant::Global::Imaging::PngDecoder::Decode(daten);
        const auto rgba = png.Rgba();
        // Puts the RGBA bytes together as 0xAARRGGBB with alpha set to 0xff, so they compare
        // directly with our pixels.
        const auto pixel = [&](int x, int y) {
            const auto* p = &rgba[static_cast<std::size_t>((y * png.Width() + x) * 4)];
            return 0xff000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        };
        // Our top-left pixel, 0x000011, is nowhere in the background.
        int ox = -1, oy = -1;
        // Two neighbouring pixels are compared to make a chance hit less likely. At scale 2 the
        // pattern repeats from column 128, but the scan goes from left to right and meets column 0
        // first.
        for (int y = 0; y < png.Height() && ox < 0; ++y)
            for (int x = 0; x + 1 < png.Width() && ox < 0; ++x)
                if (pixel(x, y) == 0xff000011u && pixel(x + 1, y) == 0xff020011u)
                    ox = x, oy = y;
        ASSERT_GE(ox, 0) << "das Fenster ist nicht im Bild";
        ASSERT_LE(ox + b, png.Width());
        ASSERT_LE(oy + h, png.Height());
        // Counts the wrong pixels and checks once; a check per pixel could print 38400 failures at
        // scale 2.
        int falsch = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < b; ++x)
                falsch += pixel(ox + x, oy + y) != flaeche->Pixel()[static_cast<std::size_t>(y * b + x)];
        EXPECT_EQ(falsch, 0);
        v->Dispose();
    }
}

// Cursor images reach wl_shm premultiplied, as the compositor expects of
// ARGB8888 and as the toolkit's bitmaps already are: half-transparent red
// reads back as half red, not straightened or multiplied again.
TEST_F(WaylandVerbindungTest, a_cursor_buffer_holds_premultiplied_pixels)
{
    // Full red at alpha 0x80 is stored as 0x80800000. Straightened it would read 0x80ff0000, and
    // multiplied a second time about 0x80400000, so the comparison tells the three apart.
    auto bild = std::make_shared<const Graphics::BitmapSource>(
        2, 1, std::vector<std::uint32_t>{ 0x80800000u, 0xff00ff00u }, 96.0, 96.0);
    auto cursor = Cursor::AusBild(bild, 0, 0);
    WaylandPuffer puffer(*verbindung, 2, 1, true);
    ASSERT_TRUE(LinuxCursor::Kopiere(*cursor, puffer.Pixel()));
    EXPECT_EQ(puffer.Pixel()[0], 0x80800000u);
    EXPECT_EQ(puffer.Pixel()[1], 0xff00ff00u);
    EXPECT_EQ(puffer.Schaden(), (Raster::PixelRechteck{ 0, 0, 2, 1 }));
}

// What weston 10 lacks, from the scripted compositor.
TEST(WaylandSkript, without_xdg_wm_base_there_is_no_connection)
{
    Zerant::Test::Testcompositor c({ .wmBase = false });
    EXPECT_EQ(WaylandVerbindung::Verbinde(), nullptr);
}

TEST(WaylandSkript, the_first_seat_32_outputs_and_the_extensions_are_bound)
{
    // Each limit is exceeded by one: of two seats one is bound, and of 33 outputs 32 are counted.
    Zerant::Test::Testcompositor c({ .wmBase = true, .extras = true, .sitze = 2, .ausgaben = 33 });
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Ausgaben(), 32u);
    EXPECT_EQ(v->GebundeneVersion("wl_seat"), 7u);
    EXPECT_EQ(v->GebundeneVersion("wl_output"), 2u);
    EXPECT_TRUE(v->HatDekorationen());
    EXPECT_EQ(v->GebundeneVersion("wp_fractional_scale_manager_v1"), 1u);
    EXPECT_EQ(v->GebundeneVersion("wp_viewporter"), 1u);
    v->Dispose();
}

// A protocol error (EPROTO) takes the path of a lost connection.
TEST(WaylandSkript, a_protocol_error_ends_the_loop_like_a_lost_connection)
{
    Zerant::Test::Testcompositor c({});
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    c.Protokollfehler();
    try {
        for (int i = 0; i < 200; ++i)
            Runde(*v);
        FAIL() << "kein Abbruch";
    } catch (const Zerant::InvalidOperationException& e) {
        // EPROTO is 71 on Linux. The number is fixed here because the scripted compositor causes
        // exactly this error.
        EXPECT_STREQ(e.what(), "Die Wayland-Verbindung ist abgebrochen (errno 71).");
    }
    v->Dispose();
}

// The compositor holds every buffer for 2 s: the loop sleeps meanwhile (it
// spun at full CPU), and after the release the last surface goes out whole.
TEST(WaylandSkript, while_every_buffer_is_held_the_loop_sleeps)
{
    Zerant::Test::Testcompositor c({ .toplevel = true, .haltenMs = 2000 });
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    auto f = Offenes(*v, 64, 48);
    ASSERT_TRUE(f->Konfiguriert());
    auto flaeche = Flaeche(64, 48, 0xff445566);
    int takte = 0;
    f->BildTakt().Add([&](std::int64_t) {
        ++takte;
        // The rectangle moves with each tick and the handler keeps asking for the next one, so the
        // window has something to present the whole time.
        const Raster::PixelRechteck r{ takte, 0, 1, 1 };
        f->ZeigeBereiche(std::span(&r, 1), flaeche);
        f->FordereBildAn();
    });
    f->FordereBildAn();
    // Three attached buffers mean that all of them are with the compositor, so the measurement
    // starts in the state it is meant for.
    ASSERT_TRUE(Bis(*v, [&] { return c.m_angehaengt.load() >= 3; }));
    timespec a{}, b{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    const std::int64_t anfang = Libc::Millisekunden();
    // 1.5 s stay below the 2 s for which buffers are held, so no release should fall into the
    // measured time.
    while (Libc::Millisekunden() - anfang < 1500)
        Runde(*v, 100);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    // Seconds times 1000 plus nanoseconds divided by a million gives milliseconds. The clock
    // counts the CPU time of all threads of the process, and the limit is 5 percent of 1500, that
    // is 75 ms.
    const double cpu = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    EXPECT_LT(cpu, 0.05 * 1500) << "CPU-Millisekunden in 1,5 s";
    EXPECT_EQ(c.m_angehaengt.load(), 3) << "kein Puffer angehängt, den der Compositor hält";
    // The release makes the owed surface go out as the fourth attachment.
    ASSERT_TRUE(Bis(*v, [&] { return c.m_angehaengt.load() >= 4; }, 300));
    v->Dispose();
}

// A fractional scale of 180/120 gives 1.5 and switches presentation to the
// viewport; output scales no longer change it.
TEST(WaylandSkript, a_fractional_scale_presents_through_the_viewport)
{
    Zerant::Test::Testcompositor c({ .extras = true, .toplevel = true });
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    auto f = Offenes(*v, 101, 51);
    ASSERT_TRUE(Bis(*v, [&] { return f->Skalierung() == 1.5; }));
    f->SetzeSkalierung(false, 2);
    EXPECT_EQ(f->Skalierung(), 1.5);
    // 101 x 51 units times 1.5 are 151.5 x 76.5, rounded up to 152 x 77 pixels.
    auto flaeche = Flaeche(152, 77, 0xff000000);
    f->BildTakt().Add([&](std::int64_t) { f->ZeigeBereiche({}, flaeche); });
    f->FordereBildAn();
    ASSERT_TRUE(Bis(*v, [&] { return Zerant::Test::Testcompositor::s_ziel.first != 0; }));
    // The viewport's target is the window's size in units, not the size of the buffer, so the
    // compositor maps 152 x 77 pixels onto 101 x 51.
    EXPECT_EQ(Zerant::Test::Testcompositor::s_ziel, (std::pair<std::int32_t, std::int32_t>{ 101, 51 }));
    v->Dispose();
}

// An input handler that closes its window does not leave the connection
// pointing at it.
TEST_F(WaylandVerbindungTest, a_handler_that_closes_the_window_ends_its_touch_points)
{
    auto f = Konfiguriertes();
    auto g = Konfiguriertes();
    int bei_g = 0;
    // Closes the window from inside its own event, while the connection is still delivering the
    // touch.
    f->Eingabe().Add([&](const EingabeEreignis&) { f->Dispose(); });
    g->Eingabe().Add([&](const EingabeEreignis&) { ++bei_g; });
    verbindung->Beruehrung(0, f->Flaeche(), 1, 5, 5);
    verbindung->Beruehrung(0, g->Flaeche(), 2, 5, 5);
    // Touch 1 belonged to the closed window, so its lift reaches nobody. The other window counts
    // only its own touch down and the abort, which makes 2.
    verbindung->Beruehrung(2, nullptr, 1, 0, 0);
    verbindung->BeruehrungAbbruch();
    EXPECT_TRUE(f->Geschlossen());
    EXPECT_EQ(bei_g, 2) << "unten und abgebrochen";
    EXPECT_EQ(verbindung->Fensterzahl(), 1u);
}

// Real pointer input: weston inside an Xvfb offers wl_seat 7; xdotool's
// moves (outside weston's window first, then in), clicks and wheel steps
// arrive as pointer and wheel records.
TEST(WaylandZeiger, xdotool_moves_clicks_and_wheel_steps_become_records)
{
    Zerant::Test::Xvfb x;
    if (x.display.empty() || std::system("command -v xdotool > /dev/null") != 0)
        GTEST_SKIP() << "Xvfb oder xdotool fehlt";
    // With an X display weston runs in an X window and offers a seat, which the headless one
    // lacks.
    Zerant::Test::Weston weston({}, x.display);
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    const Zerant::Test::GesetzteUmgebung thema("XCURSOR_THEME", "Adwaita");
    Protokollmitschnitt mitschnitt(weston.Ordner() + "/debug.log");
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GebundeneVersion("wl_seat"), 7u);
    auto f = Offenes(*v, 800, 600);
    Mitschrift m(*f);
    auto flaeche = Flaeche(800, 600, 0xff808080);
    f->BildTakt().Add([&](std::int64_t) { f->ZeigeBereiche({}, flaeche); });
    f->FordereBildAn();
    // Gives weston time to show the window before the pointer moves; without it the moves could go
    // past it.
    for (int i = 0; i < 20; ++i)
        Runde(*v);
    // xdotool works outside this process, so rounds follow each command to fetch the events it
    // caused.
    const auto xdo = [&](const std::string& befehl) {
        const std::string zeile = "DISPLAY=" + x.display + " xdotool " + befehl + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(zeile.c_str()), 0) << befehl;
        for (int i = 0; i < 15; ++i)
            Runde(*v);
    };
    xdo("mousemove 1200 1000");
    xdo("mousemove 400 300");
    xdo("mousemove 410 305");
    xdo("click 1");
    // X11 reports wheel steps as buttons, and button 5 is one step down.
    xdo("click 5");
    const auto finde = [&](EingabeArt art) {
        return std::find_if(m.eingaben.begin(), m.eingaben.end(), [&](const EingabeEreignis& e) { return e.Art == art; });
    };
    ASSERT_NE(finde(EingabeArt::ZeigerBewegt), m.eingaben.end());
    const auto druck = finde(EingabeArt::ZeigerGedrueckt);
    ASSERT_NE(druck, m.eingaben.end());
    EXPECT_EQ(druck->GeaenderteTaste, ZeigerTasten::Links);
    EXPECT_EQ(druck->Tasten, ZeigerTasten::Links);
    // Searches from the end, because the press has to stand where the last of several moves ended.
    const auto bewegt = std::find_if(m.eingaben.rbegin(), m.eingaben.rend(),
        [](const EingabeEreignis& e) { return e.Art == EingabeArt::ZeigerBewegt; });
    EXPECT_EQ(druck->Position, bewegt->Position) << "gedrückt, wo der Zeiger zuletzt war";
    EXPECT_NE(finde(EingabeArt::ZeigerLosgelassen), m.eingaben.end());
    const auto rad = finde(EingabeArt::ZeigerRad);
    ASSERT_NE(rad, m.eingaben.end());
    EXPECT_LT(rad->RadY, 0) << "click 5 rollt nach unten";

    // The theme's arrow on entering, then a hidden pointer.
    f->SetzeCursor(Cursors::Von(CursorArt::None));
    for (int i = 0; i < 5; ++i)
        Runde(*v);
    v->Dispose();
    const auto zeilen = mitschnitt.Ende();
    EXPECT_GE(Zaehle(zeilen, ".set_cursor("), 2u);
    // A cursor request without a surface hides the pointer, which the log shows as nil.
    EXPECT_GE(Zaehle(zeilen, ", nil, 0, 0)"), 1u) << "verborgen";
    EXPECT_GE(Zaehle(zeilen, ".attach(wl_buffer@"), 2u) << "Fenster und Themenpfeil";
}

TEST_F(WaylandVerbindungTest, a_new_size_drops_free_buffers_of_the_old_one)
{
    auto f = Konfiguriertes();
    auto klein = Flaeche(320, 200, 0xff111111);
    // The compositor keeps the last buffer attached; the one before comes back.
    f->ZeigeBereiche({}, klein);
    ASSERT_TRUE(Bis(*verbindung, [&] { return !f->Rueckruf(); }));
    f->ZeigeBereiche({}, klein);
    // The second presentation takes another buffer, so the first can return. Now one buffer of the
    // old size is free and one is still with the compositor, which are the two cases the loop
    // below tells apart.
    ASSERT_TRUE(Bis(*verbindung, [&] { return !f->Rueckruf() && f->Puffer()[0] && !f->Puffer()[0]->Belegt(); }));
    f->SetzeGroesse(400, 300);
    auto gross = Flaeche(400, 300, 0xff222222);
    f->ZeigeBereiche({}, gross);
    // Free buffers of the old size have to be gone. One that the compositor still holds may stay,
    // since its memory can still be read.
    for (const auto& p : f->Puffer()) {
        if (p) {
            EXPECT_TRUE(p->Breite() == 400 || p->Belegt()) << "ein freier Puffer der alten Größe bleibt nicht";
        }
    }
    EXPECT_EQ(f->Groesse(), (Graphics::Size{ 400, 300 }));
}

TEST_F(WaylandVerbindungTest, a_cancelled_close_keeps_the_window_working)
{
    auto f = Konfiguriertes();
    bool abbrechen = true;
    // Captures the variable by reference, so setting it to false below lets the second request
    // close the window through the same handler.
    f->SchliessenAngefragt().Add([&](SchliessenArgs& a) { a.Cancel = abbrechen; });
    f->SchliessenVerlangt();
    EXPECT_FALSE(f->Geschlossen());
    // 4096 characters of two bytes each would not fit into one message.
    std::string titel;
    // 5000 characters of two bytes are 10000 bytes. The frame that completes afterwards and the
    // error code of 0 at the end show that the connection survived the title.
    for (int i = 0; i < 5000; ++i)
        titel += "ä";
    f->SetzeTitel(titel);
    f->ZeigeBereiche({}, Flaeche(320, 200, 0xff333333));
    EXPECT_TRUE(Bis(*verbindung, [&] { return !f->Rueckruf(); }));
    abbrechen = false;
    f->SchliessenVerlangt();
    EXPECT_TRUE(f->Geschlossen());
    EXPECT_EQ(verbindung->Fensterzahl(), 0u);
    EXPECT_EQ(Wayland::DisplayGetError(verbindung->Display()), 0);
}

// Globals that go away: the seat's removal cancels the touch points, an
// output's removal forgets it.
TEST(WaylandSkript, a_removed_seat_cancels_touches_and_a_removed_output_is_forgotten)
{
    Zerant::Test::Testcompositor c({ .sitze = 1, .ausgaben = 2, .toplevel = true });
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->HatSitz());
    ASSERT_EQ(v->Ausgaben(), 2u);
    auto f = Offenes(*v, 64, 48);
    Mitschrift m(*f);
    // Fed in directly, without the compositor; it gives the first record. Removing the seat gives
    // the second, with id 100 + 7 and the last known position 3, 4.
    v->Beruehrung(0, f->Flaeche(), 7, 3, 4);
    c.EntferneSitzUndAusgabe();
    ASSERT_TRUE(Bis(*v, [&] { return !v->HatSitz() && v->Ausgaben() == 1; }));
    ASSERT_EQ(m.eingaben.size(), 2u);
    EXPECT_EQ(m.eingaben[1].Art, EingabeArt::ZeigerAbgebrochen);
    EXPECT_EQ(m.eingaben[1].ZeigerId, 107u);
    EXPECT_EQ(m.eingaben[1].Position, (Graphics::Point{ 3, 4 }));
    v->Dispose();
}
