/*
 * Holds one content value with the template and format for showing it, and leaves the showing to a
 * presenter. A new content first updates the read-only HasContent flag and then reaches
 * OnContentChanged. The default template is a single presenter whose properties are bound to the
 * control's through the template context, so a later change travels by binding and needs no new
 * template.
 */
#include "ui/framework/styling/ContentControl.h"

#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

const ZerantProperty<Objekt>& ContentControl::ContentProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<ContentControl>("Content",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt& neu) {
            auto& c = static_cast<ContentControl&>(o);
            // Set before the virtual call, so an override of OnContentChanged already reads the
            // new HasContent.
            c.SetValue(HasContentPropertyKey(), neu.HatWert());
            c.OnContentChanged(neu);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& ContentControl::ContentTemplateProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<ContentControl>("ContentTemplate");
    return p;
}

const ZerantProperty<std::string>& ContentControl::ContentStringFormatProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<ContentControl>("ContentStringFormat");
    return p;
}

const ZerantPropertyKey<bool>& ContentControl::HasContentPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<ContentControl>("HasContent");
    return k;
}

std::shared_ptr<UIElement> ContentControl::Darsteller(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto p = k->Teil("PART_Inhalt", Neu<ContentPresenter>());
    k->Binde(p.get(), &ContentPresenter::ContentProperty(), &ContentProperty());
    k->Binde(p.get(), &ContentPresenter::ContentTemplateProperty(), &ContentTemplateProperty());
    k->Binde(p.get(), &ContentPresenter::ContentStringFormatProperty(), &ContentStringFormatProperty());
    // The padding turns into the presenter's margin: a Padding of 4 on all sides gives it a Margin
    // of 4.
    k->Binde(p.get(), &FrameworkElement::MarginProperty(), &PaddingProperty());
    k->Binde(p.get(), &FrameworkElement::HorizontalAlignmentProperty(), &HorizontalContentAlignmentProperty());
    k->Binde(p.get(), &FrameworkElement::VerticalAlignmentProperty(), &VerticalContentAlignmentProperty());
    return p;
}

std::shared_ptr<const ControlTemplate> ContentControl::StandardVorlage() const
{
    // Built once and shared: the builder captures nothing and gets each control's context as an
    // argument.
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<ContentControl>(
        [](ContentControl&, VorlagenKontext& k) { return Darsteller(&k); });
    return vorlage;
}

UIElement* ContentControl::ZustandsInhalt() const
{
    const Objekt inhalt = Content();
    // A UIElement that is no FrameworkElement gives null. The pointer is borrowed, so it is good
    // only while the content property or another owner holds the element.
    if (inhalt.IstObjekt() && inhalt.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        return static_cast<UIElement*>(inhalt.AlsObjekt().get());
    return nullptr;
}

void ContentControl::OnContentChanged(const Objekt& inhalt)
{
    if (const std::string* text = inhalt.Als<std::string>())
        Automation().SetName(*text);
}

}
