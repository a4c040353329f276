#pragma once
// The heap-on-node of a node: variable-size allocations addressed by HIDs,
// values addressed by HNIDs (a HID or a subnode), and the B-tree on heap.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstKnoten;

struct HeapOrt {
    std::uint32_t Block = 0;
    std::uint32_t Start = 0;
    std::uint32_t Laenge = 0;
};

// Views into the node's blocks, valid while the node lives.
struct BthSatz {
    std::span<const std::uint8_t> Schluessel;
    std::span<const std::uint8_t> Daten;
};

class PstHeap {
public:
    static constexpr int kHoechsteBthEbenen = 8;

    // Reads the heap header; InvalidDataException when the node holds no heap.
    // The node must outlive the heap.
    explicit PstHeap(const PstKnoten& knoten);

    const PstKnoten& Knoten() const noexcept { return *m_knoten; }
    std::uint8_t ClientSignatur() const noexcept { return m_clientSig; }
    std::uint32_t Wurzel() const noexcept { return m_hidUserRoot; }

    // A view into the allocation's block; HID 0 gives an empty view.
    std::span<const std::uint8_t> Hole(std::uint32_t hid) const;
    HeapOrt Ort(std::uint32_t hid) const;
    std::vector<std::uint8_t> HoleHnid(std::uint32_t hnid) const;
    // The bytes HoleHnid copies, as a view: into the node's own blocks, or
    // into the subnode's, which Halter then keeps alive.
    struct HnidSicht {
        std::shared_ptr<const PstKnoten> Halter;
        std::span<const std::uint8_t> Bytes;
    };
    HnidSicht SiehHnid(std::uint32_t hnid) const;
    // All leaf records of the BTH whose header is at hid, in stored order.
    std::vector<BthSatz> Baum(std::uint32_t hid) const;

private:
    const PstKnoten* m_knoten;
    bool m_gross;
    std::uint8_t m_clientSig = 0;
    std::uint32_t m_hidUserRoot = 0;
};

}
