#pragma once
// Content under "Zerant.Versprechen": files that exist only once the data is
// dropped outside the program. The host asks for them when another program
// takes the drop.

#include <asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace Zerant::UI {

class IVersprechen {
public:
    virtual ~IVersprechen() = default;

    // The names of the promised entries, in order.
    virtual std::vector<std::string> Namen() const = 0;
    // Writes every entry into the folder; gives their full paths.
    virtual asio::awaitable<std::vector<std::string>> ErzeugeAsync(std::filesystem::path ordner) = 0;
};

}
