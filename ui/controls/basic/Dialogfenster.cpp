/*
 * Gives a dialog the look of another window and a size that fits its content. UebernimmVon takes
 * the theme at once and again on each later change, while the font values are copied a single
 * time. Vermiss measures with whatever fonts and content are set by then, so it belongs after
 * both.
 */
#include "ui/controls/basic/Dialogfenster.h"

#include "ui/controls/text/TextElement.h"
#include "ui/theme/Fluent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Copies only a value set locally on the source; where there is none, this window's own value
// stays as it is.
template <typename T>
void KopiereLokal(const Window& von, Window& nach, const ZerantProperty<T>& eigenschaft)
{
    T wert{};
    if (von.TryReadLocalValue(eigenschaft, wert))
        nach.SetValue(eigenschaft, wert);
}

}

Dialogfenster::Dialogfenster() = default;
Dialogfenster::~Dialogfenster() = default;

void Dialogfenster::UebernimmTheme(const Window& anderes)
{
    std::shared_ptr<const UI::Theme> theme = anderes.Theme();
    SetTheme(theme ? std::move(theme) : Fluent::Hell());
}

void Dialogfenster::UebernimmVon(Window& anderes)
{
    UebernimmTheme(anderes);
    // Weak both ways: the other window holds the observer, and either may go first.
    const std::weak_ptr<Window> selbst = std::static_pointer_cast<Window>(shared_from_this());
    const std::weak_ptr<Window> quelle = std::static_pointer_cast<Window>(anderes.shared_from_this());
    m_themeAbo = anderes.Abonniere(ThemeProperty(), [selbst, quelle] {
        const auto dialog = selbst.lock();
        const auto von = quelle.lock();
        if (dialog && von)
            static_cast<Dialogfenster&>(*dialog).UebernimmTheme(*von);
    });
    // The subscription sits on the other window, so closing ends it even while something still
    // holds this dialog.
    Closed().Add([this](auto&&...) { m_themeAbo.Dispose(); });
    KopiereLokal(anderes, *this, TextElement::SchriftbibliothekProperty());
    KopiereLokal(anderes, *this, TextElement::FontFamilyProperty());
    KopiereLokal(anderes, *this, TextElement::FontSizeProperty());
}

void Dialogfenster::Vermiss()
{
    UIElement* element = this;
    // Without a child that is a UIElement, the window itself is measured.
    if (VisualChildrenCount() > 0) {
        Visual* erstes = GetVisualChild(0);
        if (erstes && erstes->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            element = static_cast<UIElement*>(erstes);
    }
    element->Measure(std::numeric_limits<double>::infinity(), kHoechsteHoehe);
    const Graphics::Size d = element->DesiredSize();
    SetWidth(std::ceil(d.Width));
    // A desired size of 412.3 by 250.2 gives a window of 413 by 251.
    SetHeight(std::ceil(std::min(d.Height, kHoechsteHoehe)));
}

}
