/*
 * Keeps the runs of an element in an attached property on that element and moves them through
 * their life. Beginne arms a run, Takt advances it, and a run that finishes goes through Raeume
 * and Lege into the pool; a stopped one leaves through Beende and is not pooled. Writing or
 * clearing a value can call handlers that start or stop runs, so a run is taken off the list
 * before its value is cleared, and loops and Takt check the shared state again afterwards.
 */
#include "ui/framework/animation/Animator.h"

#include "ui/core/SignalArgs.h"

namespace Zerant::UI {

const ZerantProperty<std::shared_ptr<Animator::Laufdaten>>& Animator::LaufdatenProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<Laufdaten>>::RegisterAttached<Animator>("Laufdaten");
    return p;
}

Animator::Laufdaten* Animator::Daten(const UIElement& element)
{
    const Wertspeicher<std::shared_ptr<Laufdaten>>* speicher = element.Finde(LaufdatenProperty());
    return speicher ? speicher->Wirksam().get() : nullptr;
}

// The returned reference stays valid after neu is gone because the element's value store shares
// ownership.
Animator::Laufdaten& Animator::HoleDaten(UIElement& element)
{
    if (Laufdaten* d = Daten(element))
        return *d;
    auto neu = std::make_shared<Laufdaten>();
    element.SetValue(LaufdatenProperty(), neu);
    return *neu;
}

void Animator::PruefeStart(UIElement& element, const ZerantProperty<>& eigenschaft, Vorrang stufe)
{
    element.PruefeZugriff();
    // A run writes through the property itself, which a read-only one refuses, so the start is
    // turned down here instead of failing at a tick.
    if (eigenschaft.IsReadOnly())
        throw ArgumentException(
            eigenschaft.ToString() + " ist nur lesbar und kann nicht animiert werden.", "eigenschaft");
    if (stufe < Vorrang::Theme || stufe > Vorrang::Lokal)
        throw ArgumentOutOfRangeException("stufe", "Animierbar sind die Stufen Theme bis Lokal.");
}

// Does nothing if the run is not listed. The list may hold the last reference, so a caller that
// goes on using the run needs its own.
void Animator::Entferne(std::vector<std::shared_ptr<LaufBasis>>& liste, const LaufBasis* lauf) noexcept
{
    for (std::size_t i = liste.size(); i-- > 0;) {
        if (liste[i].get() == lauf) {
            liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool Animator::Stoppe(UIElement* ziel, const ZerantProperty<>* eigenschaft)
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    if (eigenschaft == nullptr)
        throw ArgumentNullException("eigenschaft");
    ziel->PruefeZugriff();
    return Beende(*ziel, *eigenschaft, nullptr);
}

bool Animator::StoppeStufe(UIElement& ziel, const ZerantProperty<>& eigenschaft, Vorrang stufe)
{
    ziel.PruefeZugriff();
    return Beende(ziel, eigenschaft, &stufe);
}

bool Animator::Beende(UIElement& ziel, const ZerantProperty<>& eigenschaft, const Vorrang* stufe)
{
    Laufdaten* daten = Daten(ziel);
    if (daten == nullptr)
        return false;
    bool gestoppt = false;
    auto& liste = daten->Animationen;
    for (std::size_t i = liste.size(); i-- > 0;) {
        // Clearing the value below can run handlers that shorten the list. If it drops to 2
        // entries while i is 4, the indices 3 and 2 are skipped here and the loop goes on at 1.
        if (i >= liste.size() || &liste[i]->Eigenschaft() != &eigenschaft || (stufe && liste[i]->Stufe() != *stufe))
            continue;
        const std::shared_ptr<LaufBasis> lauf = liste[i];
        Entferne(liste, lauf.get());
        lauf->Beende(true);
        gestoppt = true;
    }
    return gestoppt;
}

namespace {

struct Teilbaumabmeldung {
    std::exception_ptr gehalten;

    void Teilbaum(Visual& v, std::int32_t tiefe)
    {
        if (v.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            Element(static_cast<UIElement&>(v));
        // The root has depth 0, so the walk ends at depth kMaxTiefe - 1.
        if (tiefe + 1 >= Visual::kMaxTiefe)
            return;
        for (std::int32_t i = 0; i < v.VisualChildrenCount(); ++i) {
            if (Visual* kind = v.GetVisualChild(i))
                Teilbaum(*kind, tiefe + 1);
        }
    }

    void Element(UIElement& element)
    {
        Animator::Laufdaten* daten = Animator::Daten(element);
        if (daten == nullptr)
            return;
        auto& liste = daten->Animationen;
        // Takes from the end until nothing is left, so a run that a handler adds meanwhile is
        // ended as well.
        while (!liste.empty()) {
            const std::shared_ptr<Animator::LaufBasis> lauf = liste.back();
            liste.pop_back();
            try {
                lauf->Beende(true);
            } catch (...) {
                std::exception_ptr fehler = std::current_exception();
                // An exception must not keep the other runs alive: the first one that MeldeEinmal
                // does not accept is kept, and the walk goes on.
                if (!SignalArgs::MeldeEinmal(fehler) && !gehalten)
                    gehalten = std::move(fehler);
            }
        }
    }
};

}

void Animator::MeldeTeilbaumAb(Visual& element, EingabeVerwaltung* verwaltung)
{
    if (verwaltung == nullptr || verwaltung->Taktteilnehmer() == 0)
        return;
    Teilbaumabmeldung abmeldung;
    {
        // The inner block closes bereich before the kept exception is thrown again.
        const SignalArgs::Bereich bereich;
        abmeldung.Teilbaum(element, 0);
        if (abmeldung.gehalten)
            SignalArgs::MerkeUnbehandelt(abmeldung.gehalten);
    }
    if (abmeldung.gehalten)
        std::rethrow_exception(abmeldung.gehalten);
}

// --- Runs ---

bool Animator::LaufBasis::Takt(std::int64_t jetzt)
{
    if (m_beendet)
        return false;
    // Raeume may drop the list's reference, which can be the last; this one keeps the run alive to
    // the end of the call.
    const std::shared_ptr<LaufBasis> halt = shared_from_this();
    // The first tick after Beginne sets time zero: ticks at 500 and 516 give 0 and 16 ms. A start
    // later than jetzt is reset, so the elapsed time is never negative.
    if (m_start < 0 || m_start > jetzt)
        m_start = jetzt;
    const std::uint32_t generation = m_generation;
    bool fertig;
    try {
        fertig = Schritt(jetzt - m_start);
    } catch (...) {
        // Off the list first, since Beende may clear the value and call handlers.
        Raeume();
        Beende(true);
        throw;
    }
    // A handler of the run's own write may have restarted or ended it.
    if (!fertig || generation != m_generation || m_beendet)
        return !m_beendet;
    m_beendet = true;
    // Raeume has to come before Lege: Starte takes runs from the pool and appends them to the
    // running list, so a run in both would be listed twice.
    Raeume();
    Lege();
    return false;
}

void Animator::LaufBasis::Beginne(EingabeVerwaltung& verwaltung)
{
    m_verwaltung = verwaltung.shared_from_this();
    m_beendet = false;
    m_start = -1;
    // Tells a Takt still in progress that the run was restarted during its write, so it does not
    // pool the run.
    ++m_generation;
}

void Animator::LaufBasis::Beende(bool zuruecksetzen)
{
    m_beendet = true;
    if (const std::shared_ptr<EingabeVerwaltung> v = m_verwaltung.lock())
        v->EntferneTaktTeilnehmer(this);
    // At other levels the last written value stays, since there it is the property's ordinary
    // value.
    if (zuruecksetzen && m_stufe == Vorrang::Animation) {
        if (const std::shared_ptr<UIElement> element = m_element.lock())
            element->ClearValue(m_eigenschaft, Vorrang::Animation);
    }
}

void Animator::LaufBasis::Raeume()
{
    m_beendet = true;
    if (const std::shared_ptr<UIElement> element = m_element.lock()) {
        if (Laufdaten* daten = Daten(*element))
            Entferne(daten->Animationen, this);
    }
}

void Animator::LaufBasis::Lege()
{
    m_verwaltung.reset();
    Vergiss();
    const std::shared_ptr<UIElement> element = m_element.lock();
    if (!element)
        return;
    Laufdaten& daten = HoleDaten(*element);
    // Drops the oldest before adding, so the pool never exceeds kVorrat through this method.
    if (daten.Vorrat.size() >= kVorrat)
        daten.Vorrat.pop_front();
    daten.Vorrat.push_back(shared_from_this());
}

}
