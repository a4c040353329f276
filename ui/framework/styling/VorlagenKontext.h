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
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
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
        std::shared_ptr<const Uebergang<T>> uebergang = nullptr);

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
    // What a usual control template makes, room for which is taken at once.
    static constexpr std::size_t kUeblicheBindungen = 32;
    static constexpr std::size_t kUeblicheZiele = 16;
    static constexpr std::size_t kAnfangsbytes = 5120;
    // A template binds one element several times in a row: a new binding
    // looks this far back for its target.
    static constexpr std::size_t kZielSuche = 8;

    // A target of bindings, held once however many bindings write it.
    struct Ziel {
        ZerantObject* Objekt;
        // Weak: a target that left the template and died is skipped.
        std::weak_ptr<ZerantObject> Schwach;
        // The target as element (transitions need one), else none.
        UIElement* Element;
    };
    // The functions of a computed binding, or the transition of a copying
    // one; in the arena.
    template <typename T>
    struct Rechnung {
        Bedingung<T> Wenn;
        Berechnung<T> Berechne;
        std::shared_ptr<const UI::Uebergang<T>> Uebergang;
    };
    // One binding: a flat row, typed only through its two functions.
    struct Bindung {
        void (*Schreibe)(VorlagenKontext&, const Bindung&, ZerantObject&, UIElement*, bool sofort);
        void (*Zerstoere)(void*) noexcept;
        const ZerantProperty<>* Eigenschaft;
        // Copied from the control when the binding computes nothing.
        const ZerantProperty<>* Quelle;
        void* Rechnung;
        std::uint32_t Ziel;
    };
    // A watched control property and one binding it recomputes (its place in
    // m_bindungen), in the order the bindings were made. The control reports
    // each change of its values to its live contexts: no subscription. The
    // theme is watched by every binding and not listed.
    struct Ausloeser {
        const ZerantProperty<>* Eigenschaft;
        std::size_t Bindung;
    };
    struct Handlereintrag {
        std::weak_ptr<UIElement> Element;
        const RoutedEvent* Ereignis;
        HandlerZeiger Handler;
    };

    template <typename T>
    static void Schreibe(VorlagenKontext& k, const Bindung& b, ZerantObject& ziel, UIElement* element, bool sofort);
    template <typename R>
    static void Zerstoere(void* r) noexcept
    {
        static_cast<R*>(r)->~R();
    }
    template <typename T>
    void* Lege(Bedingung<T>&& wenn, Berechnung<T>&& berechne, std::shared_ptr<const UI::Uebergang<T>>&& uebergang);
    void MerkeTeil(std::string_view name, std::shared_ptr<UIElement> element);
    void PruefeBindung(ZerantObject* ziel, const ZerantProperty<>* zielEigenschaft, bool berechne) const;
    void NimmAuf(ZerantObject& ziel, Bindung bindung, std::initializer_list<const ZerantProperty<>*> ausloeser);
    std::uint32_t ZielPlatz(ZerantObject& ziel);
    void Abonniere(std::size_t bindung, std::initializer_list<const ZerantProperty<>*> ausloeser);
    void Aktualisiere(std::size_t bindung);
    void Schreibe(const Bindung& b, ZerantObject& ziel, UIElement* element, bool sofort);
    void Frische(const ZerantProperty<>* eigenschaft);
    void Raeume() noexcept;
    void Verlasse() noexcept;

    friend class UI::Control;

    // What a change of the control reads comes first, the arena's buffer
    // last: the contexts of many controls are walked one after another.
    UI::Control& m_control;
    // The control's next live context.
    VorlagenKontext* m_naechster = nullptr;
    // Writes under way: a release inside one leaves the bindings' functions
    // to the destructor.
    int m_schreibend = 0;
    bool m_ersetzt = false;
    bool m_eingereiht = false;
    // The bindings, their targets and triggers and the part names live in
    // one arena, begun inside the context, that goes with it: a template
    // makes them all at once and frees them all at once.
    std::pmr::monotonic_buffer_resource m_arena;
    std::pmr::vector<Bindung> m_bindungen;
    std::pmr::vector<Ziel> m_ziele;
    std::pmr::vector<Ausloeser> m_ausloeser;
    std::pmr::map<std::string, std::shared_ptr<UIElement>, std::less<>> m_teile;
    std::vector<Handlereintrag> m_handler;
    std::vector<std::function<void()>> m_abschluesse;
    alignas(std::max_align_t) std::byte m_anfang[kAnfangsbytes];
};

template <typename T>
void VorlagenKontext::Schreibe(VorlagenKontext& k, const Bindung& b, ZerantObject& ziel, UIElement* element, bool sofort)
{
    const auto& eigenschaft = static_cast<const ZerantProperty<T>&>(*b.Eigenschaft);
    const auto* r = static_cast<const Rechnung<T>*>(b.Rechnung);
    if (r == nullptr || !r->Wenn || r->Wenn(k.m_control)) {
        const T wert = r != nullptr && r->Berechne
            ? r->Berechne(k.m_control)
            : k.m_control.GetValue(static_cast<const ZerantProperty<T>&>(*b.Quelle));
        if (sofort || r == nullptr || !r->Uebergang || element == nullptr)
            ziel.SetValue(eigenschaft, wert, Vorrang::Lokal);
        else
            Animator::Animiere(element, &eigenschaft, wert, r->Uebergang, Vorrang::Lokal);
    } else {
        // A run still heading for the old value would write it again.
        if (element)
            Animator::StoppeStufe(*element, eigenschaft, Vorrang::Lokal);
        ziel.ClearValue(eigenschaft, Vorrang::Lokal);
    }
}

template <typename T>
void* VorlagenKontext::Lege(
    Bedingung<T>&& wenn, Berechnung<T>&& berechne, std::shared_ptr<const UI::Uebergang<T>>&& uebergang)
{
    void* platz = m_arena.allocate(sizeof(Rechnung<T>), alignof(Rechnung<T>));
    return new (platz) Rechnung<T>{std::move(wenn), std::move(berechne), std::move(uebergang)};
}

template <typename T>
void VorlagenKontext::Binde(ZerantObject* ziel, const ZerantProperty<T>* zielEigenschaft, Bedingung<T> wenn,
    Berechnung<T> berechne, std::shared_ptr<const Uebergang<T>> uebergang,
    std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    PruefeBindung(ziel, zielEigenschaft, static_cast<bool>(berechne));
    void* r = Lege<T>(std::move(wenn), std::move(berechne), std::move(uebergang));
    NimmAuf(*ziel, {&Schreibe<T>, &Zerstoere<Rechnung<T>>, zielEigenschaft, nullptr, r, 0}, ausloeser);
}

template <typename T>
void VorlagenKontext::Binde(ZerantObject* ziel, const ZerantProperty<T>* zielEigenschaft,
    const ZerantProperty<T>* quelle, std::shared_ptr<const Uebergang<T>> uebergang)
{
    if (quelle == nullptr)
        throw ArgumentNullException("quelle");
    PruefeBindung(ziel, zielEigenschaft, true);
    // Only a transition needs a record; the copy itself reads quelle.
    void* r = uebergang ? Lege<T>(nullptr, nullptr, std::move(uebergang)) : nullptr;
    NimmAuf(*ziel, {&Schreibe<T>, r ? &Zerstoere<Rechnung<T>> : nullptr, zielEigenschaft, quelle, r, 0}, {quelle});
}

}
