#pragma once
// Small pieces the Wayland, X11 and headless hosts share: input-method
// records, key repeat, the headless on-screen keyboard, native UTF-8 text
// and the copy of rendered pixels into a host's buffer.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/graphics/raster/PixelRechteck.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::UI {

namespace Raster {
class PixelFlaeche;
}

// Turns input-method events into composition and text records.
class Kompositionsfolge {
public:
    static constexpr std::size_t kMaxText = 4096;
    using Ziel = std::function<void(const EingabeEreignis&)>;

    // ArgumentNullException "ziel".
    explicit Kompositionsfolge(Ziel ziel);

    bool Aktiv() const noexcept { return m_aktiv; }
    // Pre-edit text; cursor is a UTF-16 index, -1 for the end.
    void Vorlaeufig(std::u16string_view text, std::int32_t cursor, std::int64_t zeit);
    // Committed text: ends a running composition, else one record per character.
    void Uebernimm(std::u16string_view text, std::int64_t zeit, ModifierKeys modifikatoren);
    void Breche(std::int64_t zeit);

private:
    Ziel m_ziel;
    bool m_aktiv = false;
};

class Tastenwiederholung {
public:
    static constexpr std::int64_t kNie = std::numeric_limits<std::int64_t>::max();

    std::int64_t Faellig() const noexcept { return m_faellig; }
    std::int32_t Abstand() const noexcept { return m_abstand; }
    std::int32_t Verzoegerung() const noexcept { return m_verzoegerung; }
    std::int32_t Taste() const noexcept { return m_taste; }

    // Repeats per second (at most 100; 0 switches repeat off) and the delay.
    void Setze(std::int32_t rate, std::int32_t verzoegerung) noexcept;
    void Beginne(std::int32_t taste, std::int64_t jetzt) noexcept;
    void Stoppe() noexcept { m_faellig = kNie; }
    // Whether a repeat is due; a late loop gets one repeat, not a burst.
    bool Nimm(std::int64_t jetzt, std::int32_t& taste) noexcept;

private:
    std::int64_t m_faellig = kNie;
    std::int32_t m_abstand = 0;
    std::int32_t m_verzoegerung = 0;
    std::int32_t m_taste = 0;
};

// Whether the headless window's simulated keyboard comes up or changes.
class Tastaturplan {
public:
    static constexpr int kNichts = 0;
    static constexpr int kZeigen = 1;
    static constexpr int kAendern = 2;

    static bool WillTastatur(const TexteingabeZustand& zustand) noexcept;
    int Melde(const TexteingabeZustand& zustand) noexcept;
    void Zuruecksetzen() noexcept { *this = Tastaturplan(); }
    bool Gezeigt() const noexcept { return m_gezeigt; }

private:
    bool m_gezeigt = false;
    bool m_weg = false;
    TexteingabeZustand m_letzter{};
    TexteingabeZustand m_fuer{};
};

// Native UTF-8 text with limits in UTF-16 code units. Invalid sequences
// become U+FFFD; nothing throws.
class Textumwandlung {
public:
    Textumwandlung() = delete;
    // At most maximum UTF-16 units (never half a pair), as UTF-8.
    static std::string AusUtf8(const std::uint8_t* bytes, std::size_t anzahl, std::int32_t maximum);
    // The bytes before the first NUL, at most maximum.
    static std::int32_t Laenge(const std::uint8_t* bytes, std::int32_t maximum) noexcept;
    // The UTF-16 units the first min(anzahl, versatz) bytes give; an
    // incomplete sequence at the end does not count.
    static std::int32_t Utf16Index(const std::uint8_t* bytes, std::size_t anzahl, std::int64_t versatz) noexcept;
};

class Pixelkopie {
public:
    Pixelkopie() = delete;
    // Copies a rectangle of the surface into a buffer of the same layout,
    // red and blue exchanged on request; the pixels copied.
    // ArgumentNullException "quelle".
    static std::int64_t Kopiere(const Raster::PixelFlaeche* quelle, Raster::PixelRechteck rechteck,
        std::span<std::uint32_t> ziel, std::int32_t zielbreite, std::int32_t zielhoehe, bool tauschen);
    // The smallest rectangle holding both; an empty one gives the other.
    static Raster::PixelRechteck Huelle(const Raster::PixelRechteck& a, const Raster::PixelRechteck& b) noexcept;
    // Red and blue exchanged; the spans must be of one length.
    static void Tausche(std::span<const std::uint32_t> quelle, std::span<std::uint32_t> ziel) noexcept;
};

}
