/*
 * Stores a parsed server response as a tree of values and reads each one out as text, bytes,
 * number or keyed element. The factory functions fix the kind and fill either the data string or
 * the child list, never both; NIL fills neither. The accessors rely on that split: HatText gates
 * Bytes and Zahl, while Wert searches the child list and so finds nothing in other kinds.
 */
#include "mail/net/ImapWert.h"

#include "base/Utf.h"

#include <algorithm>
#include <limits>

namespace Zerant::Global::Mail {

std::string AlsUtf8(std::string_view bytes)
{
    return Utf8Repariert(bytes);
}

std::optional<std::uint64_t> LiesZiffern(std::string_view text, std::uint64_t hoechstens) noexcept
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto ziffer = static_cast<std::uint64_t>(c - '0');
        // The test comes before the multiplication, which could otherwise overflow. With
        // hoechstens 255 and the text 256, wert is 25 at the digit 6 and (255 - 6) / 10 is 24, so
        // there is no result; 255 passes because 250 / 10 is 25.
        if (wert > (hoechstens - ziffer) / 10)
            return std::nullopt;
        wert = wert * 10 + ziffer;
    }
    return wert;
}

ImapWert::ImapWert(ImapWertArt art, std::string daten, std::vector<ImapWert> liste)
    : m_art(art)
    , m_daten(std::move(daten))
    , m_liste(std::move(liste))
{
}

ImapWert ImapWert::NeuesAtom(std::string text) { return ImapWert(ImapWertArt::Atom, std::move(text), {}); }
ImapWert ImapWert::NeuesZitat(std::string text) { return ImapWert(ImapWertArt::Zitat, std::move(text), {}); }
ImapWert ImapWert::NeuesLiteral(std::string bytes) { return ImapWert(ImapWertArt::Literal, std::move(bytes), {}); }
ImapWert ImapWert::NeueListe(std::vector<ImapWert> elemente)
{
    return ImapWert(ImapWertArt::Liste, {}, std::move(elemente));
}
ImapWert ImapWert::NeuesNil() { return ImapWert(ImapWertArt::Nil, {}, {}); }

std::string ImapWert::Text() const
{
    if (m_art == ImapWertArt::Literal)
        return AlsUtf8(m_daten);
    return m_daten;
}

std::optional<std::span<const std::uint8_t>> ImapWert::Bytes() const noexcept
{
    if (!HatText())
        return std::nullopt;
    return AlsBytes(m_daten);
}

std::optional<std::int64_t> ImapWert::Zahl() const noexcept
{
    if (!HatText())
        return std::nullopt;
    // Digits are ASCII, so a literal's raw bytes read the same as its text.
    const auto wert = LiesZiffern(m_daten, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!wert)
        return std::nullopt;
    return static_cast<std::int64_t>(*wert);
}

const ImapWert* ImapWert::Wert(std::string_view name) const noexcept
{
    // Writing i + 1 keeps an empty list from wrapping below zero and skips a last key that has no
    // value. The returned pointer leads into m_liste and is valid only as long as this value
    // lives.
    for (std::size_t i = 0; i + 1 < m_liste.size(); ++i) {
        const ImapWert& schluessel = m_liste[i];
        if (schluessel.m_art == ImapWertArt::Atom && GleichOhneAsciiFall(schluessel.m_daten, name))
            return &m_liste[i + 1];
    }
    return nullptr;
}

std::string ImapWert::ToString() const
{
    switch (m_art) {
    case ImapWertArt::Literal:
        // Only the byte count is shown, so large or binary content stays out of the text.
        return "{" + std::to_string(m_daten.size()) + "}";
    case ImapWertArt::Liste: {
        std::string text = "(";
        for (std::size_t i = 0; i < m_liste.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += m_liste[i].ToString();
        }
        return text + ")";
    }
    case ImapWertArt::Nil:
        return "NIL";
    case ImapWertArt::Atom:
    case ImapWertArt::Zitat:
        break;
    }
    return m_daten;
}

}
