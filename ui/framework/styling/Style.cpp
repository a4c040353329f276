/*
 * Checks setters and styles on construction and merges a style with its BasedOn chain into one
 * sealed form. Versiegle builds that form once under the lock, checks every property against the
 * target type, and then closes the lists it read. Later calls, and Setzt, read the published
 * pointer without locking.
 */
#include "ui/framework/styling/Style.h"

#include <algorithm>

#include <fmt/format.h>

namespace Zerant::UI {

Setter<void>::Setter(const ZerantProperty<>& eigenschaft)
    : m_eigenschaft(eigenschaft)
{
    if (eigenschaft.IsReadOnly()) {
        throw ArgumentException(
            eigenschaft.ToString() + " ist nur lesbar und kann nicht von einem Style gesetzt werden.", "eigenschaft");
    }
}

Style::Style(const Typ& targetType, std::shared_ptr<const Style> basedOn)
    : m_targetType(targetType)
    , m_basedOn(std::move(basedOn))
{
    if (!targetType.IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        throw ArgumentException(fmt::format("{} ist kein FrameworkElement.", targetType.Name()), "targetType");
    // The target type must be the base style's target type or derive from it, since the inherited
    // setters are applied to it as well.
    if (m_basedOn && !targetType.IstGleichOderAbgeleitet(m_basedOn->TargetType())) {
        throw ArgumentException(fmt::format("Der Grund-Style für {} passt nicht auf {}.",
                                    m_basedOn->TargetType().Name(), targetType.Name()),
            "basedOn");
    }
    // Counts this style too: 31 base styles give a length of 32 and pass, one more throws.
    std::int32_t laenge = 1;
    for (const Style* s = m_basedOn.get(); s != nullptr; s = s->m_basedOn.get()) {
        if (++laenge > kMaxKette)
            throw ArgumentException(fmt::format("Die BasedOn-Kette ist länger als {}.", kMaxKette), "basedOn");
    }
}

void Style::Pruefe(const ZerantProperty<>& eigenschaft) const
{
    // Attached properties may be set on any element, so their owner type is not compared.
    if (eigenschaft.IsAttached() || m_targetType.IstGleichOderAbgeleitet(eigenschaft.OwnerType()))
        return;
    throw InvalidOperationException(fmt::format(
        "{} gehört nicht zu {}; der Style kann sie nicht setzen.", eigenschaft.ToString(), m_targetType.Name()));
}

const Style::Versiegelt& Style::Versiegle() const
{
    if (const Versiegelt* fertig = m_versiegelt.load(std::memory_order_acquire))
        return *fertig;
    std::scoped_lock sperre(m_sperre);
    // Another thread may have sealed the style while this one waited. Relaxed is enough here
    // because the lock already orders the two.
    if (const Versiegelt* fertig = m_versiegelt.load(std::memory_order_relaxed))
        return *fertig;

    std::vector<const Style*> kette;
    for (const Style* s = this; s != nullptr; s = s->m_basedOn.get())
        kette.push_back(s);
    // Base styles come first so that derived ones win: Uebernimm replaces the earlier setter, and
    // trigger setters are appended and searched from the back. If the base sets a width of 10 and
    // this style 20, the entry ends up holding 20.
    std::reverse(kette.begin(), kette.end());

    auto form = std::make_unique<Versiegelt>();
    auto eintrag = [&form](const std::shared_ptr<const Setter<>>& setter) -> Stilwert<>& {
        // One entry per property, found by address, so every setter and trigger setter for it
        // across the chain lands in the same Stilwert.
        for (const auto& w : form->Werte) {
            if (&w->Property() == &setter->Eigenschaft())
                return *w;
        }
        form->Werte.push_back(setter->NeuerStilwert());
        return *form->Werte.back();
    };
    for (const Style* s : kette) {
        for (const auto& setter : s->m_setter) {
            Pruefe(setter->Eigenschaft());
            eintrag(setter).Uebernimm(setter);
        }
        for (const auto& trigger : s->m_trigger) {
            for (const auto& b : trigger->Bedingungen())
                Pruefe(b->Eigenschaft());
            // The position this trigger takes in form->Trigger below. Stilwert uses it to look up
            // the trigger's state, so the order of that list must not change afterwards.
            const auto index = static_cast<std::int32_t>(form->Trigger.size());
            for (const auto& setter : trigger->Setters()) {
                Pruefe(setter->Eigenschaft());
                eintrag(setter).NimmTrigger(index, setter);
            }
            form->Trigger.push_back(trigger);
        }
        form->EventSetters.insert(form->EventSetters.end(), s->m_ereignisse.begin(), s->m_ereignisse.end());
    }
    // Closed only after every check has passed; a refused property throws earlier, with nothing
    // sealed by this call and no form published.
    for (const Style* s : kette) {
        s->m_setter.Versiegle();
        s->m_trigger.Versiegle();
        s->m_ereignisse.Versiegle();
        for (const auto& trigger : s->m_trigger)
            trigger->Versiegle();
    }
    for (const auto& w : form->Werte) {
        if (w->HatTrigger())
            form->MitTrigger.push_back(w);
    }
    // The owner is set before the pointer is published, and m_form is not replaced afterwards, so
    // returned references stay valid as long as the style.
    m_form = std::move(form);
    m_versiegelt.store(m_form.get(), std::memory_order_release);
    return *m_form;
}

std::shared_ptr<const TriggerAction> Style::Start(std::string_view) const noexcept
{
    return nullptr;
}

bool Style::Setzt(const ZerantProperty<>& eigenschaft) const noexcept
{
    const Versiegelt* form = m_versiegelt.load(std::memory_order_acquire);
    if (!form)
        return false;
    return std::any_of(form->Werte.begin(), form->Werte.end(),
        [&eigenschaft](const auto& w) { return &w->Property() == &eigenschaft; });
}

}
