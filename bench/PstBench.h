#pragma once
// What the data-file benches share: a property built in one call and the
// folder their generated files are kept in between runs.
#include "pst/MapiProperty.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace PstBench {

inline Zerant::Global::Office::MapiProperty Prop(std::uint16_t id, std::uint16_t type,
    Zerant::Global::Office::MapiWert v)
{
    return Zerant::Global::Office::MapiProperty { id, type, std::move(v), std::nullopt };
}

// ZERANT_PST_ORDNER when set, else the named folder in the temporary folder.
inline std::filesystem::path Ordner(const char* standard)
{
    const char* o = std::getenv("ZERANT_PST_ORDNER");
    const std::filesystem::path p = o ? o : std::filesystem::temp_directory_path() / standard;
    std::filesystem::create_directories(p);
    return p;
}

}
