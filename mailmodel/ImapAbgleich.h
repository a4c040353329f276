#pragma once
// One two-way synchronisation of an IMAP account over an open, logged-in
// connection: queued local changes go to the server first, then every
// selectable server folder is mirrored into the data file. Data file and
// model are touched only on the caller's executor, between network waits,
// and only those stretches are silenced, so what the user changes meanwhile
// is still queued.

#include "mail/net/ImapVerbindung.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/PstAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstDatei.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Mail::Modell {

struct ImapAbgleichErgebnis {
    // Per refused change: its kind, ": " and the server's text.
    std::vector<std::string> Abgelehnt;
    std::int32_t Neu = 0;
    std::int32_t Entfernt = 0;
    std::int32_t Ausgefuehrt = 0;
};

class ImapAbgleich {
public:
    // A server path deeper than this is not mirrored: the loader would not
    // find the folder again and every run would create it anew.
    static constexpr int kHoechsteTiefe = 32;

    explicit ImapAbgleich(std::shared_ptr<Konto> konto);

    asio::awaitable<ImapAbgleichErgebnis> LaufeAsync(Global::Mail::ImapVerbindung* verbindung, std::stop_token token);

    static Global::Office::MapiMessage AlsMapi(std::span<const std::uint8_t> bytes, bool gelesen,
        bool gekennzeichnet, const std::optional<DateTimeOffset>& eingang);
    static Ordnerart Art(const Global::Mail::ImapOrdner& ordner);
    static std::string Sondername(Ordnerart art);

private:
    using Verbindung = Global::Mail::ImapVerbindung;

    void OrdneSonderordnerZu(const std::vector<Global::Mail::ImapOrdner>& liste);
    std::shared_ptr<Mailordner> Lokal(const Global::Mail::ImapOrdner& ordner, const std::string& trenner);
    std::shared_ptr<Mailordner> OrdnerMitKennung(std::uint32_t nid) const;
    asio::awaitable<void> SchickeAsync(Verbindung& v, const std::string& trenner, ImapAbgleichErgebnis& ergebnis,
        std::stop_token token);
    asio::awaitable<bool> FuehreAsync(Verbindung& v, const ImapAenderung& a, const std::string& trenner,
        std::stop_token token);
    asio::awaitable<bool> HaengeAnAsync(Verbindung& v, const ImapAenderung& a, const std::string& ziel,
        std::stop_token token);
    static std::string StabileMessageId(const Global::Office::PstDatei& datei, std::uint32_t nid, const std::string& erzeugt);
    // The newest UID in the folder with this Message-ID that the state does not know yet.
    asio::awaitable<std::optional<std::uint32_t>> SucheAsync(Verbindung& v, const std::string& ziel,
        const std::string& messageId, std::stop_token token);
    asio::awaitable<void> HoleAsync(Verbindung& v, const Global::Mail::ImapOrdner& ordner,
        const std::shared_ptr<Mailordner>& lokal, ImapAbgleichErgebnis& ergebnis, std::stop_token token);
    // The steps of HoleAsync. A new UIDVALIDITY drops every message mapped
    // before; messages gone from the server go locally too (their count is
    // returned); known messages take the server's flags; the rest, missing
    // locally, are fetched and filed one batch at a time.
    void VergissBeiNeuerUidValidity(const std::string& pfad, const Global::Mail::ImapOrdnerStand& stand,
        const std::shared_ptr<Mailordner>& lokal);
    std::int32_t EntferneVomServerGeloeschte(const std::string& pfad, const std::shared_ptr<Mailordner>& lokal,
        const std::vector<Global::Mail::ImapMailKopf>& koepfe);
    std::vector<const Global::Mail::ImapMailKopf*> GleicheFlagsAb(const std::string& pfad,
        const std::shared_ptr<Mailordner>& lokal, const std::vector<Global::Mail::ImapMailKopf>& koepfe);
    void UebernimmFlags(Nachricht& n, const Global::Mail::ImapMailKopf& kopf);
    // Local messages of the folder that no server message maps to (after a
    // lost state, all of them) are tied to missing server messages of the
    // same Message-ID and arrival time, and taken out of fehlend: a lost
    // state downloads none of them twice.
    asio::awaitable<void> VerknuepfeAsync(Verbindung& v, const std::string& pfad,
        const std::shared_ptr<Mailordner>& lokal, std::vector<const Global::Mail::ImapMailKopf*>& fehlend,
        std::stop_token token);
    std::vector<std::shared_ptr<Nachricht>> Ungebunden(const Mailordner& lokal) const;
    using Geladen = std::vector<std::pair<const Global::Mail::ImapMailKopf*, std::vector<std::uint8_t>>>;
    asio::awaitable<Geladen> LadeAsync(
        Verbindung& v, std::span<const Global::Mail::ImapMailKopf* const> koepfe, std::stop_token token);
    void LegeAb(const std::string& pfad, const std::shared_ptr<Mailordner>& lokal, const PstAblage::DateiQuelle& quelle,
        const Geladen& stapel, ImapAbgleichErgebnis& ergebnis);
    asio::awaitable<Global::Mail::ImapOrdnerStand> WaehleAsync(Verbindung& v, const std::string& pfad, std::stop_token token);
    asio::awaitable<void> WaehleWennNoetigAsync(Verbindung& v, const std::string& pfad, std::stop_token token);
    void Entferne(const std::shared_ptr<Mailordner>& ordner, std::uint32_t nid);
    void EntferneUeberall(std::uint32_t nid);
    // Whether the queued change is to a message's states or place, which the
    // fetch then leaves to the next replay.
    static bool Vorgemerkt(const ImapAenderung& aenderung);

    std::shared_ptr<Konto> m_konto;
    ImapAblage* m_ablage;
    std::optional<std::string> m_gewaehlt;
};

}
