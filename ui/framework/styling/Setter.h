#pragma once
// One property value of a style or trigger: a fixed value, or a resource key
// looked up on the element each time the setter is applied. Setter<> is the
// untyped face; Setter<T> makes the sealed value (Stilwert<T>) it feeds.
//
// A resource key must outlive the setter; keys are defined once as statics.

#include "ui/core/ZerantProperty.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>
#include <optional>

#include <fmt/format.h>

namespace Zerant::UI {

template <typename T = void>
class Setter;
template <typename T = void>
class Stilwert;

template <>
class Setter<void> {
public:
    virtual ~Setter() = default;
    Setter(const Setter&) = delete;
    Setter& operator=(const Setter&) = delete;

    const ZerantProperty<>& Eigenschaft() const noexcept { return m_eigenschaft; }
    virtual std::unique_ptr<Stilwert<>> NeuerStilwert() const = 0;

protected:
    // ArgumentException "eigenschaft" for a read-only property.
    explicit Setter(const ZerantProperty<>& eigenschaft);

private:
    const ZerantProperty<>& m_eigenschaft;
};

template <typename T>
class Setter final : public Setter<void> {
public:
    // ArgumentException "wert" when the property refuses the value.
    Setter(const ZerantProperty<T>& eigenschaft, T wert)
        : Setter<void>(eigenschaft)
        , m_typisiert(eigenschaft)
        , m_wert(std::move(wert))
    {
        const auto& pruefe = eigenschaft.Metadata().Validate;
        if (pruefe && !pruefe(*m_wert)) {
            throw ArgumentException(
                fmt::format("Der Wert „{}“ ist für {} ungültig.", WertText(*m_wert), eigenschaft.ToString()), "wert");
        }
    }
    Setter(const ZerantProperty<T>& eigenschaft, const RessourcenSchluessel<T>& ressource)
        : Setter<void>(eigenschaft)
        , m_typisiert(eigenschaft)
        , m_ressource(&ressource)
    {
    }

    const ZerantProperty<T>& TypisierteEigenschaft() const noexcept { return m_typisiert; }

    // The value for the element; false for a resource it cannot find.
    bool Lies(const FrameworkElement& element, T& wert) const
    {
        if (m_ressource)
            return element.TryFindResource(*m_ressource, wert);
        wert = *m_wert;
        return true;
    }

    std::unique_ptr<Stilwert<>> NeuerStilwert() const override;

private:
    const ZerantProperty<T>& m_typisiert;
    std::optional<T> m_wert;
    const RessourcenSchluessel<T>* m_ressource = nullptr;
};

}

#include "ui/framework/styling/Stilwert.h"

template <typename T>
std::unique_ptr<Zerant::UI::Stilwert<>> Zerant::UI::Setter<T>::NeuerStilwert() const
{
    return std::make_unique<Stilwert<T>>(m_typisiert);
}
