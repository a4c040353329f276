#pragma once
// The plain-text clipboard of the text controls, reached through the input
// manager of the element's window. Text a user typed may pass through it,
// so every copy made on the way is wiped.

#include "ui/core/Anwendung.h"

#include <cstring>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI {

class IHostAblage;
class UIElement;

// A copy for an interface that takes std::string, wiped before the string
// lets go of it.
struct Wischstring {
    std::string Text;
    Wischstring() = default;
    explicit Wischstring(std::string text) : Text(std::move(text)) {}
    Wischstring(const Wischstring&) = delete;
    Wischstring& operator=(const Wischstring&) = delete;
    ~Wischstring() { explicit_bzero(Text.data(), Text.size()); }
};

class Klartextablage {
public:
    Klartextablage() = delete;

    // The clipboard of the element's window; none outside a window.
    static std::shared_ptr<IHostAblage> Von(const UIElement& element) noexcept;

    // Runs one clipboard call; a failure is offered to Anwendung::MeldeAusnahme
    // and gives false when taken, else it propagates.
    template <typename F>
    static bool Versuche(F&& f)
    {
        try {
            return f();
        } catch (...) {
            if (Anwendung::MeldeAusnahme(std::current_exception()))
                return false;
            throw;
        }
    }

    // Writes the text as plain UTF-8; false without a clipboard, else the
    // host's answer (failures as in Versuche).
    static bool Schreibe(const UIElement& element, std::u16string_view text);
};

}
