#pragma once
// Appends D-Bus values in little-endian wire form to a growing buffer, with
// the alignment padding the protocol demands. Nothing written is validated:
// callers pass well-formed values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Zerant::Global::DBus {

class DBusSchreiber {
public:
    // The content never exceeds this many bytes.
    static constexpr std::size_t kHoechstlaenge = 4194304;

    // Where BeginneFeld left the length word and where the elements start.
    struct FeldMarke {
        std::size_t LaengenPosition;
        std::size_t Anfang;
    };

    explicit DBusSchreiber(std::size_t anfangsgroesse = 256);

    std::span<const std::uint8_t> Daten() const noexcept { return {m_puffer.data(), m_laenge}; }
    std::size_t Laenge() const noexcept { return m_laenge; }
    // Shortens the content; 0 reuses the writer for the next message.
    void SetLaenge(std::size_t laenge);
    std::size_t Kapazitaet() const noexcept { return m_puffer.size(); }

    void Richte(std::size_t ausrichtung);
    void Byte(std::uint8_t wert);
    void Bytes(std::span<const std::uint8_t> bytes);
    void Int16(std::int16_t wert);
    // Also for i, h and b (0 or 1).
    void UInt32(std::uint32_t wert);
    // A value that is not finite is written as 0.0.
    void Double(double wert);
    // For s and o.
    void String(std::string_view text);
    void Signatur(std::string_view signatur);

    FeldMarke BeginneFeld(std::size_t elementAusrichtung);
    void BeendeFeld(FeldMarke marke);

    void VarianteString(std::string_view text);
    void VarianteInt32(std::int32_t wert);
    void VarianteDouble(double wert);
    void VarianteBool(bool wert);
    void VarianteZweiInt32(std::int32_t a, std::int32_t b);
    // The (so) object reference.
    void Referenz(std::string_view busName, std::string_view pfad);

private:
    // Makes room for n more bytes and returns where they go.
    std::uint8_t* Platz(std::size_t n);
    void SchreibeUInt32An(std::size_t position, std::uint32_t wert) noexcept;

    std::vector<std::uint8_t> m_puffer;
    std::size_t m_laenge = 0;
};

}
