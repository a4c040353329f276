#include "ui/core/ZerantObject.h"

#include <algorithm>

namespace Zerant::UI {

namespace {
constexpr ZerantObject::Eintrag kLeeresFeld[1] = {{0, nullptr}};
}

ZerantObject::ZerantObject() noexcept
    : m_speicher(kLeeresFeld)
    , m_besitzer(AktuelleThreadId())
{
}

ZerantObject::~ZerantObject()
{
    const Eintrag* feld = m_speicher.load(std::memory_order_relaxed);
    for (const Eintrag& e : Speicher())
        delete e.Speicher;
    if (feld != kLeeresFeld)
        delete[] feld;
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

void ZerantObject::FuegeEin(std::unique_ptr<Wertspeicher<>> speicher, std::int32_t pos)
{
    const Eintrag* alt = m_speicher.load(std::memory_order_relaxed);
    const std::int32_t anzahl = alt->Index;
    // Exactly one more element: no spare capacity.
    auto* neu = new Eintrag[static_cast<std::size_t>(anzahl) + 2];
    neu[0] = {anzahl + 1, nullptr};
    std::copy(alt + 1, alt + 1 + pos, neu + 1);
    neu[1 + pos] = {speicher->Index(), speicher.release()};
    std::copy(alt + 1 + pos, alt + 1 + anzahl, neu + 2 + pos);
    m_speicher.store(neu, std::memory_order_release);
    if (alt != kLeeresFeld) {
        // A reader on another thread that still holds the old array is inside
        // the lock; once we got it, none is.
        { std::scoped_lock warte(FremdleserSperre()); }
        delete[] alt;
    }
}

bool ZerantObject::HasLocalValue(const ZerantProperty<>& eigenschaft) const
{
    std::unique_lock<std::mutex> sperre;
    if (!AufBesitzerThread())
        sperre = std::unique_lock(FremdleserSperre());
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

    std::exception_ptr gehalten;
    for (const ZerantProperty<>* eigenschaft : ZerantProperty<>::VererbendeEigenschaften()) {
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
