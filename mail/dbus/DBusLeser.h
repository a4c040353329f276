#pragma once
// Reads D-Bus values out of received little-endian bytes, checking every
// length, padding byte and boolean on the way. The reader owns nothing: the
// span must outlive it. After a failure its position is unspecified.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::Global::DBus {

class DBusLeser {
public:
    static constexpr std::size_t kHoechsteFeldlaenge = 67108864;
    static constexpr std::size_t kHoechsteFeldelemente = 1000000;

    explicit DBusLeser(std::span<const std::uint8_t> daten) noexcept : m_daten(daten) {}

    std::size_t Position() const noexcept { return m_position; }
    void SetPosition(std::size_t position) noexcept { m_position = position; }
    std::span<const std::uint8_t> Daten() const noexcept { return m_daten; }

    void Richte(std::size_t ausrichtung);
    std::uint8_t Byte();
    bool Bool();
    // For n and q.
    std::int16_t Int16();
    // For i, u and h.
    std::uint32_t UInt32();
    // A value that is not finite reads as 0.0.
    double Double();
    // For s and o; malformed UTF-8 becomes U+FFFD.
    std::string String();
    // The signature as ASCII (bytes of 128 and above become "?").
    std::string Signatur();
    // The signature's bytes, unchecked; they lie in the reader's span.
    std::span<const std::uint8_t> SignaturRoh();
    // Reads an array's length and aligns to its elements; returns where the
    // elements end.
    std::size_t Feld(std::size_t elementAusrichtung);

    // Skips one value of the complete type at pos in signatur; pos moves
    // past the type.
    void UeberspringeEinen(std::string_view signatur, std::size_t& pos, int tiefe);
    void UeberspringeRoh(std::span<const std::uint8_t> signatur, int tiefe);

    // The alignment of the type code at pos.
    static std::size_t Ausrichtung(std::string_view signatur, std::size_t pos);

private:
    void Brauche(std::size_t n) const;
    std::size_t LaengeEinerZeichenkette();

    std::span<const std::uint8_t> m_daten;
    std::size_t m_position = 0;
};

}
