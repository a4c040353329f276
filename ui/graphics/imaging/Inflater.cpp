/*
 * Decodes a zlib stream as a resumable state machine. Weiter runs the reader for the current state
 * (stream header, block header, stored bytes or Huffman symbols) and goes on with the state that
 * follows until the output reaches the caller's level. The readers share one 64-bit buffer,
 * consumed from the low end, which Fuelle and FuelleAmEnde top up. BaueTabelle turns code lengths
 * into lookup tables that are indexed directly with buffered bits. An error is final for the
 * object.
 */
#include "ui/graphics/imaging/Inflater.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Zerant::Global::Imaging {

namespace {

using Tabelle = Inflater::Tabelle;

// A table entry: bits 0-7 the code's length, 8-15 its kind (the low four
// bits the extra bits of a length or distance, or a subtable's index bits),
// 16-31 its value (literal, base, or subtable offset).
constexpr std::uint32_t kLiteral = 0x80;
constexpr std::uint32_t kBlockende = 0x40;
constexpr std::uint32_t kUntertabelle = 0x20;
constexpr std::uint32_t kUngueltig = 0x10;
constexpr std::uint32_t kUngueltigerEintrag = kUngueltig << 8 | 1;

// Index bits of the first table; longer codes go through a subtable.
constexpr unsigned kLaengenBits = 10;
constexpr unsigned kAbstandBits = 8;
constexpr unsigned kCodelaengenBits = 7;

// Indexed by symbol minus 257. Symbol 266 has base 13 and one extra bit, so it stands for the
// lengths 13 and 14.
constexpr std::uint16_t kLaengenBasis[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51,
    59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLaengenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
    5, 5, 5, 5, 0};
constexpr std::uint16_t kAbstandBasis[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
    513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kAbstandExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10,
    10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodelaengenFolge[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Art { Codelaengen, Laengen, Abstaende };

std::uint32_t SymbolEintrag(Art art, unsigned s) noexcept
{
    switch (art) {
    case Art::Codelaengen:
        return s << 16;
    case Art::Laengen:
        if (s < 256)
            return s << 16 | kLiteral << 8;
        if (s == 256)
            return kBlockende << 8;
        if (s < 286)
            return std::uint32_t(kLaengenBasis[s - 257]) << 16 | std::uint32_t(kLaengenExtra[s - 257]) << 8;
        // Symbols 286 and 287 have codes in the fixed set but no length, so they are marked and
        // decoding fails when one turns up.
        return kUngueltig << 8;
    default:
        if (s < 30)
            return std::uint32_t(kAbstandBasis[s]) << 16 | std::uint32_t(kAbstandExtra[s]) << 8;
        return kUngueltig << 8;
    }
}

// Deflate sends a Huffman code from its top bit while the buffer is read from the low end, so
// table indexes hold the code mirrored. All 16 bits are swapped, then the shift keeps the code:
// 110 of length 3 gives 0x6000, shifted by 13 to 011.
unsigned Umgekehrt(unsigned code, unsigned laenge) noexcept
{
    code = (code & 0x5555) << 1 | (code >> 1 & 0x5555);
    code = (code & 0x3333) << 2 | (code >> 2 & 0x3333);
    code = (code & 0x0F0F) << 4 | (code >> 4 & 0x0F0F);
    code = (code & 0x00FF) << 8 | (code >> 8 & 0x00FF);
    return code >> (16 - laenge);
}

// Room for a table of `n` symbols: one subtable, at most, per code longer
// than the first table's bits.
constexpr std::size_t Platz(unsigned bits, unsigned n)
{
    return (std::size_t(1) << bits) + (std::size_t(n) << (15 - bits));
}

// The canonical code of `laengen` as a table read with the low `bits` bits
// of the bit buffer, into `t` with room for Platz (bits, n). Refuses what
// zlib refuses: an over-subscribed set, and an incomplete one unless it is a
// single one-bit code (not for the code-length code). A complete code
// writes every entry it can be asked for, so nothing is cleared first.
bool BaueTabelle(Art art, const std::uint8_t* laengen, unsigned n, unsigned bits, Tabelle& t)
{
    unsigned anzahl[16] = {};
    for (unsigned s = 0; s < n; ++s)
        ++anzahl[laengen[s]];
    anzahl[0] = 0;
    unsigned max = 15;
    while (max > 0 && anzahl[max] == 0)
        --max;
    if (max == 0) {
        std::fill_n(t.begin(), std::size_t(1) << bits, kUngueltigerEintrag);
        return art != Art::Codelaengen;
    }
    // Codes still free at each length: doubled per added bit, less those used. Lengths 1, 2, 2
    // give 1, then 0, a complete set; below 0 the set claims more codes than exist. This must pass
    // before the fills below, whose indexes rely on it.
    int frei = 1;
    for (unsigned l = 1; l <= 15; ++l) {
        frei = frei * 2 - int(anzahl[l]);
        if (frei < 0)
            return false;
    }
    if (frei > 0 && (art == Art::Codelaengen || max != 1))
        return false;
    if (frei > 0)
        std::fill_n(t.begin(), std::size_t(1) << bits, kUngueltigerEintrag);
    // The first code of each length. Lengths 1, 2, 2 give 0 for length 1 and (0 + 1) << 1 = 2 for
    // length 2, so the codes are 0, 10 and 11.
    unsigned naechster[16] = {};
    for (unsigned l = 1, code = 0; l <= 15; ++l) {
        code = (code + anzahl[l - 1]) << 1;
        naechster[l] = code;
    }
    // The symbols in code order: by length, then by symbol.
    unsigned start[16] = {};
    for (unsigned l = 1; l < 15; ++l)
        start[l + 1] = start[l] + anzahl[l];
    std::uint16_t folge[288];
    for (unsigned s = 0; s < n; ++s)
        if (laengen[s] != 0)
            folge[start[laengen[s]]++] = std::uint16_t(s);
    // Filling folge moved each start to the end of its length, so the one for max is now the
    // number of coded symbols.
    const unsigned symbole = start[max];
    const unsigned unterBits = max > bits ? max - bits : 0;
    unsigned praefix = ~0u;
    std::size_t unter = 0;
    std::size_t ende = std::size_t(1) << bits;
    for (unsigned k = 0; k < symbole; ++k) {
        const unsigned s = folge[k];
        const unsigned l = laengen[s];
        const unsigned code = naechster[l]++;
        const std::uint32_t eintrag = SymbolEintrag(art, s);
        if (l <= bits) {
            // The bits above a short code belong to whatever follows it, so the entry is repeated
            // for each of their values: a 3-bit code in a 10-bit table fills 128 slots.
            for (unsigned i = Umgekehrt(code, l); i < (1u << bits); i += 1u << l)
                t[i] = eintrag | l;
            continue;
        }
        // Codes sharing their first `bits` bits come one after another.
        const unsigned oben = code >> (l - bits);
        if (oben != praefix) {
            praefix = oben;
            unter = ende;
            ende += std::size_t(1) << unterBits;
            // unterBits is at most 5 for lengths and 7 for distances, so it fits the four bits
            // that the lookup masks out.
            t[Umgekehrt(oben, bits)] = std::uint32_t(unter) << 16 | (kUntertabelle | unterBits) << 8 | bits;
        }
        const unsigned rest = l - bits;
        // The lookup has already consumed the first bits, so these entries record only the
        // remaining length.
        for (unsigned i = Umgekehrt(code & ((1u << rest) - 1), rest); i < (1u << unterBits); i += 1u << rest)
            t[unter + i] = eintrag | rest;
    }
    return true;
}

// The tables for blocks of type 1. They include the meaningless symbols 286, 287, 30 and 31,
// because without them the codes would be incomplete and BaueTabelle would refuse them.
struct FesteTabellen {
    Tabelle Laengen = Tabelle(Platz(kLaengenBits, 288));
    Tabelle Abstaende = Tabelle(Platz(kAbstandBits, 32));
    FesteTabellen()
    {
        std::uint8_t l[288];
        std::fill(l, l + 144, 8);
        std::fill(l + 144, l + 256, 9);
        std::fill(l + 256, l + 280, 7);
        std::fill(l + 280, l + 288, 8);
        BaueTabelle(Art::Laengen, l, 288, kLaengenBits, Laengen);
        std::fill(l, l + 32, 5);
        BaueTabelle(Art::Abstaende, l, 32, kAbstandBits, Abstaende);
    }
};

const FesteTabellen& Feste()
{
    static const FesteTabellen tabellen;
    return tabellen;
}

}

// Keeps pointers only, so the compressed bytes must outlive the object's use.
Inflater::Inflater(std::span<const std::uint8_t> zlib)
    : m_ein(zlib.data())
    , m_einEnde(zlib.data() + zlib.size())
{
}

// Tops the buffer up to at least 56 bits without a loop. With 13 bits held, the load lands above
// them, the input moves on by (63 - 13) >> 3 = 6 bytes and the count becomes 13 | 56 = 61. Bits
// beyond the count are already real input; the next load ORs the same values over them.
inline bool Inflater::Fuelle() noexcept
{
    if (m_einEnde - m_ein >= 8) [[likely]] {
        m_bits |= Detail::Load<std::uint64_t, Endian::Little>(m_ein) << m_anzahl;
        m_ein += (63 - m_anzahl) >> 3;
        m_anzahl |= 56;
        return true;
    }
    return FuelleAmEnde();
}

// Takes the last bytes one at a time, then supplies zeros so that a lookup can peek past the end.
// Only using them is an error: with 3 zero bytes added, a count of 23 means that one invented bit
// was taken.
bool Inflater::FuelleAmEnde() noexcept
{
    while (m_anzahl <= 56) {
        std::uint64_t b = 0;
        if (m_ein < m_einEnde)
            b = *m_ein++;
        else
            ++m_nachEnde;
        m_bits |= b << m_anzahl;
        m_anzahl += 8;
    }
    // False once a zero byte from past the end was consumed.
    return m_anzahl >= 8 * m_nachEnde;
}

bool Inflater::Bits(unsigned anzahl, std::uint32_t& wert) noexcept
{
    if (m_anzahl < anzahl)
        Fuelle();
    wert = std::uint32_t(m_bits & ((std::uint64_t(1) << anzahl) - 1));
    m_bits >>= anzahl;
    m_anzahl -= anzahl;
    return m_anzahl >= 8 * m_nachEnde;
}

// The bytes 0x78 0x9C pass: method 8, window code 7, and 0x789C = 30876 = 31 * 996.
bool Inflater::LiesKopf() noexcept
{
    std::uint32_t cmf = 0, flg = 0;
    if (!Bits(8, cmf) || !Bits(8, flg))
        return false;
    // Deflate, a window of at most 32 KiB, the check bits, no preset dictionary.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf << 8 | flg) % 31 == 0 && !(flg & 0x20);
}

bool Inflater::LiesBlockkopf() noexcept
{
    std::uint32_t letzter = 0, typ = 0;
    if (!Bits(1, letzter) || !Bits(2, typ))
        return false;
    m_letzter = letzter != 0;
    if (typ == 0) {
        // Stored data starts on a byte boundary. The buffer is filled in whole bytes, so the count
        // modulo 8 is the unread rest of the current byte; the shift must come before the count
        // changes.
        m_bits >>= m_anzahl % 8;
        m_anzahl -= m_anzahl % 8;
        std::uint32_t len = 0, nlen = 0;
        if (!Bits(16, len) || !Bits(16, nlen) || len != (~nlen & 0xFFFF))
            return false;
        m_gespeichert = len;
        m_zustand = Zustand::Gespeichert;
        return true;
    }
    if (typ == 1) {
        m_lt = Feste().Laengen.data();
        m_at = Feste().Abstaende.data();
    } else if (typ != 2 || !LiesTabellen()) {
        return false;
    }
    m_zustand = Zustand::Huffman;
    return true;
}

bool Inflater::LiesTabellen() noexcept
{
    std::uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!Bits(5, hlit) || !Bits(5, hdist) || !Bits(4, hclen))
        return false;
    const unsigned nlen = hlit + 257, ndist = hdist + 1;
    if (nlen > 286 || ndist > 30)
        return false;
    std::uint8_t cl[19] = {};
    for (unsigned i = 0; i < hclen + 4; ++i) {
        std::uint32_t l = 0;
        if (!Bits(3, l))
            return false;
        cl[kCodelaengenFolge[i]] = std::uint8_t(l);
    }
    if (m_laengen.empty()) {
        m_laengen.resize(Platz(kLaengenBits, 286));
        m_abstaende.resize(Platz(kAbstandBits, 30));
    }
    // m_laengen first holds the code-length code and is rebuilt below. That works because all
    // lengths are read into the local array before the rebuild.
    if (!BaueTabelle(Art::Codelaengen, cl, 19, kCodelaengenBits, m_laengen))
        return false;
    // One array for both sets, since a repeat may run on from the literal lengths into the
    // distance lengths.
    std::uint8_t laengen[286 + 30] = {};
    for (unsigned i = 0; i < nlen + ndist;) {
        // The result can be ignored: i grows in each round, so the loop ends even on zeros from
        // past the end, and the check after it catches them.
        Fuelle();
        const std::uint32_t e = m_laengen[m_bits & ((1u << kCodelaengenBits) - 1)];
        if (e & kUngueltig << 8)
            return false;
        m_bits >>= e & 0xFF;
        m_anzahl -= e & 0xFF;
        const unsigned sym = e >> 16;
        if (sym < 16) {
            laengen[i++] = std::uint8_t(sym);
            continue;
        }
        std::uint32_t wiederholt = 0;
        std::uint8_t wert = 0;
        bool gut = true;
        if (sym == 16) {
            if (i == 0)
                return false;
            wert = laengen[i - 1];
            gut = Bits(2, wiederholt);
            wiederholt += 3;
        } else if (sym == 17) {
            gut = Bits(3, wiederholt);
            wiederholt += 3;
        } else {
            gut = Bits(7, wiederholt);
            wiederholt += 11;
        }
        if (!gut || i + wiederholt > nlen + ndist)
            return false;
        std::fill(laengen + i, laengen + i + wiederholt, wert);
        i += wiederholt;
    }
    // Without a code for symbol 256 the block could never end.
    if (m_anzahl < 8 * m_nachEnde || laengen[256] == 0)
        return false;
    if (!BaueTabelle(Art::Laengen, laengen, nlen, kLaengenBits, m_laengen)
        || !BaueTabelle(Art::Abstaende, laengen + nlen, ndist, kAbstandBits, m_abstaende))
        return false;
    m_lt = m_laengen.data();
    m_at = m_abstaende.data();
    return true;
}

// Decodes symbols until grenze is reached, the block ends or the data proves broken. A match is
// copied whole, so the fill level may pass grenze by up to 257 bytes.
bool Inflater::Huffman(std::uint8_t* puffer, std::size_t& fuellung, std::size_t grenze) noexcept
{
    // The bit state in locals: stores through `puffer` may alias any member,
    // which would send every update through memory.
    const std::uint32_t* lt = m_lt;
    const std::uint32_t* at = m_at;
    std::uint64_t bits = m_bits;
    unsigned anzahl = m_anzahl;
    const std::uint8_t* ein = m_ein;
    std::size_t f = fuellung;
    bool gut = true;
    auto nimm = [&](unsigned n) {
        bits >>= n;
        anzahl -= n;
    };
    auto lies = [&](const std::uint32_t* t, unsigned tabellenBits) {
        std::uint32_t e = t[bits & ((1u << tabellenBits) - 1)];
        if (e & kUntertabelle << 8) {
            nimm(tabellenBits);
            e = t[(e >> 16) + (bits & ((1u << ((e >> 8) & 0x0F)) - 1))];
        }
        nimm(e & 0xFF);
        return e;
    };
    auto extra = [&](std::uint32_t e) {
        const unsigned n = (e >> 8) & 0x0F;
        const std::uint32_t wert = (e >> 16) + std::uint32_t(bits & ((std::uint64_t(1) << n) - 1));
        nimm(n);
        return wert;
    };
    while (f < grenze) {
        // One fill covers the longest symbol: 15 + 5 + 15 + 13 bits.
        if (m_einEnde - ein >= 8) [[likely]] {
            bits |= Detail::Load<std::uint64_t, Endian::Little>(ein) << anzahl;
            ein += (63 - anzahl) >> 3;
            anzahl |= 56;
        } else {
            m_bits = bits;
            m_anzahl = anzahl;
            m_ein = ein;
            gut = FuelleAmEnde();
            bits = m_bits;
            anzahl = m_anzahl;
            ein = m_ein;
            if (!gut)
                break;
        }
        const std::uint32_t e = lies(lt, kLaengenBits);
        if (e & kLiteral << 8) {
            puffer[f++] = std::uint8_t(e >> 16);
            continue;
        }
        if (e & kBlockende << 8) {
            m_zustand = m_letzter ? Zustand::Ende : Zustand::Blockkopf;
            break;
        }
        if (e & kUngueltig << 8) {
            gut = false;
            break;
        }
        // The stream fixes this order: extra bits of the length, distance code, extra bits of the
        // distance.
        const std::uint32_t laenge = extra(e);
        const std::uint32_t d = lies(at, kAbstandBits);
        if (d & kUngueltig << 8) {
            gut = false;
            break;
        }
        const std::size_t abstand = extra(d);
        // A distance may reach only what the buffer holds; the test keeps quelle from pointing
        // before its start.
        if (abstand > f) {
            gut = false;
            break;
        }
        std::uint8_t* ziel = puffer + f;
        const std::uint8_t* quelle = ziel - abstand;
        if (abstand >= 8) {
            // Each word is read only after it was written: no overlap within one.
            for (std::uint32_t i = 0; i < laenge; i += 8)
                std::memcpy(ziel + i, quelle + i, 8);
        } else if (abstand == 1) {
            std::memset(ziel, *quelle, laenge);
        } else {
            // For distances 2 to 7 the copy must see its own output: distance 3 and length 7 after
            // abc give abcabca.
            for (std::uint32_t i = 0; i < laenge; ++i)
                ziel[i] = quelle[i];
        }
        f += laenge;
    }
    m_bits = bits;
    m_anzahl = anzahl;
    m_ein = ein;
    fuellung = f;
    return gut && m_anzahl >= 8 * m_nachEnde;
}

// The level is tested before each step, so Mehr only says that grenze was reached. The end is
// reported by a call that still has room, even if the last byte was delivered earlier.
Inflater::Stand Inflater::Weiter(std::uint8_t* puffer, std::size_t& fuellung, std::size_t grenze)
{
    while (fuellung < grenze) {
        bool gut = true;
        switch (m_zustand) {
        case Zustand::Kopf:
            gut = LiesKopf();
            m_zustand = Zustand::Blockkopf;
            break;
        case Zustand::Blockkopf:
            gut = LiesBlockkopf();
            break;
        case Zustand::Gespeichert: {
            // Whole bytes still in the bit buffer first, then straight from the input.
            while (m_gespeichert > 0 && fuellung < grenze && m_anzahl >= 8) {
                puffer[fuellung++] = std::uint8_t(m_bits);
                m_bits >>= 8;
                m_anzahl -= 8;
                --m_gespeichert;
            }
            if (m_anzahl < 8 * m_nachEnde)
                gut = false;
            const std::size_t n = std::min({m_gespeichert, grenze - fuellung, std::size_t(m_einEnde - m_ein)});
            // With 8 or more bits left, the limit or the block's end stopped the loop above, and
            // those bytes come before m_ein. Otherwise the count is 0, as stored data is
            // byte-aligned.
            if (gut && m_anzahl < 8) {
                // A fill loads bytes ahead of what it counts; they are read again below.
                m_bits = 0;
                std::memcpy(puffer + fuellung, m_ein, n);
                m_ein += n;
                fuellung += n;
                m_gespeichert -= n;
                if (m_gespeichert > 0 && fuellung < grenze)
                    gut = false; // the input ended inside the block
            }
            if (gut && m_gespeichert == 0)
                m_zustand = m_letzter ? Zustand::Ende : Zustand::Blockkopf;
            break;
        }
        case Zustand::Huffman:
            gut = Huffman(puffer, fuellung, grenze);
            break;
        case Zustand::Ende:
            return Stand::Ende;
        case Zustand::Fehler:
            return Stand::Fehler;
        }
        if (!gut) {
            // Overrides whatever state the reader set, so later calls fail as well.
            m_zustand = Zustand::Fehler;
            return Stand::Fehler;
        }
    }
    return m_zustand == Zustand::Fehler ? Stand::Fehler : Stand::Mehr;
}

}
