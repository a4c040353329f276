/*
 * Decides whether a stored message can be carried over as its raw blocks, and if so returns them
 * with what the caller needs besides. PstRohKopie::Lies first copies the node tree, then reads
 * properties, recipients and attachments through that copy and the nodes kept beside it. A
 * property that would not survive being read and written again ends the attempt with nullopt, as
 * does a table or attachment that fails its check. The result carries the named properties, the
 * values of the contents columns and the positions of flags, size and flag status within the
 * blocks. The lookups by nid depend on the subnodes being sorted while they are copied.
 */
#include "pst/PstRohKopie.h"

#include "base/ByteOrder.h"
#include "base/DateTime.h"
#include "pst/MsgNamen.h"
#include "pst/PstDatei.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstNachrichtBau.h"
#include "pst/PstRohWert.h"
#include "pst/PstSchreiber.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>

namespace Zerant::Global::Office {

namespace {

// Row id and row version are bookkeeping of a table: the cell checks pass over them and the
// attachment columns may include them, but a property context holding one is refused.
constexpr std::uint32_t kZeilenSpalten[] = { MapiTag(MapiId::kZeilenKennung, MapiTyp::kInt32),
    MapiTag(MapiId::kZeilenVersion, MapiTyp::kInt32) };

// UTF-16 that decoding to UTF-8 and encoding again gives back byte for byte:
// whole units, no NUL (stripped at the end), no lone surrogate (replaced).
bool TextBleibt(std::span<const std::uint8_t> b)
{
    // An odd byte count leaves half a unit at the end, which could not come back.
    if (b.size() % 2 != 0)
        return false;
    // Most text has neither NUL nor surrogates: four units at a time, a lane
    // found zero in the units or in their surrogate bits ends the fast pass.
    constexpr std::uint64_t kEins = 0x0001000100010001;
    // A zero lane borrows: 0x0000 - 1 gives 0xFFFF, and with ~x the top bit stays set. For 0x0041
    // the result is 0x0040 & 0xFFBE, top bit clear. A borrow can also mark the lane above a zero
    // one, which does no harm, since the answer is just whether there is a zero at all.
    constexpr std::uint64_t kHoch = 0x8000800080008000;
    auto nullSpur = [](std::uint64_t x) { return ((x - kEins) & ~x & kHoch) != 0; };
    bool auffaellig = false;
    std::size_t i = 0;
    for (; i + 8 <= b.size() && !auffaellig; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, b.data() + i, 8);
        // The units are stored little-endian, so a big-endian machine must swap before the lanes
        // hold their values.
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap64(x);
        // The mask keeps a unit's top five bits, and the XOR turns 0xD800 to 0xDFFF into zero:
        // 0xDC00 becomes 0xD800, then 0. So the same zero test finds surrogates.
        auffaellig = nullSpur(x) || nullSpur((x & 0xF800F800F800F800) ^ 0xD800D800D800D800);
    }
    // The up to three units left over, unless the fast pass has already found something.
    for (; i < b.size() && !auffaellig; i += 2) {
        const unsigned u = b[i] | (b[i + 1] << 8);
        auffaellig = u == 0 || (u & 0xF800) == 0xD800;
    }
    if (!auffaellig)
        return true;
    // The fast pass stops at surrogates even when they are properly paired, so the text is judged
    // again from its start: D83D DE00 passes, DE00 alone does not.
    for (std::size_t i = 0; i < b.size(); i += 2) {
        const auto u = static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
        if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF))
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs two more bytes after its own: in four bytes with i = 2, i + 3
            // is 5 and the pair is cut off.
            if (i + 3 >= b.size())
                return false;
            const auto v = static_cast<std::uint16_t>(b[i + 2] | (b[i + 3] << 8));
            if (v < 0xDC00 || v > 0xDFFF)
                return false;
            // Steps over the low half, which the next round would otherwise take for a lone
            // surrogate.
            i += 2;
        }
    }
    return true;
}

// A value as stored (four bytes for the inline types) that the usual path
// reads and writes again unchanged; the types it converts or drops do not.
bool WertBleibt(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> b)
{
    switch (type) {
    case MapiTyp::kInt32:
    case MapiTyp::kFehler:
    case MapiTyp::kSingle:
        return b.size() == 4;
    case MapiTyp::kInt16:
        // The value fills the low two bytes and the rest must be zero. Negative values are refused
        // too: 0x7FFF passes, 0x8000 does not.
        return b.size() == 4 && b[1] < 0x80 && b[2] == 0 && b[3] == 0;
    case MapiTyp::kBoolean:
        // Just 0 and 1 pass; another nonzero byte would also mean true but would not keep its
        // bits.
        return b.size() == 4 && b[0] <= 1 && b[1] == 0 && b[2] == 0 && b[3] == 0;
    case MapiTyp::kDouble:
    case MapiTyp::kWaehrung:
    case MapiTyp::kAppZeit:
    case MapiTyp::kInt64:
        return b.size() == 8;
    case MapiTyp::kZeit: {
        if (b.size() != 8)
            return false;
        const auto t = Lies<std::int64_t>(b, 0);
        // The upper bound keeps the time within DateTime once the distance between the two epochs
        // is added; zero and negative times are refused.
        return t > 0 && t <= DateTime::MaxTicks - DateTime::FileTimeEpochTicks;
    }
    case MapiTyp::kBinaer:
        return true;
    case MapiTyp::kGuid:
        return b.size() == 16;
    case MapiTyp::kUnicode:
        // The reader drops two characters from a subject that begins with
        // U+0001, and the writer puts U+0001 U+0001 before any other.
        if (id == MapiId::kSubject && !b.empty()) {
            static constexpr std::uint8_t kMarke[] = { 0x01, 0x00, 0x01, 0x00 };
            // A subject passes when it already starts with the two marks and has text after them;
            // four bytes of marks alone do not. An empty subject skips this test and passes below.
            return b.size() > 4 && std::equal(std::begin(kMarke), std::end(kMarke), b.begin()) && TextBleibt(b.subspan(4));
        }
        return TextBleibt(b);
    // A type not listed above counts as changed, which at worst costs the raw copy, not the data.
    default:
        return false;
    }
}

// Where a record's four value bytes lie among the node's blocks.
HeapOrt OrtIn(const PstKnoten& knoten, std::span<const std::uint8_t> wert)
{
    // The search compares addresses, so wert must be a view into this node's blocks, not a copy of
    // the bytes. Index and offset hold for the raw copy as well, as it has the same blocks in the
    // same order. A length of 0 means not found.
    const auto& bloecke = knoten.Bloecke();
    for (std::size_t i = 0; i < bloecke.size(); ++i) {
        const std::uint8_t* anfang = bloecke[i].data();
        if (wert.data() >= anfang && wert.data() + wert.size() <= anfang + bloecke[i].size())
            return HeapOrt { static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(wert.data() - anfang),
                static_cast<std::uint32_t>(wert.size()) };
    }
    return HeapOrt { 0, 0, 0 };
}

// The node's blocks and subnodes; the nodes read for the first level are
// kept in kinder, so the checks below read no block twice.
std::optional<PstRohKnoten> Kopie(
    const PstKnoten& knoten, int tiefe, std::vector<std::shared_ptr<const PstKnoten>>* kinder = nullptr)
{
    // A tree nested too deeply gives up the whole copy, since the nullopt is passed up through
    // each level.
    if (tiefe > PstRohKopie::kHoechsteTiefe)
        return std::nullopt;
    PstRohKnoten out;
    out.Nid = knoten.Nid();
    out.Bloecke = knoten.Bloecke();
    std::vector<NbtEintrag> unter;
    for (const auto& [nid, eintrag] : knoten.Unter())
        unter.push_back(eintrag);
    // Wert and the lookup in Lies search these subnodes by bisection and need them in ascending
    // nid order.
    std::sort(unter.begin(), unter.end(), [](const NbtEintrag& a, const NbtEintrag& b) { return a.Nid < b.Nid; });
    out.Unter.reserve(unter.size());
    for (const NbtEintrag& e : unter) {
        auto kind = std::make_shared<const PstKnoten>(knoten.Ndb(), e);
        auto kopie = Kopie(*kind, tiefe + 1);
        if (!kopie)
            return std::nullopt;
        kopie->Nid = e.Nid;
        out.Unter.push_back(std::move(*kopie));
        // Filled in the same order as out.Unter, so one index serves both lists. The recursive
        // call passes no list, which keeps deeper nodes out of it.
        if (kinder)
            kinder->push_back(std::move(kind));
    }
    return out;
}

// Whether no numbered subnode nid occurs twice anywhere below the message
// (files of older writers numbered each attachment's subnodes from the
// start): readers that gather all of a message's subnodes into one list
// would find the wrong one, so such a message is written the usual way.
bool NidsEinmal(const PstRohKnoten& knoten, std::set<std::uint32_t>& gesehen)
{
    // The low five bits of a nid are its type, the rest its index. Subnodes below the first free
    // index, such as the recipient table, have fixed numbers and may recur in embedded messages.
    for (const PstRohKnoten& u : knoten.Unter)
        if ((u.Nid >> 5) >= PstKnotenBau::kErsterIndex && !gesehen.insert(u.Nid).second)
            return false;
    // The set is shared by the whole descent, so a number used under two different attachments is
    // found as well.
    return std::all_of(knoten.Unter.begin(), knoten.Unter.end(), [&](const PstRohKnoten& u) { return NidsEinmal(u, gesehen); });
}

// A value's bytes: a view into the heap, or the copied subnode's data (read
// once, for the copy); nullopt for a subnode the node does not have.
std::optional<std::span<const std::uint8_t>> Wert(
    const PstHeap& heap, const PstRohKnoten& kopie, std::uint32_t hnid, std::vector<std::uint8_t>& puffer)
{
    // Low five bits of zero mark a heap id, others a subnode: 0x20 lies in the heap, 0x8025 has
    // type 5 and names a subnode.
    if ((hnid & 0x1F) == 0)
        return heap.Hole(hnid);
    const auto it = std::lower_bound(kopie.Unter.begin(), kopie.Unter.end(), hnid,
        [](const PstRohKnoten& k, std::uint32_t nid) { return k.Nid < nid; });
    if (it == kopie.Unter.end() || it->Nid != hnid)
        return std::nullopt;
    // A single block is returned as a view into the copy. Several are joined in puffer, and that
    // view lasts until the next call that refills it.
    if (it->Bloecke.size() == 1)
        return std::span<const std::uint8_t>(it->Bloecke.front());
    puffer.clear();
    for (const auto& b : it->Bloecke)
        puffer.insert(puffer.end(), b.begin(), b.end());
    return std::span<const std::uint8_t>(puffer);
}

// The records of a property context (read as kopie), each with its value as
// stored; false when one would not come back unchanged.
template <typename F>
bool JedeEigenschaft(const PstKnoten& knoten, const PstRohKnoten& kopie, F f)
{
    const PstHeap heap(knoten);
    if (heap.ClientSignatur() != PstHeapSignatur::kEigenschaften)
        return false;
    // Reused from record to record, so f must copy a value it wants to keep.
    std::vector<std::uint8_t> puffer;
    for (const BthSatz& satz : heap.Baum(heap.Wurzel())) {
        // The key is the two-byte property id; the data are two bytes of type and four of value or
        // reference.
        if (satz.Schluessel.size() != 2 || satz.Daten.size() != 6)
            return false;
        const auto id = Lies<std::uint16_t>(satz.Schluessel, 0);
        const auto type = Lies<std::uint16_t>(satz.Daten, 0);
        const std::span<const std::uint8_t> zelle = satz.Daten.subspan(2, 4);
        std::span<const std::uint8_t> wert = zelle;
        if (!PstLtp::Inline(type)) {
            const auto w = Wert(heap, kopie, Lies<std::uint32_t>(zelle, 0), puffer);
            if (!w)
                return false;
            wert = *w;
        }
        if (id == MapiId::kZeilenKennung || id == MapiId::kZeilenVersion || !WertBleibt(id, type, wert))
            return false;
        // f may already have run for earlier records when false is returned, so the caller must
        // then discard what it gathered.
        if (!f(id, type, zelle, wert))
            return false;
    }
    return true;
}

// Anders is final, while Unbekannt merely says that the quick look could not decide.
enum class Befund { Bleibt, Anders, Unbekannt };

// TabelleBleibt for the common table, its rows and values in the heap, read
// in place; Unbekannt for any other, which the general reader takes.
Befund TabelleImHeap(const PstKnoten& knoten, std::vector<std::uint32_t>& kennungen)
{
    const PstHeap heap(knoten);
    const auto info = PstLtp::TcInfo(heap);
    // The cells of one byte end where the bitmap starts, and the end of the bitmap is the size of
    // a row.
    const std::size_t bitmapStart = Lies<std::uint16_t>(info, 6);
    const std::size_t zeilenGroesse = Lies<std::uint16_t>(info, 8);
    const auto hidRowIndex = Lies<std::uint32_t>(info, 10);
    const auto hnidRows = Lies<std::uint32_t>(info, 14);
    // Without rows there is nothing to read here, and a row size of zero would divide by zero
    // below.
    if (hnidRows == 0 || zeilenGroesse == 0)
        return Befund::Unbekannt;
    if ((hnidRows & 0x1F) != 0)
        return Befund::Unbekannt;
    const std::span<const std::uint8_t> matrix = heap.Hole(hnidRows);
    for (const BthSatz& satz : heap.Baum(hidRowIndex)) {
        if (satz.Schluessel.size() != 4 || (satz.Daten.size() != 2 && satz.Daten.size() != 4))
            return Befund::Unbekannt;
        const std::size_t index = satz.Daten.size() == 2 ? Lies<std::uint16_t>(satz.Daten, 0) : Lies<std::uint32_t>(satz.Daten, 0);
        // Counts whole rows: 100 bytes at 40 a row hold two, so index 2 is out of range.
        if (matrix.size() / zeilenGroesse < index + 1)
            return Befund::Unbekannt;
        const auto zeile = matrix.subspan(index * zeilenGroesse, zeilenGroesse);
        for (std::size_t c = 0; c < info[1]; ++c) {
            // Each column is described by eight bytes: tag, offset in the row, width and number of
            // its bit in the bitmap.
            const auto d = info.subspan(22 + 8 * c, 8);
            const std::uint32_t tag = Lies<std::uint32_t>(d, 0);
            const auto id = static_cast<std::uint16_t>(tag >> 16);
            const auto type = static_cast<std::uint16_t>(tag & 0xFFFF);
            const std::size_t ibData = Lies<std::uint16_t>(d, 4);
            const std::size_t cbData = d[6];
            const std::size_t bitByte = bitmapStart + d[7] / 8;
            if (std::find(std::begin(kZeilenSpalten), std::end(kZeilenSpalten), tag) != std::end(kZeilenSpalten))
                continue;
            // Bits count from the top of each byte: number 10 is mask 0x20 in the second byte. A
            // cell whose bit is clear does not exist, and its bytes in the row mean nothing.
            if (bitByte >= zeilenGroesse || !(zeile[bitByte] & (0x80 >> (d[7] % 8))))
                continue;
            if (ibData + cbData > zeilenGroesse)
                return Befund::Unbekannt;
            const auto zelle = zeile.subspan(ibData, cbData);
            std::array<std::uint8_t, 4> vier {};
            std::span<const std::uint8_t> wert;
            if (PstLtp::Inline(type)) {
                // Narrow cells are widened with zeros to the four bytes WertBleibt expects: a
                // Boolean 01 becomes 01 00 00 00.
                std::copy_n(zelle.begin(), std::min<std::size_t>(cbData, 4), vier.begin());
                wert = vier;
            } else if (PstLtp::Acht(type)) {
                wert = zelle;
            } else {
                if (cbData != 4)
                    return Befund::Unbekannt;
                const auto hnid = Lies<std::uint32_t>(zelle, 0);
                // The value lies in a subnode, which this path does not open.
                if ((hnid & 0x1F) != 0)
                    return Befund::Unbekannt;
                wert = heap.Hole(hnid);
            }
            // Named properties in a table are refused whatever their value; the general reader
            // would come to the same answer, so it is not asked.
            if (id >= 0x8000 || !WertBleibt(id, type, wert))
                return Befund::Anders;
        }
        kennungen.push_back(Lies<std::uint32_t>(satz.Schluessel, 0));
    }
    return Befund::Bleibt;
}

// A table whose cells all come back unchanged; its rows' ids.
std::optional<std::vector<std::uint32_t>> TabelleBleibt(const PstKnoten& knoten)
{
    {
        std::vector<std::uint32_t> kennungen;
        switch (TabelleImHeap(knoten, kennungen)) {
        case Befund::Bleibt:
            return kennungen;
        case Befund::Anders:
            return std::nullopt;
        case Befund::Unbekannt:
            break;
        }
    }
    // A fresh list, because the quick look may have added some rows before it gave up.
    std::vector<std::uint32_t> kennungen;
    for (const PstZeile& zeile : PstLtp::Tabelle(knoten, PstLtp::Werte::Roh)) {
        for (const MapiProperty& p : zeile.Zellen) {
            if (std::find(std::begin(kZeilenSpalten), std::end(kZeilenSpalten), p.Tag()) != std::end(kZeilenSpalten))
                continue;
            // A cell that does not arrive as raw bytes cannot be compared and counts as changed.
            const auto* roh = std::get_if<PstRohWert>(&p.Value);
            if (p.PropertyId >= 0x8000 || !roh || !roh->Daten || !WertBleibt(p.PropertyId, p.PropertyType, *roh->Daten))
                return std::nullopt;
        }
        kennungen.push_back(zeile.Kennung);
    }
    return kennungen;
}

// The columns a table has, from its TCINFO.
std::vector<std::uint32_t> Spalten(const PstKnoten& knoten)
{
    const PstHeap heap(knoten);
    const auto info = PstLtp::TcInfo(heap);
    std::vector<std::uint32_t> out;
    // Reads the descriptors, not the rows, so columns that no row fills are listed too.
    for (std::size_t k = 0; k < info[1]; ++k)
        out.push_back(Lies<std::uint32_t>(info, 22 + 8 * k));
    return out;
}

bool AnlageBleibt(const PstKnoten& anlage, const PstRohKnoten& kopie)
{
    // Both properties must be present in the attachment, or it is left to the usual path.
    bool groesse = false;
    bool position = false;
    const bool ok = JedeEigenschaft(anlage, kopie, [&](std::uint16_t id, std::uint16_t, auto, auto) {
        // Named properties are numbered anew; embedded messages and objects
        // are rebuilt.
        if (id >= 0x8000)
            return false;
        groesse |= id == MapiId::kAttachSize;
        position |= id == MapiId::kRenderingPosition;
        return true;
    });
    return ok && groesse && position;
}

}

std::optional<PstRohNachricht> PstRohKopie::Lies(const PstDatei& datei, std::uint32_t nid)
{
    const PstNdb& ndb = datei.Ndb();
    if (ndb.Variante() != 1)
        return std::nullopt;
    const auto knoten = datei.KnotenOderNull(nid);
    if (!knoten)
        return std::nullopt;

    // Owns the nodes to which kind hands out bare pointers, so it must outlive their use.
    std::vector<std::shared_ptr<const PstKnoten>> kinder;
    auto kopie = Kopie(*knoten, 0, &kinder);
    if (!kopie)
        return std::nullopt;
    if (std::set<std::uint32_t> nids; !NidsEinmal(*kopie, nids))
        return std::nullopt;
    // Sorted by nid like the copy's subnodes.
    auto kind = [&](std::uint32_t nid) -> std::pair<const PstKnoten*, const PstRohKnoten*> {
        const auto it = std::lower_bound(kopie->Unter.begin(), kopie->Unter.end(), nid,
            [](const PstRohKnoten& u, std::uint32_t n) { return u.Nid < n; });
        if (it == kopie->Unter.end() || it->Nid != nid)
            return { nullptr, nullptr };
        return { kinder[static_cast<std::size_t>(it - kopie->Unter.begin())].get(), &*it };
    };
    static const std::set<std::uint32_t> kInhalt(
        PstSchreiber::InhaltsSpalten().begin(), PstSchreiber::InhaltsSpalten().end());
    const MsgNamen& namen = datei.Namen();
    PstRohNachricht out;
    bool flags = false;
    bool groesse = false;
    bool klasse = false;
    const bool ok = JedeEigenschaft(*knoten, *kopie,
        [&](std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> zelle, std::span<const std::uint8_t> wert) {
            if (id >= 0x8000) {
                // The number of a named property has meaning only through this file's name table,
                // so the name goes along with it. One without a name or property set ends the
                // attempt.
                const NamedPropertyName* name = namen.NameOderNull(id);
                if (!name || name->PropertySet.IstLeer())
                    return false;
                out.Namen.emplace_back(id, *name);
            }
            if (id == MapiId::kMessageFlags || id == MapiId::kMessageSize || id == MapiId::kFlagStatus) {
                // The four bytes of the record are the value itself only for an inline type, and
                // the position is recorded on that footing.
                if (type != MapiTyp::kInt32)
                    return false;
                // Takes zelle, which lies in the node's own blocks; a value from elsewhere would
                // not be found there.
                const HeapOrt ort = OrtIn(*knoten, zelle);
                if (ort.Laenge != 4)
                    return false;
                if (id == MapiId::kMessageFlags) {
                    out.FlagsOrt = ort;
                    out.Flags = Zerant::Lies<std::int32_t>(zelle, 0);
                    flags = true;
                } else if (id == MapiId::kMessageSize) {
                    out.GroesseOrt = ort;
                    groesse = true;
                } else {
                    // Unlike flags and size, this one may be missing; its position then keeps its
                    // default.
                    out.KennzeichenOrt = ort;
                }
            }
            klasse |= id == MapiId::kMessageClass && type == MapiTyp::kUnicode;
            // The type is part of the tag, so the same id under another type is not taken. The
            // bytes are copied because the view ends with this call.
            if (kInhalt.contains(MapiTag(id, type)))
                out.Spalten.push_back(MapiProperty { id, type,
                    PstRohWert { std::make_shared<const std::vector<std::uint8_t>>(wert.begin(), wert.end()) },
                    std::nullopt });
            return true;
        });
    if (!ok || !flags || !groesse || !klasse)
        return std::nullopt;

    // Recipients and attachments: only what the usual path writes back alike.
    if (const auto* tabelle = kind(PstNid::kEmpfaenger).first; tabelle && !TabelleBleibt(*tabelle))
        return std::nullopt;
    if (const auto* tabelle = kind(PstNid::kAnlagen).first) {
        const auto& erlaubt = PstNachrichtBau::AnlagenSpalten();
        // Checked apart from the cells, as a foreign column that is empty in all rows would
        // otherwise go unnoticed.
        for (const std::uint32_t tag : Spalten(*tabelle))
            if (std::find(erlaubt.begin(), erlaubt.end(), tag) == erlaubt.end()
                && std::find(std::begin(kZeilenSpalten), std::end(kZeilenSpalten), tag) == std::end(kZeilenSpalten))
                return std::nullopt;
        const auto kennungen = TabelleBleibt(*tabelle);
        if (!kennungen)
            return std::nullopt;
        // A row's id is the nid of its attachment's subnode; a row without such a subnode refuses
        // the message.
        for (const std::uint32_t k : *kennungen) {
            const auto [anlage, anlageKopie] = kind(k);
            if (!anlage || !AnlageBleibt(*anlage, *anlageKopie))
                return std::nullopt;
        }
        out.HatAnlagen = !kennungen->empty();
    }
    // Moved last, since kind searches this copy up to here.
    out.Knoten = std::move(*kopie);
    return out;
}

}
