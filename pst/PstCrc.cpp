#include "pst/PstCrc.h"

#include "base/Prozessor.h"

#include <array>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zerant::Global::Office {

namespace {

// Eight tables: table k gives the CRC of a byte followed by k zero bytes, so
// the loop takes eight bytes per step (every block a writer makes is hashed).
std::array<std::array<std::uint32_t, 256>, 8> CrcTabellen() noexcept
{
    std::array<std::array<std::uint32_t, 256>, 8> t {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}

const std::array<std::array<std::uint32_t, 256>, 8>& Tabellen() noexcept
{
    static const auto t = CrcTabellen();
    return t;
}

std::uint32_t CrcWeiter(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept
{
    const auto& t = Tabellen();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint32_t a = crc ^ (std::uint32_t { bytes[i] } | std::uint32_t { bytes[i + 1] } << 8
                                    | std::uint32_t { bytes[i + 2] } << 16 | std::uint32_t { bytes[i + 3] } << 24);
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][bytes[i + 4]]
            ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < bytes.size(); ++i)
        crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)

// x^n mod P as a reflected 32-bit value (bit k holds the coefficient of x^(31-k)).
constexpr std::uint64_t XHoch(unsigned n) noexcept
{
    std::uint32_t r = 0x80000000u;
    for (unsigned i = 0; i < n; ++i)
        r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    return r;
}

// Folding with the carry-less multiply: 16 bytes as the reflected polynomial
// H x^64 + L (H in the low half) times x^k is congruent to H (x^(k+64) mod P)
// + L (x^k mod P); a reflected 32-bit constant c multiplied into a 64-bit half
// gives the product times x^33, hence the exponents below. The folded 16
// bytes have the same CRC as everything folded into them, so the table loop
// finishes them and the tail.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Falte(__m128i x, __m128i k, __m128i weiter) noexcept
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), weiter);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Lade(const std::uint8_t* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t CrcGefaltet(std::span<const std::uint8_t> bytes) noexcept
{
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(XHoch(512 - 33)), static_cast<long long>(XHoch(512 + 64 - 33)));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(XHoch(128 - 33)), static_cast<long long>(XHoch(128 + 64 - 33)));
    const std::uint8_t* p = bytes.data();
    __m128i x0 = Lade(p + 0), x1 = Lade(p + 16), x2 = Lade(p + 32), x3 = Lade(p + 48);
    std::size_t at = 64;
    for (; at + 64 <= bytes.size(); at += 64) {
        x0 = Falte(x0, k512, Lade(p + at));
        x1 = Falte(x1, k512, Lade(p + at + 16));
        x2 = Falte(x2, k512, Lade(p + at + 32));
        x3 = Falte(x3, k512, Lade(p + at + 48));
    }
    __m128i x = Falte(Falte(Falte(x0, k128, x1), k128, x2), k128, x3);
    for (; at + 16 <= bytes.size(); at += 16)
        x = Falte(x, k128, Lade(p + at));
    alignas(16) std::array<std::uint8_t, 16> rest {};
    _mm_store_si128(reinterpret_cast<__m128i*>(rest.data()), x);
    return CrcWeiter(CrcWeiter(0, rest), bytes.subspan(at));
}

// The same with four 128-bit lanes per register, 256 bytes per step.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) inline __m512i Falte(__m512i x, __m512i k, __m512i weiter) noexcept
{
    return _mm512_ternarylogic_epi64(
        _mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), weiter, 0x96);
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) std::uint32_t CrcGefaltetBreit(
    std::span<const std::uint8_t> bytes) noexcept
{
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(XHoch(128 - 33)), static_cast<long long>(XHoch(128 + 64 - 33)));
    const auto h512 = static_cast<long long>(XHoch(512 + 64 - 33));
    const auto l512 = static_cast<long long>(XHoch(512 - 33));
    const __m512i k512 = _mm512_set_epi64(l512, h512, l512, h512, l512, h512, l512, h512);
    const auto h2048 = static_cast<long long>(XHoch(2048 + 64 - 33));
    const auto l2048 = static_cast<long long>(XHoch(2048 - 33));
    const __m512i k2048 = _mm512_set_epi64(l2048, h2048, l2048, h2048, l2048, h2048, l2048, h2048);
    const std::uint8_t* p = bytes.data();
    __m512i z0 = _mm512_loadu_si512(p), z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128),
            z3 = _mm512_loadu_si512(p + 192);
    std::size_t at = 256;
    for (; at + 256 <= bytes.size(); at += 256) {
        z0 = Falte(z0, k2048, _mm512_loadu_si512(p + at));
        z1 = Falte(z1, k2048, _mm512_loadu_si512(p + at + 64));
        z2 = Falte(z2, k2048, _mm512_loadu_si512(p + at + 128));
        z3 = Falte(z3, k2048, _mm512_loadu_si512(p + at + 192));
    }
    __m512i z = Falte(Falte(Falte(z0, k512, z1), k512, z2), k512, z3);
    for (; at + 64 <= bytes.size(); at += 64)
        z = Falte(z, k512, _mm512_loadu_si512(p + at));
    alignas(64) std::array<std::uint8_t, 64> spuren;
    _mm512_store_si512(spuren.data(), z);
    const std::uint8_t* s = spuren.data();
    __m128i x = Falte(Falte(Falte(Lade(s), k128, Lade(s + 16)), k128, Lade(s + 32)), k128, Lade(s + 48));
    for (; at + 16 <= bytes.size(); at += 16)
        x = Falte(x, k128, Lade(p + at));
    alignas(16) std::array<std::uint8_t, 16> rest {};
    _mm_store_si128(reinterpret_cast<__m128i*>(rest.data()), x);
    return CrcWeiter(CrcWeiter(0, rest), bytes.subspan(at));
}

#endif

}

std::uint32_t PstCrc::Einfach(std::span<const std::uint8_t> bytes) noexcept
{
    return CrcWeiter(0, bytes);
}

std::uint32_t PstCrc::Berechne(std::span<const std::uint8_t> bytes) noexcept
{
#if defined(__x86_64__)
    if (HatVpclmul512() && bytes.size() >= 256)
        return CrcGefaltetBreit(bytes);
    if (HatPclmul() && bytes.size() >= 64)
        return CrcGefaltet(bytes);
#endif
    return CrcWeiter(0, bytes);
}

}
