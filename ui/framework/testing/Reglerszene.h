#pragma once
// Test-only: the splitter scene. Two panes divided by a grid splitter: on
// the left a switch off and one on and a chip group, on the right a
// segmented control with the middle segment selected. Icons only, so the
// shot needs no fonts.

#include "ui/framework/testing/Szenen.h"

namespace Zerant::UI {
class GridSplitter;
}

namespace Zerant::UI::Test {

class Reglerszene final : public Szene {
public:
    static constexpr const char* kName = "teiler";

    std::shared_ptr<Window> Hauptfenster() override;
    void Gezeigt() override {}
    const std::shared_ptr<GridSplitter>& Teiler() const noexcept { return m_teiler; }

private:
    std::shared_ptr<Window> m_haupt;
    std::shared_ptr<GridSplitter> m_teiler;
};

}
