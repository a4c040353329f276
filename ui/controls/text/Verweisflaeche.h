#pragma once
// The area of one hyperlink in a TextBlock: a focusable child element over
// the link's text, with its hit and underline rectangles per line, the
// pressed and hover state, Enter and the invoke action, the tool tip and
// the focus rectangle after keyboard navigation. The block reuses areas
// across layout passes, so focus and pointer capture survive a re-layout.

#include "ui/controls/text/TextBlock.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class TextBlock::Verweisflaeche final : public FrameworkElement {
    ZERANT_TYP(Verweisflaeche, FrameworkElement)

    Verweisflaeche();
    ~Verweisflaeche() override;

    // The theme's link colours, focus ring brush and focus ring thickness.
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& VerweisPinsel();
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& VerweisUeberPinsel();
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& VerweisGedruecktPinsel();
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& TextAusPinsel();
    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& FokusPinsel();
    static const RessourcenSchluessel<double>& FokusDicke();

    TextBlock* Besitzer() const noexcept { return m_besitzer; }
    const std::shared_ptr<Hyperlink>& Verweis() const noexcept { return m_verweis; }
    // The link's range in the block's displayed text.
    std::int32_t Anfang() const noexcept { return m_anfang; }
    std::int32_t Ende() const noexcept { return m_ende; }
    // In the block's coordinates.
    const std::vector<Graphics::Rect>& Treffer() const noexcept { return m_treffer; }
    const std::vector<Graphics::Rect>& Unterstriche() const noexcept { return m_unterstriche; }
    const Graphics::Rect& Grenzen() const noexcept { return m_grenzen; }
    bool FokusrahmenSichtbar() const noexcept { return m_fokusrahmen; }

    // Activates the link while the area is alive: the link still sits in
    // its block and the block is still the area's parent.
    void Loese();

protected:
    bool IsEnabledCore() const override;
    bool HitTestCore(double x, double y) override;
    void OnRender(Graphics::DrawingContext& kontext) override;

private:
    friend class TextBlock;

    static void Registriere();
    bool Trifft(Graphics::Point blockPunkt) const noexcept;
    void SetzeGedrueckt(bool wert);
    void SetzeFokusrahmen(bool wert);
    void Rechne(const Text::TextLayout& layout, double breite, double hoehe, std::vector<Graphics::Rect>& auswahl);
    void Auffrischen();
    // Clears the link's flags and a held capture; the area leaves.
    void Aufraeumen();

    TextBlock* m_besitzer = nullptr;
    std::shared_ptr<Hyperlink> m_verweis;
    std::int32_t m_anfang = 0;
    std::int32_t m_ende = 0;
    std::uint32_t m_generation = 0;
    std::vector<Graphics::Rect> m_treffer;
    std::vector<Graphics::Rect> m_unterstriche;
    Graphics::Rect m_grenzen{};
    Objekt m_toolTip;
    bool m_fokusrahmen = false;
    bool m_gefangen = false;
    std::uint32_t m_zeiger = 0;
};

}
