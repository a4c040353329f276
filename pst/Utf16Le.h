#pragma once
// UTF-16LE byte strings as the data files store them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Office {

// An odd last byte is ignored; malformed text becomes U+FFFD.
std::u16string Utf16LeEinheiten(std::span<const std::uint8_t> bytes);
std::string Utf16LeZuUtf8(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> Utf8ZuUtf16Le(std::string_view utf8);

}
