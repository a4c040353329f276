#pragma once
// The size of a grid row or column: pixels, sized to content, or a share
// of the space the other tracks leave.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zerant::UI {

enum class GridUnitType : std::uint8_t { Auto = 0, Pixel = 1, Star = 2 };

struct GridLength {
    double Value = 1;
    UI::GridUnitType GridUnitType = UI::GridUnitType::Auto;

    // ArgumentException "einheiten" / "gewicht" unless finite and >= 0.
    static GridLength Pixel(double einheiten);
    static GridLength Star(double gewicht);
    static constexpr GridLength Auto() noexcept { return {1, UI::GridUnitType::Auto}; }
    static void Pruefe(double wert, const char* parameter);

    bool IsAbsolute() const noexcept { return GridUnitType == UI::GridUnitType::Pixel; }
    bool IsAuto() const noexcept { return GridUnitType == UI::GridUnitType::Auto; }
    bool IsStar() const noexcept { return GridUnitType == UI::GridUnitType::Star; }

    bool operator==(const GridLength& other) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

}
