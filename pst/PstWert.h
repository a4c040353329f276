#pragma once
// Typed getters over property lists: text in the message's code page,
// numbers, dates, entry ids and HTML bodies held as bytes.

#include "pst/MapiProperty.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::Global::Office {

class PstWert {
public:
    // Every lookup takes the first property with the id, whatever its type.
    static std::optional<std::string> Text(const MapiPropertyListe& properties, std::uint16_t id);
    static std::int32_t Zahl(const MapiPropertyListe& properties, std::uint16_t id);
    // A date with a non-zero tick count, or none.
    static std::optional<DateTime> Zeit(const MapiPropertyListe& properties, std::uint16_t id);
    // The NID inside an entry id of at least 24 bytes, else 0.
    static std::uint32_t Eintrag(const MapiPropertyListe& properties, std::uint16_t id);
    static std::string Html(std::span<const std::uint8_t> bytes, const MapiPropertyListe& properties);
    static std::string Ansi(std::span<const std::uint8_t> bytes, std::int32_t codePage);
    // The encoding of a charset name (its iconv name for base/Zeichensatz.h),
    // or none when the name is empty or unknown.
    static std::optional<std::string> KodierungAusName(std::string_view name);

    static const MapiProperty* Finde(const MapiPropertyListe& properties, std::uint16_t id) noexcept;
};

}
