/*
 * Turns a JPEG byte stream into interleaved Gray, RGB or CMYK lines. ParseFrame walks the
 * segments, gathers tables in local slots and builds a JpegFrame from the SOF; an SOS hands those
 * tables, as they stand at that moment, to the frame's DecodeScan. Sequential Huffman blocks go
 * straight into the sample planes, while progressive and arithmetic ones collect in coefficient
 * buffers. Finish must run before lines are built: it rejects frames with missing scans or
 * quantisation tables and transforms what was collected. BeginLines, BuildLine and ToImage then
 * upsample and convert colours line by line.
 */
#include "ui/graphics/imaging/JpegDecoder.h"

#include "base/Exception.h"
#include "ui/graphics/imaging/JpegArithmeticDecoder.h"
#include "ui/graphics/imaging/JpegBitReader.h"
#include "ui/graphics/imaging/JpegIdct.h"
#include "ui/graphics/imaging/JpegKerne.h"
#include "ui/graphics/imaging/JpegUpsampler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zerant::Global::Imaging {

namespace {

// T.81 Figure A.6: zig-zag position -> row x 8 + column.
constexpr int kZickzack[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41,
    34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52,
    45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

[[noreturn]] void Kaputt(const std::string& message)
{
    throw InvalidDataException(message);
}

// Rounds up for a >= 0 and b > 0: 17 pixels in blocks of 8 give (17 + 7) / 8 = 3. The 64-bit
// operands leave room for products such as Width * H.
int AufrundenDurch(std::int64_t a, std::int64_t b)
{
    return int((a + b - 1) / b);
}

int Be16(std::span<const std::uint8_t> p, std::size_t i)
{
    return p[i] << 8 | p[i + 1];
}

// The shift runs on the unsigned value, so negative coefficients keep their two's complement
// pattern: -3 with al 2 becomes -12.
std::int32_t Verschiebe(std::int32_t v, int al)
{
    return std::int32_t(std::uint32_t(v) << al);
}

// Visits the units of a scan in order and restarts before a unit where the
// interval says so. Returns after the last unit.
template <typename Block, typename Neustart>
void DurchlaufeScan(const JpegFrame& f, const JpegDecoder::JpegScan& scan, int restartInterval, Block&& block,
    Neustart&& neustart)
{
    int seitNeustart = 0;
    // The check stands before a unit and not after it, so that a scan whose unit count is a
    // multiple of the interval asks for no marker at its end. With interval 2 and four units, the
    // one restart falls between units 1 and 2.
    auto vorEinheit = [&] {
        if (restartInterval > 0 && seitNeustart == restartInterval) {
            neustart();
            seitNeustart = 0;
        }
    };
    // With a single component the unit is one block, and the blocks that merely pad the last MCU
    // are not in the data. For a width of 17 and a component with H 2 out of MaxH 2, a row has 3
    // blocks here but 4 in an interleaved scan.
    if (scan.Komponenten.size() == 1) {
        JpegComponent& c = *scan.Komponenten[0];
        for (int r = 0; r < c.BlocksPerColumn; ++r)
            for (int col = 0; col < c.BlocksPerLine; ++col) {
                vorEinheit();
                block(c, col, r);
                ++seitNeustart;
            }
        return;
    }
    // An interleaved unit is one MCU of 8 * MaxH by 8 * MaxV pixels, holding H * V blocks of a
    // component. At width 17 and MaxH 2, quer is 2; a component with H 2 then gets columns 0 to 3
    // and one with H 1 columns 0 and 1.
    const int quer = AufrundenDurch(f.Width, 8 * f.MaxH);
    const int hoch = AufrundenDurch(f.Height, 8 * f.MaxV);
    for (int my = 0; my < hoch; ++my)
        for (int mx = 0; mx < quer; ++mx) {
            vorEinheit();
            for (JpegComponent* c : scan.Komponenten)
                for (int r = 0; r < c->V; ++r)
                    for (int col = 0; col < c->H; ++col)
                        block(*c, mx * c->H + col, my * c->V + r);
            ++seitNeustart;
        }
}

// Clears a block in plain stores (the library call costs more for 256 bytes).
void Leere(std::int32_t* block) noexcept
{
#if defined(__x86_64__)
    // Written out, since a loop is turned back into the library call.
    const __m128i null = _mm_setzero_si128();
    // Sixteen stores of four values cover the 64 coefficients. The store is the aligned one, so
    // block must lie on a 16-byte boundary.
    [&]<std::size_t... i>(std::index_sequence<i...>) {
        (_mm_store_si128(reinterpret_cast<__m128i*>(block + 4 * i), null), ...);
    }(std::make_index_sequence<16>{});
#else
    std::fill_n(block, 64, 0);
#endif
}

std::int32_t* PruefeBlock(JpegComponent& c, int column, int row)
{
    if (column >= c.BlocksWide || row >= c.BlocksHigh)
        Kaputt("Ein Block liegt ausserhalb des Koeffizientenpuffers.");
    return c.Block(column, row);
}

[[noreturn]] void TabelleFehlt(const JpegComponent& c)
{
    Kaputt("Die vom Scan verlangte Huffman-Tabelle fehlt (DC " + std::to_string(c.DcTable) + ", AC "
        + std::to_string(c.AcTable) + ").");
}

// Needed although ReadScanHeader has looked at the slots: there the DC table is asked for when Ss
// is 0 and the AC table when Se is above 0, while a baseline block takes both whatever the band
// says.
const JpegHuffmanTable& Tabelle(const JpegHuffmanSlots& slots, int index, const JpegComponent& c)
{
    if (!slots[std::size_t(index)])
        TabelleFehlt(c);
    return *slots[std::size_t(index)];
}

// The symbol gives the number of magnitude bits that follow, and Extend maps the lower half of
// their range to negative values. For t = 3, the bits 101 give 5, while 010 gives 2 - 8 + 1 = -5.
// With t = 0 nothing more is read and the difference is 0.
int DcDifferenz(JpegBitReader& reader, const JpegHuffmanTable& dc)
{
    const int t = dc.Decode(reader);
    if (t > 15)
        reader.Fehler("Ungueltige DC-Kategorie " + std::to_string(t) + ".");
    return JpegBitReader::Extend(reader.Receive(t), t);
}

// Adds with wraparound, since damaged data can drive the DC predictor past the range of a signed
// int, where a plain signed sum would be undefined.
std::int32_t Addiere(std::int32_t a, int b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

// Reads the correction bit of a coefficient that is already non-zero and moves it away from zero
// by p: -4 with p = 2 becomes -6. The bit is read before c is tested, so the stream stays in step
// even when the bit p is already set and nothing is added.
void RefineExisting(JpegBitReader& reader, std::int32_t& c, std::int32_t p)
{
    if (reader.ReadBit() && (c & p) == 0)
        c = c >= 0 ? c + p : c - p;
}

}

// Assigns canonical codes: codes of one length count upwards, and the next length goes on from the
// doubled value. One 2-bit and two 3-bit codes become 00, 010 and 011; for length 3, MinCode is 2,
// MaxCode 3 and ValueOffset 1. The value index is code + ValueOffset - MinCode, so 011 leads to 3
// + 1 - 2 = 2, the third value.
JpegHuffmanTable::JpegHuffmanTable(std::span<const std::uint8_t, 16> counts, std::span<const std::uint8_t> values)
    : Values(values.begin(), values.end())
{
    int code = 0;
    int kuerzer = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = counts[std::size_t(l - 1)];
        ValueOffset[std::size_t(l)] = kuerzer;
        MinCode[std::size_t(l)] = code;
        code += n;
        kuerzer += n;
        if (code > (1 << l))
            Kaputt("Huffman-Tabelle ist ueberbelegt (ungueltige Codelaengen).");
        // A length without codes gets -1. The codes compared with it are built from bits and are
        // not negative, so such a length cannot match.
        MaxCode[std::size_t(l)] = n > 0 ? code - 1 : -1;
        code *= 2;
    }
    // The lookahead holds what the bit-wise match gives for each 10-bit
    // prefix, so both ways decode alike.
    for (std::uint32_t p = 0; p < Schnell.size(); ++p) {
        int c = int(p >> (kVorschau - 1));
        for (int l = 1; l <= kVorschau; ++l) {
            if (MaxCode[std::size_t(l)] >= c) {
                const int i = c + ValueOffset[std::size_t(l)] - MinCode[std::size_t(l)];
                if (i >= 0 && std::size_t(i) < Values.size()) {
                    const int rs = Values[std::size_t(i)];
                    // Code length in the high byte, symbol in the low byte: a 3-bit code for 0x21
                    // is stored as 0x321. The length is at least 1, which leaves 0 free to mean
                    // that the lookahead does not settle the code and DecodeLang must be asked.
                    Schnell[p] = std::uint16_t(l << 8 | rs);
                    const int size = rs & 15, run = rs >> 4;
                    if (size == 0 && (run == 0 || run == 15)) {
                        // End of block and sixteen zeros: no magnitude bits.
                        AcSchnell[p] = std::int32_t(std::uint32_t(run << 8) | std::uint32_t(l));
                    } else if (size != 0 && l + size <= kVorschau) {
                        // The magnitude bits lie right behind the code in the prefix. The entry
                        // packs the signed value from bit 16 up, the size in bits 12 to 15, the
                        // run in bits 8 to 11 and the total bit count in the low byte. A 3-bit
                        // code for 0x12 followed by the bits 01 has the value -2 and gives
                        // 0xFFFE2105. A size other than 0 tells these entries from the two kinds
                        // without magnitude.
                        const int v = int(p >> (kVorschau - l - size)) & ((1 << size) - 1);
                        const int wert = JpegBitReader::Extend(v, size);
                        AcSchnell[p] = std::int32_t(std::uint32_t(wert) << 16 | std::uint32_t(size << 12)
                            | std::uint32_t(run << 8) | std::uint32_t(l + size));
                    }
                }
                // The search ends at the first matching length even if no value belongs to the
                // code, because DecodeLang ends there too and raises the failure.
                break;
            }
            if (l < kVorschau)
                c = c * 2 + int((p >> (kVorschau - 1 - l)) & 1);
        }
    }
}

// Takes one symbol through the lookahead. The return value keeps the low byte of the entry, the
// symbol; the length above it has gone to Skip.
std::uint8_t JpegHuffmanTable::Decode(JpegBitReader& reader) const
{
    reader.Fill();
    const unsigned e = Schnell[reader.Peek(kVorschau)];
    if (e != 0) {
        reader.Skip(int(e >> 8));
        return std::uint8_t(e);
    }
    return DecodeLang(reader);
}

// Matches the code length by length from 1 to 16. It peeks first and skips once the length is
// known, so a caller may come here after a lookahead that found nothing, provided that lookahead
// took no bits.
std::uint8_t JpegHuffmanTable::DecodeLang(JpegBitReader& reader) const
{
    reader.Fill();
    const std::uint32_t bits = reader.Peek(16);
    int code = int(bits >> 15);
    for (std::size_t l = 1; l <= 16; ++l) {
        if (MaxCode[l] >= code) {
            const int i = code + ValueOffset[l] - MinCode[l];
            // The bits are taken before the index is tested, so that Fehler sees a negative Bits
            // when the code was made up of zeros past the data and reports the truncation instead
            // of a bad code. The Skip(16) below has the same reason.
            reader.Skip(int(l));
            if (i < 0 || std::size_t(i) >= Values.size())
                reader.Fehler("Huffman-Code zeigt ausserhalb der Wertetabelle.");
            return Values[std::size_t(i)];
        }
        if (l < 16)
            code = code * 2 + int((bits >> (15 - l)) & 1);
    }
    reader.Skip(16);
    reader.Fehler("Ungueltiger Huffman-Code (laenger als 16 Bit).");
}

// Tables, conditioning and restart interval live for the whole call and keep their last value
// until a later segment replaces them, so a progressive file may send new Huffman tables between
// scans.
std::unique_ptr<JpegFrame> JpegDecoder::ParseFrame(std::span<const std::uint8_t> data)
{
    const std::size_t len = data.size();
    if (len < 2 || data[0] != 0xFF || data[1] != 0xD8)
        Kaputt("Kein JPEG (SOI-Marker fehlt).");
    JpegQuantSlots quant;
    JpegHuffmanSlots dc, ac;
    JpegConditioning conditioning;
    int restartInterval = 0;
    int adobe = -1;
    std::unique_ptr<JpegFrame> frame;
    auto ende = [&]() -> std::unique_ptr<JpegFrame> {
        frame->Finish();
        return std::move(frame);
    };
    std::size_t pos = 2;
    for (;;) {
        // Data that ends without EOI is accepted once a frame header has been read. FindNextMarker
        // returns the data size when it finds no marker, which also leads here; Finish then
        // decides whether the scans were enough.
        if (pos + 1 >= len) {
            if (frame)
                return ende();
            Kaputt("JPEG endet vor dem Bilddaten-Scan (SOS fehlt).");
        }
        if (data[pos] != 0xFF)
            Kaputt(fmt::format("Erwartet wurde ein Markerbyte 0xFF, gefunden 0x{:02X}.", data[pos]));
        const int c = data[pos + 1];
        // Just one byte is passed, because the second 0xFF may itself begin the marker.
        if (c == 0xFF) {
            pos += 1;
            continue;
        }
        if (c == 0xD9) {
            if (frame)
                return ende();
            Kaputt("JPEG endet (EOI) ohne Bilddaten-Scan.");
        }
        // These markers stand alone, with no length field behind them, so they must be passed
        // before the length is read.
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= len)
            Kaputt("JPEG-Segment ist abgeschnitten.");
        // The length counts its own two bytes but not the marker. A length of 4 therefore leaves 2
        // bytes of payload, and the next segment begins at pos + 6.
        const std::size_t l = std::size_t(Be16(data, pos + 2));
        if (l < 2 || pos + 2 + l > len)
            Kaputt("Ungueltige oder abgeschnittene JPEG-Segmentlaenge.");
        const auto payload = data.subspan(pos + 4, l - 2);
        std::size_t next = pos + 2 + l;
        switch (c) {
        case 0xC0:
        // The frame takes over adobe as known by now; -1 means that no Adobe segment has been
        // read.
        case 0xC1: frame = ReadFrameHeader(payload, adobe, false, false); break;
        case 0xC2: frame = ReadFrameHeader(payload, adobe, true, false); break;
        case 0xC9: frame = ReadFrameHeader(payload, adobe, false, true); break;
        case 0xCA: frame = ReadFrameHeader(payload, adobe, true, true); break;
        case 0xC3:
        case 0xC5:
        case 0xC7:
        case 0xCB:
        case 0xCD:
        case 0xCF:
            throw NotSupportedException("JPEG-Frametyp SOF" + std::to_string(c - 0xC0)
                + " (verlustfrei/differentiell) wird nicht unterstuetzt.");
        case 0xC6:
        case 0xCE:
            throw NotSupportedException("Differentielle JPEGs (SOF6/SOF14) werden nicht dekodiert. Das Bild muss "
                                        "unveraendert weiterverwendet werden.");
        case 0xC4: ReadHuffmanTables(payload, dc, ac); break;
        case 0xCC: ReadArithmeticConditioning(payload, conditioning); break;
        case 0xDB: ReadQuantizationTables(payload, quant); break;
        case 0xDD:
            if (payload.size() < 2)
                Kaputt("DRI-Segment ist zu kurz.");
            restartInterval = Be16(payload, 0);
            break;
        case 0xDA:
            if (!frame)
                Kaputt("Bilddaten-Scan (SOS) ohne vorangehenden Frame-Header (SOF).");
            // next is the first entropy byte here. DecodeScan does not say how far it read, so the
            // next marker is searched for from the same place.
            frame->DecodeScan(data, payload, next, quant, dc, ac, restartInterval, conditioning);
            next = FindNextMarker(data, next);
            break;
        case 0xEE:
            // The transform value is the twelfth payload byte, hence the minimum size; the name is
            // compared so that other users of this segment are ignored.
            if (payload.size() >= 12 && std::memcmp(payload.data(), "Adobe", 5) == 0)
                adobe = payload[11];
            break;
        default: break;
        }
        pos = next;
    }
}

std::unique_ptr<JpegFrame> JpegDecoder::ReadFrameHeader(
    std::span<const std::uint8_t> p, int adobeTransform, bool progressive, bool arithmetic)
{
    if (p.size() < 6)
        Kaputt("SOF-Segment ist zu kurz.");
    if (p[0] != 8 && p[0] != 12)
        throw NotSupportedException(
            "Nur 8 und 12 Bit je Komponente werden unterstuetzt, nicht " + std::to_string(p[0]) + ".");
    const int y = Be16(p, 1);
    const int x = Be16(p, 3);
    if (x == 0 || y == 0)
        Kaputt("JPEG mit Breite oder Hoehe 0.");
    const int nf = p[5];
    if (nf != 1 && nf != 3 && nf != 4)
        throw NotSupportedException(
            "JPEG mit " + std::to_string(nf) + " Komponenten wird nicht unterstuetzt (1, 3 oder 4 erwartet).");
    // Tested before a component exists, so an oversized header leads to no plane allocation. The
    // product is formed in 64 bits, as 65535 x 65535 does not fit an int.
    if (std::uint64_t(x) * std::uint64_t(y) > kMaxPixel)
        Kaputt("JPEG ist zu gross: " + std::to_string(x) + "x" + std::to_string(y)
            + " Pixel ueberschreitet die Grenze von " + std::to_string(kMaxPixel) + " Pixeln.");
    if (p.size() < std::size_t(6 + 3 * nf))
        Kaputt("SOF-Segment ist zu kurz fuer die angekuendigten Komponenten.");
    auto f = std::make_unique<JpegFrame>();
    for (int i = 0; i < nf; ++i) {
        const std::size_t o = std::size_t(6 + 3 * i);
        JpegComponent c;
        c.Id = p[o];
        // Both factors share one byte, H in the upper half: 0x21 means H 2 and V 1.
        c.H = p[o + 1] >> 4;
        c.V = p[o + 1] & 15;
        c.QuantTable = p[o + 2];
        if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4)
            Kaputt("Ungueltige Abtastfaktoren " + std::to_string(c.H) + "x" + std::to_string(c.V) + ".");
        if (c.QuantTable > 3)
            Kaputt("Ungueltiger Quantisierungstabellen-Index " + std::to_string(c.QuantTable) + ".");
        f->Components.push_back(std::move(c));
    }
    // Needs the complete component list, since the factors are judged against the largest ones in
    // the frame.
    EnsureSupportedSampling(f->Components);
    f->Width = x;
    f->Height = y;
    f->Precision = p[0];
    f->AdobeTransform = adobeTransform;
    f->Progressive = progressive;
    f->Arithmetic = arithmetic;
    for (const auto& c : f->Components) {
        f->MaxH = std::max(f->MaxH, c.H);
        f->MaxV = std::max(f->MaxV, c.V);
    }
    return f;
}

// What counts is the ratio of a component to the maximum, not its own factors. With 2x2 for the
// first component and 1x1 for the others the ratios are 1x1 and 2x2, which pass. A maximum of 3
// with a factor of 2 fails the division test, and 1x1 beside 1x2 fails because halving in height
// alone is not among the accepted ratios.
void JpegDecoder::EnsureSupportedSampling(const std::vector<JpegComponent>& components)
{
    int maxH = 1, maxV = 1;
    for (const auto& c : components) {
        maxH = std::max(maxH, c.H);
        maxV = std::max(maxV, c.V);
    }
    for (const auto& c : components) {
        if (maxH % c.H != 0 || maxV % c.V != 0)
            throw NotSupportedException("Die Abtastfaktoren " + std::to_string(c.H) + "x" + std::to_string(c.V)
                + " passen nicht zum Maximum " + std::to_string(maxH) + "x" + std::to_string(maxV)
                + " der Datei. Das Bild muss unveraendert weiterverwendet werden.");
        const int fh = maxH / c.H, fv = maxV / c.V;
        if (!((fh == 1 && fv == 1) || (fh == 2 && fv == 1) || (fh == 2 && fv == 2)))
            throw NotSupportedException("Die Abtastfaktoren der Komponente " + std::to_string(c.Id) + " ("
                + std::to_string(c.H) + "x" + std::to_string(c.V) + " bei Maximum " + std::to_string(maxH) + "x"
                + std::to_string(maxV)
                + ") werden nicht unterstuetzt - nur 4:4:4, 4:2:2 und 4:2:0. Das Bild muss unveraendert "
                  "weiterverwendet werden.");
    }
}

void JpegDecoder::ReadQuantizationTables(std::span<const std::uint8_t> p, JpegQuantSlots& slots)
{
    std::size_t i = 0;
    while (i < p.size()) {
        const int b = p[i++];
        const int tq = b & 15, pq = b >> 4;
        if (tq > 3)
            Kaputt("Ungueltiger DQT-Index " + std::to_string(tq) + ".");
        // One segment may carry several tables, each with its own id byte. The entries take one
        // byte for pq 0 and two for pq 1, so 64 or 128 bytes must still be there.
        const std::size_t groesse = pq == 0 ? 64 : 128;
        if (pq > 1 || p.size() - i < groesse)
            Kaputt("DQT-Segment ist ungueltig oder abgeschnitten.");
        JpegQuantTable t{};
        // The entries stay in zig-zag order, the same index k that the decoded coefficients use;
        // the change to row order happens when the two are multiplied.
        for (std::size_t k = 0; k < 64; ++k)
            t[k] = pq == 0 ? p[i + k] : Be16(p, i + 2 * k);
        slots[std::size_t(tq)] = t;
        i += groesse;
    }
}

void JpegDecoder::ReadHuffmanTables(std::span<const std::uint8_t> p, JpegHuffmanSlots& dc, JpegHuffmanSlots& ac)
{
    std::size_t i = 0;
    while (i < p.size()) {
        const int b = p[i];
        const int tc = b >> 4, th = b & 15;
        if (tc > 1 || th > 3)
            Kaputt("Ungueltige DHT-Kennung (Klasse " + std::to_string(tc) + ", Index " + std::to_string(th) + ").");
        // One id byte and sixteen counts must be present before the counts are read.
        if (p.size() - i < 17)
            Kaputt("DHT-Segment ist abgeschnitten.");
        const auto counts = p.subspan(i + 1).first<16>();
        // The sum of the counts is the number of value bytes that follow, so it also tells where
        // the next table of the segment begins.
        std::size_t n = 0;
        for (auto z : counts)
            n += z;
        i += 17;
        if (n == 0 || p.size() - i < n)
            Kaputt("DHT-Wertetabelle ist leer oder abgeschnitten.");
        (tc == 0 ? dc : ac)[std::size_t(th)].emplace(counts, p.subspan(i, n));
        i += n;
    }
}

void JpegDecoder::ReadArithmeticConditioning(std::span<const std::uint8_t> p, JpegConditioning& k)
{
    if (p.size() % 2 != 0)
        Kaputt("DAC-Segment ist ungueltig oder abgeschnitten.");
    for (std::size_t i = 0; i < p.size(); i += 2) {
        const int t = p[i], v = p[i + 1];
        const int tb = t & 15, tc = t >> 4;
        if (tb > 3)
            Kaputt("Ungueltiger DAC-Tabellenindex " + std::to_string(tb) + ".");
        // Class 0 holds the two DC bounds in one byte, L below and U above: 0x10 gives L 0 and U
        // 1. Otherwise the whole byte is the AC value Kx.
        if (tc == 0) {
            const int l = v & 15, u = v >> 4;
            if (l > u)
                Kaputt(fmt::format("Ungueltige DAC-Bedingungsgrenzen 0x{:02X} (L > U).", v));
            k.L[std::size_t(tb)] = l;
            k.U[std::size_t(tb)] = u;
        } else {
            k.Kx[std::size_t(tb)] = v;
        }
    }
}

// Finds the 0xFF of the next marker that ends entropy data, passing over stuffed bytes, restart
// markers and fill bytes. In FF FF D9 the first 0xFF is followed by 0xFF and is skipped, and the
// second one is returned.
std::size_t JpegDecoder::FindNextMarker(std::span<const std::uint8_t> data, std::size_t start) noexcept
{
    for (std::size_t p = start; p + 1 < data.size(); ++p) {
        // The last byte is left out of the search, so that data[p + 1] can be read for a hit.
        const void* ff = std::memchr(data.data() + p, 0xFF, data.size() - 1 - p);
        if (!ff)
            break;
        p = std::size_t(static_cast<const std::uint8_t*>(ff) - data.data());
        const int n = data[p + 1];
        if (n != 0x00 && n != 0xFF && !(n >= 0xD0 && n <= 0xD7))
            return p;
    }
    return data.size();
}

JpegDecoder::JpegScan JpegFrame::ReadScanHeader(
    std::span<const std::uint8_t> s, const JpegHuffmanSlots& dc, const JpegHuffmanSlots& ac)
{
    if (s.empty())
        Kaputt("SOS-Segment ist zu kurz.");
    const std::size_t ns = s[0];
    // The payload is the count, two bytes per component and three closing bytes. For three
    // components the closing bytes have the indices 7, 8 and 9, so 2 * 3 + 4 = 10 bytes are
    // needed.
    if (ns == 0 || ns > Components.size() || s.size() < 2 * ns + 4)
        Kaputt("SOS-Segment nennt eine ungueltige Komponentenzahl.");
    JpegDecoder::JpegScan scan;
    scan.Ss = s[2 * ns + 1];
    scan.Se = s[2 * ns + 2];
    scan.Ah = s[2 * ns + 3] >> 4;
    scan.Al = s[2 * ns + 3] & 15;
    if (!(scan.Ss <= 63 && scan.Se <= 63 && scan.Ss <= scan.Se && scan.Ah <= 13 && scan.Al <= 13))
        Kaputt("SOS nennt einen ungueltigen Spektralbereich (" + std::to_string(scan.Ss) + ".."
            + std::to_string(scan.Se) + ", Ah " + std::to_string(scan.Ah) + ", Al " + std::to_string(scan.Al)
            + ").");
    for (std::size_t i = 0; i < ns; ++i) {
        const int cs = s[2 * i + 1], t = s[2 * i + 2];
        auto it = std::find_if(Components.begin(), Components.end(), [&](const auto& c) { return c.Id == cs; });
        if (it == Components.end())
            Kaputt("SOS nennt die unbekannte Komponente " + std::to_string(cs) + ".");
        // The table choice is kept in the component, where the block decoders look it up; a later
        // scan that names the component overwrites it.
        it->DcTable = t >> 4;
        it->AcTable = t & 15;
        if (it->DcTable > 3 || it->AcTable > 3)
            Kaputt("SOS nennt einen ungueltigen Huffman-Tabellenindex.");
        // An arithmetic scan needs no Huffman tables. Otherwise a band that starts at 0 needs the
        // DC table and one that reaches beyond 0 the AC table.
        if (!Arithmetic
            && ((scan.Ss == 0 && !dc[std::size_t(it->DcTable)]) || (scan.Se > 0 && !ac[std::size_t(it->AcTable)])))
            TabelleFehlt(*it);
        // The scan points into Components, so that vector must not grow or be replaced while the
        // scan is in use.
        scan.Komponenten.push_back(&*it);
    }
    return scan;
}

void JpegFrame::PrepareComponents()
{
    for (auto& c : Components) {
        // DecodeScan comes here for each scan and Finish once more. Without the flag a second run
        // would clear the coefficients that earlier scans have left.
        if (c.Vorbereitet)
            continue;
        c.Vorbereitet = true;
        c.SampleWidth = AufrundenDurch(std::int64_t(Width) * c.H, MaxH);
        c.SampleHeight = AufrundenDurch(std::int64_t(Height) * c.V, MaxV);
        c.BlocksPerLine = AufrundenDurch(c.SampleWidth, 8);
        c.BlocksPerColumn = AufrundenDurch(c.SampleHeight, 8);
        // Two block counts are kept: BlocksPerLine covers the component's real samples, BlocksWide
        // whole MCUs. At width 17 and MaxH 2, a component with H 2 has 3 and 4 of them, one with H
        // 1 has 2 and 2. Buffers and Stride follow the larger count, so that padding blocks of
        // interleaved scans have a place too.
        c.BlocksWide = AufrundenDurch(Width, 8 * MaxH) * c.H;
        c.BlocksHigh = AufrundenDurch(Height, 8 * MaxV) * c.V;
        c.Stride = c.BlocksWide * 8;
        const std::size_t bloecke = std::size_t(c.BlocksWide) * std::size_t(c.BlocksHigh);
        if (!Direkt())
            c.Coefficients.assign(bloecke * 64, 0);
        c.Samples.resize(bloecke * 64);
    }
}

void JpegFrame::DecodeScan(std::span<const std::uint8_t> data, std::span<const std::uint8_t> payload,
    std::size_t entropyStart, const JpegQuantSlots& quant, const JpegHuffmanSlots& dc, const JpegHuffmanSlots& ac,
    int restartInterval, const JpegConditioning& conditioning)
{
    // Every scan can walk through all blocks of its components, so the cap bounds the work that a
    // small file can ask for.
    if (++Scans > JpegDecoder::kMaxScans)
        Kaputt("JPEG enthaelt mehr als " + std::to_string(JpegDecoder::kMaxScans) + " Scans.");
    // The header is checked before PrepareComponents, so a first scan with a bad header allocates
    // no planes.
    const JpegDecoder::JpegScan scan = ReadScanHeader(payload, dc, ac);
    if (scan.Ss > 0 && scan.Komponenten.size() > 1)
        Kaputt("Ein Scan ueber die Wechselanteile darf nur eine Komponente nennen.");
    PrepareComponents();
    for (JpegComponent* c : scan.Komponenten) {
        // A table redefined between scans must not change components already sent.
        if (c->ScanCount == 0)
            c->Quantisierung = quant[std::size_t(c->QuantTable)];
        // DC values are coded as differences within a scan, so the prediction starts from 0 again.
        c->DcPredictor = 0;
        c->DcContext = 0;
        ++c->ScanCount;
    }
    if (Arithmetic)
        DecodeArithmeticScan(data, entropyStart, scan, restartInterval, conditioning);
    else
        DecodeHuffmanScan(data, entropyStart, scan, dc, ac, restartInterval);
}

void JpegFrame::DecodeHuffmanScan(std::span<const std::uint8_t> data, std::size_t entropyStart,
    const JpegDecoder::JpegScan& scan, const JpegHuffmanSlots& dc, const JpegHuffmanSlots& ac, int restartInterval)
{
    EobRun = 0;
    RefineState = 0;
    RefineValue = 0;
    JpegBitReader reader(data, entropyStart);
    auto neustart = [&] {
        // The marker is checked first, while the reader still holds the old bits. Then the
        // prediction and the end-of-band run are dropped, since nothing decoded before a restart
        // may influence what follows it.
        reader.ExpectRestartMarker();
        for (JpegComponent* c : scan.Komponenten)
            c->DcPredictor = 0;
        EobRun = 0;
        RefineState = 0;
    };
    if (!Progressive) {
        // Each block goes through the transform into the plane at once; a
        // component whose table is missing is only decoded, and Finish reports it.
        alignas(32) std::int32_t koeff[64] = {};
        // Lets DecodeBaselineBlock run unchanged when the component has no table. The products are
        // then thrown away, because q is null and the transform below is skipped.
        static const JpegQuantTable kEinsen = [] {
            JpegQuantTable t;
            t.fill(1);
            return t;
        }();
        auto block = [&](JpegComponent& c, int column, int row) {
            if (column >= c.BlocksWide || row >= c.BlocksHigh)
                Kaputt("Ein Block liegt ausserhalb des Koeffizientenpuffers.");
            const JpegQuantTable* q = c.Quantisierung ? &*c.Quantisierung : nullptr;
            DecodeBaselineBlock(
                reader, c, koeff, Tabelle(dc, c.DcTable, c), Tabelle(ac, c.AcTable, c), q ? *q : kEinsen);
            // Comes before the transform, so that a block made up of zeros past the data does not
            // reach the plane.
            reader.CheckEnd();
            // Padding blocks must be decoded to keep the bit position and the DC prediction right,
            // but their samples lie outside the component's own area and are not needed.
            if (q && column < c.BlocksPerLine && row < c.BlocksPerColumn)
                JpegIdct::TransformInto(koeff,
                    c.Samples.data() + std::size_t(row) * 8 * std::size_t(c.Stride) + std::size_t(column) * 8,
                    std::size_t(c.Stride), Precision);
            // DecodeBaselineBlock writes just the coefficients it finds, so the next block must
            // start from zeros.
            Leere(koeff);
        };
        DurchlaufeScan(*this, scan, restartInterval, block, neustart);
        return;
    }
    auto block = [&](JpegComponent& c, int column, int row) {
        std::int32_t* b = PruefeBlock(c, column, row);
        if (scan.Ss == 0) {
            if (scan.Ah == 0) {
                // The predictor stays unshifted and only the stored value is scaled: a predictor
                // of 5 with Al 1 is stored as 10.
                c.DcPredictor = Addiere(c.DcPredictor, DcDifferenz(reader, Tabelle(dc, c.DcTable, c)));
                b[0] = Verschiebe(c.DcPredictor, scan.Al);
            } else if (reader.ReadBit()) {
                // A DC refinement is a single bit per block. The OR also suits negative values in
                // two's complement: -6 with the bit for Al 0 set becomes -5.
                b[0] |= std::int32_t(1) << scan.Al;
            }
        } else if (scan.Ah == 0) {
            DecodeAcFirst(reader, b, Tabelle(ac, c.AcTable, c), scan);
        } else {
            DecodeAcRefine(reader, b, Tabelle(ac, c.AcTable, c), scan);
        }
        reader.CheckEnd();
    };
    DurchlaufeScan(*this, scan, restartInterval, block, neustart);
}

void JpegFrame::DecodeBaselineBlock(JpegBitReader& reader, JpegComponent& c, std::int32_t* block,
    const JpegHuffmanTable& dc, const JpegHuffmanTable& ac, const JpegQuantTable& q)
{
    // The reader's state in locals, so that it stays in registers; it goes
    // back to the reader before anything that uses the reader itself.
    std::uint64_t puffer = reader.Puffer;
    int bits = reader.Bits;
    std::size_t pos = reader.Position;
    const std::uint8_t* daten = reader.Data.data();
    const std::size_t ende = reader.Data.size();
    // zurueck and holen must enclose any call that works on the reader itself. Without the first
    // it would see stale bits, without the second the locals would fall behind it.
    auto zurueck = [&] {
        reader.Puffer = puffer;
        reader.Bits = bits;
        reader.Position = pos;
    };
    auto holen = [&] {
        puffer = reader.Puffer;
        bits = reader.Bits;
        pos = reader.Position;
    };
    // At least 32 bits ahead (or zeros past the data): enough for one code and its magnitude.
    auto fuellen = [&] {
        if (bits >= 32)
            return;
        // After a stop, bits can drop below zero, and NimmAcht must not shift by a negative count.
        // FillByte leaves a stopped reader as it is.
        if (reader.Stopp == 0 && ende - pos >= 8 && JpegBitReader::NimmAcht(daten, pos, puffer, bits))
            return;
        zurueck();
        reader.FillByte();
        holen();
    };
    auto nimm = [&](int n) {
        puffer <<= n;
        bits -= n;
    };
    // n must be at least 1, as a shift by 64 is undefined; the callers therefore handle size 0
    // themselves. One fill is enough for a code and its magnitude: 16 + 15 = 31 of the 32 bits.
    auto empfange = [&](int n) {
        const int v = int(puffer >> (64 - n));
        nimm(n);
        return JpegBitReader::Extend(v, n);
    };
    auto fehler = [&](const std::string& message) {
        zurueck();
        reader.Fehler(message);
    };
    auto symbol = [&](const JpegHuffmanTable& t, std::uint32_t vorschau) {
        if (const unsigned e = t.Schnell[vorschau]; e != 0) {
            nimm(int(e >> 8));
            return int(e & 0xFF);
        }
        zurueck();
        const int rs = t.DecodeLang(reader);
        holen();
        return rs;
    };
    // k is the zig-zag position for both the value and its divisor, while the block is in row
    // order: k = 2 goes to index 8, row 1 and column 0. The unsigned product wraps instead of
    // overflowing.
    auto setze = [&](int k, int wert) {
        block[kZickzack[k]] = std::int32_t(std::uint32_t(wert) * std::uint32_t(q[std::size_t(k)]));
    };

    fuellen();
    const int t = symbol(dc, std::uint32_t(puffer >> (64 - JpegHuffmanTable::kVorschau)));
    if (t > 15)
        fehler("Ungueltige DC-Kategorie " + std::to_string(t) + ".");
    c.DcPredictor = Addiere(c.DcPredictor, t == 0 ? 0 : empfange(t));
    setze(0, c.DcPredictor);
    int k = 1;
    while (k <= 63) {
        fuellen();
        const std::uint32_t vorschau = std::uint32_t(puffer >> (64 - JpegHuffmanTable::kVorschau));
        // Code and magnitude in the lookahead: one step.
        if (const std::int32_t e = ac.AcSchnell[vorschau]; e != 0) {
            // Size 0 marks the two symbols without magnitude. Run 0 is the end of the block; the
            // other stands for sixteen zeros, and if it carries k past 63 the loop simply ends.
            if ((e & 0xF000) == 0) {
                nimm(e & 0xFF);
                if ((e & 0xF00) == 0)
                    break;
                k += 16;
                continue;
            }
            k += (e >> 8) & 15;
            if (k > 63) {
                // Takes the code but not its magnitude, as the slower path below does when it
                // finds the same error. Both paths then agree on whether the data had already run
                // out.
                nimm((e & 0xFF) - ((e >> 12) & 15));
                fehler("AC-Koeffizient zeigt ueber das Blockende hinaus.");
            }
            nimm(e & 0xFF);
            // The shift keeps the sign of the value in the upper half of the entry.
            setze(k, e >> 16);
            ++k;
            continue;
        }
        const int rs = symbol(ac, vorschau);
        const int s = rs & 15, r = rs >> 4;
        if (s != 0) {
            // r zeros come before the coefficient: at k = 1, the symbol 0x21 writes position 3 and
            // goes on at 4. The range is tested before setze, which would otherwise read past
            // kZickzack and q.
            k += r;
            if (k > 63)
                fehler("AC-Koeffizient zeigt ueber das Blockende hinaus.");
            setze(k, empfange(s));
            ++k;
        } else if (r == 15) {
            k += 16;
        } else {
            break;
        }
    }
    // Hands the position back to the reader; without it the next block would decode the same bits
    // again.
    zurueck();
}

void JpegFrame::DecodeAcFirst(
    JpegBitReader& reader, std::int32_t* block, const JpegHuffmanTable& ac, const JpegDecoder::JpegScan& scan)
{
    // An earlier block has announced that this one is empty within the band, so no bit is read for
    // it.
    if (EobRun > 0) {
        --EobRun;
        return;
    }
    int k = scan.Ss;
    while (k <= scan.Se) {
        const int rs = ac.Decode(reader);
        const int s = rs & 15, r = rs >> 4;
        if (s != 0) {
            k += r;
            if (k > scan.Se)
                reader.Fehler("AC-Koeffizient zeigt ueber den Spektralbereich hinaus.");
            // Stored by zig-zag position and without the quantisation factor, unlike in the
            // baseline path; Finish does both steps later.
            block[k] = Verschiebe(JpegBitReader::Extend(reader.Receive(s), s), scan.Al);
            ++k;
        } else if (r < 15) {
            // The run counts the blocks after this one. With r = 2 and the extra bits 01 it is 4 -
            // 1 + 1 = 4, so five blocks end here in total; with r = 0 it is 0 and the end concerns
            // this block alone.
            EobRun = (1 << r) - 1 + (r > 0 ? reader.Receive(r) : 0);
            break;
        } else {
            k += 16;
        }
    }
}

void JpegFrame::DecodeAcRefine(
    JpegBitReader& reader, std::int32_t* block, const JpegHuffmanTable& ac, const JpegDecoder::JpegScan& scan)
{
    const std::int32_t p = std::int32_t(1) << scan.Al;
    // Inside an end-of-band run the block cannot be skipped as in DecodeAcFirst, because its
    // non-zero coefficients still have correction bits in the stream. State 4 reads just those.
    if (RefineState == 0 && EobRun > 0) {
        --EobRun;
        RefineState = 4;
    }
    int k = scan.Ss;
    while (k <= scan.Se) {
        std::int32_t& c = block[k];
        // State 0 reads a symbol, 1 passes sixteen zeros, 2 passes the run before a new
        // coefficient, 3 places it, and 4 corrects the rest of the band. Take the coefficients 0,
        // 4, 0 from k = 1, p = 1 and the symbol 0x11 with sign bit 1. The zero at k = 1 uses up
        // the run, the 4 at k = 2 gets its correction bit, and k = 3 becomes 1.
        switch (RefineState) {
        case 0: {
            const int rs = ac.Decode(reader);
            const int s = rs & 15, r = rs >> 4;
            if (s != 0) {
                if (s != 1)
                    reader.Fehler("Bei der Verfeinerung darf ein neuer Koeffizient nur ein Bit gross sein.");
                // The sign bit follows the symbol directly, ahead of the correction bits met on
                // the way, so the value must be read now and kept until its place is found.
                RefineValue = reader.ReadBit() ? p : -p;
                RefineRun = r;
                RefineState = r == 0 ? 3 : 2;
            } else if (r == 15) {
                RefineRun = 16;
                RefineState = 1;
            } else {
                EobRun = (1 << r) - 1 + (r > 0 ? reader.Receive(r) : 0);
                RefineState = 4;
            }
            // A symbol belongs to no coefficient, so k stays where it is and the new state looks
            // at the same position.
            continue;
        }
        case 1:
        case 2:
            if (c != 0) {
                RefineExisting(reader, c, p);
            } else if (--RefineRun == 0) {
                RefineState = RefineState == 2 ? 3 : 0;
            }
            break;
        case 3:
            if (c != 0) {
                RefineExisting(reader, c, p);
            } else {
                c = RefineValue;
                RefineState = 0;
            }
            break;
        default:
            if (c != 0)
                RefineExisting(reader, c, p);
            break;
        }
        ++k;
    }
    // The end of the band holds for this block alone; for the next one EobRun decides afresh.
    if (RefineState == 4)
        RefineState = 0;
}

void JpegFrame::DecodeArithmeticScan(std::span<const std::uint8_t> data, std::size_t entropyStart,
    const JpegDecoder::JpegScan& scan, int restartInterval, const JpegConditioning& k)
{
    // Models are made on first use and shared by components that name the same table index. Being
    // local, they start anew with each scan, with the conditioning values valid at its start.
    std::array<std::optional<JpegArithmeticDcModel>, 4> dcModels;
    std::array<std::optional<JpegArithmeticAcModel>, 4> acModels;
    auto dcModel = [&](int index) -> JpegArithmeticDcModel& {
        auto& m = dcModels[std::size_t(index)];
        if (!m) {
            m.emplace();
            m->L = k.L[std::size_t(index)];
            m->U = k.U[std::size_t(index)];
        }
        return *m;
    };
    auto acModel = [&](int index) -> JpegArithmeticAcModel& {
        auto& m = acModels[std::size_t(index)];
        if (!m) {
            m.emplace();
            m->Kx = k.Kx[std::size_t(index)];
        }
        return *m;
    };
    JpegArithmeticDecoder decoder(data, entropyStart);
    auto neustart = [&] {
        decoder.Restart();
        for (JpegComponent* c : scan.Komponenten) {
            // Clears just the models this kind of scan works with: DC statistics and prediction
            // where DC differences are coded, AC statistics where a band is. A DC refinement scan
            // uses neither. If two components share a table it is cleared twice, which changes
            // nothing.
            if (!Progressive || (scan.Ss == 0 && scan.Ah == 0)) {
                dcModel(c->DcTable).Statistics.fill(0);
                c->DcPredictor = 0;
                c->DcContext = 0;
            }
            if (!Progressive || scan.Ss > 0)
                acModel(c->AcTable).Statistics.fill(0);
        }
    };
    auto dcDifferenz = [&](JpegComponent& c, int al, std::int32_t* b) {
        const int diff = dcModel(c.DcTable).DecodeDiff(decoder, c.DcContext);
        // The predictor is kept to 16 bits and wraps there: 32767 + 1 gives -32768.
        c.DcPredictor = std::int16_t(std::uint16_t(std::uint32_t(c.DcPredictor) + std::uint32_t(diff)));
        b[0] = Verschiebe(c.DcPredictor, al);
    };
    auto block = [&](JpegComponent& c, int column, int row) {
        std::int32_t* b = PruefeBlock(c, column, row);
        if (!Progressive) {
            // The DC difference comes first in the stream, so the two calls must keep this order.
            dcDifferenz(c, 0, b);
            acModel(c.AcTable).DecodeBand(decoder, b, 1, 63, 0);
        } else if (scan.Ss > 0) {
            if (scan.Ah == 0)
                acModel(c.AcTable).DecodeBand(decoder, b, scan.Ss, scan.Se, scan.Al);
            else
                acModel(c.AcTable).DecodeBandRefine(decoder, b, scan.Ss, scan.Se, scan.Al);
        } else if (scan.Ah == 0) {
            dcDifferenz(c, scan.Al, b);
        } else if (decoder.DecodeFixed()) {
            b[0] |= std::int32_t(1) << scan.Al;
        }
    };
    DurchlaufeScan(*this, scan, restartInterval, block, neustart);
}

void JpegFrame::Finish()
{
    // A component without a scan would have no picture data, so the frame is refused instead of
    // being shown in wrong colours.
    for (const auto& c : Components)
        if (c.ScanCount == 0)
            throw NotSupportedException("Die Komponente " + std::to_string(c.Id)
                + " wird von keinem Scan uebertragen — das Bild waere flaechig falsch eingefaerbt. Es muss "
                  "unveraendert weiterverwendet werden.");
    PrepareComponents();
    alignas(32) std::int32_t block[64];
    for (auto& c : Components) {
        // Stands before the Direkt() test on purpose: the baseline path decodes components without
        // a table but skips their transform, and the lack is reported here.
        if (!c.Quantisierung)
            Kaputt("Die Quantisierungstabelle " + std::to_string(c.QuantTable) + " fehlt.");
        if (Direkt())
            continue;
        const JpegQuantTable& q = *c.Quantisierung;
        // Blocks outside the component's lines are never read.
        for (int row = 0; row < c.BlocksPerColumn; ++row)
            for (int col = 0; col < c.BlocksPerLine; ++col) {
                const std::int32_t* koeff = c.Block(col, row);
                // Multiplies and reorders in one step: k = 3 goes to index 16, row 2 and column 0.
                // All 64 places are written, so block needs no clearing between rounds.
                for (int k = 0; k < 64; ++k)
                    block[kZickzack[k]] = std::int32_t(std::uint32_t(koeff[k]) * std::uint32_t(q[std::size_t(k)]));
                JpegIdct::TransformInto(block,
                    c.Samples.data() + std::size_t(row) * 8 * std::size_t(c.Stride) + std::size_t(col) * 8,
                    std::size_t(c.Stride), Precision);
            }
    }
}

std::uint8_t JpegDecoder::Clamp(float value) noexcept
{
    const float r = std::nearbyint(value);
    // Written as a negated comparison so that NaN ends up at 0 along with the negative values;
    // converting NaN to an integer would be undefined.
    if (!(r > 0.0f))
        return 0;
    return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

std::uint32_t JpegDecoder::YCbCrToRgb(int y, int cb, int cr) noexcept
{
    const float fy = static_cast<float>(y);
    const float fcb = static_cast<float>(cb - 128);
    const float fcr = static_cast<float>(cr - 128);
    const std::uint32_t r = Clamp(fy + fcr * 1.402f);
    const std::uint32_t g = Clamp((fy - fcb * 0.344136f) - fcr * 0.714136f);
    const std::uint32_t b = Clamp(fy + fcb * 1.772f);
    // Red is in the lowest byte. For y 100, cb 128 and cr 228 the channels are 240, 29 and 100,
    // packed as 0x641DF0.
    return r | g << 8 | b << 16;
}

void JpegDecoder::YCbCrToRgbZeile(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
    std::uint8_t* out, int count, int stride) noexcept
{
    JpegKerne::Gewaehlt().Farben(y, cb, cr, out, count, stride);
}

void JpegDecoder::YCbCrToWorte(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
    std::uint32_t* out, int count) noexcept
{
    // The output is whole 32-bit words here; the kernel is told so by a stride of 0 in place of
    // the byte step of 3 or 4 used for lines.
    JpegKerne::Gewaehlt().Farben(y, cb, cr, reinterpret_cast<std::uint8_t*>(out), count, 0);
}

// Must come before BuildLine or BuildLineWorte. What changes while lines are built is kept in the
// returned object and not in the frame: the way each component is brought to full size, and one
// line of scratch space per component.
JpegFrame::Zeilenbau JpegFrame::BeginLines() const
{
    Zeilenbau bau;
    for (std::size_t k = 0; k < Components.size(); ++k)
        bau.Arten[k] = int(
            JpegUpsampler::Pruefe(Components[k].SampleWidth, Components[k].SampleHeight, Width, Height));
    bau.Hilfe.resize(Components.size() * std::size_t(Width));
    return bau;
}

// Returns false and leaves out untouched when there are not three components or they are RGB
// already; the caller then has to use BuildLine. The count is tested first because KopiertRgb
// reads three components.
bool JpegFrame::BuildLineWorte(Zeilenbau& bau, int i, std::uint32_t* out) const noexcept
{
    if (Components.size() != 3 || KopiertRgb())
        return false;
    const std::uint8_t* zeilen[3];
    Komponentenzeilen(bau, i, zeilen);
    JpegDecoder::YCbCrToWorte(zeilen[0], zeilen[1], zeilen[2], out, Width);
    return true;
}

// True when the three components are RGB and need no conversion: either the Adobe segment says 0,
// or there is no such segment and the ids spell R, G, B.
bool JpegFrame::KopiertRgb() const noexcept
{
    return AdobeTransform == 0
        || (AdobeTransform == -1 && Components[0].Id == 'R' && Components[1].Id == 'G' && Components[2].Id == 'B');
}

// A component of full size is not copied: its pointer leads straight into Samples. Others are
// upsampled into their own part of Hilfe, so at Width 17 component 1 begins at byte 17. Those
// pointers hold good until the next line is built with the same bau.
void JpegFrame::Komponentenzeilen(Zeilenbau& bau, int i, const std::uint8_t** zeilen) const noexcept
{
    for (std::size_t k = 0; k < Components.size(); ++k) {
        const JpegComponent& c = Components[k];
        const auto art = JpegUpsampler::Art(bau.Arten[k]);
        if (art == JpegUpsampler::Art::Kopie) {
            zeilen[k] = c.Samples.data() + std::size_t(i) * std::size_t(c.Stride);
        } else {
            std::uint8_t* z = bau.Hilfe.data() + k * std::size_t(Width);
            JpegUpsampler::Zeile(art, c.Samples.data(), std::size_t(c.Stride), c.SampleWidth, c.SampleHeight, i, z,
                Width);
            zeilen[k] = z;
        }
    }
}

// out must have room for Width times the number of components. ReadFrameHeader lets through 1, 3
// or 4, so the last branch means four.
void JpegFrame::BuildLine(Zeilenbau& bau, int i, std::uint8_t* out) const noexcept
{
    const std::size_t n = Components.size();
    const std::size_t breite = std::size_t(Width);
    const std::uint8_t* zeilen[4];
    Komponentenzeilen(bau, i, zeilen);
    if (n == 1)
        std::memcpy(out, zeilen[0], breite);
    else if (n == 3)
        BuildThreeComponent(zeilen, out, Width);
    else
        BuildFourComponent(zeilen, out, Width);
}

DecodedImage JpegFrame::ToImage() const
{
    // Upsampling, colour conversion and interleaving go line by line, so no
    // full-size plane is made.
    Zeilenbau bau = BeginLines();
    const std::size_t zeile = std::size_t(Width) * Components.size();
    // The size is formed in size_t from the width in bytes, and line i starts at i * zeile without
    // padding between lines.
    Bildbytes out(zeile * std::size_t(Height));
    for (int i = 0; i < Height; ++i)
        BuildLine(bau, i, out.data() + std::size_t(i) * zeile);
    const std::size_t n = Components.size();
    const JpegColorSpace raum = n == 1 ? JpegColorSpace::Gray : n == 3 ? JpegColorSpace::Rgb : JpegColorSpace::Cmyk;
    return DecodedImage(Width, Height, raum, std::move(out));
}

void JpegFrame::BuildThreeComponent(const std::uint8_t* const* p, std::uint8_t* out, int count) const noexcept
{
    if (!KopiertRgb()) {
        JpegDecoder::YCbCrToRgbZeile(p[0], p[1], p[2], out, count, 3);
        return;
    }
    for (std::size_t i = 0; i < std::size_t(count); ++i) {
        out[3 * i] = p[0][i];
        out[3 * i + 1] = p[1][i];
        out[3 * i + 2] = p[2][i];
    }
}

void JpegFrame::BuildFourComponent(const std::uint8_t* const* p, std::uint8_t* out, int count) const noexcept
{
    // With transform 2 the first three components are converted like YCbCr and the results kept as
    // they are in bytes 0 to 2 of a pixel. The fourth is not part of the conversion and is
    // inverted: 200 becomes 55.
    if (AdobeTransform == 2) {
        JpegDecoder::YCbCrToRgbZeile(p[0], p[1], p[2], out, count, 4);
        for (std::size_t i = 0; i < std::size_t(count); ++i)
            out[4 * i + 3] = std::uint8_t(255 - p[3][i]);
        return;
    }
    for (std::size_t i = 0; i < std::size_t(count); ++i) {
        std::uint8_t* o = out + 4 * i;
        // With an Adobe segment the four values are stored inverted and are turned round here;
        // without one (-1) they are copied as they are.
        for (std::size_t k = 0; k < 4; ++k)
            o[k] = AdobeTransform >= 0 ? std::uint8_t(255 - p[k][i]) : p[k][i];
    }
}

}
