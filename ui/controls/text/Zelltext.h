#pragma once
// A light single-line text for cells made by the hundred and updated often
// (calendar days, date and time segments). It keeps its characters in its own
// buffer, does nothing when they did not change, and draws simple
// left-to-right text straight from the face's character map and advances;
// anything else goes through the paragraph formatter. Text that does not fit
// ends in an ellipsis.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/text/layout/TextFormatierer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

namespace Text {
class Schriftbibliothek;
}

class Zelltext : public FrameworkElement {
    ZERANT_TYP(Zelltext, FrameworkElement)

    static constexpr std::size_t kGroessteLaenge = 4096;

    Zelltext();

    // Left, centre, right, start or end; a change only repaints.
    static const ZerantProperty<Text::TextAusrichtung>& TextAlignmentProperty();
    Text::TextAusrichtung TextAlignment() const { return GetValue(TextAlignmentProperty()); }
    void SetTextAlignment(Text::TextAusrichtung value) { SetValue(TextAlignmentProperty(), value); }

    // Owner thread. Line breaks and tabs become spaces; beyond 4096 units
    // the text is cut, never inside a surrogate pair.
    void SetzeText(const char16_t* zeichen, std::size_t anzahl);
    void SetzeText(std::u16string_view text) { SetzeText(text.data(), text.size()); }
    // UTF-8, built on first request after a change.
    const std::string& Text() const;
    std::u16string_view Zeichen() const noexcept { return {m_zeichen.data(), m_anzahl}; }

    // What the last preparation chose, for tests and the benchmark.
    bool Schnellweg() const noexcept { return m_schnell; }
    bool Gekuerzt() const noexcept { return m_gekuerzt; }
    // Characters kept before the ellipsis on the fast path.
    std::size_t Behalten() const noexcept { return m_behalten; }
    double NatuerlicheBreite() const noexcept { return m_natuerlich; }
    std::int32_t Version() const noexcept { return m_version; }

    // Characters the fast path draws: printable Latin, general punctuation
    // and currency signs.
    static bool IstEinfach(char16_t zeichen) noexcept;

    // The fast path's shaping: one glyph per character from the character
    // map, placed at the running sum of advances. False as soon as a
    // character is not simple or has no glyph. `positionen` must hold as
    // many entries as `glyphen`; the sum of advances goes to `gesamt`, the
    // width without trailing spaces to `natuerlich`.
    static bool FormeEinfach(const Text::Schrift& schrift, std::u16string_view text, double groesse,
        std::span<std::int32_t> glyphen, std::span<Graphics::Point> positionen, double& gesamt,
        double& natuerlich) noexcept;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool BleibtUngespiegelt() const override { return true; }
    void SchreibrichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu) override;

private:
    bool Bereite();
    bool BereiteSchnell();
    void Kuerze(double breite);
    void Leere();
    Text::TextFormatierer Formatierer() const;

    std::vector<char16_t> m_zeichen;
    std::size_t m_anzahl = 0;
    mutable std::optional<std::string> m_text;

    std::int32_t m_version = 0;
    std::int32_t m_bereitetFuer = -1;
    std::shared_ptr<const Text::Schrift> m_schrift;
    double m_groesse = 0;
    std::shared_ptr<Text::Schriftbibliothek> m_bibliothek;

    bool m_schnell = false;
    std::vector<std::int32_t> m_glyphen;
    std::vector<Graphics::Point> m_positionen;
    std::shared_ptr<Graphics::GlyphRun> m_lauf;
    double m_gesamt = 0;
    double m_natuerlich = 0;
    double m_grundlinie = 0;
    double m_zeilenhoehe = 0;

    std::shared_ptr<const Text::TextLayout> m_layout;
    std::shared_ptr<const Text::TextLayout> m_kurzLayout;
    std::shared_ptr<const Text::TextLayout> m_ellipse;
    // One reusable run per glyph run of the ellipsis's first line.
    std::vector<std::shared_ptr<Graphics::GlyphRun>> m_ellipsenLaeufe;

    bool m_gekuerzt = false;
    std::size_t m_behalten = 0;
    double m_behalteneBreite = 0;
    double m_letzteBreite;
};

}
