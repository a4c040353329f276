// The selection model driven by operation bytes beside the plainly written
// reference of the tests; list, set, indexes and events agree at each step.
#include "ui/controls/items/tests/Auswahlreferenz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zerant::UI::Test::Auswahlvergleich v;
    std::size_t i = 0;
    if (size > 0)
        for (std::uint8_t n = data[i++] % 16; n > 0 && i < size; --n)
            v.Liste.push_back(data[i++] % 6);
    for (; i + 3 <= size; i += 3) {
        if (!v.Schritt(data[i], data[i + 1], data[i + 2]).empty())
            std::abort();
    }
    return 0;
}
