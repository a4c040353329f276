/*
 * Turns the loosely typed values of a property list into text, numbers, times and node ids.
 * Lookups by id go through a linear search, and a missing or unsuitable value yields null, zero or
 * nullopt instead of an exception raised here. Text stored as bytes takes one of two decoding
 * paths: 8-bit strings go straight to a code page, binary bodies first have their encoding worked
 * out from their content. Both paths read the code page from the same list, so callers must pass
 * the complete list, not just the property they want.
 */
#include "pst/PstWert.h"

#include "base/ByteOrder.h"
#include <algorithm>
#include "base/Exception.h"
#include "base/Utf.h"
#include "base/Zeichensatz.h"
#include "pst/PstVokabular.h"

namespace Zerant::Global::Office {

namespace {

constexpr std::size_t kCharsetSuche = 4096;

// Strips terminators at the end only; a NUL inside the text stays.
void OhneNul(std::string& text)
{
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
}

// Strict check: one malformed sequence rejects the whole input, while empty input passes.
bool IstUtf8(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t vorher = i;
        const char32_t cp = LiesCodepunkt(text, i);
        // A real U+FFFD is three bytes; a replacement for bad input is not.
        if (cp == U'\uFFFD' && !(i - vorher == 3 && text.substr(vorher, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

std::string Utf8Text(std::span<const std::uint8_t> bytes)
{
    // Through UTF-16 so malformed sequences become U+FFFD.
    return Utf16ZuUtf8(Utf8ZuUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::optional<std::string> CharsetAusHtml(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = std::min(bytes.size(), kCharsetSuche);
    // ISO-8859-1 maps each byte to itself, so an ASCII-case search over the bytes is the same search.
    std::string kopf(reinterpret_cast<const char*>(bytes.data()), n);
    // The offset found in the lowered copy is applied to kopf, so lowering must keep the length.
    const std::string klein = AsciiKlein(kopf);
    const std::size_t at = klein.find("charset=");
    if (at == std::string::npos)
        return std::nullopt;
    // Skips the 8 characters of "charset=" and an opening quote: charset="utf-8" gives utf-8, the
    // closing quote ending the name. The result may be empty, which KodierungAusName turns away.
    std::size_t i = at + 8;
    while (i < kopf.size() && (kopf[i] == '"' || kopf[i] == '\'' || kopf[i] == ' '))
        ++i;
    std::size_t end = i;
    while (end < kopf.size()) {
        const char c = kopf[end];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            break;
        ++end;
    }
    return kopf.substr(i, end - i);
}

}

// With duplicate ids the first wins. The pointer refers into the list and lasts only while the
// list is unchanged.
const MapiProperty* PstWert::Finde(const MapiPropertyListe& properties, std::uint16_t id) noexcept
{
    for (const MapiProperty& p : properties)
        if (p.PropertyId == id)
            return &p;
    return nullptr;
}

// Unlike the other getters this doesn't stop at the first match: a property of the right id that
// holds no usable text is passed over for a later one.
std::optional<std::string> PstWert::Text(const MapiPropertyListe& properties, std::uint16_t id)
{
    for (const MapiProperty& p : properties) {
        if (p.PropertyId != id)
            continue;
        if (const auto* text = std::get_if<std::string>(&p.Value))
            return *text;
        if (const auto* bytes = std::get_if<MapiBytes>(&p.Value); bytes && *bytes) {
            if (p.PropertyType == MapiTyp::kString8)
                return Ansi(**bytes, Zahl(properties, MapiId::kMessageCodepage));
            if (p.PropertyType == MapiTyp::kBinaer)
                return Html(**bytes, properties);
        }
    }
    return std::nullopt;
}

std::int32_t PstWert::Zahl(const MapiPropertyListe& properties, std::uint16_t id)
{
    const MapiProperty* p = Finde(properties, id);
    if (!p)
        return 0;
    if (const auto* v = std::get_if<std::int32_t>(&p->Value))
        return *v;
    if (const auto* v = std::get_if<std::int16_t>(&p->Value))
        return *v;
    // Keeps the low 32 bits, so 0x100000005 becomes 5.
    if (const auto* v = std::get_if<std::int64_t>(&p->Value))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
    if (const auto* v = std::get_if<bool>(&p->Value))
        return *v ? 1 : 0;
    return 0;
}

std::optional<DateTime> PstWert::Zeit(const MapiPropertyListe& properties, std::uint16_t id)
{
    const MapiProperty* p = Finde(properties, id);
    if (!p)
        return std::nullopt;
    // A tick count of zero counts as no time set.
    if (const auto* v = std::get_if<DateTime>(&p->Value); v && v->Ticks() != 0)
        return *v;
    return std::nullopt;
}

std::uint32_t PstWert::Eintrag(const MapiPropertyListe& properties, std::uint16_t id)
{
    const MapiProperty* p = Finde(properties, id);
    if (!p)
        return 0;
    // The id occupies bytes 20 to 23, hence the minimum of 24.
    const auto* v = std::get_if<MapiBytes>(&p->Value);
    if (!v || !*v || (*v)->size() < 24)
        return 0;
    return Lies<std::uint32_t>(**v, 20);
}

// Order matters: a byte order mark beats a declared charset, which counts only if its name
// resolves; then valid UTF-8 is accepted, but only with a byte above 127, since pure ASCII proves
// nothing. Whatever remains uses the code page properties.
std::string PstWert::Html(std::span<const std::uint8_t> bytes, const MapiPropertyListe& properties)
{
    std::string text;
    if (bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text = Utf8Text(bytes.subspan(3));
    } else if (auto charset = CharsetAusHtml(bytes); charset && KodierungAusName(*charset)) {
        text = Zeichensatz::Dekodiere(*charset, bytes);
    } else if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b > 127; }) && IstUtf8(bytes)) {
        text = Utf8Text(bytes);
    } else {
        const std::int32_t cpid = Zahl(properties, MapiId::kInternetCpid);
        return Ansi(bytes, cpid != 0 ? cpid : Zahl(properties, MapiId::kMessageCodepage));
    }
    OhneNul(text);
    return text;
}

std::string PstWert::Ansi(std::span<const std::uint8_t> bytes, std::int32_t codePage)
{
    std::string text;
    // Zahl gives 0 for a missing code page, which falls through to 1252. 1200 is UTF-16 and can't
    // describe 8-bit text, so it falls through as well.
    if (codePage >= 1 && codePage != 1200 && Zeichensatz::IconvNameAusCodepage(codePage))
        text = Zeichensatz::DekodiereCodepage(codePage, bytes);
    else if (Zeichensatz::IconvNameAusCodepage(1252))
        text = Zeichensatz::DekodiereCodepage(1252, bytes);
    else
        text = Zeichensatz::DekodiereCodepage(28591, bytes);
    OhneNul(text);
    return text;
}

std::optional<std::string> PstWert::KodierungAusName(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    return Zeichensatz::IconvName(name);
}

}
