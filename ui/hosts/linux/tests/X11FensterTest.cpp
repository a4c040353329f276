// X11 windows on a real Xvfb (tools/peers/x11.sh): what reaches the server
// is read back through Xlib, input comes from xdotool over XTEST.
#include "ui/hosts/linux/x11/X11Fenster.h"

#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The tests set the environment first and connect afterwards, because the display and the transfer
// are settled when the connection is made. A window made by Fenster reports into m_eingaben and
// m_aenderungen, and those lists fill only while Pumpe or Xdotool turns the loop. Pixels take
// another route: Muster builds a known picture, the window sends it, Lies fetches it back from the
// server and PruefeBild compares the two. Tests that need another depth, other extensions or a
// window manager start an Xvfb of their own and point DISPLAY at it.
extern char** environ;

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// Every bit is set, so XGetImage leaves out no plane.
constexpr unsigned long kAllePlanes = ~0UL;
// The value Xlib gives ZPixmap: whole pixels row by row instead of one bitmap per plane.
constexpr int kZPixmap = 2;

// The tests connect themselves, some after choosing the transfer.
class X11FensterTest : public X11Testfall {
protected:
    X11FensterTest()
        : X11Testfall("1280x800x24", Verbindung::VomTest)
    {
    }

    // Both variables are set before the base class runs and before a test connects. The UTF-8
    // locale matters wherever umlauts are handed to xdotool or composed by the input method.
    void SetUp() override
    {
        m_umgebung.Setze("LC_ALL", "C.UTF-8");
        m_umgebung.Setze("ZERANT_UI_X11_OHNE_SHM", nullptr);
        X11Testfall::SetUp();
    }

    // Needs a connection in m_verbindung. The window comes back not yet shown, so a test can add
    // handlers of its own before Zeige and miss nothing. Both handlers hold this and must not be
    // called after the fixture has gone.
    std::shared_ptr<X11Fenster> Fenster(double breite, double hoehe, const char* titel = "Test")
    {
        FensterOptionen o;
        o.Titel = titel;
        o.Breite = breite;
        o.Hoehe = hoehe;
        auto f = m_verbindung->ErzeugeFenster(o);
        f->Eingabe().Add([this](const EingabeEreignis& e) { m_eingaben.push_back(e); });
        f->Geaendert().Add([this](const FensterAenderung& a) { m_aenderungen.push_back(a.Art); });
        return f;
    }

    // Loop turns until the server has answered and the queue is empty.
    void Pumpe(int millisekunden = 100) { X11Pumpe(*m_verbindung, millisekunden); }

    // The pixel the server holds, without the unused top byte.
    std::vector<unsigned long> Lies(unsigned long fenster, int breite, int hoehe)
    {
        const auto& x = X11Einsprunge::Lade();
        XImage* bild = x.XGetImage(m_verbindung->Display(), fenster, 0, 0, static_cast<unsigned>(breite),
            static_cast<unsigned>(hoehe), kAllePlanes, kZPixmap);
        std::vector<unsigned long> pixel;
        // The server refuses a rectangle that reaches beyond the window, and Xlib then gives no
        // image. The empty result is the sign of that, and the scale test uses it to prove the
        // window's exact size.
        if (!bild)
            return pixel;
        // The masks come from the image itself, so the same read serves other depths. With 565
        // pixels they join to 0xF800 | 0x07E0 | 0x1F = 0xFFFF and keep all 16 bits.
        const unsigned long maske = bild->red_mask | bild->green_mask | bild->blue_mask;
        for (int y = 0; y < hoehe; ++y) {
            for (int xx = 0; xx < breite; ++xx)
                pixel.push_back(bild->f.get_pixel(bild, xx, y) & maske);
        }
        // Frees the structure together with its pixel data, so the values must have been copied
        // out before.
        bild->f.destroy_image(bild);
        return pixel;
    }

    // Runs while our loop turns: xdotool maps characters outside the key
    // map onto a spare key code only while it types them.
    void Xdotool(const std::string& argumente)
    {
        EXPECT_TRUE(FuehreAusX11(*m_verbindung, "xdotool " + argumente)) << argumente;
    }

    // The windows report into these lists until TearDown drops the connection.
    std::vector<EingabeEreignis> m_eingaben;
    std::vector<FensterAenderungsArt> m_aenderungen;
};

// Red follows x, green follows y, blue only versatz. Up to 64 by 48 no two pixels of a picture are
// equal, so a shifted row or column shows up. For example x = 1, y = 1 gives 0xFF040533 with
// versatz 0 and 0xFF6705E8 with versatz 99, where 99 * 7 + 0x33 = 744 is cut to 0xE8.
std::shared_ptr<Raster::PixelFlaeche> Muster(int breite, int hoehe, std::uint32_t versatz)
{
    auto f = std::make_shared<Raster::PixelFlaeche>(breite, hoehe);
    auto p = f->Pixel();
    for (int y = 0; y < hoehe; ++y) {
        for (int x = 0; x < breite; ++x) {
            const auto i = static_cast<std::size_t>(y * breite + x);
            p[i] = 0xFF000000u | ((static_cast<std::uint32_t>(x * 4) + versatz) & 0xFF) << 16
                | (static_cast<std::uint32_t>(y * 5) & 0xFF) << 8 | ((versatz * 7 + 0x33) & 0xFF);
        }
    }
    return f;
}

// What the server should hold after the rectangle of oben went out over grund.
std::shared_ptr<Raster::PixelFlaeche> Ueberlagert(
    const Raster::PixelFlaeche& grund, const Raster::PixelFlaeche& oben, const Raster::PixelRechteck& teil)
{
    auto f = std::make_shared<Raster::PixelFlaeche>(grund.Breite(), grund.Hoehe());
    std::ranges::copy(grund.Pixel(), f->Pixel().begin());
    // Unten and Rechts are exclusive. One index serves both pictures, so oben must be as wide as
    // grund and cover the rectangle.
    for (int y = teil.Y; y < teil.Unten(); ++y) {
        for (int x = teil.X; x < teil.Rechts(); ++x) {
            const auto i = static_cast<std::size_t>(y * grund.Breite() + x);
            f->Pixel()[i] = oben.Pixel()[i];
        }
    }
    return f;
}

// The value Lies should return for a surface pixel. For 16 bits the low bits are dropped, not
// rounded: 0xFFC81E1E has red 200, green 30 and blue 30, which become 0xC800, 0x00E0 and 0x0003,
// together 0xC8E3. For other depths only the alpha byte is removed.
unsigned long Erwartet(std::uint32_t argb, int bits)
{
    if (bits == 16)
        return ((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x1F);
    return argb & 0xFFFFFF;
}

// Counts the wrong pixels and reports once instead of once per pixel. The size check has to stop
// the function first, because a failed read gives an empty list and the message below looks at its
// first element. That stop ends only this function, and the calling test goes on.
void PruefeBild(X11FensterTest* test, const std::vector<unsigned long>& gelesen, const Raster::PixelFlaeche& f,
    int bits)
{
    (void)test;
    ASSERT_EQ(gelesen.size(), f.Pixel().size());
    std::size_t falsch = 0;
    for (std::size_t i = 0; i < gelesen.size(); ++i)
        falsch += gelesen[i] != Erwartet(f.Pixel()[i], bits) ? 1 : 0;
    EXPECT_EQ(falsch, 0u) << "erstes Pixel " << std::hex << gelesen[0] << " statt " << Erwartet(f.Pixel()[0], bits);
}

}

TEST_F(X11FensterTest, frames_reach_the_server_pixel_for_pixel_with_and_without_shared_memory)
{
    for (const bool ohneShm : { false, true }) {
        SCOPED_TRACE(ohneShm ? "ZERANT_UI_X11_OHNE_SHM=1" : "MIT-SHM");
        if (ohneShm)
            m_umgebung.Setze("ZERANT_UI_X11_OHNE_SHM", "1");
        // Connects anew in each pass, after the variable is set, because ShmErlaubt belongs to the
        // connection.
        Verbinde();
        EXPECT_EQ(m_verbindung->ShmErlaubt(), !ohneShm);
        auto fenster = Fenster(64, 48);
        fenster->Zeige();
        Pumpe();
        auto flaeche = Muster(64, 48, 0);
        const Raster::PixelRechteck ganz{ 0, 0, 64, 48 };
        // This surface lies in ordinary memory and was not handed out by the window. NutztShm is
        // still expected to be true with the extension on, so the way of transfer does not depend
        // on who made the surface.
        fenster->ZeigeBereiche({ &ganz, 1 }, flaeche);
        EXPECT_EQ(fenster->NutztShm(), !ohneShm);
        // Without shared memory the window hands out no surface, and a caller has to bring its
        // own.
        EXPECT_EQ(fenster->ErzeugeFlaeche(64, 48) != nullptr, !ohneShm);
        // No Pumpe is needed before reading. XGetImage waits for its answer on the same
        // connection, and the server handles the drawing requests sent before it first.
        PruefeBild(this, Lies(fenster->Id(), 64, 48), *flaeche, 32);

        // Only the dirty rectangle is sent: the rest stays as it was.
        auto zweite = Muster(64, 48, 99);
        const Raster::PixelRechteck teil{ 8, 4, 20, 10 };
        fenster->ZeigeBereiche({ &teil, 1 }, zweite);
        // The two pictures differ in red and blue at every pixel, so a single pixel sent from
        // outside teil would be counted.
        PruefeBild(this, Lies(fenster->Id(), 64, 48), *Ueberlagert(*Muster(64, 48, 0), *zweite, teil), 32);
        // The window goes before its connection, and the next pass starts without either.
        fenster->Dispose();
        m_verbindung.reset();
    }
}

// The renderer draws straight into memory the server reads; the next frame
// is drawn only once the server has read the last one.
TEST_F(X11FensterTest, surfaces_the_window_hands_out_are_presented_in_place)
{
    Verbinde();
    auto fenster = Fenster(64, 48);
    fenster->Zeige();
    Pumpe();
    auto flaeche = fenster->ErzeugeFlaeche(64, 48);
    ASSERT_NE(flaeche, nullptr);
    EXPECT_TRUE(fenster->TeiltMitServer(*flaeche));
    EXPECT_FALSE(fenster->TeiltMitServer(*Muster(64, 48, 0)));
    EXPECT_TRUE(std::ranges::all_of(flaeche->Pixel(), [](std::uint32_t p) { return p == 0; }));
    const auto erstes = Muster(64, 48, 0);
    // Copies into the existing pixels instead of exchanging the surface, since only this object's
    // memory is shared with the server.
    std::ranges::copy(erstes->Pixel(), flaeche->Pixel().begin());
    const Raster::PixelRechteck ganz{ 0, 0, 64, 48 };
    fenster->ZeigeBereiche({ &ganz, 1 }, flaeche);
    EXPECT_TRUE(fenster->NutztShm());

    // Nothing has read the server's answer yet: the tick must wait for it.
    const auto& x = X11Einsprunge::Lade();
    // XNextRequest is the number the next request will get, so one less is the last request
    // ZeigeBereiche has queued.
    const unsigned long put = x.XNextRequest(m_verbindung->Display()) - 1;
    bool gelesen = false;
    // Records, at the moment the frame tick runs, whether Xlib has already seen the server get as
    // far as that request. Had the tick not waited, a renderer would be drawing into memory that
    // is still being read.
    fenster->BildTakt().Add(
        [&](std::int64_t) { gelesen = x.XLastKnownRequestProcessed(m_verbindung->Display()) >= put; });
    fenster->Takte(Libc::Millisekunden());
    EXPECT_TRUE(gelesen);
    PruefeBild(this, Lies(fenster->Id(), 64, 48), *erstes, 32);

    // The memory holds the whole next frame; only its dirty rectangle goes out.
    const auto zweites = Muster(64, 48, 99);
    std::ranges::copy(zweites->Pixel(), flaeche->Pixel().begin());
    const Raster::PixelRechteck teil{ 8, 4, 20, 10 };
    fenster->ZeigeBereiche({ &teil, 1 }, flaeche);
    // Although the shared memory already holds all of zweites, the server's window must still show
    // erstes outside teil.
    PruefeBild(this, Lies(fenster->Id(), 64, 48), *Ueberlagert(*erstes, *zweites, teil), 32);

    // Mapped again, the window is exposed and answered from the memory as it stands.
    x.XUnmapWindow(m_verbindung->Display(), fenster->Id());
    // The server does not have to keep the contents of an unmapped window, so the picture read
    // next depends on the redraw after the expose event. It is zweites as a whole, no longer the
    // mixture from before.
    x.XMapWindow(m_verbindung->Display(), fenster->Id());
    Pumpe();
    PruefeBild(this, Lies(fenster->Id(), 64, 48), *zweites, 32);

    // The surface outlives the window and the display connection.
    fenster->Dispose();
    // After Dispose the window no longer recognises the surface, although the test still holds it.
    EXPECT_FALSE(fenster->TeiltMitServer(*flaeche));
    m_verbindung.reset();
    // Writes once more after window and connection have gone. The memory must live as long as the
    // surface does, otherwise this access would crash.
    flaeche->Pixel()[0] = 1;
    flaeche.reset();
}

TEST_F(X11FensterTest, a_depth_16_server_gets_converted_rows)
{
    // Replaces the fixture's server for this test. It is declared outside the loop so that both
    // connections come and go while it runs.
    Xvfb server({ "-screen", "0", "320x200x16" });
    ASSERT_FALSE(server.display.empty());
    ::setenv("DISPLAY", server.display.c_str(), 1);
    for (const bool ohneShm : { false, true }) {
        SCOPED_TRACE(ohneShm ? "XPutImage" : "MIT-SHM");
        if (ohneShm)
            ::setenv("ZERANT_UI_X11_OHNE_SHM", "1", 1);
        Verbinde();
        // A 32-bit surface pixel does not fit a 16-bit one, so Direkt is false and rows are
        // converted in both passes, with shared memory and without.
        EXPECT_EQ(m_verbindung->Tiefe(), 16);
        EXPECT_FALSE(m_verbindung->Pixelformat().Direkt());
        auto fenster = Fenster(40, 30);
        fenster->Zeige();
        Pumpe();
        auto flaeche = Muster(40, 30, 5);
        const Raster::PixelRechteck ganz{ 0, 0, 40, 30 };
        fenster->ZeigeBereiche({ &ganz, 1 }, flaeche);
        PruefeBild(this, Lies(fenster->Id(), 40, 30), *flaeche, 16);
        // Rows must be converted: no surface the server reads in place.
        EXPECT_EQ(fenster->ErzeugeFlaeche(40, 30), nullptr);
        m_verbindung.reset();
    }
}

TEST_F(X11FensterTest, pixel_layouts_are_checked_before_anything_is_drawn)
{
    // The first part fills the image description by hand and needs no server.
    XImage bild{};
    bild.depth = 24;
    bild.bits_per_pixel = 32;
    bild.red_mask = 0xFF0000;
    bild.green_mask = 0xFF00;
    bild.blue_mask = 0xFF;
    ASSERT_TRUE(X11Pixelformat::Aus(bild).has_value());
    EXPECT_TRUE(X11Pixelformat::Aus(bild)->Direkt());
    // 1 is MSBFirst, the opposite byte order. The layout is still accepted, as the optional must
    // hold a value here, but its rows can no longer go out unchanged.
    bild.byte_order = 1;
    EXPECT_FALSE(X11Pixelformat::Aus(bild)->Direkt());
    // Pixels packed into three bytes are refused altogether, not converted.
    bild.bits_per_pixel = 24;
    EXPECT_FALSE(X11Pixelformat::Aus(bild).has_value());
    bild.bits_per_pixel = 8;
    // Masks of zero stand for a palette server, whose pixels carry no colour bits to convert to.
    bild.depth = 8;
    bild.red_mask = bild.green_mask = bild.blue_mask = 0;
    EXPECT_FALSE(X11Pixelformat::Aus(bild).has_value());
    // An 8-bit server is refused at the connection, with a German message.
    if (std::getenv("ZERANT_TEST_X11_DISPLAY")) {
        Xvfb server({ "-screen", "0", "320x200x8" });
        ASSERT_FALSE(server.display.empty());
        ::setenv("DISPLAY", server.display.c_str(), 1);
        // Only the exception type named below counts as a pass; returning normally is recorded as
        // a failure.
        try {
            X11Verbindung::Verbinde();
            ADD_FAILURE() << "kein Fehler";
        } catch (const Zerant::NotSupportedException& e) {
            EXPECT_NE(std::string(e.what()).find("Bit je Pixel"), std::string::npos) << e.what();
        }
    }
}

TEST_F(X11FensterTest, titles_go_out_as_latin1_wm_name_and_utf8_net_wm_name)
{
    Verbinde();
    auto fenster = Fenster(50, 40, "Grüße 😀");
    const auto& x = X11Einsprunge::Lade();
    const auto lies = [&](const char* name) {
        unsigned long typ = 0;
        unsigned long anzahl = 0;
        unsigned long rest = 0;
        int format = 0;
        unsigned char* daten = nullptr;
        // Type 0 accepts whatever type the property has, so the test can check the type itself.
        // The length counts units of four bytes, so up to 4096 bytes are read. The data belongs to
        // Xlib and goes back through XFree.
        x.XGetWindowProperty(m_verbindung->Display(), fenster->Id(), m_verbindung->Atom(name), 0, 1024, 0, 0, &typ,
            &format, &anzahl, &rest, &daten);
        std::string wert(reinterpret_cast<const char*>(daten), anzahl);
        if (daten)
            x.XFree(daten);
        return std::make_pair(m_verbindung->AtomName(typ).value_or(""), wert);
    };
    // Latin-1 holds ü as FC and ß as DF. The emoji lies outside it and turns into two question
    // marks, as many as it has UTF-16 units. The literal is split before the e, which would
    // otherwise be read as another hex digit of the escape.
    EXPECT_EQ(lies("WM_NAME"), std::make_pair(std::string("STRING"), std::string("Gr\xFC\xDF" "e ??")));
    EXPECT_EQ(lies("_NET_WM_NAME"), std::make_pair(std::string("UTF8_STRING"), std::string("Grüße 😀")));
}

TEST_F(X11FensterTest, xdotool_input_arrives_as_pointer_wheel_key_and_text_records)
{
    // The server's layout has neither ü nor ß.
    ASSERT_TRUE(BindeTastenzeichen(m_server->display, { 0xfc, 0xdf }));
    // Connects after the two characters are bound, so the connection starts with the finished key
    // map.
    Verbinde();
    auto fenster = Fenster(200, 150);
    fenster->Zeige();
    Pumpe(200);
    const std::string id = std::to_string(fenster->Id());
    Xdotool("mousemove --window " + id + " 10 20");
    Pumpe();
    Xdotool("click 1");
    Xdotool("click 4");
    Pumpe();
    // Throws away what the first move and clicks left behind. The pointer is now inside the
    // window, and the next record must be the move to 30, 40.
    m_eingaben.clear();
    Xdotool("mousemove --window " + id + " 30 40 click 1");
    Pumpe();
    std::vector<EingabeArt> arten;
    for (const auto& e : m_eingaben)
        arten.push_back(e.Art);
    ASSERT_FALSE(m_eingaben.empty());
    EXPECT_EQ(m_eingaben.front().Art, EingabeArt::ZeigerBewegt);
    EXPECT_EQ(m_eingaben.front().Position, (Graphics::Point{ 30, 40 }));
    ASSERT_GE(m_eingaben.size(), 3u);
    // Counted from the end, because the number of moves before the press is not fixed; press and
    // release must be the last two.
    const auto& druck = m_eingaben[m_eingaben.size() - 2];
    EXPECT_EQ(druck.Art, EingabeArt::ZeigerGedrueckt);
    EXPECT_EQ(druck.GeaenderteTaste, ZeigerTasten::Links);
    // Tasten describes the state after the event: the left button is included on its press and
    // gone again on its release.
    EXPECT_EQ(druck.Tasten, ZeigerTasten::Links);
    EXPECT_EQ(druck.ZeigerId, 1u);
    EXPECT_EQ(m_eingaben.back().Art, EingabeArt::ZeigerLosgelassen);
    EXPECT_EQ(m_eingaben.back().Tasten, ZeigerTasten::Keine);

    // Wheel: one record on press, nothing on release.
    m_eingaben.clear();
    // X sends the wheel as buttons, 4 for up and 5 for down, each with a press and a release. One
    // click downwards must give exactly one record with RadY -1.
    Xdotool("click 5");
    Pumpe();
    ASSERT_EQ(m_eingaben.size(), 1u);
    EXPECT_EQ(m_eingaben[0].Art, EingabeArt::ZeigerRad);
    EXPECT_EQ(m_eingaben[0].RadY, -1);

    // Joins only the Text records, so key records in between do not matter. One char16_t per
    // record is enough for the characters typed here.
    const auto texte = [this] {
        std::u16string t;
        for (const auto& e : m_eingaben) {
            if (e.Art == EingabeArt::Text)
                t += static_cast<char16_t>(e.Zeichen);
        }
        return t;
    };
    m_eingaben.clear();
    Xdotool("type --delay 40 Grüße");
    Pumpe();
    EXPECT_EQ(texte(), u"Grüße");

    // Ctrl+C: the key, no text.
    m_eingaben.clear();
    Xdotool("key ctrl+c");
    Pumpe();
    bool taste = false;
    for (const auto& e : m_eingaben) {
        if (e.Art == EingabeArt::TasteGedrueckt && e.Key == Key::C) {
            taste = true;
            EXPECT_EQ(e.Modifikatoren, ModifierKeys::Control);
        }
    }
    EXPECT_TRUE(taste);
    EXPECT_EQ(texte(), u"");

    // NumLock applies: keypad 7 is the digit, not Home.
    m_eingaben.clear();
    // NumLock is pressed a second time at the end, so the lock does not stay on for the input that
    // follows.
    Xdotool("key Num_Lock KP_7 Num_Lock");
    Pumpe();
    bool ziffer = false;
    for (const auto& e : m_eingaben) {
        // xdotool lets go of NumLock before the key itself.
        if (e.Art == EingabeArt::TasteGedrueckt) {
            EXPECT_NE(e.Key, Key::Home);
        }
        ziffer |= e.Art == EingabeArt::TasteGedrueckt && e.Key == Key::NumPad7;
    }
    EXPECT_TRUE(ziffer);
    EXPECT_EQ(texte(), u"7");
}

TEST_F(X11FensterTest, size_changes_frames_and_close_requests)
{
    Verbinde();
    bool letztesWeg = false;
    m_verbindung->SetzeLetztesFensterWeg([&] { letztesWeg = true; });
    auto fenster = Fenster(100, 80);
    std::vector<std::int64_t> takte;
    fenster->BildTakt().Add([&](std::int64_t t) { takte.push_back(t); });
    fenster->Zeige();
    Pumpe(50);
    // Showing the window causes exactly one frame; without a new request no second one may follow.
    EXPECT_EQ(takte.size(), 1u);
    // The next frame waits for 16 ms after the last one.
    fenster->FordereBildAn();
    // Vorbereiten gets the time as an argument and returns how long the loop may still wait. At
    // the time of the last frame a wait remains, and exactly 16 ms later it is 0.
    EXPECT_GT(m_verbindung->Vorbereiten(takte.back()), 0);
    EXPECT_EQ(m_verbindung->Vorbereiten(takte.back() + 16), 0);
    Pumpe(50);
    EXPECT_EQ(takte.size(), 2u);
    EXPECT_GE(takte[1] - takte[0], 16);

    m_aenderungen.clear();
    fenster->SetzeGroesse(300, 200);
    Pumpe();
    EXPECT_EQ(fenster->Groesse(), (Graphics::Size{ 300, 200 }));
    EXPECT_NE(std::find(m_aenderungen.begin(), m_aenderungen.end(), FensterAenderungsArt::Groesse), m_aenderungen.end());
    // 4 is not taken over as a state, and the window stays at 0.
    fenster->SetzeZustand(4);
    EXPECT_EQ(fenster->Zustand(), 0);

    // WM_DELETE_WINDOW as a window manager sends it.
    const auto& x = X11Einsprunge::Lade();
    const auto schliesse = [&] {
        // 33 is the event type ClientMessage. With format 32 the data are longs, and the first one
        // names the protocol atom.
        XClientMessageEvent n{};
        n.type = 33;
        n.window = fenster->Id();
        n.message_type = m_verbindung->Atome().WmProtocols;
        n.format = 32;
        n.l[0] = static_cast<long>(m_verbindung->Atome().WmDeleteWindow);
        XEvent e = X11Ereignis(n);
        // With an empty event mask the server delivers the event to the client that created the
        // window, which is our own connection. Pumpe then picks it up.
        x.XSendEvent(m_verbindung->Display(), fenster->Id(), 0, 0, &e);
        Pumpe();
    };
    bool abbrechen = true;
    // The handler holds abbrechen by reference, so one handler first refuses and later allows the
    // close.
    fenster->SchliessenAngefragt().Add([&](SchliessenArgs& a) { a.Cancel = abbrechen; });
    schliesse();
    EXPECT_FALSE(fenster->Entsorgt());
    abbrechen = false;
    m_aenderungen.clear();
    schliesse();
    EXPECT_TRUE(fenster->Entsorgt());
    // The list was cleared just before, so this also proves that closing is reported once and
    // nothing else with it.
    EXPECT_EQ(m_aenderungen, std::vector<FensterAenderungsArt>{ FensterAenderungsArt::Geschlossen });
    EXPECT_TRUE(letztesWeg);
}

TEST_F(X11FensterTest, xft_dpi_192_opens_windows_at_scale_2)
{
    Verbinde();
    const auto& x = X11Einsprunge::Lade();
    // The format of the X resource database: name, colon, tab, value. 192 against the usual 96 dpi
    // gives scale 2.
    const std::string ressourcen = "Xft.dpi:\t192\n";
    const unsigned long rm = m_verbindung->Atom("RESOURCE_MANAGER");
    // 31 is the predefined atom STRING, 8 the bits per element, and mode 0 replaces the old value.
    x.XChangeProperty(m_verbindung->Display(), m_verbindung->Wurzel(), rm, 31, 8, 0,
        reinterpret_cast<const unsigned char*>(ressourcen.data()), static_cast<int>(ressourcen.size()));
    // The second connection has no fixed order towards this one. Without the wait it could read
    // the property before the server has set it.
    x.XSync(m_verbindung->Display(), 0);
    auto zweite = X11Verbindung::Verbinde();
    // Back to none for the other tests.
    x.XChangeProperty(m_verbindung->Display(), m_verbindung->Wurzel(), rm, 31, 8, 0, nullptr, 0);
    x.XSync(m_verbindung->Display(), 0);
    ASSERT_NE(zweite, nullptr);
    EXPECT_EQ(zweite->Skala(), 2.0);
    FensterOptionen o;
    o.Breite = 100;
    o.Hoehe = 50;
    auto fenster = zweite->ErzeugeFenster(o);
    EXPECT_EQ(fenster->Skalierung(), 2.0);
    EXPECT_EQ(fenster->Groesse(), (Graphics::Size{ 100, 50 }));
    // 200 x 100 device pixels: a read of one column more fails.
    auto& v = *m_verbindung;
    // Pumpe and Lies work on m_verbindung, so the scaled connection has to take that place. The
    // assignment also gives up the first connection.
    m_verbindung = std::move(zweite);
    fenster->Zeige();
    Pumpe();
    // The size of 100 x 50 units becomes 200 x 100 pixels, 20000 values.
    EXPECT_EQ(Lies(fenster->Id(), 200, 100).size(), 20000u);
    EXPECT_TRUE(Lies(fenster->Id(), 201, 100).empty());
    fenster->Dispose();
    m_verbindung.reset();
    (void)v;
}

namespace {

// A private Xvfb with openbox on it.
struct MitFensterverwaltung {
    Xvfb server{ { "-screen", "0", "1024x768x24" } };
    // Stays -1 when the server, openbox or the start of it is lacking, which the test takes as its
    // reason to skip. The server is declared first and therefore destroyed last, after the
    // destructor has ended the window manager.
    pid_t wm = -1;

    MitFensterverwaltung()
    {
        if (server.display.empty() || ::access("/usr/bin/openbox", X_OK) != 0)
            return;
        ::setenv("DISPLAY", server.display.c_str(), 1);
        std::vector<char*> argv = { const_cast<char*>("openbox"), nullptr };
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
        // The child gets our environment, so DISPLAY must already name the private server here.
        if (posix_spawnp(&wm, "openbox", &aktionen, nullptr, argv.data(), environ) != 0)
            wm = -1;
        posix_spawn_file_actions_destroy(&aktionen);
        // Ready once it has set _NET_SUPPORTING_WM_CHECK on the root.
        for (int i = 0; i < 100 && std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") != 0; ++i)
            ::usleep(50000);
    }
    ~MitFensterverwaltung()
    {
        // The check is essential: kill with -1 would signal every process this user may signal.
        // Waiting afterwards collects the child, so no zombie stays behind.
        if (wm > 0) {
            ::kill(wm, SIGTERM);
            ::waitpid(wm, nullptr, 0);
        }
    }
};

}

TEST_F(X11FensterTest, a_window_manager_maximises_restores_frames_and_closes)
{
    // Must come before Verbinde, because its constructor sets DISPLAY.
    MitFensterverwaltung umgebung;
    if (umgebung.wm <= 0)
        GTEST_SKIP() << "openbox fehlt.";
    Verbinde();
    auto fenster = Fenster(300, 200, "Verwaltet");
    std::vector<std::int32_t> zustaende;
    fenster->Geaendert().Add([&](const FensterAenderung& a) {
        if (a.Art == FensterAenderungsArt::Maximiert)
            zustaende.push_back(2);
        else if (a.Art == FensterAenderungsArt::Wiederhergestellt)
            zustaende.push_back(0);
    });
    fenster->Zeige();
    // The window manager is a process of its own and reparents the window in its own time, so a
    // longer wait is needed than for the server alone.
    Pumpe(500);
    const std::string id = std::to_string(fenster->Id());
    Xdotool("windowactivate --sync " + id + " 2>/dev/null");
    Pumpe(200);
    // Reparenting may unmap and map the window once while it settles.
    zustaende.clear();
    // Our loop stands still while wmctrl runs. The change of state is noticed only in the Pumpe
    // that follows.
    ASSERT_EQ(std::system(("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz").c_str()), 0);
    Pumpe(500);
    EXPECT_EQ(fenster->Zustand(), 2);
    ASSERT_EQ(std::system(("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz").c_str()), 0);
    Pumpe(500);
    // Exactly one report for each change; a repeated one would make the list longer.
    EXPECT_EQ(zustaende, (std::vector<std::int32_t>{ 2, 0 }));

    // Our own state messages reach the window manager.
    fenster->SetzeZustand(2);
    Pumpe(500);
    EXPECT_EQ(fenster->Zustand(), 2);
    fenster->SetzeZustand(0);
    Pumpe(500);
    EXPECT_EQ(fenster->Zustand(), 0);

    // The client area lands where asked, the frame around it; the origin
    // the bridge's extents keep follows the move.
    const auto vorher = fenster->Bildschirmursprung();
    fenster->SetzeLage(120, 90);
    Pumpe(500);
    const Graphics::Point lage = fenster->Lage();
    EXPECT_NEAR(lage.X, 120, 1);
    EXPECT_NEAR(lage.Y, 90, 1);
    const auto ursprung = fenster->Bildschirmursprung();
    EXPECT_NE(ursprung, vorher);
    // Lage is in units and the origin in device pixels, so the scale lies between them.
    EXPECT_NEAR(ursprung.first, lage.X * fenster->Skalierung(), 0.5);
    EXPECT_NEAR(ursprung.second, lage.Y * fenster->Skalierung(), 0.5);

    // Closing through the window manager: a cancelling handler keeps it.
    bool abbrechen = true;
    fenster->SchliessenAngefragt().Add([&](SchliessenArgs& a) { a.Cancel = abbrechen; });
    // wmctrl asks the window manager for an orderly close, so the request passes through
    // SchliessenAngefragt and can be refused.
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    Pumpe(300);
    EXPECT_FALSE(fenster->Entsorgt());
    abbrechen = false;
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    Pumpe(300);
    EXPECT_TRUE(fenster->Entsorgt());
    // Drops the connection while the server still runs; umgebung ends both processes only on
    // leaving the test.
    m_verbindung.reset();
}

// The scene of the headless golden, bound to a real X11 window: what the
// server shows, read by an independent screenshot tool, is our surface and
// that golden pixel for pixel, whichever way the frames travel.
TEST_F(X11FensterTest, a_screenshot_of_a_bound_scene_equals_our_surface_and_the_golden)
{
    using Zerant::Global::Imaging::PngDecoder;
    const auto lese = [](const std::filesystem::path& pfad) {
        std::ifstream ein(pfad, std::ios::binary);
        const std::vector<std::uint8_t> daten((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
        return PngDecoder::Decode(daten);
    };
    // Read directly and compared by hand below, so this test never writes the golden.
    const auto golden = lese(std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/hosts/tests/golden/teilbild.png");
    ASSERT_EQ(golden.Width(), 160);
    ASSERT_EQ(golden.Height(), 100);
    struct Fall {
        const char* name;
        std::vector<std::string> server;
        bool ohneShm;
        bool shm;
    };
    // Shared memory is missing for two separate reasons: the server does not offer it, or the
    // variable forbids it. In both cases the picture must stay the same.
    for (const Fall& fall : { Fall{ "MIT-SHM", {}, false, true },
             Fall{ "Server ohne MIT-SHM", { "-extension", "MIT-SHM" }, false, false },
             Fall{ "ZERANT_UI_X11_OHNE_SHM=1", {}, true, false } }) {
        SCOPED_TRACE(fall.name);
        std::vector<std::string> argumente{ "-screen", "0", "320x200x24" };
        argumente.insert(argumente.end(), fall.server.begin(), fall.server.end());
        // Each case has its own server, which ends with the loop body, after the connection has
        // been dropped.
        Xvfb server(argumente);
        ASSERT_FALSE(server.display.empty());
        ::setenv("DISPLAY", server.display.c_str(), 1);
        if (fall.ohneShm)
            ::setenv("ZERANT_UI_X11_OHNE_SHM", "1", 1);
        else
            ::unsetenv("ZERANT_UI_X11_OHNE_SHM");
        Verbinde();

        auto inhalt = Zerant::UI::Test::NeueFlaeche("inhalt", 0, 0, 160, 100, { 255, 240, 240, 240 });
        auto rot = Zerant::UI::Test::NeueFlaeche("rot", 10, 10, 40, 30, { 255, 200, 30, 30 });
        auto blau = Zerant::UI::Test::NeueFlaeche("blau", 80, 50, 50, 30, { 255, 30, 160, 60 });
        inhalt->Fuege(rot);
        inhalt->Fuege(blau);
        auto fenster = Fenster(160, 100);
        Fensterbindung bindung(fenster, inhalt);
        fenster->Zeige();
        Pumpe(400);
        ASSERT_NE(bindung.Darstellung().Flaeche(), nullptr);
        // Only a reference to the binding's surface, so the comparison has to be finished before
        // bindung.Dispose.
        const Raster::PixelFlaeche& flaeche = *bindung.Darstellung().Flaeche();
        ASSERT_EQ(flaeche.Breite(), 160);
        EXPECT_EQ(fenster->NutztShm(), fall.shm);
        // Drawn straight into the memory the server reads.
        EXPECT_EQ(fenster->TeiltMitServer(flaeche), fall.shm);

        const std::filesystem::path bild = std::filesystem::temp_directory_path()
            / ("zerant-x11-" + std::to_string(::getpid()) + ".png");
        const std::string befehl = "import -display " + server.display + " -window root '" + bild.string() + "'";
        ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl;
        const auto schirm = lese(bild);
        std::filesystem::remove(bild);
        int ox = 0, oy = 0;
        unsigned long kind = 0;
        const auto& x = X11Einsprunge::Lade();
        // The screenshot shows the whole root window, so the position of our window in it has to
        // be found first. The two checks after this keep the pixel loop inside the picture.
        x.XTranslateCoordinates(m_verbindung->Display(), fenster->Id(), m_verbindung->Wurzel(), 0, 0, &ox, &oy, &kind);
        ASSERT_LE(ox + 160, schirm.Width());
        ASSERT_LE(oy + 100, schirm.Height());
        const auto& s = schirm.Rgba();
        const auto& g = golden.Rgba();
        int anders = 0, andersAlsGolden = 0;
        for (int y = 0; y < 100; ++y) {
            for (int xx = 0; xx < 160; ++xx) {
                // Four bytes per pixel in the order R, G, B, A are packed without alpha into
                // 0xRRGGBB. The background 240, 240, 240 becomes 0xF0F0F0.
                const auto* p = &s[static_cast<std::size_t>(((oy + y) * schirm.Width() + ox + xx) * 4)];
                const std::uint32_t gesehen = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
                const auto* q = &g[static_cast<std::size_t>((y * 160 + xx) * 4)];
                const std::uint32_t soll = std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
                anders += gesehen != (flaeche.Pixel()[static_cast<std::size_t>(y * 160 + xx)] & 0xFFFFFFu);
                andersAlsGolden += gesehen != soll;
            }
        }
        // Two counts tell the causes apart: a difference here points to the transfer, while a
        // difference only from the golden points to the drawing.
        EXPECT_EQ(anders, 0) << "gegen unsere Fläche";
        EXPECT_EQ(andersAlsGolden, 0) << "gegen das Golden";
        bindung.Dispose();
        fenster->Dispose();
        m_verbindung.reset();
    }
}

// Under a German layout a dead acute followed by e composes "é" in the
// input method; the dead key itself gives no text.
TEST_F(X11FensterTest, a_dead_acute_and_e_commit_one_composed_letter_through_the_input_method)
{
    // Switches the layout before connecting, so the connection finds the dead key in the map from
    // the start.
    const std::string layout = "setxkbmap -display " + m_server->display + " de";
    ASSERT_EQ(std::system(layout.c_str()), 0) << layout;
    Verbinde();
    auto fenster = Fenster(200, 150);
    fenster->Zeige();
    Pumpe(200);
    // No window manager gives the window the focus here, so keys go to the window under the
    // pointer.
    Xdotool("mousemove --window " + std::to_string(fenster->Id()) + " 10 10");
    Pumpe();
    m_eingaben.clear();
    Xdotool("key --delay 40 dead_acute e");
    Pumpe();
    std::u16string text;
    for (const auto& e : m_eingaben) {
        if (e.Art == EingabeArt::Text)
            text += static_cast<char16_t>(e.Zeichen);
    }
    // Exactly one character: neither a separate accent nor a plain e may come with it.
    EXPECT_EQ(text, u"\u00e9");
}

// An image cursor reaches the server as its own picture (read back by
// XFixes through python3-xlib); the table of image cursors stays bounded.
TEST_F(X11FensterTest, image_cursors_show_their_pixels_and_the_table_stays_bounded)
{
    Verbinde();
    auto fenster = Fenster(100, 80);
    fenster->Zeige();
    Pumpe(200);
    // Premultiplied: half-transparent red is 0x80800000.
    auto bild = std::make_shared<const Graphics::BitmapSource>(
        3, 2, std::vector<std::uint32_t>{ 0x80800000u, 0xff00ff00u, 0xff0000ffu, 0u, 0xffffffffu, 0x40404040u }, 96.0, 96.0);
    fenster->SetzeCursor(Cursor::AusBild(bild, 2, 1));
    // XFixes returns the cursor shown at the moment, so the pointer has to stand over our window
    // before the script asks.
    Xdotool("mousemove --window " + std::to_string(fenster->Id()) + " 20 20");
    Pumpe();
    const std::string skript = "import Xlib.display\n"
                               "d = Xlib.display.Display()\n"
                               "d.xfixes_query_version()\n"
                               "b = d.xfixes_get_cursor_image(d.screen().root)\n"
                               "print(b.width, b.height, b.xhot, b.yhot, *['%08x' % p for p in b.cursor_image])\n";
    const std::string datei = (std::filesystem::temp_directory_path() / ("zerant-cursor-" + std::to_string(::getpid()) + ".py")).string();
    {
        // The inner block closes the file and writes it out before Python opens it.
        std::ofstream aus(datei);
        aus << skript;
    }
    FILE* rohr = ::popen(("/usr/bin/python3 " + datei).c_str(), "r");
    ASSERT_NE(rohr, nullptr);
    char zeile[512] = {};
    const bool gelesen = std::fgets(zeile, sizeof zeile, rohr) != nullptr;
    ::pclose(rohr);
    std::filesystem::remove(datei);
    ASSERT_TRUE(gelesen);
    // Width and height, then the hot spot 2, 1, then the pixels row by row. The half-transparent
    // values arrive unchanged, so nothing was premultiplied a second time.
    EXPECT_EQ(std::string(zeile), "3 2 2 1 80800000 ff00ff00 ff0000ff 00000000 ffffffff 40404040\n");

    // The same cursor is found again; 40 more images never hold more than 32.
    auto& zeiger = m_verbindung->Zeiger();
    const auto c = Cursor::AusBild(bild, 0, 0);
    const unsigned long h = zeiger.Handle(*c);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(zeiger.Handle(*c), h);
    EXPECT_NE(h, zeiger.Standard(CursorArt::Arrow));
    // Every image has another blue value, 0 to 39, so none can be answered with the entry of an
    // earlier one. The limit is checked after each new entry, not just at the end.
    for (std::uint32_t i = 0; i < 40; ++i) {
        auto b = std::make_shared<const Graphics::BitmapSource>(1, 1, std::vector<std::uint32_t>{ 0xff000000u | i }, 96.0, 96.0);
        EXPECT_NE(zeiger.Handle(*Cursor::AusBild(b, 0, 0)), 0u);
        EXPECT_LE(zeiger.Bilder(), X11Zeiger::kMaxBilder);
    }
    Pumpe();
}
