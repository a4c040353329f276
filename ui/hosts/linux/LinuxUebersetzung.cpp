/*
 * Maps what X11 and Wayland deliver to the toolkit's keys, buttons, modifiers, text, scale and
 * cursors. Keys take two routes, by keysym or by evdev code, and both end in the same Key numbers,
 * so the two tables and the ranges in AusSymbol must change together. Wheel steps from both
 * systems are brought to one sign convention. The functions keep no state between calls; lookups
 * that find nothing answer with a neutral value such as None, 1.0 or the default cursor instead of
 * throwing.
 */
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include "base/Utf.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/hosts/HostVertraege.h"
#include "ui/hosts/Textumwandlung.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Zerant::UI::Linux {

namespace {

// Casts without a range check: the numbers in these tables are the values of Key itself, so
// reordering that enumeration would silently change the mapping.
constexpr Key K(int wert) noexcept
{
    return static_cast<Key>(wert);
}

// Several keysyms may share a key: 0xFF51 and 0xFF96 both give 10. The table is searched from the
// front, so its order does not affect the result as long as no keysym appears twice.
struct Symbol {
    std::uint32_t keysym;
    int key;
};

// Keysyms outside the ranges handled in AusSymbol.
constexpr Symbol kSymbole[] = {
    { 0xFF08, 1 }, { 0xFF09, 2 }, { 0xFE20, 2 }, { 0xFF0D, 3 }, { 0xFF8D, 3 }, { 0xFF1B, 4 }, { 0x20, 5 },
    { 0xFF55, 6 }, { 0xFF9A, 6 }, { 0xFF56, 7 }, { 0xFF9B, 7 }, { 0xFF57, 8 }, { 0xFF9C, 8 }, { 0xFF50, 9 },
    { 0xFF95, 9 }, { 0xFF51, 10 }, { 0xFF96, 10 }, { 0xFF52, 11 }, { 0xFF97, 11 }, { 0xFF53, 12 }, { 0xFF98, 12 },
    { 0xFF54, 13 }, { 0xFF99, 13 }, { 0xFF63, 14 }, { 0xFF9E, 14 }, { 0xFFFF, 15 }, { 0xFF9F, 15 }, { 0xFF61, 16 },
    { 0xFF15, 16 }, { 0xFF13, 17 }, { 0xFFE5, 18 }, { 0xFF7F, 19 }, { 0xFF14, 20 }, { 0xFF67, 21 },
    { 0xFFAA, 68 }, { 0xFFAB, 69 }, { 0xFFAC, 70 }, { 0xFFAD, 71 }, { 0xFFAE, 72 }, { 0xFFAF, 73 },
    { 0xFFE1, 98 }, { 0xFFE2, 99 }, { 0xFFE3, 100 }, { 0xFFE4, 101 }, { 0xFFE9, 102 }, { 0xFFE7, 102 },
    { 0xFFEA, 103 }, { 0xFFE8, 103 }, { 0xFE03, 103 }, { 0xFFEB, 104 }, { 0xFFEC, 105 },
};

// Evdev codes 0..194 to keys; 0 where none.
constexpr std::array<std::uint8_t, 195> EvdevTabelle()
{
    // Starts zeroed, so a code that none of the steps below fills stays at 0.
    std::array<std::uint8_t, 195> t{};
    const std::pair<int, int> paare[] = {
        { 14, 1 }, { 15, 2 }, { 28, 3 }, { 96, 3 }, { 1, 4 }, { 57, 5 }, { 104, 6 }, { 109, 7 }, { 107, 8 },
        { 102, 9 }, { 105, 10 }, { 103, 11 }, { 106, 12 }, { 108, 13 }, { 110, 14 }, { 111, 15 }, { 99, 16 },
        { 119, 17 }, { 58, 18 }, { 69, 19 }, { 70, 20 }, { 127, 21 }, { 11, 22 },
        { 82, 58 }, { 79, 59 }, { 80, 60 }, { 81, 61 }, { 75, 62 }, { 76, 63 }, { 77, 64 }, { 71, 65 }, { 72, 66 },
        { 73, 67 }, { 55, 68 }, { 78, 69 }, { 74, 71 }, { 83, 72 }, { 98, 73 }, { 87, 84 }, { 88, 85 },
        { 42, 98 }, { 54, 99 }, { 29, 100 }, { 97, 101 }, { 56, 102 }, { 100, 103 }, { 125, 104 }, { 126, 105 },
        { 39, 106 }, { 13, 107 }, { 51, 108 }, { 12, 109 }, { 52, 110 }, { 53, 111 }, { 41, 112 }, { 26, 113 },
        { 43, 114 }, { 27, 115 }, { 40, 116 }, { 86, 118 },
    };
    for (const auto& [code, key] : paare)
        t[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(key);
    // Codes 2 to 10 become keys 23 to 31. Code 11 comes after them but stands for key 22, which is
    // why it is in the pair list instead.
    for (int i = 1; i <= 9; ++i)
        t[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(22 + i);
    // Letters A..Z by their physical keys.
    const int buchstaben[26] = { 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22,
        47, 17, 45, 21, 44 };
    // The codes follow the keyboard's rows and not the alphabet, hence the list: the first entry,
    // code 30, becomes key 32 and the last, code 44, becomes key 57.
    for (int i = 0; i < 26; ++i)
        t[static_cast<std::size_t>(buchstaben[i])] = static_cast<std::uint8_t>(32 + i);
    // Codes 59 to 68 become keys 74 to 83; the next two, 84 and 85, come from the pairs for codes
    // 87 and 88.
    for (int i = 0; i < 10; ++i)
        t[static_cast<std::size_t>(59 + i)] = static_cast<std::uint8_t>(74 + i);
    // Codes 183 to 194 become keys 86 to 97. Code 194 is the highest used and sets the array's
    // size of 195.
    for (int i = 0; i < 12; ++i)
        t[static_cast<std::size_t>(183 + i)] = static_cast<std::uint8_t>(86 + i);
    return t;
}

// Evaluated at compile time, so a code beyond the array's end fails the build instead of writing
// out of bounds.
constexpr auto kEvdev = EvdevTabelle();

struct CursorEintrag {
    std::array<std::string_view, 2> namen;
    std::int32_t glyphe;
};

// Indexed by the numeric value of CursorArt, so the rows must keep that order. Entry 0 also serves
// as the fallback for values past the end.
constexpr CursorEintrag kCursor[] = {
    { { "default", "left_ptr" }, 68 }, { { "text", "xterm" }, 152 }, { { "pointer", "hand2" }, 60 },
    { { "wait", "watch" }, 150 }, { { "progress", "left_ptr_watch" }, 150 }, { { "crosshair", "cross" }, 34 },
    { { "help", "question_arrow" }, 92 }, { { "not-allowed", "crossed_circle" }, 0 }, { { "move", "fleur" }, 52 },
    { { "ns-resize", "sb_v_double_arrow" }, 116 }, { { "ew-resize", "sb_h_double_arrow" }, 108 },
    { { "nesw-resize", "fd_double_arrow" }, 12 }, { { "nwse-resize", "bd_double_arrow" }, 14 },
};

bool IstLeer(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimme(std::string_view s) noexcept
{
    while (!s.empty() && IstLeer(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IstLeer(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Dekodiere(const char* puffer, std::size_t anzahl, bool utf8)
{
    // Without utf8 each byte is taken as one Latin-1 character. The cast to unsigned char matters
    // where char is signed: 0xE9 would otherwise arrive as a negative number.
    if (utf8)
        return Textumwandlung::AusUtf8(reinterpret_cast<const std::uint8_t*>(puffer), anzahl, LinuxText::kMaxEinheiten);
    std::string aus;
    for (std::size_t i = 0; i < anzahl; ++i)
        AnhaengenUtf8(aus, static_cast<unsigned char>(puffer[i]));
    return aus;
}

}

// --- LinuxTasten ---

Key LinuxTasten::AusSymbol(std::uint32_t keysym) noexcept
{
    // Digits and letters have their ASCII codes as keysyms. Upper and lower case fall on the same
    // key: 0x41 and 0x61 both give 32.
    if (keysym >= 0x30 && keysym <= 0x39)
        return K(22 + static_cast<int>(keysym - 0x30));
    if (keysym >= 0x41 && keysym <= 0x5A)
        return K(32 + static_cast<int>(keysym - 0x41));
    if (keysym >= 0x61 && keysym <= 0x7A)
        return K(32 + static_cast<int>(keysym - 0x61));
    // The same numbers as the evdev route: 0xFFB0 gives 58, as code 82 does.
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9)
        return K(58 + static_cast<int>(keysym - 0xFFB0));
    // 24 keysyms in a row, 74 to 97, the range the evdev table fills in three steps.
    if (keysym >= 0xFFBE && keysym <= 0xFFD5)
        return K(74 + static_cast<int>(keysym - 0xFFBE));
    for (const Symbol& s : kSymbole) {
        if (s.keysym == keysym)
            return K(s.key);
    }
    return Key::None;
}

Key LinuxTasten::AusEvdev(std::uint32_t code) noexcept
{
    return code < kEvdev.size() ? K(kEvdev[code]) : Key::None;
}

ModifierKeys LinuxTasten::Modifikator(std::uint32_t evdev) noexcept
{
    // Left and right keys of a pair give the same bit, so a caller tracking held keys must not
    // clear it while the other one is still down.
    switch (evdev) {
    case 42: case 54: return ModifierKeys::Shift;
    case 29: case 97: return ModifierKeys::Control;
    case 56: case 100: return ModifierKeys::Alt;
    case 125: case 126: return ModifierKeys::Windows;
    default: return ModifierKeys::None;
    }
}

// --- LinuxZeiger ---

ZeigerTasten LinuxZeiger::TasteAusEvdev(std::uint32_t code) noexcept
{
    switch (code) {
    case 272: return ZeigerTasten::Links;
    case 273: return ZeigerTasten::Rechts;
    case 274: return ZeigerTasten::Mitte;
    case 275: case 278: return ZeigerTasten::X1;
    case 276: case 277: return ZeigerTasten::X2;
    default: return ZeigerTasten::Keine;
    }
}

ZeigerTasten LinuxZeiger::TasteAusX11(std::uint32_t taste) noexcept
{
    // X numbers the middle button 2 and the right one 3, the reverse of the evdev order. Buttons 4
    // to 7 are wheel steps and belong to RadAusX11.
    switch (taste) {
    case 1: return ZeigerTasten::Links;
    case 2: return ZeigerTasten::Mitte;
    case 3: return ZeigerTasten::Rechts;
    case 8: return ZeigerTasten::X1;
    case 9: return ZeigerTasten::X2;
    default: return ZeigerTasten::Keine;
    }
}

bool LinuxZeiger::RadAusX11(std::uint32_t taste, double& dx, double& dy) noexcept
{
    // Both outputs are written even when the answer is false.
    dx = dy = 0;
    switch (taste) {
    case 4: dy = 1; return true;
    case 5: dy = -1; return true;
    case 6: dx = -1; return true;
    case 7: dx = 1; return true;
    default: return false;
    }
}

bool LinuxZeiger::RadAusWayland(std::uint32_t achse, bool diskret, double& dx, double& dy, double wert) noexcept
{
    dx = dy = 0;
    // The finite check has to precede the clamp, which would let a NaN through.
    if (!std::isfinite(wert) || achse >= 2)
        return false;
    // Discrete values count 120 to a step, continuous ones 10. A discrete 240 on axis 0 gives dy =
    // -2, a continuous 15 on axis 1 gives dx = 1.5.
    const double schritt = std::clamp(diskret ? wert / 120 : wert / 10, -1000.0, 1000.0);
    if (achse == 1)
        dx = schritt;
    else
        dy = -schritt;
    // Wayland counts downward scrolling as positive; the minus above matches RadAusX11, where
    // button 4, upward, gives dy = 1.
    return true;
}

ModifierKeys LinuxZeiger::ModifikatorenAusX11(std::uint32_t zustand) noexcept
{
    // Bits other than these four, such as the lock keys, are dropped. A state of 5 is shift and
    // control, which Modifikatoren packs as 4 | 2 = 6.
    return Modifikatoren((zustand & 1) != 0, (zustand & 4) != 0, (zustand & 8) != 0, (zustand & 64) != 0);
}

ZeigerTasten LinuxZeiger::TastenNachX11(std::uint32_t zustand, std::uint32_t taste, bool gedrueckt) noexcept
{
    // X sends the state from before the event, so the button concerned is added or taken away
    // here. With state 256, pressing button 3 gives left and right; releasing button 1 from state
    // 1280 leaves right.
    std::uint8_t menge = 0;
    if (zustand & 256)
        menge |= static_cast<std::uint8_t>(ZeigerTasten::Links);
    if (zustand & 512)
        menge |= static_cast<std::uint8_t>(ZeigerTasten::Mitte);
    if (zustand & 1024)
        menge |= static_cast<std::uint8_t>(ZeigerTasten::Rechts);
    const auto b = static_cast<std::uint8_t>(TasteAusX11(taste));
    menge = gedrueckt ? static_cast<std::uint8_t>(menge | b) : static_cast<std::uint8_t>(menge & ~b);
    return static_cast<ZeigerTasten>(menge);
}

ModifierKeys LinuxZeiger::Modifikatoren(bool shift, bool control, bool alt, bool super) noexcept
{
    return static_cast<ModifierKeys>((alt ? 1 : 0) | (control ? 2 : 0) | (shift ? 4 : 0) | (super ? 8 : 0));
}

// --- LinuxText ---

std::size_t LinuxText::KuerzeUtf8(const std::uint8_t* bytes, std::size_t laenge, std::int64_t maximum) noexcept
{
    // Must precede the cast to unsigned below, which would turn a negative maximum into a huge
    // one.
    if (maximum < 1 || !bytes)
        return 0;
    if (static_cast<std::uint64_t>(maximum) >= laenge)
        return laenge;
    auto i = static_cast<std::size_t>(maximum);
    // bytes[i] is the first byte cut off; while it is a continuation byte, the cut would split a
    // character. For 61 C3 A9 and a maximum of 2, i goes from 2 to 1 and only the 61 stays.
    while (i > 0 && (bytes[i] & 0xC0) == 0x80)
        --i;
    return i;
}

std::u16string_view LinuxText::KuerzeZeichen(std::u16string_view text, std::int64_t maximum) noexcept
{
    if (maximum < 1)
        return {};
    return Utf16Praefix(text, static_cast<std::size_t>(std::min<std::int64_t>(maximum, static_cast<std::int64_t>(text.size()))));
}

std::optional<std::string> LinuxText::LeseEingabe(const Nachschlagen& nachschlagen, bool utf8)
{
    if (!nachschlagen)
        return std::nullopt;
    // Nearly all key presses fit this stack buffer. A lookup that overflows it is repeated, so the
    // callback must give the same text when asked twice.
    std::array<char, kPuffer> klein{};
    bool ueberlauf = false;
    const std::int32_t n = nachschlagen(klein.data(), kPuffer, ueberlauf);
    // A count of zero or below gives an empty string, not nullopt.
    if (!ueberlauf)
        return Dekodiere(klein.data(), static_cast<std::size_t>(std::clamp(n, 0, kPuffer)), utf8);
    // On overflow n is the size needed. 300 leads to a second call with exactly 300 bytes; a size
    // that would have fitted, or one above the maximum, gives up.
    if (n <= kPuffer || n > kMaxPuffer)
        return std::nullopt;
    std::vector<char> gross(static_cast<std::size_t>(n));
    ueberlauf = false;
    const std::int32_t m = nachschlagen(gross.data(), n, ueberlauf);
    if (ueberlauf)
        return std::nullopt;
    return Dekodiere(gross.data(), static_cast<std::size_t>(std::clamp(m, 0, n)), utf8);
}

// --- LinuxMass ---

double LinuxMass::AusXftDpi(std::string_view resourcen) noexcept
{
    std::int32_t zeilen = 0;
    while (!resourcen.empty() && zeilen++ < kMaxZeilen) {
        const std::size_t ende = resourcen.find('\n');
        std::string_view zeile = Trimme(resourcen.substr(0, ende));
        resourcen = ende == std::string_view::npos ? std::string_view() : resourcen.substr(ende + 1);
        constexpr std::string_view kSchluessel = "Xft.dpi:";
        // The first line with the key decides, even if its number turns out unusable.
        if (zeile.size() < kSchluessel.size() || !zeile.starts_with(kSchluessel))
            continue;
        std::string_view zahl = Trimme(zeile.substr(kSchluessel.size()));
        // from_chars accepts no leading plus. It stays in front of a minus, so that "+-96" still
        // fails to parse.
        if (zahl.size() > 1 && zahl.front() == '+' && zahl[1] != '-')
            zahl.remove_prefix(1);
        double wert = 0;
        const auto [rest, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
        // The whole rest of the line has to be a number; "96dpi" gives 1.0.
        if (fehler != std::errc() || rest != zahl.data() + zahl.size() || zahl.empty())
            return 1.0;
        // 96 dpi is scale 1, so 144 gives 1.5 before Begrenze.
        return Plattformmass::Begrenze(wert / 96);
    }
    return 1.0;
}

double LinuxMass::AusFraktional(double wert) noexcept
{
    return Plattformmass::Begrenze(wert / 120);
}

// --- LinuxCursor ---

std::span<const std::string_view> LinuxCursor::Namen(CursorArt art) noexcept
{
    const auto i = static_cast<std::size_t>(art);
    if (art == CursorArt::None)
        return {};
    // The span points into the constant table and stays valid for the whole run.
    return kCursor[i < std::size(kCursor) ? i : 0].namen;
}

std::int32_t LinuxCursor::Glyphe(CursorArt art) noexcept
{
    const auto i = static_cast<std::size_t>(art);
    // -1 and not 0, because 0 is a real glyph, used by the "not-allowed" entry.
    if (art == CursorArt::None)
        return -1;
    return i < std::size(kCursor) ? kCursor[i].glyphe : 68;
}

bool LinuxCursor::Kopiere(const Cursor& bild, std::span<std::uint32_t> ziel) noexcept
{
    const auto& quelle = bild.Bild();
    if (!quelle)
        return false;
    const auto pixel = quelle->Pixels();
    const std::size_t anzahl = static_cast<std::size_t>(quelle->PixelWidth()) * static_cast<std::size_t>(quelle->PixelHeight());
    // Both sides are checked before the copy, so a refused call leaves the destination untouched.
    // The rows are copied without gaps; a destination with wider rows would not fit this layout.
    if (ziel.size() < anzahl || pixel.size() < anzahl)
        return false;
    std::memcpy(ziel.data(), pixel.data(), anzahl * sizeof(std::uint32_t));
    return true;
}

}
