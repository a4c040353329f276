#pragma once
// The value records that cross between the toolkit and a windowing host, and
// the pure helpers every host uses to keep sizes, scales and insets in bounds.

#include "ui/graphics/Color.h"
#include "ui/graphics/Size.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Zerant::UI {

enum class HostArt : std::uint8_t { Windows = 0, Linux = 1, MacOS = 2, Browser = 3, Android = 4, IOS = 5, Headless = 6 };

struct FensterOptionen {
    static constexpr double kGrenze = 100000;

    std::optional<std::string> Titel;
    double Breite = 0;
    double Hoehe = 0;
    bool ImTaskleiste = true;

    // Each side with Begrenze: 800 x 600 for non-finite values.
    Graphics::Size BegrenzteGroesse() const noexcept
    {
        return { Begrenze(Breite, 800), Begrenze(Hoehe, 600) };
    }
    // A non-finite value gives the fallback; the rest is clamped to 1..100000.
    static double Begrenze(double wert, double ersatz) noexcept;

    // Two NaN sizes count as equal.
    bool operator==(const FensterOptionen& andere) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

enum class FensterAenderungsArt : std::uint8_t {
    Groesse = 0,
    Skalierung = 1,
    Aktiviert = 2,
    Deaktiviert = 3,
    Minimiert = 4,
    Wiederhergestellt = 5,
    Maximiert = 6,
    Geschlossen = 7,
    Einzuege = 8,
    Verborgen = 9,
    Sichtbar = 10,
    Speicherknapp = 11,
    Vollbild = 12,
    Lage = 13,
};

// The member name, or the number for a value beyond the list.
std::string ArtName(FensterAenderungsArt art);

// Every report carries the window's current size and scale, whatever its kind.
struct FensterAenderung {
    FensterAenderungsArt Art = FensterAenderungsArt::Groesse;
    Graphics::Size Groesse;
    double Skalierung = 1;

    bool operator==(const FensterAenderung&) const = default;
    std::string ToString() const;
};

// The eight colours of a contrast theme.
struct Systemfarben {
    Graphics::Color Fenster;
    Graphics::Color FensterText;
    Graphics::Color Hervorhebung;
    Graphics::Color HervorhebungText;
    Graphics::Color Schaltflaeche;
    Graphics::Color SchaltflaecheText;
    Graphics::Color Verweis;
    Graphics::Color TextAus;

    // Luminance of Fenster below 128, alpha ignored.
    bool IstDunkel() const noexcept;
    bool operator==(const Systemfarben&) const = default;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

struct SystemDarstellung {
    Graphics::Color Akzent;
    bool Dunkel = false;
    bool HoherKontrast = false;
    std::string Systemschrift;
    std::optional<Systemfarben> Kontrastfarben;
    bool BewegungReduziert = false;

    bool operator==(const SystemDarstellung&) const = default;
    std::string ToString() const;
};

// Scales (device pixels per unit) and pixel sizes.
class Plattformmass {
public:
    static constexpr double kMinSkalierung = 0.25;
    static constexpr double kMaxSkalierung = 16;
    static constexpr std::int32_t kMaxKante = 16384;

    Plattformmass() = delete;

    // Non-finite or non-positive gives 1; the rest is clamped to 0.25..16.
    static double Begrenze(double skalierung) noexcept;
    static double Endlich(double wert) noexcept;
    static Graphics::Size InEinheiten(double breite, double hoehe, double skalierung) noexcept;
    static std::array<std::int32_t, 2> InPixel(double breite, double hoehe, double skalierung) noexcept;
    // Rounded half to even into 1..16384; non-finite gives 1.
    static std::int32_t Kante(double wert) noexcept;
};

// Safe-area and keyboard insets, each set left, top, right, bottom.
class Fenstereinzuege {
public:
    using Seiten = std::array<double, 4>;
    static constexpr double kMax = 100000;

    Fenstereinzuege() = delete;

    static double Kante(double wert) noexcept;
    static double Seite(double wert, double maximum) noexcept;
    // Left and top are served first; right and bottom get what remains.
    static Seiten Begrenze(double links, double oben, double rechts, double unten, double breite, double hoehe) noexcept;
    static Seiten Normiert(const Seiten& seiten) noexcept;
    // The system set, then the keyboard set, each limited to the window.
    static std::array<double, 8> Begrenzt(const Seiten& system, const Seiten& tastatur, double breite, double hoehe) noexcept;
};

}
