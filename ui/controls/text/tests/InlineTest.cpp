#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"

#include "base/Utf.h"

#include <gtest/gtest.h>

#include <thread>

namespace Zerant::UI::Test {
namespace {

std::shared_ptr<Run> Lauf(const std::string& text)
{
    auto r = Neu<Run>();
    r->SetText(text);
    return r;
}

template <typename F>
std::string Meldung(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(keine)";
}

// A chain of n spans inside `aussen`; the innermost.
std::shared_ptr<Span> Kette(InlineCollection& aussen, int n)
{
    std::shared_ptr<Span> innen;
    InlineCollection* ziel = &aussen;
    for (int i = 0; i < n; ++i) {
        innen = Neu<Span>();
        ziel->Add(innen);
        ziel = &innen->Inlines();
    }
    return innen;
}

TEST(InlineCollection, insertion_checks_and_their_messages)
{
    auto block = Neu<TextBlock>();
    InlineCollection inlines(*block);
    auto run = Lauf("a");
    EXPECT_THROW(inlines.Insert(0, nullptr), ArgumentNullException);
    EXPECT_THROW(inlines.Insert(1, run), ArgumentOutOfRangeException);
    inlines.Add(run);
    EXPECT_EQ(run->Parent(), block.get());
    EXPECT_EQ(run->Wurzel(), block.get());

    auto span = Neu<Span>();
    EXPECT_EQ(Meldung([&] { span->Inlines().Add(run); }), "Das Inline steckt schon in einer Sammlung.");
    auto kind = Neu<Span>();
    span->Inlines().Add(kind);
    EXPECT_EQ(Meldung([&] { kind->Inlines().Add(span); }),
        "Ein Span kann nicht sich selbst oder einen Vorfahren enthalten.");
    EXPECT_EQ(Meldung([&] { span->Inlines().Add(span); }),
        "Ein Span kann nicht sich selbst oder einen Vorfahren enthalten.");
    // Nothing changed by the refusals.
    EXPECT_EQ(span->Inlines().Count(), 1u);
    EXPECT_EQ(span->Parent(), nullptr);

    // Removal gives the inline free again.
    inlines.RemoveAt(0);
    EXPECT_EQ(run->Parent(), nullptr);
    span->Inlines().Insert(0, run);
    EXPECT_EQ(span->Inlines()[0], run);
    EXPECT_THROW(inlines.RemoveAt(0), ArgumentOutOfRangeException);
}

TEST(InlineCollection, at_most_64_inline_levels_below_the_root)
{
    const std::string zuTief = "Die Inlines wären tiefer als 64 Ebenen verschachtelt.";
    auto block = Neu<TextBlock>();
    InlineCollection inlines(*block);
    // 63 spans with a run in the innermost: 64 levels.
    auto innen = Kette(inlines, 63);
    innen->Inlines().Add(Lauf("tief"));
    EXPECT_EQ(Meldung([&] { innen->Inlines().Add(Neu<Span>()); }), "(keine)");
    auto tiefer = innen->Inlines()[1];
    EXPECT_EQ(Meldung([&] { static_cast<Span&>(*tiefer).Inlines().Add(Lauf("x")); }), zuTief);

    // A subtree too deep is refused as a whole.
    auto block2 = Neu<TextBlock>();
    InlineCollection inlines2(*block2);
    auto frei = Neu<Span>();
    Kette(frei->Inlines(), 64);
    EXPECT_EQ(Meldung([&] { inlines2.Add(frei); }), zuTief);
    EXPECT_EQ(frei->Parent(), nullptr);

    // Built from the bottom up, a chain stops growing at the same depth.
    std::shared_ptr<Inline> unten = Lauf("u");
    int ebenen = 1;
    for (; ebenen < 200; ++ebenen) {
        auto oben = Neu<Span>();
        try {
            oben->Inlines().Add(unten);
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.what(), zuTief);
            break;
        }
        unten = oben;
    }
    EXPECT_EQ(ebenen, 65);
    EXPECT_EQ(Meldung([&] { inlines2.Add(unten); }), zuTief);
}

TEST(InlineCollection, insertion_checks_the_owner_thread)
{
    auto span = Neu<Span>();
    std::shared_ptr<UI::Run> fremd;
    std::thread([&] { fremd = Lauf("f"); }).join();
    EXPECT_THROW(span->Inlines().Add(fremd), InvalidOperationException);
    EXPECT_EQ(fremd->Parent(), nullptr);
}

TEST(Inline, collects_text_and_runs_in_order)
{
    auto block = Neu<TextBlock>();
    InlineCollection inlines(*block);
    auto a = Lauf("Grüße ");
    auto span = Neu<Span>();
    auto b = Lauf("fett");
    auto umbruch = Neu<LineBreak>();
    auto link = Neu<Hyperlink>();
    auto c = Lauf("😀");
    inlines.Add(a);
    inlines.Add(span);
    span->Inlines().Add(b);
    span->Inlines().Add(umbruch);
    span->Inlines().Add(link);
    link->Inlines().Add(c);
    std::u16string text;
    std::vector<InlineLauf> laeufe;
    std::int32_t zaehler = 0;
    for (const auto& x : inlines)
        x->Sammle(text, laeufe, zaehler);
    EXPECT_EQ(text, u"Grüße fett\n😀");
    EXPECT_EQ(laeufe, (std::vector<InlineLauf>{{a.get(), 0, 6}, {b.get(), 6, 4}, {umbruch.get(), 10, 1}, {c.get(), 11, 2}}));
    EXPECT_EQ(zaehler, 4);

    // The visit cap is shared by all spans of the pass.
    auto gross = Neu<Span>();
    for (int i = 0; i < 3; ++i)
        gross->Inlines().Add(Lauf("x"));
    text.clear();
    laeufe.clear();
    zaehler = Inline::kBesuche - 2;
    gross->Sammle(text, laeufe, zaehler);
    EXPECT_EQ(text, u"xx");
}

TEST(Inline, properties_validate_and_combine_outwards)
{
    auto run = Lauf("");
    run->SetTextDecorations(static_cast<TextDecorations>(7));
    EXPECT_THROW(run->SetTextDecorations(static_cast<TextDecorations>(8)), ArgumentException);
    EXPECT_THROW(run->SetBaselineAlignment(static_cast<BaselineAlignment>(3)), ArgumentException);
    EXPECT_EQ(run->TextDecorations(), static_cast<TextDecorations>(7));

    auto aussen = Neu<Span>();
    auto innen = Neu<Span>();
    auto lauf = Lauf("x");
    aussen->Inlines().Add(innen);
    innen->Inlines().Add(lauf);
    aussen->SetTextDecorations(TextDecorations::Underline);
    innen->SetTextDecorations(TextDecorations::Overline);
    lauf->SetTextDecorations(TextDecorations::Strikethrough);
    EXPECT_EQ(lauf->WirksameDekorationen(), static_cast<TextDecorations>(7));
    EXPECT_EQ(innen->WirksameDekorationen(), TextDecorations::Underline | TextDecorations::Overline);
    EXPECT_EQ(lauf->WirksameLage(), BaselineAlignment::Baseline);
    aussen->SetBaselineAlignment(BaselineAlignment::Subscript);
    EXPECT_EQ(lauf->WirksameLage(), BaselineAlignment::Subscript);
    innen->SetBaselineAlignment(BaselineAlignment::Superscript);
    EXPECT_EQ(lauf->WirksameLage(), BaselineAlignment::Superscript);
}

TEST(Inline, changes_reach_the_root_text_block)
{
    auto block = Neu<TextBlock>();
    InlineCollection inlines(*block);
    auto span = Neu<Span>();
    auto run = Lauf("a");
    inlines.Add(span);
    span->Inlines().Add(run);
    const auto frisch = [&] {
        block->Measure(100, 100);
        EXPECT_TRUE(block->IsMeasureValid());
    };
    struct Fall {
        const char* Was;
        std::function<void()> Aendere;
        bool Messen;
    };
    const Fall faelle[] = {
        {"Text", [&] { run->SetText("b"); }, true},
        {"FontSize", [&] { run->SetValue(TextElement::FontSizeProperty(), 30.0); }, true},
        {"FontWeight", [&] { span->SetValue(TextElement::FontWeightProperty(), 700); }, true},
        {"TextDecorations", [&] { run->SetTextDecorations(TextDecorations::Underline); }, true},
        {"insert", [&] { span->Inlines().Add(Lauf("c")); }, true},
        {"Foreground", [&] { run->SetValue(TextElement::ForegroundProperty(), TextElement::WirksamerVordergrund(*block)); }, false},
        {"Background", [&] { span->SetBackground(TextElement::WirksamerVordergrund(*block)); }, false},
    };
    for (const Fall& f : faelle) {
        frisch();
        f.Aendere();
        EXPECT_EQ(!block->IsMeasureValid(), f.Messen) << f.Was;
    }
    // Outside a text block nothing is reported, and nothing fails.
    auto frei = Lauf("frei");
    frei->SetText("x");
    EXPECT_EQ(frei->Wurzel(), nullptr);
}

}
}
