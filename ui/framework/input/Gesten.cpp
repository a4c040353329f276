/*
 * Turns a window's routed pointer events into drags, pinches and turns with inertia, and into
 * taps, double taps and swipes. Class handlers pass the events to a tracker stored on the window
 * root. A press fills a finger slot and may pick a target, a move past a threshold starts the
 * manipulation, and the preview release ends it or hands it to inertia, which frame ticks carry
 * on. The bubbling release comes later and judges taps and swipes from the same slot. Handlers may
 * end a manipulation while an event is raised, so methods hold the target and compare it with
 * m_ziel afterwards.
 */
#include "ui/framework/input/Gesten.h"

#include "base/Exception.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zerant::UI {

namespace {

// Bounds each walk up the parents, so a very deep or circular chain still ends; whatever lies
// beyond the bound counts as not found.
constexpr std::int32_t kMaxTiefe = 1024;

// Inclusive: an element contains itself. A null element is contained in nothing.
bool Enthaelt(const Visual* element, const Visual* vorfahr) noexcept
{
    std::int32_t n = 0;
    for (const Visual* v = element; v != nullptr && n < kMaxTiefe; v = v->VisualParent(), ++n) {
        if (v == vorfahr)
            return true;
    }
    return false;
}

// The nearest element with a non-zero mode decides alone. If it is disabled, or the pointer is a
// mouse and its mode lacks the Maus bit, the result is null and no outer element is asked.
UIElement* Kandidat(UIElement* element, UI::ZeigerArt art)
{
    std::int32_t n = 0;
    for (Visual* v = element; v != nullptr && n < kMaxTiefe; v = v->VisualParent(), ++n) {
        if (!v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        auto* e = static_cast<UIElement*>(v);
        const std::uint16_t modus = e->GetValue(UIElement::ManipulationModeProperty());
        if (modus == 0)
            continue;
        if (e->IsEnabled() && ((modus & Gesten::Maus) != 0 || art != UI::ZeigerArt::Maus))
            return e;
        return nullptr;
    }
    return nullptr;
}

// The signed shortest turn from b to a, in (-180, 180]. For a = -179 and b = 179, fmod gives -358
// and the correction makes it 2; without it, crossing the seam of atan2 would look like almost a
// full turn.
double Winkeldifferenz(double a, double b) noexcept
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    else if (d <= -180)
        d += 360;
    return d;
}

// NaN needs its own test because std::clamp would pass it through. An infinite value ends at the
// limit.
double Begrenze(double v, double grenze) noexcept
{
    return std::isnan(v) ? 0 : std::clamp(v, -grenze, grenze);
}

// Unlike Begrenze, this turns an infinite value into 0, not into the limit.
double Endlich(double v) noexcept
{
    return std::isfinite(v) ? v : 0;
}

// One fast component is enough. The same limits decide whether inertia begins and when it has run
// out, so a glide that starts is above its own stopping point.
bool Schnell(const ManipulationVelocities& v) noexcept
{
    return std::max(std::abs(v.X), std::abs(v.Y)) >= 20 || std::abs(v.Drehung) >= 5 || std::abs(v.Ausdehnung) >= 0.02;
}

bool Primaer(const PointerEventArgs& e) noexcept
{
    return e.GeaenderteTaste == ZeigerTasten::Links;
}

// The reused argument object unless it is being raised (its source is set).
template <typename A, typename E>
A& Wiederverwendet(std::unique_ptr<A>& ablage, std::unique_ptr<A>& frisch, const E& ereignis)
{
    if (!ablage)
        ablage = std::make_unique<A>(&ereignis);
    // A set source means an outer call is still raising the stored object, so a nested gesture
    // gets its own. The caller owns that one through frisch, which must outlive the raise.
    std::unique_ptr<A>& ziel = ablage->Source() == nullptr ? ablage : (frisch = std::make_unique<A>(&ereignis));
    // The event is set again on reuse because one stored object serves both taps and double taps.
    ziel->SetEvent(ereignis);
    ziel->SetHandled(false);
    return *ziel;
}

template <typename A>
void Wirf(UIElement& ziel, A& a)
{
    a.SetSource(nullptr);
    // Clears the source even when a handler throws. Otherwise Wiederverwendet would take the
    // stored object for busy and allocate a new one for each later gesture.
    struct Leere {
        A& a;
        ~Leere() { a.SetSource(nullptr); }
    } leere{a};
    ziel.RaiseEvent(a);
}

}

// --- Gesten ---

const ZerantProperty<std::shared_ptr<Gesten::Verfolgung>>& Gesten::GestenverfolgungProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<Verfolgung>>::RegisterAttached<Gesten>("Gestenverfolgung");
    return p;
}

// The static initialiser registers the handlers once, however often this is called. Only the press
// handler creates a tracker; the others look for an existing one, so a window that was never
// pressed has none.
void Gesten::Registriere()
{
    static const bool einmal = [] {
        GestenverfolgungProperty();
        const Typ* wurzel = &Fensterwurzel::kTyp;
        auto vorhanden = [](UIElement& e) -> Verfolgung* {
            return e.GetValue(GestenverfolgungProperty()).get();
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerPressedEvent(),
            [](UIElement& e, PointerEventArgs& a) { Hole(static_cast<Fensterwurzel&>(e)).Gedrueckt(a); }, true);
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerMovedEvent(),
            [vorhanden](UIElement& e, PointerEventArgs& a) {
                if (Verfolgung* v = vorhanden(e))
                    v->Bewegt(a);
            },
            true);
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerReleasedEvent(),
            [vorhanden](UIElement& e, PointerEventArgs& a) {
                if (Verfolgung* v = vorhanden(e))
                    v->Losgelassen(a);
            },
            true);
        // The bubbling release follows the preview one, so Losgelassen has already ended or handed
        // on the manipulation when Abgeschlossen reads and clears the finger's slot.
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PointerReleasedEvent(),
            [vorhanden](UIElement& e, PointerEventArgs& a) {
                if (Verfolgung* v = vorhanden(e))
                    v->Abgeschlossen(a);
            },
            true);
        // Registered for every UIElement, not just the root, because the element losing the
        // capture can be any manipulation target in the window.
        EventManager::RegisterClassHandler<PointerEventArgs>(&UIElement::kTyp, UIElement::PointerCaptureLostEvent(),
            [](UIElement& e, PointerEventArgs& a) { FangVerloren(e, a); }, true);
        return true;
    }();
    (void)einmal;
}

// The root's property keeps the tracker alive, which is why a plain reference can be returned.
Gesten::Verfolgung& Gesten::Hole(Fensterwurzel& wurzel)
{
    std::shared_ptr<Verfolgung> v = wurzel.GetValue(GestenverfolgungProperty());
    if (!v) {
        v = std::make_shared<Verfolgung>(wurzel);
        wurzel.SetValue(GestenverfolgungProperty(), v);
    }
    return *v;
}

namespace {

// Null when the element is in no managed window, when the root is not a Fensterwurzel, or when no
// press has created a tracker yet.
Gesten::Verfolgung* VerfolgungVon(const UIElement* element)
{
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(element);
    if (verwaltung == nullptr)
        return nullptr;
    UIElement& wurzel = verwaltung->Wurzel();
    if (!wurzel.LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp))
        return nullptr;
    return wurzel.GetValue(Gesten::GestenverfolgungProperty()).get();
}

}

void Gesten::FangVerloren(UIElement& element, const PointerEventArgs& e)
{
    if (Verfolgung* v = VerfolgungVon(&element))
        v->FangVerloren(element, e.ZeigerId);
}

bool Gesten::Manipuliert(const UIElement* element, std::uint32_t zeiger)
{
    // EingabeVerwaltung::Von throws for a null element, so null is answered here.
    if (element == nullptr)
        return false;
    const Verfolgung* v = VerfolgungVon(element);
    return v != nullptr && v->HaeltFinger(element, zeiger);
}

Graphics::Point Gesten::InElement(const Visual* element, double x, double y)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    return WurzelpunktIn(element, {x, y});
}

// --- The tracker ---

Gesten::Verfolgung::Verfolgung(Fensterwurzel& wurzel)
    : m_wurzel(&wurzel)
{
}

Gesten::Verfolgung::~Verfolgung() = default;

// For the root the result shares no ownership but still points to it, so tests such as !m_ziel
// work as for other elements.
std::shared_ptr<UIElement> Gesten::Verfolgung::Halte(UIElement* element) const
{
    if (element == nullptr)
        return nullptr;
    // The root owns the tracker: holding it too would keep both alive forever.
    if (element == m_wurzel)
        return std::shared_ptr<UIElement>(std::shared_ptr<void>(), element);
    return std::static_pointer_cast<UIElement>(element->shared_from_this());
}

Gesten::Verfolgung::Finger* Gesten::Verfolgung::Finde(std::uint32_t id) noexcept
{
    for (Finger& f : m_finger) {
        if (f.Aktiv && f.Id == id)
            return &f;
    }
    return nullptr;
}

// An active slot with the same id comes first, so a repeated press never leaves two slots for one
// pointer. Null when all slots are taken.
Gesten::Verfolgung::Finger* Gesten::Verfolgung::Platz(std::uint32_t id) noexcept
{
    if (Finger* f = Finde(id))
        return f;
    for (Finger& f : m_finger) {
        if (!f.Aktiv)
            return &f;
    }
    return nullptr;
}

// Asked again before steps, since handlers can disable the target, clear its mode or move it out
// of the window between two events.
bool Gesten::Verfolgung::Gueltig() const
{
    return m_ziel && EingabeVerwaltung::Von(m_ziel.get()) == m_verwaltung && m_verwaltung != nullptr &&
        m_ziel->IsEnabled() && m_ziel->GetValue(UIElement::ManipulationModeProperty()) != 0;
}

// One finger gives its position with distance and angle 0. Two give midpoint, distance and angle
// in degrees: (0, 0) and (6, 8) yield centre (3, 4), distance 10 and about 53.1 degrees.
Gesten::Verfolgung::Lagewert Gesten::Verfolgung::Lage() const
{
    auto finde = [this](std::uint32_t id) -> const Finger* {
        for (const Finger& f : m_finger) {
            if (f.Aktiv && f.Id == id)
                return &f;
        }
        return nullptr;
    };
    const Finger* a = finde(m_erster);
    const Graphics::Point p1 = a ? a->Letzte : m_aktuell.Mitte;
    if (m_anzahl < 2)
        return {p1, 0, 0};
    const Finger* b = finde(m_zweiter);
    const Graphics::Point p2 = b ? b->Letzte : p1;
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    return {{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2}, std::hypot(dx, dy), std::atan2(dy, dx) * 180 / std::numbers::pi};
}

// Makes the present finger position the base of the next delta. The reference, from which the
// start threshold is measured, moves only on request.
void Gesten::Verfolgung::Bezug(bool referenz)
{
    m_aktuell = Lage();
    if (referenz)
        m_referenz = m_aktuell;
}

// With a single axis allowed, the movement must also lean towards that axis: in a vertical-only
// mode, dx = 10 and dy = 6 claim nothing, however small the threshold.
bool Gesten::Verfolgung::Anspruch(const Lagewert& l) const
{
    const double dx = l.Mitte.X - m_referenz.Mitte.X, dy = l.Mitte.Y - m_referenz.Mitte.Y;
    bool verschoben = false;
    if ((m_modus & TranslateX) == 0)
        verschoben = (m_modus & TranslateY) != 0 && std::abs(dy) > kSchwelle && std::abs(dx) <= std::abs(dy);
    else if ((m_modus & TranslateY) != 0)
        verschoben = dx * dx + dy * dy > kSchwelle * kSchwelle;
    else
        verschoben = std::abs(dx) > kSchwelle && std::abs(dx) >= std::abs(dy);
    if (verschoben || m_anzahl < 2)
        return verschoben;
    if ((m_modus & Scale) != 0 && std::abs(l.Abstand - m_referenz.Abstand) > kSchwelle)
        return true;
    // Converts the turn into the arc each finger travels around the midpoint, so it can share the
    // distance threshold. 10 degrees with the fingers 200 apart is 0.1745 * 100, about 17.5 units.
    return (m_modus & Rotate) != 0 &&
        std::abs(Winkeldifferenz(l.Winkel, m_referenz.Winkel)) * std::numbers::pi / 180 * l.Abstand * 0.5 > kSchwelle;
}

// A component survives only if the mode has both its inertia bit and its movement bit. The speeds
// may come from a handler, hence the limits and the removal of infinite values.
ManipulationVelocities Gesten::Verfolgung::Maskiert(const ManipulationVelocities& v) const noexcept
{
    auto hat = [this](std::uint16_t bits) { return (m_modus & bits) == bits; };
    return {Begrenze(hat(TranslateInertia | TranslateX) ? Endlich(v.X) : 0, 20000),
        Begrenze(hat(TranslateInertia | TranslateY) ? Endlich(v.Y) : 0, 20000),
        Begrenze(hat(RotateInertia | Rotate) ? Endlich(v.Drehung) : 0, 36000),
        Begrenze(hat(ScaleInertia | Scale) ? Endlich(v.Ausdehnung) : 0, 50)};
}

template <typename A>
void Gesten::Verfolgung::Fuelle(A& a) const
{
    a.ZeigerArt = m_art;
    a.Ursprung = m_aktuell.Mitte;
    a.Kumuliert = m_kumuliert;
}

void Gesten::Verfolgung::Gedrueckt(PointerEventArgs& e)
{
    if (!Primaer(e))
        return;
    UIElement* element = e.Source();
    // Every primary press starts with a fresh slot, so travel and the Verbraucht mark of an
    // earlier press don't affect this one.
    if (Finger* f = Platz(e.ZeigerId)) {
        *f = Finger{.Element = Halte(element),
            .Unten = e.Zeit,
            .Zuletzt = e.Zeit,
            .Id = e.ZeigerId,
            .Aktiv = true,
            .Art = e.ZeigerArt,
            .Start = e.Position,
            .Letzte = e.Position};
    }
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(m_wurzel);
    if (element == nullptr || verwaltung == nullptr)
        return;
    // Pressing inside the gliding target stops the glide, and the same press can then pick a new
    // target. A press elsewhere lets the glide run and picks none.
    if (m_traegheit && m_ziel && Enthaelt(element, m_ziel.get()))
        Abschluss(true);
    if (!m_ziel || m_traegheit) {
        if (m_traegheit)
            return;
        UIElement* kandidat = Kandidat(element, e.ZeigerArt);
        if (kandidat == nullptr)
            return;
        // This is only a candidate: nothing is captured or raised until Bewegt sees enough
        // movement, so controls below still get a plain click.
        m_ziel = Halte(kandidat);
        m_verwaltung = verwaltung;
        m_modus = kandidat->GetValue(UIElement::ManipulationModeProperty());
        m_art = e.ZeigerArt;
        m_anzahl = 1;
        m_erster = e.ZeigerId;
        m_gestartet = false;
        m_kumuliert = {};
        m_v = {};
        m_letzterSchritt = e.Zeit;
        // Must follow the finger count and id above, because Lage reads them.
        Bezug(true);
        return;
    }
    // A second finger joins if neither pointer is a mouse and it lands inside the target. Further
    // fingers are ignored.
    if (m_anzahl == 1 && e.ZeigerId != m_erster && e.ZeigerArt != UI::ZeigerArt::Maus &&
        m_art != UI::ZeigerArt::Maus && Enthaelt(element, m_ziel.get())) {
        if (m_gestartet && !m_verwaltung->Fange(m_ziel.get(), e.ZeigerId))
            return;
        m_zweiter = e.ZeigerId;
        m_anzahl = 2;
        if (m_gestartet) {
            if (Finger* f = Finde(e.ZeigerId))
                f->Verbraucht = true;
        }
        // Rebasing prevents a jump: a finger at (0, 0) joined by one at (100, 0) shifts the centre
        // by 50 without a delta. After the start the reference stays.
        Bezug(!m_gestartet);
    }
}

void Gesten::Verfolgung::Bewegt(PointerEventArgs& e)
{
    if (Finger* f = Finde(e.ZeigerId)) {
        const double dx = e.Position.X - f->Start.X, dy = e.Position.Y - f->Start.Y;
        const double d2 = dx * dx + dy * dy;
        // Keeps the greatest squared distance from the start, so a finger that strays and comes
        // back is not taken for a tap.
        if (d2 > f->Weiteste || std::isnan(d2))
            f->Weiteste = std::isnan(d2) ? f->Weiteste : d2;
        // Equal times would divide by zero, so the old speed stays. 8 units in 16 ms give 500
        // units per second.
        if (e.Zeit > f->Zuletzt) {
            const double ms = static_cast<double>(e.Zeit - f->Zuletzt);
            f->V = {Begrenze((e.Position.X - f->Letzte.X) * 1000 / ms, 20000),
                Begrenze((e.Position.Y - f->Letzte.Y) * 1000 / ms, 20000)};
            f->Zuletzt = e.Zeit;
        }
        // After the speed, which needs the previous position, and before Lage, which needs the new
        // one.
        f->Letzte = e.Position;
    }
    if (!m_ziel || m_traegheit || (e.ZeigerId != m_erster && (m_anzahl < 2 || e.ZeigerId != m_zweiter)))
        return;
    if (!Gueltig()) {
        Abschluss(m_traegheit);
        return;
    }
    const Lagewert l = Lage();
    if (!std::isfinite(l.Mitte.X) || !std::isfinite(l.Mitte.Y))
        return;
    if (!m_gestartet) {
        // A ScrollViewer that holds the capture and is already pushing this finger wins; the
        // candidate is dropped without an event.
        UIElement* faenger = m_verwaltung->Fang(e.ZeigerId);
        if (faenger != nullptr && faenger->LaufzeitTyp().IstGleichOderAbgeleitet(ScrollViewer::kTyp) &&
            static_cast<ScrollViewer*>(faenger)->SchiebtFinger(e.ZeigerId)) {
            Vergiss();
            return;
        }
        if (!Anspruch(l))
            return;
        const Finger* f = Finde(e.ZeigerId);
        std::int32_t n = 0;
        // A ScrollViewer between the pressed element and the target goes first if it wants this
        // movement. The candidate stays, so a later move can still start it.
        for (const Visual* v = f ? f->Element.get() : nullptr; v != nullptr && v != m_ziel.get() && n < kMaxTiefe;
             v = v->VisualParent(), ++n) {
            if (v->LaufzeitTyp().IstGleichOderAbgeleitet(ScrollViewer::kTyp) &&
                static_cast<const ScrollViewer*>(v)->SchiebtOderFaengt(e.ZeigerId, e.Position))
                return;
        }
        if (!Starte(e))
            return;
    }
    // The starting move also delivers the first delta. It is measured from the last base, so it
    // includes the distance spent on the threshold.
    Schritt(e.Zeit, false, l);
    e.SetHandled(true);
}

bool Gesten::Verfolgung::Starte(PointerEventArgs& e)
{
    const std::shared_ptr<UIElement> ziel = m_ziel;
    if (!m_verwaltung->Fange(ziel.get(), m_erster) || (m_anzahl == 2 && !m_verwaltung->Fange(ziel.get(), m_zweiter))) {
        Abschluss(m_traegheit);
        return false;
    }
    if (m_ziel != ziel)
        return false;
    // Set after the captures, so FangVerloren ignores capture changes up to this point.
    m_gestartet = true;
    // Used fingers give no tap or swipe on release. The count is checked because m_zweiter can
    // hold an old id when one finger is down.
    for (std::uint32_t id : {m_erster, m_zweiter}) {
        if (Finger* f = Finde(id); f && (id == m_erster || m_anzahl == 2))
            f->Verbraucht = true;
    }
    ManipulationStartedEventArgs a(&UIElement::ManipulationStartedEvent());
    a.ZeigerArt = m_art;
    a.Ursprung = m_referenz.Mitte;
    ziel->RaiseEvent(a);
    if (a.Abbrechen && m_ziel == ziel)
        Abschluss(false);
    if (m_ziel != ziel || !m_gestartet)
        return false;
    // With the time equal to this event's, the first Schritt computes no speed from the jump over
    // the threshold.
    m_letzterSchritt = e.Zeit;
    return true;
}

void Gesten::Verfolgung::Schritt(std::int64_t zeit, bool traegheit, const Lagewert& l)
{
    const double dx = (m_modus & TranslateX) ? l.Mitte.X - m_aktuell.Mitte.X : 0;
    const double dy = (m_modus & TranslateY) ? l.Mitte.Y - m_aktuell.Mitte.Y : 0;
    double faktor = 1, drehung = 0;
    if (traegheit || m_anzahl == 2) {
        faktor = (m_modus & Scale) && m_aktuell.Abstand > 0 ? l.Abstand / m_aktuell.Abstand : 1;
        drehung = (m_modus & Rotate) ? Winkeldifferenz(l.Winkel, m_aktuell.Winkel) : 0;
    }
    if (!std::isfinite(faktor) || faktor <= 0)
        faktor = 1;
    if (!std::isfinite(drehung))
        drehung = 0;
    // Taken over even if no delta follows, so movement on a blocked axis does not pile up.
    m_aktuell = l;
    // Leaves m_letzterSchritt untouched, which lets Losgelassen see how long the fingers have
    // rested.
    if (dx == 0 && dy == 0 && faktor == 1 && drehung == 0)
        return;
    m_kumuliert.X += dx;
    m_kumuliert.Y += dy;
    m_kumuliert.Skalierung = std::clamp(m_kumuliert.Skalierung * faktor, 1e-6, 1e6);
    m_kumuliert.Drehung += drehung;
    if (!traegheit && zeit > m_letzterSchritt) {
        const double ms = static_cast<double>(zeit - m_letzterSchritt);
        // Zoom speed is logarithmic so that Takt can undo it with exp: a factor of 1.1 in 20 ms
        // gives 0.0953 * 50, about 4.8 per second.
        m_v = {Begrenze(dx * 1000 / ms, 20000), Begrenze(dy * 1000 / ms, 20000), Begrenze(drehung * 1000 / ms, 36000),
            Begrenze(std::log(faktor) * 1000 / ms, 50)};
        m_letzterSchritt = zeit;
    }
    std::unique_ptr<ManipulationDeltaEventArgs> frisch;
    ManipulationDeltaEventArgs& a = Wiederverwendet(m_deltaArgs, frisch, UIElement::ManipulationDeltaEvent());
    Fuelle(a);
    a.Delta = {dx, dy, faktor, drehung};
    a.Geschwindigkeiten = m_v;
    a.Traegheit = traegheit;
    a.Abschliessen = false;
    a.Abbrechen = false;
    const std::shared_ptr<UIElement> ziel = m_ziel;
    Wirf(*ziel, a);
    // The handler may have ended the manipulation itself; then there is nothing left to complete.
    if (a.Abschliessen && m_ziel == ziel && m_gestartet)
        Abschluss(m_traegheit);
}

void Gesten::Verfolgung::Losgelassen(PointerEventArgs& e)
{
    if (!m_ziel || m_traegheit || (e.ZeigerId != m_erster && (m_anzahl < 2 || e.ZeigerId != m_zweiter)))
        return;
    // Nothing was captured or marked handled yet, so the release stays an ordinary one; with two
    // fingers the other remains as candidate.
    if (!m_gestartet) {
        if (m_anzahl == 1)
            Vergiss();
        else
            NimmFinger(e.ZeigerId);
        return;
    }
    e.SetHandled(true);
    if (m_anzahl == 2) {
        NimmFinger(e.ZeigerId);
        return;
    }
    if (e.Zeit - m_letzterSchritt > kRuheMs)
        m_v = {};
    const ManipulationVelocities v = Maskiert(m_v);
    if (!Schnell(v)) {
        Abschluss(false);
        return;
    }
    const std::shared_ptr<UIElement> ziel = m_ziel;
    ManipulationInertiaStartingEventArgs a(&UIElement::ManipulationInertiaStartingEvent());
    Fuelle(a);
    a.Geschwindigkeiten = v;
    a.Verzoegerung = 4;
    ziel->RaiseEvent(a);
    if (m_ziel != ziel || m_traegheit)
        return;
    // The handler may have changed speeds and deceleration, so both are limited again; a
    // non-finite deceleration becomes 4.
    const ManipulationVelocities v2 = Maskiert(a.Geschwindigkeiten);
    const double verzoegerung = std::isfinite(a.Verzoegerung) ? std::clamp(a.Verzoegerung, 0.1, 100.0) : 4.0;
    if (!Schnell(v2) || !Gueltig()) {
        Abschluss(false);
        return;
    }
    m_v = v2;
    m_verzoegerung = verzoegerung;
    // From here FangVerloren no longer ends the manipulation, and with the count at 0 Abschluss
    // releases no captures.
    m_traegheit = m_tickt = true;
    m_letzterTakt = e.Zeit;
    m_leerlauf = 0;
    m_anzahl = 0;
    m_verwaltung->MeldeAnimation(shared_from_this());
}

void Gesten::Verfolgung::NimmFinger(std::uint32_t id)
{
    if (m_anzahl != 2)
        return;
    // The remaining finger always moves to m_erster, the one a single-finger manipulation reads.
    if (id == m_erster)
        m_erster = m_zweiter;
    m_anzahl = 1;
    Bezug(!m_gestartet);
}

bool Gesten::Verfolgung::Takt(std::int64_t jetzt)
{
    if (!m_traegheit || !m_tickt)
        return false;
    if (!Gueltig()) {
        Abschluss(true);
        return false;
    }
    // Milliseconds become seconds, capped at 0.1: after a long stall, 1000 units per second move
    // the target 100 units at most. A clock running backwards gives 0.
    const double dt = std::clamp(static_cast<double>(jetzt - m_letzterTakt) / 1000, 0.0, 0.1);
    if (dt == 0) {
        // Ticks without elapsed time are tolerated up to a limit, so a standing clock cannot keep
        // the glide alive forever.
        if (++m_leerlauf <= kMaxLeerlauf)
            return true;
        Abschluss(true);
        return false;
    }
    m_leerlauf = 0;
    m_letzterTakt = jetzt;
    const std::shared_ptr<UIElement> ziel = m_ziel;
    Schritt(jetzt, true,
        {{m_aktuell.Mitte.X + m_v.X * dt, m_aktuell.Mitte.Y + m_v.Y * dt},
            m_aktuell.Abstand * std::exp(m_v.Ausdehnung * dt), m_aktuell.Winkel + m_v.Drehung * dt});
    if (!m_traegheit || m_ziel != ziel)
        return m_traegheit && m_tickt;
    // Exponential decay makes the slowdown independent of the frame rate. With deceleration 4 and
    // 16 ms the factor is exp(-0.064), about 0.94, so 1000 becomes about 938.
    const double abfall = std::exp(-m_verzoegerung * dt);
    m_v = {m_v.X * abfall, m_v.Y * abfall, m_v.Drehung * abfall, m_v.Ausdehnung * abfall};
    if (Schnell(m_v))
        return true;
    Abschluss(true);
    return false;
}

// Raises no event and leaves the finger slots alone, so taps can still be judged. The tick
// registration goes first, while m_verwaltung is still set.
void Gesten::Verfolgung::Vergiss()
{
    if (m_tickt && m_verwaltung != nullptr)
        m_verwaltung->EntferneTaktTeilnehmer(this);
    m_ziel.reset();
    m_verwaltung = nullptr;
    m_anzahl = 0;
    m_erster = m_zweiter = 0;
    m_gestartet = m_traegheit = m_tickt = false;
    m_v = {};
    m_verzoegerung = 4;
    m_leerlauf = 0;
}

void Gesten::Verfolgung::Abschluss(bool traegheit)
{
    if (!m_ziel)
        return;
    ManipulationCompletedEventArgs a(&UIElement::ManipulationCompletedEvent());
    Fuelle(a);
    a.Geschwindigkeiten = m_v;
    a.Traegheit = traegheit;
    a.Abbrechen = true;
    const bool gestartet = m_gestartet;
    const std::uint32_t erster = m_erster, zweiter = m_zweiter;
    const std::int32_t anzahl = m_anzahl;
    const std::shared_ptr<UIElement> ziel = m_ziel;
    EingabeVerwaltung* verwaltung = m_verwaltung;
    // Reset before releasing captures and raising the event: the capture losses then find no
    // running manipulation and cannot complete it twice, and a handler meets a free tracker.
    Vergiss();
    // A candidate that never raised its start event ends silently.
    if (!gestartet)
        return;
    if (verwaltung != nullptr && EingabeVerwaltung::Von(ziel.get()) == verwaltung) {
        if (anzahl >= 1 && verwaltung->Fang(erster) == ziel.get())
            verwaltung->GibFrei(ziel.get(), erster);
        if (anzahl == 2 && verwaltung->Fang(zweiter) == ziel.get())
            verwaltung->GibFrei(ziel.get(), zweiter);
    }
    ziel->RaiseEvent(a);
}

void Gesten::Verfolgung::FangVerloren(UIElement& element, std::uint32_t zeiger)
{
    if (m_gestartet && !m_traegheit && m_ziel.get() == &element &&
        (zeiger == m_erster || (m_anzahl == 2 && zeiger == m_zweiter)))
        Abschluss(false);
}

bool Gesten::Verfolgung::HaeltFinger(const UIElement* element, std::uint32_t zeiger) const noexcept
{
    return m_gestartet && !m_traegheit && m_ziel.get() == element &&
        ((m_anzahl >= 1 && zeiger == m_erster) || (m_anzahl == 2 && zeiger == m_zweiter));
}

void Gesten::Verfolgung::Abgeschlossen(PointerEventArgs& e)
{
    Finger* platz = Finde(e.ZeigerId);
    if (platz == nullptr)
        return;
    // The slot is emptied before any gesture is raised, so handlers find the pointer's place free.
    const Finger f = std::move(*platz);
    *platz = Finger{};
    if (!Primaer(e) || f.Verbraucht || !f.Element || EingabeVerwaltung::Von(f.Element.get()) != EingabeVerwaltung::Von(m_wurzel))
        return;
    if (f.Weiteste <= kSchwelle * kSchwelle) {
        // A touch or pen held this long is no tap; a mouse click has no time limit.
        if (f.Art != UI::ZeigerArt::Maus && e.Zeit - f.Unten >= kHalteMs)
            return;
        Tippen(f, e.Zeit);
        return;
    }
    // A swipe yields to whoever handled the release, whereas a tap above is raised regardless.
    if (e.Handled() || f.Art == UI::ZeigerArt::Maus)
        return;
    const Graphics::Point v = e.Zeit - f.Zuletzt <= kRuheMs ? f.V : Graphics::Point{};
    // 250000 is 500 squared: a speed of (300, 400) just qualifies.
    if (v.X * v.X + v.Y * v.Y < 250000)
        return;
    const double dx = e.Position.X - f.Start.X, dy = e.Position.Y - f.Start.Y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    std::unique_ptr<GewischtEventArgs> frisch;
    GewischtEventArgs& a = Wiederverwendet(m_wischArgs, frisch, UIElement::GewischtEvent());
    // The direction comes from the whole path, not the final speed, and a tie counts as
    // horizontal: dx = -80, dy = 30 is Links.
    a.Richtung = std::abs(dx) >= std::abs(dy) ? (dx < 0 ? Wischrichtung::Links : Wischrichtung::Rechts)
                                              : (dy < 0 ? Wischrichtung::Hoch : Wischrichtung::Runter);
    a.ZeigerArt = f.Art;
    a.Geschwindigkeit = v;
    a.Start = f.Start;
    Wirf(*f.Element, a);
}

void Gesten::Verfolgung::Tippen(const Finger& finger, std::int64_t zeit)
{
    const double dx = finger.Start.X - m_letzteTapLage.X, dy = finger.Start.Y - m_letzteTapLage.Y;
    // The interval runs from the first tap's release to the second press. The starts may lie 16
    // units apart: (10, 12) gives 244 and counts, (12, 12) gives 288 and does not.
    const bool doppelt = m_letzterTap == finger.Element && finger.Unten - m_letzteTapZeit <= kDoppelMs &&
        dx * dx + dy * dy <= 256;
    std::unique_ptr<TappedEventArgs> frisch;
    TappedEventArgs& a =
        Wiederverwendet(m_tapArgs, frisch, doppelt ? UIElement::DoubleTappedEvent() : UIElement::TappedEvent());
    if (doppelt) {
        // Forgetting the tap makes a third quick one a single tap again rather than another
        // double.
        m_letzterTap.reset();
    } else {
        m_letzterTap = finger.Element;
        m_letzteTapLage = finger.Start;
        m_letzteTapZeit = zeit;
    }
    a.Position = finger.Start;
    a.ZeigerArt = finger.Art;
    Wirf(*finger.Element, a);
}

}
