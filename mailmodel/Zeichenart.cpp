#include "mailmodel/Zeichenart.h"

#include "base/Unicode.h"

namespace Zerant::Mail::Modell {

namespace {

struct Bereich {
    char32_t Von;
    char32_t Bis;
};

// Uncased scripts and decimal digits outside ASCII that names and addresses
// commonly begin with; cased letters are found by their case mapping.
constexpr Bereich kBereiche[] = {
    { 0x00AA, 0x00AA }, { 0x00BA, 0x00BA }, { 0x00C0, 0x00D6 }, { 0x00D8, 0x00F6 }, { 0x00F8, 0x024F },
    { 0x05D0, 0x05EA }, { 0x0620, 0x064A }, { 0x0660, 0x0669 }, { 0x066E, 0x06D3 }, { 0x06F0, 0x06F9 },
    { 0x0904, 0x0939 }, { 0x0966, 0x096F }, { 0x0E01, 0x0E30 }, { 0x0E50, 0x0E59 }, { 0x3041, 0x3096 },
    { 0x30A1, 0x30FA }, { 0x3400, 0x4DBF }, { 0x4E00, 0x9FFF }, { 0xAC00, 0xD7A3 }, { 0xFF10, 0xFF19 },
    { 0x20000, 0x2A6DF },
};

}

bool IstBuchstabeOderZiffer(char32_t c) noexcept
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    // Circled letters and roman numerals have case mappings but are no letters.
    if ((c >= 0x2160 && c <= 0x2188) || (c >= 0x24B6 && c <= 0x24E9))
        return false;
    if (GrossInvariant(c) != c || KleinInvariant(c) != c)
        return true;
    for (const Bereich& b : kBereiche)
        if (c >= b.Von && c <= b.Bis)
            return true;
    return false;
}

}
