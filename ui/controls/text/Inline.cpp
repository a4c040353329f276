/*
 * Flattens inlines into one UTF-16 text with a list of pieces, and resolves values that depend on
 * the enclosing inlines. Sammle appends to buffers shared by the whole pass, while the upward
 * walks follow the parent pointers for a bounded number of levels. Property changes take that same
 * way up to the root TextBlock, which then lays out again or only repaints.
 */
#include "ui/controls/text/Inline.h"

#include "base/Utf.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/controls/text/TextBlock.h"

namespace Zerant::UI {

namespace {

// Shared by properties whose change can alter the measured text; gueltig decides which values are
// accepted.
template <typename T>
PropertyMetadata<T> NeuesLayout(T standard, std::function<bool(const T&)> gueltig)
{
    return {.DefaultValue = standard,
        .Changed = [](ZerantObject& o, const T&, const T&) { static_cast<const Inline&>(o).MeldeLayout(); },
        .Validate = std::move(gueltig)};
}

const Inline* AlsInline(const ZerantObject* o) noexcept
{
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp) ? static_cast<const Inline*>(o) : nullptr;
}

TextBlock* AlsTextBlock(ZerantObject* o) noexcept
{
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(TextBlock::kTyp) ? static_cast<TextBlock*>(o) : nullptr;
}

}

const ZerantProperty<TextDecorations>& Inline::TextDecorationsProperty()
{
    // Only the three lowest bits may be set: 7, all decorations together, passes, while 8 is
    // refused.
    static const auto& p = ZerantProperty<UI::TextDecorations>::Register<Inline>("TextDecorations",
        NeuesLayout<UI::TextDecorations>(UI::TextDecorations::None,
            [](const UI::TextDecorations& v) { return (static_cast<std::uint8_t>(v) & 0xF8) == 0; }));
    return p;
}

const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& Inline::BackgroundProperty()
{
    // A background does not alter the size of the text, so a repaint is enough.
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::Register<Inline>("Background",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<const Graphics::Brush>&,
                        const std::shared_ptr<const Graphics::Brush>&) { static_cast<const Inline&>(o).MeldeZeichnen(); }});
    return p;
}

const ZerantProperty<BaselineAlignment>& Inline::BaselineAlignmentProperty()
{
    static const auto& p = ZerantProperty<UI::BaselineAlignment>::Register<Inline>("BaselineAlignment",
        NeuesLayout<UI::BaselineAlignment>(UI::BaselineAlignment::Baseline,
            [](const UI::BaselineAlignment& v) { return static_cast<std::uint8_t>(v) <= 2; }));
    return p;
}

ZerantObject* Inline::Wurzel() const noexcept
{
    const Inline* x = this;
    // An inline directly below the root finds it in the first round, one on level 64 in the last.
    // A detached tree ends at a null parent and gives null too.
    for (std::int32_t i = 0; i < kTiefe; ++i) {
        ZerantObject* eltern = x->m_parent;
        const Inline* weiter = AlsInline(eltern);
        if (!weiter)
            return eltern;
        x = weiter;
    }
    return nullptr;
}

TextDecorations Inline::WirksameDekorationen() const
{
    UI::TextDecorations d = TextDecorations();
    const Inline* x = AlsInline(m_parent);
    // Decorations add up and an inner inline cannot remove one: a struck-through Run (2) in an
    // underlined Span (1) gets 3.
    for (std::int32_t i = 0; i < kTiefe && x; ++i, x = AlsInline(x->m_parent))
        d = d | x->TextDecorations();
    return d;
}

BaselineAlignment Inline::WirksameLage() const
{
    const Inline* x = this;
    // The nearest setting wins. Baseline counts as not set, so a Baseline Run inside a Superscript
    // Span is still raised.
    for (std::int32_t i = 0; i <= kTiefe && x; ++i, x = AlsInline(x->m_parent)) {
        if (const UI::BaselineAlignment lage = x->BaselineAlignment(); lage != UI::BaselineAlignment::Baseline)
            return lage;
    }
    return UI::BaselineAlignment::Baseline;
}

void Inline::MeldeLayout() const
{
    // Nothing happens for a detached inline or a root that is no TextBlock.
    if (TextBlock* block = AlsTextBlock(Wurzel()))
        block->InlinesGeaendert();
}

void Inline::MeldeZeichnen() const
{
    if (TextBlock* block = AlsTextBlock(Wurzel()))
        block->InvalidateVisual();
}

const ZerantProperty<std::string>& Run::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<Run>(
        "Text", {.Changed = [](ZerantObject& o, const std::string&, const std::string&) {
            static_cast<const Inline&>(o).MeldeLayout();
        }});
    return p;
}

void Run::Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t&) const
{
    const std::u16string eigener = Utf8ZuUtf16(Text());
    // Recorded before the text is appended, so the current size is the start: after 5 units, "abc"
    // gets Start 5 and Laenge 3. An empty Run still leaves an entry of length 0.
    laeufe.push_back({this, static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(eigener.size())});
    text += eigener;
}

void LineBreak::Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t&) const
{
    // The break takes up one unit of the text, which keeps the starts of later pieces in step.
    laeufe.push_back({this, static_cast<std::int32_t>(text.size()), 1});
    text += u'\n';
}

}
