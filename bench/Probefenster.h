#pragma once
// A window root with its input manager around the content, laid out once:
// the benchmarks' window without a host.

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"

#include <memory>
#include <utility>

namespace Zerant::Bench {

struct Fenster {
    std::shared_ptr<UI::Fensterwurzel> wurzel;
    std::shared_ptr<UI::EingabeVerwaltung> eingabe;

    Fenster(std::shared_ptr<UI::UIElement> inhalt, double breite, double hoehe)
        : wurzel(UI::Neu<UI::Fensterwurzel>(std::move(inhalt)))
        , eingabe(std::make_shared<UI::EingabeVerwaltung>(wurzel))
    {
        UI::LayoutManager::Aktualisiere(wurzel.get(), breite, hoehe);
    }
    ~Fenster()
    {
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
    }
    Fenster(const Fenster&) = delete;
    Fenster& operator=(const Fenster&) = delete;
};

}
