/*
 * Unpacks a WOFF 2.0 font into a plain sfnt file. Unpack checks the signature and hands over to
 * UnpackChecked, which reads the header and table directory, inflates the single Brotli stream
 * behind them and cuts it into tables in directory order. The order of the next steps matters:
 * glyf is rebuilt first because it yields loca, the loca format for head and the xMin values that
 * complete a transformed hmtx. Only then are the final table sizes known, so layout and checksums
 * come last.
 */
#include "ui/text/fonts/Woff2Font.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/SfntLayout.h"
#include "ui/text/fonts/Woff2GlyfTransform.h"
#include "ui/text/fonts/WoffFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <brotli/decode.h>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::Global::Fonts {
namespace {

constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kChunk = 65'536;
// Index 63 means that the tag itself follows as four bytes. Any other six-bit index lies in 0 to
// 62 and so within kKnownTags.
constexpr std::uint8_t kExplicitTag = 63;

// WOFF 2.0 §5, the known table tags in the order of their flag index.
constexpr std::string_view kKnownTags[63] = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep",
    "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE",
    "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt",
    "avar", "bdat", "bloc", "bsln", "cvar", "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar",
    "mort", "morx", "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill",
};

// One table of the directory. TransformLength is the table's size inside the decompressed stream,
// transformed or not; Bytes holds that slice first and the rebuilt table afterwards.
struct Entry {
    std::uint32_t Tag = 0;
    std::uint8_t Flags = 0;
    std::uint32_t OrigLength = 0;
    std::uint32_t TransformLength = 0;
    bool Transformed = false;
    std::vector<std::uint8_t> Bytes;
};

[[noreturn]] void Malformed()
{
    throw InvalidDataException("WOFF2: fehlerhafter Aufbau.");
}

std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> compressed)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder)
        Malformed();
    std::vector<std::uint8_t> out;
    std::size_t availableIn = compressed.size();
    const std::uint8_t* nextIn = compressed.data();
    for (;;) {
        const std::size_t used = out.size();
        if (used >= kWoffMaxOutput + 1)
            throw InvalidDataException("WOFF2: dekomprimierte Daten zu gross.");
        // The buffer may grow one byte past the limit. Output of exactly kWoffMaxOutput bytes can
        // thus still finish, while a longer stream shows itself by filling the extra byte.
        out.resize(std::min(used + kChunk, kWoffMaxOutput + 1));
        std::size_t availableOut = out.size() - used;
        std::uint8_t* nextOut = out.data() + used;
        const auto result
            = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.resize(out.size() - availableOut);
        if (out.size() > kWoffMaxOutput)
            throw InvalidDataException("WOFF2: dekomprimierte Daten zu gross.");
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return out;
        // The whole input was offered at once, so a request for more input means a truncated
        // stream and fails like a decoding error.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            Malformed();
    }
}

Entry* Find(std::vector<Entry>& entries, std::string_view tag)
{
    for (Entry& e : entries)
        if (e.Tag == TagBytes(tag))
            return &e;
    return nullptr;
}

// WOFF 2.0 §5.4: advances stay, left side bearings that the flags say are
// left out are the glyphs' xMin from the rebuilt glyf.
std::vector<std::uint8_t> RebuildHmtx(const Entry& hmtx, std::span<const std::int16_t> xMins,
                                      std::uint16_t numberOfHMetrics)
{
    BeReader r(hmtx.Bytes);
    const std::uint8_t flags = r.U8();
    // At least one of the two bearing arrays must be left out, and the upper six bits must be
    // zero. More metrics than glyphs would read past xMins in the first loop below.
    if ((flags & 0xFC) != 0 || (flags & 0x03) == 0 || numberOfHMetrics == 0 || numberOfHMetrics > xMins.size())
        Malformed();
    const std::size_t numGlyphs = xMins.size();
    BeWriter out;
    std::vector<std::uint16_t> advances(numberOfHMetrics);
    // The transformed table holds all advances first and the bearings after them, so the advances
    // are read ahead and then interleaved.
    for (auto& advance : advances)
        advance = r.U16();
    for (std::size_t g = 0; g < numberOfHMetrics; ++g) {
        out.U16(advances[g]);
        out.U16(static_cast<std::uint16_t>((flags & 0x01) ? xMins[g] : r.I16()));
    }
    // Glyphs past numberOfHMetrics have a bearing only: 3 glyphs with 2 metrics give 2 * 4 + 2 =
    // 10 bytes.
    for (std::size_t g = numberOfHMetrics; g < numGlyphs; ++g)
        out.U16(static_cast<std::uint16_t>((flags & 0x02) ? xMins[g] : r.I16()));
    return out.Take();
}

std::vector<Entry> ReadDirectory(std::span<const std::uint8_t> data, std::uint16_t numTables, std::size_t& position)
{
    std::vector<Entry> entries(numTables);
    for (Entry& e : entries) {
        e.Flags = Lies<std::uint8_t>(data, position++);
        const std::uint8_t index = e.Flags & 0x3F;
        if (index == kExplicitTag) {
            e.Tag = FontReader<Werfen>(data).U32(position);
            position += 4;
        } else {
            e.Tag = TagBytes(kKnownTags[index]);
        }
        e.OrigLength = Woff2Font::ReadBase128(data, position);
        const std::uint8_t version = e.Flags >> 6;
        const bool glyfOrLoca = e.Tag == TagBytes("glyf") || e.Tag == TagBytes("loca");
        // The version bits mean the opposite for glyf and loca, where 0 stands for transformed.
        // Flag byte 0x0A is index 10, glyf, with version 0 and gets rebuilt; 0xCA is glyf with
        // version 3 and is taken as it is.
        e.Transformed = glyfOrLoca ? version == 0 : version != 0;
        e.TransformLength = e.Transformed ? Woff2Font::ReadBase128(data, position) : e.OrigLength;
    }
    return entries;
}

std::vector<std::uint8_t> UnpackChecked(std::span<const std::uint8_t> data)
{
    const auto flavor = FontReader<Werfen>(data).U32(4);
    if (flavor == TagBytes("ttcf"))
        throw InvalidDataException("WOFF2: Schriftsammlungen werden nicht unterstuetzt.");
    const auto numTables = FontReader<Werfen>(data).U16(12);
    if (numTables == 0 || numTables > kWoffMaxTables)
        throw InvalidDataException("WOFF2: ungueltige Tabellenzahl " + std::to_string(numTables) + ".");
    const auto totalCompressedSize = FontReader<Werfen>(data).U32(20);

    std::size_t position = kHeaderSize;
    auto entries = ReadDirectory(data, numTables, position);
    const auto stream = Decompress(Teil(data, position, totalCompressedSize));

    // 64 bits wide, so adding a 32-bit length cannot wrap before the comparison with the stream
    // size. The tables follow each other without padding.
    std::uint64_t at = 0;
    for (Entry& e : entries) {
        if (at + e.TransformLength > stream.size())
            throw InvalidDataException("WOFF2: Tabellendaten abgeschnitten.");
        e.Bytes.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + e.TransformLength));
        at += e.TransformLength;
    }

    Entry* glyf = Find(entries, "glyf");
    Entry* hmtx = Find(entries, "hmtx");
    std::vector<std::int16_t> xMins;
    if (glyf && glyf->Transformed) {
        auto rebuilt = Woff2GlyfTransform::Rebuild(glyf->Bytes);
        glyf->Bytes = std::move(rebuilt.Glyf);
        if (Entry* loca = Find(entries, "loca"))
            loca->Bytes = std::move(rebuilt.Loca);
        // Bytes 50 and 51 of head hold the loca format, which must agree with the offsets just
        // built.
        if (Entry* head = Find(entries, "head"); head && head->Bytes.size() > 51)
            Schreibe<std::uint16_t, Endian::Big>(head->Bytes, 50, static_cast<std::uint16_t>(rebuilt.LocaFormat));
        xMins = std::move(rebuilt.XMins);
    }
    if (hmtx && hmtx->Transformed) {
        const Entry* hhea = Find(entries, "hhea");
        if (!glyf || !glyf->Transformed || !hhea)
            Malformed();
        hmtx->Bytes = RebuildHmtx(*hmtx, xMins, FontReader<Werfen>(hhea->Bytes).U16(34));
    }

    std::vector<std::uint32_t> tags;
    std::vector<std::uint32_t> lengths;
    for (const Entry& e : entries) {
        tags.push_back(e.Tag);
        lengths.push_back(static_cast<std::uint32_t>(e.Bytes.size()));
    }
    auto layout = LayOutSfnt(flavor, tags, lengths, kWoffMaxOutput, "WOFF2: entpackte sfnt-Datei zu gross.");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& bytes = entries[i].Bytes;
        std::copy(bytes.begin(), bytes.end(), layout.Table(i, bytes.size()).begin());
        layout.SetChecksum(i, Checksum(bytes));
    }
    // A member of a local is not moved implicitly; without std::move the whole file would be
    // copied.
    return std::move(layout.Bytes);
}

}

bool Woff2Font::IsWoff2(std::span<const std::uint8_t> data) noexcept
{
    return data.size() >= 4 && data[0] == 'w' && data[1] == 'O' && data[2] == 'F' && data[3] == '2';
}

// Seven bits per byte, highest first, with the top bit set on all but the last: 0x81 0x00 gives 1,
// then 1 << 7 | 0 = 128.
std::uint32_t Woff2Font::ReadBase128(std::span<const std::uint8_t> data, std::size_t& position)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = Lies<std::uint8_t>(data, position++);
        if (i == 0 && b == 0x80)
            throw InvalidDataException("WOFF2: UIntBase128 mit fuehrender Null.");
        // A larger value would lose its top bits in the shift by 7.
        if (value > 0x01FFFFFFu)
            throw InvalidDataException("WOFF2: UIntBase128 zu gross.");
        value = value << 7 | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            return value;
    }
    throw InvalidDataException("WOFF2: UIntBase128 laenger als 5 Byte.");
}

// WOFF 2.0 §3–5: header, directory, one Brotli stream, transforms reversed.
std::vector<std::uint8_t> Woff2Font::Unpack(std::span<const std::uint8_t> data)
{
    if (data.size() < kHeaderSize || !IsWoff2(data))
        throw InvalidDataException("Keine WOFF-2.0-Datei (Signatur fehlt).");
    try {
        return UnpackChecked(data);
    } catch (const InvalidDataException&) {
        // Keeps the specific message; the handlers below replace other failures with the general
        // one.
        throw;
    } catch (const Exception&) {
        Malformed();
    } catch (const std::length_error&) {
        Malformed();
    }
}

}
