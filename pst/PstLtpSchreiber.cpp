/*
 * Encodes MAPI properties into the heap pages of property contexts and table contexts. A value
 * becomes either up to four bytes kept inline or a byte string handed to heap.Wert, which returns
 * the reference stored in its place; in table rows, eight-byte values also lie directly in the
 * row. Inline and Acht make that choice, InlineWert and Bytes produce the data. Building pages may
 * add subnodes to the caller's PstKnotenBau, so its entries have to be written after the pages are
 * built. The table overloads share one private builder and differ in how rows arrive and whether
 * pages are returned or streamed.
 */
#include "pst/PstLtpSchreiber.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstGeometrie.h"
#include "pst/PstHeapBau.h"
#include "pst/PstLtp.h"
#include "pst/PstVokabular.h"
#include "pst/Utf16Le.h"

#include <algorithm>
#include <bit>
#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

const char* TypName(const MapiWert& value) noexcept
{
    // Indexed by the alternative's position in MapiWert, so the order must match the variant; the
    // assertion checks only the count.
    static constexpr const char* kNamen[] = { "null", "Int16", "Int32", "Single", "Double", "Int64", "Boolean",
        "String", "DateTime", "Guid", "Byte[]", "Int16[]", "Int32[]", "Single[]", "Double[]", "Int64[]", "DateTime[]",
        "Guid[]", "Byte[][]", "String[]", "PstRohWert" };
    static_assert(std::size(kNamen) == std::variant_size_v<MapiWert>);
    return kNamen[value.index()];
}

[[noreturn]] void Unpassend(const MapiProperty& p)
{
    throw ArgumentException(fmt::format("Wert {} passt nicht zu Typ 0x{:04X} (Eigenschaft 0x{:04X}).",
        TypName(p.Value), p.PropertyType, p.PropertyId));
}

// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 gives 34 12. Higher bytes are
// dropped.
void Haenge(std::vector<std::uint8_t>& out, std::uint64_t v, int n)
{
    for (int k = 0; k < n; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::vector<std::uint8_t> Latin1(std::string_view utf8)
{
    // Characters beyond U+00FF have no ISO-8859-1 form and become '?'.
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<std::uint8_t>(utf8[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        // A two-byte sequence is the only longer form that can stay within U+00FF: C3 A9 gives 3
        // << 6 | 0x29 = 0xE9. Longer sequences are set to 0x100, so that they yield one '?' and
        // are skipped whole.
        if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
            cp = (c & 0x1Fu) << 6 | (static_cast<std::uint8_t>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if (c >= 0xE0) {
            cp = 0x100;
            len = c >= 0xF0 ? 4 : 3;
        }
        out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : '?');
        i += len;
    }
    return out;
}

std::optional<std::uint32_t> AlsZahl(const MapiWert& v)
{
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1u : 0u;
    if (const auto* s = std::get_if<std::int16_t>(&v))
        return static_cast<std::uint16_t>(*s);
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return static_cast<std::uint32_t>(*i);
    return std::nullopt;
}

// Layout of multi-valued strings and binaries: the count, one offset per element counted from the
// start of the value, then the data without gaps. Elements of 3 and 5 bytes give count 2, offsets
// 12 and 15, and 20 bytes in all. Lengths are not stored; they follow from the next offset or the
// end of the value.
std::vector<std::uint8_t> Tabellarisch(const std::vector<std::vector<std::uint8_t>>& elemente)
{
    std::vector<std::uint8_t> out;
    Haenge(out, elemente.size(), 4);
    std::uint64_t at = 4 + 4 * elemente.size();
    for (const auto& e : elemente) {
        Haenge(out, at, 4);
        at += e.size();
    }
    for (const auto& e : elemente)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

}

bool PstLtpSchreiber::Inline(std::uint16_t type) noexcept
{
    return PstLtp::Inline(type);
}

bool PstLtpSchreiber::Acht(std::uint16_t type) noexcept
{
    return PstLtp::Acht(type);
}

// Width of a column in a table row. A type that is neither short nor eight bytes wide takes 4,
// either for the value itself or for the reference to it.
std::uint8_t PstLtpSchreiber::Breite(std::uint16_t type) noexcept
{
    if (type == MapiTyp::kInt16)
        return 2;
    if (type == MapiTyp::kBoolean)
        return 1;
    return Acht(type) ? 8 : 4;
}

std::int64_t PstLtpSchreiber::Filetime(const DateTime& value)
{
    // The minimum date is stored as 0, which PstLtp::Zeit reads back as the empty date; without
    // this exit it would fall under the exception for dates before 1601.
    if (value.Ticks() == 0)
        return 0;
    const DateTime utc = value.Kind() == DateTimeKind::Utc ? value : DateTime::SpecifyKind(value, DateTimeKind::Local);
    return utc.ToFileTimeUtc();
}

std::uint32_t PstLtpSchreiber::InlineWert(const MapiProperty& p)
{
    // Raw bytes are taken before any check, lowest first and at most four: 34 12 gives 0x1234, and
    // missing data gives 0.
    if (const auto* roh = std::get_if<PstRohWert>(&p.Value)) {
        std::uint32_t v = 0;
        if (roh->Daten)
            for (std::size_t k = 0; k < 4 && k < roh->Daten->size(); ++k)
                v |= static_cast<std::uint32_t>((*roh->Daten)[k]) << (8 * k);
        return v;
    }
    const auto zahl = AlsZahl(p.Value);
    if (!zahl)
        Unpassend(p);
    switch (p.PropertyType) {
    case MapiTyp::kInt16:
        return *zahl & 0xFFFF;
    case MapiTyp::kBoolean:
        return *zahl != 0 ? 1 : 0;
    default:
        return *zahl;
    }
}

std::vector<std::uint8_t> PstLtpSchreiber::Mehrwertig(std::uint16_t type, const MapiWert& value)
{
    std::vector<std::uint8_t> out;
    const auto basis = static_cast<std::uint16_t>(type & 0x0FFF);
    if (basis == MapiTyp::kString8 || basis == MapiTyp::kUnicode || basis == MapiTyp::kBinaer) {
        std::vector<std::vector<std::uint8_t>> elemente;
        // An empty list is valid and gives a count of 0, whereas a null list falls through to the
        // exception.
        if (const auto* texte = std::get_if<MapiFeld<std::string>>(&value); texte && *texte) {
            for (const auto& t : **texte)
                elemente.push_back(basis == MapiTyp::kString8 ? Latin1(t) : Utf8ZuUtf16Le(t));
        } else if (const auto* felder = std::get_if<MapiFeld<MapiBytes>>(&value); felder && *felder) {
            // A null element keeps its place as an empty one, so later elements do not move up.
            for (const auto& b : **felder)
                elemente.push_back(b ? *b : std::vector<std::uint8_t> {});
        } else {
            throw ArgumentException(
                fmt::format("Mehrwertiger Wert {} passt nicht zu Typ 0x{:04X}.", TypName(value), type));
        }
        return Tabellarisch(elemente);
    }
    const bool passt = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The null test has to come before the branches below, which dereference v. It exists
            // only for alternatives that compare with nullptr; the plain ones reach the last
            // branch and return false.
            if constexpr (requires { v == nullptr; })
                if (v == nullptr)
                    return false;
            if constexpr (std::is_same_v<T, MapiFeld<std::int16_t>>) {
                for (auto x : *v)
                    Haenge(out, static_cast<std::uint16_t>(x), 2);
            } else if constexpr (std::is_same_v<T, MapiFeld<std::int32_t>>) {
                for (auto x : *v)
                    Haenge(out, static_cast<std::uint32_t>(x), 4);
            } else if constexpr (std::is_same_v<T, MapiFeld<float>>) {
                for (auto x : *v)
                    Haenge(out, std::bit_cast<std::uint32_t>(x), 4);
            } else if constexpr (std::is_same_v<T, MapiFeld<double>>) {
                for (auto x : *v)
                    Haenge(out, std::bit_cast<std::uint64_t>(x), 8);
            } else if constexpr (std::is_same_v<T, MapiFeld<std::int64_t>>) {
                for (auto x : *v)
                    Haenge(out, static_cast<std::uint64_t>(x), 8);
            } else if constexpr (std::is_same_v<T, MapiFeld<DateTime>>) {
                for (const auto& x : *v)
                    Haenge(out, static_cast<std::uint64_t>(Filetime(x)), 8);
            } else if constexpr (std::is_same_v<T, MapiFeld<Guid>>) {
                for (const auto& x : *v)
                    out.insert(out.end(), x.Bytes().begin(), x.Bytes().end());
            } else {
                return false;
            }
            return true;
        },
        value);
    if (!passt)
        throw ArgumentException(fmt::format("Mehrwertiger Wert {} passt nicht zu Typ 0x{:04X}.", TypName(value), type));
    return out;
}

// Picks the encoding by the declared type and accepts only alternatives with a case for it; other
// pairings end in Unpassend or the exception of Mehrwertig. Raw values leave before the type is
// looked at, so a multi-valued one is also copied unchanged. A null byte array gives an empty
// result rather than an error.
std::vector<std::uint8_t> PstLtpSchreiber::Bytes(const MapiProperty& p)
{
    if (const auto* roh = std::get_if<PstRohWert>(&p.Value))
        return roh->Daten ? *roh->Daten : std::vector<std::uint8_t> {};
    const std::uint16_t type = p.PropertyType;
    if (type & MapiTyp::kMehrfach)
        return Mehrwertig(type, p.Value);
    std::vector<std::uint8_t> out;
    if (Inline(type)) {
        const std::uint32_t v = InlineWert(p);
        Haenge(out, v, type == MapiTyp::kInt16 ? 2 : type == MapiTyp::kBoolean ? 1 : 4);
        return out;
    }
    switch (type) {
    case MapiTyp::kDouble:
    case MapiTyp::kAppZeit:
        if (const auto* d = std::get_if<double>(&p.Value)) {
            Haenge(out, std::bit_cast<std::uint64_t>(*d), 8);
            return out;
        }
        break;
    case MapiTyp::kWaehrung:
    case MapiTyp::kInt64:
        if (const auto* l = std::get_if<std::int64_t>(&p.Value)) {
            Haenge(out, static_cast<std::uint64_t>(*l), 8);
            return out;
        }
        if (const auto* i = std::get_if<std::int32_t>(&p.Value)) {
            // Widened with its sign: -1 becomes eight bytes of FF, not 4294967295.
            Haenge(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(*i)), 8);
            return out;
        }
        break;
    case MapiTyp::kZeit:
        if (const auto* t = std::get_if<DateTime>(&p.Value)) {
            Haenge(out, static_cast<std::uint64_t>(Filetime(*t)), 8);
            return out;
        }
        if (const auto* l = std::get_if<std::int64_t>(&p.Value)) {
            Haenge(out, static_cast<std::uint64_t>(*l), 8);
            return out;
        }
        break;
    case MapiTyp::kGuid:
        if (const auto* g = std::get_if<Guid>(&p.Value))
            return { g->Bytes().begin(), g->Bytes().end() };
        break;
    case MapiTyp::kObjekt:
    case MapiTyp::kBinaer:
        if (const auto* b = std::get_if<MapiBytes>(&p.Value))
            return *b ? **b : out;
        break;
    case MapiTyp::kString8:
        if (const auto* b = std::get_if<MapiBytes>(&p.Value))
            return *b ? **b : out;
        if (const auto* s = std::get_if<std::string>(&p.Value))
            return Latin1(*s);
        break;
    case MapiTyp::kUnicode:
        if (const auto* s = std::get_if<std::string>(&p.Value)) {
            // A subject carries the marker U+0001 and the length of its prefix
            // plus one (here: none), as readers strip two characters from a
            // subject that begins with U+0001 and other readers misread a
            // subject without it that begins with a non-ASCII character.
            if (p.PropertyId == MapiId::kSubject && !s->empty()) {
                // The text Hi therefore becomes 01 00 01 00 48 00 69 00.
                out = { 0x01, 0x00, 0x01, 0x00 };
                const auto text = Utf8ZuUtf16Le(*s);
                out.insert(out.end(), text.begin(), text.end());
                return out;
            }
            return Utf8ZuUtf16Le(*s);
        }
        break;
    default:
        break;
    }
    Unpassend(p);
}

// Writes one 8-byte record per property: id, type and either the inline value or the reference
// from heap.Wert. ort is filled only if merke was found and is inline; otherwise it stays
// untouched, which PstNachrichtBau::Baue relies on to detect a missing size.
PstSeiten PstLtpSchreiber::Eigenschaften(
    const MapiPropertyListe& properties, PstKnotenBau& knotenBau, std::optional<std::uint16_t> merke, HeapOrt* ort)
{
    const PstGeometrie& g = knotenBau.Ziel().Geometrie();
    PstHeapBau heap(g, 0xBC);
    // The last property of an id wins, whatever its type.
    std::map<std::uint16_t, const MapiProperty*> letzte;
    for (const auto& p : properties)
        letzte[p.PropertyId] = &p;
    std::vector<std::uint8_t> saetze(letzte.size() * 8, 0);
    std::size_t k = 0;
    std::optional<std::size_t> gemerkt;
    // The map iterates in ascending id order, so the tree below gets its keys sorted.
    for (const auto& [id, p] : letzte) {
        std::uint32_t wert = 0;
        if (Inline(p->PropertyType)) {
            wert = InlineWert(*p);
            if (merke && *merke == id)
                gemerkt = k;
        } else {
            wert = heap.Wert(Bytes(*p), knotenBau);
        }
        Zerant::Schreibe<std::uint16_t>(saetze, 8 * k, id);
        Zerant::Schreibe<std::uint16_t>(saetze, 8 * k + 2, p->PropertyType);
        Zerant::Schreibe<std::uint32_t>(saetze, 8 * k + 4, wert);
        ++k;
    }
    const std::uint32_t kopf = heap.Baum(2, 6, saetze);
    // The tree must exist by now, as its leaves tell the record's place. Each leaf takes proBlatt
    // records, so record k lies in leaf k / proBlatt. The value follows id and type, so the sixth
    // record of a leaf has its value 5 * 8 + 4 = 44 bytes after the leaf's start.
    if (gemerkt && ort) {
        constexpr std::size_t proBlatt = PstHeapBau::kHoechsteZuteilung / 8;
        const HeapOrt blatt = heap.Ort(heap.Blaetter()[*gemerkt / proBlatt]);
        *ort = HeapOrt { blatt.Block, static_cast<std::uint32_t>(blatt.Start + (*gemerkt % proBlatt) * 8 + 4), 4 };
    }
    return heap.Seiten(kopf);
}

PstSeiten PstLtpSchreiber::Tabelle(
    const std::vector<std::uint32_t>& spalten, const std::vector<PstZielZeile>& zeilen, PstKnotenBau& knotenBau)
{
    return Tabelle(spalten, zeilen.size(), [&](std::size_t r) -> const PstZielZeile& { return zeilen[r]; }, knotenBau);
}

PstSeiten PstLtpSchreiber::Tabelle(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
    const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau)
{
    PstHeapBau heap(knotenBau.Ziel().Geometrie(), 0x7C);
    return heap.Seiten(Tabelle(spalten, anzahl, zeile, knotenBau, heap));
}

std::uint64_t PstLtpSchreiber::TabelleGeschrieben(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
    const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau)
{
    PstHeapBau heap(knotenBau.Ziel().Geometrie(), 0x7C);
    // Has to come before the rows are encoded, because each row may already put values into the
    // heap.
    heap.Streame(knotenBau.Ziel());
    return heap.Schreibe(Tabelle(spalten, anzahl, zeile, knotenBau, heap));
}

std::uint32_t PstLtpSchreiber::Tabelle(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
    const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau, PstHeapBau& heap)
{
    const PstGeometrie& g = knotenBau.Ziel().Geometrie();
    std::vector<std::uint32_t> tags(spalten);
    tags.push_back(kZeilenKennung);
    tags.push_back(kZeilenVersion);
    // Ascending tags are the order of the descriptions in TCINFO. The caller may already name the
    // row id or version, so duplicates are removed.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());

    // Layout order: row id, row version, then 4/8-byte, 2-byte and 1-byte columns.
    std::vector<std::uint32_t> lage { kZeilenKennung, kZeilenVersion };
    for (std::uint8_t gruppe : { 4, 2, 1 })
        for (std::uint32_t t : tags) {
            if (t == kZeilenKennung || t == kZeilenVersion)
                continue;
            const std::uint8_t b = Breite(static_cast<std::uint16_t>(t));
            if (gruppe == 4 ? b >= 4 : b == gruppe)
                lage.push_back(t);
        }
    struct Spalte {
        std::uint32_t tag;
        std::uint16_t stelle;
        std::uint8_t breite;
        std::uint8_t bit;
    };
    std::vector<Spalte> layout;
    std::uint32_t stelle = 0;
    std::uint16_t rgib[4] = {};
    for (std::size_t i = 0; i < lage.size(); ++i) {
        const std::uint8_t b = Breite(static_cast<std::uint16_t>(lage[i]));
        layout.push_back(Spalte { lage[i], static_cast<std::uint16_t>(stelle), b, static_cast<std::uint8_t>(i) });
        stelle += b;
        // Offsets where each width group ends. Since widths only fall from the first group to the
        // last, each entry keeps the last matching end. Row id, version, one 8-byte, one 2-byte
        // and one Boolean column end at 4, 8, 16, 18 and 19, which gives 16, 18 and 19; five
        // presence bits add one byte, so a row has 20.
        if (b >= 4)
            rgib[0] = static_cast<std::uint16_t>(stelle);
        if (b >= 2)
            rgib[1] = static_cast<std::uint16_t>(stelle);
        rgib[2] = static_cast<std::uint16_t>(stelle);
    }
    const std::uint32_t ceb = stelle;
    const std::uint32_t zeilenGroesse = ceb + static_cast<std::uint32_t>((layout.size() + 7) / 8);
    rgib[3] = static_cast<std::uint16_t>(zeilenGroesse);

    // Rows are encoded one at a time; a row matrix too large for the heap is
    // written block by block as the blocks fill.
    const std::uint64_t gesamt = static_cast<std::uint64_t>(anzahl) * zeilenGroesse;
    const bool imHeap = gesamt <= PstHeapBau::kHoechsteZuteilung;
    // Rows are not split across blocks: with a payload of 8000 and rows of 300 bytes, 26 rows fill
    // 7800 bytes and 200 bytes of padding follow.
    const std::size_t proBlock = imHeap ? std::max<std::size_t>(anzahl, 1) : g.BlockNutzlast / zeilenGroesse;
    std::vector<std::uint8_t> matrix;
    matrix.reserve(imHeap ? gesamt : static_cast<std::size_t>(g.BlockNutzlast));
    std::vector<std::uint64_t> bids;
    std::uint64_t geschrieben = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
    index.reserve(anzahl);
    std::vector<std::uint8_t> zelle;
    for (std::size_t r = 0; r < anzahl; ++r) {
        const PstZielZeile& z0 = zeile(r);
        index.emplace_back(z0.Kennung, static_cast<std::uint32_t>(r));
        const std::size_t anfang = matrix.size();
        matrix.resize(anfang + zeilenGroesse, 0);
        for (const Spalte& s : layout) {
            zelle.clear();
            if (s.tag == kZeilenKennung) {
                Haenge(zelle, z0.Kennung, 4);
            } else {
                const auto it = z0.Zellen.find(s.tag);
                if (s.tag == kZeilenVersion && it == z0.Zellen.end()) {
                    Haenge(zelle, r + 1, 4);
                } else if (it == z0.Zellen.end()) {
                    // An absent cell leaves its bytes 0 and its presence bit clear, which is what
                    // separates it from a stored 0.
                    continue;
                } else {
                    const MapiProperty p { static_cast<std::uint16_t>(s.tag >> 16), static_cast<std::uint16_t>(s.tag),
                        it->second, std::nullopt };
                    const auto type = static_cast<std::uint16_t>(s.tag);
                    if (Inline(type))
                        Haenge(zelle, InlineWert(p), s.breite);
                    else if (Acht(type))
                        zelle = Bytes(p);
                    else
                        Haenge(zelle, heap.Wert(Bytes(p), knotenBau), 4);
                }
            }
            // Raw values can have any length; cutting or filling to the column width keeps the
            // copy from running into the next column.
            zelle.resize(s.breite, 0);
            std::copy(zelle.begin(), zelle.end(), matrix.begin() + static_cast<std::ptrdiff_t>(anfang + s.stelle));
            // Presence bits count from the high end of each byte: layout position 0 sets 0x80 in
            // the first byte, position 9 sets 0x40 in the second.
            matrix[anfang + ceb + s.bit / 8] |= static_cast<std::uint8_t>(0x80 >> (s.bit % 8));
        }
        // Every block but the last is padded to the full payload.
        if (!imHeap && (matrix.size() / zeilenGroesse == proBlock || r + 1 == anzahl)) {
            if (r + 1 < anzahl)
                matrix.resize(g.BlockNutzlast, 0);
            bids.push_back(PstBlockSchreiber::Block(knotenBau.Ziel(), matrix, false));
            geschrieben += matrix.size();
            matrix.clear();
        }
    }

    std::uint32_t hnidZeilen = 0;
    if (anzahl == 0) {
        hnidZeilen = 0;
    } else if (imHeap) {
        hnidZeilen = heap.Neu(matrix);
    } else {
        // A single block is referenced directly; several need a block tree over them. The subnode
        // has type kWert, so a later rewrite by PstLtpAenderung frees it rather than carrying it
        // over.
        const std::uint64_t bid = bids.size() == 1 ? bids.front() : PstBlockSchreiber::XBaum(knotenBau.Ziel(), bids, geschrieben);
        hnidZeilen = knotenBau.Unterknoten(bid, 0, PstKnotentyp::kWert);
    }

    // The index is keyed by row id, so its keys must ascend, while the matrix keeps the caller's
    // order. Rows with ids 7, 3 and 5 give the pairs 3/1, 5/2 and 7/0. The stable sort leaves
    // equal ids in row order.
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint8_t> saetze(index.size() * 8);
    for (std::size_t k = 0; k < index.size(); ++k) {
        Zerant::Schreibe<std::uint32_t>(saetze, 8 * k, index[k].first);
        Zerant::Schreibe<std::uint32_t>(saetze, 8 * k + 4, index[k].second);
    }
    const std::uint32_t hidIndex = heap.Baum(4, 4, saetze);

    std::vector<std::uint8_t> info(22 + 8 * tags.size(), 0);
    info[0] = 0x7C;
    info[1] = static_cast<std::uint8_t>(tags.size());
    for (int k = 0; k < 4; ++k)
        Zerant::Schreibe<std::uint16_t>(info, 2 + 2 * static_cast<std::size_t>(k), rgib[k]);
    Zerant::Schreibe<std::uint32_t>(info, 10, hidIndex);
    Zerant::Schreibe<std::uint32_t>(info, 14, hnidZeilen);
    std::size_t at = 22;
    for (std::uint32_t t : tags) {
        // The search cannot fail: Breite returns 1, 2, 4 or 8, so each tag has landed in exactly
        // one group of the layout. The descriptions go by tag, but offset and presence bit by
        // layout position.
        const Spalte& s = *std::find_if(layout.begin(), layout.end(), [&](const Spalte& x) { return x.tag == t; });
        Zerant::Schreibe<std::uint32_t>(info, at, t);
        Zerant::Schreibe<std::uint16_t>(info, at + 4, s.stelle);
        info[at + 6] = s.breite;
        info[at + 7] = s.bit;
        at += 8;
    }
    return heap.Neu(info);
}

}
