#include "mailmodel/PstExport.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/MapiAdressen.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/PstHintergrundStrom.h"
#include "pst/PstRohKopie.h"
#include "pst/PstSchreibStrom.h"
#include "pst/PstSchreiber.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <mutex>
#include <optional>
#include <variant>

namespace Zerant::Mail::Modell {

using Global::Office::MapiMessage;
using Global::Office::MapiPropertyListe;
using Global::Office::PstSchreiber;
using Global::Office::PstZielordner;
namespace MapiId = Global::Office::MapiId;
namespace MapiKennzeichen = Global::Office::MapiKennzeichen;
namespace MapiNachrichtFlag = Global::Office::MapiNachrichtFlag;

namespace {

// Readers of a read-only file, which they read at once; more only take
// cores from the writer and its background stream.
constexpr std::size_t kLeserOhneBearbeiter = 3;

// One message as the model showed it when the export began: the states the
// UI thread changes. Its envelope and loaders are set before a message joins
// the model and never change, so the reader takes them from the message
// itself and the snapshot stays small (it holds every message of the account).
struct Eintrag {
    std::shared_ptr<const Nachricht> Quelle;
    bool Gelesen = false;
    bool Gekennzeichnet = false;
};

// What a reader that finds the account closed reports.
InvalidOperationException KontoGeschlossen()
{
    return InvalidOperationException(
        "Das Konto wurde während des Exports geschlossen; die PST-Datei wurde nicht angelegt.");
}

Eintrag EintragVon(const std::shared_ptr<const Nachricht>& n)
{
    return { n, n->Gelesen(), n->Gekennzeichnet() };
}

MapiPropertyListe FelderVon(const Eintrag& e)
{
    const Nachricht& n = *e.Quelle;
    const std::string absender = n.Absender().Anzeige();
    MapiPropertyListe p { TextWert(MapiId::kMessageClass, "IPM.Note"), TextWert(MapiId::kSubject, n.Betreff()),
        TextWert(MapiId::kConversationTopic, n.Betreff()), TextWert(MapiId::kBody, n.Text()),
        TextWert(MapiId::kSenderName, absender), TextWert(MapiId::kSenderEmailAddress, n.Absender().Mail),
        TextWert(MapiId::kSentRepresentingName, absender),
        TextWert(MapiId::kSentRepresentingEmailAddress, n.Absender().Mail),
        TextWert(MapiId::kDisplayTo, Anzeigen(n.An())) };
    if (n.Datum().Ticks() != 0) {
        p.push_back(ZeitWert(MapiId::kMessageDeliveryTime, n.Datum().ToUniversalTime()));
        p.push_back(ZeitWert(MapiId::kClientSubmitTime, n.Datum().ToUniversalTime()));
    }
    return p;
}

// Attachments copied out of the file's views, so writing them reads nothing
// from the source any more; embedded messages as deep as the loader reads.
constexpr int kEingebettetHoechstens = 16;

Global::Office::MapiAnlagenListe Fest(const Global::Office::MapiAnlagenListe& anlagen, int tiefe)
{
    Global::Office::MapiAnlagenListe out;
    out.reserve(anlagen.size());
    for (const auto& anlage : anlagen) {
        std::shared_ptr<const Global::Office::IMapiMessage> eingebettet;
        if (const auto innen = anlage->EmbeddedMessage(); innen && tiefe < kEingebettetHoechstens)
            eingebettet = std::make_shared<MapiMessage>(
                innen->Properties(), innen->Recipients(), Fest(innen->Attachments(), tiefe + 1));
        out.push_back(std::make_shared<Global::Office::MapiAttachment>(anlage->Properties(), std::move(eingebettet)));
    }
    return out;
}

MapiMessage MapiVon(const Eintrag& e)
{
    std::shared_ptr<const Global::Office::IMapiMessage> form;
    if (const auto& lader = e.Quelle->MapiLader())
        form = lader();
    MapiPropertyListe p = form ? form->Properties() : FelderVon(e);
    std::int32_t flags = 0;
    if (const auto it
        = std::find_if(p.begin(), p.end(), [](const auto& x) { return x.PropertyId == MapiId::kMessageFlags; });
        it != p.end())
        if (const auto* zahl = std::get_if<std::int32_t>(&it->Value))
            flags = *zahl;
    std::erase_if(
        p, [](const auto& x) { return x.PropertyId == MapiId::kMessageFlags || x.PropertyId == MapiId::kFlagStatus; });
    p.push_back(ZahlWert(MapiId::kMessageFlags,
        e.Gelesen ? flags | MapiNachrichtFlag::kGelesen : flags & ~MapiNachrichtFlag::kGelesen));
    if (e.Gekennzeichnet)
        p.push_back(ZahlWert(MapiId::kFlagStatus, MapiKennzeichen::kGekennzeichnet));

    Global::Office::MapiEmpfaengerListe empfaenger;
    Global::Office::MapiAnlagenListe anlagen;
    if (form) {
        empfaenger = form->Recipients();
        anlagen = Fest(form->Attachments(), 0);
    } else {
        for (const Adresse& a : e.Quelle->An())
            empfaenger.push_back(EmpfaengerZeile(a, 1));
    }
    return MapiMessage(std::move(p), std::move(empfaenger), std::move(anlagen));
}

}

struct PstExport::Bild {
    struct Zweig {
        std::string Name;
        Ordnerart Art = Ordnerart::Normal;
        std::vector<Eintrag> Nachrichten;
        std::vector<Zweig> Unter;
    };
    std::string Name;
    std::vector<Zweig> Ordner;
    // Its lock is held across the reads of one message; none without a data file.
    std::weak_ptr<PstDateiAblage> Datei;
    bool HatDatei = false;
    // Threads reading the messages: one for an editor, whose lock they would
    // only queue on, or for a store of another kind.
    std::size_t Leser = 1;
};

namespace {

PstExport::Bild::Zweig OrdnerBild(const Mailordner& o)
{
    PstExport::Bild::Zweig bild { o.Name(), o.Art(), {}, {} };
    bild.Nachrichten.reserve(o.Nachrichten().size());
    for (const auto& n : o.Nachrichten())
        bild.Nachrichten.push_back(EintragVon(n));
    for (const auto& u : o.Unterordner())
        bild.Unter.push_back(OrdnerBild(*u));
    return bild;
}

// A message as the reader hands it on: as stored in the data file where a
// copy of the stored blocks writes the same, else its MAPI form.
struct Geladen {
    const Eintrag* Quelle = nullptr;
    // The reader that made it.
    std::size_t Leser = 0;
    std::variant<MapiMessage, Global::Office::PstRohNachricht> Inhalt;
};

// Reads the messages' MAPI forms on threads of their own, a window ahead of
// the writer, which takes them in tree order: reading takes about half the
// time, and one reader alone sets the pace. Each reader holds the data
// file's lock across the reads of one message, so no edit on the UI thread
// makes the view stale in between; an editor's lock admits one reader at a
// time, so only a read-only file gets more than one.
class Vorleser {
public:
    Vorleser(const PstExport::Bild& bild, std::size_t leser)
        : m_bild(bild)
        , m_zurueck(leser)
    {
        for (const auto& o : bild.Ordner)
            Sammle(o);
        m_faeden.reserve(leser);
        try {
            for (std::size_t i = 0; i < leser; ++i)
                m_faeden.emplace_back([this, i] { Laufe(i); });
        } catch (...) {
            Halt();
            throw;
        }
    }
    ~Vorleser() { Halt(); }
    Vorleser(const Vorleser&) = delete;
    Vorleser& operator=(const Vorleser&) = delete;

    // The next message in tree order; a reader's failure at its place.
    // The one written before goes back to the reader that made it: freed
    // there, its memory returns to that thread's arena without a lock taken
    // against the reader's allocations.
    Geladen Naechste(std::optional<Geladen> geschrieben)
    {
        std::unique_lock sperre(m_mutex);
        if (geschrieben)
            m_zurueck[geschrieben->Leser].push_back(std::move(*geschrieben));
        if (m_bereit == m_genommen) {
            // The writer, once it waits, sleeps until a few are read or
            // nothing more comes.
            m_schreiberWartet = true;
            m_da.wait(sperre, [&] { return SchreiberDarf(); });
            m_schreiberWartet = false;
        }
        Platz& platz = m_plaetze[m_genommen % kFenster];
        ++m_genommen;
        if (platz.Fehler)
            std::rethrow_exception(platz.Fehler);
        Geladen mail = std::move(*platz.Mail);
        platz.Mail.reset();
        // Readers waiting for room are woken only when half the window is
        // free again: one switch for many messages, not one each.
        const bool wecken = m_leserWarten > 0 && m_vergeben - m_genommen <= kFenster / 2;
        sperre.unlock();
        if (wecken)
            m_platz.notify_all();
        return mail;
    }

    // The message the usual way, when its stored copy did not fit after all.
    MapiMessage Form(const Eintrag& e) const
    {
        std::unique_lock<std::recursive_mutex> datei;
        if (m_bild.HatDatei)
            if (const auto ablage = m_bild.Datei.lock())
                datei = ablage->Sperre();
        try {
            return MapiVon(e);
        } catch (const ObjectDisposedException&) {
            throw KontoGeschlossen();
        }
    }

private:
    // Wide, so the readers stay ahead and the writer seldom waits: each wait
    // costs a switch, and on a busy machine the time until it runs again.
    // It holds at most this many messages, whatever the account's size.
    static constexpr std::size_t kFenster = 256;
    // A writer that waits is woken as soon as a few are ready.
    static constexpr std::size_t kWeckeSchreiber = 16;

    void Halt()
    {
        {
            std::scoped_lock sperre(m_mutex);
            m_halt = true;
        }
        m_platz.notify_all();
    }

    struct Platz {
        std::optional<Geladen> Mail;
        std::exception_ptr Fehler;
    };

    void Sammle(const PstExport::Bild::Zweig& ordner)
    {
        if (!ordner.Nachrichten.empty())
            m_folge.push_back(&ordner);
        for (const auto& unter : ordner.Unter)
            Sammle(unter);
    }

    bool SchreiberDarf() const
    {
        return m_bereit > m_genommen
            && (m_bereit - m_genommen >= kWeckeSchreiber || (m_keineMehr && m_bereit == m_vergeben));
    }

    // Under m_mutex: the next message to read and its place in tree order,
    // once the window has room for it; none when all are taken or the
    // export ends.
    std::optional<std::pair<std::size_t, const Eintrag*>> Vergib(std::unique_lock<std::mutex>& sperre)
    {
        if (!m_halt && !m_keineMehr && m_vergeben - m_genommen >= kFenster) {
            ++m_leserWarten;
            m_platz.wait(sperre, [&] { return m_halt || m_keineMehr || m_vergeben - m_genommen <= kFenster / 2; });
            --m_leserWarten;
        }
        if (m_halt || m_keineMehr)
            return std::nullopt;
        while (m_ordner < m_folge.size() && m_nachricht == m_folge[m_ordner]->Nachrichten.size()) {
            ++m_ordner;
            m_nachricht = 0;
        }
        if (m_ordner == m_folge.size()) {
            m_keineMehr = true;
            return std::nullopt;
        }
        return std::pair { m_vergeben++, &m_folge[m_ordner]->Nachrichten[m_nachricht++] };
    }

    void Laufe(std::size_t leser)
    {
        for (;;) {
            std::vector<Geladen> weg;
            std::optional<std::pair<std::size_t, const Eintrag*>> auftrag;
            {
                std::unique_lock sperre(m_mutex);
                auftrag = Vergib(sperre);
                weg.swap(m_zurueck[leser]);
            }
            weg.clear();
            if (!auftrag) {
                // The last one out may be what the writer waits for.
                std::scoped_lock sperre(m_mutex);
                if (m_schreiberWartet && SchreiberDarf())
                    m_da.notify_one();
                return;
            }
            Platz fertig;
            try {
                fertig.Mail = Lade(*auftrag->second, leser);
            } catch (const ObjectDisposedException&) {
                fertig.Fehler = std::make_exception_ptr(KontoGeschlossen());
            } catch (const std::exception&) {
                fertig.Fehler = std::current_exception();
            }
            bool wecken = false;
            {
                std::scoped_lock sperre(m_mutex);
                const bool gescheitert = fertig.Fehler != nullptr;
                m_plaetze[auftrag->first % kFenster] = std::move(fertig);
                m_gelesen[auftrag->first % kFenster] = true;
                // Ready up to the first place still being read.
                while (m_bereit < m_vergeben && m_gelesen[m_bereit % kFenster]) {
                    m_gelesen[m_bereit % kFenster] = false;
                    ++m_bereit;
                }
                // Nothing after a failure is written, so nothing more is read.
                if (gescheitert)
                    m_keineMehr = true;
                wecken = m_schreiberWartet && SchreiberDarf();
            }
            if (wecken)
                m_da.notify_one();
        }
    }

    // Under the data file's lock. Damaged stored data is left to the usual
    // path, which reads what it can.
    Geladen Lade(const Eintrag& e, std::size_t leser) const
    {
        std::unique_lock<std::recursive_mutex> datei;
        std::shared_ptr<PstDateiAblage> ablage;
        if (m_bild.HatDatei) {
            ablage = m_bild.Datei.lock();
            if (ablage)
                datei = ablage->Sperre();
        }
        if (ablage && e.Quelle->HatKennung()) {
            try {
                if (const auto quelle = ablage->Datei())
                    if (auto roh = Global::Office::PstRohKopie::Lies(*quelle, e.Quelle->Kennung());
                        roh && roh->KennzeichenOrt.has_value() == e.Gekennzeichnet)
                        return Geladen { &e, leser, std::move(*roh) };
            } catch (const InvalidDataException&) {
            }
        }
        return Geladen { &e, leser, MapiVon(e) };
    }

    const PstExport::Bild& m_bild;
    // The folders with messages, in the writer's order.
    std::vector<const PstExport::Bild::Zweig*> m_folge;
    std::mutex m_mutex;
    std::condition_variable m_da;
    std::condition_variable m_platz;
    // Message i of the tree order, once read, at place i % kFenster.
    std::vector<Platz> m_plaetze = std::vector<Platz>(kFenster);
    std::vector<bool> m_gelesen = std::vector<bool>(kFenster);
    // Per reader, what the writer is through with.
    std::vector<std::vector<Geladen>> m_zurueck;
    std::size_t m_ordner = 0;
    std::size_t m_nachricht = 0;
    // Counts in tree order: given to a reader, read without a gap, written.
    std::size_t m_vergeben = 0;
    std::size_t m_bereit = 0;
    std::size_t m_genommen = 0;
    std::size_t m_leserWarten = 0;
    bool m_halt = false;
    bool m_keineMehr = false;
    bool m_schreiberWartet = false;
    // Last, so they are joined before the rest goes.
    std::vector<std::jthread> m_faeden;
};

std::size_t SchreibeOrdner(const PstExport::Bild::Zweig& ordner, PstZielordner& eltern, PstSchreiber& pst,
    Vorleser& vorleser, std::optional<Geladen>& geschrieben, bool oben)
{
    PstZielordner& ziel = oben && ordner.Art == Ordnerart::Geloescht ? pst.GeloeschteElemente()
                                                                       : pst.Ordner(&eltern, ordner.Name, "IPF.Note");
    for (std::size_t i = 0; i < ordner.Nachrichten.size(); ++i) {
        Geladen mail = vorleser.Naechste(std::move(geschrieben));
        if (auto* roh = std::get_if<Global::Office::PstRohNachricht>(&mail.Inhalt)) {
            if (!pst.NachrichtRoh(&ziel, *roh, mail.Quelle->Gelesen, mail.Quelle->Gekennzeichnet))
                mail.Inhalt = vorleser.Form(*mail.Quelle);
        }
        if (const auto* form = std::get_if<MapiMessage>(&mail.Inhalt))
            pst.Nachricht(&ziel, form);
        geschrieben = std::move(mail);
    }
    std::size_t anzahl = ordner.Nachrichten.size();
    for (const auto& unter : ordner.Unter)
        anzahl += SchreibeOrdner(unter, ziel, pst, vorleser, geschrieben, false);
    return anzahl;
}

}

std::shared_ptr<const PstExport::Bild> PstExport::Schnappschuss(const std::shared_ptr<Konto>& konto)
{
    if (!konto)
        throw ArgumentNullException("konto");
    auto bild = std::make_shared<Bild>();
    bild->Name = konto->Name();
    for (const auto& o : konto->Ordner())
        bild->Ordner.push_back(OrdnerBild(*o));
    if (auto datei = konto->DateiAblage()) {
        bild->Datei = datei;
        bild->HatDatei = true;
        if (!datei->HatBearbeiter())
            bild->Leser = kLeserOhneBearbeiter;
    }
    return bild;
}

std::size_t PstExport::Schreibe(const Bild& bild, PstSchreiber& pst)
{
    Vorleser vorleser(bild, bild.Leser);
    std::optional<Geladen> geschrieben;
    std::size_t anzahl = 0;
    for (const auto& o : bild.Ordner)
        anzahl += SchreibeOrdner(o, pst.Postfach(), pst, vorleser, geschrieben, true);
    return anzahl;
}

std::size_t PstExport::Schreibe(const Bild& bild, const std::filesystem::path& pfad)
{
    // Written under ".neu" and moved over the target only once finished: a
    // failed export must neither look complete nor replace the user's file.
    std::filesystem::path neu = pfad;
    neu += ".neu";
    // Writing the file's bytes overlaps building the next messages.
    auto strom = std::make_shared<Global::Office::PstHintergrundStrom>(Global::Office::PstSchreibStrom::Erzeuge(neu));
    std::size_t anzahl = 0;
    try {
        PstSchreiber pst(strom, Global::Office::PstStromBesitz::Geliehen, bild.Name);
        try {
            anzahl = Schreibe(bild, pst);
            pst.Abschliessen();
        } catch (const std::exception&) {
            // Closed first, so the writer's own finishing fails at once.
            strom->Schliesse();
            throw;
        }
    } catch (const std::exception&) {
        strom->Schliesse();
        std::error_code weg;
        std::filesystem::remove(neu, weg);
        throw;
    }
    strom->Schliesse();
    std::error_code fehler;
    std::filesystem::rename(neu, pfad, fehler);
    if (fehler) {
        std::error_code weg;
        std::filesystem::remove(neu, weg);
        WirfDateifehler(fehler.value(), pfad, "Schreiben");
    }
    SynchronisiereVerzeichnis(pfad);
    return anzahl;
}

std::size_t PstExport::Schreibe(const std::shared_ptr<Konto>& konto, const std::filesystem::path& pfad)
{
    return Schreibe(*Schnappschuss(konto), pfad);
}

std::size_t PstExport::Schreibe(const std::shared_ptr<Konto>& konto, PstSchreiber& pst)
{
    return Schreibe(*Schnappschuss(konto), pst);
}

asio::awaitable<std::size_t> PstExport::SchreibeAsync(const std::shared_ptr<Konto>& konto, std::filesystem::path pfad)
{
    // Not a coroutine itself: the tree is taken now, before the first wait.
    auto bild = Schnappschuss(konto);
    return asio::co_spawn(
        Pool(),
        [bild = std::move(bild), pfad = std::move(pfad)]() -> asio::awaitable<std::size_t> {
            co_return Schreibe(*bild, pfad);
        },
        asio::use_awaitable);
}

MapiMessage PstExport::Mapi(const Nachricht& n)
{
    // The loaders need shared ownership only while this call runs.
    const std::shared_ptr<const Nachricht> geliehen(std::shared_ptr<const Nachricht>(), &n);
    return MapiVon(EintragVon(geliehen));
}

MapiPropertyListe PstExport::Felder(const Nachricht& n)
{
    const std::shared_ptr<const Nachricht> geliehen(std::shared_ptr<const Nachricht>(), &n);
    return FelderVon(EintragVon(geliehen));
}

}
