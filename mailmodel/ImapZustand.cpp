/*
 * Turns the synchronisation state into JSON and back, and answers lookups between local node ids
 * and server paths and UIDs. Lade passes the file's text to Lies, where an event-driven reader
 * fills folders and queue directly. Speichere writes Text back unless the remembered bytes and
 * file identity still match. The changing methods work on one ordered folder map and keep two
 * derived indexes honest, either by updating them or by marking them stale. Finde and PfadVon
 * rebuild a stale index before they use it, so a new method that alters UIDs, paths or OrdnerNid
 * must do its part of that bookkeeping.
 */
#include "mailmodel/ImapZustand.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <fmt/format.h>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace Zerant::Mail::Modell {

namespace {

using Json = nlohmann::json;


// A valid document nests four levels; anything much deeper is not ours and
// must not cost the parser unbounded memory.
constexpr int kHoechsteTiefe = 16;

// Violations found while reading end here, because FormatException is the one type Lade answers by
// setting the file aside. Another exception type would leave Lade and keep the account from
// opening with an empty state.
[[noreturn]] void Falsch(const std::string& was)
{
    throw FormatException("Der Synchronisationsstand ist beschädigt: " + was);
}

// Refuses a larger value rather than cutting it off: 4294967296 would otherwise become 0, which
// stands for "none" in several fields.
std::uint32_t Zahl(std::uint64_t wert, const std::string& name)
{
    if (wert > std::numeric_limits<std::uint32_t>::max())
        Falsch(fmt::format("„{}“ ist keine Zahl von 0 bis 4294967295.", name));
    return static_cast<std::uint32_t>(wert);
}

std::uint32_t UidAusName(const std::string& name)
{
    // Ten digits are enough for 4294967295 and keep stoull from overflowing. "4294967296" passes
    // this check and is then refused by Zahl; "-1", "" and "1a" fail here.
    if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos)
        Falsch(fmt::format("„{}“ ist keine UID.", name));
    return Zahl(std::stoull(name), name);
}

// Builds the state while the parser reads, so a large "Uids" map costs no
// document tree, and bounds the nesting of members it does not know.
class Leser final : public nlohmann::json_sax<Json> {
public:
    // Both targets are held by reference and filled during the parse, so they must outlive the
    // reader.
    Leser(ImapZustand::Ordnerliste& ordner, std::vector<ImapAenderung>& schlange)
        : m_ordnerliste(ordner)
        , m_schlange(schlange)
    {
    }

    bool null() override { return Wert(Art::Null); }
    bool boolean(bool wert) override
    {
        m_bool = wert;
        return Wert(Art::Bool);
    }
    // The parser reports non-negative integers through number_unsigned, so what arrives here is
    // negative. It is refused where a number is expected and skipped in unknown members.
    bool number_integer(number_integer_t) override { return Wert(Art::Anderes); }
    bool number_unsigned(number_unsigned_t wert) override
    {
        // The value is parked before Wert runs, since Ziel gets only the kind and fetches the
        // value from the member. The same holds for m_bool and m_text.
        m_zahl = wert;
        return Wert(Art::Zahl);
    }
    bool number_float(number_float_t, const string_t&) override { return Wert(Art::Anderes); }
    bool string(string_t& wert) override
    {
        m_text = std::move(wert);
        return Wert(Art::Text);
    }
    bool binary(binary_t&) override { return Wert(Art::Anderes); }
    bool start_object(std::size_t) override { return Beginne(Art::Objekt); }
    bool start_array(std::size_t) override { return Beginne(Art::Liste); }
    bool key(string_t& wert) override
    {
        // The key waits in the frame of its object until the value arrives and Ziel reads it
        // there.
        m_stapel.back().Schluessel = std::move(wert);
        return true;
    }
    bool end_object() override { return Ende(); }
    bool end_array() override { return Ende(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        // Throws instead of returning false, so a syntax error takes the same way out as a wrong
        // type and Lies need not look at the parser's result.
        Falsch(e.what());
    }

private:
    enum class Art { Null, Bool, Zahl, Text, Objekt, Liste, Anderes };
    // The level says what the members of an open container mean. Inside Fremd nothing is
    // interpreted, so a "Uids" within an unknown member has no effect.
    enum class Ebene { Wurzel, Ordnerliste, Ordner, Uids, Schlange, Aenderung, Fremd };
    struct Rahmen {
        Ebene Was;
        std::string Schluessel;
    };

    // Where a value of the kind goes; Fremd: skipped.
    Ebene Ziel(Art art)
    {
        if (m_stapel.empty()) {
            // A document that is just null counts as an empty state, not as damage.
            if (art == Art::Null)
                return Ebene::Fremd;
            Erwarte(art == Art::Objekt, "Das Dokument ist kein Objekt.");
            return Ebene::Wurzel;
        }
        const Rahmen& oben = m_stapel.back();
        const std::string& k = oben.Schluessel;
        switch (oben.Was) {
        case Ebene::Wurzel:
            if (k == "Ordner")
                return Behaelter(art, Art::Objekt, Ebene::Ordnerliste, k);
            if (k == "Warteschlange")
                return Behaelter(art, Art::Liste, Ebene::Schlange, k);
            return Ebene::Fremd;
        case Ebene::Ordnerliste:
            Erwarte(art == Art::Objekt, "Ein Ordner ist kein Objekt.");
            // The scratch entry is cleared for each folder, or members left out of this one would
            // keep the values of the folder before.
            m_ordner = {};
            return Ebene::Ordner;
        case Ebene::Ordner:
            if (k == "OrdnerNid")
                m_ordner.OrdnerNid = ZahlWert(art, k);
            else if (k == "UidValidity")
                m_ordner.UidValidity = ZahlWert(art, k);
            else if (k == "Uids")
                return Behaelter(art, Art::Objekt, Ebene::Uids, k);
            // Reached by the scalars stored above and by unknown members. For a scalar the result
            // is ignored; for an unknown container it makes the contents be skipped.
            return Ebene::Fremd;
        case Ebene::Uids:
            m_ordner.Uids.Set(UidAusName(k), ZahlWert(art, k));
            return Ebene::Fremd;
        case Ebene::Schlange:
            Erwarte(art == Art::Objekt, "Eine Änderung ist kein Objekt.");
            m_aenderung = {};
            return Ebene::Aenderung;
        case Ebene::Aenderung:
            if (k == "Nid") {
                m_aenderung.Nid = ZahlWert(art, k);
            } else if (k == "Ziel") {
                m_aenderung.Ziel = ZahlWert(art, k);
            } else if (k == "An") {
                Erwarte(art == Art::Bool, "„An“ hat den falschen Typ.");
                m_aenderung.An = m_bool;
            } else if (k == "Art" || k == "Name") {
                // null is accepted for both, but ends differently: Art becomes an empty string,
                // Name becomes absent.
                Erwarte(art == Art::Text || art == Art::Null, fmt::format("„{}“ hat den falschen Typ.", k));
                if (k == "Art")
                    m_aenderung.Art = art == Art::Text ? m_text : std::string();
                else
                    m_aenderung.Name = art == Art::Text ? std::optional<std::string>(m_text) : std::nullopt;
            }
            return Ebene::Fremd;
        case Ebene::Fremd:
            return Ebene::Fremd;
        }
        return Ebene::Fremd;
    }

    static void Erwarte(bool bedingung, const std::string& sonst)
    {
        if (!bedingung)
            Falsch(sonst);
    }

    // null counts as a missing container.
    static Ebene Behaelter(Art art, Art soll, Ebene ebene, const std::string& name)
    {
        if (art == Art::Null)
            return Ebene::Fremd;
        Erwarte(art == soll, fmt::format("„{}“ hat den falschen Typ.", name));
        return ebene;
    }

    std::uint32_t ZahlWert(Art art, const std::string& name) const
    {
        // A fraction such as 4.0 arrives as Anderes and is refused even though its value is whole.
        Erwarte(art == Art::Zahl, fmt::format("„{}“ ist keine Zahl von 0 bis 4294967295.", name));
        return Zahl(m_zahl, name);
    }

    // Ziel is called for its side effect of storing the value; errors leave by exception, so the
    // parse is always told to go on.
    bool Wert(Art art)
    {
        (void)Ziel(art);
        return true;
    }

    bool Beginne(Art art)
    {
        // Checked before the push: with 16 containers open, the 17th is refused.
        if (m_stapel.size() >= kHoechsteTiefe)
            Falsch("Das Dokument ist zu tief verschachtelt.");
        // Ziel must run while the parent is still on top, because the parent's level and key
        // decide what the new container is.
        m_stapel.push_back({ Ziel(art), {} });
        return true;
    }

    bool Ende()
    {
        // The frame is taken off first so that the parent is on top again; its key is still the
        // server path under which the finished folder is stored.
        const Rahmen rahmen = std::move(m_stapel.back());
        m_stapel.pop_back();
        if (rahmen.Was == Ebene::Ordner)
            m_ordnerliste.Set(m_stapel.back().Schluessel, std::move(m_ordner));
        else if (rahmen.Was == Ebene::Aenderung)
            m_schlange.push_back(std::move(m_aenderung));
        return true;
    }

    ImapZustand::Ordnerliste& m_ordnerliste;
    std::vector<ImapAenderung>& m_schlange;
    std::vector<Rahmen> m_stapel;
    // One folder and one change under construction are enough, as neither nests within its own
    // kind. They are handed over when their object closes.
    ImapOrdnerZustand m_ordner;
    ImapAenderung m_aenderung;
    std::uint64_t m_zahl = 0;
    bool m_bool = false;
    std::string m_text;
};

// Strings as JSON; bytes that are not UTF-8 become U+FFFD rather than
// making every later save fail.
void Zeichenkette(std::string& out, const std::string& text)
{
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}

std::string ImapAenderung::ToString() const
{
    return RecordText("ImapAenderung").Feld("Art", Art).Feld("Nid", Nid).Feld("An", An).Feld("Ziel", Ziel)
        .Feld("Name", Name).Str();
}

ImapZustand ImapZustand::Lies(std::string_view text)
{
    ImapZustand zustand;
    // The reader writes straight into the result. If it throws, the half-filled state is discarded
    // with the stack frame and no caller sees it.
    Leser leser(zustand.m_ordner, zustand.Warteschlange);
    Json::sax_parse(text, &leser);
    return zustand;
}

ImapZustand ImapZustand::Lade(const std::filesystem::path& pfad)
{
    ImapZustand zustand;
    std::string text;
    bool vorhanden = true;
    try {
        text = LiesDatei(pfad);
    } catch (const FileNotFoundException&) {
        vorhanden = false;
    }
    if (vorhanden) {
        try {
            zustand = Lies(text);
            // The text is moved only after Lies has succeeded; the handler below still needs it
            // for the copy.
            zustand.MerkeGespeichert(pfad, std::move(text));
        } catch (const FormatException&) {
            // The damaged original stays in place. Nothing is remembered as saved in this case, so
            // the next Speichere replaces it.
            std::filesystem::path defekt = pfad;
            defekt += ".defekt";
            ErsetzeAtomar(defekt, text);
            zustand.Beschaedigt = true;
        }
    }
    // Set last because the assignment from Lies replaces the whole object, Pfad included.
    zustand.Pfad = pfad;
    return zustand;
}

// Writes what Leser accepts. A folder INBOX with no local folder, UidValidity 7 and UID 5 at node
// 8196 gives {"Ordner":{"INBOX":{"UidValidity":7,"Uids":{"5":8196}}},"Warteschlange":[]}.
std::string ImapZustand::Text() const
{
    std::string out = "{\"Ordner\":{";
    bool erster = true;
    for (const auto& [pfad, ordner] : m_ordner) {
        if (!std::exchange(erster, false))
            out += ',';
        Zeichenkette(out, pfad);
        out += ":{";
        // Zero is left out because the reader starts from zero anyway. The trailing comma is valid
        // since "Uids" follows even when it is empty.
        if (ordner.OrdnerNid != 0)
            fmt::format_to(std::back_inserter(out), "\"OrdnerNid\":{},", ordner.OrdnerNid);
        if (ordner.UidValidity != 0)
            fmt::format_to(std::back_inserter(out), "\"UidValidity\":{},", ordner.UidValidity);
        out += "\"Uids\":{";
        bool ersteUid = true;
        // The bulk of the file: written without a format string per pair.
        out.reserve(out.size() + ordner.Uids.Size() * 20);
        // Pairs are written in the order added, which decides the UID Finde picks after a reload.
        for (const auto& [uid, nid] : ordner.Uids) {
            if (!std::exchange(ersteUid, false))
                out += ',';
            out += '"';
            const fmt::format_int u(uid);
            out.append(u.data(), u.size());
            out += "\":";
            const fmt::format_int n(nid);
            out.append(n.data(), n.size());
        }
        out += "}}";
    }
    out += "},\"Warteschlange\":[";
    erster = true;
    for (const ImapAenderung& a : Warteschlange) {
        if (!std::exchange(erster, false))
            out += ',';
        // Art is written even when empty, so each optional member after it can begin with a comma.
        out += "{\"Art\":";
        Zeichenkette(out, a.Art);
        if (a.Nid != 0)
            fmt::format_to(std::back_inserter(out), ",\"Nid\":{}", a.Nid);
        if (a.An)
            out += ",\"An\":true";
        if (a.Ziel != 0)
            fmt::format_to(std::back_inserter(out), ",\"Ziel\":{}", a.Ziel);
        // An empty name is written as "" and a missing one is left out, which keeps the two apart
        // after reading.
        if (a.Name) {
            out += ",\"Name\":";
            Zeichenkette(out, *a.Name);
        }
        out += '}';
    }
    out += "]}";
    return out;
}

void ImapZustand::Speichere() const
{
    if (Pfad.empty())
        return;
    std::string text = Text();
    // A run over unchanged mail would otherwise rewrite and sync the same
    // bytes several times. A file touched by anyone else since is written.
    if (m_gespeichert && m_gespeichert->Pfad == Pfad && m_gespeichert->Text == text
        && m_gespeichert->Stand == StandVon(Pfad))
        return;
    // Forgotten before the write: if the replacement throws, the next call must write again and
    // not trust the old record.
    m_gespeichert.reset();
    ErsetzeAtomar(Pfad, text);
    MerkeGespeichert(Pfad, std::move(text));
}

ImapZustand::Dateistand ImapZustand::StandVon(const std::filesystem::path& pfad) noexcept
{
    struct stat info {};
    // Anything but a regular file gives Da = false. No kept record has that value, so Speichere
    // then writes.
    if (stat(pfad.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // A replacement made atomically by anyone has a new inode, even within
    // the clock's granularity.
    return { true, info.st_dev, info.st_ino, static_cast<std::uintmax_t>(info.st_size), info.st_mtim.tv_sec,
        info.st_mtim.tv_nsec };
}

void ImapZustand::MerkeGespeichert(const std::filesystem::path& pfad, std::string text) const
{
    m_gespeichert = Gespeichert { pfad, std::move(text), StandVon(pfad) };
    // Without a file identity the record could not show later that the file is unchanged, so none
    // is kept.
    if (!m_gespeichert->Stand.Da)
        m_gespeichert.reset();
}

const ImapOrdnerZustand& ImapZustand::Eintrag(const std::string& pfad)
{
    return Veraenderlich(pfad);
}

ImapOrdnerZustand& ImapZustand::Veraenderlich(const std::string& pfad)
{
    if (ImapOrdnerZustand* eintrag = m_ordner.Find(pfad))
        return *eintrag;
    // A new entry starts with OrdnerNid 0 and can change what PfadVon(0) finds. The UID index
    // stays valid, as the entry has no UIDs yet.
    OrdnerGeaendert();
    return m_ordner[pfad];
}

void ImapZustand::Binde(const std::string& pfad, std::uint32_t ordnerNid)
{
    ImapOrdnerZustand& eintrag = Veraenderlich(pfad);
    // Binding to the same folder again keeps the index; a rebuild walks all folders.
    if (eintrag.OrdnerNid != ordnerNid) {
        eintrag.OrdnerNid = ordnerNid;
        OrdnerGeaendert();
    }
}

void ImapZustand::SetzeUidValidity(const std::string& pfad, std::uint32_t uidValidity)
{
    // Neither index contains this value, so both stay valid. The mapped UIDs are left alone;
    // dropping them takes a separate LeereUids.
    Veraenderlich(pfad).UidValidity = uidValidity;
}

void ImapZustand::Ordne(const std::string& pfad, std::uint32_t uid, std::uint32_t nid)
{
    ImapOrdnerZustand& eintrag = Veraenderlich(pfad);
    if (const std::uint32_t* alt = eintrag.Uids.Find(uid)) {
        // Returning here also keeps a second, identical place out of the index.
        if (*alt == nid)
            return;
        // Takes the old place out of the index as well. With UID 7 moving from node 100 to 132,
        // the list of 100 loses the UID and the list of 132 gains it below.
        Vergiss(pfad, uid);
    }
    eintrag.Uids.Set(uid, nid);
    // Unordered: Finde looks up the order only when there are several.
    if (m_uidIndexGilt)
        m_uidIndex[nid].push_back({ pfad, uid });
}

void ImapZustand::Vergiss(const std::string& pfad, std::uint32_t uid)
{
    ImapOrdnerZustand* eintrag = m_ordner.Find(pfad);
    const std::uint32_t* nid = eintrag ? eintrag->Uids.Find(uid) : nullptr;
    if (!nid)
        return;
    // The index goes first: nid points into Uids, and the Remove at the end would leave it
    // dangling.
    if (m_uidIndexGilt) {
        if (const auto it = m_uidIndex.find(*nid); it != m_uidIndex.end()) {
            std::erase_if(it->second, [&](const Stelle& s) { return s.Uid == uid && s.Pfad == pfad; });
            if (it->second.empty())
                m_uidIndex.erase(it);
        }
    }
    eintrag->Uids.Remove(uid);
}

void ImapZustand::LeereUids(const std::string& pfad)
{
    if (ImapOrdnerZustand* eintrag = m_ordner.Find(pfad); eintrag && !eintrag->Uids.Empty()) {
        eintrag->Uids.Clear();
        // The index is marked stale instead of being searched for each UID; the next Finde
        // rebuilds it once.
        m_uidIndexGilt = false;
    }
}

void ImapZustand::EntferneOrdner(const std::string& pfad)
{
    if (m_ordner.Remove(pfad)) {
        m_uidIndexGilt = false;
        OrdnerGeaendert();
    }
}

void ImapZustand::BenenneUm(const std::string& alt, const std::string& neu, const std::string& trenner)
{
    // The separator keeps siblings out: renaming "Arbeit" to "Privat" with "/" turns "Arbeit/Alt"
    // into "Privat/Alt" and leaves "Arbeitsamt" as it is.
    const std::string darunter = alt + trenner;
    Ordnerliste umbenannt;
    for (auto& [pfad, ordner] : m_ordner) {
        const bool betroffen = pfad == alt || pfad.starts_with(darunter);
        // Unaffected entries are carried over too, so that the new list keeps the old order, on
        // which "first folder" in the lookups depends.
        umbenannt.Set(betroffen ? neu + pfad.substr(alt.size()) : pfad, std::move(ordner));
    }
    m_ordner = std::move(umbenannt);
    m_uidIndexGilt = false;
    OrdnerGeaendert();
}

void ImapZustand::BaueUidIndex() const
{
    m_uidIndex.clear();
    for (const auto& [pfad, ordner] : m_ordner)
        for (const auto& [uid, nid] : ordner.Uids)
            m_uidIndex[nid].push_back({ pfad, uid });
    // Set last, so a build broken off by an exception still counts as stale.
    m_uidIndexGilt = true;
}

void ImapZustand::BaueOrdnerIndex() const
{
    m_ordnerIndex.clear();
    // try_emplace keeps the first path when several folders share a node id, as all unbound ones
    // do with 0.
    for (const auto& [pfad, ordner] : m_ordner)
        m_ordnerIndex.try_emplace(ordner.OrdnerNid, pfad);
    m_ordnerIndexGilt = true;
}

// Although const, a call may rebuild the index, so concurrent calls on one state need a lock
// outside. PfadVon has the same need.
ImapFundstelle ImapZustand::Finde(std::uint32_t nachrichtNid) const
{
    if (!m_uidIndexGilt)
        BaueUidIndex();
    const auto it = m_uidIndex.find(nachrichtNid);
    if (it == m_uidIndex.end())
        return {};
    const std::vector<Stelle>& stellen = it->second;
    if (stellen.size() == 1)
        return { true, stellen[0].Pfad, stellen[0].Uid };
    // The same message under several UIDs: rare, so the order is looked up.
    for (const auto& eintrag : m_ordner) {
        const std::string& pfad = eintrag.first;
        // The index list is in order of mapping, not of folders. If it holds B with UID 4 and then
        // A with UID 9, but A comes first in the state, the answer is A and 9. Folders not in the
        // list are skipped without reading their UIDs.
        if (std::none_of(stellen.begin(), stellen.end(), [&](const Stelle& s) { return s.Pfad == pfad; }))
            continue;
        for (const auto& [uid, nid] : eintrag.second.Uids)
            if (nid == nachrichtNid)
                return { true, pfad, uid };
    }
    return {};
}

std::optional<std::string> ImapZustand::PfadVon(std::uint32_t ordnerNid) const
{
    if (!m_ordnerIndexGilt)
        BaueOrdnerIndex();
    if (const auto it = m_ordnerIndex.find(ordnerNid); it != m_ordnerIndex.end())
        return it->second;
    return std::nullopt;
}

}
