#pragma once
// The two builders of the toolkit's trees: a control template makes the
// element tree of a control of its target type, a data template the element
// that shows one data item. Both are immutable and shared.

#include "base/Exception.h"
#include "ui/core/Objekt.h"
#include "ui/core/Typ.h"

#include <functional>
#include <memory>

namespace Zerant::UI {

class Control;
class UIElement;
class VorlagenKontext;

class ControlTemplate {
public:
    using Baufunktion = std::function<std::shared_ptr<UIElement>(Control&, VorlagenKontext&)>;

    // ArgumentNullException "targetType", "baue"; ArgumentException
    // "targetType" for a type that is not a Control.
    ControlTemplate(const Typ* targetType, Baufunktion baue);

    // The template of controls of type T; the builder gets the control as T.
    template <typename T>
    static std::shared_ptr<const ControlTemplate> Fuer(
        std::function<std::shared_ptr<UIElement>(T&, VorlagenKontext&)> baue)
    {
        if (!baue)
            throw ArgumentNullException("baue");
        return std::make_shared<const ControlTemplate>(&T::kTyp,
            [baue = std::move(baue)](Control& c, VorlagenKontext& k) { return baue(static_cast<T&>(c), k); });
    }

    const Typ& TargetType() const noexcept { return *m_targetType; }
    // InvalidOperationException when the builder gives no root.
    std::shared_ptr<UIElement> Baue(Control& control, VorlagenKontext& kontext) const;

private:
    const Typ* m_targetType;
    Baufunktion m_baue;
};

class DataTemplate {
public:
    using Baufunktion = std::function<std::shared_ptr<UIElement>(const Objekt&)>;

    // ArgumentNullException "baue".
    explicit DataTemplate(Baufunktion baue);

    // InvalidOperationException when the builder gives no element.
    std::shared_ptr<UIElement> Baue(const Objekt& inhalt) const;

private:
    Baufunktion m_baue;
};

}
