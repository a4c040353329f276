// Test-only: shows one named scene on the host the start-up picks
// (ZERANT_UI_HOST=headless, else the display). "--liste" names the scenes;
// without a name the first one runs. The scene's answer is printed when the
// user gives it, and the program ends with its main window.
#include "ui/framework/testing/Szenen.h"
#include "ui/hosts/linux/ZerantApp.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

using namespace Zerant::UI;

namespace {

class Szenenanwendung final : public ZerantAnwendung {
public:
    explicit Szenenanwendung(std::unique_ptr<Test::Szene> szene)
        : m_szene(std::move(szene))
    {
        m_szene->Beendet = [](const std::string& antwort) { std::cout << antwort << std::endl; };
    }

    void BeimStart(IZerantHost&) override {}

    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        std::shared_ptr<Window> fenster = m_szene->Hauptfenster();
        Test::Szenen::NachErstemLayout(*fenster, [this] { m_szene->Gezeigt(); });
        return fenster;
    }

private:
    std::unique_ptr<Test::Szene> m_szene;
};

}

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : std::string(Test::Szenen::Namen().front());
    if (name == "--liste") {
        for (std::string_view n : Test::Szenen::Namen())
            std::cout << n << '\n';
        return 0;
    }
    std::unique_ptr<Test::Szene> szene = Test::Szenen::Erzeuge(name);
    if (!szene) {
        std::cerr << "Unbekannte Szene „" << name << "“; --liste nennt die Szenen.\n";
        return 2;
    }
    try {
        return ZerantApp::Starte(std::make_shared<Szenenanwendung>(std::move(szene)), Hostwahl::Aktuell());
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
