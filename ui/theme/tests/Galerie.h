/*
 * Builds a fixed scene of buttons, check boxes, radio buttons and scroll bars on one grid and
 * gives tests the means to look inside it. A test creates the scene with a theme, puts its root
 * into a TestFenster, sends input, lets time pass with Laufe and then fetches template parts by
 * name. The colour of a part is compared with the theme's colour for a key, both as optionals, so
 * that having no brush can be expected too. Parts can be fetched once the control's template is in
 * place, which the tests ensure by drawing a first frame.
 */
#pragma once
// Test-only: the gallery of the Fluent button, check box, radio and scroll
// bar templates, on a root that carries the theme and its window colour.

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Zerant::UI::Test {

// Empty for a null pointer and for a brush that is not a solid colour, since dynamic_cast yields
// null in both cases.
inline std::optional<Graphics::Color> Farbe(const std::shared_ptr<const Graphics::Brush>& p)
{
    if (const auto* s = dynamic_cast<const Graphics::SolidColorBrush*>(p.get()))
        return s->Color();
    return std::nullopt;
}

inline std::optional<Graphics::Color> Palette(
    const Theme& t, const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& k)
{
    std::shared_ptr<const Graphics::Brush> p;
    return t.Resources()->TryGet(k, p) ? Farbe(p) : std::nullopt;
}

// Throws with the part's name when the control has no context yet or its template lacks the part,
// so a test stops there instead of following a null pointer. The cast to T is unchecked: the
// caller must know the part's type.
template <typename T>
std::shared_ptr<T> Teil(const Control& c, std::string_view name)
{
    const std::shared_ptr<UIElement>* teil = c.Kontext() ? c.Kontext()->FindeTeil(name) : nullptr;
    if (teil == nullptr)
        throw std::runtime_error("Teil fehlt: " + std::string(name));
    return std::static_pointer_cast<T>(*teil);
}

// A run starts at the first frame after its change: one frame to start it,
// one at ms after that.
inline void Laufe(TestFenster& fenster, std::int64_t ms)
{
    // With the clock at 0 and ms at 90, frames are drawn at 1 and 91. One frame at 90 alone would
    // merely start the run.
    const std::int64_t start = fenster.Jetzt() + 1;
    fenster.Bild(start);
    fenster.Bild(start + ms);
}

// Where this folder's goldens live.
inline const std::filesystem::path& Goldens()
{
    static const std::filesystem::path p = std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/theme/tests/golden";
    return p;
}

// The children share the grid's one cell. Aligned to its top left corner, their margin acts as a
// position, so (120, 16) is where the control starts.
template <typename T>
std::shared_ptr<T> Platziere(Grid& grid, std::shared_ptr<T> e, double x, double y)
{
    e->SetHorizontalAlignment(HorizontalAlignment::Left);
    e->SetVerticalAlignment(VerticalAlignment::Top);
    e->SetMargin({x, y, 0, 0});
    grid.FuegeHinzu(e);
    return e;
}

// The positions are part of the contract. Tests aim the pointer at fixed coordinates, such as
// (130, 24) for the button at (120, 16), and the goldens show the whole scene, so moving a control
// affects both.
struct Galerie {
    std::shared_ptr<Grid> Wurzel = Neu<Grid>();
    std::shared_ptr<Button> Standard;
    std::shared_ptr<Button> Akzent;
    std::shared_ptr<CheckBox> Drei;
    std::shared_ptr<CheckBox> Gewaehlt;
    std::shared_ptr<CheckBox> Gesperrt;
    std::shared_ptr<RadioButton> Eins;
    std::shared_ptr<RadioButton> Zwei;
    std::shared_ptr<ScrollBar> Senkrecht;
    std::shared_ptr<ScrollBar> Waagrecht;

    explicit Galerie(const std::shared_ptr<const Theme>& theme)
    {
        Wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
        std::shared_ptr<const Graphics::Brush> hintergrund;
        theme->Resources()->TryGet(ThemeFarben::FensterHintergrund(), hintergrund);
        Wurzel->SetBackground(hintergrund);
        auto knopf = [this](const char* text, double x, double y) {
            auto b = Platziere(*Wurzel, Neu<Button>(), x, y);
            b->SetContent(Objekt::Von(std::string(text)));
            return b;
        };
        Standard = knopf("Senden", 16, 16);
        Akzent = knopf("Antworten", 120, 16);
        Akzent->SetStyle(FluentVorlagen::Akzentstil());
        // Three states are switched on before the value is set, because an empty value stands for
        // the third state.
        auto kaestchen = [this](const char* text, double x, double y, std::optional<bool> wert) {
            auto c = Platziere(*Wurzel, Neu<CheckBox>(), x, y);
            c->SetContent(Objekt::Von(std::string(text)));
            c->SetIsThreeState(true);
            c->SetIsChecked(wert);
            return c;
        };
        Drei = kaestchen("Teilweise", 16, 64, std::nullopt);
        Gewaehlt = kaestchen("Gelesen", 150, 64, true);
        Gesperrt = kaestchen("Gesperrt", 16, 100, false);
        Gesperrt->SetIsEnabled(false);
        auto radio = [this](const char* text, double x, double y) {
            auto r = Platziere(*Wurzel, Neu<RadioButton>(), x, y);
            r->SetContent(Objekt::Von(std::string(text)));
            // The common group makes the two exclude each other, which the test of the moving dot
            // relies on.
            r->SetGroupName("Ansicht");
            return r;
        };
        Eins = radio("Kompakt", 16, 136);
        Zwei = radio("Weit", 150, 136);
        Eins->SetIsChecked(true);
        auto leiste = [this](Orientation o, double x, double y, double laenge) {
            auto s = Platziere(*Wurzel, Neu<ScrollBar>(), x, y);
            s->SetOrientation(o);
            // The maximum is set before the value, so that 30 is within the range when it arrives.
            s->SetMaximum(100);
            s->SetViewportSize(25);
            s->SetValue(30);
            // Just the length is given here. The thickness across is left to the template.
            if (o == Orientation::Vertical)
                s->SetHeight(laenge);
            else
                s->SetWidth(laenge);
            return s;
        };
        Senkrecht = leiste(Orientation::Vertical, 330, 16, 180);
        Waagrecht = leiste(Orientation::Horizontal, 16, 190, 280);
    }
};


}
