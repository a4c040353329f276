#pragma once
// Property values for elements of a target type: setters, and triggers
// whose setters apply while their conditions hold, inheriting from a
// BasedOn style. Before first use a style is sealed into one Stilwert per
// property; from then on its lists refuse changes.
//
// The sealed form is published last (release), so a thread that sees it
// (acquire) sees all of it; sealing takes the style's lock, so a style
// shared by themes may be sealed from any thread once.

#include "ui/core/Typ.h"
#include "ui/framework/styling/Stilwert.h"
#include "ui/framework/styling/Trigger.h"
#include "ui/framework/styling/VersiegelbareListe.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class Style : public std::enable_shared_from_this<Style> {
public:
    static constexpr std::int32_t kMaxKette = 32;

    struct Versiegelt {
        std::vector<std::shared_ptr<Stilwert<>>> Werte;
        std::vector<std::shared_ptr<Stilwert<>>> MitTrigger;
        std::vector<std::shared_ptr<UI::Trigger>> Trigger;
        std::vector<std::shared_ptr<const EventSetter>> EventSetters;
    };

    // ArgumentException "targetType" for a type that is no FrameworkElement,
    // "basedOn" for a base of another target type or a chain above 32.
    explicit Style(const Typ& targetType, std::shared_ptr<const Style> basedOn = nullptr);
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    const Typ& TargetType() const noexcept { return m_targetType; }
    const std::shared_ptr<const Style>& BasedOn() const noexcept { return m_basedOn; }
    VersiegelbareListe<const Setter<>>& Setters() noexcept { return m_setter; }
    VersiegelbareListe<Trigger>& Triggers() noexcept { return m_trigger; }
    // Attached to each element the style is applied to, base styles' first.
    VersiegelbareListe<const EventSetter>& EventSetters() noexcept { return m_ereignisse; }

    // A fixed value (validated now) or a resource key (read when applied).
    template <typename T, typename Quelle>
    Style& Setze(const ZerantProperty<T>& eigenschaft, const Quelle& wertOderRessource)
    {
        m_setter.Add(std::make_shared<const Setter<T>>(eigenschaft, wertOderRessource));
        return *this;
    }

    // InvalidOperationException for a property outside the target type.
    const Versiegelt& Versiegle() const;
    bool IstVersiegelt() const noexcept { return m_versiegelt.load(std::memory_order_acquire) != nullptr; }
    // Whether the sealed style sets the property (false before sealing).
    bool Setzt(const ZerantProperty<>& eigenschaft) const noexcept;
    // The named one of its trigger actions: none, as no action the toolkit
    // knows carries a name yet.
    std::shared_ptr<const TriggerAction> Start(std::string_view name) const noexcept;

private:
    void Pruefe(const ZerantProperty<>& eigenschaft) const;

    mutable std::mutex m_sperre;
    mutable std::unique_ptr<const Versiegelt> m_form;
    mutable std::atomic<const Versiegelt*> m_versiegelt{nullptr};
    const Typ& m_targetType;
    const std::shared_ptr<const Style> m_basedOn;
    // Mutable: sealing a const style seals its lists too.
    mutable VersiegelbareListe<const Setter<>> m_setter;
    mutable VersiegelbareListe<Trigger> m_trigger;
    mutable VersiegelbareListe<const EventSetter> m_ereignisse;
};

}
