#pragma once
// Where an operating system keeps its fonts. The program runs on Linux; the
// other kinds are known so that their folders and chains can be asked for.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Text {

enum class Systemart : std::int32_t {
    Windows = 1,
    Linux = 2,
    MacOS = 3,
    IOS = 4,
    Android = 5,
};

class Systemschriftordner {
public:
    using Umgebung_t = std::function<std::optional<std::string>(const std::string&)>;
    using Unterordner_t = std::function<std::optional<std::vector<std::string>>(const std::string&)>;

    Systemschriftordner() = delete;

    static constexpr Systemart Aktuelle = Systemart::Linux;

    // The font folders of the current kind that exist, in order, once each.
    static std::vector<std::string> Ermittle();
    // The candidate folders of the current kind from the process environment.
    static std::vector<std::string> Kandidaten();
    // The candidate folders of a kind, in order, once each. ArgumentNullException
    // ("umgebung") without an environment function; an empty home is allowed.
    static std::vector<std::string> Fuer(Systemart art, const Umgebung_t& umgebung, std::string_view heim,
                                         const Unterordner_t& unterordner);
    // The text when it is not blank and begins with "/".
    static std::optional<std::string> Absolut(std::optional<std::string_view> text);
    static std::string Unix(std::string_view ordner, std::string_view name);
    static std::string Windows(std::string_view ordner, std::string_view name);
    // The folder's subfolders; none when it does not exist or cannot be read.
    static std::optional<std::vector<std::string>> Unterordner(const std::string& ordner);
};

}
