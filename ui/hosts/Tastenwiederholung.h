#pragma once
// Key repeat for the hosts whose display server leaves it to the client:
// the rate and delay it announced and when the next repeat is due.

#include <cstdint>
#include <limits>

namespace Zerant::UI {

class Tastenwiederholung {
public:
    static constexpr std::int64_t kNie = std::numeric_limits<std::int64_t>::max();

    std::int64_t Faellig() const noexcept { return m_faellig; }
    std::int32_t Abstand() const noexcept { return m_abstand; }
    std::int32_t Verzoegerung() const noexcept { return m_verzoegerung; }
    std::int32_t Taste() const noexcept { return m_taste; }

    // Repeats per second (at most 100; 0 switches repeat off) and the delay.
    void Setze(std::int32_t rate, std::int32_t verzoegerung) noexcept;
    void Beginne(std::int32_t taste, std::int64_t jetzt) noexcept;
    void Stoppe() noexcept { m_faellig = kNie; }
    // Whether a repeat is due; a late loop gets one repeat, not a burst.
    bool Nimm(std::int64_t jetzt, std::int32_t& taste) noexcept;

private:
    std::int64_t m_faellig = kNie;
    std::int32_t m_abstand = 0;
    std::int32_t m_verzoegerung = 0;
    std::int32_t m_taste = 0;
};

}
