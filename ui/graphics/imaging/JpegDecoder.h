#pragma once
// JPEG reader (ITU-T T.81): sequential and progressive DCT frames with Huffman
// or arithmetic coding, 8 or 12 bits, 1, 3 or 4 components sampled 4:4:4,
// 4:2:2 or 4:2:0, restart intervals and the Adobe colour-transform byte.
// Lossless, hierarchical and DNL-sized frames are refused.

#include "ui/graphics/imaging/Bildpuffer.h"
#include "ui/graphics/imaging/DecodedImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Zerant::Global::Imaging {

class JpegBitReader;
class JpegArithmeticDecoder;

// A Huffman table as built from the 16 code-length counts (T.81 Annex C).
class JpegHuffmanTable {
public:
    // InvalidDataException when the counts over-subscribe a code length.
    JpegHuffmanTable(std::span<const std::uint8_t, 16> counts, std::span<const std::uint8_t> values);

    std::uint8_t Decode(JpegBitReader& reader) const;
    // Decode for codes longer than the lookahead, one bit at a time.
    std::uint8_t DecodeLang(JpegBitReader& reader) const;

    static constexpr int kVorschau = 10;

    std::array<int, 17> MinCode{};
    std::array<int, 17> MaxCode{};
    std::array<int, 17> ValueOffset{};
    std::vector<std::uint8_t> Values;
    // By the next 10 bits: code length << 8 | symbol, or 0 for a longer or invalid code.
    std::array<std::uint16_t, 1 << kVorschau> Schnell{};
    // By the next 10 bits, where an AC code and its magnitude bits fit in them:
    // value << 16 | size << 12 | run << 8 | bits used (size 0: end of block or,
    // with run 15, sixteen zeros); otherwise 0.
    std::array<std::int32_t, 1 << kVorschau> AcSchnell{};
};

using JpegQuantTable = std::array<std::int32_t, 64>;

using JpegQuantSlots = std::array<std::optional<JpegQuantTable>, 4>;
using JpegHuffmanSlots = std::array<std::optional<JpegHuffmanTable>, 4>;

// The DAC conditioning values by table index.
struct JpegConditioning {
    std::array<int, 4> L{0, 0, 0, 0};
    std::array<int, 4> U{1, 1, 1, 1};
    std::array<int, 4> Kx{5, 5, 5, 5};
};

class JpegDecoder {
public:
    static constexpr std::uint64_t kMaxPixel = 64'000'000;
    // A crafted file could otherwise repeat scans without end.
    static constexpr int kMaxScans = 1000;

    class JpegComponent {
    public:
        int Id = 0;
        int H = 1;
        int V = 1;
        int QuantTable = 0;
        int DcTable = 0;
        int AcTable = 0;
        std::int32_t DcPredictor = 0;
        int DcContext = 0;
        int ScanCount = 0;
        int SampleWidth = 0;
        int SampleHeight = 0;
        int BlocksPerLine = 0;
        int BlocksPerColumn = 0;
        int BlocksWide = 0;
        int BlocksHigh = 0;
        int Stride = 0;
        // Held only for the frames that need every scan before reconstruction:
        // progressive and arithmetic ones. Sequential Huffman blocks are
        // reconstructed as they are decoded.
        std::vector<std::int32_t> Coefficients;
        bool Vorbereitet = false;
        // Every block is transformed into it before it is read.
        Bildbytes Samples;
        // The quantisation table in force when the first scan of the component arrived.
        std::optional<JpegQuantTable> Quantisierung;

        std::int32_t* Block(int column, int row) noexcept
        {
            return Coefficients.data() + (std::size_t(row) * std::size_t(BlocksWide) + std::size_t(column)) * 64;
        }
    };

    struct JpegScan {
        std::vector<JpegComponent*> Komponenten;
        int Ss = 0;
        int Se = 0;
        int Ah = 0;
        int Al = 0;
    };

    class JpegFrame {
    public:
        int Width = 0;
        int Height = 0;
        int Precision = 8;
        int AdobeTransform = -1;
        bool Progressive = false;
        bool Arithmetic = false;
        std::vector<JpegComponent> Components;
        int MaxH = 1;
        int MaxV = 1;
        int EobRun = 0;
        int RefineState = 0;
        std::int32_t RefineValue = 0;
        int RefineRun = 0;
        int Scans = 0;

        // Decodes one scan whose entropy-coded data begins at entropyStart.
        void DecodeScan(std::span<const std::uint8_t> data, std::span<const std::uint8_t> payload,
            std::size_t entropyStart, const JpegQuantSlots& quant, const JpegHuffmanSlots& dc,
            const JpegHuffmanSlots& ac, int restartInterval, const JpegConditioning& conditioning);
        JpegScan ReadScanHeader(std::span<const std::uint8_t> payload, const JpegHuffmanSlots& dc,
            const JpegHuffmanSlots& ac);
        void PrepareComponents();
        // Dequantises and transforms every block into the sample planes.
        void Finish();
        // Sequential Huffman frames skip the coefficient buffers.
        bool Direkt() const noexcept { return !Progressive && !Arithmetic; }
        DecodedImage ToImage() const;

        // The lines of ToImage one at a time, for a caller that converts them further.
        struct Zeilenbau {
            std::array<int, 4> Arten{};
            Bildbytes Hilfe;
        };
        // NotSupportedException for a plane that cannot be brought to the image size.
        Zeilenbau BeginLines() const;
        // Line i: Width x components samples, as ToImage gives them.
        void BuildLine(Zeilenbau& bau, int i, std::uint8_t* out) const noexcept;
        // Line i of a YCbCr frame as opaque words 0xFF << 24 | R << 16 | G << 8 | B;
        // false (and nothing written) for any other frame.
        bool BuildLineWorte(Zeilenbau& bau, int i, std::uint32_t* out) const noexcept;

    private:
        void DecodeHuffmanScan(std::span<const std::uint8_t> data, std::size_t entropyStart, const JpegScan& scan,
            const JpegHuffmanSlots& dc, const JpegHuffmanSlots& ac, int restartInterval);
        void DecodeArithmeticScan(std::span<const std::uint8_t> data, std::size_t entropyStart, const JpegScan& scan,
            int restartInterval, const JpegConditioning& conditioning);
        // block: 64 zeros in natural order, which receive the dequantised coefficients.
        void DecodeBaselineBlock(JpegBitReader& reader, JpegComponent& c, std::int32_t* block,
            const JpegHuffmanTable& dc, const JpegHuffmanTable& ac, const JpegQuantTable& quant);
        void DecodeAcFirst(JpegBitReader& reader, std::int32_t* block, const JpegHuffmanTable& ac, const JpegScan& s);
        void DecodeAcRefine(JpegBitReader& reader, std::int32_t* block, const JpegHuffmanTable& ac, const JpegScan& s);
        // Three components that are R, G, B already.
        bool KopiertRgb() const noexcept;
        // The full-size lines i of the components, upsampled where needed.
        void Komponentenzeilen(Zeilenbau& bau, int i, const std::uint8_t** zeilen) const noexcept;
        // One output line from the full-size lines of the components.
        void BuildThreeComponent(const std::uint8_t* const* lines, std::uint8_t* out, int count) const noexcept;
        void BuildFourComponent(const std::uint8_t* const* lines, std::uint8_t* out, int count) const noexcept;
    };

    // Every failure is an InvalidDataException or, for a valid but unsupported
    // variant, a NotSupportedException; the frame comes back reconstructed.
    static std::unique_ptr<JpegFrame> ParseFrame(std::span<const std::uint8_t> data);

    static std::unique_ptr<JpegFrame> ReadFrameHeader(
        std::span<const std::uint8_t> payload, int adobeTransform, bool progressive, bool arithmetic);
    static void EnsureSupportedSampling(const std::vector<JpegComponent>& components);
    static void ReadQuantizationTables(std::span<const std::uint8_t> payload, JpegQuantSlots& slots);
    static void ReadHuffmanTables(std::span<const std::uint8_t> payload, JpegHuffmanSlots& dc, JpegHuffmanSlots& ac);
    static void ReadArithmeticConditioning(std::span<const std::uint8_t> payload, JpegConditioning& conditioning);
    static std::size_t FindNextMarker(std::span<const std::uint8_t> data, std::size_t start) noexcept;

    // (R, G, B) in bits 0..7, 8..15 and 16..23.
    static std::uint32_t YCbCrToRgb(int y, int cb, int cr) noexcept;
    // count pixels of YCbCrToRgb into R, G, B bytes (stride 3, or 4 leaving the fourth byte alone);
    // with vector instructions where the processor has them, giving the same bytes.
    static void YCbCrToRgbZeile(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
        std::uint8_t* out, int count, int stride) noexcept;
    // The same as opaque words 0xFF << 24 | R << 16 | G << 8 | B.
    static void YCbCrToWorte(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
        std::uint32_t* out, int count) noexcept;
    static std::uint8_t Clamp(float value) noexcept;
};

using JpegFrame = JpegDecoder::JpegFrame;
using JpegComponent = JpegDecoder::JpegComponent;

}
