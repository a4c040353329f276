/*
 * Checks the tables and small conversions that turn Linux input, text, scale and cursor values
 * into the toolkit's own. Keysyms are looked up by name in libxkbcommon and evdev codes come from
 * the kernel header, so the tables under test are compared with an outside source and not with
 * copies of themselves. The remaining tests feed the pointer, text, scale and cursor helpers with
 * ordinary values, limits and malformed input. The tests share no state and can run in any order.
 */
#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include "ui/graphics/BitmapSource.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace Zerant::UI::Linux {
namespace {

// Lets the tables below give keys as plain numbers. A renumbered Key therefore fails here even if
// the translation was changed along with it.
int I(Key k)
{
    return static_cast<int>(k);
}

// Every keysym the table knows, by its name in libxkbcommon.
TEST(LinuxTasten, keysyms_agree_with_libxkbcommon)
{
    const auto& xkb = XkbEinsprunge::Lade();
    // Several names may share one key: the keypad's navigation symbols count as the ordinary ones,
    // and ISO_Left_Tab, which Shift+Tab produces, stays Tab.
    const std::pair<const char*, int> namen[] = { { "BackSpace", 1 }, { "Tab", 2 }, { "ISO_Left_Tab", 2 },
        { "Return", 3 }, { "KP_Enter", 3 }, { "Escape", 4 }, { "space", 5 }, { "Prior", 6 }, { "KP_Prior", 6 },
        { "Next", 7 }, { "KP_Next", 7 }, { "End", 8 }, { "KP_End", 8 }, { "Home", 9 }, { "KP_Home", 9 },
        { "Left", 10 }, { "KP_Left", 10 }, { "Up", 11 }, { "KP_Up", 11 }, { "Right", 12 }, { "KP_Right", 12 },
        { "Down", 13 }, { "KP_Down", 13 }, { "Insert", 14 }, { "KP_Insert", 14 }, { "Delete", 15 },
        { "KP_Delete", 15 }, { "Print", 16 }, { "Sys_Req", 16 }, { "Pause", 17 }, { "Caps_Lock", 18 },
        { "Num_Lock", 19 }, { "Scroll_Lock", 20 }, { "Menu", 21 }, { "KP_Multiply", 68 }, { "KP_Add", 69 },
        { "KP_Separator", 70 }, { "KP_Subtract", 71 }, { "KP_Decimal", 72 }, { "KP_Divide", 73 },
        { "Shift_L", 98 }, { "Shift_R", 99 }, { "Control_L", 100 }, { "Control_R", 101 }, { "Alt_L", 102 },
        { "Meta_L", 102 }, { "Alt_R", 103 }, { "Meta_R", 103 }, { "ISO_Level3_Shift", 103 }, { "Super_L", 104 },
        { "Super_R", 105 } };
    // Flag 0 makes the lookup case-sensitive, which the letter loop below relies on to tell "A"
    // from "a".
    for (const auto& [name, key] : namen)
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(name, 0))), key) << name;
    // The digit row and the keypad are separate runs: "7" gives 22 + 7 = 29 and "KP_7" gives 58 +
    // 7 = 65.
    for (int i = 0; i < 10; ++i) {
        const std::string ziffer(1, static_cast<char>('0' + i));
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(ziffer.c_str(), 0))), 22 + i);
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(("KP_" + ziffer).c_str(), 0))), 58 + i);
    }
    // Both cases of a letter are the same key: "M" and "m" (i = 12) give 44, the number KEY_M has
    // in the evdev table below.
    for (int i = 0; i < 26; ++i) {
        const std::string gross(1, static_cast<char>('A' + i)), klein(1, static_cast<char>('a' + i));
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(gross.c_str(), 0))), 32 + i);
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(klein.c_str(), 0))), 32 + i);
    }
    // F1 gives 74 and F24 gives 97, directly below Shift_L at 98.
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name(("F" + std::to_string(i)).c_str(), 0))), 73 + i);
    // Punctuation and letters of other scripts go by their physical key.
    EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name("adiaeresis", 0))), 0);
    // The result 0 means no key from the symbol; the evdev table gives 108 for the physical comma
    // key.
    EXPECT_EQ(I(LinuxTasten::AusSymbol(xkb.xkb_keysym_from_name("comma", 0))), 0);
}

TEST(LinuxTasten, evdev_codes_agree_with_the_kernel_header)
{
    // Evdev numbers letters and digits by their place on the keyboard, so they need a table where
    // keysyms can be counted up; the samples come from different rows. KEY_MUTE has no entry, and
    // 100000 must give 0 without reading past the table.
    const std::pair<int, int> codes[] = { { KEY_BACKSPACE, 1 }, { KEY_TAB, 2 }, { KEY_ENTER, 3 }, { KEY_KPENTER, 3 },
        { KEY_ESC, 4 }, { KEY_SPACE, 5 }, { KEY_PAGEUP, 6 }, { KEY_PAGEDOWN, 7 }, { KEY_END, 8 }, { KEY_HOME, 9 },
        { KEY_LEFT, 10 }, { KEY_UP, 11 }, { KEY_RIGHT, 12 }, { KEY_DOWN, 13 }, { KEY_INSERT, 14 },
        { KEY_DELETE, 15 }, { KEY_SYSRQ, 16 }, { KEY_PAUSE, 17 }, { KEY_CAPSLOCK, 18 }, { KEY_NUMLOCK, 19 },
        { KEY_SCROLLLOCK, 20 }, { KEY_COMPOSE, 21 }, { KEY_0, 22 }, { KEY_1, 23 }, { KEY_5, 27 }, { KEY_9, 31 },
        { KEY_A, 32 }, { KEY_B, 33 }, { KEY_M, 44 }, { KEY_Q, 48 }, { KEY_Y, 56 }, { KEY_Z, 57 }, { KEY_KP0, 58 },
        { KEY_KP1, 59 }, { KEY_KP5, 63 }, { KEY_KP9, 67 }, { KEY_KPASTERISK, 68 }, { KEY_KPPLUS, 69 },
        { KEY_KPMINUS, 71 }, { KEY_KPDOT, 72 }, { KEY_KPSLASH, 73 }, { KEY_F1, 74 }, { KEY_F10, 83 },
        { KEY_F11, 84 }, { KEY_F12, 85 }, { KEY_F13, 86 }, { KEY_F24, 97 }, { KEY_LEFTSHIFT, 98 },
        { KEY_RIGHTSHIFT, 99 }, { KEY_LEFTCTRL, 100 }, { KEY_RIGHTCTRL, 101 }, { KEY_LEFTALT, 102 },
        { KEY_RIGHTALT, 103 }, { KEY_LEFTMETA, 104 }, { KEY_RIGHTMETA, 105 }, { KEY_SEMICOLON, 106 },
        { KEY_EQUAL, 107 }, { KEY_COMMA, 108 }, { KEY_MINUS, 109 }, { KEY_DOT, 110 }, { KEY_SLASH, 111 },
        { KEY_GRAVE, 112 }, { KEY_LEFTBRACE, 113 }, { KEY_BACKSLASH, 114 }, { KEY_RIGHTBRACE, 115 },
        { KEY_APOSTROPHE, 116 }, { KEY_102ND, 118 }, { KEY_MUTE, 0 }, { 100000, 0 } };
    for (const auto& [code, key] : codes)
        EXPECT_EQ(I(LinuxTasten::AusEvdev(static_cast<std::uint32_t>(code))), key) << code;
    // The right-hand variants count like the left ones, and a key that is no modifier gives None.
    EXPECT_EQ(LinuxTasten::Modifikator(KEY_RIGHTCTRL), ModifierKeys::Control);
    EXPECT_EQ(LinuxTasten::Modifikator(KEY_RIGHTMETA), ModifierKeys::Windows);
    EXPECT_EQ(LinuxTasten::Modifikator(KEY_A), ModifierKeys::None);
}

TEST(LinuxZeiger, buttons_wheels_and_modifier_bits)
{
    EXPECT_EQ(LinuxZeiger::TasteAusEvdev(BTN_LEFT), ZeigerTasten::Links);
    EXPECT_EQ(LinuxZeiger::TasteAusEvdev(BTN_BACK), ZeigerTasten::X1);
    EXPECT_EQ(LinuxZeiger::TasteAusEvdev(BTN_FORWARD), ZeigerTasten::X2);
    EXPECT_EQ(LinuxZeiger::TasteAusX11(2), ZeigerTasten::Mitte);
    // Started at 9 so that an axis left unwritten shows up: wheel button 6 must set dx to -1 and
    // also dy to 0.
    double dx = 9, dy = 9;
    EXPECT_TRUE(LinuxZeiger::RadAusX11(6, dx, dy));
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(LinuxZeiger::RadAusX11(1, dx, dy));
    // With the flag set, 120 is one wheel step. The vertical axis changes sign, hence -1.
    EXPECT_TRUE(LinuxZeiger::RadAusWayland(0, true, dx, dy, 120));
    EXPECT_EQ(dy, -1);
    // Without the flag the value is a distance, and ten units make one step: 25 / 10 = 2.5. The
    // sign stays on this axis.
    EXPECT_TRUE(LinuxZeiger::RadAusWayland(1, false, dx, dy, 25));
    EXPECT_EQ(dx, 2.5);
    // 1e9 / 10 would be 1e8 and is capped at 1000. NaN and the unknown axis 2 are refused below
    // instead.
    EXPECT_TRUE(LinuxZeiger::RadAusWayland(1, false, dx, dy, 1e9));
    EXPECT_EQ(dx, 1000);
    EXPECT_FALSE(LinuxZeiger::RadAusWayland(0, false, dx, dy, std::nan("")));
    EXPECT_FALSE(LinuxZeiger::RadAusWayland(2, false, dx, dy, 1));
    // The four X11 mask bits become the four lowest modifier bits, 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(LinuxZeiger::ModifikatorenAusX11(1 | 4 | 8 | 64), static_cast<ModifierKeys>(15));
    // X11 reports the button state from before the event, so a press has to be added (1 and 4
    // held, 2 joins) and, in the next line, a release taken away (4 leaves, 1 remains).
    EXPECT_EQ(LinuxZeiger::TastenNachX11(256 | 1024, 2, true), static_cast<ZeigerTasten>(1 | 2 | 4));
    EXPECT_EQ(LinuxZeiger::TastenNachX11(256 | 1024, 3, false), ZeigerTasten::Links);
    // The state mask has no bit for button 9, so the result comes from the button number alone.
    EXPECT_EQ(LinuxZeiger::TastenNachX11(0, 9, true), ZeigerTasten::X2);
}

TEST(LinuxText, cuts_and_key_press_text)
{
    // One byte for "a" and two for the accented letter. A limit of 2 would split the letter and
    // falls back to 1; a limit of 9 is more than there is and gives all 3.
    const std::string ae = "a\xc3\xa9";
    EXPECT_EQ(LinuxText::KuerzeUtf8(reinterpret_cast<const std::uint8_t*>(ae.data()), 3, 2), 1u);
    EXPECT_EQ(LinuxText::KuerzeUtf8(reinterpret_cast<const std::uint8_t*>(ae.data()), 3, 0), 0u);
    EXPECT_EQ(LinuxText::KuerzeUtf8(reinterpret_cast<const std::uint8_t*>(ae.data()), 3, 9), 3u);
    // 4095 units plus a surrogate pair make 4097. Cutting at 4096 would leave half a pair, so the
    // cut moves back to 4095.
    std::u16string lang(4095, u'x');
    lang += u"\U0001F600";
    EXPECT_EQ(LinuxText::KuerzeZeichen(lang, 4096).size(), 4095u);
    EXPECT_EQ(LinuxText::KuerzeZeichen(lang, -1).size(), 0u);

    int rufe = 0;
    const auto nachschlagen = [&](std::size_t noetig, std::string text) {
        // Imitates a lookup into a caller's buffer: if the buffer is too small it writes nothing,
        // sets the flag and returns the size needed. Size and text are captured by value, since
        // the outer lambda's parameters are gone when this runs.
        return [&rufe, noetig, text](char* p, std::int32_t groesse, bool& ueberlauf) -> std::int32_t {
            ++rufe;
            if (static_cast<std::size_t>(groesse) < noetig) {
                ueberlauf = true;
                return static_cast<std::int32_t>(noetig);
            }
            std::copy(text.begin(), text.end(), p);
            return static_cast<std::int32_t>(text.size());
        };
    };
    EXPECT_EQ(LinuxText::LeseEingabe(nachschlagen(2, "\xc3\xa4"), true), "\u00e4");
    // With false the bytes are read as Latin-1, so the single byte E4 becomes the same letter as
    // the two UTF-8 bytes above.
    EXPECT_EQ(LinuxText::LeseEingabe(nachschlagen(1, "\xe4"), false), "\u00e4");
    rufe = 0;
    // The first buffer is too small for 300 bytes, and the second call gets one that fits, hence
    // two calls. A demand for 5000 bytes is given up with nullopt.
    EXPECT_EQ(LinuxText::LeseEingabe(nachschlagen(300, std::string(300, 'q')), true), std::string(300, 'q'));
    EXPECT_EQ(rufe, 2);
    EXPECT_EQ(LinuxText::LeseEingabe(nachschlagen(5000, "x"), true), std::nullopt);
}

TEST(LinuxMass, scale_from_xft_dpi_and_fractional_values)
{
    // The scale is dpi / 96, so 192 gives 2. It is held between 0.25 and 16: 12 dpi would be 0.125
    // and 3000 dpi 31.25. The name is case-sensitive, the first Xft.dpi line decides even if it
    // cannot be read, and a negative or malformed number gives 1.
    const std::pair<const char*, double> faelle[] = { { "Xft.dpi: 192", 2.0 }, { "Xft.dpi:\t144.0", 1.5 },
        { "Xft.dpi: 12", 0.25 }, { "Xft.dpi: 3000", 16 }, { "xft.dpi: 192", 1.0 },
        { "Xft.dpi: viel\nXft.dpi: 192", 1.0 }, { "Xft.antialias: 1\n  Xft.dpi:  +1.92e2  \n", 2.0 },
        { "", 1.0 }, { "Xft.dpi:", 1.0 }, { "Xft.dpi: -96", 1.0 }, { "Xft.dpi: 96x", 1.0 } };
    for (const auto& [text, s] : faelle)
        EXPECT_EQ(LinuxMass::AusXftDpi(text), s) << text;
    std::string viele;
    for (int i = 0; i < 10000; ++i)
        viele += "a: b\n";
    // The entry is valid but stands behind 10000 other lines, where the search no longer gets to
    // it.
    EXPECT_EQ(LinuxMass::AusXftDpi(viele + "Xft.dpi: 192\n"), 1.0);
    // Fractional scales come in 120ths, so 180 / 120 = 1.5; 0 would be no usable scale and gives
    // 1.
    EXPECT_EQ(LinuxMass::AusFraktional(180), 1.5);
    EXPECT_EQ(LinuxMass::AusFraktional(0), 1.0);
}

TEST(LinuxCursor, names_in_the_themes_glyphs_and_premultiplied_pixels)
{
    const std::filesystem::path adwaita = "/usr/share/icons/Adwaita/cursors";
    const std::filesystem::path dmz = "/usr/share/icons/DMZ-White/cursors";
    for (int art = 0; art <= 12; ++art) {
        const auto namen = LinuxCursor::Namen(static_cast<CursorArt>(art));
        ASSERT_EQ(namen.size(), 2u);
        // Passes if either theme has the name, so at least one of the two has to be installed.
        for (std::string_view n : namen)
            EXPECT_TRUE(std::filesystem::exists(adwaita / n) || std::filesystem::exists(dmz / n)) << n;
    }
    EXPECT_TRUE(LinuxCursor::Namen(CursorArt::None).empty());
    // A value outside the enum falls back to the ordinary arrow, by name here and by glyph below.
    EXPECT_EQ(LinuxCursor::Namen(static_cast<CursorArt>(20))[1], "left_ptr");
    EXPECT_EQ(LinuxCursor::Glyphe(static_cast<CursorArt>(20)), 68);
    // None needs -1, because 0 is a real glyph number, the one CursorArt::No has.
    EXPECT_EQ(LinuxCursor::Glyphe(CursorArt::None), -1);
    EXPECT_EQ(LinuxCursor::Glyphe(CursorArt::No), 0);

    // A half-transparent red pixel stays premultiplied as it is.
    const std::vector<std::uint32_t> pixel = { 0x80800000u, 0xFF00FF00u };
    std::shared_ptr<const Graphics::BitmapSource> bild = Graphics::BitmapSource::Create(2, 1, pixel, 96, 96);
    const auto cursor = Cursor::AusBild(bild, 0, 0);
    std::vector<std::uint32_t> ziel(2);
    EXPECT_TRUE(LinuxCursor::Kopiere(*cursor, ziel));
    EXPECT_EQ(ziel, pixel);
    // Room for one pixel where two are needed: the copy is refused before anything is written, so
    // the 0 stays.
    std::vector<std::uint32_t> klein(1);
    EXPECT_FALSE(LinuxCursor::Kopiere(*cursor, klein));
    EXPECT_EQ(klein[0], 0u);
    // A predefined cursor has no picture of its own to copy.
    EXPECT_FALSE(LinuxCursor::Kopiere(Cursor(CursorArt::Arrow), ziel));
}

}
}
