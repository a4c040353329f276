#pragma once
// The generated constants of the property tables (PackedTables.cpp, made by
// tools/unicode): each table in the packed run form, Base64 over a varint
// run count, the varint distances between run starts and one value per run
// (one byte, two bytes high byte first for the Indic category); and the
// bracket pairs of BidiBrackets.txt.

#include <cstddef>
#include <string_view>

namespace Zerant::Global::Text::PackedTables {

extern const std::string_view kBidiClass;
extern const std::string_view kJoiningType;
extern const std::string_view kIndicCategory;
extern const std::string_view kScript;

// Opening and closing bracket of each pair, in the file's order.
inline constexpr std::size_t kKlammerPaarAnzahl = 64;
extern const char32_t kKlammerPaare[kKlammerPaarAnzahl][2];

}
