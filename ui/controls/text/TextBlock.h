#pragma once
// The toolkit's text display: its Text, or the text of its inlines with a
// font and colour per run, laid out by the paragraph formatter, optionally
// wrapped or (plain text only) cut with an ellipsis, aligned in its box and
// drawn as glyph runs. The last layout is kept with the inputs it was made
// for, so measuring and arranging again with equal inputs costs nothing.
// Every hyperlink among the inlines gets a focusable link area as a visual
// child (Verweisflaeche.h).

#include "ui/controls/text/InlineCollection.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/layout/TextFormatierer.h"

#include <atomic>
#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class Hyperlink;

namespace Text {
class Schriftbibliothek;
}

enum class TextWrapping : std::uint8_t { NoWrap = 0, Wrap = 1 };
enum class TextTrimming : std::uint8_t { None = 0, CharacterEllipsis = 1 };

class TextBlock : public FrameworkElement {
    ZERANT_TYP(TextBlock, FrameworkElement)

    static constexpr std::u16string_view kEllipse = u"\u2026";
    // Rounds of the prefix search when cutting with an ellipsis.
    static constexpr int kKuerzungsrunden = 32;

    // Link areas made per pass at most; further links stay plain text.
    static constexpr std::size_t kGroessteVerweise = 1000;
    // Inline levels a value or brush is looked for in.
    static constexpr std::int32_t kWertEbenen = 65;

    class Verweisflaeche;

    TextBlock();
    ~TextBlock() override;

    static const ZerantProperty<std::string>& TextProperty();
    static const ZerantProperty<UI::TextWrapping>& TextWrappingProperty();
    static const ZerantProperty<UI::TextTrimming>& TextTrimmingProperty();
    static const ZerantProperty<Text::TextAusrichtung>& TextAlignmentProperty();

    const std::string& Text() const noexcept { return m_text; }
    void SetText(const std::string& value) { SetValue(TextProperty(), value); }
    UI::TextWrapping TextWrapping() const { return GetValue(TextWrappingProperty()); }
    void SetTextWrapping(UI::TextWrapping value) { SetValue(TextWrappingProperty(), value); }
    UI::TextTrimming TextTrimming() const { return GetValue(TextTrimmingProperty()); }
    void SetTextTrimming(UI::TextTrimming value) { SetValue(TextTrimmingProperty(), value); }
    Text::TextAusrichtung TextAlignment() const { return GetValue(TextAlignmentProperty()); }
    void SetTextAlignment(Text::TextAusrichtung value) { SetValue(TextAlignmentProperty(), value); }

    InlineCollection& Inlines() noexcept { return m_inlines; }
    const InlineCollection& Inlines() const noexcept { return m_inlines; }
    // Every change of an inline below: a new version, laid out again.
    void InlinesGeaendert();
    // The state of one link changed: its areas are refreshed and redrawn.
    void VerweisGeaendert(Hyperlink& verweis);

    // What is shown: with inlines their collected text; else the cut text
    // with its ellipsis once laid out for the current Text, else Text.
    std::u16string Inhalt() const;
    // After every change of Text or of the inlines (a selectable block
    // takes its new snapshot here).
    virtual void InhaltGeaendert() {}
    // The link areas in text order.
    const std::vector<std::shared_ptr<Verweisflaeche>>& Verweisflaechen() const noexcept { return m_flaechen; }

    // The first local value on the inline or its enclosing inlines (65
    // levels in all), else the block's effective value.
    template <typename T>
    static T Wert(const TextBlock& block, const Inline* stueck, const ZerantProperty<T>& eigenschaft)
    {
        T wert{};
        for (std::int32_t i = 0; stueck != nullptr && i < kWertEbenen; ++i) {
            if (stueck->TryReadLocalValue(eigenschaft, wert))
                return wert;
            ZerantObject* eltern = stueck->Parent();
            stueck = eltern && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp)
                ? static_cast<const Inline*>(eltern)
                : nullptr;
        }
        return block.GetValue(eigenschaft);
    }

    // The colour of a link in this block: its own Foreground, else the
    // theme's for pressed, hovered, normal or disabled links.
    std::shared_ptr<const Graphics::Brush> Verweisfarbe(const Hyperlink& verweis) const;
    // The current layout; null before the first one or without a face.
    const std::shared_ptr<const Text::TextLayout>& Layout() const noexcept { return m_layout; }

    // Formatter calls made by text blocks and text cells so far (all threads).
    static std::int64_t Formatierungen() noexcept { return s_formatierungen.load(std::memory_order_relaxed); }
    // One counted formatter call.
    static std::shared_ptr<const Text::TextLayout> Formatiere(const Text::TextFormatierer& formatierer,
        std::u16string_view text, const std::shared_ptr<const Text::Schrift>& schrift,
        Text::TextAusrichtung ausrichtung, double groesse, double maxBreite);
    static std::shared_ptr<const Text::TextLayout> Formatiere(const Text::TextFormatierer& formatierer,
        std::u16string_view text, std::span<const Text::TextAbschnitt> abschnitte, Text::TextAusrichtung ausrichtung,
        double maxBreite);

    // Widths a layout was made for; two NaNs (never laid out) are equal.
    static bool GleicheBreite(double a, double b) noexcept { return a == b || (a != a && b != b); }

    // The ellipsis alone, laid out at the start without a width; the last
    // one is reused for the same face, size and direction.
    static std::shared_ptr<const Text::TextLayout> Ellipse(const Text::TextFormatierer& formatierer,
        const std::shared_ptr<const Text::Schrift>& schrift, double groesse);

    struct Kuerzung {
        std::u16string Text;
        std::shared_ptr<const Text::TextLayout> Layout;
    };
    // The longest prefix (trailing white space removed, a surrogate pair
    // never split) that fits into `breite` with an ellipsis after it, found
    // by halving in at most 32 rounds that each ask only for a width, then
    // one formatter call for the winner; the ellipsis alone when nothing
    // fits. Laid out at the start, unwrapped.
    static Kuerzung KuerzeMitEllipse(const Text::TextFormatierer& formatierer, std::u16string_view text,
        const std::shared_ptr<const Text::Schrift>& schrift, double groesse, double breite);

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool BleibtUngespiegelt() const override { return true; }
    void SchreibrichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu) override;

private:
    static inline std::atomic<std::int64_t> s_formatierungen{0};

    // `breiten` of the text with the ellipsis, by the same formatter, face
    // and size. Without mitLayout the winner's layout is left out (null)
    // unless it is the ellipsis alone.
    static Kuerzung Kuerze(const Text::TextFormatierer& formatierer, std::u16string_view text,
        const Text::Anfangsbreiten& breiten, const std::shared_ptr<const Text::Schrift>& schrift, double groesse,
        double breite, bool mitLayout);
    void TextGeaendert(const std::string& neu);
    // Alignment 0, or start in a left-to-right element.
    bool LinksInKraft() const;
    void Lege(double breite);
    void LegeText(double breite);
    void LegeInlines(double breite);
    void KeinLayout();
    std::shared_ptr<const Graphics::Brush> PinselVon(const Inline* stueck) const;
    void BaueFlaechen(double breite, double hoehe);
    void EntferneFlaechen();
    void EntferneFlaeche(std::size_t index);

    InlineCollection m_inlines{*this};
    std::uint32_t m_inlineVersion = 0;
    std::int64_t m_fuerInlineVersion = -1;
    std::vector<InlineLauf> m_laeufe;
    std::vector<Text::TextAbschnitt> m_abschnitte;
    std::vector<std::shared_ptr<const Graphics::Brush>> m_pinsel;

    std::vector<std::shared_ptr<Verweisflaeche>> m_flaechen;
    std::vector<std::shared_ptr<Verweisflaeche>> m_neueFlaechen;
    // Shared by every area while it computes its rectangles.
    std::vector<Graphics::Rect> m_auswahl;
    // Held, so a new layout at the old one's address is never taken for it.
    std::shared_ptr<const Text::TextLayout> m_flaechenLayout;
    Graphics::Size m_flaechenGroesse{-1, -1};
    std::uint32_t m_generation = 0;
    bool m_kappeGemeldet = false;

    std::string m_text;
    std::u16string m_text16;
    std::uint32_t m_textVersion = 0;

    std::shared_ptr<const Text::TextLayout> m_layout;
    // Plain text: only the cut text (m_gekuerzt); else the inlines' text.
    std::u16string m_angezeigt;
    bool m_gekuerzt = false;
    // The inputs m_layout was made for; a width of NaN: never laid out.
    std::uint32_t m_fuerText = 0;
    std::shared_ptr<const Text::Schrift> m_fuerSchrift;
    double m_fuerGroesse = 0;
    double m_fuerBreite;
    Text::TextAusrichtung m_fuerAusrichtung = Text::TextAusrichtung::Anfang;
    UI::TextWrapping m_fuerUmbruch = UI::TextWrapping::NoWrap;
    UI::TextTrimming m_fuerKuerzung = UI::TextTrimming::None;
    std::shared_ptr<Text::Schriftbibliothek> m_fuerBibliothek;
    bool m_fuerRtl = false;
};

}
