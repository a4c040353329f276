#pragma once
// Test-only: one element shown in a window of ours on the private Xvfb,
// the loop turned by the test, the window torn down after it.

#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace Zerant::UI::Linux {

class X11Fensterfall : public X11Testfall {
protected:
    using X11Testfall::X11Testfall;

    void TearDown() override
    {
        if (m_bindung)
            m_bindung->Dispose();
        if (m_fenster)
            m_fenster->Dispose();
        X11Testfall::TearDown();
    }

    void Zeige(const std::shared_ptr<UIElement>& inhalt, const char* titel, std::int32_t breite, std::int32_t hoehe)
    {
        FensterOptionen o;
        o.Titel = titel;
        o.Breite = breite;
        o.Hoehe = hoehe;
        m_fenster = m_verbindung->ErzeugeFenster(o);
        m_bindung = std::make_unique<Fensterbindung>(m_fenster, inhalt);
        m_fenster->Zeige();
        Pumpe(300);
    }

    void Pumpe(int millisekunden = 100) { X11Pumpe(*m_verbindung, millisekunden); }

    // xdotool runs to its end, then the loop takes what it sent.
    void Xdotool(const std::string& argumente, int danach = 200)
    {
        const std::string befehl = "xdotool " + argumente;
        EXPECT_EQ(std::system(befehl.c_str()), 0) << befehl;
        Pumpe(danach);
    }

    std::string Id() const { return std::to_string(m_fenster->Id()); }

    std::shared_ptr<X11Fenster> m_fenster;
    std::unique_ptr<Fensterbindung> m_bindung;
};

}
