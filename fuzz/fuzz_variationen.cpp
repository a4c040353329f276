// A variable font instanced at fuzzed axis values, on the glyf and the CFF2
// path: the first 16 bytes are the values (two per axis), the rest the font.
// The instance must parse, and every outline of it is walked.
#include "Schriftlauf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Schriftlauf;
    constexpr std::size_t kWerte = 16;
    if (size < kWerte)
        return 0;
    std::shared_ptr<const TrueTypeFont> font;
    try {
        font = TrueTypeFont::Parse(std::span(data + kWerte, size - kWerte));
    } catch (const Zerant::InvalidDataException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (VariableFont::IsVariable(*font))
        Instanziere(*font, std::span(data, kWerte));
    return 0;
}
