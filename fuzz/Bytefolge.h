#pragma once
// The fuzz input read front to back: bytes, and words of four bytes with
// the first the highest; past the end everything reads as 0.

#include <cstddef>
#include <cstdint>

namespace Zerant::Fuzz {

class Bytefolge {
public:
    Bytefolge(const std::uint8_t* daten, std::size_t groesse)
        : m_daten(daten)
        , m_rest(groesse)
    {
    }
    bool Leer() const { return m_rest == 0; }
    std::uint8_t Byte()
    {
        if (m_rest == 0)
            return 0;
        --m_rest;
        return *m_daten++;
    }
    std::int32_t Wort()
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | Byte();
        return static_cast<std::int32_t>(w);
    }

protected:
    std::size_t Rest() const { return m_rest; }

private:
    const std::uint8_t* m_daten;
    std::size_t m_rest;
};

}
