/*
 * Turns a WOFF 1.0 file back into plain sfnt bytes. Unpack checks the signature, the table count
 * and every directory entry first, so no output is laid out for a broken directory. LayOutSfnt
 * then places the tables by their declared lengths, and each is filled in place, by copy or
 * through Inflate. Failures found here leave as InvalidDataException.
 */
#include "ui/text/fonts/WoffFont.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/SfntLayout.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <string>
#include <zlib.h>

namespace Zerant::Global::Fonts {
namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kEntrySize = 20;

struct Entry {
    std::uint32_t Tag = 0;
    std::uint32_t Offset = 0;
    std::uint32_t CompLength = 0;
    std::uint32_t OrigLength = 0;
    std::uint32_t OrigChecksum = 0;
};

// Inflates a zlib stream into exactly `out.size()` bytes.
void Inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // Zeroed fields matter: inflateInit reads the allocator pointers, and null selects zlib's
    // defaults.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw InvalidDataException("WOFF: Tabelle liess sich nicht dekomprimieren.");
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK)
        status = inflate(&stream, Z_NO_FLUSH);
    const bool full = stream.avail_out == 0;
    inflateEnd(&stream);
    // Z_BUF_ERROR with no input left means the stream ended early; it passes here so that the
    // length check below reports it.
    if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && stream.avail_in == 0))
        throw InvalidDataException("WOFF: Tabelle liess sich nicht dekomprimieren.");
    if (!full)
        throw InvalidDataException("WOFF: dekomprimierte Tabelle hat die falsche Laenge.");
}

}

bool WoffFont::IsWoff(std::span<const std::uint8_t> data) noexcept
{
    return data.size() >= 4 && data[0] == 'w' && data[1] == 'O' && data[2] == 'F' && data[3] == 'F';
}

// WOFF 1.0 §4–5: a 44-byte header, 20-byte directory entries, then the
// (possibly compressed) tables.
std::vector<std::uint8_t> WoffFont::Unpack(std::span<const std::uint8_t> data)
{
    if (data.size() < kHeaderSize || !IsWoff(data))
        throw InvalidDataException("Keine WOFF-1.0-Datei (Signatur fehlt).");
    const auto flavor = FontReader<Werfen>(data).U32(4);
    const auto numTables = FontReader<Werfen>(data).U16(12);
    if (numTables == 0 || numTables > kWoffMaxTables)
        throw InvalidDataException("WOFF: ungueltige Tabellenzahl " + std::to_string(numTables) + ".");
    if (data.size() < kHeaderSize + kEntrySize * numTables)
        throw InvalidDataException("WOFF: Tabellenverzeichnis abgeschnitten.");

    std::vector<Entry> entries(numTables);
    std::vector<std::uint32_t> tags(numTables);
    std::vector<std::uint32_t> lengths(numTables);
    for (std::size_t i = 0; i < numTables; ++i) {
        BeReader r(data, kHeaderSize + kEntrySize * i);
        // Braces evaluate left to right, so the five reads follow the order of the fields.
        Entry e{r.U32(), r.U32(), r.U32(), r.U32(), r.U32()};
        const bool topBit = ((e.Offset | e.CompLength | e.OrigLength) & 0x80000000u) != 0;
        // The sum is taken in 64 bits so it cannot wrap. A table longer compressed than unpacked
        // is refused, which leaves equal lengths to mean stored.
        if (topBit || std::uint64_t(e.Offset) + e.CompLength > data.size() || e.OrigLength < e.CompLength)
            throw InvalidDataException("WOFF: ungueltiger Tabelleneintrag.");
        entries[i] = e;
        tags[i] = e.Tag;
        lengths[i] = e.OrigLength;
    }

    auto layout = LayOutSfnt(flavor, tags, lengths, kWoffMaxOutput, "WOFF: entpackte sfnt-Datei zu gross.");
    for (std::size_t i = 0; i < numTables; ++i) {
        const Entry& e = entries[i];
        const auto in = data.subspan(e.Offset, e.CompLength);
        const auto out = layout.Table(i, e.OrigLength);
        if (e.CompLength == e.OrigLength)
            std::copy(in.begin(), in.end(), out.begin());
        else
            Inflate(in, out);
        // The checksum comes from the directory; it is not recomputed from the unpacked bytes.
        layout.SetChecksum(i, e.OrigChecksum);
    }
    // A member is not moved implicitly on return; without std::move the whole file would be
    // copied.
    return std::move(layout.Bytes);
}

}
