/*
 * Turns absolute paths into a normalised full form by text alone, without touching the disk, and
 * builds on that a file object that cannot exist with an invalid path.
 */
#include "ui/framework/shell/Datei.h"

#include "base/Exception.h"
#include "base/Unicode.h"

#include <filesystem>

namespace Zerant::UI {

std::optional<std::string> VollerPfad(std::string_view pfad)
{
    if (pfad.empty() || pfad.front() != '/' || pfad.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string voll = std::filesystem::path(pfad).lexically_normal().string();
    // "/a/." normalises to "/a/"; the full form of a file has no separator at its end.
    if (voll.size() > 1 && voll.back() == '/' && pfad.back() != '/')
        voll.pop_back();
    return voll;
}

namespace {

// Runs before the base class is built, so a bad path throws and no object comes into being.
std::string PfadPruefen(std::string_view pfad)
{
    std::optional<std::string> voll;
    if (!Trimme(pfad).empty())
        voll = VollerPfad(pfad);
    if (!voll)
        throw ArgumentException("Eine Pfaddatei braucht einen vollen Pfad.", "pfad");
    return *voll;
}

}

Pfaddatei::Pfaddatei(std::string_view pfad)
    : Datei(PfadPruefen(pfad))
{
}

std::string Pfaddatei::Name() const
{
    // A checked path starts with a separator, so rfind finds one.
    const std::string& pfad = Pfad();
    return pfad.substr(pfad.rfind('/') + 1);
}

}
