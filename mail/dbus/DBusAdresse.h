#pragma once
// Finds the Unix socket in a D-Bus server address.

#include <optional>
#include <string>
#include <string_view>

namespace Zerant::Global::DBus {

class DBusAdresse {
public:
    static constexpr std::size_t kHoechstlaenge = 4096;
    // sun_path holds 108 bytes including the terminator or the abstract NUL.
    static constexpr std::size_t kHoechsterPfad = 106;

    // The socket path of the first usable unix: entry; an abstract name comes
    // back with a leading NUL. Never fails: anything unusable gives none.
    static std::optional<std::string> UnixPfad(std::optional<std::string_view> adresse);
};

}
