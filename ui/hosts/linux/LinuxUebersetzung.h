#pragma once
// Translation between the Linux display world and the toolkit's input
// vocabulary, shared by the Wayland and X11 backends: keysyms and evdev
// codes, pointer buttons and wheel steps, text of key presses, the display
// scale and cursor shapes. Pure functions over constant tables.

#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeEreignis.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Linux {

class LinuxTasten {
public:
    LinuxTasten() = delete;
    static Key AusSymbol(std::uint32_t keysym) noexcept;
    static Key AusEvdev(std::uint32_t code) noexcept;
    // The modifier bit of a modifier key, else None.
    static ModifierKeys Modifikator(std::uint32_t evdev) noexcept;
};

class LinuxZeiger {
public:
    LinuxZeiger() = delete;
    static ZeigerTasten TasteAusEvdev(std::uint32_t code) noexcept;
    static ZeigerTasten TasteAusX11(std::uint32_t taste) noexcept;
    // Whether the X button is a wheel step.
    static bool RadAusX11(std::uint32_t taste, double& dx, double& dy) noexcept;
    static bool RadAusWayland(std::uint32_t achse, bool diskret, double& dx, double& dy, double wert) noexcept;
    static ModifierKeys ModifikatorenAusX11(std::uint32_t zustand) noexcept;
    // The buttons held after an X button event.
    static ZeigerTasten TastenNachX11(std::uint32_t zustand, std::uint32_t taste, bool gedrueckt) noexcept;
    static ModifierKeys Modifikatoren(bool shift, bool control, bool alt, bool super) noexcept;
};

class LinuxText {
public:
    static constexpr std::int32_t kPuffer = 128;
    static constexpr std::int32_t kMaxPuffer = 4096;
    static constexpr std::int32_t kMaxEinheiten = 1048576;

    // Fills the buffer; the count, and whether the buffer was too small.
    using Nachschlagen = std::function<std::int32_t(char* puffer, std::int32_t groesse, bool& ueberlauf)>;

    LinuxText() = delete;
    // A length at most maximum that ends on a character boundary.
    static std::size_t KuerzeUtf8(const std::uint8_t* bytes, std::size_t laenge, std::int64_t maximum) noexcept;
    // At most maximum UTF-16 units, never half a pair.
    static std::u16string_view KuerzeZeichen(std::u16string_view text, std::int64_t maximum) noexcept;
    // The text of a key press as UTF-8, or none (a need above 4096 bytes).
    static std::optional<std::string> LeseEingabe(const Nachschlagen& nachschlagen, bool utf8);
};

class LinuxMass {
public:
    static constexpr std::int32_t kMaxZeilen = 10000;

    LinuxMass() = delete;
    // The scale from the "Xft.dpi:" line of the X resources; 1 without one.
    static double AusXftDpi(std::string_view resourcen) noexcept;
    // A fractional-scale value in 120ths.
    static double AusFraktional(double wert) noexcept;
};

class LinuxCursor {
public:
    LinuxCursor() = delete;
    // Theme names in the order tried; none for the empty cursor.
    static std::span<const std::string_view> Namen(CursorArt art) noexcept;
    // The glyph of the X cursor font; -1 for the empty cursor.
    static std::int32_t Glyphe(CursorArt art) noexcept;
    // The bitmap's premultiplied words as they are: Xcursor and wl_shm take
    // premultiplied ARGB. Nothing when the destination is too small or the
    // cursor has no bitmap; whether it copied.
    static bool Kopiere(const Cursor& bild, std::span<std::uint32_t> ziel) noexcept;
};

}
