/*
 * Computes positions and sizes in the two page layouts, builds finished pages and keeps the
 * bitmaps of used space. The file is divided into areas of equal size, and an area starts with its
 * map pages, whose bits stand for units of Einheit bytes. PstGeometrie supplies the numbers and
 * the page trailer; PstKarten marks and counts bits in a map held in memory and writes it out
 * through the same trailer routine. A change to a map reaches the stream only with Schreibe.
 */
#include "pst/PstGeometrie.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <cstring>

namespace Zerant::Global::Office {

// Three of these numbers depend on each other: Kartenbytes * 8 * Einheit must equal
// Bereichsgroesse, so that one map covers exactly one area. Here 496 * 8 * 64 = 253,952, and below
// 4072 * 8 * 512 = 16,678,912.
const PstGeometrie PstGeometrie::Normal { 253'952, 0x4400, 512, 488, 496, 64, 16, 8176, 496, 39'936, 0x7FF, 18, false };
const PstGeometrie PstGeometrie::Gross4K {
    16'678'912, 0x22000, 4096, 4056, 4072, 512, 24, 65'512, 4072, 4096, 0x3FFF, 20, true
};

// Space on disk for cb bytes of data plus the block trailer, rounded up to whole units. In Normal,
// 100 bytes need 116 and take 128; 48 bytes need exactly 64.
std::uint64_t PstGeometrie::Platz(std::uint64_t cb) const noexcept
{
    const std::uint64_t total = cb + Blockanhang;
    return (total + Einheit - 1) / Einheit * Einheit;
}

std::uint64_t PstGeometrie::Anfang(std::uint64_t i) const noexcept
{
    return ErsterBereich + i * Bereichsgroesse;
}

// Counts the map pages at the start of area i. In Normal, area 1 has one, area 0 two and area 128
// three. PstKarten::Schreibe repeats these conditions to place the pages, so both must change
// together.
std::uint32_t PstGeometrie::Kartenseiten(std::uint64_t i) const noexcept
{
    if (Gross)
        return 1;
    std::uint32_t pages = 1;
    if (i % 8 == 0)
        ++pages;
    if (i >= 128 && (i - 128) % 496 == 0)
        ++pages;
    if (i == 8192)
        ++pages;
    return pages;
}

// The low five bits stay 0, the type of a heap id. Block 1, allocation 2 gives 0x10040 in Normal
// and 0x80040 in Gross4K; Teile reverses it, with HoechsteZuteilungen as the mask.
std::uint32_t PstGeometrie::Hid(std::uint32_t blockIndex, std::uint32_t allocIndex) const noexcept
{
    return blockIndex << (Gross ? 19 : 16) | allocIndex << 5;
}

HidTeile PstGeometrie::Teile(std::uint32_t hid) const noexcept
{
    return { hid >> (Gross ? 19 : 16), (hid >> 5) & HoechsteZuteilungen };
}

SeitenAufbau PstGeometrie::Aufbau(std::span<const std::uint8_t> page) const
{
    if (Gross)
        return { Lies<std::uint16_t>(page, 4056), Lies<std::uint8_t>(page, 4060), Lies<std::uint8_t>(page, 4061) };
    return { Lies<std::uint8_t>(page, 488), Lies<std::uint8_t>(page, 490), Lies<std::uint8_t>(page, 491) };
}

// Folds the low 32 bits of offset and BID into 16: 0x4400 with 0x10004 gives 0x4405.
std::uint16_t PstGeometrie::Signatur(std::uint64_t ib, std::uint64_t bid) noexcept
{
    return static_cast<std::uint16_t>((ib ^ bid ^ (ib >> 16) ^ (bid >> 16)) & 0xFFFF);
}

std::vector<std::uint8_t> PstGeometrie::BaueSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt,
    std::uint32_t cEntMax, std::span<const std::vector<std::uint8_t>> entries, std::uint64_t ib,
    std::uint64_t bid) const
{
    if (entries.size() > cEntMax || static_cast<std::uint64_t>(entries.size()) * cbEnt > Eintragsbereich)
        throw ArgumentOutOfRangeException("entries");
    std::vector<std::uint8_t> flach(entries.size() * cbEnt, 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& entry = entries[k];
        // A short entry is padded with zeros and a long one cut to cbEnt, so the entries stay on a
        // fixed grid.
        std::copy_n(entry.begin(), std::min<std::size_t>(entry.size(), cbEnt), flach.begin() + static_cast<std::ptrdiff_t>(k * cbEnt));
    }
    return BaueSeite(ptype, cLevel, cbEnt, cEntMax, flach, entries.size(), ib, bid);
}

std::vector<std::uint8_t> PstGeometrie::BaueSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt,
    std::uint32_t cEntMax, std::span<const std::uint8_t> flach, std::size_t anzahl, std::uint64_t ib,
    std::uint64_t bid) const
{
    if (anzahl > cEntMax || static_cast<std::uint64_t>(anzahl) * cbEnt > Eintragsbereich
        || flach.size() != anzahl * cbEnt)
        throw ArgumentOutOfRangeException("flach");
    std::vector<std::uint8_t> page(Seitengroesse, 0);
    std::copy(flach.begin(), flach.end(), page.begin());
    if (Gross) {
        Schreibe<std::uint16_t>(page, 4056, static_cast<std::uint16_t>(anzahl));
        Schreibe<std::uint16_t>(page, 4058, static_cast<std::uint16_t>(cEntMax));
        page[4060] = cbEnt;
        page[4061] = cLevel;
    } else {
        page[488] = static_cast<std::uint8_t>(anzahl);
        page[489] = static_cast<std::uint8_t>(cEntMax);
        page[490] = cbEnt;
        page[491] = cLevel;
    }
    // Comes last because the trailer's checksum covers the entries and the counts written above.
    Anhang(page, ptype, Signatur(ib, bid), bid);
    return page;
}

void PstGeometrie::Anhang(std::span<std::uint8_t> page, std::uint8_t ptype, std::uint16_t wSig, std::uint64_t bid) const
{
    PruefeBereich(Anhangstelle, Seitengroesse - Anhangstelle, page.size());
    page[Anhangstelle] = ptype;
    page[Anhangstelle + 1] = ptype;
    Schreibe<std::uint16_t>(page, Anhangstelle + 2, wSig);
    Schreibe<std::uint32_t>(page, Anhangstelle + 4, MsgNamen::Crc(page.first(Anhangstelle)));
    Schreibe<std::uint64_t>(page, Anhangstelle + 8, bid);
    if (Gross)
        Schreibe<std::uint64_t>(page, Anhangstelle + 16, 1);
}

// The map pages occupy space in their own area and start out as used: for area 0 in Normal, 1024
// bytes are 16 units, so the first two bytes become 0xFF.
std::vector<std::uint8_t> PstKarten::NeueAMap(const PstGeometrie& g, std::uint64_t i)
{
    std::vector<std::uint8_t> map(g.Kartenbytes, 0);
    Markiere(g, map, 0, static_cast<std::uint64_t>(g.Kartenseiten(i)) * g.Seitengroesse, true);
    return map;
}

// The offset counts from the start of the area, and the highest bit of a byte is its first unit.
// Partly covered units are marked whole: in Normal, offset 64 with length 100 touches units 1 and
// 2, mask 0x60. A range beyond the map throws before any bit changes.
void PstKarten::Markiere(
    const PstGeometrie& g, std::span<std::uint8_t> map, std::uint64_t offset, std::uint64_t length, bool set)
{
    const std::uint64_t first = offset / g.Einheit;
    const std::uint64_t end = (offset + length + g.Einheit - 1) / g.Einheit;
    if (end > static_cast<std::uint64_t>(map.size()) * 8)
        throw ArgumentOutOfRangeException("length");
    // Bit by bit up to a byte boundary, then whole bytes: a block of 8 KiB
    // covers 128 units.
    const auto setze = [&](std::uint64_t bit) {
        const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
        if (set)
            map[bit / 8] |= mask;
        else
            map[bit / 8] &= static_cast<std::uint8_t>(~mask);
    };
    std::uint64_t bit = first;
    for (; bit < end && bit % 8 != 0; ++bit)
        setze(bit);
    // If the range ended before a byte boundary, bit equals end and both remaining steps do
    // nothing.
    const std::uint64_t ganze = (end - bit) / 8;
    std::fill_n(map.begin() + static_cast<std::ptrdiff_t>(bit / 8), ganze, set ? 0xFF : 0x00);
    for (bit += ganze * 8; bit < end; ++bit)
        setze(bit);
}

namespace {

// Without a popcount instruction std::popcount becomes a library call per
// word; the bit-parallel sum is as fast as it gets without one.
std::uint64_t Einsen(std::uint64_t x) noexcept
{
    // Sums bits in pairs, then in fours, then per byte; the multiplication adds all eight byte
    // sums into the top byte, where the maximum of 64 fits.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (x * 0x0101010101010101ULL) >> 56;
}

}

std::uint64_t PstKarten::Belegt(const PstGeometrie& g, std::span<const std::uint8_t> map) noexcept
{
    // Eight bytes at a time; their order does not matter for a count.
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= map.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, map.data() + i, 8);
        bits += Einsen(x);
    }
    for (; i < map.size(); ++i)
        bits += Einsen(map[i]);
    return bits * g.Einheit;
}

void PstKarten::Schreibe(
    const PstGeometrie& g, PstStrom& stream, std::uint64_t i, std::span<const std::uint8_t> map, bool alle)
{
    const std::uint64_t start = g.Anfang(i);
    SchreibeSeite(g, stream, start, PstSeitentyp::kAMap, map);
    if (!alle || g.Gross)
        return;
    std::uint64_t next = start + g.Seitengroesse;
    // The further maps are written with all bits set and follow the AMap without gaps, so next
    // advances only past a page that was written.
    const std::vector<std::uint8_t> full = Voll(g);
    if (i % 8 == 0) {
        SchreibeSeite(g, stream, next, PstSeitentyp::kPMap, full);
        next += g.Seitengroesse;
    }
    if (i >= 128 && (i - 128) % 496 == 0) {
        SchreibeSeite(g, stream, next, PstSeitentyp::kFMap, full);
        next += g.Seitengroesse;
    }
    if (i == 8192)
        SchreibeSeite(g, stream, next, 0x85, full);
}

void PstKarten::SchreibeSeite(
    const PstGeometrie& g, PstStrom& stream, std::uint64_t ib, std::uint8_t ptype, std::span<const std::uint8_t> content)
{
    std::vector<std::uint8_t> page(g.Seitengroesse, 0);
    std::copy_n(content.begin(), std::min<std::size_t>(content.size(), g.Anhangstelle), page.begin());
    // Map pages carry signature 0 and their own file offset in place of a BID.
    g.Anhang(page, ptype, 0, ib);
    stream.SchreibeAn(ib, page);
}

std::vector<std::uint8_t> PstKarten::Voll(const PstGeometrie& g)
{
    return std::vector<std::uint8_t>(g.Kartenbytes, 0xFF);
}

}
