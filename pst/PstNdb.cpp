#include "pst/PstNdb.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstKnoten.h"
#include "pst/PstKodierung.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <array>
#include <limits>
#include <fmt/format.h>
#include <zlib.h>

namespace Zerant::Global::Office {

std::vector<std::uint8_t> PstNdb::Entpacke(std::vector<std::uint8_t> gepackt, std::uint32_t laenge, std::uint64_t bid)
{
    std::vector<std::uint8_t> out(laenge);
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw InvalidDataException(fmt::format("Block {:X} lässt sich nicht entpacken.", bid));
    z.next_in = gepackt.data();
    z.avail_in = static_cast<uInt>(gepackt.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    const std::string grund = z.msg ? z.msg : (rc == Z_STREAM_END || rc == Z_BUF_ERROR ? "zu kurz" : "zlib-Fehler");
    inflateEnd(&z);
    // Output beyond the stated size is ignored, so a full buffer is success.
    if (produced == laenge && rc != Z_DATA_ERROR && rc != Z_MEM_ERROR && rc != Z_NEED_DICT && rc != Z_STREAM_ERROR)
        return out;
    throw InvalidDataException(fmt::format("Block {:X} lässt sich nicht entpacken.", bid),
        std::make_exception_ptr(InvalidDataException(grund)));
}

// What a hostile tree may ask for, however often it names one block: the
// stored bytes of all its blocks together never exceed the file, and their
// inflated size never exceeds kHoechsteEntpackung times the file (a node of
// well-compressible data may be larger than its file, but not without bound).
class PstNdb::Budget {
public:
    Budget(const PstNdb& ndb, std::uint64_t wurzel, const char* art)
        : m_ndb(ndb)
        , m_laenge(ndb.DateiLaenge(false))
        , m_gespeichert(m_laenge)
        , m_entpackt(m_laenge * kHoechsteEntpackung)
        , m_wurzel(wurzel)
        , m_art(art)
    {
    }
    void Abziehen(std::uint64_t gespeichert, std::uint64_t entpackt)
    {
        if (gespeichert > m_gespeichert || entpackt > m_entpackt) {
            // The remembered length may be old: judge by the current one.
            const std::uint64_t jetzt = m_ndb.DateiLaenge(true);
            if (jetzt > m_laenge) {
                m_gespeichert += jetzt - m_laenge;
                m_entpackt += (jetzt - m_laenge) * kHoechsteEntpackung;
                m_laenge = jetzt;
            }
        }
        if (gespeichert > m_gespeichert || entpackt > m_entpackt)
            throw InvalidDataException(fmt::format("Der {} von Block {:X} ist größer als die Datei.", m_art, m_wurzel));
        m_gespeichert -= gespeichert;
        m_entpackt -= entpackt;
    }

private:
    const PstNdb& m_ndb;
    std::uint64_t m_laenge;
    std::uint64_t m_gespeichert;
    std::uint64_t m_entpackt;
    std::uint64_t m_wurzel;
    const char* m_art;
};

namespace {

std::atomic<std::uint64_t> g_naechsteKennung { 1 };

}

PstNdb::PstNdb()
    : m_kennung(g_naechsteKennung.fetch_add(1, std::memory_order_relaxed))
{
}

// Each thread remembers the last descents in the few readers it used last, so
// readers on several threads neither share nor lock them, and a thread that
// switches between an editor's view and its file keeps both.
namespace {
constexpr std::size_t kWegePlaetze = 4;
}

PstNdb::Blattweg* PstNdb::LetzterWeg(PstBaumArt baum, bool anlegen) const
{
    struct Platz {
        std::uint64_t Ndb = 0;
        std::array<Blattweg, 2> Wege;
    };
    // A reader may still look up or be disposed as its thread ends, after
    // the places are gone (a file held by another object of the thread);
    // it then remembers nothing. The flag has no destructor, so it outlasts
    // them.
    thread_local bool vorbei = false;
    struct Plaetze {
        std::array<Platz, kWegePlaetze> Liste;
        std::size_t Naechster = 0;
        ~Plaetze() { vorbei = true; }
    };
    if (vorbei)
        return nullptr;
    thread_local Plaetze plaetze;
    const std::size_t art = baum == PstBaumArt::Knoten ? 0 : 1;
    for (Platz& p : plaetze.Liste)
        if (p.Ndb == m_kennung)
            return &p.Wege[art];
    if (!anlegen)
        return nullptr;
    Platz& neu = plaetze.Liste[plaetze.Naechster++ % kWegePlaetze];
    neu = Platz {};
    neu.Ndb = m_kennung;
    return &neu.Wege[art];
}

std::unique_ptr<PstNdb> PstNdb::LiesKopf(std::shared_ptr<PstStrom> strom)
{
    if (!strom)
        throw ArgumentNullException("strom");
    if (strom->Laenge() < kKopfgroesse)
        throw InvalidDataException("Keine PST- oder OST-Datei (zu kurz).");
    std::array<std::uint8_t, kKopfgroesse> kopf {};
    strom->LiesAn(0, kopf);
    if (kopf[0] != '!' || kopf[1] != 'B' || kopf[2] != 'D' || kopf[3] != 'N')
        throw InvalidDataException("Keine PST- oder OST-Datei (Kennung !BDN fehlt).");

    std::unique_ptr<PstNdb> ndb(new PstNdb());
    const auto wVer = Zerant::Lies<std::uint16_t>(kopf, 10);
    if (wVer == 14 || wVer == 15)
        ndb->m_variante = 0;
    else if (wVer == 23)
        ndb->m_variante = 1;
    else if (wVer == 36)
        ndb->m_variante = 2;
    else
        throw InvalidDataException(fmt::format("Unbekannte PST-Fassung {}.", wVer));

    if (ndb->m_variante == 0) {
        ndb->m_nbtWurzel = Zerant::Lies<std::uint32_t>(kopf, 188);
        ndb->m_bbtWurzel = Zerant::Lies<std::uint32_t>(kopf, 196);
        ndb->m_crypt = kopf[461];
    } else {
        ndb->m_nbtWurzel = Zerant::Lies<std::uint64_t>(kopf, 224);
        ndb->m_bbtWurzel = Zerant::Lies<std::uint64_t>(kopf, 240);
        ndb->m_crypt = kopf[513];
    }
    if (ndb->m_crypt > 2)
        throw InvalidDataException(fmt::format("Die Verschlüsselung {} wird nicht unterstützt.", ndb->m_crypt));
    ndb->m_ost = Zerant::Lies<std::uint16_t>(kopf, 8) == 0x4F53;
    ndb->m_strom = std::move(strom);
    return ndb;
}

std::unique_ptr<PstNdb> PstNdb::Oeffne(std::shared_ptr<PstStrom> strom, PstStromBesitz besitz)
{
    auto ndb = LiesKopf(std::move(strom));
    ndb->m_besitzt = besitz == PstStromBesitz::Uebernommen;
    return ndb;
}

std::unique_ptr<PstNdb> PstNdb::Oeffne(std::shared_ptr<PstStrom> strom, std::uint64_t nbtWurzel,
    std::uint64_t bbtWurzel, std::shared_ptr<std::recursive_mutex> sperre)
{
    auto ndb = LiesKopf(std::move(strom));
    if (sperre)
        ndb->m_lock = std::move(sperre);
    ndb->m_nbtWurzel = nbtWurzel;
    ndb->m_bbtWurzel = bbtWurzel;
    return ndb;
}

PstNdb::~PstNdb()
{
    Dispose();
    VergissWege();
}

void PstNdb::VergissWege() const noexcept
{
    // The pages this thread remembers go with the reader; other threads'
    // are let go when they next need the place.
    for (PstBaumArt baum : { PstBaumArt::Knoten, PstBaumArt::Block })
        if (Blattweg* weg = LetzterWeg(baum, false))
            *weg = Blattweg {};
}

void PstNdb::Dispose() noexcept
{
    if (m_besitzt && m_strom) {
        m_strom->Schliesse();
        m_besitzt = false;
    }
}

std::uint64_t PstNdb::DateiLaenge(bool frisch) const
{
    // Asking the stream is a system call per read; the remembered length is
    // asked for anew whenever a read would leave it (the editor's view grows
    // the file) or the stream cannot deliver (the file shrank).
    if (const std::uint64_t bekannt = m_laenge.load(std::memory_order_acquire); !frisch && bekannt != 0)
        return bekannt;
    std::scoped_lock lock(*m_lock);
    const std::uint64_t laenge = m_strom->Laenge();
    m_laenge.store(laenge, std::memory_order_release);
    return laenge;
}

std::vector<std::uint8_t> PstNdb::Lies(std::uint64_t offset, std::uint64_t count) const
{
    // A stream that allows it is read outside the lock, so readers on several
    // threads overlap their system calls and copies (the length is still
    // asked for under it).
    std::unique_lock lock(*m_lock, std::defer_lock);
    if (!m_strom->GleichzeitigLesbar())
        lock.lock();
    const auto ausserhalb = [&](std::uint64_t laenge) {
        return count > kHoechsteLesung || offset > laenge || count > laenge - offset;
    };
    const auto wirf = [&] {
        throw InvalidDataException(fmt::format("Verweis ausserhalb der Datei (Stelle {}, {} Bytes).", offset, count));
    };
    if (ausserhalb(DateiLaenge(false)) && ausserhalb(DateiLaenge(true)))
        wirf();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    try {
        m_strom->LiesAn(offset, bytes);
    } catch (const IOException&) {
        if (ausserhalb(DateiLaenge(true)))
            wirf();
        throw;
    }
    return bytes;
}

SeitenAufbau PstNdb::Aufbau(std::span<const std::uint8_t> page) const
{
    if (m_variante == 0)
        return { Zerant::Lies<std::uint8_t>(page, 496), Zerant::Lies<std::uint8_t>(page, 498), Zerant::Lies<std::uint8_t>(page, 499) };
    return (m_variante == 2 ? PstGeometrie::Gross4K : PstGeometrie::Normal).Aufbau(page);
}

std::shared_ptr<const std::vector<std::uint8_t>> PstNdb::BaumSeite(std::uint64_t offset, PstBaumArt baum) const
{
    // Keyed by tree as well, so a page validated as one tree's page is never
    // handed out as the other's.
    const std::pair<std::uint64_t, bool> schluessel { offset, baum == PstBaumArt::Block };
    {
        std::scoped_lock lock(*m_lock);
        auto hit = m_seiten.find(schluessel);
        if (hit != m_seiten.end())
            return hit->second;
    }
    auto page = std::make_shared<const std::vector<std::uint8_t>>(Lies(offset, Seite()));
    const std::size_t ptypeStelle = m_variante == 0 ? 500 : m_variante == 1 ? 496 : 4072;
    const bool block = baum == PstBaumArt::Block;
    if (Zerant::Lies<std::uint8_t>(*page, ptypeStelle) != (block ? PstSeitentyp::kBlockbaum : PstSeitentyp::kKnotenbaum))
        throw InvalidDataException(
            fmt::format("An Stelle {} steht keine {}baum-Seite.", offset, block ? "Block" : "Knoten"));
    const SeitenAufbau aufbau = Aufbau(*page);
    if (aufbau.Eintragsgroesse == 0
        || static_cast<std::uint64_t>(aufbau.Eintraege) * aufbau.Eintragsgroesse > Seite() - 16)
        throw InvalidDataException(fmt::format("Die Baumseite an Stelle {} ist beschädigt.", offset));
    std::scoped_lock lock(*m_lock);
    // Bounded, so reading a whole large file keeps its memory flat: when
    // full it starts afresh, and the few pages near the roots come back
    // with the next lookups.
    if (m_seiten.size() >= kSeitenspeicher / Seite())
        m_seiten.clear();
    m_seiten.insert_or_assign(schluessel, page);
    return page;
}

std::uint64_t PstNdb::Zahl(std::span<const std::uint8_t> bytes, std::size_t offset) const
{
    return m_variante == 0 ? Zerant::Lies<std::uint32_t>(bytes, offset) : Zerant::Lies<std::uint64_t>(bytes, offset);
}

std::optional<std::vector<std::uint8_t>> PstNdb::Suche(std::uint64_t wurzel, std::uint64_t key, PstBaumArt baum) const
{
    const auto fund = SucheEintrag(wurzel, key, baum);
    if (!fund)
        return std::nullopt;
    return std::vector<std::uint8_t>(fund->Eintrag.begin(), fund->Eintrag.end());
}

std::optional<PstNdb::Fund> PstNdb::SucheEintrag(std::uint64_t wurzel, std::uint64_t key, PstBaumArt baum) const
{
    const bool knoten = baum == PstBaumArt::Knoten;
    const auto schluessel = [&](std::uint64_t k) { return knoten ? (k & 0xFFFFFFFFu) : (k & ~std::uint64_t { 1 }); };
    const std::uint64_t gesucht = schluessel(key);
    const std::size_t w = Breite();
    const auto zahl = [w](const std::uint8_t* p) {
        return w == 4 ? Detail::Load<std::uint32_t, Endian::Little>(p) : Detail::Load<std::uint64_t, Endian::Little>(p);
    };
    const auto imBlatt = [&](const std::shared_ptr<const std::vector<std::uint8_t>>& page,
                             const SeitenAufbau& aufbau) -> std::optional<Fund> {
        const std::span<const std::uint8_t> bytes(*page);
        const std::size_t schritt = aufbau.Eintragsgroesse;
        if (schritt >= w) {
            const std::uint8_t* p = bytes.data();
            for (std::uint32_t i = 0; i < aufbau.Eintraege; ++i, p += schritt)
                if (schluessel(zahl(p)) == gesucht)
                    return Fund { page, std::span<const std::uint8_t>(p, schritt) };
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < aufbau.Eintraege; ++i) {
            const auto e = Teil(bytes, static_cast<std::size_t>(i) * schritt, schritt);
            if (schluessel(Zahl(e, 0)) == gesucht)
                return Fund { page, e };
        }
        return std::nullopt;
    };

    // Lookups come in runs of neighbouring keys (the blocks of one message),
    // so a descent starts at the deepest page of the last one that the key
    // leads to, its leaf most often. The keys a page serves are exactly those
    // every page above it routes there, so the result is that of a full
    // descent from the root, damaged trees included.
    const Blattweg* letzter = LetzterWeg(baum, true);
    const bool gemerkt = letzter && letzter->Tiefe >= 0 && letzter->Wurzel == wurzel;
    int anfang = 0;
    if (gemerkt) {
        int t = letzter->Tiefe;
        while (t > 0 && !(gesucht >= letzter->Stufen[static_cast<std::size_t>(t)].Ab
                   && gesucht < letzter->Stufen[static_cast<std::size_t>(t)].Bis))
            --t;
        if (t == letzter->Tiefe) {
            const auto& page = letzter->Stufen[static_cast<std::size_t>(t)].Seite;
            return imBlatt(page, Aufbau(*page));
        }
        anfang = t;
    }
    // Only a descent needs the way down (set up here, not for a hit in the
    // remembered leaf, where clearing it was most of a lookup's cost).
    std::array<Stufe, kHoechsteBaumtiefe> weg;
    if (gemerkt)
        std::copy_n(letzter->Stufen.begin(), anfang + 1, weg.begin());

    std::uint64_t ab = 0;
    std::uint64_t bis = std::numeric_limits<std::uint64_t>::max();
    std::array<std::uint64_t, kHoechsteBaumtiefe> pfad {};
    std::uint64_t offset = wurzel;
    if (weg[static_cast<std::size_t>(anfang)].Seite) {
        for (int i = 0; i < anfang; ++i)
            pfad[static_cast<std::size_t>(i)] = weg[static_cast<std::size_t>(i)].Stelle;
        const Stufe& s = weg[static_cast<std::size_t>(anfang)];
        offset = s.Stelle;
        ab = s.Ab;
        bis = s.Bis;
    }
    for (int tiefe = anfang; tiefe < kHoechsteBaumtiefe; ++tiefe) {
        for (int i = 0; i < tiefe; ++i)
            if (pfad[static_cast<std::size_t>(i)] == offset)
                throw InvalidDataException(fmt::format("Der B-Baum enthält einen Kreis (Stelle {}).", offset));
        pfad[static_cast<std::size_t>(tiefe)] = offset;

        Stufe& stufe = weg[static_cast<std::size_t>(tiefe)];
        const auto page = tiefe == anfang && stufe.Seite ? stufe.Seite : BaumSeite(offset, baum);
        stufe = Stufe { offset, ab, bis, page };
        const std::span<const std::uint8_t> bytes(*page);
        const SeitenAufbau aufbau = Aufbau(bytes);
        if (aufbau.Ebene == 0) {
            // Asked for anew: a read on the way down may have gone through
            // another reader on this thread and taken the place.
            if (Blattweg* neu = LetzterWeg(baum, true)) {
                neu->Wurzel = wurzel;
                neu->Tiefe = tiefe;
                std::copy_n(weg.begin(), tiefe + 1, neu->Stufen.begin());
            }
            return imBlatt(page, aufbau);
        }
        // The child is the one before the first entry with a larger key;
        // every key from the largest key before it up to that larger key
        // takes the same way.
        const auto eintrag = [&](std::uint32_t i) {
            return Teil(bytes, static_cast<std::size_t>(i) * aufbau.Eintragsgroesse, aufbau.Eintragsgroesse);
        };
        // BaumSeite has checked that the entries lie in the page; when each
        // entry also holds the fields read here, they are read unchecked.
        const bool ungeprueft = aufbau.Eintragsgroesse >= 3 * w;
        std::optional<std::uint64_t> naechste;
        std::uint64_t groesster = 0;
        for (std::uint32_t i = 0; i < aufbau.Eintraege; ++i) {
            const std::uint8_t* p = ungeprueft ? bytes.data() + static_cast<std::size_t>(i) * aufbau.Eintragsgroesse : nullptr;
            const std::uint64_t k = schluessel(ungeprueft ? zahl(p) : Zahl(eintrag(i), 0));
            if (k > gesucht) {
                bis = std::min(bis, k);
                break;
            }
            groesster = std::max(groesster, k);
            naechste = ungeprueft ? zahl(p + 2 * w) : Zahl(eintrag(i), 2 * w);
        }
        if (!naechste)
            return std::nullopt;
        ab = std::max(ab, groesster);
        offset = *naechste;
    }
    throw InvalidDataException("Der B-Baum ist zu tief.");
}

std::optional<NbtEintrag> PstNdb::Knoten(std::uint32_t nid) const
{
    const auto fund = SucheEintrag(m_nbtWurzel, nid, PstBaumArt::Knoten);
    if (!fund)
        return std::nullopt;
    const auto entry = fund->Eintrag;
    const std::size_t w = Breite();
    return NbtEintrag { nid, Zahl(entry, w), Zahl(entry, 2 * w), Zerant::Lies<std::uint32_t>(entry, 3 * w) };
}

PstNdb::BlockOrt PstNdb::Finde(std::uint64_t bid) const
{
    const auto fund = SucheEintrag(m_bbtWurzel, bid, PstBaumArt::Block);
    if (!fund)
        throw InvalidDataException(fmt::format("Block {:X} fehlt im Blockbaum.", bid));
    const auto entry = fund->Eintrag;
    const std::size_t w = Breite();
    BlockOrt ort;
    ort.Stelle = Zahl(entry, w);
    ort.Groesse = Zerant::Lies<std::uint16_t>(entry, 2 * w);
    ort.Entpackt = m_variante == 2 ? Zerant::Lies<std::uint16_t>(entry, 18) : ort.Groesse;
    return ort;
}

std::vector<std::uint8_t> PstNdb::LiesBlock(std::uint64_t bid, const BlockOrt& ort) const
{
    std::vector<std::uint8_t> bytes = Lies(ort.Stelle, ort.Groesse);
    if ((bid & 2) == 0)
        PstKodierung::Entschluessle(bytes, m_crypt, static_cast<std::uint32_t>(bid));
    if (ort.Groesse < ort.Entpackt)
        return Entpacke(std::move(bytes), ort.Entpackt, bid);
    return bytes;
}

std::vector<std::uint8_t> PstNdb::Block(std::uint64_t bid) const
{
    return LiesBlock(bid, Finde(bid));
}

void PstNdb::SammleDaten(
    std::uint64_t bid, int tiefe, Budget& budget, std::vector<std::vector<std::uint8_t>>& out) const
{
    const BlockOrt ort = Finde(bid);
    budget.Abziehen(ort.Groesse, std::max(ort.Groesse, ort.Entpackt));
    std::vector<std::uint8_t> block = LiesBlock(bid, ort);
    if ((bid & 2) == 0) {
        out.push_back(std::move(block));
        return;
    }
    if (block.size() < 8 || block[0] != 0x01 || tiefe > kHoechsteBlocktiefe)
        throw InvalidDataException(fmt::format("Block {:X} ist kein gültiger XBLOCK.", bid));
    const std::uint8_t ebene = block[1];
    const std::uint16_t anzahl = Zerant::Lies<std::uint16_t>(block, 2);
    const std::size_t w = Breite();
    for (std::size_t i = 0; i < anzahl && 8 + (i + 1) * w <= block.size(); ++i) {
        const std::uint64_t kind = Zahl(block, 8 + i * w);
        if (ebene == 1) {
            const BlockOrt kindOrt = Finde(kind);
            budget.Abziehen(kindOrt.Groesse, std::max(kindOrt.Groesse, kindOrt.Entpackt));
            out.push_back(LiesBlock(kind, kindOrt));
        } else {
            SammleDaten(kind, tiefe + 1, budget, out);
        }
    }
}

std::vector<std::vector<std::uint8_t>> PstNdb::Daten(std::uint64_t bid) const
{
    std::vector<std::vector<std::uint8_t>> out;
    if (bid == 0)
        return out;
    Budget budget(*this, bid, "Datenbaum");
    SammleDaten(bid, 0, budget, out);
    return out;
}

std::shared_ptr<const PstKette> PstNdb::Kette(std::uint64_t bid) const
{
    if (bid == 0)
        return std::make_shared<const PstKette>(std::vector<std::vector<std::uint8_t>> {});
    if ((bid & 2) == 0)
        return std::make_shared<const PstKette>(*this, std::vector<std::uint64_t> { bid });
    const std::vector<std::uint8_t> block = Block(bid);
    if (block.size() > 7 && block[0] == 0x01 && block[1] == 1) {
        const std::uint16_t anzahl = Zerant::Lies<std::uint16_t>(block, 2);
        const std::size_t w = Breite();
        std::vector<std::uint64_t> bids;
        for (std::size_t i = 0; i < anzahl && 8 + (i + 1) * w <= block.size(); ++i)
            bids.push_back(Zahl(block, 8 + i * w));
        return std::make_shared<const PstKette>(*this, std::move(bids));
    }
    return std::make_shared<const PstKette>(Daten(bid));
}

void PstNdb::SammleUnter(std::uint64_t bid, int tiefe, Budget& budget, PstUnterknoten& out) const
{
    const BlockOrt ort = Finde(bid);
    budget.Abziehen(ort.Groesse, std::max(ort.Groesse, ort.Entpackt));
    const std::vector<std::uint8_t> block = LiesBlock(bid, ort);
    if (block.size() < 4 || block[0] != 0x02 || tiefe > kHoechsteBlocktiefe)
        throw InvalidDataException(fmt::format("Block {:X} ist kein gültiger SLBLOCK/SIBLOCK.", bid));
    const std::uint8_t ebene = block[1];
    const std::uint16_t anzahl = Zerant::Lies<std::uint16_t>(block, 2);
    const std::size_t w = Breite();
    if (ebene != 0) {
        for (std::size_t i = 0; i < anzahl && w + (2 * i + 2) * w <= block.size(); ++i)
            SammleUnter(Zahl(block, w + 2 * i * w + w), tiefe + 1, budget, out);
        return;
    }
    for (std::size_t i = 0; i < anzahl && w + (3 * i + 3) * w <= block.size(); ++i) {
        const std::size_t at = w + 3 * i * w;
        const std::uint32_t nid = Zerant::Lies<std::uint32_t>(block, at);
        out.insert_or_assign(nid, NbtEintrag { nid, Zahl(block, at + w), Zahl(block, at + 2 * w), 0 });
    }
}

PstUnterknoten PstNdb::Unterknoten(std::uint64_t bid) const
{
    PstUnterknoten out;
    if (bid == 0)
        return out;
    Budget budget(*this, bid, "Unterknotenbaum");
    SammleUnter(bid, 0, budget, out);
    return out;
}

}
