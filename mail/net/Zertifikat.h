#pragma once
// A server certificate as the TLS layer presented it (its DER bytes), with
// the facts the certificate decision shows, and the validation problems.

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Mail {

// The validation problems of the TLS layer, as flags.
enum class Zertifikatprobleme : std::uint32_t {
    Keine = 0,
    NichtVorhanden = 1,
    NameFalsch = 2,
    Kette = 4, // self-signed, expired, unknown authority and every other chain error
};

constexpr Zertifikatprobleme operator|(Zertifikatprobleme a, Zertifikatprobleme b) noexcept
{
    return static_cast<Zertifikatprobleme>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool Hat(Zertifikatprobleme probleme, Zertifikatprobleme flag) noexcept
{
    return (static_cast<std::uint32_t>(probleme) & static_cast<std::uint32_t>(flag)) != 0;
}

class Zertifikat {
public:
    // InvalidDataException when the bytes are no DER certificate.
    explicit Zertifikat(std::vector<std::uint8_t> der);

    const std::vector<std::uint8_t>& Der() const noexcept { return m_der; }
    // SHA-256 of the DER bytes, 64 upper-case hexadecimal digits.
    const std::string& Fingerabdruck() const noexcept { return m_fingerabdruck; }
    // Common names of subject and issuer (the one-line name when there is none).
    const std::string& Inhaber() const noexcept { return m_inhaber; }
    const std::string& Aussteller() const noexcept { return m_aussteller; }
    // End of validity, local time.
    DateTime GueltigBis() const noexcept { return m_gueltigBis; }

    bool operator==(const Zertifikat& o) const noexcept { return m_der == o.m_der; }

private:
    std::vector<std::uint8_t> m_der;
    std::string m_fingerabdruck;
    std::string m_inhaber;
    std::string m_aussteller;
    DateTime m_gueltigBis;
};

}
