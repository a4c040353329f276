#pragma once
// The content of a message window: the card, centred at most as large as it
// wants. When the window is larger than the card the card floats, and the
// surface dims the area around it with the theme's dimming brush.

#include "ui/framework/tree/FrameworkElement.h"

#include <memory>

namespace Zerant::UI {

class Dialogkarte;

class Meldungsflaeche : public FrameworkElement {
    ZERANT_TYP(Meldungsflaeche, FrameworkElement)

    // More room than this beyond the card in either direction makes it float.
    static constexpr double kSchwebeRand = 2;

    // ArgumentNullException "karte"; InvalidOperationException when the
    // card has another parent.
    explicit Meldungsflaeche(std::shared_ptr<Dialogkarte> karte);
    ~Meldungsflaeche() override;

    const std::shared_ptr<Dialogkarte>& Karte() const noexcept { return m_karte; }
    bool Schwebt() const noexcept { return m_schwebt; }

protected:
    void NachErzeugung() override;
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;

private:
    std::shared_ptr<Dialogkarte> m_karte;
    bool m_schwebt = false;
};

}
