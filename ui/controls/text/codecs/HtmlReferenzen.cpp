/*
 * Replaces character references in UTF-8 text. HtmlReferenzenLoesen walks from one "&" to the
 * next, cuts out what stands before the ";" and hands it to Loese, which decodes numbers through
 * Nummer and names through the sorted table kNamen and HtmlZeichenName. What Loese turns down is
 * copied as written, so malformed references pass through unchanged. No state is kept between
 * calls.
 */
#include "ui/controls/text/codecs/HtmlReferenzen.h"

#include "base/HtmlZeichen.h"
#include "base/Utf.h"

#include <algorithm>
#include <optional>

namespace Zerant::UI {

namespace {

// The character entity references of HTML 4.01 and "apos".
constexpr std::string_view kNamen[] = {
    "AElig", "Aacute", "Acirc", "Agrave", "Alpha", "Aring", "Atilde", "Auml", "Beta", "Ccedil", "Chi",
    "Dagger", "Delta", "ETH", "Eacute", "Ecirc", "Egrave", "Epsilon", "Eta", "Euml", "Gamma", "Iacute",
    "Icirc", "Igrave", "Iota", "Iuml", "Kappa", "Lambda", "Mu", "Ntilde", "Nu", "OElig", "Oacute", "Ocirc",
    "Ograve", "Omega", "Omicron", "Oslash", "Otilde", "Ouml", "Phi", "Pi", "Prime", "Psi", "Rho", "Scaron",
    "Sigma", "THORN", "Tau", "Theta", "Uacute", "Ucirc", "Ugrave", "Upsilon", "Uuml", "Xi", "Yacute", "Yuml",
    "Zeta", "aacute", "acirc", "acute", "aelig", "agrave", "alefsym", "alpha", "amp", "and", "ang", "apos",
    "aring", "asymp", "atilde", "auml", "bdquo", "beta", "brvbar", "bull", "cap", "ccedil", "cedil", "cent",
    "chi", "circ", "clubs", "cong", "copy", "crarr", "cup", "curren", "dArr", "dagger", "darr", "deg",
    "delta", "diams", "divide", "eacute", "ecirc", "egrave", "empty", "emsp", "ensp", "epsilon", "equiv",
    "eta", "eth", "euml", "euro", "exist", "fnof", "forall", "frac12", "frac14", "frac34", "frasl", "gamma",
    "ge", "gt", "hArr", "harr", "hearts", "hellip", "iacute", "icirc", "iexcl", "igrave", "image", "infin",
    "int", "iota", "iquest", "isin", "iuml", "kappa", "lArr", "lambda", "lang", "laquo", "larr", "lceil",
    "ldquo", "le", "lfloor", "lowast", "loz", "lrm", "lsaquo", "lsquo", "lt", "macr", "mdash", "micro",
    "middot", "minus", "mu", "nabla", "nbsp", "ndash", "ne", "ni", "not", "notin", "nsub", "ntilde", "nu",
    "oacute", "ocirc", "oelig", "ograve", "oline", "omega", "omicron", "oplus", "or", "ordf", "ordm",
    "oslash", "otilde", "otimes", "ouml", "para", "part", "permil", "perp", "phi", "pi", "piv", "plusmn",
    "pound", "prime", "prod", "prop", "psi", "quot", "rArr", "radic", "rang", "raquo", "rarr", "rceil",
    "rdquo", "real", "reg", "rfloor", "rho", "rlm", "rsaquo", "rsquo", "sbquo", "scaron", "sdot", "sect",
    "shy", "sigma", "sigmaf", "sim", "spades", "sub", "sube", "sum", "sup", "sup1", "sup2", "sup3", "supe",
    "szlig", "tau", "there4", "theta", "thetasym", "thinsp", "thorn", "tilde", "times", "trade", "uArr",
    "uacute", "uarr", "ucirc", "ugrave", "uml", "upsih", "upsilon", "uuml", "weierp", "xi", "yacute", "yen",
    "yuml", "zeta", "zwj", "zwnj",
};

bool Dezimal(char c) noexcept { return c >= '0' && c <= '9'; }

bool Hexadezimal(char c) noexcept
{
    return Dezimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The number of "#digits" or "#xhex" (without "&" and ";"), or none when the
// text is no such form or the value lies above U+10FFFF.
std::optional<char32_t> Nummer(std::string_view rumpf) noexcept
{
    // Index 0 is the "#", which Loese has already checked, so reading starts behind it.
    std::size_t i = 1;
    const bool hex = rumpf.size() > 1 && (rumpf[1] == 'x' || rumpf[1] == 'X');
    if (hex)
        ++i;
    // Refuses "#" and "#x" without a digit, which would otherwise yield 0.
    if (i == rumpf.size())
        return std::nullopt;
    char32_t wert = 0;
    for (; i < rumpf.size(); ++i) {
        const char c = rumpf[i];
        if (!(hex ? Hexadezimal(c) : Dezimal(c)))
            return std::nullopt;
        // Setting bit 0x20 makes "A" to "F" lower case, so "F" gives 0x66 - 0x61 + 10 = 15. Digits
        // sort below the letters, so comparing with '9' tells the two apart.
        const char32_t ziffer = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        wert = wert * (hex ? 16 : 10) + ziffer;
        // Tested after each digit: wert is at most 0x10FFFF before the next step, so the product
        // cannot overflow 32 bits however many digits follow.
        if (wert > 0x10FFFF)
            return std::nullopt;
    }
    return wert;
}

// Appends what the reference between "&" and ";" stands for; false when it
// stands for nothing.
bool Loese(std::string_view rumpf, std::string& out)
{
    if (rumpf.empty())
        return false;
    if (rumpf[0] == '#') {
        const auto nummer = Nummer(rumpf);
        if (!nummer || IstSurrogat(*nummer))
            return false;
        if (*nummer >= 0x80 && *nummer <= 0x9F) {
            // Mail from other systems writes Windows-1252 punctuation this way.
            const auto* ende = Detail::kHtmlErsatz + Detail::kHtmlErsatzAnzahl;
            // A number in this range without an entry falls through and is appended as the code
            // point it names.
            const auto* e = std::find_if(Detail::kHtmlErsatz, ende,
                [&](const Detail::HtmlNummerEintrag& x) { return x.Nummer == *nummer; });
            if (e != ende) {
                out += e->Wert;
                return true;
            }
        }
        AnhaengenUtf8(out, *nummer);
        return true;
    }
    // The search needs kNamen in byte order, capitals before small letters; a name added out of
    // order could be missed. Names outside the table never reach HtmlZeichenName.
    if (!std::binary_search(std::begin(kNamen), std::end(kNamen), rumpf))
        return false;
    std::string mitSemikolon(rumpf);
    mitSemikolon += ';';
    const auto wert = HtmlZeichenName(mitSemikolon);
    if (!wert)
        return false;
    out += *wert;
    return true;
}

}

std::span<const std::string_view> HtmlReferenzNamen() noexcept
{
    // The span points to the static table and stays valid for the whole run.
    return kNamen;
}

std::string HtmlReferenzenLoesen(std::string_view text)
{
    std::string out;
    HtmlReferenzenLoesen(text, out);
    return out;
}

void HtmlReferenzenLoesen(std::string_view text, std::string& out)
{
    std::size_t i = text.find('&');
    if (i == std::string_view::npos) {
        out.assign(text);
        return;
    }
    // text must not point into out, which is cleared here while text is still to be read.
    out.clear();
    out.reserve(text.size());
    out.append(text.substr(0, i));
    while (i < text.size()) {
        // text[i] is "&".
        const std::size_t grenze = text.find_first_of(";&", i + 1);
        // Loese appends only when it returns true, so a refusal leaves out as it was. In "a&b&lt;"
        // the first "&" meets another "&" before any ";", so "&b" is copied; then "lt" is decoded,
        // giving "a&b<".
        if (grenze != std::string_view::npos && text[grenze] == ';' && Loese(text.substr(i + 1, grenze - i - 1), out)) {
            i = grenze + 1;
        } else {
            const std::size_t bis = grenze == std::string_view::npos ? text.size() : grenze;
            out.append(text.substr(i, bis - i));
            i = bis;
        }
        // Plain text may follow a replaced reference. Copying up to the next "&" restores the
        // loop's rule that i stands on an "&" or at the end.
        const std::size_t naechstes = text.find('&', i);
        const std::size_t bis = naechstes == std::string_view::npos ? text.size() : naechstes;
        out.append(text.substr(i, bis - i));
        i = bis;
    }
}

}
