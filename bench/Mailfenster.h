#pragma once
// The mail client's main window over the sample mailbox on the headless
// host, shown at the size it opens with and past its first frame.

#include "app/Hauptfenster.h"
#include "mailmodel/Beispielpostfach.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/Headless.h"

#include <cstdint>
#include <memory>

namespace Zerant::Bench {

struct Mailfenster {
    UI::HeadlessHost host;
    std::shared_ptr<Mail::Client::Hauptfenster> f;
    std::shared_ptr<UI::HeadlessFenster> fenster;
    std::int64_t jetzt = 0;

    explicit Mailfenster(UI::Dispatcher& dispatcher)
        : m_dispatcher(dispatcher)
    {
        f = UI::Neu<Mail::Client::Hauptfenster>(Mail::Modell::Beispielpostfach::Erzeuge(DateTime::Now()),
            host.LeseSystemDarstellung(), nullptr, nullptr, nullptr);
        f->Show(host);
        fenster = host.Fenster().front();
        Takt(16);
    }
    ~Mailfenster()
    {
        f->Close();
        Arbeite();
    }
    Mailfenster(const Mailfenster&) = delete;
    Mailfenster& operator=(const Mailfenster&) = delete;

    // The queued work, then a presented frame later by the given time.
    void Takt(std::int64_t ms)
    {
        Arbeite();
        fenster->FordereBildAn();
        fenster->Takt(jetzt += ms);
    }
    void Arbeite()
    {
        for (int i = 0; i < 200 && m_dispatcher.Abarbeiten() > 0; ++i) {
        }
    }

private:
    UI::Dispatcher& m_dispatcher;
};

}
