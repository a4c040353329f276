/*
 * Decides whether a set of property conditions holds for an element, and carries the setters and
 * actions that belong to it. Conditions on properties of different types share one untyped base,
 * so a trigger can keep them in a single list and test them without knowing their types. A trigger
 * is filled through Und and Setze or through its lists, then sealed; IstAktiv can be asked at any
 * time and changes nothing.
 */
#pragma once
// Triggers: setters that apply while every condition holds. A condition
// compares the element's effective value of a property with an expected
// value. Enter and exit actions run when the trigger turns active or
// inactive; nothing makes one yet.

#include "ui/core/Abmeldung.h"
#include "ui/framework/styling/Setter.h"
#include "ui/framework/styling/TriggerAction.h"
#include "ui/framework/styling/VersiegelbareListe.h"

#include <functional>
#include <memory>

namespace Zerant::UI {

template <typename T = void>
class Bedingung;

// The untyped side of a condition, written Bedingung<>. It holds a reference to the property,
// which must outlive the condition.
template <>
class Bedingung<void> {
public:
    virtual ~Bedingung() = default;
    Bedingung(const Bedingung&) = delete;
    Bedingung& operator=(const Bedingung&) = delete;

    const ZerantProperty<>& Eigenschaft() const noexcept { return m_eigenschaft; }
    virtual bool Haelt(const FrameworkElement& element) const = 0;
    // The handler receives no value: it is only told of a change and has to call Haelt again to
    // learn the outcome.
    Abmeldung Abonniere(FrameworkElement& element, std::function<void()> handler) const
    {
        return element.Abonniere(m_eigenschaft, std::move(handler));
    }

protected:
    explicit Bedingung(const ZerantProperty<>& eigenschaft) noexcept
        : m_eigenschaft(eigenschaft)
    {
    }

private:
    const ZerantProperty<>& m_eigenschaft;
};

template <typename T>
class Bedingung final : public Bedingung<void> {
public:
    Bedingung(const ZerantProperty<T>& eigenschaft, T wert)
        : Bedingung<void>(eigenschaft)
        , m_typisiert(eigenschaft)
        , m_wert(std::move(wert))
    {
    }
    bool Haelt(const FrameworkElement& element) const override
    {
        return WertGleich(element.GetValue(m_typisiert), m_wert);
    }

private:
    // The same property object as in the base, kept with its type so that GetValue returns a T
    // without a cast.
    const ZerantProperty<T>& m_typisiert;
    T m_wert;
};

class Trigger {
public:
    VersiegelbareListe<const Bedingung<>>& Bedingungen() noexcept { return m_bedingungen; }
    const VersiegelbareListe<const Bedingung<>>& Bedingungen() const noexcept { return m_bedingungen; }
    VersiegelbareListe<const Setter<>>& Setters() noexcept { return m_setter; }
    const VersiegelbareListe<const Setter<>>& Setters() const noexcept { return m_setter; }
    VersiegelbareListe<const TriggerAction>& EnterActions() noexcept { return m_eintritt; }
    const VersiegelbareListe<const TriggerAction>& EnterActions() const noexcept { return m_eintritt; }
    VersiegelbareListe<const TriggerAction>& ExitActions() noexcept { return m_austritt; }
    const VersiegelbareListe<const TriggerAction>& ExitActions() const noexcept { return m_austritt; }

    // T is deduced from the property alone and the value is converted to it, so an int literal
    // such as 1 works for a double property instead of making the deduction ambiguous.
    template <typename T>
    Trigger& Und(const ZerantProperty<T>& eigenschaft, const std::type_identity_t<T>& wert)
    {
        m_bedingungen.Add(std::make_shared<const Bedingung<T>>(eigenschaft, wert));
        return *this;
    }
    // A fixed value (validated now) or a resource key (read when applied).
    template <typename T, typename Quelle>
    Trigger& Setze(const ZerantProperty<T>& eigenschaft, const Quelle& wertOderRessource)
    {
        // Add throws once the trigger is sealed, so a chain of Und and Setze calls must be
        // finished before that.
        m_setter.Add(std::make_shared<const Setter<T>>(eigenschaft, wertOderRessource));
        return *this;
    }

    // Without conditions never active.
    bool IstAktiv(const FrameworkElement& element) const
    {
        // Needed because the loop below would report an empty list as fulfilled, and the setters
        // would then apply permanently.
        if (m_bedingungen.Count() == 0)
            return false;
        for (const auto& b : m_bedingungen) {
            if (!b->Haelt(element))
                return false;
        }
        return true;
    }

    // Closes all four lists. Their elements are const already, so afterwards neither the
    // membership nor the entries can be changed through the trigger.
    void Versiegle() noexcept
    {
        m_bedingungen.Versiegle();
        m_setter.Versiegle();
        m_eintritt.Versiegle();
        m_austritt.Versiegle();
    }

private:
    VersiegelbareListe<const Bedingung<>> m_bedingungen;
    VersiegelbareListe<const Setter<>> m_setter;
    VersiegelbareListe<const TriggerAction> m_eintritt;
    VersiegelbareListe<const TriggerAction> m_austritt;
};

}
