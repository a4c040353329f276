#pragma once
// One value of an IMAP response: an atom, a quoted string, a literal, a
// parenthesised list or NIL. Built only by ImapLeser, never changed after.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail {

enum class ImapWertArt {
    Atom = 0,
    Zitat = 1,
    Literal = 2,
    Liste = 3,
    Nil = 4,
};

class ImapWert {
public:
    static ImapWert NeuesAtom(std::string text);
    static ImapWert NeuesZitat(std::string text);
    static ImapWert NeuesLiteral(std::string bytes);
    static ImapWert NeueListe(std::vector<ImapWert> elemente);
    static ImapWert NeuesNil();

    ImapWertArt Art() const noexcept { return m_art; }
    // Atoms, quoted strings and literals have a text; lists and NIL have none.
    bool HatText() const noexcept { return m_art != ImapWertArt::Liste && m_art != ImapWertArt::Nil; }
    // The text, empty when there is none. A literal's bytes are decoded as
    // UTF-8 on each call, bad sequences as U+FFFD.
    std::string Text() const;
    // Atoms and quoted strings compare without decoding; empty for the rest.
    std::string_view RohText() const noexcept { return m_daten; }
    // A literal's bytes as received, the UTF-8 of an atom's or quoted
    // string's text; none for lists and NIL.
    std::optional<std::span<const std::uint8_t>> Bytes() const noexcept;
    const std::vector<ImapWert>& Liste() const noexcept { return m_liste; }

    // The text as an unsigned decimal number of at most 63 bits, digits only.
    std::optional<std::int64_t> Zahl() const noexcept;
    // In a list of keys and values: the element after the first atom equal
    // to `name` (ASCII case ignored), or null.
    const ImapWert* Wert(std::string_view name) const noexcept;

    std::string ToString() const;

private:
    ImapWert(ImapWertArt art, std::string daten, std::vector<ImapWert> liste);

    ImapWertArt m_art;
    std::string m_daten; // text of atoms and quoted strings, raw bytes of a literal
    std::vector<ImapWert> m_liste;
};

// Bytes as they came from the server as UTF-8, bad sequences as U+FFFD.
std::string AlsUtf8(std::string_view bytes);

// Digits 0-9 only, no sign, no blanks; none when empty or above `hoechstens`.
std::optional<std::uint64_t> LiesZiffern(std::string_view text, std::uint64_t hoechstens) noexcept;

}
