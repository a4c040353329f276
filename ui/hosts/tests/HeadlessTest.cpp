/*
 * Exercises the headless host and what is built on it: window reports, clipboard and drags, frame
 * binding, accessibility snapshots, pixel conversion and frame pacing. No real clock or display is
 * involved in the frames; a test passes the time to Takt itself and then reads the shown regions
 * and the surface. Most window tests start from Beobachtet, which records the kinds of change a
 * window reports. Tests clear that record before the step they measure, since preparing steps
 * report changes too.
 */
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"

#include "base/Exception.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/graphics/testing/Golden.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace Zerant::UI::Test {
namespace {

std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/hosts/tests/golden";
}

// A headless window with its host and a record of the changes it reports. The members are
// initialised in declaration order, so the host exists before the window is made from it. The
// handler captures this, so an instance must stay where it was built.
struct Beobachtet {
    HeadlessHost host;
    std::shared_ptr<HeadlessFenster> fenster;
    std::vector<FensterAenderungsArt> arten;

    explicit Beobachtet(FensterOptionen o = { "Post", 200, 100, true })
        : fenster(host.ErzeugeHeadlessFenster(o))
    {
        fenster->Geaendert().Add([this](const FensterAenderung& a) { arten.push_back(a.Art); });
    }
};

TEST(HeadlessHost, start_drains_the_dispatcher_a_bounded_number_of_times)
{
    HeadlessHost host;
    int runden = 0;
    std::function<void()> wieder;
    wieder = [&] {
        ++runden;
        // Each run posts itself again, so the queue never becomes empty and only the host's limit
        // can end the draining.
        Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Normal, wieder);
    };
    bool gestartet = false;
    host.Starte([&] {
        gestartet = true;
        EXPECT_EQ(TrayIcon::Dienst(), host.Taskleiste());
        Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Normal, wieder);
    });
    EXPECT_TRUE(gestartet);
    // The limit is 1000 rounds; without it Starte would not return here.
    EXPECT_EQ(runden, 1000);
    // The dispatcher and the tray service hold only while Starte runs; both are gone from their
    // global places afterwards.
    EXPECT_EQ(Dispatcher::Aktuell(), nullptr);
    EXPECT_NE(TrayIcon::Dienst(), host.Taskleiste());
    EXPECT_THROW(host.Starte(nullptr), ArgumentNullException);
    EXPECT_EQ(host.LeseSystemDarstellung().ToString(),
        "SystemDarstellung { Akzent = Color { A = 255, R = 0, G = 120, B = 212 }, Dunkel = False, HoherKontrast = False, "
        "Systemschrift = Segoe UI, Kontrastfarben = , BewegungReduziert = False }");
}

TEST(HeadlessFenster, states_sizes_insets_and_the_keyboard)
{
    Beobachtet b;
    auto& f = *b.fenster;
    f.SetzeZustand(1);
    f.SetzeZustand(1);
    f.SetzeZustand(7);
    // Only the first call reports: repeating state 1 changes nothing, and 7 is no known state.
    EXPECT_EQ(b.arten, (std::vector<FensterAenderungsArt>{ FensterAenderungsArt::Minimiert }));
    b.arten.clear();
    f.SetzeGroesse(std::nan(""), 50);
    // A NaN width becomes the default 800, not the 200 the window had before.
    EXPECT_EQ(f.Groesse(), (Graphics::Size{ 800, 50 }));
    f.SetzeEinzuege({ 0, 0, 0, 40 }, {});
    b.arten.clear();
    // Shrinking below the insets changes their limited form as well.
    f.SetzeGroesse(800, 30);
    // The bottom inset of 40 no longer fits a height of 30, so its limited value drops and is
    // reported after the size.
    EXPECT_EQ(b.arten, (std::vector<FensterAenderungsArt>{ FensterAenderungsArt::Groesse, FensterAenderungsArt::Einzuege }));
    b.arten.clear();
    f.SetzeGroesse(800, 600);
    f.SetTastaturhoehe(300);
    b.arten.clear();
    const TexteingabeZustand z{ true, true, {}, Tastaturart::Text, Eingabeaktion::Standard, false, false };
    f.SetzeTexteingabe(z);
    // The keyboard height counts as an inset once text input is active, hence a change of insets
    // here and none of the size.
    EXPECT_EQ(b.arten, (std::vector<FensterAenderungsArt>{ FensterAenderungsArt::Einzuege }));
    EXPECT_EQ(f.Tastatureinzuege(), (Fenstereinzuege::Seiten{ 0, 0, 0, 300 }));
    f.SetzeTexteingabe(z);
    // Setting an equal text input state reports nothing.
    EXPECT_EQ(b.arten.size(), 1u);
    f.Verschiebe(std::nan(""), 3);
    f.Verschiebe(std::nan(""), 3);
    EXPECT_EQ(b.arten.back(), FensterAenderungsArt::Lage);
    // One report is from the insets and one from the position: the second NaN position counts as
    // equal to the first, although NaN never equals itself.
    EXPECT_EQ(b.arten.size(), 2u);
}

TEST(HeadlessFenster, clipboard_close_requests_and_drags)
{
    Beobachtet b;
    auto& f = *b.fenster;
    EXPECT_TRUE(f.SchreibeFormate("t", { { "text/html", "<b>1</b>" }, { "text/html", "<b>2</b>" } }));
    // Of two entries with the same format the later one wins.
    EXPECT_EQ(f.LeseFormat("text/html"), "<b>2</b>");
    EXPECT_EQ(f.LeseText(), "t");
    f.SetAblageAbgelehnt(true);
    EXPECT_FALSE(f.SchreibeText("x"));
    // A refused write leaves the former text in place.
    EXPECT_EQ(f.LeseText(), "t");

    asio::io_context io;
    DragDropEffects ergebnis = DragDropEffects::None;
    auto daten = std::make_shared<DataObject>();
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        ergebnis = co_await f.ZieheHinausAsync(daten, DragDropEffects::Copy);
    }, asio::detached);
    // Runs the coroutine up to the point where it waits for the end of the drag. The time limit
    // keeps the test from hanging there.
    io.run_for(std::chrono::milliseconds(10));
    // An io_context that has run out of work stays stopped until it is restarted, and the later
    // runs would then do nothing.
    io.restart();
    EXPECT_EQ(f.Aufrufe().ZieheHinaus, 1);
    EXPECT_EQ(f.ZiehDaten(), daten);
    EXPECT_TRUE(f.BeendeZiehen(DragDropEffects::Copy));
    // BeendeZiehen only supplies the result; the coroutine needs another run to take it up and
    // store it.
    io.run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ergebnis, DragDropEffects::Copy);
    // The drag is already over, so a second end finds nothing to finish.
    EXPECT_FALSE(f.BeendeZiehen(DragDropEffects::Move));

    f.SetZiehenAbgelehnt(true);
    std::string fehler;
    io.restart();
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        try {
            co_await f.ZieheHinausAsync(daten, DragDropEffects::Copy);
        } catch (const InvalidOperationException& e) {
            // The text is kept and compared after the run, because an exception leaving a detached
            // coroutine would come out of io.run instead.
            fehler = e.what();
        }
    }, asio::detached);
    io.run();
    EXPECT_EQ(fehler, HeadlessFenster::kZiehenAbgelehnt);

    // A cancelled close request keeps the window; an unhandled back request closes it.
    const auto token = f.SchliessenAngefragt().Add([](SchliessenArgs& a) { a.Cancel = true; });
    f.ZurueckUnbehandelt();
    EXPECT_FALSE(f.Entsorgt());
    f.SchliessenAngefragt().Remove(token);
    f.ZurueckUnbehandelt();
    EXPECT_TRUE(f.Entsorgt());
    EXPECT_TRUE(b.host.Fenster().empty());
    EXPECT_EQ(b.arten.back(), FensterAenderungsArt::Geschlossen);
    f.FordereBildAn();
    // A closed window ignores a request for a frame.
    EXPECT_FALSE(f.BildGewuenscht());
}

TEST(Fensterbindung, partial_frames_equal_a_full_repaint_and_the_golden)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 160, 100, { 255, 240, 240, 240 });
    auto rot = NeueFlaeche("rot", 10, 10, 40, 30, { 255, 200, 30, 30 });
    auto blau = NeueFlaeche("blau", 80, 50, 50, 30, { 255, 30, 60, 200 });
    inhalt->Fuege(rot);
    inhalt->Fuege(blau);
    Beobachtet b({ "Bild", 160, 100, true });
    Fensterbindung bindung(b.fenster, inhalt);
    EXPECT_EQ(b.fenster->Menue(), nullptr);
    EXPECT_TRUE(b.fenster->Takt(0));
    // The first frame shows the whole window, since nothing has been drawn yet.
    ASSERT_EQ(b.fenster->GezeigteBereiche(), (std::vector<Raster::PixelRechteck>{ { 0, 0, 160, 100 } }));
    // Nothing changed since the last frame, so no frame is presented.
    EXPECT_FALSE(b.fenster->Takt(16));

    b.fenster->VergissBereiche();
    blau->Farbe = { 255, 30, 160, 60 };
    blau->InvalidateVisual();
    EXPECT_TRUE(b.fenster->Takt(32));
    const auto bereiche = b.fenster->GezeigteBereiche();
    ASSERT_EQ(bereiche.size(), 1u);
    // The change and one pixel of margin, nothing more.
    EXPECT_EQ(bereiche[0], (Raster::PixelRechteck{ 79, 49, 52, 32 }));
    const auto teilweise = b.fenster->LetzteFlaeche();

    Beobachtet zweite({ "Voll", 160, 100, true });
    // The first binding must let go of the content before a second one can take it, as a content
    // has only one window root.
    bindung.Dispose();
    Fensterbindung neu(zweite.fenster, inhalt);
    EXPECT_TRUE(zweite.fenster->Takt(0));
    const auto ganz = zweite.fenster->LetzteFlaeche();
    ASSERT_TRUE(teilweise && ganz);
    ASSERT_EQ(teilweise->Pixel().size(), ganz->Pixel().size());
    // Four bytes a pixel are compared; the size check before it keeps memcmp within both buffers.
    // The partly redrawn surface must not differ from the full one by a single byte.
    EXPECT_EQ(std::memcmp(teilweise->Pixel().data(), ganz->Pixel().data(), ganz->Pixel().size() * 4), 0);
    Raster::PruefeGolden(*teilweise, Goldens() / "teilbild.png");
}

TEST(Fensterbindung, scale_hiding_back_requests_and_closing)
{
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 50, { 255, 10, 20, 30 });
    Beobachtet b({ "Bild", 100, 50, true });
    auto& f = *b.fenster;
    // The binding wants shared ownership of the window, which a plain reference cannot give.
    Fensterbindung bindung(f.shared_from_this(), inhalt);
    EXPECT_EQ(bindung.Eingabeverwaltung().Ablage().get(), static_cast<IHostAblage*>(&f));
    EXPECT_EQ(bindung.Eingabeverwaltung().Menueleiste().get(), static_cast<IMenueleiste*>(&f));
    f.Takt(0);
    f.VergissBereiche();
    f.SetSkalierung(2);
    ASSERT_TRUE(f.Takt(16));
    // A new scale makes the whole window dirty: 100 by 50 units at scale 2 are 200 by 100 pixels.
    EXPECT_EQ(f.GezeigteBereiche(), (std::vector<Raster::PixelRechteck>{ { 0, 0, 200, 100 } }));
    EXPECT_EQ(bindung.Wurzel().Skalierung(), 2);

    // Hidden: no frames, the surface released once.
    f.Melde(FensterAenderungsArt::Verborgen);
    EXPECT_EQ(bindung.Darstellung().Flaeche(), nullptr);
    f.Melde(FensterAenderungsArt::Verborgen);
    bindung.FordereBildAn();
    // A request made while hidden does not reach the window; becoming visible asks for the frame
    // by itself.
    EXPECT_FALSE(f.BildGewuenscht());
    f.Melde(FensterAenderungsArt::Sichtbar);
    EXPECT_TRUE(f.BildGewuenscht());

    // Blocked input never reaches the tree; an unhandled back request closes.
    int geschlossen = 0;
    bindung.Geschlossen().Add([&] { ++geschlossen; });
    EingabeEreignis zurueck;
    zurueck.Art = EingabeArt::Zurueck;
    f.SetGesperrt(true);
    f.SendeEingabe(zurueck);
    // The back request is lost while the window is locked, and the same event closes it once the
    // lock is gone.
    EXPECT_FALSE(f.Entsorgt());
    f.SetGesperrt(false);
    f.SendeEingabe(zurueck);
    EXPECT_TRUE(f.Entsorgt());
    EXPECT_EQ(geschlossen, 1);
    EXPECT_TRUE(bindung.Entsorgt());
    // Closing also detaches the content from its root, so it could be bound again.
    EXPECT_EQ(inhalt->VisualParent(), nullptr);
}

TEST(Fensterbindung, the_accessibility_tree_rebuilds_once_per_burst_of_changes)
{
    using namespace Hosts::Barriere;
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 50, { 255, 10, 20, 30 });
    inhalt->Automation().SetRolle(AutomationRolle::Gruppe);
    Beobachtet b({ "Baum", 100, 50, true });
    auto& f = *b.fenster;
    // The count is global to the process, so the test compares with its value at the start and not
    // with zero.
    const std::int32_t aktiveVorher = AutomationBeobachtung::Aktive();
    std::int32_t angefordert = 0;
    {
        // The inner block ends the binding while the window lives on, so that the checks after it
        // can see what the binding gave back.
        Fensterbindung bindung(f.shared_from_this(), inhalt);
        const auto baum = bindung.Barriere();
        ASSERT_EQ(f.Barriere(), baum);
        baum->AktualisierungAngefordert().Add([&] { ++angefordert; });
        f.Takt(0);

        // Off: frames and automation changes build nothing.
        inhalt->Automation().SetName("Aus");
        f.Takt(16);
        EXPECT_EQ(baum->Stand(), nullptr);
        EXPECT_EQ(angefordert, 0);

        baum->Aktiviere();
        EXPECT_EQ(AutomationBeobachtung::Aktive(), aktiveVorher + 1);
        ASSERT_NE(baum->Stand(), nullptr) << "a snapshot exists once switched on";
        // Switching on builds the first snapshot at once, without waiting for a frame.
        EXPECT_EQ(baum->Stand()->Nummer(), 1);
        EXPECT_TRUE(f.Barriereprotokoll().empty()) << "a first snapshot brings no events";
        const auto id = static_cast<std::int32_t>(inhalt->Peer()->Id());
        EXPECT_EQ(baum->Stand()->Wurzel().Kinder, std::vector<std::int32_t>{ id });

        // Two changes before the next frame: one request, one rebuild, one event.
        inhalt->Automation().SetName("Eins");
        inhalt->Automation().SetName("Zwei");
        // The second change finds a request already pending and adds none.
        EXPECT_EQ(angefordert, 1);
        ASSERT_TRUE(f.Takt(32));
        EXPECT_EQ(baum->Stand()->Nummer(), 2);
        const BarriereEreignis name{ BarriereEreignisArt::EigenschaftGeaendert, id, BarriereEigenschaft::Name,
            std::nullopt, AutomationLiveSetting::Off };
        // The rebuild compares snapshots and not single changes, so the two new names end in one
        // event for the element.
        EXPECT_EQ(f.Barriereprotokoll(), std::vector<BarriereEreignis>{ name });

        // A frame that presents nothing leaves a clean snapshot alone.
        f.Takt(48);
        EXPECT_EQ(baum->Stand()->Nummer(), 2);

        // A presented frame rebuilds by itself; an unchanged tree tells nothing.
        inhalt->InvalidateVisual();
        f.Takt(64);
        EXPECT_EQ(baum->Stand()->Nummer(), 3);
        EXPECT_EQ(f.Barriereprotokoll().size(), 1u);
    }
    EXPECT_EQ(f.Barriere(), nullptr) << "the binding takes its tree back";
    EXPECT_EQ(AutomationBeobachtung::Aktive(), aktiveVorher) << "and switches it off";
}

TEST(Darstellung, pixel_sizes_rectangles_and_an_unusable_host_size)
{
    // The width stops at 65536 and the height is cut much further, to 2025, so the two sides are
    // not limited independently.
    EXPECT_EQ(Darstellung::Pixelmass(70000, 70000), (std::array<std::int32_t, 2>{ 65536, 2025 }));
    // Halves round to the even number: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Darstellung::Pixelmass(2.5, 3.5), (std::array<std::int32_t, 2>{ 2, 4 }));
    // At scale 2 the rectangle covers 3 to 9 and 4 to 12; the margin of one pixel widens it to 2
    // to 10 and 3 to 13.
    EXPECT_EQ(Darstellung::InPixel({ 1.5, 2, 3, 4 }, 2), (Raster::PixelRechteck{ 2, 3, 8, 10 }));
    // An empty rectangle stays empty and does not grow by the margin.
    EXPECT_TRUE(Darstellung::InPixel({ 1, 1, 0, 4 }, 2).IstLeer());
    // A value that is not finite yields a huge rectangle, so too much is redrawn and not too
    // little.
    EXPECT_EQ(Darstellung::InPixel({ std::nan(""), 1, 1, 1 }, 1), (Raster::PixelRechteck{ -1048576, -1048576, 2097152, 2097152 }));

    auto inhalt = NeueFlaeche("inhalt", 0, 0, 10, 10, { 255, 1, 2, 3 });
    auto wurzel = Neu<Fensterwurzel>(inhalt);
    Darstellung d(wurzel);
    // An unusable size draws nothing, yet a surface of width 0 exists and callers need not expect
    // null.
    EXPECT_TRUE(d.Zeichne(std::nan(""), 10, 1).empty());
    ASSERT_NE(d.Flaeche(), nullptr);
    EXPECT_EQ(d.Flaeche()->Breite(), 0);
    wurzel->LoeseInhalt();
    EXPECT_THROW(Darstellung(nullptr), ArgumentNullException);
}

// Its arrange always asks for a new measure: the layout never settles.
class Unruhig : public Flaeche {
    ZERANT_TYP(Unruhig, Flaeche)

public:
    Unruhig() = default;
    bool unruhig = true;

protected:
    Graphics::Size ArrangeOverride(double width, double height) override
    {
        // Invalidating the measure from within the arrange makes the layout dirty again just as it
        // finishes. Clearing the flag lets it settle later in the test.
        if (unruhig)
            InvalidateMeasure();
        return Flaeche::ArrangeOverride(width, height);
    }
};

TEST(Fensterbindung, layout_that_never_settles_is_reported_once_and_holds_frames_back)
{
    std::vector<std::string> meldungen;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            // Rethrowing is the way to read the message out of an exception_ptr.
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& x) {
            meldungen.push_back(x.what());
        }
    });
    auto inhalt = Neu<Unruhig>();
    inhalt->Inhalt = { 50, 50 };
    Beobachtet b({ "Unruhig", 50, 50, true });
    auto& f = *b.fenster;
    Fensterbindung bindung(f.shared_from_this(), inhalt);
    // The loop ends as soon as a tick presents nothing; the limit of four keeps a failing binding
    // from running on.
    for (int i = 0; i < 4 && f.Takt(i * 16); ++i) {
    }
    EXPECT_TRUE(bindung.Angehalten());
    EXPECT_FALSE(f.BildGewuenscht());
    EXPECT_EQ(meldungen, (std::vector<std::string>{ Fensterbindung::kLayoutMeldung }));
    // Input that marks the layout dirty asks for a frame all the same.
    f.SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, ZeigerTasten::Keine,
        ZeigerTasten::Keine, ModifierKeys::None, 100, 5, 5, 0));
    EXPECT_TRUE(f.BildGewuenscht());
    EXPECT_FALSE(bindung.Angehalten());
    f.Takt(200);
    f.Takt(216);
    // The layout has not settled in between, so giving up a second time adds no report.
    EXPECT_EQ(meldungen.size(), 1u);
    // Settled once, a new stretch is reported again.
    inhalt->unruhig = false;
    bindung.FordereBildAn();
    f.Takt(300);
    inhalt->unruhig = true;
    inhalt->InvalidateMeasure();
    for (int i = 0; i < 4 && f.Takt(400 + i * 16); ++i) {
    }
    EXPECT_EQ(meldungen.size(), 2u);
    // The event belongs to the whole application and the handler refers to a local list, so it
    // must go before the test returns.
    Anwendung::UnhandledException().Remove(token);
}

TEST(Taktplan, at_most_one_frame_per_16_ms)
{
    // 10 of the 16 ms have passed, which leaves 6.
    EXPECT_EQ(Taktplan::Wartezeit(100, 90), 6);
    EXPECT_EQ(Taktplan::Wartezeit(100, 50), 0);
    // A last frame that lies in the future would give 36; the wait is limited to one full
    // interval.
    EXPECT_EQ(Taktplan::Wartezeit(100, 120), 16);
    // Without an earlier frame there is nothing to wait for.
    EXPECT_EQ(Taktplan::Wartezeit(100, Taktplan::kKeinBild), 0);
}

}
}
