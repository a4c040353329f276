#pragma once
// Test-only: the ribbon scene. The mail client's ribbon alone in a main
// window of a given width (its groups fitted to it), once with the key
// tips of its tabs shown.

#include "ui/framework/testing/Szenen.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {
class Ribbon;
}

namespace Zerant::UI::Test {

struct Mailband;

class Bandszene final : public Szene {
public:
    static constexpr const char* kName = "band";
    static constexpr const char* kTitel = "Zerant – Menüband";
    static constexpr std::int32_t kHoehe = 160;

    explicit Bandszene(std::int32_t breite = 1600, bool keyTips = false);
    ~Bandszene() override;

    std::shared_ptr<Window> Hauptfenster() override;
    void Gezeigt() override;

    const std::shared_ptr<Window>& Fenster() const noexcept { return m_haupt; }
    Ribbon& Band() const noexcept;

private:
    std::int32_t m_breite;
    bool m_keyTips;
    std::unique_ptr<Mailband> m_band;
    std::shared_ptr<Window> m_haupt;
};

}
