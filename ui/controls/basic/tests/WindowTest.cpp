#include "ui/controls/basic/Window.h"

#include "base/Exception.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

TEST(Window, show_opens_a_host_window_with_its_title_and_wished_size)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    HeadlessHost host;

    // Unset sides and the taskbar flag keep their defaults.
    auto standard = Neu<Window>();
    EXPECT_EQ(standard->Wunschgroesse(), (Graphics::Size{ 800, 600 }));
    EXPECT_TRUE(standard->ShowInTaskbar());

    auto w = Neu<Window>();
    w->SetTitle("Posteingang");
    w->SetWidth(640);
    w->SetShowInTaskbar(false);
    w->Show(host);
    ASSERT_EQ(host.Fenster().size(), 1u);
    const std::shared_ptr<HeadlessFenster> f = host.Fenster()[0];
    EXPECT_EQ(f->Titel(), "Posteingang");
    EXPECT_EQ(f->Groesse(), (Graphics::Size{ 640, 600 }));
    EXPECT_FALSE(f->ImTaskleiste());
    EXPECT_TRUE(f->Gezeigt());
    ASSERT_NE(w->Verbindung(), nullptr);
    EXPECT_EQ(w->Verbindung()->Fenster(), f);

    // Shown again: the same host window, only activated.
    w->Show(host);
    EXPECT_EQ(host.Fenster().size(), 1u);
    EXPECT_TRUE(f->Aktiv());

    EXPECT_TRUE(f->FrageSchliessen());
    EXPECT_TRUE(w->IstGeschlossen());
    EXPECT_TRUE(host.Fenster().empty());
    EXPECT_THROW(w->Show(host), InvalidOperationException);

    // The connection goes on the next turn, and with it the binding's hold
    // on the window.
    dispatcher->Abarbeiten();
    EXPECT_EQ(w->Verbindung(), nullptr);
    const std::weak_ptr<Window> schwach = w;
    w.reset();
    EXPECT_TRUE(schwach.expired());
    dispatcher->Dispose();
}

TEST(Window, a_cancelled_close_keeps_the_window_shown)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    HeadlessHost host;
    auto w = Neu<Window>();
    w->Show(host);
    const auto nein = w->Verbindung()->SchliessenAngefragt().Add([](SchliessenArgs& a) { a.Cancel = true; });
    EXPECT_FALSE(host.Fenster()[0]->FrageSchliessen());
    EXPECT_FALSE(w->IstGeschlossen());
    w->Verbindung()->SchliessenAngefragt().Remove(nein);
    EXPECT_TRUE(host.Fenster()[0]->FrageSchliessen());
    dispatcher->Abarbeiten();
    dispatcher->Dispose();
}

}
}
