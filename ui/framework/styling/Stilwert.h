#pragma once
// The sealed value of one property in a style: its base setter and the
// trigger setters in merge order (base styles first). Shared by every
// element the style is applied to; holds nothing per element.

#include "ui/core/Vorrang.h"
#include "ui/framework/styling/Setter.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::UI {

template <>
class Stilwert<void> {
public:
    virtual ~Stilwert() = default;

    virtual const ZerantProperty<>& Property() const noexcept = 0;
    bool HatTrigger() const noexcept { return !m_trigger.empty(); }
    void Uebernimm(std::shared_ptr<const Setter<>> setter) { m_basis = std::move(setter); }
    void NimmTrigger(std::int32_t index, std::shared_ptr<const Setter<>> setter)
    {
        m_trigger.push_back({index, std::move(setter)});
    }
    // aktiv: the current state of each sealed trigger, by index. abgebrochen,
    // when given and set by a handler of the first write, skips the second.
    virtual void Wende(FrameworkElement& element, std::span<const bool> aktiv, Vorrang stufeSetter,
        Vorrang stufeTrigger, const bool* abgebrochen = nullptr) const = 0;
    void Entferne(FrameworkElement& element, Vorrang stufeSetter, Vorrang stufeTrigger) const
    {
        element.ClearValue(Property(), stufeSetter);
        if (stufeTrigger != stufeSetter)
            element.ClearValue(Property(), stufeTrigger);
    }

protected:
    struct TriggerEintrag {
        std::int32_t Index;
        std::shared_ptr<const UI::Setter<>> Eintrag;
    };
    std::shared_ptr<const Setter<>> m_basis;
    std::vector<TriggerEintrag> m_trigger;
};

template <typename T>
class Stilwert final : public Stilwert<void> {
public:
    explicit Stilwert(const ZerantProperty<T>& eigenschaft) noexcept
        : m_eigenschaft(eigenschaft)
    {
    }

    const ZerantProperty<>& Property() const noexcept override { return m_eigenschaft; }

    void Wende(FrameworkElement& element, std::span<const bool> aktiv, Vorrang stufeSetter, Vorrang stufeTrigger,
        const bool* abgebrochen = nullptr) const override
    {
        T ausTrigger{};
        bool hatTrigger = false;
        for (auto it = m_trigger.rbegin(); it != m_trigger.rend() && !hatTrigger; ++it) {
            if (aktiv[static_cast<std::size_t>(it->Index)])
                hatTrigger = Typisiert(*it->Eintrag).Lies(element, ausTrigger);
        }
        T basis{};
        const bool hatBasis = m_basis && Typisiert(*m_basis).Lies(element, basis);
        if (stufeSetter == stufeTrigger) {
            if (hatTrigger || hatBasis)
                element.SetValue(m_eigenschaft, hatTrigger ? ausTrigger : basis, stufeSetter);
            else
                element.ClearValue(m_eigenschaft, stufeSetter);
            return;
        }
        Schreibe(element, hatBasis, basis, stufeSetter);
        if (abgebrochen == nullptr || !*abgebrochen)
            Schreibe(element, hatTrigger, ausTrigger, stufeTrigger);
    }

private:
    static const Setter<T>& Typisiert(const Setter<>& setter) noexcept { return static_cast<const Setter<T>&>(setter); }
    void Schreibe(FrameworkElement& element, bool hat, const T& wert, Vorrang stufe) const
    {
        if (hat)
            element.SetValue(m_eigenschaft, wert, stufe);
        else
            element.ClearValue(m_eigenschaft, stufe);
    }

    const ZerantProperty<T>& m_eigenschaft;
};

}
