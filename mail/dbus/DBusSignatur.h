#pragma once
// Validation of D-Bus type signatures (one character per type code). Arrays,
// structs and dict entries share one nesting count: a container opens only
// while at most 31 containers enclose it.

#include <cstddef>
#include <string_view>

namespace Zerant::Global::DBus {

class DBusSignatur {
public:
    static constexpr int kHoechsteTiefe = 32;

    // A body signature: zero or more complete types.
    static void ValidiereAlle(std::string_view signatur);
    // Exactly one complete type, as in a variant.
    static void ValidiereEinen(std::string_view signatur);
    // Checks the one complete type starting at pos (a dict entry too, as an
    // array's element) and moves pos past it.
    static void UeberspringeTyp(std::string_view signatur, std::size_t& pos, int tiefe);

private:
    static void Typ(std::string_view signatur, std::size_t& pos, int tiefe);
    static void Eintrag(std::string_view signatur, std::size_t& pos, int tiefe);
};

// "Unbekannte Art „c“ in der Signatur." for the code c (a byte, shown as the
// character it widens to).
[[noreturn]] void WirfUnbekannteArt(char code);

}
