#pragma once
// The element inside a text box's scroll viewer that lays the box's text
// out, draws it with the selection highlight and the composition underline
// and places the caret line, its only child. It reads the box's properties
// and buffer and handles no input. The layout is kept until one of its
// inputs changes; the selection shape until the layout or the selection
// ends change.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI::Graphics {
class Brush;
class PathGeometry;
}

namespace Zerant::UI {

class TextBoxBase;

class TextAnsicht : public FrameworkElement {
    ZERANT_TYP(TextAnsicht, FrameworkElement)

    // Fills its whole arranged size in its brush; never hit by pointers.
    class CaretStrich : public FrameworkElement {
        ZERANT_TYP(CaretStrich, FrameworkElement)
        CaretStrich() = default;

        const std::shared_ptr<const Graphics::Brush>& Pinsel() const noexcept { return m_pinsel; }
        void SetPinsel(std::shared_ptr<const Graphics::Brush> pinsel);

    protected:
        void OnRender(Graphics::DrawingContext& kontext) override;
        bool HitTestCore(double, double) override { return false; }

    private:
        std::shared_ptr<const Graphics::Brush> m_pinsel;
    };

    explicit TextAnsicht(TextBoxBase* besitzer);
    ~TextAnsicht() override;

    TextBoxBase* Besitzer() const noexcept { return m_besitzer; }
    // The box lets go of its view when it goes first.
    void Trenne() noexcept { m_besitzer = nullptr; }
    CaretStrich& Caret() const noexcept { return *m_caret; }

    // The layout brought up to date for the last width limit; none before
    // the first measure or without a font face.
    const std::shared_ptr<const Text::TextLayout>& AktuellesLayout();
    const std::shared_ptr<const Text::TextLayout>& Layout() const noexcept { return m_layout; }
    double ZeilenHoehe() const noexcept;
    // The caret line at position i: half a unit left of the layout's caret
    // (not below 0), one unit wide; all zero without a layout.
    Graphics::Rect CaretBei(std::int32_t i) const;
    // The layout line holding position i; -1 without a layout.
    std::int32_t ZeileVon(std::int32_t i) const;
    // Whether the line holding position i runs right to left.
    bool ZeileRechtsNachLinks(std::int32_t i) const;

    // Formatter calls of all views so far.
    static std::int64_t Formatierungen() noexcept { return s_formatierungen; }

protected:
    void NachErzeugung() override;
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool BleibtUngespiegelt() const override { return true; }
    void SchreibrichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu) override;

private:
    static inline std::int64_t s_formatierungen = 0;

    void Setze(double grenze);
    bool LinksAusgerichtet() const;
    void BaueAuswahl(std::int32_t anfang, std::int32_t ende);

    TextBoxBase* m_besitzer;
    std::shared_ptr<CaretStrich> m_caret;

    std::shared_ptr<const Text::TextLayout> m_layout;
    std::int64_t m_fuerStand = -1;
    std::shared_ptr<const Text::Schrift> m_fuerSchrift;
    double m_fuerGroesse = 0;
    double m_fuerGrenze;
    Text::TextAusrichtung m_fuerAusrichtung = Text::TextAusrichtung::Anfang;
    bool m_fuerRtl = false;

    const Text::TextLayout* m_auswahlLayout = nullptr;
    std::int32_t m_auswahlAnfang = -1;
    std::int32_t m_auswahlEnde = -1;
    std::shared_ptr<const Graphics::PathGeometry> m_auswahl;
    std::vector<Graphics::Rect> m_rechtecke;
    std::vector<Graphics::Rect> m_unterstrich;
};

}
