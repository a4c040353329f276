#pragma once
// Test-only: the scene program's start-up for the X11 scene tests, a
// one-shot timer, the scene's answer and the fixture that runs a scene on a
// private Xvfb.
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/framework/testing/Szenen.h"
#include "ui/hosts/linux/ZerantApp.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <functional>
#include <string>
#include <memory>
#include <utility>

namespace Zerant::UI::Linux {

// A timer that fires once, after ms, on the current dispatcher.
inline std::unique_ptr<DispatcherTimer> Einmal(std::int64_t ms, std::function<void()> tun)
{
    auto zeitgeber = std::make_unique<DispatcherTimer>(Dispatcher::Aktuell());
    zeitgeber->SetInterval(TimeSpan::FromMilliseconds(ms));
    zeitgeber->Tick().Add([tun = std::move(tun)](DispatcherTimer& t) {
        t.Stop();
        tun();
    });
    zeitgeber->Start();
    return zeitgeber;
}

// The scene's answer and its two timers, which go with the answer while
// their dispatcher still runs.
struct Ablauf {
    std::string antwort;
    std::unique_ptr<DispatcherTimer> pruefung;
    std::unique_ptr<DispatcherTimer> notbremse;
    explicit Ablauf(Zerant::UI::Test::Szene& szene)
    {
        szene.Beendet = [this](const std::string& a) {
            antwort = a;
            pruefung.reset();
            notbremse.reset();
        };
    }
};

// Runs the scene as the scene program does and calls offen once it shows.
class Szenenstart final : public ZerantAnwendung {
public:
    Szenenstart(Zerant::UI::Test::Szene& szene, std::function<void()> offen)
        : m_szene(szene)
        , m_offen(std::move(offen))
    {
    }
    void BeimStart(IZerantHost&) override {}
    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        std::shared_ptr<Window> fenster = m_szene.Hauptfenster();
        Zerant::UI::Test::Szenen::NachErstemLayout(*fenster, [this] {
            m_szene.Gezeigt();
            m_offen();
        });
        return fenster;
    }

private:
    Zerant::UI::Test::Szene& m_szene;
    std::function<void()> m_offen;
};

class X11Szenenfall : public X11Testfall {
protected:
    explicit X11Szenenfall(const char* bildschirm = "800x600x24")
        : X11Testfall(bildschirm, Verbindung::VomTest)
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        m_umgebung.Setze("WAYLAND_DISPLAY", nullptr);
        m_umgebung.Setze("ZERANT_UI_BACKEND", nullptr);
        X11Testfall::SetUp();
    }

    void TearDown() override
    {
        ZerantApp::Beende();
        X11Testfall::TearDown();
    }
};

}
