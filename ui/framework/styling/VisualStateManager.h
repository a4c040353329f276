#pragma once
// Named looks of a control template, in groups (the common group with
// Normal, PointerOver, Pressed and Disabled, the focus group with Focused and
// Unfocused). A template root carries its groups in VisualStateGroups; after
// each template the manager follows the control's state properties and moves
// the groups along, animating setters when a transition says so. The
// toolkit's own templates make no groups: they bind their parts instead.
// UI thread only.

#include "base/DateTime.h"
#include "base/Ereignis.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/animation/Animator.h"
#include "ui/framework/animation/Beschleunigungen.h"
#include "ui/framework/animation/Uebergang.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class Control;
class UIElement;

// One property value of a state. Written at level Lokal of its target.
class VisualStateSetter {
public:
    virtual ~VisualStateSetter() = default;

    // Empty: the state root.
    const std::string& ZielName() const noexcept { return m_zielName; }
    const ZerantProperty<>& Eigenschaft() const noexcept { return m_eigenschaft; }

    virtual void Wende(UIElement& ziel) const = 0;
    virtual void Entferne(UIElement& ziel) const { ziel.ClearValue(m_eigenschaft, Vorrang::Lokal); }
    // The target's current value, for an animation from it.
    virtual std::shared_ptr<const void> Schnappschuss(const UIElement& ziel) const = 0;
    virtual void Animiere(UIElement& ziel, const std::shared_ptr<const void>& von, TimeSpan dauer,
        Beschleunigung beschleunigung) const = 0;

protected:
    VisualStateSetter(std::string zielName, const ZerantProperty<>& eigenschaft)
        : m_zielName(std::move(zielName))
        , m_eigenschaft(eigenschaft)
    {
    }

private:
    std::string m_zielName;
    const ZerantProperty<>& m_eigenschaft;
};

template <typename T>
class VisualStateWert final : public VisualStateSetter {
public:
    // Without an interpolation the value is set at once even in transitions.
    VisualStateWert(std::string zielName, const ZerantProperty<T>& eigenschaft, T wert,
        UI::Interpolation<T> interpolation = nullptr)
        : VisualStateSetter(std::move(zielName), eigenschaft)
        , m_wert(std::move(wert))
        , m_interpolation(interpolation)
    {
    }

    void Wende(UIElement& ziel) const override { ziel.SetValue(Typisiert(), m_wert, Vorrang::Lokal); }
    std::shared_ptr<const void> Schnappschuss(const UIElement& ziel) const override
    {
        return std::make_shared<const T>(ziel.GetValue(Typisiert()));
    }
    void Animiere(UIElement& ziel, const std::shared_ptr<const void>& von, TimeSpan dauer,
        Beschleunigung beschleunigung) const override
    {
        if (m_interpolation == nullptr || !von)
            return;
        const auto uebergang = std::make_shared<const Uebergang<T>>(dauer, m_interpolation, beschleunigung);
        Animator::Starte<T>(ziel, Typisiert(), *static_cast<const T*>(von.get()), m_wert, uebergang, Vorrang::Lokal);
    }

private:
    const ZerantProperty<T>& Typisiert() const noexcept
    {
        return static_cast<const ZerantProperty<T>&>(Eigenschaft());
    }

    T m_wert;
    UI::Interpolation<T> m_interpolation;
};

struct VisualState {
    std::string Name;
    std::vector<std::shared_ptr<const VisualStateSetter>> Setters;
};

struct VisualTransition {
    // Empty matches any state.
    std::string Von;
    std::string Nach;
    TimeSpan Dauer;
    UI::Beschleunigung Beschleunigung = nullptr;
};

class VisualStateGroup {
public:
    std::string Name;
    std::vector<std::shared_ptr<VisualState>> States;
    std::vector<VisualTransition> Transitions;
    VisualState* CurrentState = nullptr;
    // (group, old, new, control)
    Ereignis<VisualStateGroup&, VisualState*, VisualState*, Control&> CurrentStateChanged;

    // The first transition for that pair, the most specific first.
    const VisualTransition* FindeUebergang(std::string_view von, std::string_view nach) const;
};

using VisualStateGroupCollection = std::vector<std::shared_ptr<VisualStateGroup>>;

class VisualStateManager {
public:
    static constexpr Typ kTyp{"VisualStateManager", nullptr};

    VisualStateManager() = delete;

    static const ZerantProperty<std::shared_ptr<VisualStateGroupCollection>>& VisualStateGroupsProperty();

    // False without a state of that name. ArgumentNullException "control".
    static bool GoToState(Control* control, std::string_view name, bool mitUebergang);
    // Follows the control's state properties into a new template.
    static void NachVorlage(Control& control);
    static void Allgemein(Control& control);
    static void Fokus(Control& control);

    // The template root (or a content element) that carries the groups.
    static UIElement* Wurzel(Control& control);
};

class Validation {
public:
    static constexpr Typ kTyp{"Validation", nullptr};
    Validation() = delete;

    static const ZerantProperty<std::shared_ptr<const void>>& FehlerProperty();
    static const ZerantProperty<bool>& HasErrorProperty();

private:
    // Tests set the keys the way input validation will.
    friend struct ValidationPruefung;
    static const ZerantPropertyKey<std::shared_ptr<const void>>& FehlerKey();
    static const ZerantPropertyKey<bool>& HasErrorKey();
};

}
