#pragma once
// Input-method events of the Wayland and X11 hosts as the toolkit's
// composition and text records.

#include "ui/framework/input/EingabeEreignis.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Zerant::UI {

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

}
