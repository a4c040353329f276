#pragma once
// The element inside a text box's scroll viewer that lays the box's text
// out, draws it with the selection highlight and the composition underline
// and places the caret line, its only child. It reads the box's properties
// and buffer and handles no input. The layout is kept until one of its
// inputs changes, and a change of the text lays out again only the
// paragraphs it touches; the selection shape is kept until the layout or
// the selection ends change. Inside a scroll viewer only the lines near the
// viewport are drawn.

#include "ui/controls/text/Absatzsatz.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextLayout.h"

#include <cstdint>
#include <memory>
#include <utility>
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
    // the first measure or without a font face. One layout of the whole
    // text, put together on demand: queries go through Satz.
    const std::shared_ptr<const Text::TextLayout>& AktuellesLayout();
    const std::shared_ptr<const Text::TextLayout>& Layout() const;
    // The same layout by paragraphs, answering as the whole one does.
    const Absatzsatz* AktuellerSatz();
    const Absatzsatz* Satz() const noexcept { return m_satz.get(); }
    double ZeilenHoehe() const noexcept;
    // The caret line at position i: half a unit left of the layout's caret
    // (not below 0), one unit wide; all zero without a layout.
    Graphics::Rect CaretBei(std::int32_t i) const;
    // The layout line holding position i; -1 without a layout.
    std::int32_t ZeileVon(std::int32_t i) const;
    // Whether the line holding position i runs right to left.
    bool ZeileRechtsNachLinks(std::int32_t i) const;

    // Layout changes of all views so far, each formatting one or more paragraphs.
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
    // The part of the view the scroll viewer shows, widened by a screen
    // above and below; everything outside one.
    std::pair<double, double> Zeichenband(double rand) const;

    TextBoxBase* m_besitzer;
    std::shared_ptr<CaretStrich> m_caret;

    std::unique_ptr<Absatzsatz> m_satz;
    // Counts the satz's changes, so caches see a new layout.
    std::int64_t m_satzStand = 0;
    std::int64_t m_fuerStand = -1;
    std::int64_t m_fuerVersion = -1;
    // The layout for the other width limit of measure and arrange.
    std::unique_ptr<Absatzsatz> m_zweiter;
    std::int64_t m_zweiterStand = -1;
    std::int64_t m_zweiterVersion = -1;
    double m_fuerGrenze;
    std::pair<double, double> m_band{0, 0};

    std::int64_t m_auswahlSatz = -1;
    std::int32_t m_auswahlAnfang = -1;
    std::int32_t m_auswahlEnde = -1;
    std::shared_ptr<const Graphics::PathGeometry> m_auswahl;
    std::vector<Graphics::Rect> m_rechtecke;
    std::vector<Graphics::Rect> m_unterstrich;
};

}
