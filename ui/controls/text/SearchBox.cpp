/*
 * Puts together the visual tree of a search field on top of AutoCompleteBox. Constructing a box
 * runs R(), which installs the class handlers a single time. StandardVorlage wraps Baue in one
 * shared template, but Baue can also be called directly with another frame, icon side, icon brush
 * or drop-down. The parts are tied to the box by bindings made through the VorlagenKontext, so
 * later changes to the box reach them.
 */
#include "ui/controls/text/SearchBox.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

std::shared_ptr<PathIcon> Bildzeichen(const Symbole::Zeiger& daten, double groesse)
{
    auto symbol = Neu<PathIcon>();
    symbol->SetData(daten);
    symbol->SetWidth(groesse);
    symbol->SetHeight(groesse);
    return symbol;
}

}

struct SearchBox::Registrierung {
    Registrierung()
    {
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(), [](UIElement&, RoutedEventArgs&) {}, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(), [](UIElement&, RoutedEventArgs&) {}, true);
    }
};

// The local static is initialised on the first call only, so a second box finds the handlers
// already registered and adds none.
const SearchBox::Registrierung& SearchBox::R()
{
    static const Registrierung r;
    return r;
}

SearchBox::SearchBox()
{
    R();
}

const ZerantProperty<std::int32_t>& SearchBox::SearchDelayProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<SearchBox>("SearchDelay",
        {.DefaultValue = 150, .Coerce = [](ZerantObject&, const std::int32_t& v) {
             // Out-of-range values are pulled in, not rejected: -5 becomes 0 and 20000 becomes
             // 10000.
             return std::clamp(v, 0, kLaengsteSuchverzoegerung);
         }});
    return p;
}

const ZerantPropertyKey<bool>& SearchBox::FeldFokussiertPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<SearchBox>("FeldFokussiert");
    return k;
}

std::shared_ptr<UIElement> SearchBox::Baue(VorlagenKontext* kontext, std::shared_ptr<Border> rahmen,
    const Seitenregel& rechts, const ZerantProperty<Pinsel>* symbolPinsel, std::shared_ptr<UIElement> klappe)
{
    if (kontext == nullptr)
        throw ArgumentNullException("kontext");
    VorlagenKontext& k = *kontext;
    // A frame handed in gets none of these four bindings, so it has to bring its own look.
    if (!rahmen) {
        rahmen = Neu<Border>();
        k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
        k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
        k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
        k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
    }

    auto suchsymbol = k.Teil("PART_Suchsymbol", Bildzeichen(Symbole::Suche(), 14));
    suchsymbol->SetVerticalAlignment(VerticalAlignment::Center);
    suchsymbol->SetIsHitTestVisible(false);
    // Without a rule the symbol goes left. The margin of 10 faces the frame and the 4 faces the
    // text, which is why they swap with the side.
    if (rechts && rechts(k.Control())) {
        suchsymbol->SetMargin({4, 0, 10, 0});
        DockPanel::SetDock(suchsymbol.get(), Dock::Right);
    } else {
        suchsymbol->SetMargin({10, 0, 4, 0});
        DockPanel::SetDock(suchsymbol.get(), Dock::Left);
    }

    auto loeschknopf = k.Teil("PART_Loeschknopf", Neu<Button>());
    loeschknopf->SetContent(Objekt(Bildzeichen(Symbole::Schliessen(), 10)));
    // Keeps keyboard focus in the text field: neither a click nor the Tab key can stop at the
    // button.
    loeschknopf->SetFocusable(false);
    loeschknopf->SetValue(IsTabStopProperty(), false);
    loeschknopf->SetPadding({6, 6, 6, 6});
    loeschknopf->SetBackground(nullptr);
    loeschknopf->SetBorderThickness(Thickness{});
    loeschknopf->SetVerticalAlignment(VerticalAlignment::Center);
    loeschknopf->SetMargin({0, 0, 4, 0});
    DockPanel::SetDock(loeschknopf.get(), Dock::Right);
    // Nothing to clear in an empty field.
    k.Binde<UI::Visibility>(loeschknopf.get(), &VisibilityProperty(), nullptr,
        [](Control& c) {
            // The cast is unchecked, so the templated control must be an AutoCompleteBox. Text is
            // listed as a dependency below, so typing updates the result.
            return static_cast<AutoCompleteBox&>(c).Text().empty() ? Visibility::Collapsed : Visibility::Visible;
        },
        nullptr, {&TextProperty()});

    if (symbolPinsel) {
        k.Binde(suchsymbol.get(), &TextElement::ForegroundProperty(), symbolPinsel);
        k.Binde(loeschknopf.get(), &TextElement::ForegroundProperty(), symbolPinsel);
    }

    auto feld = k.Teil("PART_TextBox", Neu<TextBox>());
    // The field is stripped bare because the frame behind the panel already supplies background,
    // border and spacing.
    feld->SetTemplate(TextBoxBase::PlatzhalterVorlage());
    feld->SetBackground(nullptr);
    feld->SetBorderThickness(Thickness{});
    feld->SetPadding(Thickness{});
    feld->SetMinHeight(0);
    feld->SetVerticalAlignment(VerticalAlignment::Center);

    auto leiste = Neu<DockPanel>();
    // Docking follows the order of adding, and the last child fills what is left, so the text
    // field must stay last. With the symbol on the right, it takes the outer edge and the clear
    // button sits to its left.
    leiste->FuegeHinzu(suchsymbol);
    leiste->FuegeHinzu(loeschknopf);
    leiste->FuegeHinzu(feld);
    auto gitter = Neu<Grid>();
    // Children of one grid cell are painted in order; the frame goes in first so that it lies
    // behind the panel.
    gitter->FuegeHinzu(rahmen);
    gitter->FuegeHinzu(leiste);
    gitter->FuegeHinzu(klappe ? std::move(klappe) : Klappe(&k));
    return gitter;
}

std::shared_ptr<const ControlTemplate> SearchBox::StandardVorlage() const
{
    // The lambda captures nothing, so the shared template holds no state of a particular box.
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<SearchBox>(
        [](SearchBox&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return Baue(&k); });
    return vorlage;
}

}
