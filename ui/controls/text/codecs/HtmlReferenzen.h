#pragma once
// Character references as mail readers have always decoded them: a reference
// needs its ";", and only the classic named set is known.

#include <span>
#include <string>
#include <string_view>

namespace Zerant::UI {

// The 253 names a reference may use, sorted, compared case-sensitively.
std::span<const std::string_view> HtmlReferenzNamen() noexcept;

// Replaces "&name;", "&#digits;" and "&#xhex;" in UTF-8 text. An "&" starts a
// reference only when a ";" follows before the next "&"; unknown names,
// numbers that are no Unicode scalar value and everything else stay as
// written. Numbers 128 to 159 are read as Windows-1252, as HTML does.
std::string HtmlReferenzenLoesen(std::string_view text);
// The same into out, which it replaces; a reader that reuses out spares an
// allocation for every piece of text.
void HtmlReferenzenLoesen(std::string_view text, std::string& out);

}
