#include "ui/core/ZerantObject.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

namespace Zerant::UI {

namespace {

constexpr ZerantObject::Eintrag kLeeresFeld[1] = {{0, nullptr}};

// The pool's first block holds what a usual element sets; later ones are
// larger. Both stay below the size from which the allocator takes its slow
// path for large requests.
constexpr std::size_t kErsterBlock = 448;
constexpr std::size_t kBlock = 944;
// After a block inside the object's own allocation, whose size its type
// declares for its usual values: the few objects that set more take a
// small block first.
constexpr std::size_t kNachEingebettet = 256;
// Entries of the first pair of store arrays; each longer pair doubles it.
// An object with an embedded block sets few values.
constexpr std::int32_t kErsteKapazitaet = 4;
constexpr std::int32_t kErsteKapazitaetEingebettet = 2;

// Blocks of the three usual sizes that objects of this thread gave back, for
// the next objects to take: a UI that builds and drops templates (recycled
// list rows, a page replaced) reuses that memory, where the allocator would
// otherwise hand the freed heap top back to the system and every new block
// would fault its pages in again. The most recently freed stay, the oldest
// go when it is full. Trivially destructible, so an object that dies after
// the thread's cleanup still finds it (closed by then).
struct Ablage {
    static constexpr std::size_t kPlaetze = 256;
    void* Bloecke[kPlaetze];
    std::size_t Aeltester;
    std::size_t Anzahl;
};
struct Ablagen {
    Ablage Je[3];
    bool Zu;
};
thread_local Ablagen t_ablagen;

struct AblagenRaeumen {
    AblagenRaeumen() noexcept {}
    ~AblagenRaeumen()
    {
        for (Ablage& a : t_ablagen.Je) {
            for (std::size_t i = 0; i < a.Anzahl; ++i)
                ::operator delete(a.Bloecke[(a.Aeltester + i) % Ablage::kPlaetze]);
            a.Anzahl = 0;
        }
        t_ablagen.Zu = true;
    }
};
thread_local AblagenRaeumen t_raeumen;

// The shelf for blocks of laenge bytes after the header; none for other sizes.
Ablage* AblageFuer(std::size_t laenge) noexcept
{
    if (t_ablagen.Zu)
        return nullptr;
    if (laenge == kErsterBlock)
        return &t_ablagen.Je[0];
    if (laenge == kNachEingebettet)
        return &t_ablagen.Je[2];
    return laenge == kBlock ? &t_ablagen.Je[1] : nullptr;
}

void* NimmAusAblage(std::size_t laenge) noexcept
{
    Ablage* a = AblageFuer(laenge);
    if (a == nullptr || a->Anzahl == 0)
        return nullptr;
    --a->Anzahl;
    return a->Bloecke[(a->Aeltester + a->Anzahl) % Ablage::kPlaetze];
}

void GibZurueck(void* block, std::size_t laenge) noexcept
{
    Ablage* a = AblageFuer(laenge);
    if (a == nullptr) {
        ::operator delete(block);
        return;
    }
    // Registers the thread's cleanup on first use.
    static_cast<void>(&t_raeumen);
    if (a->Anzahl == Ablage::kPlaetze) {
        ::operator delete(a->Bloecke[a->Aeltester]);
        a->Bloecke[a->Aeltester] = block;
        a->Aeltester = (a->Aeltester + 1) % Ablage::kPlaetze;
        return;
    }
    a->Bloecke[(a->Aeltester + a->Anzahl) % Ablage::kPlaetze] = block;
    ++a->Anzahl;
}

}

// A block of the pool. The newest one also holds the state of the store
// arrays: they come in pairs of equal length, one published, the other (the
// spare) written for the next change and published in its place.
struct alignas(16) ZerantObject::Vorrat {
    Vorrat* Aelter;
    std::size_t Frei;
    Eintrag* Reserve;
    // The pair of arrays a longer one replaced, once no reader holds it:
    // room for what comes next.
    std::byte* Luecke;
    std::size_t LueckeGroesse;
    std::uint32_t Groesse;
    // Entries after the header that the published array and the spare hold.
    std::int32_t Kapazitaet;

    std::byte* Anfang() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
};

struct ZerantObject::Schreibfeld {
    Eintrag* Feld = nullptr;
    // A new pair's other array, the spare once Feld is published; none when
    // the array Feld replaces becomes the spare.
    Eintrag* Reserve = nullptr;
    std::int32_t Kapazitaet = 0;
};

ZerantObject::ZerantObject() noexcept
    : m_speicher(kLeeresFeld)
    , m_besitzer(AktuelleThreadId())
{
}

ZerantObject::~ZerantObject()
{
    for (const Eintrag& e : Speicher())
        e.Speicher->~Wertspeicher();
    for (Vorrat* v = m_vorrat; v != nullptr;) {
        Vorrat* aelter = v->Aelter;
        const std::size_t groesse = v->Groesse;
        v->~Vorrat();
        // The embedded block goes with the object's allocation.
        if (aelter != nullptr || !m_eingebettet)
            GibZurueck(v, groesse);
        v = aelter;
    }
}

void ZerantObject::NimmEingebettet(void* platz, std::size_t laenge) noexcept
{
    static_assert(sizeof(Vorrat) == kVorratKopf);
    // A constructor that set values has its blocks already.
    if (m_vorrat != nullptr || laenge <= sizeof(Vorrat))
        return;
    m_vorrat = new (platz) Vorrat{nullptr, 0, nullptr, nullptr, 0, static_cast<std::uint32_t>(laenge - sizeof(Vorrat)), 0};
    m_eingebettet = true;
}

void* PlatzImVorrat(ZerantObject& besitzer, std::size_t groesse, std::size_t ausrichtung)
{
    return besitzer.NimmPlatz(groesse, ausrichtung);
}

void* ZerantObject::NimmPlatz(std::size_t groesse, std::size_t ausrichtung)
{
    // The room of groesse bytes from anfang on, of laenge bytes, or none.
    const auto passt = [&](std::byte* anfang, std::size_t& frei, std::size_t laenge) -> void* {
        const auto basis = reinterpret_cast<std::uintptr_t>(anfang);
        const std::uintptr_t ab = ((basis + frei + ausrichtung - 1) & ~(ausrichtung - 1)) - basis;
        if (ab > laenge || groesse > laenge - ab)
            return nullptr;
        frei = ab + groesse;
        return anfang + ab;
    };
    if (Vorrat* v = m_vorrat) {
        if (void* platz = passt(v->Anfang(), v->Frei, v->Groesse))
            return platz;
        std::size_t frei = 0;
        if (void* platz = passt(v->Luecke, frei, v->LueckeGroesse)) {
            v->Luecke += frei;
            v->LueckeGroesse -= frei;
            return platz;
        }
    }
    const std::size_t rand = ausrichtung > alignof(Vorrat) ? ausrichtung : 0;
    std::size_t regel = kBlock;
    if (m_vorrat == nullptr)
        regel = kErsterBlock;
    else if (m_vorrat->Aelter == nullptr && m_eingebettet)
        regel = kNachEingebettet;
    if (groesse > UINT32_MAX - rand - sizeof(Vorrat))
        throw std::bad_alloc();
    const std::size_t laenge = std::max(regel, groesse + rand);
    void* block = NimmAusAblage(laenge);
    if (block == nullptr)
        block = ::operator new(sizeof(Vorrat) + laenge);
    auto* v = new (block) Vorrat{m_vorrat, 0, nullptr, nullptr, 0, static_cast<std::uint32_t>(laenge), 0};
    if (m_vorrat != nullptr) {
        v->Reserve = m_vorrat->Reserve;
        v->Kapazitaet = m_vorrat->Kapazitaet;
        v->Luecke = m_vorrat->Luecke;
        v->LueckeGroesse = m_vorrat->LueckeGroesse;
    }
    m_vorrat = v;
    return passt(v->Anfang(), v->Frei, v->Groesse);
}

void ZerantObject::WirfFremderThread() const
{
    throw InvalidOperationException(fmt::format(
        "Dieses Objekt gehört Thread {}; Thread {} darf es nicht ändern.", m_besitzer, AktuelleThreadId()));
}

void ZerantObject::PruefeSetzbar(Vorrang stufe)
{
    if (stufe < Vorrang::Theme || stufe > Vorrang::Lokal) {
        throw ArgumentOutOfRangeException(
            "stufe", "Setzbar sind die Stufen Theme bis Lokal; „Geerbt“ verwaltet der Baum.");
    }
}

void ZerantObject::PruefeSchreibbar(const ZerantProperty<>& eigenschaft)
{
    if (eigenschaft.IsReadOnly()) {
        throw InvalidOperationException(fmt::format(
            "{} ist nur lesbar; schreiben kann nur der Besitzer des Schlüssels.", eigenschaft.ToString()));
    }
}

void ZerantObject::WirfUngueltig(std::string wert, const ZerantProperty<>& eigenschaft)
{
    throw ArgumentException(fmt::format("Der Wert „{}“ ist für {} ungültig.", wert, eigenschaft.ToString()), "wert");
}

std::mutex& ZerantObject::FremdleserSperre() noexcept
{
    static auto* sperre = new std::mutex;
    return *sperre;
}

std::atomic<std::int32_t>& ZerantObject::Fremdleser() noexcept
{
    static std::atomic<std::int32_t> anzahl{0};
    return anzahl;
}

ZerantObject::Schreibfeld ZerantObject::NimmFeld(std::int32_t anzahl)
{
    if (m_vorrat != nullptr && m_vorrat->Reserve != nullptr && anzahl <= m_vorrat->Kapazitaet)
        return {m_vorrat->Reserve, nullptr, m_vorrat->Kapazitaet};
    std::int32_t kapazitaet = m_vorrat != nullptr && m_vorrat->Kapazitaet > 0 ? 2 * m_vorrat->Kapazitaet
        : m_eingebettet                                                      ? kErsteKapazitaetEingebettet
                                                                             : kErsteKapazitaet;
    while (kapazitaet < anzahl)
        kapazitaet *= 2;
    const std::size_t laenge = static_cast<std::size_t>(kapazitaet) + 1;
    auto* paar = static_cast<Eintrag*>(NimmPlatz(2 * laenge * sizeof(Eintrag), alignof(Eintrag)));
    return {paar, paar + laenge, kapazitaet};
}

void ZerantObject::Veroeffentliche(const Schreibfeld& neu)
{
    const Eintrag* alt = m_speicher.load(std::memory_order_relaxed);
    // Paired with the count a reader raises before it loads the array: when
    // no reader is counted after this store, every later one sees the new
    // array, and only a counted one can still hold the old.
    m_speicher.store(neu.Feld, std::memory_order_seq_cst);
    Vorrat& vorrat = *m_vorrat;
    const std::int32_t alteKapazitaet = vorrat.Kapazitaet;
    Eintrag* alteReserve = vorrat.Reserve;
    vorrat.Kapazitaet = neu.Kapazitaet;
    vorrat.Reserve = neu.Reserve;
    if (alt == kLeeresFeld)
        return;
    if (Fremdleser().load(std::memory_order_seq_cst) != 0) {
        // A reader on another thread that still holds the old array is inside
        // the lock; once we got it, none is.
        std::scoped_lock warte(FremdleserSperre());
    }
    if (neu.Reserve == nullptr) {
        vorrat.Reserve = const_cast<Eintrag*>(alt);
        return;
    }
    // A longer pair: the shorter one (the old array and its spare, side by
    // side) is free room now.
    const std::size_t laenge = 2 * (static_cast<std::size_t>(alteKapazitaet) + 1) * sizeof(Eintrag);
    if (alteReserve != nullptr && laenge > vorrat.LueckeGroesse) {
        vorrat.Luecke = reinterpret_cast<std::byte*>(std::min(const_cast<Eintrag*>(alt), alteReserve));
        vorrat.LueckeGroesse = laenge;
    }
}

void ZerantObject::FuegeEin(Wertspeicher<>* speicher, std::int32_t pos)
{
    const Eintrag* alt = m_speicher.load(std::memory_order_relaxed);
    const std::int32_t anzahl = alt->Index;
    Schreibfeld neu;
    try {
        neu = NimmFeld(anzahl + 1);
    } catch (...) {
        speicher->~Wertspeicher();
        throw;
    }
    Eintrag* feld = neu.Feld;
    feld[0] = {anzahl + 1, nullptr};
    std::copy(alt + 1, alt + 1 + pos, feld + 1);
    feld[1 + pos] = {speicher->Index(), speicher};
    std::copy(alt + 1 + pos, alt + 1 + anzahl, feld + 2 + pos);
    Veroeffentliche(neu);
}

void ZerantObject::LegeErbspeicherAn(const ZerantObject& eltern)
{
    const auto gibt = [](const Eintrag& e) { return e.Speicher->Erbt() && e.Speicher->Maske() != 0; };
    const std::span<const Eintrag> oben = eltern.Speicher();
    const std::span<const Eintrag> hier = Speicher();
    std::size_t fehlend = 0;
    for (std::size_t i = 0, j = 0; i < oben.size(); ++i) {
        if (!gibt(oben[i]))
            continue;
        while (j < hier.size() && hier[j].Index < oben[i].Index)
            ++j;
        fehlend += j == hier.size() || hier[j].Index != oben[i].Index;
    }
    // One store alone is what the ordinary insertion makes anyway.
    if (fehlend < 2)
        return;
    const std::size_t anzahl = hier.size() + fehlend;
    const Schreibfeld platz = NimmFeld(static_cast<std::int32_t>(anzahl));
    Eintrag* neu = platz.Feld;
    neu[0] = {static_cast<std::int32_t>(anzahl), nullptr};
    std::size_t k = 1, j = 0;
    try {
        for (std::size_t i = 0; i < oben.size(); ++i) {
            if (!gibt(oben[i]))
                continue;
            while (j < hier.size() && hier[j].Index < oben[i].Index)
                neu[k++] = hier[j++];
            if (j < hier.size() && hier[j].Index == oben[i].Index)
                continue;
            neu[k++] = {oben[i].Index, oben[i].Speicher->UntypisierteEigenschaft().NeuerSpeicher(*this)};
        }
    } catch (...) {
        // The new stores are not published yet: only they go, their room
        // stays in the pool.
        for (std::size_t m = 1; m < k; ++m) {
            if (std::none_of(hier.begin(), hier.end(), [&](const Eintrag& e) { return e.Speicher == neu[m].Speicher; }))
                neu[m].Speicher->~Wertspeicher();
        }
        throw;
    }
    while (j < hier.size())
        neu[k++] = hier[j++];
    Veroeffentliche(platz);
}

bool ZerantObject::HasLocalValue(const ZerantProperty<>& eigenschaft) const
{
    std::optional<Fremdlesen> fremd;
    if (!AufBesitzerThread())
        fremd.emplace();
    const Wertspeicher<>* speicher = Finde(eigenschaft);
    return speicher && speicher->Hat(Vorrang::Lokal);
}

void ZerantObject::ClearValue(const ZerantProperty<>& eigenschaft, Vorrang stufe)
{
    PruefeZugriff();
    PruefeSetzbar(stufe);
    PruefeSchreibbar(eigenschaft);
    eigenschaft.LoescheStufe(*this, stufe, -1);
}

std::weak_ptr<ZerantObject> ZerantObject::SchwacheReferenz() const
{
    std::weak_ptr<ZerantObject> referenz = const_cast<ZerantObject*>(this)->weak_from_this();
    if (referenz.expired())
        throw InvalidOperationException("Abonnieren setzt ein mit Neu erzeugtes Objekt voraus.");
    return referenz;
}

Abmeldung ZerantObject::Abonniere(const ZerantProperty<>& eigenschaft, std::function<void()> geaendert)
{
    if (!geaendert)
        throw ArgumentNullException("geaendert");
    return eigenschaft.Abonniere(*this, std::move(geaendert));
}

void ZerantObject::SetzeVererbungsEltern(ZerantObject* eltern)
{
    PruefeZugriff();
    std::int32_t kette = 0;
    for (const ZerantObject* x = eltern; x != nullptr; x = x->VererbungsEltern()) {
        if (x == this)
            throw InvalidOperationException("Ein Objekt kann nicht von sich selbst oder einem seiner Nachkommen erben.");
        ++kette;
    }
    if (kette + Hoehe(*this, 1) > kMaximaleTiefe)
        throw ArgumentException(fmt::format("Der Baum wäre tiefer als {} Ebenen.", kMaximaleTiefe), "eltern");

    // Set before any handler runs: a failure below leaves the new parent.
    m_vererbungsEltern.store(eltern, std::memory_order_relaxed);
    if (eltern != nullptr)
        LegeErbspeicherAn(*eltern);

    // Only a property set on the parent or inherited here can change; both
    // store arrays are sorted by index, the registry's order, so one merged
    // walk over them visits those in the order of the full inheriting list.
    // A handler may add stores on either side, so each step looks afresh.
    std::exception_ptr gehalten;
    std::int32_t ab = 0;
    while (const ZerantProperty<>* eigenschaft = NaechsteVererbte(eltern, ab)) {
        ab = eigenschaft->GlobalIndex() + 1;
        // The level operation and the notification have reported it already.
        try {
            eigenschaft->UebernimmVon(eltern, *this, 0);
        } catch (...) {
            Halte(gehalten, std::current_exception());
        }
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
}

const ZerantProperty<>* ZerantObject::NaechsteVererbte(const ZerantObject* eltern, std::int32_t ab) const noexcept
{
    // The first store at index ab or above that passes the test.
    const auto erster = [ab](std::span<const Eintrag> feld, auto&& passt) -> const Wertspeicher<>* {
        const std::int32_t r = Suche(feld, ab);
        for (std::size_t i = static_cast<std::size_t>(r >= 0 ? r : ~r); i < feld.size(); ++i) {
            if (passt(*feld[i].Speicher))
                return feld[i].Speicher;
        }
        return nullptr;
    };
    const Wertspeicher<>* oben = eltern == nullptr ? nullptr
        : erster(eltern->Speicher(), [](const Wertspeicher<>& s) { return s.Erbt() && s.Maske() != 0; });
    const Wertspeicher<>* hier
        = erster(Speicher(), [](const Wertspeicher<>& s) { return s.Erbt() && s.Hat(Vorrang::Geerbt); });
    if (oben == nullptr || (hier != nullptr && hier->Index() < oben->Index()))
        oben = hier;
    return oben ? &oben->UntypisierteEigenschaft() : nullptr;
}

std::int32_t ZerantObject::Hoehe(ZerantObject& x, std::int32_t d)
{
    if (d >= kMaximaleTiefe)
        return d;
    if (x.VererbungsKinderAnzahl() <= 0)
        return d;
    std::int32_t h = d;
    for (std::int32_t i = 0;; ++i) {
        if (ZerantObject* kind = x.VererbungsKind(i))
            h = std::max(h, Hoehe(*kind, d + 1));
        if (i + 1 >= x.VererbungsKinderAnzahl())
            return h;
    }
}

void ZerantObject::GibVererbungsStand(ZerantObject* const*, std::int64_t, std::int64_t)
{
}

ZerantObject* ZerantObject::VererbungsKind(std::int32_t)
{
    throw ArgumentOutOfRangeException("index");
}

ZerantObject* KinderStand::Item(std::int32_t index) const
{
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(Anzahl))
        throw ArgumentOutOfRangeException("index");
    return Elemente[index];
}

void KinderStand::Dispose() const
{
    if (Marke != 0)
        Quelle->GibVererbungsStand(Elemente, Marke, VorigeMarke);
}

// --- Abmeldung ---

Abmeldung::Abmeldung(std::weak_ptr<ZerantObject> besitzer, Wertspeicher<>* speicher, std::uint64_t nummer) noexcept
    : m_besitzer(std::move(besitzer))
    , m_speicher(speicher)
    , m_nummer(nummer)
{
}

Abmeldung::Abmeldung(Abmeldung&& andere) noexcept
    : m_besitzer(std::move(andere.m_besitzer))
    , m_speicher(std::exchange(andere.m_speicher, nullptr))
    , m_nummer(andere.m_nummer)
{
}

Abmeldung& Abmeldung::operator=(Abmeldung&& andere) noexcept
{
    if (this != &andere) {
        BeendeStill();
        m_besitzer = std::move(andere.m_besitzer);
        m_speicher = std::exchange(andere.m_speicher, nullptr);
        m_nummer = andere.m_nummer;
    }
    return *this;
}

Abmeldung::~Abmeldung()
{
    BeendeStill();
}

void Abmeldung::Dispose()
{
    if (m_speicher == nullptr)
        return;
    const std::shared_ptr<ZerantObject> besitzer = m_besitzer.lock();
    if (besitzer) {
        besitzer->PruefeZugriff();
        m_speicher->EntferneAbonnent(m_nummer);
    }
    m_speicher = nullptr;
}

void Abmeldung::BeendeStill() noexcept
{
    if (m_speicher == nullptr)
        return;
    const std::shared_ptr<ZerantObject> besitzer = m_besitzer.lock();
    if (besitzer && besitzer->Besitzer() == AktuelleThreadId())
        m_speicher->EntferneAbonnent(m_nummer);
    m_speicher = nullptr;
}

}
