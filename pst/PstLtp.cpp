/*
 * Decodes the two structures kept on a node's heap, property lists and tables, into MapiProperty
 * values. Eigenschaften walks a tree of records, while Zeilen takes the column descriptions from
 * TcInfo, finds each row through an index tree and cuts its cells out of the row matrix. Both give
 * small values to Fest and follow a 32-bit reference to Variabel for the others. With Werte::Roh
 * the bytes are kept undecoded. A wrong heap signature throws, whereas single records, rows or
 * cells that do not fit are left out.
 */
#include "pst/PstLtp.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Utf.h"
#include "pst/PstHeap.h"
#include "pst/PstKnoten.h"
#include "pst/PstVokabular.h"
#include "pst/Utf16Le.h"

#include <algorithm>
#include <bit>
#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

// Pads a raw cell to the four bytes that Eigenschaften also yields for an inline value: the cell
// 01 becomes 01 00 00 00. The count is cut to four and to the bytes there are.
std::vector<std::uint8_t> Vier(std::span<const std::uint8_t> bytes, std::size_t count)
{
    std::vector<std::uint8_t> out(4, 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>({ count, 4, bytes.size() }), out.begin());
    return out;
}

// Up to four bytes as a little-endian number, missing ones as zeros.
std::uint32_t BisVier(std::span<const std::uint8_t> bytes)
{
    std::uint32_t zahl = 0;
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 4); i-- > 0;)
        zahl = zahl << 8 | bytes[i];
    return zahl;
}

// A variable-size value, decoded straight from the block it lies in.
std::optional<MapiWert> VariabelAus(const PstHeap& heap, std::uint16_t id, std::uint16_t type, std::uint32_t hnid)
{
    return PstLtp::Variabel(id, type, heap.SiehHnid(hnid).Bytes);
}

// A row's index is stored in four bytes or in two, told apart by the length of the record's data.
std::uint32_t Platz(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 ? Lies<std::uint32_t>(bytes, 0) : Lies<std::uint16_t>(bytes, 0);
}

// The text without its trailing NUL units (an odd last byte is no unit).
std::span<const std::uint8_t> Utf16OhneNul(std::span<const std::uint8_t> bytes)
{
    // 41 00 00 00 00 has two whole units; the second is zero, so 41 00 remains.
    std::size_t n = bytes.size() / 2;
    while (n > 0 && bytes[2 * n - 2] == 0 && bytes[2 * n - 1] == 0)
        --n;
    return bytes.first(2 * n);
}

// Splits a value into elements of fixed size. A remainder shorter than one element is dropped, so
// 10 bytes at size 4 give two elements.
template <typename T, typename Read>
MapiFeld<T> Feld(std::span<const std::uint8_t> bytes, std::size_t size, Read read)
{
    std::vector<T> out;
    out.reserve(bytes.size() / size);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        out.push_back(read(bytes.subspan(at, size)));
    return std::make_shared<const std::vector<T>>(std::move(out));
}

// The spans of the elements of a multi-valued variable-size value.
std::vector<std::span<const std::uint8_t>> Elemente(std::span<const std::uint8_t> bytes)
{
    std::vector<std::span<const std::uint8_t>> out;
    if (bytes.size() < 4)
        return out;
    // The stored count is capped by the offsets there is room for: 12 bytes hold at most two,
    // whatever the count says. This also bounds the reserve.
    const std::size_t count = std::min<std::size_t>(Lies<std::uint32_t>(bytes, 0), (bytes.size() - 4) / 4);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Offsets count from the start of the value, and an element ends where the next begins.
        // With offsets 12 and 16 in 21 bytes, the elements are bytes 12 to 15 and 16 to 20.
        const std::size_t from = std::min<std::size_t>(Lies<std::uint32_t>(bytes, 4 + 4 * i), bytes.size());
        const std::size_t to = i + 1 < count ? std::min<std::size_t>(Lies<std::uint32_t>(bytes, 8 + 4 * i), bytes.size())
                                             : bytes.size();
        // An offset that runs backwards gives an empty element instead of shifting those after it.
        out.push_back(to > from ? bytes.subspan(from, to - from) : std::span<const std::uint8_t>());
    }
    return out;
}

Guid GuidOderLeer(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 16 ? Guid::AusBytes(bytes) : Guid();
}

}

std::string PstZeile::ToString() const
{
    std::string zellen = "[";
    for (std::size_t i = 0; i < Zellen.size(); ++i)
        zellen += (i ? ", " : "") + Zellen[i].ToString();
    return RecordText("PstZeile").Feld("Kennung", Kennung).FeldText("Zellen", zellen + "]").Str();
}

// Types whose value lies directly in the four value bytes of a property record and is not a
// reference.
bool PstLtp::Inline(std::uint16_t type) noexcept
{
    return type == MapiTyp::kInt16 || type == MapiTyp::kInt32 || type == MapiTyp::kSingle || type == MapiTyp::kFehler || type == MapiTyp::kBoolean;
}

// Eight-byte types differ by container: a table row holds them in the cell, while a property
// record has only four value bytes and refers to them. Hence Variabel accepts them too.
bool PstLtp::Acht(std::uint16_t type) noexcept
{
    return type == MapiTyp::kDouble || type == MapiTyp::kWaehrung || type == MapiTyp::kAppZeit || type == MapiTyp::kInt64 || type == MapiTyp::kZeit;
}

DateTime PstLtp::Zeit(std::int64_t fileTime) noexcept
{
    // The bound is found by subtraction, so the test itself cannot overflow. Zero, negative and
    // too large times all become the default DateTime.
    if (fileTime <= 0 || fileTime > DateTime::MaxTicks - DateTime::FileTimeEpochTicks)
        return DateTime();
    // A value of 10,000,000, in ticks of 100 nanoseconds, gives one second after the start of
    // 1601, UTC.
    return DateTime(DateTime::FileTimeEpochTicks + fileTime, DateTimeKind::Utc);
}

// Reads a value of fixed size from at most count bytes. Too few for the type give nullopt, and the
// callers then leave the property out; extra bytes are ignored.
std::optional<MapiWert> PstLtp::Fest(std::uint16_t type, std::span<const std::uint8_t> bytes, std::size_t count)
{
    const std::span<const std::uint8_t> b = bytes.first(std::min(count, bytes.size()));
    switch (type) {
    case MapiTyp::kInt16:
        if (b.size() >= 2)
            return Lies<std::int16_t>(b, 0);
        break;
    case MapiTyp::kInt32:
    case MapiTyp::kFehler:
        if (b.size() >= 4)
            return Lies<std::int32_t>(b, 0);
        break;
    case MapiTyp::kSingle:
        if (b.size() >= 4)
            return std::bit_cast<float>(Lies<std::uint32_t>(b, 0));
        break;
    case MapiTyp::kDouble:
    case MapiTyp::kAppZeit:
        if (b.size() >= 8)
            return std::bit_cast<double>(Lies<std::uint64_t>(b, 0));
        break;
    case MapiTyp::kWaehrung:
    case MapiTyp::kInt64:
        if (b.size() >= 8)
            return Lies<std::int64_t>(b, 0);
        break;
    case MapiTyp::kBoolean:
        // One byte suffices, so one-byte table cells and four-byte property values both work.
        if (b.size() >= 1)
            return b[0] != 0;
        break;
    case MapiTyp::kZeit:
        if (b.size() >= 8)
            return Zeit(Lies<std::int64_t>(b, 0));
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Decodes the bytes a reference led to. The id matters only for the subject, whose text may have a
// prefix. Types not listed give nullopt.
std::optional<MapiWert> PstLtp::Variabel(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes)
{
    if (Acht(type))
        return Fest(type, bytes, bytes.size());
    switch (type) {
    case MapiTyp::kObjekt:
    case MapiTyp::kBinaer:
        return AlsBytes({ bytes.begin(), bytes.end() });
    case MapiTyp::kString8: {
        std::size_t end = bytes.size();
        while (end > 0 && bytes[end - 1] == 0)
            --end;
        std::size_t begin = 0;
        // A subject may begin with 0x01 and a second byte that are not text: 01 05 52 45 keeps 52
        // 45. Asking for end > 1 keeps begin from passing end.
        if (id == MapiId::kSubject && end > 1 && bytes[0] == 0x01)
            begin = 2;
        return AlsBytes({ bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.begin() + static_cast<std::ptrdiff_t>(end) });
    }
    case MapiTyp::kUnicode: {
        std::span<const std::uint8_t> text = Utf16OhneNul(bytes);
        // The same prefix in 16-bit units, thus four bytes. The size is even after Utf16OhneNul,
        // so more than two means at least four and subspan stays in range.
        if (id == MapiId::kSubject && text.size() > 2 && text[0] == 0x01 && text[1] == 0)
            text = text.subspan(4);
        return Utf16LeZuUtf8(text);
    }
    case MapiTyp::kGuid:
        return GuidOderLeer(bytes);
    case MapiTyp::kMehrfach | MapiTyp::kInt16:
        return Feld<std::int16_t>(bytes, 2, [](auto e) { return Lies<std::int16_t>(e, 0); });
    case MapiTyp::kMehrfach | MapiTyp::kInt32:
        return Feld<std::int32_t>(bytes, 4, [](auto e) { return Lies<std::int32_t>(e, 0); });
    case MapiTyp::kMehrfach | MapiTyp::kSingle:
        return Feld<float>(bytes, 4, [](auto e) { return std::bit_cast<float>(Lies<std::uint32_t>(e, 0)); });
    case MapiTyp::kMehrfach | MapiTyp::kDouble:
    case MapiTyp::kMehrfach | MapiTyp::kAppZeit:
        return Feld<double>(bytes, 8, [](auto e) { return std::bit_cast<double>(Lies<std::uint64_t>(e, 0)); });
    case MapiTyp::kMehrfach | MapiTyp::kWaehrung:
    case MapiTyp::kMehrfach | MapiTyp::kInt64:
        return Feld<std::int64_t>(bytes, 8, [](auto e) { return Lies<std::int64_t>(e, 0); });
    case MapiTyp::kMehrfach | MapiTyp::kZeit:
        return Feld<DateTime>(bytes, 8, [](auto e) { return Zeit(Lies<std::int64_t>(e, 0)); });
    case MapiTyp::kMehrfach | MapiTyp::kGuid:
        return Feld<Guid>(bytes, 16, [](auto e) { return Guid::AusBytes(e); });
    case MapiTyp::kMehrfach | MapiTyp::kUnicode: {
        std::vector<std::string> out;
        for (auto e : Elemente(bytes))
            out.push_back(Utf16LeZuUtf8(Utf16OhneNul(e)));
        return std::make_shared<const std::vector<std::string>>(std::move(out));
    }
    case MapiTyp::kMehrfach | MapiTyp::kString8:
    case MapiTyp::kMehrfach | MapiTyp::kBinaer: {
        std::vector<MapiBytes> out;
        // Taken whole, trailing NULs included, since text and binary share this branch.
        for (auto e : Elemente(bytes))
            out.push_back(AlsBytes({ e.begin(), e.end() }));
        return std::make_shared<const std::vector<MapiBytes>>(std::move(out));
    }
    default:
        return std::nullopt;
    }
}

MapiPropertyListe PstLtp::Eigenschaften(const PstKnoten& knoten, Werte werte)
{
    const PstHeap heap(knoten);
    if (heap.ClientSignatur() != PstHeapSignatur::kEigenschaften)
        throw InvalidDataException(fmt::format(
            "Knoten {:X} enthält keine Eigenschaften (bClientSig {:02X}).", knoten.Nid(), heap.ClientSignatur()));
    const std::vector<BthSatz> saetze = heap.Baum(heap.Wurzel());
    MapiPropertyListe out;
    out.reserve(saetze.size());
    for (const BthSatz& satz : saetze) {
        // The key holds the id, the data a type and four value bytes; a shorter record cannot be
        // read and is passed over.
        if (satz.Schluessel.size() < 2 || satz.Daten.size() < 6)
            continue;
        const auto id = Lies<std::uint16_t>(satz.Schluessel, 0);
        const auto type = Lies<std::uint16_t>(satz.Daten, 0);
        const std::span<const std::uint8_t> wert = satz.Daten.subspan(2, 4);
        std::optional<MapiWert> value;
        // Raw values do not go through Fest or Variabel, so properties of a type unknown to those
        // survive here but are dropped when decoded.
        if (werte == Werte::Roh)
            value = PstRohWert { AlsBytes(Inline(type) ? std::vector<std::uint8_t>(wert.begin(), wert.end())
                                                        : heap.HoleHnid(Lies<std::uint32_t>(wert, 0))) };
        else if (Inline(type))
            value = Fest(type, wert, 4);
        else
            value = VariabelAus(heap, id, type, Lies<std::uint32_t>(wert, 0));
        if (value)
            out.push_back(MapiProperty { id, type, std::move(*value), std::nullopt });
    }
    return out;
}

std::span<const std::uint8_t> PstLtp::TcInfo(const PstHeap& heap)
{
    const std::uint32_t nid = heap.Knoten().Nid();
    if (heap.ClientSignatur() != PstHeapSignatur::kTabelle)
        throw InvalidDataException(
            fmt::format("Knoten {:X} ist keine Tabelle (bClientSig {:02X}).", nid, heap.ClientSignatur()));
    const auto info = heap.Hole(heap.Wurzel());
    if (info.size() < 22 || info[0] != 0x7C)
        throw InvalidDataException(fmt::format("Knoten {:X}: TCINFO fehlt.", nid));
    // Each column takes 8 bytes after the 22 fixed ones, so 5 columns need 62. Zeilen relies on
    // this and does not test the length again.
    if (info.size() < 22 + 8 * static_cast<std::size_t>(info[1]))
        throw InvalidDataException(fmt::format("Knoten {:X}: TCINFO ist zu kurz.", nid));
    return info;
}

std::vector<PstZeile> PstLtp::Tabelle(const PstKnoten& knoten, Werte werte)
{
    return Zeilen(knoten, werte, nullptr);
}

std::vector<PstZeile> PstLtp::Tabelle(const PstKnoten& knoten, std::span<const std::uint16_t> nurIds)
{
    // An empty list is not the same as none: the rows then come back with their Kennung and no
    // cells.
    return Zeilen(knoten, Werte::Gedeutet, &nurIds);
}

std::vector<PstZeile> PstLtp::Zeilen(const PstKnoten& knoten, Werte werte, const std::span<const std::uint16_t>* nurIds)
{
    const PstHeap heap(knoten);
    const auto info = TcInfo(heap);
    const std::size_t spalten = info[1];
    const std::size_t bitmapStart = Lies<std::uint16_t>(info, 6);
    const std::size_t zeilenGroesse = Lies<std::uint16_t>(info, 8);
    const std::uint32_t hidRowIndex = Lies<std::uint32_t>(info, 10);
    const std::uint32_t hnidRows = Lies<std::uint32_t>(info, 14);

    std::vector<PstZeile> out;
    if (hnidRows == 0 || zeilenGroesse == 0)
        return out;

    // The row matrix: a subnode's blocks, or one heap allocation.
    std::shared_ptr<PstKnoten> zeilenKnoten;
    // Views into memory that heap or zeilenKnoten gives out, so zeilenKnoten is held until the
    // rows are read.
    std::vector<std::span<const std::uint8_t>> bloecke;
    if (Knotentyp(hnidRows) != PstKnotentyp::kHeap) {
        zeilenKnoten = knoten.Unterknoten(hnidRows);
        if (!zeilenKnoten)
            throw InvalidDataException(fmt::format("Zeilen-Unterknoten {:X} fehlt.", hnidRows));
        for (const auto& b : zeilenKnoten->Bloecke())
            bloecke.emplace_back(b);
    } else {
        bloecke.push_back(heap.Hole(hnidRows));
    }
    // Rows do not cross blocks: in 8176 bytes with rows of 100, 81 fit and 76 bytes stay unused.
    // Zero marks a single block, or none, where the index needs no division.
    const std::size_t proBlock = bloecke.size() < 2 ? 0 : std::max<std::size_t>(1, bloecke[0].size() / zeilenGroesse);

    struct Verweis {
        std::uint32_t kennung;
        std::uint32_t index;
    };
    std::vector<Verweis> verweise;
    {
        const std::vector<BthSatz> saetze = heap.Baum(hidRowIndex);
        verweise.reserve(saetze.size());
        for (const BthSatz& satz : saetze)
            verweise.push_back({ BisVier(satz.Schluessel), Platz(satz.Daten) });
    }
    // Brings the rows from the order of the index tree into that of the matrix; equal indexes keep
    // their order.
    std::stable_sort(verweise.begin(), verweise.end(), [](const Verweis& a, const Verweis& b) { return a.index < b.index; });

    struct Spalte {
        std::uint16_t id;
        std::uint16_t type;
        std::size_t ibData;
        std::size_t cbData;
        std::size_t iBit;
    };
    std::vector<Spalte> spaltenListe;
    for (std::size_t c = 0; c < spalten; ++c) {
        // Each description holds the tag, the cell's offset and width in the row, and its bit in
        // the bitmap. Tag 0x3001001F means id 0x3001 and type 0x001F.
        const auto d = info.subspan(22 + 8 * c, 8);
        const std::uint32_t tag = Lies<std::uint32_t>(d, 0);
        if (nurIds && std::find(nurIds->begin(), nurIds->end(), static_cast<std::uint16_t>(tag >> 16)) == nurIds->end())
            continue;
        spaltenListe.push_back({ static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag & 0xFFFF),
            Lies<std::uint16_t>(d, 4), d[6], d[7] });
    }

    out.reserve(verweise.size());
    // Bits count from the highest: iBit 10 is mask 0x20 in the second bitmap byte. A cell reaching
    // past the row counts as absent, which keeps the cell's subspan below in range.
    const auto vorhanden = [&](std::span<const std::uint8_t> zeile, const Spalte& s) {
        const std::size_t bitByte = bitmapStart + s.iBit / 8;
        return bitByte < zeilenGroesse && (zeile[bitByte] & (0x80 >> (s.iBit % 8))) && s.ibData + s.cbData <= zeilenGroesse;
    };
    for (const Verweis& v : verweise) {
        // With 81 rows per block, index 200 is row 38 of block 2, both counted from zero.
        const std::size_t block = proBlock == 0 ? 0 : v.index / proBlock;
        const std::size_t reihe = proBlock == 0 ? v.index : v.index % proBlock;
        // Also covers a shorter last block and a subnode without blocks; the row is left out, and
        // the others are still read.
        if (block >= bloecke.size() || bloecke[block].size() / zeilenGroesse < reihe + 1)
            continue;
        const auto zeile = bloecke[block].subspan(reihe * zeilenGroesse, zeilenGroesse);
        // Reserved for the cells the row has: grown cell by cell, each row's
        // vector would be reallocated several times, and reserved for every
        // column, a large table with mostly empty columns would take several
        // times its memory.
        PstZeile row { v.kennung, {} };
        MapiPropertyListe& zellen = row.Zellen;
        zellen.reserve(static_cast<std::size_t>(
            std::count_if(spaltenListe.begin(), spaltenListe.end(), [&](const Spalte& s) { return vorhanden(zeile, s); })));
        for (const Spalte& s : spaltenListe) {
            if (!vorhanden(zeile, s))
                continue;
            const auto zelle = zeile.subspan(s.ibData, s.cbData);
            std::optional<MapiWert> value;
            if (werte == Werte::Roh) {
                if (Inline(s.type))
                    value = PstRohWert { AlsBytes(Vier(zelle, s.cbData)) };
                else if (Acht(s.type))
                    value = PstRohWert { AlsBytes({ zelle.begin(), zelle.end() }) };
                else if (s.cbData == 4)
                    value = PstRohWert { AlsBytes(heap.HoleHnid(Lies<std::uint32_t>(zelle, 0))) };
            } else if (Inline(s.type) || Acht(s.type)) {
                value = Fest(s.type, zelle, s.cbData);
            } else if (s.cbData == 4) {
                value = VariabelAus(heap, s.id, s.type, Lies<std::uint32_t>(zelle, 0));
            }
            if (value)
                zellen.push_back(MapiProperty { s.id, s.type, std::move(*value), std::nullopt });
        }
        // A row stays even when none of its cells could be read.
        out.push_back(std::move(row));
    }
    return out;
}

}
