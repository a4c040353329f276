#pragma once
// A data file in memory whose next write after arming fails once, for the
// tests of what a failed commit leaves behind.

#include "base/Exception.h"
#include "pst/PstStrom.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Zerant::Global::Office::PstTest {

struct EinmalKaputt final : PstStrom {
    PstSpeicherStrom innen;
    bool scharf = false;
    explicit EinmalKaputt(std::vector<std::uint8_t> b) : innen(std::move(b)) {}
    std::uint64_t Laenge() const override { return innen.Laenge(); }
    void LiesAn(std::uint64_t o, std::span<std::uint8_t> b) override { innen.LiesAn(o, b); }
    void SchreibeAn(std::uint64_t o, std::span<const std::uint8_t> d) override
    {
        if (std::exchange(scharf, false))
            throw IOException("Schreibfehler (Test).");
        innen.SchreibeAn(o, d);
    }
    void SetzeLaenge(std::uint64_t l) override { innen.SetzeLaenge(l); }
    void Schliesse() noexcept override {}
    bool Aenderbar() const noexcept override { return true; }
};

}
