/*
 * Drives a TextBlock with inline content through a test window: layout of runs and spans, then the
 * areas that make hyperlinks clickable. Each test fills a block's inlines, renders a frame, and
 * only then reads the layout or the link areas, because these follow the inlines during the layout
 * pass. Input goes through the window as pointer and key events, and a click counter in the shared
 * fixture records activations. Further tests cover the help text and tool tip, the upper limit on
 * links, and a comparison with a stored image.
 */
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/Verweisflaeche.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/text/faces/Schrift.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Flaeche = TextBlock::Verweisflaeche;

std::shared_ptr<const Graphics::Brush> Farbe(Graphics::Color c)
{
    return std::make_shared<Graphics::SolidColorBrush>(c);
}

// The components are alpha, red, green, blue. Blue has no red part at all, which the pixel check
// of the underline relies on.
const Graphics::Color kBlau{255, 0, 90, 200};
const Graphics::Color kRot{255, 200, 0, 0};

std::shared_ptr<Run> Lauf(const std::string& text)
{
    auto r = Neu<Run>();
    r->SetText(text);
    return r;
}

std::shared_ptr<Hyperlink> Link(const std::string& text, const char* adresse = "https://example.org/")
{
    auto l = Neu<Hyperlink>();
    l->Inlines().Add(Lauf(text));
    // With a null address the link keeps no target, which is enough for tests that only count
    // areas.
    if (adresse)
        l->SetNavigateUri(std::make_shared<const Uri>(adresse));
    return l;
}

// A block with the test fonts and a blue link colour, in a window.
struct Aufbau {
    // The window is declared after the panel and the block, so it is destroyed before the fixture
    // lets go of them.
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<TextBlock> Block = Neu<TextBlock>();
    std::unique_ptr<TestFenster> Fenster;
    int Klicks = 0;

    explicit Aufbau(double breite = 300, double hoehe = 80)
    {
        // Fonts and link brush are set on the panel rather than on the block, so they also reach
        // blocks that a test adds to the panel later, as the gallery does.
        MitTestSchriften(*Panel);
        Panel->Resources()->Setze(Flaeche::VerweisPinsel(), Farbe(kBlau));
        Panel->FuegeHinzu(Block);
        Fenster = std::make_unique<TestFenster>(Panel, static_cast<std::int32_t>(breite),
            static_cast<std::int32_t>(hoehe));
    }
    std::shared_ptr<Hyperlink> Zaehle(std::shared_ptr<Hyperlink> l)
    {
        // The handler holds a pointer to this fixture, so the fixture must stay in place and
        // outlive any click on the link.
        l->AddClick([this](Hyperlink&, RoutedEventArgs&) { ++Klicks; });
        return l;
    }
    Graphics::Point Mitte(const Flaeche& f, std::size_t rechteck = 0) const
    {
        // Hit rectangles are relative to the block, so the block's own position is added to get
        // the point for pointer events. A link that wraps has one rectangle per line; an index
        // without a rectangle throws instead of yielding a wrong point.
        const Graphics::Rect r = f.Treffer().at(rechteck);
        return {Block->LayoutX() + r.X + r.Width / 2, Block->LayoutY() + r.Y + r.Height / 2};
    }
};

TEST(TextBlockInlines, runs_keep_their_own_face_size_and_colour_and_text_is_ignored)
{
    // The skip returns from the test function, so it has to stand before the fixture, which would
    // otherwise hand a null font library to the panel.
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    // Neither setting may show: once the block has inlines, they replace the plain text, and the
    // long second line below must not end in an ellipsis.
    a.Block->SetText("wird nicht gezeigt");
    a.Block->SetTextTrimming(TextTrimming::CharacterEllipsis);
    auto fett = Lauf("Fett ");
    fett->SetValue(TextElement::FontWeightProperty(), 700);
    auto span = Neu<Span>();
    // Set on the span, not on the run inside it; the run has to inherit both colour and size.
    span->SetValue(TextElement::ForegroundProperty(), Farbe(kRot));
    span->SetValue(TextElement::FontSizeProperty(), 20.0);
    span->Inlines().Add(Lauf("rot und gross "));
    a.Block->Inlines().Add(fett);
    a.Block->Inlines().Add(span);
    a.Block->Inlines().Add(Neu<LineBreak>());
    a.Block->Inlines().Add(Lauf("und ein sehr langer Rest, der nie gekürzt wird"));
    a.Fenster->Bild();

    EXPECT_EQ(Utf16ZuUtf8(a.Block->Inhalt()), "Fett rot und gross \nund ein sehr langer Rest, der nie gekürzt wird");
    EXPECT_EQ(a.Block->Automation().Name(), Utf16ZuUtf8(a.Block->Inhalt()));
    const auto& layout = *a.Block->Layout();
    ASSERT_EQ(layout.Zeilen().size(), 2u);
    std::vector<std::pair<std::string, double>> laeufe;
    // Only the first and last run of the line are compared, so the line may be split into more
    // than two. "Book" is the subfamily name of the regular DejaVu Sans, and 14 is the inherited
    // size.
    for (const auto& lauf : layout.Zeilen().front().Laeufe)
        laeufe.emplace_back(lauf->Schrift()->Unterfamilie(), lauf->Groesse());
    ASSERT_GE(laeufe.size(), 2u);
    EXPECT_EQ(laeufe.front(), (std::pair<std::string, double>{"Bold", 14}));
    EXPECT_EQ(laeufe.back(), (std::pair<std::string, double>{"Book", 20}));
    // The second line runs past the window rather than being cut.
    EXPECT_GT(layout.Zeilen().back().Breite, 300);

    // Each inline change lays out again; a colour change only repaints.
    const auto vorher = a.Block->Layout();
    fett->SetText("Sehr fett ");
    a.Fenster->Bild();
    EXPECT_NE(a.Block->Layout(), vorher);
    const auto danach = a.Block->Layout();
    span->SetValue(TextElement::ForegroundProperty(), Farbe(kBlau));
    // Read before the next frame: the new brush must not have invalidated the measurement in the
    // first place.
    EXPECT_TRUE(a.Block->IsMeasureValid());
    EXPECT_FALSE(a.Fenster->Bild().IstLeer());
    EXPECT_EQ(a.Block->Layout(), danach);
}

TEST(TextBlockVerweise, one_area_per_link_with_a_hit_rectangle_and_underline_per_line)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Narrow enough that the link breaks across two lines, which gives it two hit rectangles and
    // two underlines.
    Aufbau a(160, 120);
    a.Block->SetTextWrapping(TextWrapping::Wrap);
    auto link = Link("Bitte hier die");
    // A second run in the same link: the area and its accessible name must cover both runs as one.
    link->Inlines().Add(Lauf(" Bestätigung lesen"));
    // A link without text takes up no characters, so it gets no area and no visual child.
    auto leer = Link("");
    a.Block->Inlines().Add(Lauf("Vorher "));
    a.Block->Inlines().Add(link);
    a.Block->Inlines().Add(leer);
    a.Block->Inlines().Add(Lauf(" und nachher."));
    a.Fenster->Bild();

    ASSERT_EQ(a.Block->Verweisflaechen().size(), 1u);
    const auto& f = *a.Block->Verweisflaechen().front();
    EXPECT_EQ(f.Verweis(), link);
    EXPECT_EQ(f.Anfang(), 7);
    // "Vorher " takes positions 0 to 6, so the link starts at 7. Its runs have 14 and 18
    // characters, together 32, and the end at 39 is exclusive. Positions count UTF-16 units: the
    // "ä" is one here but would be two bytes in UTF-8.
    EXPECT_EQ(f.Ende(), 7 + 32);
    EXPECT_EQ(f.Automation().Name(), "Bitte hier die Bestätigung lesen");
    EXPECT_EQ(f.Automation().Rolle(), AutomationRolle::Verweis);
    ASSERT_EQ(f.Treffer().size(), 2u);
    ASSERT_EQ(f.Unterstriche().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& t = f.Treffer()[i];
        const auto& u = f.Unterstriche()[i];
        EXPECT_EQ(u.X, t.X);
        EXPECT_EQ(u.Width, t.Width);
        // The underline has to lie in the lower half of its hit rectangle and may pass the bottom
        // edge only by a rounding error.
        EXPECT_GT(u.Y, t.Y + t.Height / 2);
        EXPECT_LE(u.Bottom(), t.Bottom() + 0.01);
        EXPECT_EQ(u.Height, 1);
    }
    EXPECT_LT(f.Treffer()[0].Y, f.Treffer()[1].Y);
    EXPECT_EQ(f.Grenzen(), f.Treffer()[0].Union(f.Treffer()[1]));
    EXPECT_EQ(a.Block->VisualChildrenCount(), 1);

    // The underline row shows the link colour under each hit rectangle
    // (blended with the white ground where it covers a pixel partly).
    const auto& flaeche = a.Fenster->Flaeche();
    for (const auto& u : f.Unterstriche()) {
        const auto y = static_cast<std::int32_t>(a.Block->LayoutY() + u.Y + u.Height / 2);
        const auto x = static_cast<std::int32_t>(a.Block->LayoutX() + u.X + u.Width / 2);
        // Rows are stored one after another, and a pixel holds red in bits 16 to 23 and blue in
        // bits 0 to 7.
        const std::uint32_t p = flaeche.Pixel()[static_cast<std::size_t>(y * flaeche.Breite() + x)];
        const std::uint32_t r = (p >> 16) & 0xFF, b = p & 0xFF;
        // The pure link colour has red 0 and blue 200, the white ground 255 for both. If the line
        // covers half the pixel, red is about 127 and blue about 227, which passes; on bare ground
        // the two are equal and the second check fails. Roughly a third of the pixel must be
        // covered.
        EXPECT_LT(r, 0xB0u) << std::hex << p;
        EXPECT_GT(b, r + 0x40) << std::hex << p;
    }

    // Removing the inlines removes the area on the next arrange.
    a.Block->Inlines().RemoveAt(1);
    a.Fenster->Bild();
    EXPECT_TRUE(a.Block->Verweisflaechen().empty());
    EXPECT_EQ(a.Block->VisualChildrenCount(), 0);
}

TEST(TextBlockVerweise, a_press_activates_only_when_released_inside)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    a.Block->Inlines().Add(Lauf("Siehe "));
    auto link = a.Zaehle(Link("Anleitung"));
    a.Block->Inlines().Add(link);
    a.Block->Inlines().Add(Lauf(" unten."));
    a.Fenster->Bild();
    ASSERT_EQ(a.Block->Verweisflaechen().size(), 1u);
    const auto& f = *a.Block->Verweisflaechen().front();
    const auto p = a.Mitte(f);
    EXPECT_EQ(f.Cursor(), Cursors::Von(CursorArt::Hand));

    a.Fenster->Druecke(p.X, p.Y);
    EXPECT_TRUE(link->Gedrueckt());
    // The text is a single 14 px line at the top of an 80 px window, so y = 70 lies below the
    // link. The left button stays down during the move, which is what makes it a drag off the link
    // and not a mere hover.
    a.Fenster->Bewege(p.X, 70, ZeigerTasten::Links);
    EXPECT_FALSE(link->Gedrueckt());
    a.Fenster->LasseLos(p.X, 70);
    EXPECT_EQ(a.Klicks, 0);

    a.Fenster->Druecke(p.X, p.Y);
    a.Fenster->Bewege(p.X, 70, ZeigerTasten::Links);
    // Leaving does not cancel the press: coming back with the button still down shows the link as
    // pressed again, and the release then counts as a click.
    a.Fenster->Bewege(p.X, p.Y, ZeigerTasten::Links);
    EXPECT_TRUE(link->Gedrueckt());
    a.Fenster->LasseLos(p.X, p.Y);
    EXPECT_EQ(a.Klicks, 1);
    EXPECT_FALSE(link->Gedrueckt());
    EXPECT_TRUE(link->ZeigerDarueber());
    // A pointer press never shows the focus rectangle.
    EXPECT_FALSE(f.FokusrahmenSichtbar());

    // Disabled: no hand, no activation.
    link->SetIsEnabled(false);
    // The area is checked after another frame; it is the same object as before, now disabled along
    // with its link.
    a.Fenster->Bild();
    EXPECT_EQ(f.Cursor(), nullptr);
    EXPECT_FALSE(f.IsEnabled());
    a.Fenster->Druecke(p.X, p.Y);
    a.Fenster->LasseLos(p.X, p.Y);
    EXPECT_EQ(a.Klicks, 1);
}

TEST(TextBlockVerweise, tab_shows_the_focus_rectangle_and_enter_without_modifiers_activates)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a;
    auto erster = a.Zaehle(Link("Erster"));
    auto zweiter = a.Zaehle(Link("Zweiter"));
    a.Block->Inlines().Add(erster);
    a.Block->Inlines().Add(Lauf(" und "));
    a.Block->Inlines().Add(zweiter);
    a.Fenster->Bild();
    ASSERT_EQ(a.Block->Verweisflaechen().size(), 2u);
    // Copies of the pointers, not references into the list: they keep both areas alive after a
    // link is removed, so the later comparisons with f1 do not look at a freed object.
    const auto f1 = a.Block->Verweisflaechen()[0];
    const auto f2 = a.Block->Verweisflaechen()[1];

    a.Fenster->Taste(Key::Tab);
    EXPECT_EQ(a.Fenster->Eingabe().FocusedElement(), f1.get());
    EXPECT_TRUE(f1->FokusrahmenSichtbar());
    // Enter with Shift held must leave the counter at 0; only the plain key activates.
    a.Fenster->Taste(Key::Enter, ModifierKeys::Shift);
    EXPECT_EQ(a.Klicks, 0);
    a.Fenster->Taste(Key::Enter);
    EXPECT_EQ(a.Klicks, 1);
    a.Fenster->Taste(Key::Tab);
    EXPECT_EQ(a.Fenster->Eingabe().FocusedElement(), f2.get());
    EXPECT_FALSE(f1->FokusrahmenSichtbar());
    EXPECT_TRUE(f2->FokusrahmenSichtbar());

    // Removing the focused link moves focus on first; the other area stays.
    a.Fenster->Taste(Key::Tab, ModifierKeys::Shift);
    ASSERT_EQ(a.Fenster->Eingabe().FocusedElement(), f1.get());
    a.Block->Inlines().RemoveAt(0);
    a.Fenster->Bild();
    ASSERT_EQ(a.Block->Verweisflaechen().size(), 1u);
    // The same object as before, not a rebuilt one: the area of a link that stays is kept when its
    // neighbour goes.
    EXPECT_EQ(a.Block->Verweisflaechen().front(), f2);
    EXPECT_NE(a.Fenster->Eingabe().FocusedElement(), f1.get());

    // The invoke action of assistive technology activates as well.
    f2->Automation().AusfuehrerFunktion()(AutomationAktionen::Ausloesen);
    // One click came from Enter on the first link, the second from this action on the remaining
    // one.
    EXPECT_EQ(a.Klicks, 2);
}

TEST(TextBlockVerweise, tool_tip_and_help_text_name_the_address)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    struct Fall {
        const char* adresse;
        // An empty Objekt stands for a link without a tool tip.
        Objekt tip;
        std::string hilfe;
    };
    // Without a tip the help text is the address; with one, the address follows in brackets. The
    // relative address in the third row is left out. In the last row everything before the @ is
    // user information and not the host, so the help text puts the real host, evil.example, in
    // front of the full address.
    const std::vector<Fall> faelle{
        {"https://example.org/a", {}, "https://example.org/a"},
        {"https://example.org/a", Objekt::Von(std::string("Hilfe")), "Hilfe (https://example.org/a)"},
        {"seite.html", Objekt::Von(std::string("Nur der Tipp")), "Nur der Tipp"},
        {"https://bank.example@evil.example/", {}, "Host evil.example: https://bank.example@evil.example/"},
    };
    for (const auto& f : faelle) {
        // A fresh window for each case, so that no hover or open tip carries over from the one
        // before.
        Aufbau a;
        auto link = Link("Verweis", f.adresse);
        link->SetToolTip(f.tip);
        a.Block->Inlines().Add(link);
        a.Fenster->Bild();
        ASSERT_EQ(a.Block->Verweisflaechen().size(), 1u) << f.adresse;
        const auto& flaeche = *a.Block->Verweisflaechen().front();
        EXPECT_EQ(flaeche.Automation().HelpText(), f.hilfe) << f.adresse;
        // The area returns the link's own tip unchanged, even when it is empty; the address
        // appears in the help text only.
        EXPECT_TRUE(ToolTipService::GetToolTip(&flaeche) == f.tip) << f.adresse;

        // Resting on the link shows its tip.
        const Graphics::Point p = a.Mitte(flaeche);
        a.Fenster->Bewege(p.X, p.Y);
        a.Fenster->Bild(400);
        // Without a tip nothing may open, although the help text is not empty in that case.
        const ToolTip* gezeigt = ToolTipService::Von(&a.Fenster->Wurzel())->Gezeigt();
        if (f.tip.HatWert()) {
            ASSERT_NE(gezeigt, nullptr) << f.adresse;
            EXPECT_TRUE(gezeigt->Content() == f.tip) << f.adresse;
            // Having a visual parent means the tip has really been placed in a visual tree.
            EXPECT_NE(gezeigt->VisualParent(), nullptr) << f.adresse;
        } else {
            EXPECT_EQ(gezeigt, nullptr) << f.adresse;
        }
    }
    EXPECT_THROW(ToolTipService::GetToolTip(nullptr), ArgumentNullException);
}

TEST(TextBlockVerweise, more_than_1000_links_are_capped_and_reported_once_per_change)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    std::vector<std::string> meldungen;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            // The event carries the exception as a pointer, so it has to be thrown again to get at
            // its message.
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& x) {
            meldungen.push_back(x.what());
        }
        e.SetHandled(true);
    });
    Aufbau a(400, 2000);
    a.Block->SetTextWrapping(TextWrapping::Wrap);
    // One link more than the limit of 1000. The trailing space in each text gives the wrapping a
    // place to break.
    for (int i = 0; i < 1001; ++i)
        a.Block->Inlines().Add(Link("L" + std::to_string(i) + " ", nullptr));
    a.Fenster->Bild();
    EXPECT_EQ(a.Block->Verweisflaechen().size(), TextBlock::kGroessteVerweise);
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(meldungen[0], "Der TextBlock hat mehr als 1000 Links; die weiteren sind Text ohne Verweisfläche.");
    // Another pass without an inline change stays silent; a change reports again.
    a.Block->InvalidateArrange();
    // The new width forces another layout of the same 1001 links, which must not report a second
    // time.
    a.Panel->SetWidth(390);
    a.Fenster->Bild();
    EXPECT_EQ(meldungen.size(), 1u);
    // Adding a plain run is enough to count as a change, although the number of links stays the
    // same.
    a.Block->Inlines().Add(Lauf("."));
    a.Fenster->Bild();
    EXPECT_EQ(meldungen.size(), 2u);
    Anwendung::UnhandledException().Remove(token);
}

TEST(TextBlockVerweise, gallery_of_inline_labels_matches_its_golden_image)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(300, 110);
    // Takes the fixture's own block out of the panel; the rows below are separate blocks that
    // still inherit fonts and link colour from the panel.
    a.Panel->Children().Clear();
    const auto zeile = [&] {
        auto t = Neu<TextBlock>();
        t->SetMargin(Thickness{4, 3, 4, 3});
        a.Panel->FuegeHinzu(t);
        return t;
    };
    auto eins = zeile();
    auto fett = Lauf("Fett");
    fett->SetValue(TextElement::FontWeightProperty(), 700);
    auto kursiv = Lauf("kursiv");
    kursiv->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    auto rot = Lauf("rot");
    rot->SetValue(TextElement::ForegroundProperty(), Farbe(kRot));
    for (auto stueck : std::vector<std::shared_ptr<Inline>>{fett, Lauf(", "), kursiv, Lauf(" und "), rot, Lauf(".")})
        eins->Inlines().Add(stueck);
    auto zwei = zeile();
    zwei->Inlines().Add(Lauf("Mehr unter "));
    zwei->Inlines().Add(Link("example.org"));
    zwei->Inlines().Add(Lauf(" oder "));
    zwei->Inlines().Add(Link("Hilfe"));
    auto drei = zeile();
    // The row has 300 - 4 - 4 = 292 px, too little for the text, so the link continues on a second
    // line and has two underlines.
    drei->SetTextWrapping(TextWrapping::Wrap);
    drei->Inlines().Add(Lauf("Ein langer Verweis: "));
    drei->Inlines().Add(Link("die Datenschutzerklärung in voller Länge"));
    a.Fenster->Bild();
    // Tab onto the first link of the second row: its focus rectangle shows.
    a.Fenster->Taste(Key::Tab);
    // Renders again so that the focus rectangle is part of the picture that is compared below.
    a.Fenster->Bild();
    ASSERT_EQ(zwei->Verweisflaechen().size(), 2u);
    EXPECT_TRUE(zwei->Verweisflaechen().front()->FokusrahmenSichtbar());
    EXPECT_EQ(drei->Verweisflaechen().front()->Unterstriche().size(), 2u);
    a.Fenster->PruefeGolden("textblock_verweise", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden");
}

}
}
