#pragma once
// Text that a user typed (a password, the contents of a text box), handed out
// in a buffer that zeroes its memory when it is released, so a copy never
// stays behind in freed memory. UTF-8 on demand for the interfaces that take
// it, itself in such a buffer.

#include "base/Wischpuffer.h"

#include <cstddef>
#include <string_view>

namespace Zerant {

class Wischtext8 {
public:
    Wischtext8() = default;
    explicit Wischtext8(std::string_view text);

    std::string_view Ansicht() const noexcept { return {m_text.Daten(), m_text.Groesse()}; }
    // Always terminated by a zero byte, for C interfaces.
    const char* CString() const noexcept { return m_text.Daten() ? m_text.Daten() : ""; }
    std::size_t Laenge() const noexcept { return m_text.Groesse(); }
    bool operator==(std::string_view text) const noexcept { return Ansicht() == text; }

private:
    friend class Wischtext;
    Wischpuffer<char> m_text;
};

class Wischtext {
public:
    Wischtext() = default;
    explicit Wischtext(std::u16string_view text);

    std::u16string_view Ansicht() const noexcept { return {m_text.Daten(), m_text.Groesse()}; }
    std::size_t Laenge() const noexcept { return m_text.Groesse(); }
    bool Leer() const noexcept { return m_text.Leer(); }
    bool operator==(std::u16string_view text) const noexcept { return Ansicht() == text; }

    // Lone surrogates become U+FFFD, as in Utf16ZuUtf8.
    Wischtext8 Utf8() const;

private:
    Wischpuffer<char16_t> m_text;
};

}
