#pragma once
// What the tests of composing, accounts and auto-archive share: a dispatcher
// with a headless host, turns until a condition holds, a writable data file
// as an account, and answers to the message boxes a window asks.

#include "base/Exception.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/Konto.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/tests/Stummserver.h"
#include "testsupport/Umgebung.h"
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/testing/Meldungsvorlage.h"
#include "ui/hosts/Headless.h"

#include <asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace Zerant::Mail::Client::Test {

using Modell::Test::Stummserver;

class Umgebung : public ::testing::Test {
protected:
    void SetUp() override { UI::Test::Meldungsvorlage::Registriere(); }
    void TearDown() override
    {
        for (const auto& f : m_gezeigt)
            if (f->IstGezeigt())
                f->Close();
        Runden();
        // Flows the close cancelled end on later turns (a network wait answers
        // from its own thread); the windows go once they have.
        std::vector<std::weak_ptr<UI::Window>> weg(m_gezeigt.begin(), m_gezeigt.end());
        m_gezeigt.clear();
        Bis([&] { return std::all_of(weg.begin(), weg.end(), [](const auto& w) { return w.expired(); }); });
        // A cancelled listener's wait also ends from another thread, and its
        // coroutine is freed only on the turn that resumes it: turn until a
        // second has passed without work.
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto zuletzt = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < ende
            && std::chrono::steady_clock::now() - zuletzt < std::chrono::seconds(1)) {
            if (m_dispatcher->Abarbeiten() > 0)
                zuletzt = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_dispatcher->Dispose();
    }

    // Runs posted work until none is left.
    void Runden()
    {
        for (int i = 0; i < 200 && m_dispatcher->Abarbeiten() > 0; ++i) {
        }
    }
    // Turns until the condition holds, at most ten seconds; whether it held.
    bool Bis(const std::function<bool()>& bedingung, std::chrono::milliseconds hoechstens = std::chrono::seconds(10))
    {
        const auto ende = std::chrono::steady_clock::now() + hoechstens;
        while (!bedingung()) {
            if (std::chrono::steady_clock::now() > ende)
                return false;
            m_dispatcher->Abarbeiten();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void Zeige(const std::shared_ptr<UI::Window>& fenster)
    {
        fenster->Show(m_host);
        m_gezeigt.push_back(fenster);
        Runden();
    }
    // Starts the flow on the dispatcher and keeps its result.
    template <typename T>
    void Starte(asio::awaitable<T> ablauf, std::optional<T>& ergebnis)
    {
        asio::co_spawn(UI::DispatcherExecutor(*m_dispatcher), std::move(ablauf),
            [&ergebnis](std::exception_ptr fehler, T wert) {
                if (fehler)
                    std::rethrow_exception(fehler);
                ergebnis = std::move(wert);
            });
        Runden();
    }
    // The message box the window shows now, or none.
    static std::shared_ptr<UI::Meldungsfenster> Frage(const UI::Window& besitzer)
    {
        for (const auto& w : besitzer.OwnedWindows())
            if (auto box = std::dynamic_pointer_cast<UI::Meldungsfenster>(w); box && box->IstGezeigt())
                return box;
        return nullptr;
    }
    void Antworte(const UI::Window& besitzer, UI::MessageBoxResult antwort)
    {
        const auto box = Frage(besitzer);
        ASSERT_TRUE(box) << "keine Frage offen";
        box->Waehle(antwort);
        Runden();
    }
    // A writable data file in the test's folder as an account.
    std::shared_ptr<Modell::Konto> Datendatei(const std::string& name = "konto.pst")
    {
        return Modell::ImapKonto::Oeffne(m_ordner.Pfad() / name, "anna@example.org");
    }

    // A data file of its own (no IMAP account over it), as Datei › Öffnen opens one.
    std::shared_ptr<Modell::Konto> PstDatei(const std::string& name)
    {
        Datendatei(name)->Schliesse();
        return Modell::PstAblage::Oeffne(m_ordner.Pfad() / name, false);
    }

    std::shared_ptr<UI::Dispatcher> m_dispatcher = UI::Dispatcher::Erzeuge();
    UI::HeadlessHost m_host;
    Zerant::Test::TempOrdner m_ordner { "zerant-senden" };
    std::vector<std::shared_ptr<UI::Window>> m_gezeigt;
};

}
