#pragma once
// An input method's text under Wayland: text-input-v3 sends preedit and
// commit text in batches closed by a done event; a batch becomes
// composition and text records through the window's Kompositionsfolge. The
// focused text control's state switches text input on and places the
// candidate window.

#include "ui/graphics/Rect.h"
#include "ui/hosts/Kompositionsfolge.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI::Linux {

// One batch of text-input events until its done event.
struct TextEingabeV3 {
    std::optional<std::string> Vorlaeufig;
    std::optional<std::string> Uebernahme;
    // Byte offset of the preedit cursor in the UTF-8 text; -1 for none.
    std::int32_t Marke = -1;

    // Takes the batch: its commit first, then its preedit; a batch with
    // neither ends the composition. ArgumentNullException "folge".
    void Fertig(Kompositionsfolge* folge, std::int64_t jetzt);
    // Drops the batch and ends the composition. ArgumentNullException "folge".
    void Verlassen(Kompositionsfolge* folge, std::int64_t jetzt);
};

class WaylandTexteingabe {
public:
    static constexpr std::uint32_t kEnable = 1;
    static constexpr std::uint32_t kDisable = 2;
    static constexpr std::uint32_t kInhaltsart = 5;
    static constexpr std::uint32_t kCursorRechteck = 6;
    static constexpr std::uint32_t kCommit = 7;
    static constexpr double kGrenze = 1000000;

    struct Anfrage {
        std::uint32_t Opcode = 0;
        std::array<std::int32_t, 4> Werte{};
        std::size_t Anzahl = 0;
        bool operator==(const Anfrage&) const = default;
    };

    WaylandTexteingabe() = delete;

    // A coordinate as the protocol takes it: halves to even, non-finite 0,
    // within ±1,000,000.
    static std::int32_t Ganzzahl(double wert) noexcept;
    // The requests that bring text input to the state: enabled while
    // active (with the caret rectangle when its position is finite),
    // disabled once it is not. an is whether it is enabled, before and after.
    static std::vector<Anfrage> Anfragen(bool aktiv, const Graphics::Rect& caret, bool& an);
};

}
