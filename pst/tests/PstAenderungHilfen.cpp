/*
 * Helpers that test whether edits to a PST file survive a crash at any write. An in-memory stream
 * counts the changing operations, stops at a chosen one and rebuilds what the disk could then
 * hold. Each such image goes through a full structure check, which walks both trees and compares
 * blocks, reference counts and allocation maps, and through a content digest that must equal the
 * state before or after the edit. The crash test first runs the edit unhindered to learn the
 * number of operations, then repeats it once for each stopping point.
 */
#include "PstAenderungHilfen.h"

#include "PstPeerHilfen.h"

#include "base/ByteOrder.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstGeometrie.h"
#include "pst/PstNdb.h"
#include "pst/PstPlatz.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>

namespace Zerant::Global::Office::PstTest {

// The limit is the number of operations let through: with 0 the first one already throws.
StoerStrom::StoerStrom(Bytes bytes, std::size_t grenze)
    : m_aktuell(std::move(bytes))
    , m_grenze(grenze)
{
}

void StoerStrom::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    // The offset is checked first so that the subtraction cannot wrap; adding offset and length
    // instead could overflow.
    if (offset > m_aktuell.size() || buffer.size() > m_aktuell.size() - offset)
        throw IOException("Lesen über das Dateiende hinaus.");
    std::copy_n(m_aktuell.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
}

// Must run before an operation changes anything, so that a refused one leaves no trace. The
// counter stays at the limit, so later operations on the stream fail too.
void StoerStrom::Zaehle()
{
    if (m_zahl == m_grenze)
        throw Absturz();
    ++m_zahl;
}

void StoerStrom::Wende(Bytes& bytes, const Vorgang& v)
{
    // For a change of length, Stelle holds the new length and Daten is not used.
    if (v.Laenge) {
        bytes.resize(v.Stelle);
        return;
    }
    // A write past the end grows the file first; a gap before it is filled with zeros.
    if (v.Stelle + v.Daten.size() > bytes.size())
        bytes.resize(v.Stelle + v.Daten.size());
    std::copy(v.Daten.begin(), v.Daten.end(), bytes.begin() + static_cast<std::ptrdiff_t>(v.Stelle));
}

// Saves the old length and the old bytes between the two positions, so it has to run before Wende.
// With 10 bytes in the file, a write over 8 to 12 saves bytes 8 and 9 and the length 10.
void StoerStrom::Merke(std::uint64_t stelle, std::uint64_t ende)
{
    Rueckgabe r { m_aktuell.size(), stelle, {} };
    if (stelle < m_aktuell.size())
        r.Alt.assign(m_aktuell.begin() + static_cast<std::ptrdiff_t>(stelle),
            m_aktuell.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(ende, m_aktuell.size())));
    m_rueckgaben.push_back(std::move(r));
}

void StoerStrom::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    Zaehle();
    Merke(offset, offset + data.size());
    Vorgang v { false, offset, Bytes(data.begin(), data.end()) };
    Wende(m_aktuell, v);
    // The log tells header writes (K) from other writes (W), length changes (L) and syncs (S), so
    // a test can compare their order.
    m_protokoll += offset == 0 && data.size() == PstAenderung::kKopfgroesse ? 'K' : 'W';
    m_letzter = std::move(v);
}

void StoerStrom::SetzeLaenge(std::uint64_t laenge)
{
    Zaehle();
    // Shortening loses the tail from the new length on, so that is what is saved; growing saves
    // the old length alone.
    Merke(laenge, m_aktuell.size());
    Vorgang v { true, laenge, {} };
    Wende(m_aktuell, v);
    m_protokoll += 'L';
    m_letzter = std::move(v);
}

void StoerStrom::Synchronisiere()
{
    // A crash may also come just before a sync: what was written since the
    // last one may then be on disk in part.
    Zaehle();
    // From here on everything written counts as durable, so there is nothing left to roll back or
    // to apply again.
    m_rueckgaben.clear();
    m_letzter.reset();
    m_protokoll += 'S';
}

// Builds the file as a crash could leave it: with every write done, with only the synced state, or
// with the synced state plus the last operation alone, as if the disk had reordered the writes.
Bytes StoerStrom::Abbild(Bild bild) const
{
    if (bild == Bild::Alles)
        return m_aktuell;
    Bytes out = m_aktuell;
    // Undone from newest to oldest, because each record describes the state just before its own
    // operation.
    for (auto r = m_rueckgaben.rbegin(); r != m_rueckgaben.rend(); ++r) {
        // If the operation cut the file, the room must be back before the old bytes are copied in;
        // the second resize drops what an operation appended.
        if (out.size() < r->AlteLaenge)
            out.resize(r->AlteLaenge);
        std::copy(r->Alt.begin(), r->Alt.end(), out.begin() + static_cast<std::ptrdiff_t>(r->Stelle));
        out.resize(r->AlteLaenge);
    }
    if (bild == Bild::NurLetzter && m_letzter)
        Wende(out, *m_letzter);
    return out;
}

Bytes LiesBytes(const std::filesystem::path& pfad)
{
    const std::string s = LiesDatei(pfad);
    return Bytes(s.begin(), s.end());
}

// Returns the file with its allocation maps marked invalid. Byte 248 lies inside both checksummed
// header ranges, 8 to 478 and 8 to 523, so both sums are computed again.
Bytes OhneKarten(Bytes datei)
{
    datei.at(248) = 0;
    const std::span<std::uint8_t> kopf(datei.data(), 564);
    Schreibe<std::uint32_t>(kopf, 4, MsgNamen::Crc(std::span<const std::uint8_t>(kopf).subspan(8, 471)));
    Schreibe<std::uint32_t>(kopf, 524, MsgNamen::Crc(std::span<const std::uint8_t>(kopf).subspan(8, 516)));
    return datei;
}

namespace {

std::string Daten(const PstNdb& ndb, std::uint64_t bid)
{
    std::string out;
    // The mark after each block makes block boundaries count: "ab", "c" and "a", "bc" give
    // different texts.
    for (const auto& b : ndb.Daten(bid))
        out.append(b.begin(), b.end()).push_back('\x01');
    return out;
}

// Writes out the subnode tree as nested brackets. Block id 0 means no subnodes, and the depth
// limit ends the recursion after five levels.
std::string Unter(const PstNdb& ndb, std::uint64_t bid, int tiefe)
{
    if (bid == 0 || tiefe > 4)
        return {};
    const PstUnterknoten unter = ndb.Unterknoten(bid);
    // Sorted by NID so that equal content gives equal text whatever order the reader returns.
    std::map<std::uint32_t, NbtEintrag> sortiert(unter.begin(), unter.end());
    std::string out;
    for (const auto& [nid, e] : sortiert)
        out += fmt::format("[{:X}:", nid) + Daten(ndb, e.BidDaten) + Unter(ndb, e.BidUnter, tiefe + 1) + "]";
    return out;
}

// A stretch of the file taken by a page or block. PruefeDatei uses the collected stretches both to
// find overlaps and to work out the expected allocation maps.
struct Belegung {
    std::uint64_t Stelle;
    std::uint64_t Laenge;
    std::string Was;
};

struct BbtEintrag {
    std::uint64_t Stelle;
    std::uint16_t Cb;
    std::uint16_t Ref;
};

// Walks one tree as stored: page trailers, levels, key order and bounds,
// every page once.
void Geh(const PstNdb& ndb, const PstGeometrie& g, std::uint64_t ib, PstBaumArt art, int ebene, std::uint64_t unten,
    std::uint64_t oben, std::set<std::uint64_t>& gesehen, std::vector<Belegung>& belegt,
    const std::function<void(std::span<const std::uint8_t>)>& blatt)
{
    // Stopping here also ends the walk if the page links form a loop.
    if (!gesehen.insert(ib).second) {
        ADD_FAILURE() << "Seite " << ib << " zweimal im Baum";
        return;
    }
    belegt.push_back({ ib, g.Seitengroesse, fmt::format("Seite {}", ib) });
    const auto seite = ndb.BaumSeite(ib, art);
    const std::span<const std::uint8_t> s(*seite);
    const std::uint64_t bid = Lies<std::uint64_t>(s, g.Anhangstelle + 8);
    EXPECT_EQ(Lies<std::uint32_t>(s, g.Anhangstelle + 4), MsgNamen::Crc(s.first(g.Anhangstelle))) << "CRC Seite " << ib;
    EXPECT_EQ(Lies<std::uint16_t>(s, g.Anhangstelle + 2), PstGeometrie::Signatur(ib, bid)) << "Signatur Seite " << ib;
    const SeitenAufbau a = g.Aufbau(s);
    // The root is passed -1 because its level is not known beforehand; below it each child must be
    // exactly one level lower.
    if (ebene >= 0) {
        EXPECT_EQ(static_cast<int>(a.Ebene), ebene) << "Ebene Seite " << ib;
    }
    std::uint64_t vorher = 0;
    for (std::uint32_t i = 0; i < a.Eintraege; ++i) {
        const auto e = s.subspan(static_cast<std::size_t>(i) * a.Eintragsgroesse, a.Eintragsgroesse);
        std::uint64_t key = Lies<std::uint64_t>(e, 0);
        // Node keys use the low 32 bits; in block ids the lowest bit is not part of the key.
        key = art == PstBaumArt::Knoten ? (key & 0xFFFFFFFF) : (key & ~std::uint64_t { 1 });
        // Keys must grow strictly, so duplicates fail too. The first entry is exempt, as nothing
        // precedes it.
        EXPECT_TRUE(i == 0 || key > vorher) << "Ordnung Seite " << ib;
        EXPECT_TRUE(key >= unten && key < oben) << "Schlüssel außerhalb Seite " << ib;
        vorher = key;
        if (a.Ebene == 0) {
            blatt(e);
            continue;
        }
        // A child may hold keys from its own entry's key up to, but not including, the next one;
        // the last child inherits the parent's upper bound.
        std::uint64_t naechster = oben;
        if (i + 1 < a.Eintraege)
            naechster = Lies<std::uint64_t>(s, static_cast<std::size_t>(i + 1) * a.Eintragsgroesse);
        const std::uint64_t kind = Lies<std::uint64_t>(e, 16);
        const auto kindSeite = ndb.BaumSeite(kind, art);
        EXPECT_EQ(Lies<std::uint64_t>(*kindSeite, g.Anhangstelle + 8), Lies<std::uint64_t>(e, 8)) << "Kind-BID " << kind;
        Geh(ndb, g, kind, art, static_cast<int>(a.Ebene) - 1, key, naechster, gesehen, belegt, blatt);
    }
}

}

// Reduces a file to one hash per node over its parent, data and subnodes. Block ids and file
// positions stay out of the hash, so data that merely moved counts as unchanged.
Inhalt LiesInhalt(const Bytes& datei)
{
    auto strom = std::make_shared<PstSpeicherStrom>(datei);
    auto a = PstAenderung::Oeffne(strom);
    const PstNdb& ndb = a->Lesen();
    Inhalt out;
    for (const NbtEintrag& e : a->AlleKnoten()) {
        const std::string s = fmt::format("{:X}|", e.NidEltern) + Daten(ndb, e.BidDaten) + "|" + Unter(ndb, e.BidUnter, 0);
        out[e.Nid] = std::to_string(std::hash<std::string> {}(s));
    }
    return out;
}

// Checks the whole structure, then lets PstAenderung take the file over and compares its maps with
// the space really used. Returns the bytes after that, or nothing if opening or taking over
// throws. The flag echt adds the checks of header checksums and block trailers.
Bytes PruefeDatei(const Bytes& datei, bool echt)
{
    auto strom = std::make_shared<PstSpeicherStrom>(datei);
    std::unique_ptr<PstAenderung> a;
    try {
        a = PstAenderung::Oeffne(strom);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Öffnen: " << e.what();
        return {};
    }
    const PstGeometrie& g = a->Geometrie();
    const std::span<const std::uint8_t> kopf(datei.data(), 564);
    if (echt) {
        EXPECT_EQ(Lies<std::uint32_t>(kopf, 4), MsgNamen::Crc(kopf.subspan(8, 471))) << "dwCRCPartial";
        EXPECT_EQ(Lies<std::uint32_t>(kopf, 524), MsgNamen::Crc(kopf.subspan(8, 516))) << "dwCRCFull";
    }

    const PstNdb& ndb = a->Lesen();
    // Compared before Uebernimm, since opening and reading alone must leave every byte as it was.
    EXPECT_EQ(strom->Bytes(), datei) << "Lesen hat geschrieben";
    std::vector<Belegung> belegt;
    std::map<std::uint64_t, BbtEintrag> bbt;
    std::vector<NbtEintrag> knoten;
    std::set<std::uint64_t> gesehen;
    constexpr std::uint64_t kOben = ~std::uint64_t { 0 };
    Geh(ndb, g, ndb.NbtWurzel(), PstBaumArt::Knoten, -1, 0, kOben, gesehen, belegt, [&](std::span<const std::uint8_t> e) {
        knoten.push_back({ Lies<std::uint32_t>(e, 0), Lies<std::uint64_t>(e, 8), Lies<std::uint64_t>(e, 16),
            Lies<std::uint32_t>(e, 24) });
    });
    Geh(ndb, g, ndb.BbtWurzel(), PstBaumArt::Block, -1, 0, kOben, gesehen, belegt, [&](std::span<const std::uint8_t> e) {
        bbt[Lies<std::uint64_t>(e, 0) & ~std::uint64_t { 1 }]
            = { Lies<std::uint64_t>(e, 8), Lies<std::uint16_t>(e, 16), Lies<std::uint16_t>(e, g.RefStelle) };
    });
    for (const auto& [bid, e] : bbt) {
        const std::uint64_t platz = g.Platz(e.Cb);
        belegt.push_back({ e.Stelle, platz, fmt::format("Block {:X}", bid) });
        // Skipping the block here keeps the view built below inside the file.
        if (e.Stelle + platz > datei.size()) {
            ADD_FAILURE() << fmt::format("Block {:X} hinter dem Dateiende", bid);
            continue;
        }
        if (!echt)
            continue;
        const std::span<const std::uint8_t> b(datei.data() + e.Stelle, platz);
        // The trailer sits at the end of the rounded room, not right behind the data. The checksum
        // covers the Cb data bytes only, without the padding.
        const auto anhang = b.subspan(platz - g.Blockanhang);
        EXPECT_EQ(Lies<std::uint16_t>(anhang, 0), e.Cb) << fmt::format("cb im Anhang von Block {:X}", bid);
        EXPECT_EQ(Lies<std::uint16_t>(anhang, 2), PstGeometrie::Signatur(e.Stelle, bid))
            << fmt::format("Signatur von Block {:X}", bid);
        EXPECT_EQ(Lies<std::uint32_t>(anhang, 4), MsgNamen::Crc(b.first(e.Cb))) << fmt::format("CRC von Block {:X}", bid);
        EXPECT_EQ(Lies<std::uint64_t>(anhang, 8) & ~std::uint64_t { 1 }, bid) << fmt::format("BID im Anhang von {:X}", bid);
    }

    // References: node to block and internal block to child, each block once.
    std::map<std::uint64_t, int> refs;
    std::set<std::uint64_t> innere;
    std::function<void(std::uint64_t)> verweis = [&](std::uint64_t bid) {
        if (bid == 0)
            return;
        const std::uint64_t key = bid & ~std::uint64_t { 1 };
        if (!bbt.count(key)) {
            ADD_FAILURE() << fmt::format("Block {:X} fehlt im Blockbaum", key);
            return;
        }
        // Every reference counts, but an internal block, marked by bit 1, passes its children on
        // only the first time. Two nodes sharing one such block give it 2 and each child listed
        // once 1.
        ++refs[key];
        if ((bid & 2) != 0 && innere.insert(key).second)
            for (const std::uint64_t kind : PstAenderung::Kinder(a->Roh(key)))
                verweis(kind);
    };
    for (const NbtEintrag& k : knoten) {
        verweis(k.BidDaten);
        verweis(k.BidUnter);
        // Every node reads back through the reader.
        EXPECT_NO_THROW(ndb.Daten(k.BidDaten)) << fmt::format("Knoten {:X}", k.Nid);
        EXPECT_NO_THROW(ndb.Unterknoten(k.BidUnter)) << fmt::format("Knoten {:X}", k.Nid);
    }
    // The stored count has to be at least one above the references found: two references need 3.
    // Blocks with a single reference are not checked, and higher counts pass.
    for (const auto& [bid, n] : refs)
        if (n >= 2) {
            EXPECT_GE(bbt[bid].Ref, n + 1) << fmt::format("Referenzen von Block {:X}", bid);
        }

    // Once sorted by start, comparing neighbours is enough to rule out any overlap.
    std::sort(belegt.begin(), belegt.end(), [](const Belegung& x, const Belegung& y) { return x.Stelle < y.Stelle; });
    for (std::size_t i = 0; i + 1 < belegt.size(); ++i) {
        EXPECT_LE(belegt[i].Stelle + belegt[i].Laenge, belegt[i + 1].Stelle)
            << belegt[i].Was << " überlappt " << belegt[i + 1].Was;
    }

    try {
        a->Uebernimm();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Übernehmen: " << e.what();
        return {};
    }
    const Bytes nach = strom->Bytes();
    // After taking over, the header must mark the maps valid with 2 and state the exact file
    // length.
    const std::uint64_t eof = Lies<std::uint64_t>(nach, 184);
    EXPECT_EQ(nach[248], 2);
    EXPECT_EQ(nach.size(), eof);
    const auto ondisk = PstPlatz::Lies(g, *strom, eof);
    EXPECT_TRUE(ondisk) << "Karten nach dem Übernehmen ungültig";
    const PstPlatz& platz = a->Platz();
    std::vector<Bytes> soll;
    // The expected maps start with only the map pages taken; every page and block found in the
    // trees is then added.
    for (std::size_t i = 0; i < platz.Bereiche(); ++i)
        soll.push_back(PstKarten::NeueAMap(g, i));
    for (const Belegung& b : belegt) {
        // For a position before the first range the subtraction wraps, so the next line tests that
        // case before it looks at r.
        const std::uint64_t r = (b.Stelle - g.ErsterBereich) / g.Bereichsgroesse;
        if (b.Stelle < g.ErsterBereich || r >= soll.size()) {
            ADD_FAILURE() << b.Was << " außerhalb der Bereiche";
            continue;
        }
        const std::uint64_t rel = b.Stelle - g.Anfang(r);
        // The first pages of a range belong to its maps: with two 512-byte map pages, data may
        // start at 1024.
        EXPECT_GE(rel, static_cast<std::uint64_t>(g.Kartenseiten(r)) * g.Seitengroesse) << b.Was << " auf einer Kartenseite";
        PstKarten::Markiere(g, soll[r], rel, b.Laenge, true);
    }
    for (std::size_t i = 0; i < soll.size(); ++i) {
        std::size_t zuviel = 0, zuwenig = 0;
        for (std::size_t b = 0; b < soll[i].size() * 8; ++b) {
            // The top bit of a byte stands for its first unit, the same order that Markiere uses.
            const bool ist = (platz.Karte(i)[b / 8] & (0x80 >> (b % 8))) != 0;
            const bool muss = (soll[i][b / 8] & (0x80 >> (b % 8))) != 0;
            zuviel += ist && !muss;
            zuwenig += muss && !ist;
        }
        EXPECT_EQ(zuwenig, 0u) << "Bereich " << i << ": belegte Einheiten als frei markiert";
        EXPECT_EQ(zuviel, 0u) << "Bereich " << i << ": freie Einheiten als belegt markiert";
        if (ondisk && i < ondisk->Bereiche()) {
            EXPECT_TRUE(ondisk->Karte(i) == soll[i]) << "Karte auf der Platte, Bereich " << i;
        }
    }
    return nach;
}

// Lets the libpff tools read the file. No value means they are not installed, an empty text that
// they had no complaint, and other text is what they reported.
std::optional<std::string> PeerFehler(const Bytes& datei)
{
    if (!HatProgramm("pffinfo") || !HatProgramm("pffexport"))
        return std::nullopt;
    TempDir tmp("zerant-pst-peer");
    const std::filesystem::path pfad = tmp.Pfad() / "datei.pst";
    ErsetzeAtomar(pfad, datei);
    std::string fehler;
    for (const std::string& befehl : { fmt::format("pffinfo {} >/dev/null", Quote(pfad)),
             fmt::format("cd {} && pffexport -q -t aus {} >/dev/null", Quote(tmp.Pfad()), Quote(pfad)) }) {
        const std::filesystem::path err = tmp.Pfad() / "err.txt";
        const int rc = std::system(fmt::format("{} 2>{}", befehl, Quote(err)).c_str());
        std::string text = LiesDatei(err);
        std::string klein = text;
        std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
        // Complaints on the error output count even when the exit code is 0.
        if (rc != 0 || klein.find("error") != std::string::npos || klein.find("warning") != std::string::npos)
            fehler += fmt::format("{} (rc {}): {}\n", befehl.substr(0, 9), rc, text);
    }
    return fehler;
}

// Overwrites the stored reference count of one block directly in the bytes. The id must match the
// stored key exactly, lowest bit included, and an unknown block throws.
void SetzeRef(Bytes& datei, std::uint64_t bid, std::uint16_t cRef)
{
    auto strom = std::make_shared<PstSpeicherStrom>(datei);
    auto ndb = PstNdb::Oeffne(strom, PstStromBesitz::Geliehen);
    const PstGeometrie& g = ndb->Variante() == 2 ? PstGeometrie::Gross4K : PstGeometrie::Normal;
    std::function<bool(std::uint64_t)> suche = [&](std::uint64_t ib) {
        const auto seite = ndb->BaumSeite(ib, PstBaumArt::Block);
        const SeitenAufbau a = g.Aufbau(*seite);
        for (std::uint32_t i = 0; i < a.Eintraege; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * a.Eintragsgroesse;
            if (a.Ebene > 0) {
                const std::uint64_t naechster = i + 1 < a.Eintraege
                    ? Lies<std::uint64_t>(*seite, at + a.Eintragsgroesse) : ~std::uint64_t { 0 };
                // Keys are sorted, so the first entry whose successor lies above the id leads to
                // the only page that can hold it; the last entry takes all the rest.
                if (bid < naechster)
                    return suche(Lies<std::uint64_t>(*seite, at + 16));
            } else if (Lies<std::uint64_t>(*seite, at) == bid) {
                const std::span<std::uint8_t> s(datei.data() + ib, g.Seitengroesse);
                Schreibe<std::uint16_t>(s, at + g.RefStelle, cRef);
                // The count lies under the page checksum, so the trailer is written anew after it,
                // with signature and BID carried over.
                g.Anhang(s, 0x80, Lies<std::uint16_t>(s, g.Anhangstelle + 2), Lies<std::uint64_t>(s, g.Anhangstelle + 8));
                return true;
            }
        }
        return false;
    };
    if (!suche(ndb->BbtWurzel()))
        throw std::runtime_error("Block nicht gefunden");
}

// Opening happens inside the run, so writes made while opening are crash points as well.
void Absturztest(
    const Bytes& vorher, const std::function<void(PstAenderung&)>& operation, bool echt, bool aendert)
{
    StromAbsturztest(
        vorher,
        [&](std::shared_ptr<PstStrom> strom) {
            auto a = PstAenderung::Oeffne(std::move(strom));
            operation(*a);
        },
        echt, aendert);
}

// Calls the run once unhindered and then once per stopping point, each time on a fresh stream over
// the same bytes, so it must be repeatable and carry no state over.
void StromAbsturztest(
    const Bytes& vorher, const std::function<void(std::shared_ptr<PstStrom>)>& lauf, bool echt, bool aendert)
{
    const Inhalt alt = LiesInhalt(vorher);
    StoerStrom probe(vorher);
    // The empty deleter is needed because the stream lives on the stack; the run must not use the
    // pointer after it returns.
    lauf(std::shared_ptr<PstStrom>(&probe, [](PstStrom*) {}));
    const std::size_t n = probe.Vorgaenge();
    const Inhalt neu = LiesInhalt(probe.Abbild(StoerStrom::Bild::Alles));
    if (aendert) {
        EXPECT_NE(alt, neu) << "die Operation ändert nichts";
    }
    const auto peerVorher = echt ? PeerFehler(vorher) : std::nullopt;
    // The outside tools judge the images only if they accept the starting file; otherwise their
    // complaints would say nothing about the edit.
    const bool mitPeers = peerVorher && peerVorher->empty();
    std::set<std::size_t> gesehen;
    // With k equal to n nothing is stopped, so the completed edit is checked too: three operations
    // give four runs.
    for (std::size_t k = 0; k <= n; ++k) {
        StoerStrom s(vorher, k);
        // Only the staged crash is caught; any other exception from the run ends the test.
        try {
            lauf(std::shared_ptr<PstStrom>(&s, [](PstStrom*) {}));
        } catch (const Absturz&) {
        }
        for (const auto bild : { StoerStrom::Bild::Alles, StoerStrom::Bild::Gesichert, StoerStrom::Bild::NurLetzter }) {
            const Bytes image = s.Abbild(bild);
            const std::size_t h = std::hash<std::string_view> {}(
                std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
            // Many stopping points leave identical bytes, such as the synced state between two
            // syncs, and the checks are costly, so each image is examined once.
            if (!gesehen.insert(h).second)
                continue;
            SCOPED_TRACE(fmt::format("Abbruch bei Schreibvorgang {} von {}, Bild {}", k, n, static_cast<int>(bild)));
            PruefeDatei(image, echt);
            Inhalt inhalt;
            try {
                inhalt = LiesInhalt(image);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "Inhalt: " << e.what();
                continue;
            }
            // An edit must be all or nothing: a mixture of old and new nodes fails here even if
            // the structure is sound.
            EXPECT_TRUE(inhalt == alt || inhalt == neu) << "weder der alte noch der neue Inhalt";
            if (mitPeers) {
                EXPECT_EQ(PeerFehler(image).value_or(""), "");
            }
            // One broken image usually brings many more, so the first failure ends the test; a
            // failure recorded earlier in the same test does so as well.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

}
