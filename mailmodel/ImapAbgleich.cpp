/*
 * Brings an IMAP account and its local data file into step in one run of LaufeAsync. The run lists
 * the server's folders, binds special ones to local folders, replays the queued local changes
 * through SchickeAsync, and then has HoleAsync mirror each selectable folder within the depth
 * limit. Replay comes first, so the fetch sees the server with the user's changes applied. Both
 * halves share the saved state, which ties server paths to local folders and UIDs to node ids, and
 * m_gewaehlt, which records the folder selected on the connection. Since coroutines can be
 * interleaved with user actions, locks and guards end before a wait and lookups are repeated after
 * it.
 */
#include "mailmodel/ImapAbgleich.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mail/mime/MimeLeser.h"
#include "mail/mime/MimeMapi.h"
#include "mail/mime/MimeSchreiber.h"
#include "mail/net/ModifiziertesUtf7.h"
#include "mailmodel/PstAblage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstLtp.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Zerant::Mail::Modell {

namespace {

using Global::Mail::ImapAblehnung;
using Global::Mail::ImapOrdner;
using Global::Mail::ModifiziertesUtf7;
using Global::Office::MapiProperty;
namespace MapiId = Global::Office::MapiId;
namespace MapiKennzeichen = Global::Office::MapiKennzeichen;
namespace MapiNachrichtFlag = Global::Office::MapiNachrichtFlag;
namespace MapiTyp = Global::Office::MapiTyp;

// Downloads of a folder go into the data file and the state together, this many at a time.
constexpr std::size_t kStapel = 25;

// A null list counts as no flags; names are compared without regard to ASCII case, as IMAP flags
// require.
bool HatFlag(const std::shared_ptr<const std::vector<std::string>>& flags, std::string_view flag)
{
    return flags && std::any_of(flags->begin(), flags->end(), [&](const std::string& f) { return GleichOhneAsciiFall(f, flag); });
}

// Derives equality from the ordering OhneFall gives: two names are equal when neither sorts before
// the other.
bool GleichUnicodeOhneFall(std::string_view a, std::string_view b) noexcept
{
    const OhneFall kleiner;
    return !kleiner(a, b) && !kleiner(b, a);
}

// Built outside the coroutines: g++ 12 cannot build braced lists of strings inside one.
std::vector<std::uint32_t> Eine(std::uint32_t uid)
{
    return std::vector<std::uint32_t>(1, uid);
}

// A draft is marked \Seen whatever its local read state, so entwurf is tested first.
std::vector<std::string> Flags(bool entwurf, bool gelesen)
{
    if (entwurf)
        return { "\\Seen", "\\Draft" };
    if (gelesen)
        return { "\\Seen" };
    return {};
}

// Any kind other than "Gelesen" gives \Flagged; FuehreAsync calls this for "Gelesen" and
// "Kennzeichen" alone.
std::vector<std::string> Flag(const std::string& art)
{
    return std::vector<std::string>(1, art == "Gelesen" ? "\\Seen" : "\\Flagged");
}

// Called before a queue entry is replayed and before a mail is downloaded, so a stop noticed here
// falls between two steps and leaves no entry half done.
void PruefeAbbruch(const std::stop_token& token)
{
    if (token.stop_requested())
        throw OperationCanceledException("Der Vorgang wurde abgebrochen.");
}

// Parts of a server path at every separator; empty parts stay parts.
std::vector<std::string> Teile(const std::string& pfad, const std::string& trenner)
{
    // The separator must not be empty: it would be found at the same position again and again and
    // the loop would not end. LaufeAsync ensures this by starting from "/" and accepting non-empty
    // separators alone. "a//b" split at "/" gives "a", "" and "b".
    std::vector<std::string> teile;
    std::size_t anfang = 0;
    for (std::size_t pos; (pos = pfad.find(trenner, anfang)) != std::string::npos; anfang = pos + trenner.size())
        teile.push_back(pfad.substr(anfang, pos - anfang));
    teile.push_back(pfad.substr(anfang));
    return teile;
}

}

ImapAbgleich::ImapAbgleich(std::shared_ptr<Konto> konto)
    : m_konto(std::move(konto))
{
    if (!m_konto)
        throw ArgumentNullException("konto");
    // The cast doubles as the type check: a missing store or one of another type gives null and is
    // refused below.
    m_ablage = dynamic_cast<ImapAblage*>(m_konto->Ablage().get());
    if (!m_ablage)
        throw ArgumentException("Das Konto ist kein IMAP-Konto.", "konto");
}

// Decides in order of reliability: the reserved name INBOX, then the attributes the server
// reports, and the folder's name last. The first attribute that matches the table wins, so a name
// is not consulted when the server has marked the folder.
Ordnerart ImapAbgleich::Art(const ImapOrdner& ordner)
{
    if (GleichOhneAsciiFall(ordner.Pfad, "INBOX"))
        return Ordnerart::Posteingang;
    static const std::pair<std::string_view, Ordnerart> kSonder[] = {
        { "\\DRAFTS", Ordnerart::Entwuerfe },
        { "\\SENT", Ordnerart::Gesendet },
        { "\\TRASH", Ordnerart::Geloescht },
        { "\\JUNK", Ordnerart::Spam },
        { "\\ARCHIVE", Ordnerart::Archiv },
    };
    if (ordner.Merkmale)
        for (const std::string& merkmal : *ordner.Merkmale)
            for (const auto& [name, art] : kSonder)
                if (GleichOhneAsciiFall(merkmal, name))
                    return art;
    const Ordnerart art = PstAblage::ArtAusName(ordner.Name);
    // A server folder that merely bears the name of an outbox or feed folder is mirrored as an
    // ordinary one.
    return art == Ordnerart::Postausgang || art == Ordnerart::RssFeeds ? Ordnerart::Normal : art;
}

// Gives the name for a special folder that Lokal has to create; kinds without a case of their own
// share the last name.
std::string ImapAbgleich::Sondername(Ordnerart art)
{
    switch (art) {
    case Ordnerart::Posteingang:
        return "Posteingang";
    case Ordnerart::Entwuerfe:
        return "Entwürfe";
    case Ordnerart::Gesendet:
        return "Gesendete Elemente";
    case Ordnerart::Geloescht:
        return "Gelöschte Elemente";
    case Ordnerart::Spam:
        return "Junk-E-Mail";
    default:
        return "Archiv";
    }
}

// Converts a raw mail and lets the server's flags and arrival time override what the mail itself
// yields. The overridden properties are left out of the copy and added once at the end, so none of
// them occurs twice.
Global::Office::MapiMessage ImapAbgleich::AlsMapi(std::span<const std::uint8_t> bytes, bool gelesen,
    bool gekennzeichnet, const std::optional<DateTimeOffset>& eingang)
{
    int zaehler = 0;
    const auto mapi = Global::Mail::MimeMapi::AlsMapi(Global::Mail::MimeLeser::Teil(bytes, 0, zaehler));
    std::int32_t flags = 0;
    Global::Office::MapiPropertyListe eigenschaften;
    for (const MapiProperty& p : mapi->Properties()) {
        if (p.PropertyId == MapiId::kMessageFlags) {
            if (const auto* wert = std::get_if<std::int32_t>(&p.Value))
                flags = *wert;
            continue;
        }
        // Without an arrival time from the server the mail's own delivery time is kept.
        if (p.PropertyId == MapiId::kFlagStatus || (eingang && p.PropertyId == MapiId::kMessageDeliveryTime))
            continue;
        eigenschaften.push_back(p);
    }
    // Changes the read bit alone; other bits taken from the converted mail survive.
    flags = gelesen ? (flags | MapiNachrichtFlag::kGelesen) : (flags & ~MapiNachrichtFlag::kGelesen);
    eigenschaften.push_back({ MapiId::kMessageFlags, MapiTyp::kInt32, flags, std::nullopt });
    if (gekennzeichnet)
        eigenschaften.push_back(
            { MapiId::kFlagStatus, MapiTyp::kInt32, MapiKennzeichen::kGekennzeichnet, std::nullopt });
    if (eingang)
        eigenschaften.push_back({ MapiId::kMessageDeliveryTime, MapiTyp::kZeit, eingang->UtcDateTime(), std::nullopt });
    return Global::Office::MapiMessage(std::make_shared<const Global::Office::MapiPropertyListe>(std::move(eigenschaften)),
        std::make_shared<const Global::Office::MapiEmpfaengerListe>(mapi->Recipients()),
        std::make_shared<const Global::Office::MapiAnlagenListe>(mapi->Attachments()));
}

asio::awaitable<ImapAbgleichErgebnis> ImapAbgleich::LaufeAsync(Verbindung* verbindung, std::stop_token token)
{
    if (!verbindung)
        throw ArgumentNullException("verbindung");
    Verbindung& v = *verbindung;
    ImapAbgleichErgebnis ergebnis;
    // The connection may be a new one with nothing selected; a path left from an earlier run would
    // make WaehleWennNoetigAsync skip a select that is needed.
    m_gewaehlt.reset();
    std::vector<ImapOrdner> liste = co_await v.OrdnerAsync(token);
    // The first non-empty separator in the list serves for all paths of this run; "/" stands in
    // when no folder reports one.
    std::string trenner = "/";
    for (const ImapOrdner& o : liste)
        if (o.Trennzeichen && !o.Trennzeichen->empty()) {
            trenner = *o.Trennzeichen;
            break;
        }
    // Must precede the replay: a queued change that targets a local special folder needs that
    // folder's server path, and an unbound folder has none.
    OrdneSonderordnerZu(liste);
    if (!m_ablage->Zustand().Warteschlange.empty()) {
        co_await SchickeAsync(v, trenner, ergebnis, token);
        // Replayed entries may have created, renamed or deleted folders, so the first list can be
        // out of date.
        liste = co_await v.OrdnerAsync(token);
    }
    for (const ImapOrdner& o : liste) {
        // Depth is the number of path parts, so "a/b/c" with "/" counts as 3; deeper folders than
        // the limit are not mirrored.
        if (!o.Waehlbar() || Teile(o.Pfad, trenner).size() > static_cast<std::size_t>(kHoechsteTiefe))
            continue;
        std::shared_ptr<Mailordner> lokal;
        {
            // The block ends the guard before HoleAsync starts to wait on the server.
            const auto still = m_ablage->Still();
            lokal = Lokal(o, trenner);
        }
        co_await HoleAsync(v, o, lokal, ergebnis, token);
    }
    m_ablage->Zustand().Speichere();
    co_return ergebnis;
}

// Searches the account's folders anew at each call and gives null when the folder no longer
// exists; callers must allow for that.
std::shared_ptr<Mailordner> ImapAbgleich::OrdnerMitKennung(std::uint32_t nid) const
{
    for (const auto& o : m_konto->AlleOrdner())
        if (o->HatKennung() && o->Kennung() == nid)
            return o;
    return nullptr;
}

// Binds special folders of the server to local folders of the same kind that already exist, and
// creates nothing. A server folder without a free counterpart stays unbound here and is dealt with
// by Lokal.
void ImapAbgleich::OrdneSonderordnerZu(const std::vector<ImapOrdner>& liste)
{
    auto& zustand = m_ablage->Zustand();
    for (const ImapOrdner& o : liste) {
        if (!o.Waehlbar())
            continue;
        const Ordnerart art = Art(o);
        if (art == Ordnerart::Normal)
            continue;
        // An existing binding is kept, even if the folder's kind would now be judged differently.
        if (const auto* eintrag = zustand.Ordner().Find(o.Pfad); eintrag && eintrag->OrdnerNid != 0)
            continue;
        // Collected again for each server folder, because the previous pass of the loop may have
        // bound one. With two archive folders on the server and one local, the first takes it and
        // the second finds it taken.
        std::set<std::uint32_t> vergeben;
        for (const auto& [pfad, eintrag] : zustand.Ordner())
            vergeben.insert(eintrag.OrdnerNid);
        for (const auto& lokal : m_konto->AlleOrdner())
            if (lokal->Art() == art && lokal->HatKennung() && !vergeben.contains(lokal->Kennung())) {
                zustand.Binde(o.Pfad, lokal->Kennung());
                break;
            }
    }
}

// Finds or creates the local folder for a server folder, trying the stored binding, then the
// special kind, then the path. It does not store the binding itself; HoleAsync does so once the
// server has let the folder be selected.
std::shared_ptr<Mailordner> ImapAbgleich::Lokal(const ImapOrdner& ordner, const std::string& trenner)
{
    auto& zustand = m_ablage->Zustand();
    // A binding whose local folder is gone falls through, and a folder is looked for or created as
    // if there were none.
    if (const auto* eintrag = zustand.Ordner().Find(ordner.Pfad); eintrag && eintrag->OrdnerNid != 0)
        if (auto lokal = OrdnerMitKennung(eintrag->OrdnerNid))
            return lokal;
    const Ordnerart art = Art(ordner);
    if (art != Ordnerart::Normal) {
        std::set<std::uint32_t> vergeben;
        for (const auto& [pfad, eintrag] : zustand.Ordner())
            vergeben.insert(eintrag.OrdnerNid);
        for (const auto& lokal : m_konto->AlleOrdner())
            if (lokal->Art() == art && lokal->HatKennung() && !vergeben.contains(lokal->Kennung()))
                return lokal;
        // A special folder is created at the top level, wherever the server keeps it.
        return m_konto->NeuerOrdner(nullptr, Sondername(art), art);
    }
    std::shared_ptr<Mailordner> eltern;
    // Walks down one level per part: "Projekte/Alt" looks for "Projekte" at the top and "Alt"
    // beneath it, creating what is missing. Teile returns at least one part, so eltern is set when
    // the loop ends.
    for (const std::string& teil : Teile(ModifiziertesUtf7::Dekodiere(ordner.Pfad), trenner)) {
        const auto& ebene = eltern ? eltern->Unterordner() : m_konto->Ordner();
        std::shared_ptr<Mailordner> gefunden;
        for (const auto& o : ebene)
            if (o->Art() == Ordnerart::Normal && GleichUnicodeOhneFall(o->Name(), teil)) {
                gefunden = o;
                break;
            }
        eltern = gefunden ? gefunden : m_konto->NeuerOrdner(eltern, teil, Ordnerart::Normal);
    }
    return eltern;
}

// Tells whether an entry concerns a message whose local state must win over the server's;
// GleicheFlagsAb collects the node ids of such entries. Folder entries have to stay out, because
// their Nid names a folder.
bool ImapAbgleich::Vorgemerkt(const ImapAenderung& a)
{
    return a.Art == "Gelesen" || a.Art == "Kennzeichen" || a.Art == "Verschiebe" || a.Art == "Loesche";
}

asio::awaitable<Global::Mail::ImapOrdnerStand> ImapAbgleich::WaehleAsync(
    Verbindung& v, const std::string& pfad, std::stop_token token)
{
    // Cleared before the wait: if the select fails, no folder is recorded as selected and the next
    // access selects again.
    m_gewaehlt.reset();
    const auto stand = co_await v.WaehleAsync(pfad, token);
    m_gewaehlt = pfad;
    co_return stand;
}

// Lets consecutive changes in one folder share a single select.
asio::awaitable<void> ImapAbgleich::WaehleWennNoetigAsync(Verbindung& v, const std::string& pfad, std::stop_token token)
{
    if (m_gewaehlt != pfad)
        co_await WaehleAsync(v, pfad, token);
}

// Replays the queue from its head, one entry at a time, and removes an entry once it was carried
// out, found to be without object, or refused by the server. Other errors leave the loop with the
// entry still at the head, so the next run tries it again.
asio::awaitable<void> ImapAbgleich::SchickeAsync(
    Verbindung& v, const std::string& trenner, ImapAbgleichErgebnis& ergebnis, std::stop_token token)
{
    auto& zustand = m_ablage->Zustand();
    while (!zustand.Warteschlange.empty()) {
        PruefeAbbruch(token);
        // Copied, because the queue may grow during the wait and a reference into it could become
        // invalid.
        const ImapAenderung aenderung = zustand.Warteschlange.front();
        std::optional<std::string> abgelehnt;
        bool ausgefuehrt = false;
        try {
            ausgefuehrt = co_await FuehreAsync(v, aenderung, trenner, token);
        } catch (const ImapAblehnung& e) {
            // A refusal is reported in the result and does not stop the entries behind it.
            abgelehnt = aenderung.Art + ": " + e.what();
        }
        ImapAblage::Haltepunkt("nach Server");
        if (ausgefuehrt)
            ++ergebnis.Ausgefuehrt;
        if (abgelehnt)
            ergebnis.Abgelehnt.push_back(std::move(*abgelehnt));
        // The user may have queued more meanwhile; only the head is ours.
        zustand.Warteschlange.erase(zustand.Warteschlange.begin());
        // Saved after each entry, so an interruption later in the queue does not bring finished
        // ones back.
        zustand.Speichere();
    }
}

// Carries out one entry and returns whether it took effect on the server; false means its message,
// folder or target is not known there or no longer exists locally. The state is changed after the
// server has agreed, so a failed command leaves the mapping as it was.
asio::awaitable<bool> ImapAbgleich::FuehreAsync(
    Verbindung& v, const ImapAenderung& a, const std::string& trenner, std::stop_token token)
{
    auto& zustand = m_ablage->Zustand();
    if (a.Art == "Gelesen" || a.Art == "Kennzeichen") {
        const ImapFundstelle wo = zustand.Finde(a.Nid);
        // A message without a UID is not on the server as far as the state knows, so there is
        // nothing to mark.
        if (!wo.Gefunden)
            co_return false;
        co_await WaehleWennNoetigAsync(v, *wo.Pfad, token);
        co_await v.SetzeFlagsAsync(Eine(wo.Uid), Flag(a.Art),
            a.An ? Global::Mail::FlagAenderung::Hinzufuegen : Global::Mail::FlagAenderung::Entfernen, token);
        co_return true;
    }
    if (a.Art == "Loesche") {
        const ImapFundstelle wo = zustand.Finde(a.Nid);
        if (!wo.Gefunden)
            co_return false;
        co_await WaehleWennNoetigAsync(v, *wo.Pfad, token);
        co_await v.LoescheAsync(Eine(wo.Uid), token);
        zustand.Vergiss(*wo.Pfad, wo.Uid);
        co_return true;
    }
    if (a.Art == "Hinzu") {
        const auto ziel = zustand.PfadVon(a.Ziel);
        // State entries can carry node id 0 for a missing local folder, so a path found for target
        // 0 would not name a real destination.
        if (!ziel || a.Ziel == 0)
            co_return false;
        co_return co_await HaengeAnAsync(v, a, *ziel, token);
    }
    if (a.Art == "Verschiebe") {
        const auto ziel = zustand.PfadVon(a.Ziel);
        if (!ziel || a.Ziel == 0)
            co_return false;
        const ImapFundstelle wo = zustand.Finde(a.Nid);
        // A message the server does not have yet cannot be moved there; it is appended to the
        // target instead.
        if (!wo.Gefunden)
            co_return co_await HaengeAnAsync(v, a, *ziel, token);
        co_await WaehleWennNoetigAsync(v, *wo.Pfad, token);
        const auto neu = co_await v.VerschiebeAsync(Eine(wo.Uid), *ziel, token);
        zustand.Vergiss(*wo.Pfad, wo.Uid);
        // With the new UID known the local message keeps its node id and is mapped to the new
        // place. Otherwise it is removed locally, and fetching the target folder brings it back
        // under its UID; keeping it would leave a second copy.
        if (const auto it = neu.find(wo.Uid); it != neu.end() && zustand.Ordner().Contains(*ziel)) {
            zustand.Ordne(*ziel, it->second, a.Nid);
        } else {
            const auto still = m_ablage->Still();
            EntferneUeberall(a.Nid);
        }
        co_return true;
    }
    if (a.Art == "NeuerOrdner") {
        const auto lokal = OrdnerMitKennung(a.Nid);
        // Outbox and search folders exist locally alone, and a folder that already has a path must
        // not be created twice.
        if (!lokal || lokal->Art() == Ordnerart::Postausgang || lokal->Art() == Ordnerart::Suchordner
            || zustand.PfadVon(a.Nid))
            co_return false;
        std::string pfad;
        if (a.Ziel != 0) {
            const auto eltern = zustand.PfadVon(a.Ziel);
            // Without a server path for the parent there is no place to create the folder in.
            if (!eltern)
                co_return false;
            pfad = *eltern + trenner;
        }
        // The name stored in the entry takes precedence over the folder's present one. It is
        // encoded by itself, so the parent path, already in server form, is not encoded again.
        pfad += ModifiziertesUtf7::Kodiere(a.Name.value_or(lokal->Name()));
        co_await v.LegeOrdnerAnAsync(pfad, token);
        zustand.Binde(pfad, a.Nid);
        co_return true;
    }
    if (a.Art == "Umbenenne") {
        const auto alt = a.Nid == 0 ? std::nullopt : zustand.PfadVon(a.Nid);
        if (!alt)
            co_return false;
        // Keeps everything up to and including the last separator and replaces the rest: for "a/b"
        // renamed to "c", schnitt is 1, the kept part is "a/" and the new path "a/c". A top folder
        // has no separator and keeps nothing.
        const std::size_t schnitt = alt->rfind(trenner);
        const std::string neu = (schnitt == std::string::npos ? std::string() : alt->substr(0, schnitt + trenner.size()))
            + ModifiziertesUtf7::Kodiere(a.Name.value_or(std::string()));
        co_await v.BenenneOrdnerUmAsync(*alt, neu, token);
        zustand.BenenneUm(*alt, neu, trenner);
        // The recorded path may be the old name or lie beneath it, so the next access has to
        // select anew.
        m_gewaehlt.reset();
        co_return true;
    }
    if (a.Art == "LoescheOrdner") {
        const auto pfad = a.Nid == 0 ? std::nullopt : zustand.PfadVon(a.Nid);
        if (!pfad)
            co_return false;
        co_await v.LoescheOrdnerAsync(*pfad, token);
        zustand.EntferneOrdner(*pfad);
        m_gewaehlt.reset();
        co_return true;
    }
    // An entry of an unknown kind counts as not carried out, and SchickeAsync drops it.
    co_return false;
}

// Uploads a local message to a server folder. It must still lie in the local target folder when
// its turn comes; if it was moved on or deleted meanwhile, nothing is sent.
asio::awaitable<bool> ImapAbgleich::HaengeAnAsync(
    Verbindung& v, const ImapAenderung& a, const std::string& ziel, std::stop_token token)
{
    const std::uint32_t nid = a.Nid;
    const auto ordner = OrdnerMitKennung(a.Ziel);
    if (!ordner)
        co_return false;
    const auto& nachrichten = ordner->Nachrichten();
    const auto nachricht = std::find_if(nachrichten.begin(), nachrichten.end(),
        [&](const auto& n) { return n->HatKennung() && n->Kennung() == nid; });
    if (nachricht == nachrichten.end())
        co_return false;
    std::vector<std::uint8_t> bytes;
    std::string messageId;
    {
        // The lock covers reading and converting the message, and the block releases it before the
        // first wait on the server.
        const auto sperre = m_ablage->Innen()->Sperre();
        const auto datei = m_ablage->Innen()->Datei();
        const auto mapi = datei->Nachricht(nid);
        auto mime = Global::Mail::MimeMapi::AusMapi(*mapi);
        // A message without a stored Message-ID would get a newly generated one at each attempt,
        // and the search after an interrupted append could not find it.
        if (!Global::Office::PstWert::Text(mapi->Properties(), MapiId::kInternetMessageId))
            mime.MessageId = StabileMessageId(*datei, nid, mime.MessageId);
        messageId = mime.MessageId;
        bytes = Global::Mail::MimeSchreiber::Schreibe(mime);
    }
    auto& zustand = m_ablage->Zustand();
    std::optional<std::uint32_t> uid;
    // An append that was under way when the last run ended may have reached
    // the server: found there by its Message-ID, it is not sent twice.
    if (a.An)
        uid = co_await SucheAsync(v, ziel, messageId, token);
    if (!uid) {
        // Sets the mark in the queue itself, since a is a copy, and saves it before sending, so
        // that an interrupted run leaves a trace. This relies on the entry still being the head of
        // the queue, as SchickeAsync ensures.
        zustand.Warteschlange.front().An = true;
        zustand.Speichere();
        uid = co_await v.AnhaengenAsync(
            ziel, bytes, Flags(ordner->Art() == Ordnerart::Entwuerfe, (*nachricht)->Gelesen()), token);
    }
    // A server that does not report the new UID leaves nothing to map. The local copy is then
    // removed and comes back with the fetch of the folder, instead of standing beside a downloaded
    // twin.
    if (uid && zustand.Ordner().Contains(ziel)) {
        zustand.Ordne(ziel, *uid, nid);
    } else {
        const auto still = m_ablage->Still();
        EntferneUeberall(nid);
    }
    co_return true;
}

std::string ImapAbgleich::StabileMessageId(
    const Global::Office::PstDatei& datei, std::uint32_t nid, const std::string& erzeugt)
{
    // The store's record key names the data file; with the node id the
    // Message-ID stays the same for every append of this message.
    const auto* eigenschaft = Global::Office::PstWert::Finde(datei.Speicher(), MapiId::kRecordKey);
    const auto* schluessel = eigenschaft ? std::get_if<Global::Office::MapiBytes>(&eigenschaft->Value) : nullptr;
    const auto at = erzeugt.rfind('@');
    // Without a record key or an "@" there is nothing to build from, and the generated id is used
    // unchanged.
    if (!schluessel || !*schluessel || (*schluessel)->empty() || at == std::string::npos)
        return erzeugt;
    // Key bytes 0x0A and 0xFF with node id 36 give "0aff.24" before the "@"; the part from the "@"
    // on is taken from the generated id, closing bracket included.
    std::string id = "<";
    for (const std::uint8_t b : **schluessel)
        fmt::format_to(std::back_inserter(id), "{:02x}", b);
    fmt::format_to(std::back_inserter(id), ".{:x}", nid);
    return id + erzeugt.substr(at);
}

// Looks for a message by its Message-ID and returns the highest UID not yet mapped to a local
// message, or none. With hits 7, 12 and 15, of which 15 is mapped, the result is 12.
asio::awaitable<std::optional<std::uint32_t>> ImapAbgleich::SucheAsync(
    Verbindung& v, const std::string& ziel, const std::string& messageId, std::stop_token token)
{
    std::string befehl;
    try {
        befehl = "UID SEARCH HEADER Message-ID " + Verbindung::Zeichenkette(messageId);
    } catch (const Global::Mail::MailException&) {
        // Not sendable as a quoted string: appended again rather than lost.
    }
    if (befehl.empty())
        co_return std::nullopt;
    // UID SEARCH works on the selected folder, so the target has to be selected first.
    co_await WaehleAsync(v, ziel, token);
    const auto* eintrag = m_ablage->Zustand().Ordner().Find(ziel);
    std::optional<std::uint32_t> gefunden;
    for (const auto& antwort : co_await v.BefehlAsync(befehl, token)) {
        const auto& werte = antwort.Werte();
        if (werte.empty() || !GleichOhneAsciiFall(werte.front().Text(), "SEARCH"))
            continue;
        // The first value is the word SEARCH itself. UIDs are non-zero 32-bit numbers, so values
        // outside that range are ignored before the cast.
        for (std::size_t i = 1; i < werte.size(); ++i) {
            const auto zahl = werte[i].Zahl();
            if (zahl && *zahl > 0 && *zahl <= 0xFFFFFFFF && !(eintrag && eintrag->Uids.Contains(static_cast<std::uint32_t>(*zahl))))
                gefunden = std::max(gefunden.value_or(0), static_cast<std::uint32_t>(*zahl));
        }
    }
    co_return gefunden;
}

// Mirrors one server folder into its local folder: removes what the server no longer has, takes
// over flags, links mails that already exist locally, and downloads the rest in batches.
asio::awaitable<void> ImapAbgleich::HoleAsync(Verbindung& v, const ImapOrdner& ordner,
    const std::shared_ptr<Mailordner>& lokal, ImapAbgleichErgebnis& ergebnis, std::stop_token token)
{
    auto& zustand = m_ablage->Zustand();
    const std::string pfad = ordner.Pfad;
    // Each step looks the folder's state up by its path anew: a rename
    // replayed while we wait rebuilds the map.
    const Global::Mail::ImapOrdnerStand stand = co_await WaehleAsync(v, pfad, token);
    zustand.Binde(pfad, lokal->Kennung());
    // Has to come before UIDs are compared: after a change of UIDVALIDITY the same number may mean
    // another mail.
    VergissBeiNeuerUidValidity(pfad, stand, lokal);
    std::vector<Global::Mail::ImapMailKopf> koepfe;
    // An empty folder is not asked for headers; the empty list then makes all its mapped messages
    // count as deleted.
    if (stand.Anzahl != 0)
        koepfe = co_await v.KoepfeAsync(1, token);

    // Points into koepfe, which therefore must stay unchanged until the last batch is stored.
    std::vector<const Global::Mail::ImapMailKopf*> fehlend;
    {
        const auto still = m_ablage->Still();
        ergebnis.Entfernt += EntferneVomServerGeloeschte(pfad, lokal, koepfe);
        fehlend = GleicheFlagsAb(pfad, lokal, koepfe);
    }

    if (!fehlend.empty())
        co_await VerknuepfeAsync(v, pfad, lokal, fehlend, token);

    const auto quelle = PstAblage::Quelle(m_ablage->Innen());
    // 60 missing mails make batches of 25, 25 and 10. Each is stored before the next is loaded, so
    // a break costs at most the batch in progress.
    for (std::size_t anfang = 0; anfang < fehlend.size(); anfang += kStapel) {
        const auto teil = std::span(fehlend).subspan(anfang, std::min(kStapel, fehlend.size() - anfang));
        auto stapel = co_await LadeAsync(v, teil, token);
        if (!stapel.empty())
            LegeAb(pfad, lokal, quelle, stapel, ergebnis);
    }
    zustand.Speichere();
}

void ImapAbgleich::VergissBeiNeuerUidValidity(
    const std::string& pfad, const Global::Mail::ImapOrdnerStand& stand, const std::shared_ptr<Mailordner>& lokal)
{
    // A server that reports no UIDVALIDITY cannot tell us its UIDs changed.
    if (stand.UidValidity == 0)
        return;
    auto& zustand = m_ablage->Zustand();
    const auto bekannt = zustand.Eintrag(pfad).UidValidity;
    // A stored value of 0 means none was recorded yet, so the first run notes the server's value
    // and removes nothing. On a change the mapped messages go, and the folder is fetched again
    // from scratch.
    if (bekannt != 0 && bekannt != stand.UidValidity) {
        const auto still = m_ablage->Still();
        for (const auto& [uid, nid] : zustand.Eintrag(pfad).Uids)
            Entferne(lokal, nid);
        zustand.LeereUids(pfad);
    }
    zustand.SetzeUidValidity(pfad, stand.UidValidity);
}

std::int32_t ImapAbgleich::EntferneVomServerGeloeschte(const std::string& pfad,
    const std::shared_ptr<Mailordner>& lokal, const std::vector<Global::Mail::ImapMailKopf>& koepfe)
{
    auto& zustand = m_ablage->Zustand();
    std::unordered_set<std::uint32_t> aufServer;
    aufServer.reserve(koepfe.size());
    for (const auto& k : koepfe)
        aufServer.insert(k.Uid);
    // Collected first and removed afterwards, because Vergiss changes the map this loop walks
    // through.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> weg;
    for (const auto& [uid, nid] : zustand.Eintrag(pfad).Uids)
        if (!aufServer.contains(uid))
            weg.emplace_back(uid, nid);
    for (const auto& [uid, nid] : weg) {
        Entferne(lokal, nid);
        zustand.Vergiss(pfad, uid);
    }
    return static_cast<std::int32_t>(weg.size());
}

// Compares the server's headers with the local folder, takes over changed flags at once, and
// returns the headers still to be fetched. The pointers refer to koepfe, so the caller must keep
// that list alive.
std::vector<const Global::Mail::ImapMailKopf*> ImapAbgleich::GleicheFlagsAb(const std::string& pfad,
    const std::shared_ptr<Mailordner>& lokal, const std::vector<Global::Mail::ImapMailKopf>& koepfe)
{
    auto& zustand = m_ablage->Zustand();
    std::vector<const Global::Mail::ImapMailKopf*> fehlend;
    std::unordered_set<std::uint32_t> gesehen;
    gesehen.reserve(koepfe.size());
    // Looked up once per folder: a folder of thousands would otherwise be
    // walked for each of its messages. Nothing waits in this stretch, so
    // neither the queue nor the folder changes meanwhile.
    std::unordered_map<std::uint32_t, Nachricht*> vorhanden;
    std::unordered_set<std::uint32_t> vorgemerkt;
    if (!koepfe.empty()) {
        vorhanden.reserve(lokal->Nachrichten().size());
        for (const auto& n : lokal->Nachrichten())
            if (n->HatKennung())
                vorhanden.try_emplace(n->Kennung(), n.get());
        for (const ImapAenderung& a : zustand.Warteschlange)
            if (Vorgemerkt(a))
                vorgemerkt.insert(a.Nid);
    }
    for (const auto& k : koepfe) {
        // A server repeating a UID gets it mirrored once.
        if (!gesehen.insert(k.Uid).second)
            continue;
        if (const std::uint32_t* nid = zustand.Eintrag(pfad).Uids.Find(k.Uid)) {
            // The user's own change to it waits for the next replay; it wins.
            if (vorgemerkt.contains(*nid))
                continue;
            // A mapped UID whose message is not in this folder falls through and is fetched again,
            // unless the server has it marked as deleted.
            if (const auto it = vorhanden.find(*nid); it != vorhanden.end()) {
                UebernimmFlags(*it->second, k);
                continue;
            }
        }
        // Without UIDPLUS a replayed deletion or move only marks the
        // source \Deleted until an expunge; fetched again it would
        // come back here.
        if (HatFlag(k.Flags, "\\Deleted"))
            continue;
        fehlend.push_back(&k);
    }
    return fehlend;
}

// Writes differences alone, to the file first and then to the object in memory, so a failed write
// leaves the object with its old value. Callers hold the guard from Still().
void ImapAbgleich::UebernimmFlags(Nachricht& n, const Global::Mail::ImapMailKopf& kopf)
{
    auto& bearbeiter = m_ablage->Innen()->Bearbeiter();
    const bool gelesen = HatFlag(kopf.Flags, "\\Seen");
    const bool markiert = HatFlag(kopf.Flags, "\\Flagged");
    if (n.Gelesen() != gelesen) {
        bearbeiter.SetzeGelesen(n.Kennung(), gelesen);
        n.SetGelesen(gelesen);
    }
    if (n.Gekennzeichnet() != markiert) {
        bearbeiter.SetzeKennzeichen(n.Kennung(), markiert);
        n.SetGekennzeichnet(markiert);
    }
}

// Lists the messages for which the state knows no UID in any folder; these are the ones
// VerknuepfeAsync may link.
std::vector<std::shared_ptr<Nachricht>> ImapAbgleich::Ungebunden(const Mailordner& lokal) const
{
    const auto& zustand = m_ablage->Zustand();
    std::vector<std::shared_ptr<Nachricht>> out;
    for (const auto& n : lokal.Nachrichten())
        if (n->HatKennung() && !zustand.Finde(n->Kennung()).Gefunden)
            out.push_back(n);
    return out;
}

// Links mails missing from the mapping to local messages with the same Message-ID and takes them
// out of fehlend, which saves their download and avoids duplicates.
asio::awaitable<void> ImapAbgleich::VerknuepfeAsync(Verbindung& v, const std::string& pfad,
    const std::shared_ptr<Mailordner>& lokal, std::vector<const Global::Mail::ImapMailKopf*>& fehlend,
    std::stop_token token)
{
    // Without unbound local messages there is nothing to link, and the server need not be asked.
    if (Ungebunden(*lokal).empty())
        co_return;
    std::vector<std::uint32_t> uids;
    uids.reserve(fehlend.size());
    for (const auto* k : fehlend)
        uids.push_back(k->Uid);
    const auto ids = co_await v.MessageIdsAsync(std::move(uids), token);
    if (ids.empty())
        co_return;
    // Looked up after the wait: the user may have changed the folder meanwhile.
    const auto still = m_ablage->Still();
    struct Kandidat {
        std::shared_ptr<Nachricht> Mail;
        std::optional<DateTime> Eingang;
    };
    // A list per Message-ID, since a folder may hold several copies of one mail.
    std::unordered_map<std::string, std::vector<Kandidat>> frei;
    const auto datei = m_ablage->Innen()->Datei();
    for (auto& n : Ungebunden(*lokal)) {
        std::optional<Global::Office::MapiPropertyListe> p;
        try {
            p = datei->Nachricht(n->Kennung())->Properties();
        } catch (const std::exception&) {
            // A message the file cannot give back is fetched anew.
            continue;
        }
        if (auto id = Global::Office::PstWert::Text(*p, MapiId::kInternetMessageId); id && !id->empty())
            frei[*id].push_back({ std::move(n), Global::Office::PstWert::Zeit(*p, MapiId::kMessageDeliveryTime) });
    }
    if (frei.empty())
        co_return;
    auto& zustand = m_ablage->Zustand();
    std::erase_if(fehlend, [&](const Global::Mail::ImapMailKopf* k) {
        const auto id = ids.find(k->Uid);
        const auto gleiche = id == ids.end() ? frei.end() : frei.find(id->second);
        if (gleiche == frei.end())
            return false;
        auto& kandidaten = gleiche->second;
        const auto passt = std::find_if(kandidaten.begin(), kandidaten.end(), [&](const Kandidat& c) {
            // Copies with one Message-ID are told apart by arrival time, which must agree to the
            // tick; a time missing on either side counts as agreement.
            return !c.Eingang || !k->Eingang || c.Eingang->Ticks() == k->Eingang->UtcDateTime().Ticks();
        });
        if (passt == kandidaten.end())
            return false;
        zustand.Ordne(pfad, k->Uid, passt->Mail->Kennung());
        UebernimmFlags(*passt->Mail, *k);
        // Used up once linked, so two server copies are linked to two local ones and not both to
        // the same.
        kandidaten.erase(passt);
        return true;
    });
}

// Downloads one batch. A mail for which the server returns nothing is left out, so the result may
// be shorter than koepfe or empty.
asio::awaitable<ImapAbgleich::Geladen> ImapAbgleich::LadeAsync(
    Verbindung& v, std::span<const Global::Mail::ImapMailKopf* const> koepfe, std::stop_token token)
{
    Geladen stapel;
    for (const Global::Mail::ImapMailKopf* kopf : koepfe) {
        PruefeAbbruch(token);
        if (auto bytes = co_await v.MailAsync(kopf->Uid, token))
            stapel.emplace_back(kopf, std::move(*bytes));
    }
    co_return stapel;
}

void ImapAbgleich::LegeAb(const std::string& pfad, const std::shared_ptr<Mailordner>& lokal,
    const PstAblage::DateiQuelle& quelle, const Geladen& stapel, ImapAbgleichErgebnis& ergebnis)
{
    auto& zustand = m_ablage->Zustand();
    // One commit for the batch, its UIDs reserved in the state saved
    // before it and mapped after: a crash in between leaves what
    // ImapAblage::Berichtige matches up, so nothing comes twice.
    std::vector<Global::Office::MapiMessage> mails;
    // Converted before anything is reserved, so a mail that cannot be converted ends the batch
    // with state and file untouched.
    for (const auto& [kopf, bytes] : stapel)
        mails.push_back(
            AlsMapi(bytes, HatFlag(kopf->Flags, "\\Seen"), HatFlag(kopf->Flags, "\\Flagged"), kopf->Eingang));
    const auto still = m_ablage->Still();
    auto& bearbeiter = m_ablage->Innen()->Bearbeiter();
    const std::uint32_t vorbehalt = ImapAblage::VorbehaltFuer(lokal->Nachrichten());
    for (const auto& [kopf, bytes] : stapel)
        zustand.Ordne(pfad, kopf->Uid, vorbehalt);
    zustand.Speichere();
    ImapAblage::Haltepunkt("vor Datei");
    std::vector<std::uint32_t> nids;
    // Replaces the reservation of mail i by its real node id and shows the message in the folder.
    // Index i refers to the same mail in stapel, mails and nids.
    const auto uebernimm = [&](std::size_t i) {
        zustand.Ordne(pfad, stapel[i].first->Uid, nids[i]);
        lokal->Nachrichten().push_back(
            PstAblage::Nachricht(quelle, Global::Office::PstZeile { nids[i], mails[i].Properties() }));
        ++ergebnis.Neu;
    };
    try {
        auto gang = bearbeiter.Arbeitsgang();
        for (const auto& mail : mails)
            nids.push_back(bearbeiter.Hinzufuegen(lokal->Kennung(), &mail));
        // Ended explicitly inside the try block, so a failure at the end of the batch reaches the
        // handler below.
        gang.Dispose();
        ImapAblage::Haltepunkt("nach Datei");
    } catch (const std::exception&) {
        // The batch's end commits what was added before the failure, when it can.
        std::shared_ptr<Global::Office::PstDatei> datei;
        try {
            datei = m_ablage->Innen()->Datei();
        } catch (const std::exception&) {
            // An editor that cannot go on keeps nothing of the batch.
        }
        for (std::size_t i = 0; i < stapel.size(); ++i) {
            // nids is shorter than stapel when adding stopped early. If the third of 25 fails, the
            // first two are kept provided the file has their nodes, and the other 23 reservations
            // are dropped, so those mails count as missing in the next run.
            if (datei && i < nids.size() && datei->KnotenOderNull(nids[i]))
                uebernimm(i);
            else
                zustand.Vergiss(pfad, stapel[i].first->Uid);
        }
        // Passed on after the state has been put in order, so the run ends with the original
        // error.
        throw;
    }
    // Saved with the next batch's reservation or at the folder's end; a
    // crash before leaves the reservation, which resolves the same.
    for (std::size_t i = 0; i < stapel.size(); ++i)
        uebernimm(i);
}

// Deletes a message from the data file and from the list of the folder that holds it; a node id
// that is not found is ignored. Callers hold the guard from Still().
void ImapAbgleich::Entferne(const std::shared_ptr<Mailordner>& ordner, std::uint32_t nid)
{
    const auto passt = [&](const std::shared_ptr<Nachricht>& n) { return n->HatKennung() && n->Kennung() == nid; };
    std::shared_ptr<Nachricht> gefunden;
    if (ordner) {
        const auto& liste = ordner->Nachrichten();
        if (const auto it = std::find_if(liste.begin(), liste.end(), passt); it != liste.end())
            gefunden = *it;
    }
    // The message may lie in another folder than expected, for instance after a local move, so the
    // whole account is searched next.
    if (!gefunden)
        for (const auto& o : m_konto->AlleOrdner()) {
            const auto& liste = o->Nachrichten();
            if (const auto it = std::find_if(liste.begin(), liste.end(), passt); it != liste.end()) {
                gefunden = *it;
                break;
            }
        }
    if (!gefunden)
        return;
    // The file comes first: if the deletion throws, the message stays in its list.
    m_ablage->Innen()->Loesche(*gefunden);
    if (const auto halter = m_konto->OrdnerVon(gefunden))
        std::erase(halter->Nachrichten(), gefunden);
}

void ImapAbgleich::EntferneUeberall(std::uint32_t nid)
{
    // A null folder skips the first lookup and searches the whole account at once.
    Entferne(nullptr, nid);
}

}
