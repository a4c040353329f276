/*
 * Checks the search field controls from three sides: which property values are coerced and which
 * throw, which class handlers are entered, and what the templates build. Tests that look at parts
 * use Aufbau, which supplies the box, a window and parts looked up by name; the others work on a
 * bare box. The template tests then change properties on the box and read the effect on its parts.
 */
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/text/AutoCompleteBox.h"
#include "ui/controls/text/SearchBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/tests/Ergaenzungsaufbau.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Zerant::UI::Test {
namespace {

TEST(AutoCompleteBox, eigenschaften_zwingen_und_pruefen_ihre_werte)
{
    auto box = Neu<SearchBox>();
    EXPECT_EQ(box->FilterMode(), Filterart::Anfang);
    EXPECT_EQ(box->MinimumPrefixLength(), 1);
    EXPECT_EQ(box->MinimumPopulateDelay(), TimeSpan());
    EXPECT_EQ(box->MaxDropDownHeight(), 300);
    EXPECT_EQ(box->MaxLength(), 0);
    EXPECT_EQ(box->SearchDelay(), 150);
    EXPECT_FALSE(box->FeldFokussiert());
    EXPECT_FALSE(box->IsDropDownOpen());

    // Coerced, not refused.
    box->SetMinimumPrefixLength(-5);
    // -1 is the lowest value, so -5 ends there, while 0 is a value of its own and stays.
    EXPECT_EQ(box->MinimumPrefixLength(), -1);
    box->SetMinimumPrefixLength(0);
    EXPECT_EQ(box->MinimumPrefixLength(), 0);
    box->SetMinimumPopulateDelay(TimeSpan::FromMinutes(1));
    // Held between zero and ten seconds: a minute becomes ten seconds, -1 ms becomes zero.
    EXPECT_EQ(box->MinimumPopulateDelay(), TimeSpan::FromSeconds(10));
    box->SetMinimumPopulateDelay(TimeSpan::FromMilliseconds(-1));
    EXPECT_EQ(box->MinimumPopulateDelay(), TimeSpan());
    box->SetSearchDelay(20'000);
    EXPECT_EQ(box->SearchDelay(), 10'000);
    box->SetSearchDelay(-3);
    EXPECT_EQ(box->SearchDelay(), 0);

    // Refused, the old value stays.
    box->SetMaxDropDownHeight(std::numeric_limits<double>::infinity());
    // Infinity is allowed, NaN and negative heights are not. As infinity differs from the initial
    // 300, the check below shows that a refused call neither changes nor resets the value.
    EXPECT_THROW(box->SetMaxDropDownHeight(std::nan("")), ArgumentException);
    EXPECT_THROW(box->SetMaxDropDownHeight(-1), ArgumentException);
    EXPECT_TRUE(std::isinf(box->MaxDropDownHeight()));
    // Set away from the initial Anfang first, so that a reset would show.
    box->SetFilterMode(Filterart::Eigene);
    EXPECT_THROW(box->SetFilterMode(static_cast<Filterart>(14)), ArgumentException);
    EXPECT_EQ(box->FilterMode(), Filterart::Eigene);
    EXPECT_THROW(box->SetMaxLength(-1), ArgumentException);
    EXPECT_EQ(box->MaxLength(), 0);
}

TEST(AutoCompleteBox, klassenhandler_sind_eingetragen)
{
    Neu<SearchBox>();
    struct Fall {
        const RoutedEvent& Ereignis;
        const Typ& Klasse;
        bool AuchBehandelte;
    };
    for (const Fall& f : {Fall{TextBoxBase::TextChangedEvent(), AutoCompleteBox::kTyp, false},
             {UIElement::KeyDownEvent(), AutoCompleteBox::kTyp, false},
             {UIElement::GotFocusEvent(), AutoCompleteBox::kTyp, false},
             {UIElement::LostFocusEvent(), AutoCompleteBox::kTyp, true},
             {UIElement::GotFocusEvent(), SearchBox::kTyp, true},
             {UIElement::LostFocusEvent(), SearchBox::kTyp, true}}) {
        SCOPED_TRACE(f.Ereignis.Name() + " " + std::string(f.Klasse.Name()));
        int gefunden = 0;
        for (const KlassenHandler& h : *EventManager::KlassenHandlerVon(f.Ereignis)) {
            // Classes are matched by address, so an entry of AutoCompleteBox is not counted for
            // SearchBox.
            if (h.Klasse == &f.Klasse) {
                ++gefunden;
                EXPECT_EQ(h.AuchBehandelte, f.AuchBehandelte);
            }
        }
        // Two entries would be a failure too: the handler would run twice for one event.
        EXPECT_EQ(gefunden, 1);
    }
}

TEST(AutoCompleteBox, maxlength_geht_an_das_textfeld)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<AutoCompleteBox> a;
    auto feld = a.Hole<TextBox>("PART_TextBox");
    ASSERT_TRUE(feld);
    a.Box->SetMaxLength(3);
    EXPECT_EQ(feld->MaxLength(), 3);
    // Typed text goes to the focused element, so without this the characters would not reach the
    // field.
    feld->Focus();
    // One event per character: `S`, `u` and `c` fill the limit of 3, and `h` and `e` are turned
    // away.
    for (char16_t c : std::u16string_view(u"Suche"))
        a.Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
    EXPECT_EQ(feld->Text(), "Suc");
    // Beyond what a text buffer holds: no limit in the field either.
    a.Box->SetMaxLength(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(feld->MaxLength(), TextPuffer::kGroessteLaenge);
}

TEST(SearchBox, standardvorlage_legt_symbol_feld_und_knopf_an)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau<SearchBox> a;
    auto symbol = a.Hole<PathIcon>("PART_Suchsymbol");
    auto knopf = a.Hole<Button>("PART_Loeschknopf");
    auto feld = a.Hole<TextBox>("PART_TextBox");
    ASSERT_TRUE(symbol && knopf && feld);
    EXPECT_TRUE(a.Hole<Popup>("PART_Popup") && a.Hole<Control>("PART_SelectingItemsControl"));

    EXPECT_EQ(symbol->Data(), Symbole::Suche());
    EXPECT_EQ(symbol->Width(), 14);
    EXPECT_EQ(symbol->Height(), 14);
    EXPECT_FALSE(symbol->IsHitTestVisible());
    EXPECT_EQ(symbol->Margin(), (Thickness{10, 0, 4, 0}));
    EXPECT_EQ(DockPanel::GetDock(symbol.get()), Dock::Left);

    // Being neither focusable nor a tab stop, the button does not take the focus from the field
    // when it is clicked or tabbed past.
    EXPECT_FALSE(knopf->Focusable());
    EXPECT_FALSE(knopf->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_EQ(knopf->Padding(), (Thickness{6, 6, 6, 6}));
    EXPECT_EQ(knopf->Margin(), (Thickness{0, 0, 4, 0}));
    EXPECT_EQ(DockPanel::GetDock(knopf.get()), Dock::Right);
    const auto* kreuz = knopf->Content().AlsObjekt().get();
    // The type is asserted first because the static_casts below rely on it.
    ASSERT_NE(dynamic_cast<const PathIcon*>(kreuz), nullptr);
    EXPECT_EQ(static_cast<const PathIcon*>(kreuz)->Data(), Symbole::Schliessen());
    EXPECT_EQ(static_cast<const PathIcon*>(kreuz)->Width(), 10);

    EXPECT_EQ(feld->Template(), TextBoxBase::PlatzhalterVorlage());
    EXPECT_EQ(feld->BorderThickness(), Thickness{});
    EXPECT_EQ(feld->Padding(), Thickness{});
    EXPECT_EQ(feld->MinHeight(), 0);

    // The clear button shows only while there is text to clear.
    EXPECT_EQ(knopf->Visibility(), Visibility::Collapsed);
    a.Box->SetText("Rechnung");
    EXPECT_EQ(knopf->Visibility(), Visibility::Visible);

    // Laid out: symbol, then the field filling the middle, then the button.
    a.Fenster->Bild();
    // Offsets are relative to the parent, so comparing them makes sense only among siblings, and
    // only once Bild() has laid out the window.
    const auto links = [](const UIElement& e) { return e.LokalZuEltern().OffsetX; };
    EXPECT_LT(links(*symbol), links(*feld));
    EXPECT_LT(links(*feld), links(*knopf));
    EXPECT_GT(feld->RenderWidth(), 200);
}

TEST(SearchBox, baue_nimmt_rahmen_seite_pinsel_und_klappe)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto rahmen = Neu<Border>();
    auto eigeneKlappe = Neu<Popup>();
    const auto pinsel = Farbe(0xAA);
    // The lambda holds rahmen and eigeneKlappe by reference and puts these very objects into the
    // tree, so both must outlive the template's use, and the template suits a single box.
    const auto vorlage = ControlTemplate::Fuer<SearchBox>([&](SearchBox&, VorlagenKontext& k) {
        // The side function returns true for left-to-right, which docks the symbol on the right.
        // The brush is named by its property, so later changes on the box are followed.
        return SearchBox::Baue(
            &k, rahmen, [](Control& c) { return c.FlowDirection() == UI::FlowDirection::LeftToRight; },
            &Control::BorderBrushProperty(), eigeneKlappe);
    });
    Aufbau<SearchBox> a(vorlage);
    auto symbol = a.Hole<PathIcon>("PART_Suchsymbol");
    auto knopf = a.Hole<Button>("PART_Loeschknopf");
    ASSERT_TRUE(symbol && knopf);

    // The standard margin 10, 0, 4, 0 mirrored: the 10 stays towards the outer edge.
    EXPECT_EQ(symbol->Margin(), (Thickness{4, 0, 10, 0}));
    EXPECT_EQ(DockPanel::GetDock(symbol.get()), Dock::Right);
    EXPECT_EQ(a.Box->GetTemplateChild<Popup>("PART_Popup"), nullptr) << "the given drop-down is used";
    EXPECT_EQ(eigeneKlappe->VisualParent(), rahmen->VisualParent());
    // Without this the line above would also pass with two null parents.
    EXPECT_NE(rahmen->VisualParent(), nullptr);

    // Set only after the template was built, so it shows a live link to the chosen property rather
    // than a value read once.
    a.Box->SetBorderBrush(pinsel);
    EXPECT_EQ(symbol->GetValue(TextElement::ForegroundProperty()), pinsel);
    EXPECT_EQ(knopf->GetValue(TextElement::ForegroundProperty()), pinsel);
    EXPECT_EQ(symbol->Fuellung(), pinsel);
    // A given frame is taken as it is, not bound.
    a.Box->SetBackground(pinsel);
    EXPECT_EQ(rahmen->Background(), nullptr);
}

TEST(SearchBox, ohne_kontext_scheitern_die_bauer)
{
    // Both throw at the call itself, before a box or a template is involved.
    EXPECT_THROW(SearchBox::Baue(nullptr), ArgumentNullException);
    EXPECT_THROW(AutoCompleteBox::Klappe(nullptr), ArgumentNullException);
}

}
}
