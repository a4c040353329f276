#pragma once
// Reverses the WOFF 2.0 glyf/loca transform (WOFF 2.0 §5.1–5.3): seven
// streams back into an ordinary glyf table and its loca.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {

class Woff2GlyfTransform {
public:
    struct Result {
        std::vector<std::uint8_t> Glyf;
        std::vector<std::uint8_t> Loca;
        // 0 short, any other value long.
        std::int32_t LocaFormat = 0;
        // Each glyph's xMin (0 for an empty glyph): the side bearings a
        // transformed hmtx leaves out.
        std::vector<std::int16_t> XMins;
    };

    // Throws InvalidDataException: "WOFF2: Teilstrom zu kurz." when a stream
    // ends early, "WOFF2: fehlerhafter Aufbau." for any other fault.
    static Result Rebuild(std::span<const std::uint8_t> transformed);

    // A cursor over one sub-stream.
    class Reader {
    public:
        Reader(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t end) noexcept
            : m_bytes(bytes), m_position(position), m_end(end)
        {
        }
        std::uint8_t Byte();
        std::uint16_t U16();
        std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
        std::span<const std::uint8_t> Bytes(std::size_t count);
        // 255UInt16 (WOFF 2.0 §4.2).
        std::uint16_t Read255();

    private:
        std::span<const std::uint8_t> m_bytes;
        std::size_t m_position;
        std::size_t m_end;
    };
};

}
