#pragma once
// What a window's accessibility snapshot tells its subscribers after a
// frame (one record per change, in one batch) and the client actions it
// carries back to the peers. Kept apart from the snapshot itself so that
// the hosts, which only pass batches on, need nothing else.

#include "ui/accessibility/AutomationDaten.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zerant::UI::Hosts::Barriere {

enum class BarriereEreignisArt : std::uint8_t {
    Neuaufbau = 0, KinderGeaendert = 1, Entfernt = 2, EigenschaftGeaendert = 3, FokusGeaendert = 4,
    LiveGeaendert = 5, Meldung = 6,
};

enum class BarriereEigenschaft : std::uint16_t {
    Keine = 0, Rolle = 1, Name = 2, Hilfetext = 4, Zustand = 8, Wert = 16, Umschalten = 32, Klappen = 64,
    Bereich = 128, Bildlauf = 256, Text = 512, Rechteck = 1024, Satz = 2048, Auswahl = 4096,
};

constexpr BarriereEigenschaft operator|(BarriereEigenschaft a, BarriereEigenschaft b) noexcept
{
    return static_cast<BarriereEigenschaft>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr BarriereEigenschaft operator&(BarriereEigenschaft a, BarriereEigenschaft b) noexcept
{
    return static_cast<BarriereEigenschaft>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
constexpr BarriereEigenschaft operator~(BarriereEigenschaft a) noexcept
{
    return static_cast<BarriereEigenschaft>(static_cast<std::uint16_t>(~static_cast<std::uint16_t>(a)));
}
constexpr bool Hat(BarriereEigenschaft alle, BarriereEigenschaft eine) noexcept
{
    return (static_cast<std::uint16_t>(alle) & static_cast<std::uint16_t>(eine)) != 0;
}

struct BarriereEreignis {
    BarriereEreignisArt Art = BarriereEreignisArt::Neuaufbau;
    std::int32_t Id = 0;
    // Only for EigenschaftGeaendert and LiveGeaendert.
    BarriereEigenschaft Eigenschaften = BarriereEigenschaft::Keine;
    // Only for LiveGeaendert and Meldung.
    std::optional<std::string> Text;
    AutomationLiveSetting Dringlichkeit = AutomationLiveSetting::Off;

    bool operator==(const BarriereEreignis&) const = default;
    std::string ToString() const;
};

// Numbers fixed: the bridge passes them through.
enum class BarriereAktion : std::uint8_t {
    Ausloesen = 0, Umschalten, Aufklappen, Zuklappen, Waehlen, ZurAuswahl, AusAuswahl, WertSetzen, BereichSetzen,
    Erhoehen, Verringern, Blaettern, BildlaufSetzen, InSichtRollen, Fokussieren, TextWaehlen, Verschieben,
};
inline constexpr std::int32_t kAktionenAnzahl = 17;

}
