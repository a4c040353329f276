#pragma once
// Test-only: the message box scene. A main window over which a YesNoCancel
// box with the question symbol asks, in a long German text, whether to save.

#include "ui/controls/basic/MessageBox.h"
#include "ui/framework/testing/Szenen.h"

#include <optional>

namespace Zerant::UI {
class Meldungsfenster;
}

namespace Zerant::UI::Test {

class Meldungsszene final : public Szene {
public:
    static constexpr const char* kName = "meldung";
    static constexpr const char* kHaupttitel = "Zerant – Szenen";
    static constexpr const char* kTitel = "Änderungen speichern?";
    static const char* const kText;

    std::shared_ptr<Window> Hauptfenster() override;
    void Gezeigt() override;

    // The box while it is open, else none.
    std::shared_ptr<Meldungsfenster> Meldung() const;
    const std::optional<MessageBoxResult>& Ergebnis() const noexcept { return m_ergebnis; }

    static std::string Name(MessageBoxResult ergebnis);

private:
    std::shared_ptr<Window> m_haupt;
    std::optional<MessageBoxResult> m_ergebnis;
};

}
