#pragma once
// The one record through which every window host hands input to the
// toolkit: pointer, wheel, key, text, IME composition, back and outside drag
// events. Built only through the factories, which clamp what a host reports
// into the record's ranges.

#include "ui/graphics/Point.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zerant::UI {

class DataObject;

enum class EingabeArt : std::uint8_t {
    ZeigerGedrueckt = 0,
    ZeigerBewegt = 1,
    ZeigerLosgelassen = 2,
    ZeigerRad = 3,
    ZeigerVerlassen = 4,
    ZeigerAbgebrochen = 5,
    TasteGedrueckt = 6,
    TasteLosgelassen = 7,
    Text = 8,
    KompositionBeginn = 9,
    KompositionAenderung = 10,
    KompositionEnde = 11,
    Zurueck = 12,
    AblageDarueber = 13,
    AblageVerlassen = 14,
    AblageAbgelegt = 15,
};

enum class ZeigerArt : std::uint8_t { Maus = 0, Touch = 1, Stift = 2 };

enum class ZeigerTasten : std::uint8_t { Keine = 0, Links = 1, Rechts = 2, Mitte = 4, X1 = 8, X2 = 16 };

enum class ModifierKeys : std::uint8_t { None = 0, Alt = 1, Control = 2, Shift = 4, Windows = 8 };

enum class DragDropEffects : std::uint32_t { None = 0, Copy = 1, Move = 2, Link = 4 };

constexpr ZeigerTasten operator|(ZeigerTasten a, ZeigerTasten b) noexcept
{
    return static_cast<ZeigerTasten>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr ModifierKeys operator|(ModifierKeys a, ModifierKeys b) noexcept
{
    return static_cast<ModifierKeys>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Whether m holds any of the keys in f.
constexpr bool Hat(ModifierKeys m, ModifierKeys f) noexcept
{
    return (static_cast<std::uint8_t>(m) & static_cast<std::uint8_t>(f)) != 0;
}

// clang-format off
enum class Key : std::uint8_t {
    None = 0, Back, Tab, Enter, Escape, Space, PageUp, PageDown, End, Home, Left, Up, Right, Down, Insert, Delete,
    PrintScreen, Pause, CapsLock, NumLock, Scroll, Apps,
    D0, D1, D2, D3, D4, D5, D6, D7, D8, D9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    NumPad0, NumPad1, NumPad2, NumPad3, NumPad4, NumPad5, NumPad6, NumPad7, NumPad8, NumPad9,
    Multiply, Add, Separator, Subtract, Decimal, Divide,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LWin, RWin,
    OemSemicolon, OemPlus, OemComma, OemMinus, OemPeriod, OemQuestion, OemTilde, OemOpenBrackets, OemPipe,
    OemCloseBrackets, OemQuotes, Oem8, OemBackslash,
};
// clang-format on
static_assert(static_cast<int>(Key::D0) == 22 && static_cast<int>(Key::NumPad0) == 58
    && static_cast<int>(Key::F1) == 74 && static_cast<int>(Key::OemBackslash) == 118);

struct EingabeEreignis {
    // The longest pre-edit text, in UTF-16 code units.
    static constexpr std::size_t kMaxKomposition = 4096;
    static constexpr double kMaxRad = 100;

    EingabeArt Art = EingabeArt::ZeigerGedrueckt;
    std::int64_t Zeit = 0;
    std::uint32_t ZeigerId = 0;
    UI::ZeigerArt ZeigerArt = UI::ZeigerArt::Maus;
    Graphics::Point Position{};
    ZeigerTasten Tasten = ZeigerTasten::Keine;
    ZeigerTasten GeaenderteTaste = ZeigerTasten::Keine;
    float Druck = 0;
    double RadX = 0;
    double RadY = 0;
    UI::Key Key = UI::Key::None;
    ModifierKeys Modifikatoren = ModifierKeys::None;
    bool Wiederholung = false;
    // The Unicode scalar value of a text event.
    std::int32_t Zeichen = 0;
    std::u16string KompositionsText;
    std::int32_t KompositionsCursor = 0;
    std::shared_ptr<DataObject> Daten;
    DragDropEffects Erlaubt = DragDropEffects::None;

    // The pointer and wheel kinds.
    bool IstZeiger() const noexcept { return static_cast<std::uint8_t>(Art) < 6; }

    bool operator==(const EingabeEreignis&) const = default;
    std::string ToString() const;

    // ArgumentOutOfRangeException "art" for a kind that is not a pointer kind.
    static EingabeEreignis Zeiger(EingabeArt art, std::uint32_t zeigerId, UI::ZeigerArt geraet, ZeigerTasten tasten,
        ZeigerTasten geaendert, ModifierKeys modifikatoren, std::int64_t zeit, double x, double y, float druck);
    static EingabeEreignis Rad(std::uint32_t zeigerId, ModifierKeys modifikatoren, std::int64_t zeit, double x,
        double y, double radX, double radY);
    static EingabeEreignis Taste(
        bool gedrueckt, UI::Key key, ModifierKeys modifikatoren, bool wiederholung, std::int64_t zeit);
    static EingabeEreignis Text(std::int32_t zeichen, ModifierKeys modifikatoren, std::int64_t zeit);
    // ArgumentOutOfRangeException "art" for a kind that is not a composition kind.
    static EingabeEreignis Komposition(EingabeArt art, std::u16string_view text, std::int32_t cursor, std::int64_t zeit);
    // ArgumentOutOfRangeException "art" for a kind that is not a drag kind.
    static EingabeEreignis Ablage(EingabeArt art, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt,
        ModifierKeys modifikatoren, std::int64_t zeit, double x, double y);

    // A wheel delta: NaN and infinities 0, else clamped to -100 .. 100.
    static double Begrenze(double delta) noexcept;
};

}
