/*
 * Decodes arithmetic-coded JPEG coefficients in two layers. JpegArithmeticDecoder yields one
 * binary decision per DecodeBit call and adapts the bin it was given; the DC and AC models choose
 * the bins and build numbers from the decisions. The models hold their bins in Statistics, while
 * read position, interval and code register lie in the decoder, so Restart renews only the latter.
 * Calls must follow the encoder's order exactly, because a decision changes the interval and can
 * change a bin that later ones depend on.
 */
#include "ui/graphics/imaging/JpegArithmeticDecoder.h"

#include "base/Exception.h"

namespace Zerant::Global::Imaging {

namespace {

// One row of the probability estimator: Qe is the less probable symbol's share of the interval,
// Nmps and Nlps are the next rows, and Switch flips which symbol counts as more probable.
struct Zustand {
    std::uint16_t Qe;
    std::uint8_t Nmps;
    std::uint8_t Nlps;
    std::uint8_t Switch;
};

// T.81 Table D.3, and a last, non-adapting state of probability one half.
constexpr Zustand kZustaende[114] = {
    {0x5A1D, 1, 1, 1}, {0x2586, 2, 14, 0}, {0x1114, 3, 16, 0}, {0x080B, 4, 18, 0}, {0x03D8, 5, 20, 0},
    {0x01DA, 6, 23, 0}, {0x00E5, 7, 25, 0}, {0x006F, 8, 28, 0}, {0x0036, 9, 30, 0}, {0x001A, 10, 33, 0},
    {0x000D, 11, 35, 0}, {0x0006, 12, 9, 0}, {0x0003, 13, 10, 0}, {0x0001, 13, 12, 0}, {0x5A7F, 15, 15, 1},
    {0x3F25, 16, 36, 0}, {0x2CF2, 17, 38, 0}, {0x207C, 18, 39, 0}, {0x17B9, 19, 40, 0}, {0x1182, 20, 42, 0},
    {0x0CEF, 21, 43, 0}, {0x09A1, 22, 45, 0}, {0x072F, 23, 46, 0}, {0x055C, 24, 48, 0}, {0x0406, 25, 49, 0},
    {0x0303, 26, 51, 0}, {0x0240, 27, 52, 0}, {0x01B1, 28, 54, 0}, {0x0144, 29, 56, 0}, {0x00F5, 30, 57, 0},
    {0x00B7, 31, 59, 0}, {0x008A, 32, 60, 0}, {0x0068, 33, 62, 0}, {0x004E, 34, 63, 0}, {0x003B, 35, 32, 0},
    {0x002C, 9, 33, 0}, {0x5AE1, 37, 37, 1}, {0x484C, 38, 64, 0}, {0x3A0D, 39, 65, 0}, {0x2EF1, 40, 67, 0},
    {0x261F, 41, 68, 0}, {0x1F33, 42, 69, 0}, {0x19A8, 43, 70, 0}, {0x1518, 44, 72, 0}, {0x1177, 45, 73, 0},
    {0x0E74, 46, 74, 0}, {0x0BFB, 47, 75, 0}, {0x09F8, 48, 77, 0}, {0x0861, 49, 78, 0}, {0x0706, 50, 79, 0},
    {0x05CD, 51, 48, 0}, {0x04DE, 52, 50, 0}, {0x040F, 53, 50, 0}, {0x0363, 54, 51, 0}, {0x02D4, 55, 52, 0},
    {0x025C, 56, 53, 0}, {0x01F8, 57, 54, 0}, {0x01A4, 58, 55, 0}, {0x0160, 59, 56, 0}, {0x0125, 60, 57, 0},
    {0x00F6, 61, 58, 0}, {0x00CB, 62, 59, 0}, {0x00AB, 63, 61, 0}, {0x008F, 32, 61, 0}, {0x5B12, 65, 65, 1},
    {0x4D04, 66, 80, 0}, {0x412C, 67, 81, 0}, {0x37D8, 68, 82, 0}, {0x2FE8, 69, 83, 0}, {0x293C, 70, 84, 0},
    {0x2379, 71, 86, 0}, {0x1EDF, 72, 87, 0}, {0x1AA9, 73, 87, 0}, {0x174E, 74, 72, 0}, {0x1424, 75, 72, 0},
    {0x119C, 76, 74, 0}, {0x0F6B, 77, 74, 0}, {0x0D51, 78, 75, 0}, {0x0BB6, 79, 77, 0}, {0x0A40, 48, 77, 0},
    {0x5832, 81, 80, 1}, {0x4D1C, 82, 88, 0}, {0x438E, 83, 89, 0}, {0x3BDD, 84, 90, 0}, {0x34EE, 85, 91, 0},
    {0x2EAE, 86, 92, 0}, {0x299A, 87, 93, 0}, {0x2516, 71, 86, 0}, {0x5570, 89, 88, 1}, {0x4CA9, 90, 95, 0},
    {0x44D9, 91, 96, 0}, {0x3E22, 92, 97, 0}, {0x3824, 93, 99, 0}, {0x32B4, 94, 99, 0}, {0x2E17, 86, 93, 0},
    {0x56A8, 96, 95, 1}, {0x4F46, 97, 101, 0}, {0x47E5, 98, 102, 0}, {0x41CF, 99, 103, 0}, {0x3C3D, 100, 104, 0},
    {0x375E, 93, 99, 0}, {0x5231, 102, 105, 0}, {0x4C0F, 103, 106, 0}, {0x4639, 104, 107, 0}, {0x415E, 99, 103, 0},
    {0x5627, 106, 105, 1}, {0x50E7, 107, 108, 0}, {0x4B85, 103, 109, 0}, {0x5597, 109, 110, 0}, {0x504F, 107, 111, 0},
    {0x5A10, 111, 110, 1}, {0x5522, 109, 112, 0}, {0x59EB, 111, 112, 1}, {0x5A1D, 113, 113, 0},
};

// Row 113 leads to itself without a switch, so FixedBin never adapts.
constexpr std::uint8_t kFesterZustand = 113;

}

JpegArithmeticDecoder::JpegArithmeticDecoder(std::span<const std::uint8_t> data, std::size_t entropyStart)
    : Data(data), Position(entropyStart), FixedBin(kFesterZustand)
{
    if (entropyStart >= data.size())
        throw InvalidDataException("Arithmetisch kodierte JPEG-Entropiedaten fehlen.");
}

// FF 00 yields the data byte FF, and repeated FF bytes count as one. Another code after FF is a
// marker: MarkerPosition keeps the index of the last FF for Restart, and further calls return
// zeros.
std::uint8_t JpegArithmeticDecoder::NextByte()
{
    if (MarkerSeen)
        return 0;
    // Zeros stand in for the data after a marker, but data that simply stops
    // is a truncated file, reported as the Huffman reader reports it.
    if (Position >= Data.size())
        throw InvalidDataException("JPEG-Entropiedaten sind abgeschnitten.");
    const std::uint8_t b = Data[Position++];
    if (b != 0xFF)
        return b;
    while (Position < Data.size() && Data[Position] == 0xFF)
        ++Position;
    if (Position < Data.size() && Data[Position] == 0x00) {
        ++Position;
        return 0xFF;
    }
    if (Position >= Data.size())
        throw InvalidDataException("JPEG-Entropiedaten sind abgeschnitten.");
    MarkerSeen = true;
    MarkerPosition = std::ptrdiff_t(Position) - 1;
    return 0;
}

// A bin holds its row in the low 7 bits and the more probable symbol in bit 7. The interval is
// renormalised on entry, so the first call also loads the data: from A = 0 and Ct = -16 it takes
// two bytes and leaves A = 0x10000 and Ct = 0.
int JpegArithmeticDecoder::DecodeBit(std::uint8_t* bins, std::size_t index)
{
    while (A < 0x8000) {
        if (--Ct < 0) {
            C = (C << 8) | NextByte();
            Ct += 8;
            if (Ct < 0 && ++Ct == 0)
                A = 0x8000;
        }
        A <<= 1;
    }
    std::uint8_t& bin = bins[index];
    const Zustand& z = kZustaende[bin & 0x7F];
    const int mps = bin >> 7;
    A -= z.Qe;
    const std::uint32_t t = A << Ct;
    auto mpsWechsel = [&] {
        bin = std::uint8_t((bin & 0x80) | z.Nmps);
        return mps;
    };
    auto lpsWechsel = [&] {
        bin = std::uint8_t(((z.Switch ? bin ^ 0x80 : bin) & 0x80) | z.Nlps);
        return 1 - mps;
    };
    // The upper part belongs to the less probable symbol unless A is now smaller than Qe; then the
    // roles swap. From A = 0xA5E3 in row 0, A - Qe = 0x4BC6 is below 0x5A1D, so a C under the
    // bound decodes the less probable symbol.
    if (C >= t) {
        C -= t;
        if (A < z.Qe) {
            A = z.Qe;
            return mpsWechsel();
        }
        A = z.Qe;
        return lpsWechsel();
    }
    if (A < 0x8000)
        return A < z.Qe ? lpsWechsel() : mpsWechsel();
    return mps;
}

// Searches from the marker already met, or else from the read position. Statistics and DC contexts
// lie outside the decoder and are left as they are.
void JpegArithmeticDecoder::Restart()
{
    std::size_t i = MarkerSeen && MarkerPosition >= 0 ? std::size_t(MarkerPosition) : Position;
    for (;; ++i) {
        if (i + 1 >= Data.size())
            throw InvalidDataException("Arithmetischer JPEG-Scan: der erwartete Neustart-Marker fehlt.");
        if (Data[i] == 0xFF && Data[i + 1] >= 0xD0 && Data[i + 1] <= 0xD7)
            break;
    }
    Position = i + 2;
    C = 0;
    A = 0;
    Ct = -16;
    MarkerSeen = false;
    MarkerPosition = -1;
}

// context is also the index of the four bins used first: 4 or 8 after a small positive or negative
// difference, 12 or 16 after a large one, otherwise 0.
int JpegArithmeticDcModel::DecodeDiff(JpegArithmeticDecoder& d, int& context)
{
    auto* s = Statistics.data();
    const std::size_t ctx = std::size_t(context);
    if (d.DecodeBit(s, ctx) == 0) {
        context = 0;
        return 0;
    }
    const int sign = d.DecodeBit(s, ctx + 1);
    std::size_t st = ctx + 2 + std::size_t(sign);
    int m = d.DecodeBit(s, st);
    if (m != 0) {
        st = 20;
        while (d.DecodeBit(s, st)) {
            m <<= 1;
            if (m == 0x8000)
                throw InvalidDataException("Arithmetische DC-Betragskategorie ist zu gross.");
            ++st;
        }
    }
    // With L = 0 and U = 1 the bounds are 0 and 1, so differences of size 1 or 2 count as small
    // and from 3 on as large.
    if (m < (1 << L) >> 1)
        context = 0;
    else if (m > (1 << U) >> 1)
        context = 12 + 4 * sign;
    else
        context = 4 + 4 * sign;
    // m is the top bit of the magnitude minus 1; the lower bits come from the bin 14 higher. m = 2
    // with a set bit gives v = 3, hence 4 or -4.
    int v = m;
    for (int b = m >> 1; b != 0; b >>= 1)
        if (d.DecodeBit(s, st + 14))
            v |= b;
    return sign ? -(v + 1) : v + 1;
}

// Each k owns three bins from 3 * (k - 1), for end of band, nonzero and magnitude, so ss must be
// at least 1. After a zero the end is not asked again, since a nonzero value must follow in the
// band.
void JpegArithmeticAcModel::DecodeBand(JpegArithmeticDecoder& d, std::int32_t* coef, int ss, int se, int al)
{
    auto* s = Statistics.data();
    int k = ss;
    while (k <= se) {
        std::size_t st = std::size_t(3 * (k - 1));
        if (d.DecodeBit(s, st))
            break;
        while (d.DecodeBit(s, st + 1) == 0) {
            if (++k > se)
                throw InvalidDataException("Arithmetischer AC-Lauf laeuft ueber das Band hinaus.");
            st += 3;
        }
        const int sign = d.DecodeFixed();
        st += 2;
        int m = d.DecodeBit(s, st);
        if (m != 0 && d.DecodeBit(s, st)) {
            m = 2;
            // Larger magnitudes share bins, from 189 for k up to Kx and from 217 above. The limit
            // on m keeps the highest index at 230 + 14 = 244, the last of the array.
            st = k <= Kx ? 189 : 217;
            while (d.DecodeBit(s, st)) {
                m <<= 1;
                if (m == 0x8000)
                    throw InvalidDataException("Arithmetische AC-Betragskategorie ist zu gross.");
                ++st;
            }
        }
        int v = m;
        for (int b = m >> 1; b != 0; b >>= 1)
            if (d.DecodeBit(s, st + 14))
                v |= b;
        const std::int32_t wert = sign ? -(v + 1) : v + 1;
        coef[k] = std::int32_t(std::uint32_t(wert) << al);
        ++k;
    }
}

void JpegArithmeticAcModel::DecodeBandRefine(JpegArithmeticDecoder& d, std::int32_t* coef, int ss, int se, int al)
{
    auto* s = Statistics.data();
    const std::int32_t p = std::int32_t(1) << al;
    // The last position already nonzero on entry. The end of band is not coded up to there,
    // because those values still have corrections to read.
    int kex = 0;
    for (int i = se; i >= 1; --i)
        if (coef[i] != 0) {
            kex = i;
            break;
        }
    int k = ss;
    while (k <= se) {
        std::size_t st = std::size_t(3 * (k - 1));
        if (k > kex && d.DecodeBit(s, st))
            break;
        for (;;) {
            std::int32_t& c = coef[k++];
            if (c != 0) {
                // A correction moves the value away from zero: with al = 1, -4 becomes -6.
                if (d.DecodeBit(s, st + 2))
                    c = c < 0 ? c - p : c + p;
                break;
            }
            if (d.DecodeBit(s, st + 1)) {
                c = d.DecodeFixed() ? -p : p;
                break;
            }
            st += 3;
            if (k > se)
                throw InvalidDataException("Arithmetischer AC-Verfeinerungslauf laeuft ueber das Band hinaus.");
        }
    }
}

}
