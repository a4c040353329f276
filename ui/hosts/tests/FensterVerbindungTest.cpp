/*
 * Checks the connection between a content tree and a host window on the headless host, from
 * opening to closing. The tests drive the HeadlessFenster behind the connection and watch the
 * events that come out of the connection. A shared log proves their order as well as their
 * content.
 */
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"

#include "base/Exception.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zerant::UI::Test {
namespace {

TEST(FensterVerbindung, host_reports_become_window_events)
{
    HeadlessHost host;
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 100, 50, { 255, 1, 2, 3 });
    auto v = FensterVerbindung::Oeffne(host, inhalt, { "Post", 300, 200, false });
    auto& f = static_cast<HeadlessFenster&>(*v->Fenster());
    EXPECT_EQ(f.Titel(), "Post");
    EXPECT_FALSE(f.ImTaskleiste());
    EXPECT_EQ(f.Groesse(), (Graphics::Size{ 300, 200 }));

    std::vector<std::string> log;
    v->GroesseGeaendert().Add([&](Graphics::Size s) { log.push_back("groesse " + s.ToString()); });
    v->ZustandGeaendert().Add([&](std::int32_t z) { log.push_back("zustand " + std::to_string(z)); });
    v->AktivGeaendert().Add([&](bool a) { log.push_back(a ? "aktiv" : "inaktiv"); });
    v->LageGeaendert().Add([&](double x, double y) { log.push_back("lage " + std::to_string(int(x)) + "," + std::to_string(int(y))); });
    v->Geschlossen().Add([&] { log.push_back("zu"); });
    f.SetzeGroesse(320, 200);
    // The new scale alone raises none of the logged events, so the log goes straight from the size
    // to the state.
    f.SetSkalierung(2);
    f.SetzeZustand(2);
    f.SetzeZustand(0);
    f.Aktiviere();
    f.Melde(FensterAenderungsArt::Deaktiviert);
    // The NaN position is dropped before it reaches the window: the log holds one position and the
    // host counts one SetzeLage call.
    v->SetzeLage(std::nan(""), 10);
    v->SetzeLage(10, 20);
    EXPECT_EQ(v->Lage()->X, 10);
    EXPECT_EQ(log, (std::vector<std::string>{ "groesse Size { Width = 320, Height = 200 }", "zustand 2", "zustand 0",
                       "aktiv", "inaktiv", "lage 10,20" }));
    EXPECT_EQ(f.Aufrufe().SetzeLage, 1);

    auto zweite = FensterVerbindung::Oeffne(host, NeueFlaeche("b", 0, 0, 1, 1), { "B", 10, 10, true });
    zweite->SetzeBesitzer(v.get());
    EXPECT_EQ(static_cast<HeadlessFenster&>(*zweite->Fenster()).Besitzer(), v->Fenster());

    // A cancelled close request keeps the window open.
    const auto nein = v->SchliessenAngefragt().Add([](SchliessenArgs& a) { a.Cancel = true; });
    EXPECT_FALSE(f.FrageSchliessen());
    v->SchliessenAngefragt().Remove(nein);
    // Clearing the log first shows that closing reports exactly one event.
    log.clear();
    EXPECT_TRUE(f.FrageSchliessen());
    EXPECT_EQ(log, (std::vector<std::string>{ "zu" }));
    EXPECT_TRUE(v->IstGeschlossen());
    EXPECT_TRUE(v->Bindung().Entsorgt());
}

TEST(FensterVerbindung, a_failing_binding_disposes_the_new_host_window)
{
    HeadlessHost host;
    auto inhalt = NeueFlaeche("inhalt", 0, 0, 10, 10);
    auto v = FensterVerbindung::Oeffne(host, inhalt, { "A", 10, 10, true });
    ASSERT_EQ(host.Fenster().size(), 1u);
    // The content already has its window root.
    EXPECT_ANY_THROW(FensterVerbindung::Oeffne(host, inhalt, { "B", 10, 10, true }));
    // The second Oeffne had to create a window before its binding failed; the count of one shows
    // that this window was taken back and the first one stayed.
    EXPECT_EQ(host.Fenster().size(), 1u);
    EXPECT_THROW(FensterVerbindung::Oeffne(host, nullptr, {}), ArgumentNullException);
}

}
}
