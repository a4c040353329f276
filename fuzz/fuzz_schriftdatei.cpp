// A font file (sfnt, WOFF, WOFF 2.0) walked whole: parse, the character map,
// names, every advance, location, outline and box. A variable font is then
// instanced at axis values taken from the input's last bytes, and the
// instance walked the same way.
#include "Schriftlauf.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Schriftlauf;
    std::shared_ptr<const TrueTypeFont> font;
    try {
        font = TrueTypeFont::Parse(std::span(data, size));
    } catch (const Zerant::InvalidDataException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Durchlaufe(font);
    if (VariableFont::IsVariable(*font)) {
        const std::size_t n = std::min<std::size_t>(size, 16);
        Instanziere(*font, std::span(data + size - n, n));
    }
    return 0;
}
