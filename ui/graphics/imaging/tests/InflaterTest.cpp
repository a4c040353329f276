#include "ui/graphics/imaging/Inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace Zerant::Global::Imaging;

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib as the line path used it: `erwartet` bytes, or nothing.
std::optional<Bytes> MitZlib(const Bytes& strom, std::size_t erwartet)
{
    Bytes out(erwartet);
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(strom.data());
    z.avail_in = uInt(strom.size());
    z.next_out = out.data();
    z.avail_out = uInt(erwartet);
    while (z.avail_out > 0 && inflate(&z, Z_NO_FLUSH) == Z_OK) {
    }
    const bool voll = z.avail_out == 0;
    inflateEnd(&z);
    return voll ? std::optional<Bytes>(out) : std::nullopt;
}

// Ours, asked for `schritt` more bytes per call so every state is left and
// resumed somewhere.
std::optional<Bytes> MitUns(const Bytes& strom, std::size_t erwartet, std::size_t schritt)
{
    Bytes out(erwartet + Inflater::kUeberhang);
    Inflater inflater(strom);
    std::size_t fuellung = 0;
    while (fuellung < erwartet) {
        const auto stand = inflater.Weiter(out.data(), fuellung, std::min(erwartet, fuellung + schritt));
        if (stand != Inflater::Stand::Mehr)
            return std::nullopt;
    }
    out.resize(erwartet);
    return out;
}

Bytes Komprimiert(const Bytes& roh, int stufe, int strategie)
{
    z_stream z{};
    deflateInit2(&z, stufe, Z_DEFLATED, 15, 9, strategie);
    Bytes out(deflateBound(&z, uLong(roh.size())));
    z.next_in = const_cast<Bytef*>(roh.data());
    z.avail_in = uInt(roh.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes Eingaben(int art, std::size_t n)
{
    Bytes b(n);
    std::uint32_t zufall = 99;
    for (std::size_t i = 0; i < n; ++i) {
        zufall = zufall * 1103515245u + 12345u;
        switch (art) {
        case 0: b[i] = std::uint8_t(zufall >> 24); break;                       // noise: stored blocks
        case 1: b[i] = std::uint8_t("Zerant liest Post. "[i % 19]); break;      // long matches
        case 2: b[i] = std::uint8_t((zufall >> 28) < 12 ? b[i ? i - 1 : 0] : zufall >> 20); break; // short runs
        default: b[i] = std::uint8_t(i / 300 + (zufall >> 30)); break;           // few symbols, long codes
        }
    }
    return b;
}

// A zlib stream written bit by bit, for code sets no compressor makes.
struct Bitschreiber {
    Bytes Daten = {0x78, 0x01};
    int Frei = 0;
    void Bits(unsigned wert, int n)
    {
        for (int i = 0; i < n; ++i, wert >>= 1) {
            if (Frei == 0) {
                Daten.push_back(0);
                Frei = 8;
            }
            Daten.back() = std::uint8_t(Daten.back() | (wert & 1) << (8 - Frei));
            --Frei;
        }
    }
    void Code(unsigned code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            Bits(code >> i & 1, 1);
    }
};

// One dynamic block: "AAA" and the end, with the literal code of 'A' and of
// the end `litLaenge` bits long and one distance code of `abstandLaenge` bits.
Bytes DreiA(int litLaenge, int abstandLaenge)
{
    Bitschreiber w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(0, 5);  // 257 literal/length codes
    w.Bits(0, 5);  // one distance code
    w.Bits(14, 4); // 18 code-length codes, up to the one for length 1
    // Lengths 0, 1, 2 and 18 get two-bit codes (0 = 00, 1 = 01, 2 = 10, 18 = 11); the others none.
    const int folge[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (const int sym : folge)
        w.Bits(sym == 0 || sym == 1 || sym == 2 || sym == 18 ? 2 : 0, 3);
    const auto laenge = [&w](int l) { w.Code(unsigned(l), 2); };
    const auto nullen = [&w](int n) {
        w.Code(3, 2);
        w.Bits(unsigned(n - 11), 7);
    };
    nullen(65);
    laenge(litLaenge);
    nullen(138);
    nullen(52);
    laenge(litLaenge);
    laenge(abstandLaenge);
    for (int i = 0; i < 3; ++i)
        w.Code(0, litLaenge);
    w.Code(1, litLaenge);
    w.Bits(0, 32);
    return w.Daten;
}

}

TEST(Inflater, gives_zlibs_bytes_for_every_kind_of_block_and_resumes_anywhere)
{
    const struct {
        int Stufe;
        int Strategie;
    } arten[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY}, {9, Z_FILTERED},
        {6, Z_FIXED}, {6, Z_HUFFMAN_ONLY}, {6, Z_RLE}};
    for (int eingabe = 0; eingabe < 4; ++eingabe)
        for (const auto& a : arten) {
            SCOPED_TRACE("Eingabe " + std::to_string(eingabe) + ", Stufe " + std::to_string(a.Stufe) + ", Strategie "
                + std::to_string(a.Strategie));
            const Bytes roh = Eingaben(eingabe, 200'000);
            const Bytes strom = Komprimiert(roh, a.Stufe, a.Strategie);
            for (const std::size_t schritt : {std::size_t(1), std::size_t(777), roh.size()}) {
                const auto unsere = MitUns(strom, roh.size(), schritt);
                ASSERT_TRUE(unsere);
                EXPECT_TRUE(*unsere == roh);
            }
            // Fewer bytes than the stream holds: what follows is never read.
            EXPECT_TRUE(MitUns(strom, 1000, 1000) == Bytes(roh.begin(), roh.begin() + 1000));
        }
}

TEST(Inflater, accepts_and_refuses_damaged_streams_as_zlib_does)
{
    // Every cut, bit flips and thousands of changed bytes over a fixed, two
    // dynamic and a stored stream; the answer (bytes or failure) must be zlib's.
    std::uint32_t zufall = 7;
    int abgelehnt = 0;
    for (const auto& [eingabe, stufe, strategie] : {std::tuple{1, 6, Z_FIXED}, std::tuple{2, 9, Z_DEFAULT_STRATEGY},
             std::tuple{3, 6, Z_DEFAULT_STRATEGY}, std::tuple{0, 0, Z_DEFAULT_STRATEGY}}) {
        const Bytes roh = Eingaben(eingabe, 3000);
        const Bytes strom = Komprimiert(roh, stufe, strategie);
        std::vector<Bytes> faelle;
        for (std::size_t n = 0; n < strom.size(); n += 3)
            faelle.emplace_back(strom.begin(), strom.begin() + std::ptrdiff_t(n));
        // Every single bit of the header and the code tables flipped.
        for (std::size_t bit = 0; bit < 8 * std::min<std::size_t>(strom.size(), 80); ++bit) {
            faelle.push_back(strom);
            faelle.back()[bit / 8] ^= std::uint8_t(1u << (bit % 8));
        }
        // A 64 KiB window, and a preset dictionary, with valid check bits.
        for (const auto& [cmf, flg] : {std::pair{0x88, 0x1C}, std::pair{0x78, 0x3F}}) {
            faelle.push_back(strom);
            faelle.back()[0] = std::uint8_t(cmf);
            faelle.back()[1] = std::uint8_t(flg);
        }
        for (int i = 0; i < 1500; ++i) {
            Bytes b = strom;
            for (int k = 0; k < 1 + i % 3; ++k) {
                zufall = zufall * 1103515245u + 12345u;
                // Mostly the header and the code tables at the front.
                const std::size_t stelle = (zufall >> 8) % std::min<std::size_t>(b.size(), i % 2 ? 64 : b.size());
                b[stelle] = std::uint8_t(zufall >> 24);
            }
            faelle.push_back(std::move(b));
        }
        for (const auto& fall : faelle) {
            const auto erwartet = MitZlib(fall, roh.size());
            const auto unsere = MitUns(fall, roh.size(), 500);
            ASSERT_EQ(unsere.has_value(), erwartet.has_value());
            if (erwartet) {
                ASSERT_TRUE(*unsere == *erwartet);
            }
            abgelehnt += !erwartet;
        }
    }
    EXPECT_GT(abgelehnt, 1000);

    // Two-bit codes for 'A' and the end leave half the code space unused;
    // a lone one-bit distance code is the one incomplete set allowed.
    const Bytes aaa = {'A', 'A', 'A'};
    for (const auto& [strom, gut] : {std::pair{DreiA(1, 1), true}, std::pair{DreiA(2, 1), false},
             std::pair{DreiA(1, 2), false}}) {
        EXPECT_EQ(MitZlib(strom, 3), gut ? std::optional(aaa) : std::nullopt);
        EXPECT_EQ(MitUns(strom, 3, 3), gut ? std::optional(aaa) : std::nullopt);
    }
}
