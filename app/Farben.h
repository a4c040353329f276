#pragma once
// The client's fixed palette over its theme, one shared brush per colour.
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>

namespace Zerant::Mail::Client {

class Farben {
public:
    using Pinsel = std::shared_ptr<const UI::Graphics::Brush>;

    Farben() = delete;

    static const Pinsel& Text() { return Von<0xFF242424>(); }
    // Unread marks, counters, the active toggle, the current navigation border.
    static const Pinsel& Akzent() { return Von<0xFF0F6CBD>(); }
    // Placeholders, previews, marks.
    static const Pinsel& Nebentext() { return Von<0xFF616161>(); }
    // The window's background; in the reading pane the separator and the notice.
    static const Pinsel& Fenster() { return Von<0xFFF0F0F0>(); }
    static const Pinsel& Flaeche() { return Von<0xFFFFFFFF>(); }
    static const Pinsel& Navigation() { return Von<0xFFE0E8F4>(); }
    static const Pinsel& Kennzeichen() { return Von<0xFFC4314B>(); }
    static const Pinsel& Durchsichtig() { return Von<0x00000000>(); }
    static const Pinsel& Avatar() { return Von<0xFF8764B8>(); }

private:
    template <std::uint32_t Argb>
    static const Pinsel& Von()
    {
        static const Pinsel pinsel = std::make_shared<const UI::Graphics::SolidColorBrush>(UI::Graphics::Color{
            static_cast<std::uint8_t>(Argb >> 24), static_cast<std::uint8_t>(Argb >> 16),
            static_cast<std::uint8_t>(Argb >> 8), static_cast<std::uint8_t>(Argb) });
        return pinsel;
    }
};

}
