/*
 * Serves items from one of three stores: an indexed source read in place, a copy of any other
 * source, or the local list. SetzeQuelle picks the store and subscribes a forwarder to a source
 * that announces changes. On the owner's thread a change runs through Rufe, QuelleGeaendert and,
 * for a copy, Uebernimm; from another thread it becomes a posted Neuaufbau. These paths and the
 * local edits end in Melde, which must run after the store has changed.
 */
#include "ui/controls/items/ItemCollection.h"

#include "base/Exception.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ThreadIdentitaet.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

using Elementmodell::Gemeldet;
using Elementmodell::MeldeOderWirf;

[[noreturn]] void WirfIndex()
{
    throw ArgumentOutOfRangeException("index", "Index ausserhalb der Elemente.");
}

}

// What the forwarder reads on any thread, under the lock.
struct ItemCollection::Geteilt {
    std::mutex sperre;
    // Compared as an address and never dereferenced, so it may name a source that is already gone.
    const void* aktuelleQuelle = nullptr;
    std::weak_ptr<Dispatcher> kontext;
    std::weak_ptr<ItemCollection> sammlung;
    std::int32_t besitzerThread = 0;
};

// Stands between a source's change event and the collection. While subscribed it holds the source,
// and the subscription holds it in turn; only Loese breaks that ring, so whoever drops the
// forwarder has to call it first.
class ItemCollection::Weiterleitung : public std::enable_shared_from_this<Weiterleitung> {
public:
    Weiterleitung(std::shared_ptr<Geteilt> geteilt, std::shared_ptr<IAufzaehlbar> quelle) noexcept
        : m_geteilt(std::move(geteilt))
        , m_quelle(std::move(quelle))
    {
    }

    static std::shared_ptr<Weiterleitung> Erzeuge(
        std::shared_ptr<Geteilt> geteilt, std::shared_ptr<IAufzaehlbar> quelle, INotifyCollectionChanged& ereignis)
    {
        auto w = std::make_shared<Weiterleitung>(std::move(geteilt), std::move(quelle));
        // Held across the subscription: an announcement from another thread that arrives before
        // the token is stored waits in Rufe until the forwarder is complete.
        std::scoped_lock sperre(w->m_sperre);
        w->m_ereignis = &ereignis;
        // The subscription keeps the forwarder until Loese removes it.
        w->m_token = ereignis.CollectionChanged().Add([w](const Sammlungsaenderung& e) { w->Rufe(e); });
        return w;
    }

    void Rufe(const Sammlungsaenderung& e)
    {
        // The copy keeps the source alive for the whole call, even if Loese runs meanwhile. An
        // empty one means the forwarder has been detached and the announcement is late.
        std::shared_ptr<IAufzaehlbar> quelle;
        {
            std::scoped_lock sperre(m_sperre);
            quelle = m_quelle;
        }
        if (!quelle)
            return;
        if (AktuelleThreadId() != m_geteilt->besitzerThread) {
            Fremd(quelle.get());
            return;
        }
        const std::shared_ptr<ItemCollection> ziel = m_geteilt->sammlung.lock();
        if (!ziel) {
            Loese();
            return;
        }
        ziel->QuelleGeaendert(quelle.get(), e);
    }

    void Loese() noexcept
    {
        std::shared_ptr<IAufzaehlbar> quelle;
        std::scoped_lock sperre(m_sperre);
        if (m_quelle && m_ereignis)
            m_ereignis->CollectionChanged().Remove(m_token);
        m_ereignis = nullptr;
        // Dropped outside the lock: the source may go with it.
        quelle = std::move(m_quelle);
    }

private:
    // A foreign thread only posts, and holds the collection weakly; nothing
    // it does may throw into the source's thread.
    void Fremd(const void* quelle) noexcept
    {
        if (m_geteilt->sammlung.expired()) {
            Loese();
            return;
        }
        try {
            std::weak_ptr<Dispatcher> kontext;
            {
                std::scoped_lock sperre(m_geteilt->sperre);
                // The source was replaced while its announcement was under way, so no re-read is
                // needed for it.
                if (m_geteilt->aktuelleQuelle != quelle)
                    return;
                kontext = m_geteilt->kontext;
            }
            const std::shared_ptr<Dispatcher> dispatcher = kontext.lock();
            if (!dispatcher)
                return;
            std::exception_ptr meldung = std::make_exception_ptr(InvalidOperationException(
                fmt::format("ItemsSource hat auf Thread {} gemeldet; die Elemente werden auf dem Thread des Controls "
                            "neu gelesen.",
                    AktuelleThreadId())));
            dispatcher->PostKontext([sammlung = m_geteilt->sammlung, meldung = std::move(meldung)] {
                // An exception from the report is held back until the re-read is done, so the
                // items are brought up to date either way; only then does it leave the posted
                // call. If the collection died before the post ran, the re-read is skipped.
                std::exception_ptr fehler;
                try {
                    Anwendung::MeldeAusnahme(meldung);
                } catch (...) {
                    fehler = std::current_exception();
                }
                if (const std::shared_ptr<ItemCollection> s = sammlung.lock())
                    s->Neuaufbau();
                if (fehler)
                    std::rethrow_exception(fehler);
            });
        } catch (...) {
            // Nothing on this thread can take a report; the owner re-reads
            // at its next own change.
        }
    }

    std::mutex m_sperre;
    std::shared_ptr<Geteilt> m_geteilt;
    std::shared_ptr<IAufzaehlbar> m_quelle;
    INotifyCollectionChanged* m_ereignis = nullptr;
    EreignisToken m_token = 0;
};

ItemCollection::ItemCollection(ItemsControl& besitzer)
    : m_besitzer(besitzer)
    , m_geteilt(std::make_shared<Geteilt>())
{
    // Fixed here for good, which is why the forwarder can read it without the lock.
    m_geteilt->besitzerThread = besitzer.Besitzer();
}

ItemCollection::~ItemCollection()
{
    if (m_weiterleitung)
        m_weiterleitung->Loese();
}

std::int32_t ItemCollection::ListenAnzahl() const
{
    // A negative count from the source is taken as 0, so the index checks built on Count hold.
    return Gemeldet([&] { return std::max(0, m_listenQuelle->Count()); }, 0);
}

std::int32_t ItemCollection::Count() const
{
    if (m_listenQuelle)
        return ListenAnzahl();
    if (m_kopie)
        return static_cast<std::int32_t>(m_kopie->size());
    return static_cast<std::int32_t>(m_lokal.size());
}

Objekt ItemCollection::Element(std::int32_t index) const
{
    // A failing indexed source whose failure was taken counts 0, so every index is refused here.
    if (index < 0 || index >= Count())
        WirfIndex();
    if (m_listenQuelle)
        return Gemeldet([&] { return m_listenQuelle->Element(index); }, Objekt());
    return Liste()[static_cast<std::size_t>(index)];
}

std::int32_t ItemCollection::IndexOf(const Objekt& element) const
{
    if (m_listenQuelle)
        return Gemeldet([&] { return m_listenQuelle->IndexOf(element); }, -1);
    const Folge& liste = Liste();
    const std::size_t i = liste.FindeErstes([&](const Objekt& e) { return e == element; });
    return i == liste.size() ? -1 : static_cast<std::int32_t>(i);
}

void ItemCollection::CopyTo(std::vector<Objekt>* ziel, std::int32_t start) const
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    if (start < 0)
        throw ArgumentOutOfRangeException("start");
    const std::int32_t n = Count();
    // The target grows but never shrinks. With size 3, start 2 and 4 items it becomes 6 and the
    // first two entries stay; with size 10 it stays 10.
    if (ziel->size() < static_cast<std::size_t>(start) + static_cast<std::size_t>(n))
        ziel->resize(static_cast<std::size_t>(start) + static_cast<std::size_t>(n));
    if (m_listenQuelle) {
        for (std::int32_t i = 0; i < n; ++i)
            (*ziel)[static_cast<std::size_t>(start) + static_cast<std::size_t>(i)] = Element(i);
        return;
    }
    auto stelle = ziel->begin() + start;
    Liste().FuerJedes([&](const Objekt& e) { *stelle++ = e; });
}

ItemCollection::Aufzaehler::Aufzaehler(const ItemCollection& sammlung) noexcept
    : m_sammlung(sammlung)
    , m_version(sammlung.m_version)
{
}

bool ItemCollection::Aufzaehler::MoveNext()
{
    // The end is tested before the version, so a walk that has no further item ends quietly even
    // after a change. With 3 items and the position at 2, the next step returns false whatever the
    // version says.
    if (m_position + 1 >= m_sammlung.Count())
        return false;
    if (m_version != m_sammlung.m_version)
        throw InvalidOperationException("Die Elemente wurden während der Aufzählung geändert.");
    m_aktuell = m_sammlung.Element(++m_position);
    return true;
}

std::unique_ptr<IAufzaehler> ItemCollection::Aufzaehlen() const
{
    return std::make_unique<Aufzaehler>(*this);
}

void ItemCollection::PruefeLokal() const
{
    m_besitzer.PruefeZugriff();
    if (m_quelle)
        throw InvalidOperationException("ItemsSource ist gesetzt: die Elemente sind nur lesbar.");
}

std::int32_t ItemCollection::Add(Objekt element)
{
    PruefeLokal();
    const auto index = static_cast<std::int32_t>(m_lokal.size());
    // Refusing this index keeps the list at INT32_MAX items at most, so Count always fits its
    // type.
    if (index == INT32_MAX)
        throw InvalidOperationException("Die Elemente sind voll.");
    m_lokal.push_back(element);
    Melde(Sammlungsaenderung::Hinzu(std::move(element), index));
    return index;
}

void ItemCollection::Insert(std::int32_t index, Objekt element)
{
    PruefeLokal();
    // An index equal to the size is allowed and appends.
    if (index < 0 || static_cast<std::size_t>(index) > m_lokal.size())
        WirfIndex();
    m_lokal.insert(static_cast<std::size_t>(index), element);
    Melde(Sammlungsaenderung::Hinzu(std::move(element), index));
}

void ItemCollection::RemoveAt(std::int32_t index)
{
    PruefeLokal();
    if (index < 0 || static_cast<std::size_t>(index) >= m_lokal.size())
        WirfIndex();
    Objekt alt = m_lokal.Nimm(static_cast<std::size_t>(index));
    Melde(Sammlungsaenderung::Weg(std::move(alt), index));
}

void ItemCollection::Set(std::int32_t index, Objekt element)
{
    PruefeLokal();
    if (index < 0 || static_cast<std::size_t>(index) >= m_lokal.size())
        WirfIndex();
    Objekt alt = std::exchange(m_lokal[static_cast<std::size_t>(index)], element);
    Melde(Sammlungsaenderung::Ersetzt(std::move(element), std::move(alt), index));
}

void ItemCollection::Clear()
{
    PruefeLokal();
    if (m_lokal.empty())
        return;
    m_lokal.clear();
    Melde(Sammlungsaenderung::Zurueckgesetzt());
}

void ItemCollection::Melde(const Sammlungsaenderung& e)
{
    ++m_version;
    m_besitzer.ElementeGeaendert(e);
    m_geaendert.Raise(e);
}

void ItemCollection::MerkeKontext()
{
    Dispatcher::DispatcherKontext* kontext = Dispatcher::DispatcherKontext::Aktueller();
    std::weak_ptr<Dispatcher> dispatcher;
    // Without a dispatcher context the weak pointer stays empty, and a foreign announcement then
    // finds nobody to post to.
    if (kontext)
        dispatcher = kontext->DerDispatcher().weak_from_this();
    std::scoped_lock sperre(m_geteilt->sperre);
    m_geteilt->kontext = std::move(dispatcher);
}

void ItemCollection::SetzeQuelle(std::shared_ptr<IAufzaehlbar> quelle)
{
    // Tested before anything changes, so a refusal leaves the collection as it was. Only the step
    // from no source to a source needs it: while a source is set, local edits are refused, so the
    // local list stays empty.
    if (quelle && !m_quelle && !m_lokal.empty())
        throw InvalidOperationException("Items ist nicht leer: vor dem Setzen von ItemsSource zuerst Items leeren.");
    if (m_weiterleitung) {
        m_weiterleitung->Loese();
        m_weiterleitung.reset();
    }
    // Done here because weak_from_this yields nothing in the constructor, before a shared_ptr owns
    // the object.
    if (m_geteilt->sammlung.expired())
        m_geteilt->sammlung = weak_from_this();
    m_quelle = std::move(quelle);
    m_listenQuelle = dynamic_cast<const IListe*>(m_quelle.get());
    m_kopie.reset();
    {
        std::scoped_lock sperre(m_geteilt->sperre);
        // From here on, foreign announcements of the old source no longer match and are dropped.
        m_geteilt->aktuelleQuelle = m_quelle.get();
    }
    MerkeKontext();
    if (m_quelle && !m_listenQuelle) {
        // Empty until the walk succeeds, so a failed walk shows nothing.
        m_kopie = std::make_unique<Folge>();
        Kopiere();
    }
    if (auto* ereignis = dynamic_cast<INotifyCollectionChanged*>(m_quelle.get()))
        m_weiterleitung = Weiterleitung::Erzeuge(m_geteilt, m_quelle, *ereignis);
    Melde(Sammlungsaenderung::Zurueckgesetzt());
}

void ItemCollection::Kopiere()
{
    Folge::Aufbau neu;
    bool ueberlauf = false;
    // The walk is released on every way out of the block.
    Gemeldet([&] {
        const std::unique_ptr<IAufzaehler> walk = m_quelle->Aufzaehlen();
        while (walk && walk->MoveNext()) {
            // Tested before the item is added: exactly kKopieDeckel items pass without a report,
            // and one more sets the flag and ends the walk.
            if (neu.size() >= static_cast<std::size_t>(kKopieDeckel)) {
                ueberlauf = true;
                break;
            }
            neu.push_back(walk->Current());
        }
    });
    // Reached also when the application took a failure of the walk; the items read up to then are
    // shown. A failure not taken has left the function already, with m_kopie as it was before the
    // walk.
    m_kopie = std::make_unique<Folge>(std::move(neu).Fertig());
    // Reported only after the shortened copy is in place, so the copy stands even if this throws.
    if (ueberlauf) {
        MeldeOderWirf(InvalidOperationException(
            fmt::format("Die Quelle hat mehr als {} Elemente; der Rest wird nicht gezeigt (eine IList wird ohne "
                        "Deckel gelesen).",
                kKopieDeckel)));
    }
}

bool ItemCollection::Passt(const Sammlungsaenderung& e) noexcept
{
    // A missing list counts as empty, so a record without its items is refused instead of
    // dereferenced.
    const auto anzahl = [](const Sammlungsaenderung::Liste& l) { return l ? l->size() : 0; };
    switch (e.Art) {
    case Aenderungsart::Add:
        return e.NeuerIndex >= 0 && anzahl(e.NeueElemente) >= 1;
    case Aenderungsart::Remove:
        return e.AlterIndex >= 0 && anzahl(e.AlteElemente) >= 1;
    case Aenderungsart::Replace:
        // Items are exchanged one for one, so both lists must be of equal length.
        return e.NeuerIndex >= 0 && anzahl(e.NeueElemente) >= 1 && e.AlteElemente
            && anzahl(e.AlteElemente) == anzahl(e.NeueElemente);
    case Aenderungsart::Move:
        return e.AlterIndex >= 0 && e.NeuerIndex >= 0 && anzahl(e.NeueElemente) == 1;
    // A reset has no positions to apply and lands here, which makes callers rebuild everything.
    default:
        return false;
    }
}

// Applies a record to the copy. Each refusal comes before the first edit, so a false result leaves
// the copy untouched and the caller can read the source again.
bool ItemCollection::Uebernimm(const Sammlungsaenderung& e)
{
    if (!Passt(e))
        return false;
    Folge& kopie = *m_kopie;
    const auto n = static_cast<std::int64_t>(kopie.size());
    const std::int64_t neu = e.NeuerIndex;
    const std::int64_t alt = e.AlterIndex;
    switch (e.Art) {
    case Aenderungsart::Add: {
        const auto k = static_cast<std::int64_t>(e.NeueElemente->size());
        // An index equal to the size appends. The sums are 64 bits wide, so a large index cannot
        // wrap past the test.
        if (neu > n || n + k > kKopieDeckel)
            return false;
        for (std::int64_t j = 0; j < k; ++j)
            kopie.insert(static_cast<std::size_t>(neu + j), (*e.NeueElemente)[static_cast<std::size_t>(j)]);
        return true;
    }
    case Aenderungsart::Remove: {
        const auto k = static_cast<std::int64_t>(e.AlteElemente->size());
        if (alt + k > n)
            return false;
        // The same index is erased each time because the later items move up: removing 2 items at
        // 3 from 5 erases index 3 twice.
        for (std::int64_t j = 0; j < k; ++j)
            kopie.erase(static_cast<std::size_t>(alt));
        return true;
    }
    case Aenderungsart::Replace: {
        const auto k = static_cast<std::int64_t>(e.NeueElemente->size());
        if (neu + k > n)
            return false;
        for (std::int64_t j = 0; j < k; ++j)
            kopie[static_cast<std::size_t>(neu + j)] = (*e.NeueElemente)[static_cast<std::size_t>(j)];
        return true;
    }
    case Aenderungsart::Move: {
        if (alt >= n || neu >= n)
            return false;
        // The new index counts in the list without the moved item: in A B C D, a move from 0 to 2
        // leaves B C D and then gives B C A D.
        kopie.insert(static_cast<std::size_t>(neu), kopie.Nimm(static_cast<std::size_t>(alt)));
        return true;
    }
    default:
        return false;
    }
}

void ItemCollection::QuelleGeaendert(const void* quelle, const Sammlungsaenderung& e)
{
    if (quelle != m_quelle.get())
        return;
    // Refreshed only when a context exists, so a change announced outside one does not wipe the
    // dispatcher remembered earlier.
    if (Dispatcher::DispatcherKontext::Aktueller())
        MerkeKontext();
    // An indexed source has no copy to update, so its record goes on unchanged. A record the copy
    // cannot follow costs a full re-read and is announced as a reset, because its positions no
    // longer describe what happened to the copy.
    if (m_kopie && !Uebernimm(e)) {
        Kopiere();
        Melde(Sammlungsaenderung::Zurueckgesetzt());
        return;
    }
    Melde(e);
}

void ItemCollection::Neuaufbau()
{
    // A posted re-read may arrive after the source was taken away; the local list needs none.
    if (!m_quelle)
        return;
    if (!m_listenQuelle)
        Kopiere();
    Melde(Sammlungsaenderung::Zurueckgesetzt());
}

}
