#pragma once
// Where new blocks go: the writer of new files or the in-place editor. The
// block encoder is the only code that creates blocks, and only through this.

#include "pst/PstGeometrie.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Office {

class PstBlockZiel {
public:
    virtual ~PstBlockZiel() = default;

    virtual const PstGeometrie& Geometrie() const noexcept = 0;
    virtual std::uint8_t Verschluesselung() const noexcept = 0;
    virtual std::uint64_t NaechsterBlock(bool intern) = 0;
    virtual std::uint64_t Belege(std::uint64_t size, std::uint64_t alignment) = 0;
    virtual void Schreibe(std::uint64_t ib, std::span<const std::uint8_t> bytes) = 0;
    virtual void Gebaut(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb) = 0;
    virtual void Vergeben(std::uint32_t nid) = 0;

    // Data bytes written in encoded (external) blocks so far; a message's size
    // is measured with it.
    std::uint64_t KodierteBytes() const noexcept { return m_kodiert; }
    void ZaehleKodiert(std::uint64_t cb) noexcept { m_kodiert += cb; }

private:
    std::uint64_t m_kodiert = 0;
};

}
