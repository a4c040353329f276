#pragma once
// Test-only: the scenes of the scene program, one named scene per control.
// A scene builds a main window, which the start-up shows on whatever host
// it picked, and once it is shown opens what the scene is about over it.
// Goldens and display tests show the same scenes a person can look at.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {
class Window;
}

namespace Zerant::UI::Test {

class Szene {
public:
    virtual ~Szene() = default;

    // The main window, built, not shown.
    virtual std::shared_ptr<Window> Hauptfenster() = 0;
    // Called once the shown main window had its first layout.
    virtual void Gezeigt() = 0;

    // Once the scene's question was answered: the answer's name. The scene
    // then closes its main window, which ends the program.
    std::function<void(const std::string&)> Beendet;
};

class Szenen {
public:
    Szenen() = delete;

    // In the order the program lists them; the first is the default.
    static std::vector<std::string_view> Namen();
    // None for an unknown name.
    static std::unique_ptr<Szene> Erzeuge(std::string_view name);

    // Calls gezeigt once the window's content is in its shown tree, after
    // that layout pass: a host lays a window out only once it is mapped,
    // and before that no template part exists and focus cannot land.
    static void NachErstemLayout(Window& fenster, std::function<void()> gezeigt);
};

}
