// The scene program's splitter scene on the headless host: drawn as its
// golden shows, with the splitter in the middle.
#include "ui/framework/testing/Reglerszene.h"

#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/graphics/testing/Golden.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Zerant::UI {
namespace {

TEST(Reglerszene, the_panes_match_the_golden)
{
    // Created first and disposed last: host, scene and windows live in the inner block and are
    // gone before Dispose runs.
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        ::Zerant::UI::Test::Reglerszene szene;
        const std::shared_ptr<Window> haupt = szene.Hauptfenster();
        haupt->Show(host);
        szene.Gezeigt();
        // The condition does the work: it runs queued work until a pass handles none. The limit of
        // 100 passes keeps work that queues itself again from hanging the test.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        ASSERT_EQ(host.Fenster().size(), 1u);
        const std::shared_ptr<HeadlessFenster> fenster = host.Fenster()[0];
        fenster->FordereBildAn();
        fenster->Takt(0);
        ASSERT_NE(fenster->LetzteFlaeche(), nullptr);
        Raster::PruefeGolden(*fenster->LetzteFlaeche(),
            std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/basic/tests/golden/teiler_szene.png");
        const GridSplitter& teiler = *szene.Teiler();
        // Measured 2 units into the splitter, so its left edge stands at 238.
        const double x = teiler.LokalZuWurzel().Transform(2, 0).X;
        EXPECT_EQ(x, 240) << "the splitter between two equal panes";
        haupt->Close();
        // The list of windows is read after the queue is drained, so work queued by Close is done
        // by then.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        EXPECT_TRUE(host.Fenster().empty());
    }
    dispatcher->Dispose();
}

}
}
