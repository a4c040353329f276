#pragma once
// The styled pieces of text inside a TextBlock: Run (a text), LineBreak and
// Span (a container of further inlines). An inline sits in at most one
// InlineCollection; its changes are reported to the element at the root of
// its tree. Font properties are TextElement's, held as local values and
// resolved by walking the parents, not inherited.

#include "ui/core/ZerantObject.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class Inline;
class InlineCollection;

enum class TextDecorations : std::uint8_t { None = 0, Underline = 1, Strikethrough = 2, Overline = 4 };
constexpr TextDecorations operator|(TextDecorations a, TextDecorations b) noexcept
{
    return static_cast<TextDecorations>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr TextDecorations operator&(TextDecorations a, TextDecorations b) noexcept
{
    return static_cast<TextDecorations>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}

enum class BaselineAlignment : std::uint8_t { Baseline = 0, Superscript = 1, Subscript = 2 };

// One drawable piece of collected text: UTF-16 start and length.
struct InlineLauf {
    const Inline* Stueck = nullptr;
    std::int32_t Start = 0;
    std::int32_t Laenge = 0;

    bool operator==(const InlineLauf&) const = default;
};

class Inline : public ZerantObject {
    ZERANT_TYP(Inline, ZerantObject)

    // Upward walks look at most this many levels.
    static constexpr std::int32_t kTiefe = 64;
    // Inlines visited per collection pass, across nested spans.
    static constexpr std::int32_t kBesuche = 100'000;

    static const ZerantProperty<UI::TextDecorations>& TextDecorationsProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& BackgroundProperty();
    static const ZerantProperty<UI::BaselineAlignment>& BaselineAlignmentProperty();

    UI::TextDecorations TextDecorations() const { return GetValue(TextDecorationsProperty()); }
    void SetTextDecorations(UI::TextDecorations value) { SetValue(TextDecorationsProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), value); }
    UI::BaselineAlignment BaselineAlignment() const { return GetValue(BaselineAlignmentProperty()); }
    void SetBaselineAlignment(UI::BaselineAlignment value) { SetValue(BaselineAlignmentProperty(), value); }

    // The owner of the collection the inline sits in (a TextBlock or a
    // Span); none outside a collection.
    ZerantObject* Parent() const noexcept { return m_parent; }
    // The first ancestor that is no inline (a TextBlock), or none.
    ZerantObject* Wurzel() const noexcept;

    // Appends the text (UTF-16) and one entry per drawable piece; zaehler
    // counts the inlines visited in this pass.
    virtual void Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t& zaehler) const = 0;

    // Own decorations with those of the enclosing inlines.
    UI::TextDecorations WirksameDekorationen() const;
    // The first alignment other than Baseline, from here outwards.
    UI::BaselineAlignment WirksameLage() const;

    // Reactions of the setters: the root lays out again or repaints.
    void MeldeLayout() const;
    void MeldeZeichnen() const;

private:
    friend class InlineCollection;
    ZerantObject* m_parent = nullptr;
};

class Run : public Inline {
    ZERANT_TYP(Run, Inline)

    // A document holds runs by the hundred thousand, most with their text
    // and at most one more value (Neu).
    static constexpr std::size_t kEingebetteterVorrat
        = sizeof(Wertspeicher<std::string>) + sizeof(Wertspeicher<std::int32_t>) + 6 * sizeof(Eintrag);

    static const ZerantProperty<std::string>& TextProperty();
    std::string Text() const { return GetValue(TextProperty()); }
    void SetText(std::string value) { SetValue(TextProperty(), std::move(value)); }

    void Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t& zaehler) const override;
};

class LineBreak : public Inline {
    ZERANT_TYP(LineBreak, Inline)

    void Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t& zaehler) const override;
};

}
