// Modified UTF-7 mailbox names: decoding never fails, and a name decoded from
// any text (made valid UTF-8 first) survives encoding and decoding unchanged.
#include "base/Utf.h"
#include "mail/net/ModifiziertesUtf7.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using Zerant::Global::Mail::ModifiziertesUtf7;

namespace {

std::string Gueltig(std::string_view text) { return Zerant::Utf16ZuUtf8(Zerant::Utf8ZuUtf16(text)); }

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string roh = ModifiziertesUtf7::Dekodiere(text);
    const std::string name = Gueltig(roh);
    if (ModifiziertesUtf7::Dekodiere(ModifiziertesUtf7::Kodiere(name)) != name)
        std::abort();
    // Valid input decodes to valid UTF-8: shifted runs never leave a lone surrogate behind.
    if (Gueltig(text) == text && roh != name)
        std::abort();
    // The encoded form is printable ASCII only, so it can go on a command line.
    for (const char c : ModifiziertesUtf7::Kodiere(text))
        if (c < 0x20 || c > 0x7E)
            std::abort();
    return 0;
}
