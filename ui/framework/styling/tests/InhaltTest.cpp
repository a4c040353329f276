/*
 * Follows a content value on its way to the screen: the formatter turns it into text, a presenter
 * shows that text or a templated element as its child, and a control hosts the presenter inside
 * its template. The presenter and control tests call Measure by hand before they look at the child
 * or its parent, because that is the step after which the child is expected to match the content.
 * The last test covers the accessible name, which is read without any layout.
 */
#include "ui/controls/text/TextBlock.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/HeaderedContentControl.h"
#include "ui/framework/styling/Textformat.h"
#include "ui/framework/styling/tests/Meldefaenger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Zerant::UI::Test {
namespace {

// Gives back a marker instead of failing, so a missing or wrong child shows up as a text mismatch
// in the caller's EXPECT_EQ. The type check has to come first: the static_cast is valid only for a
// TextBlock or a type derived from it.
std::string TextVon(const ContentPresenter& p)
{
    const UIElement* kind = p.Kind();
    if (kind == nullptr || !kind->LaufzeitTyp().IstGleichOderAbgeleitet(TextBlock::kTyp))
        return "(kein Text)";
    return static_cast<const TextBlock*>(kind)->Text();
}

TEST(Textformat, ZusammengesetzteZahlformate)
{
    // Bare formats ("N2") and composite ones ("Wert: {0}") take the same path. Some rows pin edge
    // cases: -0.4 under N0 rounds to zero and must lose its minus sign; -9007199254740993 is one
    // past what a double holds exactly, so a detour through double would end in 992; -1 under x
    // shows all 32 bits; doubled braces give literal ones, so {{{0}}} with 7 reads {7}; text
    // ignores a number format.
    struct Fall {
        const char* format;
        Objekt wert;
        const char* erwartet; // nullptr: the format fails
    } faelle[] = {
        {"N2", Objekt::Von(3.14159), "3.14"},
        {"N", Objekt::Von(1234567.891), "1,234,567.89"},
        {"N0", Objekt::Von(-0.4), "0"},
        {"F3", Objekt::Von(2.5), "2.500"},
        {"N1", Objekt::Von(std::int64_t{-9007199254740993}), "-9,007,199,254,740,993.0"},
        {"Wert: {0}", Objekt::Von(std::int32_t{42}), "Wert: 42"},
        {"{0:D5}", Objekt::Von(std::int32_t{-42}), "-00042"},
        {"X4", Objekt::Von(std::int32_t{255}), "00FF"},
        {"x", Objekt::Von(std::int32_t{-1}), "ffffffff"},
        {"E2", Objekt::Von(12345.678), "1.23E+004"},
        {"P1", Objekt::Von(0.125), "12.5 %"},
        {"G", Objekt::Von(0.1), "0.1"},
        {"G3", Objekt::Von(1234567.0), "1.23E+06"},
        {"{{{0}}}", Objekt::Von(std::int64_t{7}), "{7}"},
        {"N2", Objekt::Von(std::string("Text")), "Text"},
        {"N2", Objekt::Von(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {"D", Objekt::Von(1.5), nullptr},
        {"{1}", Objekt::Von(1.5), nullptr},
        {"{0", Objekt::Von(1.5), nullptr},
        {"}", Objekt::Von(1.5), nullptr},
        {"N100", Objekt::Von(1.5), nullptr},
        {"0.00", Objekt::Von(1.5), nullptr},
    };
    for (const Fall& f : faelle) {
        const std::string format = f.format;
        const auto text = Textformat::Formatiere(Textformat::Zusammengesetzt(&format), f.wert);
        if (f.erwartet) {
            EXPECT_EQ(text.value_or("(Fehler)"), f.erwartet) << f.format;
        } else {
            // The streamed operands are evaluated only when the expectation fails, which is when
            // text has a value, so *text never reads an empty optional.
            EXPECT_FALSE(text.has_value()) << f.format << " " << *text;
        }
    }
    // A null format pointer is a caller's error and throws, unlike a malformed format, which comes
    // back as an empty result.
    EXPECT_THROW(Textformat::Zusammengesetzt(nullptr), ArgumentNullException);
}

TEST(ContentPresenter, TextUndVorlagen)
{
    auto p = Neu<ContentPresenter>();
    p->Measure(100, 100);
    EXPECT_EQ(p->Kind(), nullptr);
    EXPECT_EQ(p->DesiredSize(), (Graphics::Size{0, 0}));

    p->SetContent(Objekt::Von(std::int32_t{42}));
    p->Measure(100, 100);
    EXPECT_EQ(TextVon(*p), "42");
    EXPECT_EQ(p->DesiredSize(), p->Kind()->DesiredSize());
    EXPECT_GT(p->DesiredSize().Width, 0);
    // Kept to show that changing from 42 to "x" updates the same text child and does not build a
    // new one.
    const UIElement* block = p->Kind();
    p->SetContent(Objekt::Von(std::string("x")));
    p->Measure(100, 100);
    EXPECT_EQ(p->Kind(), block);
    EXPECT_EQ(TextVon(*p), "x");

    p->SetContentStringFormat("N2");
    p->SetContent(Objekt::Von(3.14159));
    p->Measure(100, 100);
    EXPECT_EQ(TextVon(*p), "3.14");
    // A format that fails shows the plain text.
    p->SetContentStringFormat("{1}");
    p->Measure(100, 100);
    EXPECT_EQ(TextVon(*p), Objekt::Von(3.14159).ToString());

    // Counts the template's calls. It must still be 1 at the end, although the content changes
    // once more after the template has built its element.
    int gebaut = 0;
    p->SetContentTemplate(std::make_shared<const DataTemplate>([&](const Objekt&) {
        ++gebaut;
        return Neu<Border>();
    }));
    p->Measure(100, 100);
    // The cast holds because the template returns a Border. The content reaches a templated
    // element as its DataContext, not as text.
    const auto* element = static_cast<const FrameworkElement*>(p->Kind());
    EXPECT_EQ(element->DataContext(), Objekt::Von(3.14159));
    // With the template unchanged the child stays too; just its DataContext moves on to "y".
    p->SetContent(Objekt::Von(std::string("y")));
    p->Measure(100, 100);
    EXPECT_EQ(p->Kind(), element);
    EXPECT_EQ(element->DataContext(), Objekt::Von(std::string("y")));
    EXPECT_EQ(gebaut, 1);
}

TEST(ContentControl, ElementInhaltUndZweiterElternteil)
{
    auto element = Neu<Border>();
    auto erste = Neu<ContentControl>();
    erste->SetContent(Objekt(element));
    erste->Measure(100, 100);
    // The parent is the presenter inside the control's template, not the control itself.
    EXPECT_EQ(element->VisualParent(), erste->GetTemplateChild<ContentPresenter>("PART_Inhalt").get());
    EXPECT_TRUE(erste->HasContent());

    auto zweite = Neu<ContentControl>();
    zweite->SetContent(Objekt(element));
    {
        // With false the catcher notes the report but leaves it unhandled; the exception is then
        // expected to come out of Measure, where the catch block checks it.
        Meldefaenger faenger(false);
        try {
            zweite->Measure(100, 100);
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Das Element hat schon einen Elternteil (ContentPresenter) und kann nicht "
                                   "zusätzlich im ContentPresenter stehen.");
        }
    }
    // Once the first control's template is replaced, the element moves.
    erste->SetTemplate(ControlTemplate::Fuer<ContentControl>(
        [](ContentControl&, VorlagenKontext&) { return Neu<Border>(); }));
    // Has to run before the second Measure: the new template holds a bare Border and no presenter,
    // so the element is free by the time the second presenter claims it.
    erste->ApplyTemplate();
    zweite->Measure(100, 100);
    EXPECT_EQ(element->VisualParent(), zweite->GetTemplateChild<ContentPresenter>("PART_Inhalt").get());
}

TEST(ContentControl, AutomationsnameAusInhaltOderKopf)
{
    auto c = Neu<ContentControl>();
    c->SetContent(Objekt::Von(std::string("Senden")));
    EXPECT_EQ(c->Automation().Name(), "Senden");
    // A number does not supply a name, and it does not clear the one taken from the earlier text
    // either.
    c->SetContent(Objekt::Von(std::int32_t{3}));
    EXPECT_EQ(c->Automation().Name(), "Senden");

    auto h = Neu<HeaderedContentControl>();
    // With a header in play the content no longer counts: the name stays empty until a header is
    // set, then follows it.
    h->SetContent(Objekt::Von(std::string("Inhalt")));
    EXPECT_EQ(h->Automation().Name(), "");
    h->SetHeader(Objekt::Von(std::string("Details")));
    EXPECT_TRUE(h->HasHeader());
    EXPECT_EQ(h->Automation().Name(), "Details");
    h->SetHeader(Objekt::Von(std::string("Mehr")));
    EXPECT_EQ(h->Automation().Name(), "Mehr");
    // A name set by hand wins over later header changes.
    h->Automation().SetName("Eigener Name");
    h->SetHeader(Objekt::Von(std::string("Weniger")));
    EXPECT_EQ(h->Automation().Name(), "Eigener Name");
}

}
}
