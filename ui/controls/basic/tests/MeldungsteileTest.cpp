// The parts of a message box that need no window: the button row, the
// content panel, the card's width rule, the surface, and the arguments.
#include "ui/controls/basic/Dialogkarte.h"
#include "ui/controls/basic/Knopfreihe.h"
#include "ui/controls/basic/Meldungsflaeche.h"
#include "ui/controls/basic/Meldungsinhalt.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/basic/MessageBox.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Zerant::UI {
namespace {

using R = MessageBoxResult;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<Border> Kasten(double breite, double hoehe)
{
    // Minimum sizes, so the element stretches over the room it is given.
    auto k = Neu<Border>();
    k->SetMinWidth(breite);
    k->SetMinHeight(hoehe);
    return k;
}

// The defaulted comparison is exact, with no tolerance. The expected layouts therefore use numbers
// that divide evenly, such as (400 - 16) / 3 = 128.
struct Lage {
    double x, y, w, h;
    bool operator==(const Lage&) const = default;
};

Lage LageVon(const UIElement& e) { return { e.LayoutX(), e.LayoutY(), e.RenderWidth(), e.RenderHeight() }; }

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the four
// numbers instead of raw bytes.
void PrintTo(const Lage& l, std::ostream* os) { *os << "(" << l.x << ", " << l.y << ", " << l.w << ", " << l.h << ")"; }

// Measure has to come first, because Arrange places children by the sizes it recorded. Both get
// the same room, as if a parent handed over all it has.
void Lege(UIElement& e, double w, double h)
{
    e.Measure(w, h);
    e.Arrange(0, 0, w, h);
}

// The row stacks when its buttons and the gaps between them are wider than the room. An exact fit
// of 256 in 256 still counts as a row, and a single button doesn't stack even when it is too wide.
TEST(Knopfreihe, three_buttons_of_80_stack_in_200_and_two_stay_in_a_row)
{
    struct Fall {
        const char* name;
        int knoepfe;
        double breite;
        bool gestapelt;
        Graphics::Size gewuenscht;
        std::vector<Lage> lagen;
    };
    // The desired width of a stack is that of one button, 80, although each is later stretched to
    // the full 200. In the last case 50 - 80 would put a right-aligned button at -30; it starts at
    // 0 instead and runs over the right edge.
    const std::vector<Fall> faelle = {
        // Row width 3 x 80 + 2 x 8 = 256 > 200.
        { "drei", 3, 200, true, { 80, 3 * 30 + 2 * 8 },
            { { 0, 0, 200, 30 }, { 0, 38, 200, 30 }, { 0, 76, 200, 30 } } },
        // 168 fits: aligned to the right.
        { "zwei", 2, 200, false, { 168, 30 }, { { 32, 0, 80, 30 }, { 120, 0, 80, 30 } } },
        { "drei breit", 3, 256, false, { 256, 30 }, { { 0, 0, 80, 30 }, { 88, 0, 80, 30 }, { 176, 0, 80, 30 } } },
        { "einer", 1, 50, false, { 50, 30 }, { { 0, 0, 80, 30 } } },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto reihe = Neu<Knopfreihe>();
        std::vector<std::shared_ptr<Border>> knoepfe;
        for (int i = 0; i < f.knoepfe; ++i)
            reihe->FuegeHinzu(knoepfe.emplace_back(Kasten(80, 30)));
        // The height is unlimited, so the width alone decides between row and stack.
        reihe->Measure(f.breite, kInf);
        EXPECT_EQ(reihe->Gestapelt(), f.gestapelt);
        EXPECT_EQ(reihe->DesiredSize(), f.gewuenscht);
        reihe->Arrange(0, 0, f.breite, reihe->DesiredSize().Height);
        for (int i = 0; i < f.knoepfe; ++i)
            EXPECT_EQ(LageVon(*knoepfe[i]), f.lagen[i]) << i;
    }
}

// In a row the buttons share the width of the widest: 3 x 100 + 2 x 8 = 316, so the first starts
// at 400 - 316 = 84. With their own widths they need 216 and start at 184. The shared-width case
// divides the whole room into (400 - 16) / 3 = 128 each. A row gives every button the tallest
// height, 30, while a stack keeps each button's own, so the second starts at 30 + 8 = 38 and the
// third at 38 + 20 + 8 = 66.
TEST(Knopfreihe, the_theme_switches_order_widths_stacking_and_the_gap)
{
    struct Fall {
        const char* name;
        bool zuletzt, gestapelt, textknoepfe, mittig;
        double abstand;
        double breite;
        // Listed in the order the buttons are added, not the order seen. In the reversed case the
        // first button added is therefore the one at 300.
        std::vector<Lage> lagen;
    };
    // Buttons of 60, 100 and 40 wide, 30, 20 and 30 high.
    const std::vector<Fall> faelle = {
        { "uniform", false, false, false, false, 8, 400, { { 84, 0, 100, 30 }, { 192, 0, 100, 30 }, { 300, 0, 100, 30 } } },
        { "reversed", true, false, false, false, 8, 400, { { 300, 0, 100, 30 }, { 192, 0, 100, 30 }, { 84, 0, 100, 30 } } },
        { "own widths", false, false, true, false, 8, 400, { { 184, 0, 60, 30 }, { 252, 0, 100, 30 }, { 360, 0, 40, 30 } } },
        { "shared width", false, false, false, true, 8, 400, { { 0, 0, 128, 30 }, { 136, 0, 128, 30 }, { 272, 0, 128, 30 } } },
        { "stacked by theme", false, true, false, false, 8, 400, { { 0, 0, 400, 30 }, { 0, 38, 400, 20 }, { 0, 66, 400, 30 } } },
        { "stacked own widths", false, true, true, false, 8, 400, { { 340, 0, 60, 30 }, { 300, 38, 100, 20 }, { 360, 66, 40, 30 } } },
        // Unusable gaps fall back to 8; a huge one counts as 1000.
        { "negative gap", false, false, false, false, -1, 400, { { 84, 0, 100, 30 }, { 192, 0, 100, 30 }, { 300, 0, 100, 30 } } },
        { "NaN gap", false, false, false, false, std::nan(""), 400, { { 84, 0, 100, 30 }, { 192, 0, 100, 30 }, { 300, 0, 100, 30 } } },
        { "huge gap", false, true, false, false, 5000, 400, { { 0, 0, 400, 30 }, { 0, 1030, 400, 20 }, { 0, 2050, 400, 30 } } },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto reihe = Neu<Knopfreihe>();
        // The switches are set on the row's own resources before the first Measure, so each case
        // has its own values and no theme has to be loaded.
        const auto& r = reihe->Resources();
        r->Setze(ThemeMasse::DialogBestaetigenZuletzt(), f.zuletzt);
        r->Setze(ThemeMasse::DialogKnoepfeGestapelt(), f.gestapelt);
        r->Setze(ThemeMasse::DialogTextknoepfe(), f.textknoepfe);
        r->Setze(ThemeMasse::DialogTextMittig(), f.mittig);
        r->Setze(ThemeMasse::DialogKnopfAbstand(), f.abstand);
        const std::vector<std::shared_ptr<Border>> k = { Kasten(60, 30), Kasten(100, 20), Kasten(40, 30) };
        for (const auto& b : k)
            reihe->FuegeHinzu(b);
        // A collapsed child must not count. If it did, its width of 500 would become the shared
        // width and force a stack in the 400 given, and its gap would shift the others.
        auto weg = Kasten(500, 500);
        weg->SetVisibility(Visibility::Collapsed);
        reihe->FuegeHinzu(weg);
        reihe->Measure(f.breite, kInf);
        reihe->Arrange(0, 0, f.breite, reihe->DesiredSize().Height);
        for (std::size_t i = 0; i < k.size(); ++i)
            EXPECT_EQ(LageVon(*k[i]), f.lagen[i]) << i;
        EXPECT_EQ(LageVon(*weg), (Lage{ 0, 0, 0, 0 }));
    }
}

// The symbol and the text are 16 apart in both arrangements. Beside each other they want 32 + 16 =
// 48 by the taller height, 50; one above the other they want 32 by 32 + 16 + 50 = 98.
TEST(Meldungsinhalt, the_symbol_sits_beside_or_centred_above_the_text)
{
    for (const bool mittig : { false, true }) {
        SCOPED_TRACE(mittig);
        auto inhalt = Neu<Meldungsinhalt>();
        inhalt->Resources()->Setze(ThemeMasse::DialogTextMittig(), mittig);
        auto symbol = Kasten(32, 32);
        auto text = Neu<Border>();
        text->SetMinHeight(50);
        // The order of adding matters: with two children the first is laid out as the symbol and
        // the second as the text.
        inhalt->FuegeHinzu(symbol);
        inhalt->FuegeHinzu(text);
        inhalt->Measure(300, 200);
        EXPECT_EQ(inhalt->DesiredSize(), (mittig ? Graphics::Size{ 32, 98 } : Graphics::Size{ 48, 50 }));
        inhalt->Arrange(0, 0, 300, 200);
        // Centred, the symbol starts at (300 - 32) / 2 = 134.
        EXPECT_EQ(LageVon(*symbol), (mittig ? Lage{ 134, 0, 32, 32 } : Lage{ 0, 0, 32, 32 }));
        // The text takes all the room the symbol leaves: 200 - 48 = 152 of the height when below
        // it, 300 - 48 = 252 of the width when beside it.
        EXPECT_EQ(LageVon(*text), (mittig ? Lage{ 0, 48, 300, 152 } : Lage{ 48, 0, 252, 200 }));
    }
    // Without a symbol the text fills the panel.
    auto inhalt = Neu<Meldungsinhalt>();
    auto text = Kasten(70, 20);
    inhalt->FuegeHinzu(text);
    Lege(*inhalt, 300, 200);
    // A lone child is taken as the text, and no 48 is reserved for a symbol and its gap.
    EXPECT_EQ(inhalt->DesiredSize(), (Graphics::Size{ 70, 20 }));
}

// Content that wants to be 900 wide and wraps: 20 per line.
class Fliesstext : public FrameworkElement {
    ZERANT_TYP(Fliesstext, FrameworkElement)
public:
    explicit Fliesstext(double breite, double hoehe = 20)
        : m_breite(breite)
        , m_hoehe(hoehe)
    {
    }
    // The width of the latest measure, -1 until there is one. The card measures its content more
    // than once, so this shows the width it settled on.
    double zuletzt = -1;

protected:
    Graphics::Size MeasureOverride(double width, double) override
    {
        zuletzt = width;
        // With unlimited room the minimum is the wanted width, which is how the card learns what
        // the content would like.
        const double w = std::min(width, m_breite);
        // 900 in a width of 548 gives 1.64, rounded up to two lines. The check for w > 0 keeps the
        // case without room from dividing by zero.
        return { w, w > 0 ? m_hoehe * std::ceil(m_breite / w) : m_hoehe };
    }

private:
    double m_breite;
    double m_hoehe;
};

// A card whose template is nothing but the text, with no frame or padding. The card's desired size
// is therefore the text's own, and the width rule can be read off directly.
class Testkarte : public Dialogkarte {
    ZERANT_TYP(Testkarte, Dialogkarte)
public:
    explicit Testkarte(std::shared_ptr<Fliesstext> text)
        : text(std::move(text))
    {
    }
    std::shared_ptr<Fliesstext> text;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override
    {
        return ControlTemplate::Fuer<Testkarte>([](Testkarte& k, VorlagenKontext&) -> std::shared_ptr<UIElement> {
            // Returns the element the test already holds, so the test can read its last measured
            // width afterwards.
            return k.text;
        });
    }
};

// Without theme values the card stays between 320 and 548. The room wins over the minimum, so 300
// gives 300 and 0 gives 0, and the minimum wins over a smaller maximum, so 600 and 400 give 600. A
// negative minimum and a maximum of zero are ignored, which brings back 320.
TEST(Dialogkarte, keeps_its_width_between_the_theme_widths_and_the_room)
{
    struct Fall {
        const char* name;
        double will;
        double raum;
        double min, max;
        double breite;
    };
    // NaN marks a case that leaves both theme widths unset. It has to be tested with isnan, since
    // NaN compares unequal even to itself.
    const double fehlt = std::nan("");
    const std::vector<Fall> faelle = {
        { "small content", 100, kInf, fehlt, fehlt, 320 },
        { "wide content", 900, kInf, fehlt, fehlt, 548 },
        { "narrow room", 100, 300, fehlt, fehlt, 300 },
        { "no room", 100, 0, fehlt, fehlt, 0 },
        { "min above max", 100, kInf, 600, 400, 600 },
        { "unusable metrics", 100, kInf, -5, 0, 320 },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto text = Neu<Fliesstext>(f.will);
        auto karte = Neu<Testkarte>(text);
        if (!std::isnan(f.min)) {
            karte->Resources()->Setze(ThemeMasse::DialogBreiteMin(), f.min);
            karte->Resources()->Setze(ThemeMasse::DialogBreiteMax(), f.max);
        }
        karte->Measure(f.raum, 1000);
        EXPECT_EQ(karte->DesiredSize().Width, f.breite);
        // The second measure wraps at the card's width.
        EXPECT_EQ(text->zuletzt, f.breite);
    }
    // The height has to belong to the final width: 900 wrapped at 548 takes two lines of 20. A
    // card that kept the height of its first, unlimited measure would report 20.
    auto text = Neu<Fliesstext>(900);
    auto karte = Neu<Testkarte>(text);
    karte->Measure(kInf, 1000);
    EXPECT_EQ(karte->DesiredSize().Height, 40);
}

// The surface floats the card once either direction has more than 2 to spare. 322 x 22 leaves
// exactly 2 each way and doesn't float, while 322 x 24 leaves 4 in height and does. The centre is
// half the rest: (1000 - 320) / 2 = 340 and (600 - 20) / 2 = 290. A surface smaller than the card
// gives it all there is, from 0, 0.
TEST(Meldungsflaeche, a_larger_surface_centres_the_card_and_lets_it_float)
{
    auto karte = Neu<Testkarte>(Neu<Fliesstext>(100));
    auto flaeche = Neu<Meldungsflaeche>(karte);
    struct Fall {
        double w, h;
        bool schwebt;
        Lage lage;
    };
    // The card wants 320 x 20; within 2 of that it fills the surface.
    for (const Fall& f : std::vector<Fall>{ { 322, 22, false, { 1, 1, 320, 20 } }, { 1000, 600, true, { 340, 290, 320, 20 } },
             { 322, 24, true, { 1, 2, 320, 20 } }, { 200, 10, false, { 0, 0, 200, 10 } } }) {
        SCOPED_TRACE(f.w);
        Lege(*flaeche, f.w, f.h);
        EXPECT_EQ(flaeche->Schwebt(), f.schwebt);
        // The surface passes its state on to the card, so the two must agree after every layout,
        // also when floating ends again as in the last case.
        EXPECT_EQ(karte->Schwebend(), f.schwebt);
        EXPECT_EQ(LageVon(*karte), f.lage);
    }
    EXPECT_THROW(Neu<Meldungsflaeche>(nullptr), ArgumentNullException);
}

TEST(MessageBox, arguments_are_checked_in_order_and_texts_shortened)
{
    struct Fall {
        int knoepfe, symbol, standard;
        const char* param;
    };
    // Each of the first three cases corrects one more argument. With all three wrong the buttons
    // are named, then the symbol, then the default, which fixes the order of the checks.
    for (const Fall& f : std::vector<Fall>{ { 7, 17, 8, "knoepfe" }, { 6, 17, 8, "symbol" }, { 6, 64, 8, "standard" },
             { 0, 0, 12, "standard" }, { 0, 0, 9, "standard" } }) {
        // EXPECT_THROW would only see the type of the exception. The catch also reads which
        // parameter it names, and ADD_FAILURE is reached only if nothing was thrown.
        try {
            MessageBox::Pruefe(static_cast<MessageBoxButton>(f.knoepfe), static_cast<MessageBoxImage>(f.symbol),
                static_cast<R>(f.standard));
            ADD_FAILURE() << f.param;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), f.param);
        }
    }
    // The default is checked only for being a known result, not for belonging to the button set.
    // The set here holds OK alone, and the other results still pass.
    for (int standard : { 0, 1, 7, 10, 11 })
        EXPECT_NO_THROW(MessageBox::Pruefe(MessageBoxButton::OK, MessageBoxImage::Question, static_cast<R>(standard)));

    EXPECT_EQ(MessageBox::Kuerze(std::nullopt), "");
    const std::string genau(MessageBox::kLaengsterText, 'a');
    EXPECT_EQ(MessageBox::Kuerze(genau), genau);
    // The limit counts UTF-16 units, so the UTF-8 result is converted before its length is
    // checked. Of the 70,000 units 65,535 stay and the ellipsis makes 65,536.
    const std::u16string lang = Utf8ZuUtf16(MessageBox::Kuerze(std::string(70000, 'x')));
    ASSERT_EQ(lang.size(), 65536u);
    EXPECT_EQ(lang.substr(0, 65535), std::u16string(65535, u'x'));
    EXPECT_EQ(lang.back(), u'…');
    // A pair would be cut: its high half at 65,535 goes too.
    std::u16string paare(65534, u'y');
    paare += u"\U0001F600\U0001F600";
    // The input has 65,534 + 4 + 3 = 65,541 units. A plain cut after 65,535 would end in the first
    // half of a surrogate pair, which is no valid text and can't be turned into UTF-8. Dropping
    // that half leaves 65,534 units, and the ellipsis makes 65,535.
    const std::u16string gekuerzt = Utf8ZuUtf16(MessageBox::Kuerze(Utf16ZuUtf8(paare + u"zzz")));
    ASSERT_EQ(gekuerzt.size(), 65535u);
    EXPECT_EQ(gekuerzt.substr(0, 65534), std::u16string(65534, u'y'));
    EXPECT_EQ(gekuerzt.back(), u'…');
}

TEST(Meldungskarte, captions_button_sets_and_the_visible_order)
{
    // Continue and None share one caption, so a caption can't be mapped back to its result.
    const std::vector<std::pair<R, const char*>> beschriftungen = { { R::OK, "OK" }, { R::Cancel, "Abbrechen" },
        { R::Abort, "Beenden" }, { R::Retry, "Wiederholen" }, { R::Ignore, "Ignorieren" }, { R::Yes, "Ja" },
        { R::No, "Nein" }, { R::TryAgain, "Erneut versuchen" }, { R::Continue, "Weiter" }, { R::None, "Weiter" } };
    for (const auto& [ergebnis, text] : beschriftungen)
        EXPECT_EQ(Meldungskarte::Beschriftung(ergebnis), text);

    using B = MessageBoxButton;
    struct Fall {
        B knoepfe;
        std::vector<R> ergebnisse;
        R abbruch;
    };
    // The third value is the answer when the box is closed without a button. It is Cancel where
    // the set has one and OK for OK alone. None means there is no such answer, and the box then
    // refuses Escape and the close button.
    for (const Fall& f : std::vector<Fall>{ { B::OK, { R::OK }, R::OK }, { B::OKCancel, { R::OK, R::Cancel }, R::Cancel },
             { B::AbortRetryIgnore, { R::Abort, R::Retry, R::Ignore }, R::None },
             { B::YesNoCancel, { R::Yes, R::No, R::Cancel }, R::Cancel }, { B::YesNo, { R::Yes, R::No }, R::None },
             { B::RetryCancel, { R::Retry, R::Cancel }, R::Cancel },
             { B::CancelTryContinue, { R::Cancel, R::TryAgain, R::Continue }, R::Cancel } }) {
        EXPECT_EQ(MessageBox::Ergebnisse(f.knoepfe), f.ergebnisse);
        EXPECT_EQ(MessageBox::Abbruchergebnis(f.knoepfe), f.abbruch);
    }

    auto karte = Neu<Meldungskarte>("T", "X", MessageBoxImage::None, std::vector<R>{ R::OK, R::Cancel }, R::OK, R::Cancel);
    // The card itself takes no focus and is no tab stop; the keyboard goes to its buttons.
    EXPECT_FALSE(karte->Focusable());
    EXPECT_FALSE(karte->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_EQ(karte->SichtbareFolge(), (std::vector<R>{ R::OK, R::Cancel }));
    // The card already exists when the switch changes, so the visible order has to be worked out
    // at each call and not kept from construction. The button row reads the same switch, which
    // keeps the two orders alike.
    karte->Resources()->Setze(ThemeMasse::DialogBestaetigenZuletzt(), true);
    EXPECT_EQ(karte->SichtbareFolge(), (std::vector<R>{ R::Cancel, R::OK }));
}

}
}
