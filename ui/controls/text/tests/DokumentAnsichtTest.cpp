/*
 * Checks how a document view typesets, sizes itself and hosts embedded elements, and how the
 * scroll viewer around it zooms. The layout tests call Measure and Arrange by hand and read the
 * result from Satz, which is filled by measuring. The tests for mirroring, keys and wheel need a
 * TestFenster, which lays out, draws and delivers input. Typesetting is counted through a static
 * counter, so a test compares it with a value taken beforehand.
 */
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/FlowDocumentScrollViewer.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/LayoutTransformControl.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace Zerant::UI::Test {
namespace {

// Serves as the unbounded size for Measure and as an unusable zoom value.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Built from the source folder, so the working directory does not matter.
std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";
}

// A view with the test fonts set before its document, ready to measure.
std::shared_ptr<DokumentAnsicht> Ansicht(std::shared_ptr<FlowDocument> d)
{
    auto a = Neu<DokumentAnsicht>();
    MitTestSchriften(*a);
    a->SetDocument(std::move(d));
    return a;
}

// A document of one paragraph with one run. With lauf given, the caller gets that run and can
// change the text later, as the typesetting test does.
std::shared_ptr<FlowDocument> Dokument(const std::string& text, std::shared_ptr<UI::Run>* lauf = nullptr)
{
    auto d = Neu<FlowDocument>();
    auto p = Neu<Paragraph>();
    auto r = Neu<UI::Run>();
    r->SetText(text);
    p->Inlines().Add(r);
    d->Blocks().Add(p);
    if (lauf)
        *lauf = r;
    return d;
}

// Measuring twice with nothing changed must cost one typesetting. The count runs 1 for the first
// measure, 2 after the text change, 3 at width 200, then 4, 5 and 6 for the default width, the
// page width and the reading direction.
TEST(DokumentAnsicht, typesets_only_when_the_counter_or_the_width_changes)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // A view without a document has no size and no typesetting.
    auto leer = Neu<DokumentAnsicht>();
    leer->Measure(300, 300);
    EXPECT_EQ(leer->DesiredSize(), (Graphics::Size{0, 0}));
    EXPECT_FALSE(leer->Satz());

    std::shared_ptr<UI::Run> lauf;
    auto a = Ansicht(Dokument("Hallo", &lauf));
    // The counter is shared by every view in the process, so only the difference from here on
    // counts.
    const auto davor = DokumentAnsicht::Saetze();
    a->Measure(300, 300);
    a->Measure(300, 300);
    EXPECT_EQ(DokumentAnsicht::Saetze() - davor, 1);
    EXPECT_EQ(a->DesiredSize().Width, 300);
    EXPECT_EQ(a->DesiredSize().Height, a->Satz()->Hoehe());
    lauf->SetText("Hallo Welt");
    a->Measure(300, 300);
    a->Measure(300, 300);
    EXPECT_EQ(DokumentAnsicht::Saetze() - davor, 2);
    EXPECT_EQ(a->Satz()->Absaetze()[0].Text, u"Hallo Welt");
    a->Measure(200, 300);
    EXPECT_EQ(DokumentAnsicht::Saetze() - davor, 3);

    // Without a bounded width: the document's page width, else 600.
    a->Measure(kUnendlich, kUnendlich);
    EXPECT_EQ(a->DesiredSize().Width, 600);
    a->Document()->SetPageWidth(450);
    a->Measure(kUnendlich, kUnendlich);
    EXPECT_EQ(a->DesiredSize().Width, 450);
    // The width stays 450 here; the direction alone calls for a new typesetting.
    a->SetFlowDirection(FlowDirection::RightToLeft);
    a->Measure(kUnendlich, kUnendlich);
    EXPECT_EQ(DokumentAnsicht::Saetze() - davor, 6);

    // Taking the document away brings the size back to nothing, even though the view was typeset
    // before.
    a->SetDocument(nullptr);
    a->Measure(300, 300);
    EXPECT_EQ(a->DesiredSize(), (Graphics::Size{0, 0}));
}

// An element that already has a visual parent stays there; the view takes in only the free one.
TEST(DokumentAnsicht, hosts_embedded_elements_not_shown_elsewhere)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Dokument("Oben");
    auto eigen = Neu<Border>();
    eigen->SetHeight(40);
    auto fremd = Neu<Border>();
    auto anderswo = Neu<StackPanel>();
    // Gives fremd its visual parent before the view first measures.
    anderswo->FuegeHinzu(fremd);
    for (const auto& kind : {std::shared_ptr<UIElement>(eigen), std::shared_ptr<UIElement>(fremd)}) {
        auto b = Neu<BlockUIContainer>();
        b->SetChild(kind);
        d->Blocks().Add(b);
    }
    auto a = Ansicht(d);
    a->Measure(300, kUnendlich);
    // LayoutY is set by arranging, so measuring alone would not do for the check below.
    a->Arrange(0, 0, 300, a->DesiredSize().Height);
    ASSERT_EQ(a->Gehostet().size(), 1u);
    EXPECT_EQ(a->Gehostet()[0], eigen);
    EXPECT_EQ(eigen->VisualParent(), a.get());
    EXPECT_EQ(fremd->VisualParent(), anderswo.get());
    const auto& r = a->Satz()->Eingebettete()[0].Rechteck;
    EXPECT_EQ(r.Height, 40);
    EXPECT_NEAR(eigen->LayoutY(), r.Y, 0.5); // layout rounding

    // Out of the document, out of the view.
    d->Blocks().Clear();
    // The view lets go of elements while measuring, so removal shows only after this call.
    a->Measure(300, kUnendlich);
    EXPECT_TRUE(a->Gehostet().empty());
    EXPECT_EQ(eigen->VisualParent(), nullptr);
}

// If the view were mirrored as well, the text would be turned twice and land on the left again.
TEST(DokumentAnsicht, right_to_left_is_mirrored_by_the_typesetting_not_the_view)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto d = Dokument("Hallo");
    // Without padding the paragraph starts at exactly 0.
    d->SetPagePadding(Thickness{});
    auto a = Ansicht(d);
    a->SetFlowDirection(FlowDirection::RightToLeft);
    TestFenster fenster(a, 200, 30);
    fenster.Bild();
    EXPECT_FALSE(a->Gespiegelt());
    const auto& p = a->Satz()->Absaetze()[0];
    EXPECT_EQ(p.X, 0);
    // X is the paragraph's box, which fills the width; Huelle is the extent of the text itself,
    // which stands at the right edge.
    EXPECT_GT(p.Huelle().X, 150);
    const auto pixel = fenster.Flaeche().Pixel();
    std::size_t links = 0, rechts = 0;
    // The index modulo the window width of 200 is the column, so pixels that are not white are
    // counted for the left and the right half.
    for (std::size_t i = 0; i < pixel.size(); ++i)
        (i % 200 < 100 ? links : rechts) += pixel[i] != 0xFFFFFFFFu;
    EXPECT_EQ(links, 0u);
    EXPECT_GT(rechts, 20u);
}

// Values outside the limits are moved to the nearer one, while NaN and infinity become 1. With the
// limits crossed, as in 3..2, the minimum wins: both 2.5 and 10 give 3.
TEST(FlowDocumentScrollViewer, zoom_is_coerced_into_its_limits)
{
    struct Fall {
        double MinZoom, MaxZoom, Zoom, Erwartet;
    };
    for (const Fall& f : {Fall{0.2, 5, 10, 5}, Fall{0.2, 5, std::nan(""), 1}, Fall{0.2, 5, kUnendlich, 1},
             Fall{0.2, 5, 0.01, 0.2}, Fall{0.2, 5, 2.5, 2.5}, Fall{3, 2, 2.5, 3}, Fall{3, 2, 10, 3}}) {
        SCOPED_TRACE(testing::Message() << f.MinZoom << ".." << f.MaxZoom << " " << f.Zoom);
        auto v = Neu<FlowDocumentScrollViewer>();
        v->SetMinZoom(f.MinZoom);
        v->SetMaxZoom(f.MaxZoom);
        v->SetZoom(f.Zoom);
        EXPECT_EQ(v->Zoom(), f.Erwartet);
    }
    auto v = Neu<FlowDocumentScrollViewer>();
    // A step multiplies or divides by 1.25: 4.8 would become 6 and is held at 5, and 1 goes down
    // to 0.8.
    v->SetZoom(4.8);
    v->IncreaseZoom();
    EXPECT_EQ(v->Zoom(), 5);
    v->SetZoom(1);
    v->DecreaseZoom();
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.8);
    // Unlike the zoom, the limits and the step refuse bad values by throwing.
    EXPECT_ANY_THROW(v->SetMinZoom(0.05));
    EXPECT_ANY_THROW(v->SetMaxZoom(std::nan("")));
    EXPECT_ANY_THROW(v->SetZoomIncrement(1));
    EXPECT_ANY_THROW(v->SetZoomIncrement(4.5));
    EXPECT_TRUE(v->Focusable());
}

// Follows the zoom through keys and wheel, from 1 and back to 1, then down to 0.8 and up to 1.25.
TEST(FlowDocumentScrollViewer, control_keys_and_wheel_zoom_the_shown_document)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto v = Neu<FlowDocumentScrollViewer>();
    MitTestSchriften(*v);
    std::string html = "<p><b>Rundbrief</b></p>";
    // Forty paragraphs are far taller than the window, so there is something to scroll.
    for (int i = 0; i < 40; ++i)
        html += "<p>Zeile " + std::to_string(i) + " mit etwas Text, der umbricht, wenn es eng wird.</p>";
    v->SetDocument(DokumentHtml::Lies(html));
    TestFenster fenster(v, 240, 160);
    fenster.Bild();
    auto ansicht = v->Ansicht();
    ASSERT_TRUE(ansicht);
    EXPECT_EQ(ansicht->Document(), v->Document());
    // Keys go to the focused element, so the viewer needs the focus first.
    ASSERT_TRUE(v->Focus());

    EXPECT_TRUE(fenster.Taste(Key::OemPlus, ModifierKeys::Control));
    EXPECT_DOUBLE_EQ(v->Zoom(), 1.25);
    // Two steps down from 1.25: first 1, then 0.8.
    EXPECT_TRUE(fenster.Taste(Key::Subtract, ModifierKeys::Control));
    EXPECT_TRUE(fenster.Taste(Key::Subtract, ModifierKeys::Control));
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.8);
    // Shift makes this another key press, so the zoom is not reset.
    fenster.Taste(Key::D0, ModifierKeys::Control | ModifierKeys::Shift);
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.8);
    EXPECT_TRUE(fenster.Taste(Key::NumPad0, ModifierKeys::Control));
    EXPECT_EQ(v->Zoom(), 1);
    fenster.Taste(Key::A, ModifierKeys::Control);
    EXPECT_EQ(v->Zoom(), 1);

    auto& rollbereich = static_cast<ScrollViewer&>(*v->Kontext()->FindeTeil("PART_Rollbereich")->get());
    EingabeEreignis rad;
    rad.Art = EingabeArt::ZeigerRad;
    rad.Position = {100, 80};
    rad.RadY = -1;
    rad.Modifikatoren = ModifierKeys::Control;
    fenster.Sende(rad);
    fenster.Bild();
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.8);
    // A wheel turn used for zooming must not scroll as well.
    EXPECT_EQ(rollbereich.Offset().Y, 0);
    rad.RadY = 1;
    // Two turns up from 0.8: first 1, then 1.25.
    fenster.Sende(rad);
    fenster.Sende(rad);
    fenster.Bild();
    EXPECT_DOUBLE_EQ(v->Zoom(), 1.25);
    EXPECT_EQ(rollbereich.Offset().Y, 0);
    // The document reflows to the zoomed viewport rather than scrolling sideways.
    EXPECT_LE(ansicht->Satz()->Breite() * 1.25, 240);
    fenster.PruefeGolden("dokumentansicht_zoom", Goldens());

    // Without Control the wheel scrolls.
    rad.Modifikatoren = ModifierKeys::None;
    rad.RadY = -1;
    fenster.Sende(rad);
    fenster.Bild(fenster.Jetzt() + 1000);
    EXPECT_GT(rollbereich.Offset().Y, 0);
    EXPECT_DOUBLE_EQ(v->Zoom(), 1.25);
}

}
}
