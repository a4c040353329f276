#pragma once
// The generated constants of the property tables (PackedTables.cpp, made by
// tools/unicode): each table in the packed run form, Base64 over a varint
// run count, the varint distances between run starts and one value per run
// (one byte, two bytes high byte first for the Indic category).

#include <string_view>

namespace Zerant::Global::Text::PackedTables {

extern const std::string_view kBidiClass;
extern const std::string_view kJoiningType;
extern const std::string_view kIndicCategory;
extern const std::string_view kScript;

}
