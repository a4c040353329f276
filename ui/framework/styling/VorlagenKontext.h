#pragma once
// What one applied template made: its named parts, its template bindings
// that follow the control's values, the handlers it attached to its
// parts and further registrations to finish. Releasing the context (when the
// template is replaced) ends them all; afterwards nothing writes any more.
//
// A binding writes level Lokal of a part's property from a value computed
// from the control, directly or through a transition, and recomputes when
// one of its listed control properties or the control's theme changes.
// Builders and compute functions get the control by reference and must not
// keep it: the context lives inside the control.

#include "base/Exception.h"
#include "ui/core/Abmeldung.h"
#include "ui/core/SignalArgs.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/animation/Animator.h"
#include "ui/framework/animation/Uebergang.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/tree/RoutedEvent.h"
#include "ui/framework/tree/UIElement.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zerant::UI {

class VorlagenKontext {
public:
    explicit VorlagenKontext(UI::Control& control) noexcept;
    ~VorlagenKontext();
    VorlagenKontext(const VorlagenKontext&) = delete;
    VorlagenKontext& operator=(const VorlagenKontext&) = delete;

    UI::Control& Control() const noexcept { return m_control; }
    bool Ersetzt() const noexcept { return m_ersetzt; }

    // Names a part and gives it back. ArgumentException "name" for a blank or
    // taken name; ArgumentNullException "element".
    template <typename T>
    std::shared_ptr<T> Teil(std::string_view name, std::shared_ptr<T> element)
    {
        static_assert(std::is_base_of_v<UIElement, T>);
        MerkeTeil(name, element);
        return element;
    }
    // The part of that name, or none.
    const std::shared_ptr<UIElement>* FindeTeil(std::string_view name) const;

    template <typename T>
    using Bedingung = std::function<bool(UI::Control&)>;
    template <typename T>
    using Berechnung = std::function<T(UI::Control&)>;

    // ArgumentNullException "ziel", "zielEigenschaft", "berechne",
    // "eigenschaft" (a null trigger); InvalidOperationException after the
    // release; ArgumentException "ziel" for an element outside the template,
    // "zielEigenschaft" for a read-only property.
    template <typename T>
    void Binde(ZerantObject* ziel, const ZerantProperty<T>* zielEigenschaft, Bedingung<T> wenn,
        Berechnung<T> berechne, std::shared_ptr<const Uebergang<T>> uebergang,
        std::initializer_list<const ZerantProperty<>*> ausloeser = {});
    // Copies a property of the control. ArgumentNullException "quelle".
    template <typename T>
    void Binde(ZerantObject* ziel, const ZerantProperty<T>* zielEigenschaft, const ZerantProperty<T>* quelle,
        std::shared_ptr<const Uebergang<T>> uebergang = nullptr)
    {
        if (quelle == nullptr)
            throw ArgumentNullException("quelle");
        Binde<T>(ziel, zielEigenschaft, nullptr, [quelle](UI::Control& c) { return Lies(c, *quelle); },
            std::move(uebergang), {quelle});
    }

    // Removed from the part when the context is released.
    void MerkeHandler(UIElement& element, const RoutedEvent& ereignis, HandlerZeiger handler);
    // Run to its end when the context is released.
    void MerkeAbschluss(std::function<void()> abschluss);

    // Whether an element may be the target of a binding: not the control,
    // not an element of its tree outside the control.
    bool GehoertZurVorlage(const ZerantObject& element) const;

    // Ends everything; the values written stay.
    void Loese();

private:
    // Bindings of a usual control template, room for which is taken at once.
    static constexpr std::size_t kUeblicheBindungen = 16;
    static constexpr std::size_t kAnfangsbytes = 2048;

    struct BindungBasis {
        virtual ~BindungBasis() = default;
        virtual void Frische() = 0;
    };
    // A watched control property and one binding it recomputes (its place in
    // m_bindungen), in the order the bindings were made. The control reports
    // each change of its values to its live contexts: no subscription.
    struct Ausloeser {
        const ZerantProperty<>* Eigenschaft;
        std::size_t Bindung;
    };
    template <typename T>
    struct Bindung;
    struct Handlereintrag {
        std::weak_ptr<UIElement> Element;
        const RoutedEvent* Ereignis;
        HandlerZeiger Handler;
    };

    template <typename T>
    static T Lies(UI::Control& c, const ZerantProperty<T>& p);
    void MerkeTeil(std::string_view name, std::shared_ptr<UIElement> element);
    void PruefeBindung(ZerantObject* ziel, const ZerantProperty<>* zielEigenschaft, bool berechne) const;
    void Abonniere(std::size_t bindung, std::initializer_list<const ZerantProperty<>*> ausloeser);
    void Frische(const ZerantProperty<>* eigenschaft);
    void Verlasse() noexcept;

    friend class UI::Control;

    UI::Control& m_control;
    // The bindings, their triggers and the part names live in one arena,
    // begun inside the context, that goes with it: a template makes them
    // all at once and frees them all at once.
    alignas(std::max_align_t) std::byte m_anfang[kAnfangsbytes];
    std::pmr::monotonic_buffer_resource m_arena;
    std::pmr::map<std::string, std::shared_ptr<UIElement>, std::less<>> m_teile;
    std::pmr::vector<std::shared_ptr<BindungBasis>> m_bindungen;
    std::pmr::vector<Ausloeser> m_ausloeser;
    std::vector<Handlereintrag> m_handler;
    std::vector<std::function<void()>> m_abschluesse;
    // The control's next live context.
    VorlagenKontext* m_naechster = nullptr;
    bool m_ersetzt = false;
    bool m_eingereiht = false;
};

template <typename T>
struct VorlagenKontext::Bindung final : VorlagenKontext::BindungBasis {
    VorlagenKontext& Kontext;
    // Weak: a target that left the template and died is skipped.
    std::weak_ptr<ZerantObject> Ziel;
    const ZerantProperty<T>& Eigenschaft;
    Bedingung<T> Wenn;
    Berechnung<T> Berechne;
    std::shared_ptr<const UI::Uebergang<T>> Uebergang;

    Bindung(VorlagenKontext& kontext, ZerantObject& ziel, const ZerantProperty<T>& eigenschaft, Bedingung<T> wenn,
        Berechnung<T> berechne, std::shared_ptr<const UI::Uebergang<T>> uebergang)
        : Kontext(kontext)
        , Ziel(ziel.shared_from_this())
        , Eigenschaft(eigenschaft)
        , Wenn(std::move(wenn))
        , Berechne(std::move(berechne))
        , Uebergang(std::move(uebergang))
    {
    }

    void Frische() override { Aktualisiere(false); }

    void Aktualisiere(bool sofort)
    {
        if (Kontext.m_ersetzt)
            return;
        const std::shared_ptr<ZerantObject> ziel = Ziel.lock();
        if (!ziel)
            return;
        const SignalArgs::Bereich bereich;
        try {
            auto* element = ziel->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp)
                ? static_cast<UIElement*>(ziel.get())
                : nullptr;
            if (!Wenn || Wenn(Kontext.m_control)) {
                const T wert = Berechne(Kontext.m_control);
                if (sofort || !Uebergang || element == nullptr)
                    ziel->SetValue(Eigenschaft, wert, Vorrang::Lokal);
                else
                    Animator::Animiere(element, &Eigenschaft, wert, Uebergang, Vorrang::Lokal);
            } else {
                // A run still heading for the old value would write it again.
                if (element)
                    Animator::StoppeStufe(*element, Eigenschaft, Vorrang::Lokal);
                ziel->ClearValue(Eigenschaft, Vorrang::Lokal);
            }
        } catch (...) {
            if (SignalArgs::MeldeEinmal(std::current_exception()))
                return;
            throw;
        }
    }
};

template <typename T>
T VorlagenKontext::Lies(UI::Control& c, const ZerantProperty<T>& p)
{
    return c.GetValue(p);
}

template <typename T>
void VorlagenKontext::Binde(ZerantObject* ziel, const ZerantProperty<T>* zielEigenschaft, Bedingung<T> wenn,
    Berechnung<T> berechne, std::shared_ptr<const Uebergang<T>> uebergang,
    std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    PruefeBindung(ziel, zielEigenschaft, static_cast<bool>(berechne));
    if (m_bindungen.empty())
        m_bindungen.reserve(kUeblicheBindungen);
    auto bindung = std::allocate_shared<Bindung<T>>(std::pmr::polymorphic_allocator<Bindung<T>>(&m_arena), *this,
        *ziel, *zielEigenschaft, std::move(wenn), std::move(berechne), std::move(uebergang));
    bindung->Aktualisiere(true);
    m_bindungen.push_back(std::move(bindung));
    Abonniere(m_bindungen.size() - 1, ausloeser);
}

}
