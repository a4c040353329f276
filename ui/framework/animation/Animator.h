#pragma once
// Property animations: one run per (element, property, level) writes the
// interpolated value on each frame tick of the element's window until the
// transition is over, then writes the target and waits in the element's pool
// for the next animation of its kind. Without a window, or with a transition
// of no length, the target is written at once. UI thread only.

#include "base/Exception.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/animation/PinselPuffer.h"
#include "ui/framework/animation/Storyboard.h"
#include "ui/framework/animation/Uebergang.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/framework/tree/UIElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

namespace Zerant::UI {

class Animator {
public:
    static constexpr Typ kTyp{"Animator", nullptr};
    // Finished runs an element keeps for reuse.
    static constexpr std::size_t kVorrat = 8;

    Animator() = delete;

    class LaufBasis;
    template <typename T>
    class Lauf;

    // The runs of one element, running ones in start order and the pool of
    // finished ones, oldest first.
    struct Laufdaten {
        std::vector<std::shared_ptr<LaufBasis>> Animationen;
        std::deque<std::shared_ptr<LaufBasis>> Vorrat;
    };

    // Animates the property at that level from its effective value to wert.
    // ArgumentNullException "ziel", "eigenschaft", "uebergang";
    // ArgumentException "eigenschaft" for a read-only property;
    // ArgumentOutOfRangeException "stufe" outside Theme to Lokal.
    template <typename T>
    static void Animiere(UIElement* ziel, const ZerantProperty<T>* eigenschaft, const std::type_identity_t<T>& wert,
        const std::shared_ptr<const Uebergang<std::type_identity_t<T>>>& uebergang, Vorrang stufe = Vorrang::Lokal)
    {
        if (ziel == nullptr)
            throw ArgumentNullException("ziel");
        if (eigenschaft == nullptr)
            throw ArgumentNullException("eigenschaft");
        Starte<T>(*ziel, *eigenschaft, ziel->GetValue(*eigenschaft), wert, uebergang, stufe);
    }

    template <typename T>
    static void Starte(UIElement& element, const ZerantProperty<T>& eigenschaft, const T& von, const T& nach,
        const std::shared_ptr<const Uebergang<T>>& uebergang, Vorrang stufe);

    // Ends every run of the property at any level; the values written stay.
    // ArgumentNullException "ziel", "eigenschaft".
    static bool Stoppe(UIElement* ziel, const ZerantProperty<>* eigenschaft);
    // Ends the run of the property at that one level, if any.
    static bool StoppeStufe(UIElement& ziel, const ZerantProperty<>& eigenschaft, Vorrang stufe);
    // Ends every run in a subtree that leaves the window of verwaltung.
    static void MeldeTeilbaumAb(Visual& element, EingabeVerwaltung* verwaltung);

    // The equality that spares needless runs: solid brushes by colour, NaN
    // equal to NaN, otherwise the property system's.
    template <typename T>
    static bool Gleich(const T& a, const T& b)
    {
        if constexpr (std::is_same_v<T, std::shared_ptr<const Graphics::Brush>>) {
            if (a && b && a->Art() == Graphics::BrushArt::Solid && b->Art() == Graphics::BrushArt::Solid)
                return static_cast<const Graphics::SolidColorBrush&>(*a).Color()
                    == static_cast<const Graphics::SolidColorBrush&>(*b).Color();
        }
        return WertGleich(a, b);
    }

    // The element's runs, or none before its first animation.
    static Laufdaten* Daten(const UIElement& element);

private:
    static const ZerantProperty<std::shared_ptr<Laufdaten>>& LaufdatenProperty();
    static Laufdaten& HoleDaten(UIElement& element);
    static void PruefeStart(UIElement& element, const ZerantProperty<>& eigenschaft, Vorrang stufe);
    static void Entferne(std::vector<std::shared_ptr<LaufBasis>>& liste, const LaufBasis* lauf) noexcept;
    // Every level for none.
    static bool Beende(UIElement& ziel, const ZerantProperty<>& eigenschaft, const Vorrang* stufe);
};

class Animator::LaufBasis : public ITaktTeilnehmer, public std::enable_shared_from_this<Animator::LaufBasis> {
public:
    UIElement* Element() const noexcept { return m_element.lock().get(); }
    const ZerantProperty<>& Eigenschaft() const noexcept { return m_eigenschaft; }
    Vorrang Stufe() const noexcept { return m_stufe; }
    EingabeVerwaltung* Verwaltung() const noexcept { return m_verwaltung.lock().get(); }
    std::int64_t Start() const noexcept { return m_start; }
    std::uint32_t Generation() const noexcept { return m_generation; }
    bool Beendet() const noexcept { return m_beendet; }
    double DauerMs() const noexcept { return m_dauerMs; }
    // One value type per kind of run.
    virtual const void* Art() const noexcept = 0;

    bool Takt(std::int64_t jetzt) final;
    // Restarts the run at its next tick.
    void Beginne(EingabeVerwaltung& verwaltung);
    // Leaves the tick; with zuruecksetzen a run of level Animation clears it.
    void Beende(bool zuruecksetzen);
    // Leaves the element's running list.
    void Raeume();
    // Into the element's pool, holding no values.
    void Lege();

protected:
    LaufBasis(UIElement& element, const ZerantProperty<>& eigenschaft, Vorrang stufe)
        : m_element(std::static_pointer_cast<UIElement>(element.shared_from_this()))
        , m_eigenschaft(eigenschaft)
        , m_stufe(stufe)
    {
    }
    // True when finished; e: milliseconds since the first tick.
    virtual bool Schritt(std::int64_t e) = 0;
    virtual void Vergiss() noexcept = 0;

    std::weak_ptr<UIElement> m_element;
    const ZerantProperty<>& m_eigenschaft;
    const Vorrang m_stufe;
    std::weak_ptr<EingabeVerwaltung> m_verwaltung;
    std::int64_t m_start = -1;
    std::uint32_t m_generation = 0;
    bool m_beendet = false;
    double m_dauerMs = 0;
};

template <typename T>
class Animator::Lauf final : public Animator::LaufBasis {
public:
    static constexpr bool kPinsel = std::is_same_v<T, std::shared_ptr<const Graphics::Brush>>;

    Lauf(UIElement& element, const ZerantProperty<T>& eigenschaft, Vorrang stufe)
        : LaufBasis(element, eigenschaft, stufe)
    {
    }

    static const void* Kennung() noexcept
    {
        static const char kennung = 0;
        return &kennung;
    }
    const void* Art() const noexcept override { return Kennung(); }

    const ZerantProperty<T>& TypEigenschaft() const noexcept
    {
        return static_cast<const ZerantProperty<T>&>(m_eigenschaft);
    }
    const T& Von() const noexcept { return m_von; }
    const T& Nach() const noexcept { return m_nach; }
    const PinselPuffer* Puffer() const noexcept { return m_puffer.get(); }

    // Takes start, target and transition over.
    void Uebernimm(const T& von, const T& nach, const std::shared_ptr<const Uebergang<T>>& uebergang)
    {
        m_von = von;
        m_nach = nach;
        m_uebergang = uebergang;
        m_dauerMs = static_cast<double>(uebergang->Dauer().Ticks()) / 10'000.0;
        if constexpr (kPinsel) {
            if (uebergang->Interpolation() == &Interpolationen::Pinsel) {
                if (!m_puffer)
                    m_puffer = std::make_unique<PinselPuffer>();
                // Stable copies: neither the caller's brushes nor the two
                // alternating ones may move the ends of the run.
                m_von = m_puffer->FestAnfang(m_von);
                m_nach = PinselPuffer::FestZiel(m_nach);
            }
        }
    }

protected:
    bool Schritt(std::int64_t e) override
    {
        const std::shared_ptr<UIElement> element = m_element.lock();
        if (!element)
            return true;
        const double p = std::clamp(static_cast<double>(e) / m_dauerMs, 0.0, 1.0);
        if (p >= 1) {
            Schreibe(*element, m_nach);
            return true;
        }
        double q = m_uebergang->Beschleunigung()(p);
        if (!std::isfinite(q))
            q = 1;
        if constexpr (kPinsel) {
            if (m_puffer) {
                m_puffer->Meide(element->GetValue(TypEigenschaft()));
                Schreibe(*element, Interpolationen::MischePinsel(m_von, m_nach, m_puffer.get(), q));
                return false;
            }
        }
        Schreibe(*element, m_uebergang->Interpolation()(m_von, m_nach, q));
        return false;
    }

    void Vergiss() noexcept override
    {
        m_von = T{};
        m_nach = T{};
        m_uebergang.reset();
    }

private:
    void Schreibe(UIElement& element, const T& wert)
    {
        if (m_stufe == Vorrang::Animation && &wert == &m_nach)
            element.ClearValue(TypEigenschaft(), Vorrang::Animation);
        else
            element.SetValue(TypEigenschaft(), wert, m_stufe);
    }

    T m_von{};
    T m_nach{};
    std::shared_ptr<const Uebergang<T>> m_uebergang;
    std::unique_ptr<PinselPuffer> m_puffer;
};

template <typename T>
void Animator::Starte(UIElement& element, const ZerantProperty<T>& eigenschaft, const T& von, const T& nach,
    const std::shared_ptr<const Uebergang<T>>& uebergang, Vorrang stufe)
{
    if (!uebergang)
        throw ArgumentNullException("uebergang");
    PruefeStart(element, eigenschaft, stufe);
    if (stufe == Vorrang::Animation)
        Storyboard::LoeseAb(element);
    const auto schreibe = [&] {
        // Level Animation belongs to storyboards, which never run here.
        if (stufe == Vorrang::Animation)
            element.ClearValue(eigenschaft, stufe);
        else
            element.SetValue(eigenschaft, nach, stufe);
    };

    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(&element);
    const bool laeuft = verwaltung != nullptr && uebergang->Dauer().Ticks() != 0;

    Laufdaten* daten = Daten(element);
    std::shared_ptr<Lauf<T>> weiter;
    if (daten) {
        auto& liste = daten->Animationen;
        for (std::size_t i = liste.size(); i-- > 0;) {
            if (i >= liste.size())
                continue;
            const std::shared_ptr<LaufBasis> l = liste[i];
            if (&l->Eigenschaft() != &eigenschaft || l->Stufe() != stufe)
                continue;
            if (!weiter && laeuft && l->Art() == Lauf<T>::Kennung() && l->Verwaltung() == verwaltung) {
                weiter = std::static_pointer_cast<Lauf<T>>(l);
                continue;
            }
            Entferne(liste, l.get());
            l->Beende(false);
        }
    }

    if (weiter) {
        if (Gleich(weiter->Nach(), nach))
            return;
        if (Gleich(von, nach) && stufe != Vorrang::Animation) {
            Entferne(daten->Animationen, weiter.get());
            weiter->Beende(false);
        } else {
            weiter->Uebernimm(von, nach, uebergang);
            weiter->Beginne(*verwaltung);
            return;
        }
    }

    if (!laeuft || Gleich(von, nach)) {
        schreibe();
        return;
    }

    Laufdaten& d = HoleDaten(element);
    std::shared_ptr<Lauf<T>> lauf;
    for (auto it = d.Vorrat.rbegin(); it != d.Vorrat.rend(); ++it) {
        LaufBasis& l = **it;
        if (l.Art() == Lauf<T>::Kennung() && &l.Eigenschaft() == &eigenschaft && l.Stufe() == stufe) {
            lauf = std::static_pointer_cast<Lauf<T>>(*it);
            d.Vorrat.erase(std::next(it).base());
            break;
        }
    }
    if (!lauf)
        lauf = std::make_shared<Lauf<T>>(element, eigenschaft, stufe);
    lauf->Uebernimm(von, nach, uebergang);
    lauf->Beginne(*verwaltung);
    d.Animationen.push_back(lauf);
    verwaltung->MeldeAnimation(lauf);
}

}
