#pragma once
// The built-in Fluent themes: the light and the dark default theme, variants
// with another accent colour or font family from a small cache, and the keys
// of the palette they fill. A built theme is frozen and shared by every
// thread.

#include "ui/framework/styling/Theme.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/Color.h"
#include "ui/theme/ThemeSchluesselTafel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Fluent {
public:
    Fluent() = delete;

    // The 33 palette keys, each made once for the process.
    class Farben {
    public:
        using Pinsel = std::shared_ptr<const Graphics::Brush>;
        Farben() = delete;
#define ZERANT_X(name, hell, dunkel, akzent) static const RessourcenSchluessel<Pinsel>& name();
        ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
    };

    static constexpr std::string_view kStandardfamilie = "Segoe UI Variable";
    static constexpr std::size_t kCachegroesse = 16;
    static constexpr Graphics::Color kAkzentHell{255, 0x00, 0x5F, 0xB8};
    static constexpr Graphics::Color kAkzentDunkel{255, 0x60, 0xCD, 0xFF};

    // The default themes, built on first demand; afterwards a single acquire
    // load. InvalidOperationException when asked for on a thread that is
    // building a Fluent theme before the theme exists.
    static const std::shared_ptr<const Theme>& Hell();
    static const std::shared_ptr<const Theme>& Dunkel();

    // A variant with an accent and a font family (empty or blank for the
    // default). Without an accent and with the default family it is a default
    // theme itself; other variants come from a first-in-first-out cache of
    // 16. InvalidOperationException on a thread that is building a theme.
    static std::shared_ptr<const Theme> Erzeuge(
        bool dunkel, std::optional<Graphics::Color> akzent, std::string_view familie = {});

    // Whether the calling thread is building a Fluent theme right now.
    static bool BautGerade() noexcept;

    // A new solid brush of a 32-bit ARGB value.
    static std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(std::uint32_t argb);
    static constexpr Graphics::Color Argb(std::uint32_t argb) noexcept
    {
        return {static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
            static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    }
    // The accent colour a theme uses for a given accent: opaque, 60 % towards
    // white in a dark theme, 20 % darker in a light one.
    static Graphics::Color Abgeleitet(Graphics::Color akzent, bool dunkel) noexcept;

private:
    friend struct FluentPruefung;

    // Runs inside every build just before the freeze; only tests set it, to
    // count builds or to make one fail.
    static std::atomic<void (*)(Theme&)> s_bauprobe;

    static const std::shared_ptr<const Theme>& Standardtheme(bool dunkel);
    static void PruefeWiedereintritt();
    static std::shared_ptr<const Theme> Baue(bool dunkel, std::optional<Graphics::Color> akzent, const std::string& familie);
    static void Befuelle(ResourceDictionary& d, bool dunkel, std::optional<Graphics::Color> akzent,
        const std::string& familie);
};

}
