#pragma once
// A zlib stream inflated piece by piece into the caller's buffer, for the
// PNG line path: each call decodes until a given fill level, so the caller
// takes whole lines out and slides the buffer. Every length, code and
// distance is checked; the Adler-32 trailer is not (the image ends before
// it is read).

#include "ui/graphics/imaging/Bildpuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Imaging {

class Inflater {
public:
    using Tabelle = std::vector<std::uint32_t, OhneNullen<std::uint32_t>>;
    enum class Stand { Mehr, Ende, Fehler };

    // Bytes past `grenze` a call may write: the last match, plus the word a
    // fast copy writes beyond it.
    static constexpr std::size_t kUeberhang = 258 + 16;

    explicit Inflater(std::span<const std::uint8_t> zlib);

    // Decodes into `puffer` from `fuellung` until at least `grenze` bytes
    // are there, the stream ends or it is found broken. Distances reach back
    // into the buffer only: it must hold the last 32 KiB of output, or all of
    // it. `puffer` must have room for `grenze + kUeberhang` bytes.
    Stand Weiter(std::uint8_t* puffer, std::size_t& fuellung, std::size_t grenze);

private:
    enum class Zustand { Kopf, Blockkopf, Gespeichert, Huffman, Ende, Fehler };

    bool Fuelle() noexcept;
    bool FuelleAmEnde() noexcept;
    bool Bits(unsigned anzahl, std::uint32_t& wert) noexcept;
    bool LiesKopf() noexcept;
    bool LiesBlockkopf() noexcept;
    bool LiesTabellen() noexcept;
    bool Huffman(std::uint8_t* puffer, std::size_t& fuellung, std::size_t grenze) noexcept;

    const std::uint8_t* m_ein;
    const std::uint8_t* m_einEnde;
    std::uint64_t m_bits = 0;
    unsigned m_anzahl = 0;
    // Zero bytes supplied past the end; consuming one is a truncated stream.
    unsigned m_nachEnde = 0;
    Zustand m_zustand = Zustand::Kopf;
    bool m_letzter = false;
    std::size_t m_gespeichert = 0;
    Tabelle m_laengen;
    Tabelle m_abstaende;
    const std::uint32_t* m_lt = nullptr;
    const std::uint32_t* m_at = nullptr;
};

}
