// Arbitrary bytes as a config-v1.1 document. Reading never fails: a broken
// document gives no suggestion.
#include "mail/net/Autoconfig.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zerant::Global::Mail::Autoconfig::Lies(std::span(data, size), "max@example.org", "fuzz");
    return 0;
}
