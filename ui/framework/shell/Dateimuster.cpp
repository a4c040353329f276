/*
 * Tests dialog patterns and bare extensions with one shared character scan: both rules first drop
 * a final line feed, the pattern rule also takes off "*.", and only it lets capitals through.
 */
#include "ui/framework/shell/Dateimuster.h"

namespace Zerant::UI {

namespace {

constexpr std::size_t kHoechstens = 32;

// The end anchor also matches before one final line feed.
std::string_view OhneSchlussumbruch(std::string_view text) noexcept
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
}

bool IstSonderzeichen(char c) noexcept { return c == '_' || c == '+' || c == '-'; }

bool NurZeichen(std::string_view text, bool grossErlaubt) noexcept
{
    if (text.empty() || text.size() > kHoechstens)
        return false;
    for (char c : text) {
        bool gut = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || IstSonderzeichen(c)
            || (grossErlaubt && c >= 'A' && c <= 'Z');
        if (!gut)
            return false;
    }
    return true;
}

}

bool MusterRegel::Passt(std::string_view text) noexcept
{
    text = OhneSchlussumbruch(text);
    if (text.size() < 2 || text[0] != '*' || text[1] != '.')
        return false;
    // A lone "*" is outside the character class, so it is accepted separately; "*." leaves an
    // empty rest and fails.
    std::string_view rest = text.substr(2);
    return rest == "*" || NurZeichen(rest, true);
}

bool EndungRegel::Passt(std::string_view text) noexcept { return NurZeichen(OhneSchlussumbruch(text), false); }

}
