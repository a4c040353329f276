/*
 * Checks the value types of the input layer in isolation, mostly without a window: events as the
 * factories build them, key names, cursors and pointer positions. The factories are where raw host
 * values are normalised, so the tests feed them out-of-range numbers and read back the stored
 * fields. A value that can be repaired is clamped or cut, while a wrong event kind or a null
 * argument throws.
 */
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/input/Tastenname.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/UIElement.h"
#include "ui/graphics/BitmapSource.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

namespace Zerant::UI {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Fixes pointer id 1, the mouse and position (1, 2), so a caller varies just the kind and the
// pressure.
EingabeEreignis Zeiger(EingabeArt art, float druck = 0.5f)
{
    return EingabeEreignis::Zeiger(art, 1, ZeigerArt::Maus, ZeigerTasten::Links, ZeigerTasten::Keine,
        ModifierKeys::None, 0, 1, 2, druck);
}

TEST(EingabeEreignis, factories_clamp_what_hosts_report)
{
    // Pairs of reported and stored pressure: NaN and -1 become 0, 2 becomes 1, and 0.25 passes
    // unchanged.
    const std::pair<float, float> druecke[] = {{NAN, 0}, {-1, 0}, {2, 1}, {0.25f, 0.25f}};
    for (auto [ein, aus] : druecke)
        EXPECT_EQ(Zeiger(EingabeArt::ZeigerBewegt, ein).Druck, aus);
    // An infinite wheel delta is dropped to 0 rather than clamped to the limit, whereas the finite
    // -250 is cut to -100.
    const EingabeEreignis rad = EingabeEreignis::Rad(1, ModifierKeys::None, 0, 0, 0, kInf, -250);
    EXPECT_EQ(rad.RadX, 0);
    EXPECT_EQ(rad.RadY, -100);
    EXPECT_EQ(EingabeEreignis::Begrenze(37.5), 37.5);
    // A release is not a repeat, even when the host passes true for it.
    EXPECT_FALSE(EingabeEreignis::Taste(false, Key::A, ModifierKeys::None, true, 0).Wiederholung);
    EXPECT_TRUE(EingabeEreignis::Taste(true, Key::A, ModifierKeys::None, true, 0).Wiederholung);
    // Of the bits in 0xFF the lowest three survive, which gives 7.
    EXPECT_EQ(EingabeEreignis::Ablage(EingabeArt::AblageDarueber, nullptr, static_cast<DragDropEffects>(0xFF),
                  ModifierKeys::None, 0, 0, 0)
                  .Erlaubt,
        static_cast<DragDropEffects>(7));
    EXPECT_TRUE(rad.IstZeiger());
    EXPECT_TRUE(Zeiger(EingabeArt::ZeigerAbgebrochen).IstZeiger());
    EXPECT_FALSE(EingabeEreignis::Taste(true, Key::A, ModifierKeys::None, false, 0).IstZeiger());
}

TEST(EingabeEreignis, wrong_kinds_are_refused)
{
    try {
        Zeiger(EingabeArt::ZeigerRad);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Keine Zeigerart (für das Rad gilt EingabeEreignis.Rad).");
        EXPECT_EQ(e.ParamName(), "art");
    }
    EXPECT_THROW(EingabeEreignis::Komposition(EingabeArt::Text, u"", 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(EingabeEreignis::Ablage(EingabeArt::Text, nullptr, DragDropEffects::None, ModifierKeys::None, 0, 0, 0),
        ArgumentOutOfRangeException);
}

TEST(EingabeEreignis, every_key_has_its_own_member_name)
{
    // A failed insert means that two keys share a name.
    std::set<std::string_view> gesehen;
    for (int i = 0; i <= static_cast<int>(Key::OemBackslash); ++i) {
        const std::string_view name = Tastenname(static_cast<Key>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(gesehen.insert(name).second) << name;
    }
    // Landmarks on both sides of every block, so a member added in the middle
    // of the enumeration shows as a shifted name.
    const std::pair<Key, std::string_view> faelle[] = {{Key::None, "None"}, {Key::Apps, "Apps"}, {Key::D0, "D0"},
        {Key::D9, "D9"}, {Key::A, "A"}, {Key::Z, "Z"}, {Key::NumPad5, "NumPad5"}, {Key::Divide, "Divide"},
        {Key::F1, "F1"}, {Key::F24, "F24"}, {Key::LeftAlt, "LeftAlt"}, {Key::RWin, "RWin"},
        {Key::OemSemicolon, "OemSemicolon"}, {Key::OemBackslash, "OemBackslash"}};
    for (const auto& [taste, name] : faelle)
        EXPECT_EQ(Tastenname(taste), name);
    // The first value past the enumeration yields an empty name instead of reading beyond the
    // table.
    EXPECT_EQ(Tastenname(static_cast<Key>(static_cast<int>(Key::OemBackslash) + 1)), "");
}

TEST(EingabeEreignis, composition_text_is_cut_and_cursor_kept_off_surrogate_pairs)
{
    // The surrogate pair sits at indices 4095 and 4096, so a cut after 4096 units would keep half
    // of it. The text therefore ends at 4095, and the cursor -1 lands on that end.
    std::u16string lang(5000, u'a');
    lang[4095] = 0xD83D;
    lang[4096] = 0xDE00;
    const EingabeEreignis e = EingabeEreignis::Komposition(EingabeArt::KompositionAenderung, lang, -1, 0);
    EXPECT_EQ(e.KompositionsText.size(), 4095u);
    EXPECT_EQ(e.KompositionsCursor, 4095);
    const std::u16string paar = u"x\xD83D\xDE00y";
    // Cursor 2 lies between the halves of the pair at indices 1 and 2, so it steps back to 1.
    // Cursor 9 in the next case is clamped to the length, 4.
    EXPECT_EQ(EingabeEreignis::Komposition(EingabeArt::KompositionBeginn, paar, 2, 0).KompositionsCursor, 1);
    EXPECT_EQ(EingabeEreignis::Komposition(EingabeArt::KompositionEnde, paar, 9, 0).KompositionsCursor, 4);
}

TEST(Cursor, bitmap_cursor_checks_size_and_clamps_hotspot)
{
    auto bild = [](int w, int h) {
        return Graphics::BitmapSource::Create(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h)), 96, 96);
    };
    // The hotspot must lie on a pixel: 300 becomes 255 in a width of 256, and -5 becomes 0.
    const auto c = Cursor::AusBild(bild(256, 1), 300, -5);
    EXPECT_EQ(c->HotspotX(), 255);
    EXPECT_EQ(c->HotspotY(), 0);
    EXPECT_EQ(c->ToString(), "Bild 256 × 1 (255, 0)");
    try {
        Cursor::AusBild(bild(257, 10), 0, 0);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Ein Cursor-Bild hat 1 bis 256 Pixel je Seite, nicht 257 × 10.");
    }
    EXPECT_THROW(Cursor::AusBild(nullptr, 0, 0), ArgumentNullException);
    EXPECT_EQ(Cursors::Von(CursorArt::SizeNWSE)->ToString(), "SizeNWSE");
    EXPECT_EQ(Cursors::Arrow(), Cursors::Von(CursorArt::Arrow));
}

class Leer : public UIElement {
    ZERANT_TYP(Leer, UIElement)
};

TEST(PointerEventArgs, position_in_element_and_degenerate_transform)
{
    auto e = Neu<Leer>();
    e->SetzeLage(10, 20, 5, 5);
    PointerEventArgs a(&UIElement::PointerMovedEvent());
    a.Uebernimm(Zeiger(EingabeArt::ZeigerBewegt));
    // Set after Uebernimm, which would otherwise leave the position (1, 2) of the event. Minus the
    // element's origin (10, 20) this gives (5, 10).
    a.Position = {15, 30};
    EXPECT_EQ(a.PositionIn(e.get()), (Graphics::Point{5, 10}));
    // A scale of 0 has no inverse, so no local position exists and both coordinates come back as
    // NaN.
    e->SetRenderTransform(Graphics::Matrix::CreateScale(0, 0));
    const Graphics::Point p = a.PositionIn(e.get());
    EXPECT_TRUE(std::isnan(p.X) && std::isnan(p.Y));
    EXPECT_THROW(a.PositionIn(nullptr), ArgumentNullException);
}

}
}
