#pragma once
// What the synchronisation knows about an IMAP server, kept beside the
// account's data file: per server folder the local folder mirroring it, its
// UIDVALIDITY and which local message holds which UID; and the queue of local
// changes still to be carried out on the server.

#include "base/InsertionOrderedMap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zerant::Mail::Modell {

// One queued local change. Art is one of "Gelesen", "Kennzeichen",
// "Verschiebe", "Loesche", "Hinzu", "NeuerOrdner", "Umbenenne", "LoescheOrdner".
struct ImapAenderung {
    ImapAenderung() = default;
    ImapAenderung(std::string art, std::uint32_t nid, bool an = false, std::uint32_t ziel = 0,
        std::optional<std::string> name = std::nullopt)
        : Art(std::move(art)), Nid(nid), An(an), Ziel(ziel), Name(std::move(name))
    {
    }

    std::string Art;
    std::uint32_t Nid = 0;
    bool An = false;
    // Target or parent folder; 0 = none.
    std::uint32_t Ziel = 0;
    std::optional<std::string> Name;

    bool operator==(const ImapAenderung&) const = default;
    std::string ToString() const;
};

// A node id whose type bits are 0 names no node. The state holds one, as a
// queued change's Nid or a UID's node id, while the data-file change it
// stands for commits: the node index of the newest message or folder the
// change's folder held before. A crash in between leaves it behind, and
// ImapAblage::Berichtige puts in the newer node the commit made, or drops it
// when the commit never happened.
constexpr bool IstVorbehalt(std::uint32_t nid) noexcept { return (nid & 31U) == 0; }
constexpr std::uint32_t Vorbehalt(std::uint32_t neuesteNid) noexcept { return neuesteNid & ~31U; }
constexpr bool NachVorbehalt(std::uint32_t nid, std::uint32_t vorbehalt) noexcept { return (nid >> 5) > (vorbehalt >> 5); }

struct ImapOrdnerZustand {
    // 0 = no local folder known yet.
    std::uint32_t OrdnerNid = 0;
    // 0 = not yet known.
    std::uint32_t UidValidity = 0;
    // Server UID to the node id of its local copy, in the order added.
    InsertionOrderedMap<std::uint32_t, std::uint32_t> Uids;
};

struct ImapFundstelle {
    bool Gefunden = false;
    std::optional<std::string> Pfad;
    std::uint32_t Uid = 0;

    bool operator==(const ImapFundstelle&) const = default;
};

class ImapZustand {
public:
    using Ordnerliste = InsertionOrderedMap<std::string, ImapOrdnerZustand>;

    // Not part of the file; empty: Speichere does nothing.
    std::filesystem::path Pfad;
    // Not part of the file: Lade found it damaged and set it aside.
    bool Beschaedigt = false;
    std::vector<ImapAenderung> Warteschlange;

    // Keyed by the server's path exactly as the server names it. Changed only
    // through the calls below, which keep the lookups of Finde and PfadVon.
    const Ordnerliste& Ordner() const noexcept { return m_ordner; }
    // The entry of the path, created (empty) when missing.
    const ImapOrdnerZustand& Eintrag(const std::string& pfad);
    void Binde(const std::string& pfad, std::uint32_t ordnerNid);
    void SetzeUidValidity(const std::string& pfad, std::uint32_t uidValidity);
    // Maps the UID to the node id, replacing an older mapping of the UID.
    void Ordne(const std::string& pfad, std::uint32_t uid, std::uint32_t nid);
    void Vergiss(const std::string& pfad, std::uint32_t uid);
    void LeereUids(const std::string& pfad);
    void EntferneOrdner(const std::string& pfad);
    // Every entry of the path or below it (path and separator) moves to the
    // new path followed by the rest of its old path.
    void BenenneUm(const std::string& alt, const std::string& neu, const std::string& trenner);

    // A missing file gives an empty state. A file that is not the expected
    // JSON is copied to its name with ".defekt" appended and an empty state
    // marked Beschaedigt is returned; other read failures propagate.
    static ImapZustand Lade(const std::filesystem::path& pfad);
    // The state from the file's bytes; FormatException when they are not the expected document.
    static ImapZustand Lies(std::string_view text);
    std::string Text() const;
    // Replaces the file atomically; nothing when Pfad is empty or the file
    // already holds these bytes.
    void Speichere() const;

    // The first folder, in order, with a UID mapped to the message (within
    // it the first such UID), from an index.
    ImapFundstelle Finde(std::uint32_t nachrichtNid) const;
    // The first folder mirrored to the local folder; 0 finds one not yet mirrored.
    std::optional<std::string> PfadVon(std::uint32_t ordnerNid) const;

private:
    struct Stelle {
        std::string Pfad;
        std::uint32_t Uid;
    };

    ImapOrdnerZustand& Veraenderlich(const std::string& pfad);
    void OrdnerGeaendert() noexcept { m_ordnerIndexGilt = false; }
    void BaueUidIndex() const;
    void BaueOrdnerIndex() const;

    Ordnerliste m_ordner;
    // Built on first use; kept in step by Ordne and Vergiss, dropped by
    // changes that reorder or rename entries.
    mutable std::unordered_map<std::uint32_t, std::vector<Stelle>> m_uidIndex;
    mutable bool m_uidIndexGilt = false;
    mutable std::unordered_map<std::uint32_t, std::string> m_ordnerIndex;
    mutable bool m_ordnerIndexGilt = false;
    // What the file held when we last read or wrote it in full; a save of
    // the same bytes into the file as it was then is left out.
    struct Dateistand {
        bool Da = false;
        std::uintmax_t Geraet = 0;
        std::uintmax_t Inode = 0;
        std::uintmax_t Groesse = 0;
        std::int64_t Sekunden = 0;
        std::int64_t Nanosekunden = 0;
        bool operator==(const Dateistand&) const = default;
    };
    struct Gespeichert {
        std::filesystem::path Pfad;
        std::string Text;
        Dateistand Stand;
    };
    static Dateistand StandVon(const std::filesystem::path& pfad) noexcept;
    void MerkeGespeichert(const std::filesystem::path& pfad, std::string text) const;
    mutable std::optional<Gespeichert> m_gespeichert;
};

}
