#pragma once
// A control that shows one piece of content. Its default template is a
// single presenter named "PART_Inhalt", which other templates use too.

#include "ui/core/Objekt.h"
#include "ui/framework/styling/Control.h"

#include <memory>
#include <string>

namespace Zerant::UI {

class VorlagenKontext;

class ContentControl : public Control {
    ZERANT_TYP(ContentControl, Control)

    ContentControl() = default;

    static const ZerantProperty<Objekt>& ContentProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& ContentTemplateProperty();
    static const ZerantProperty<std::string>& ContentStringFormatProperty();
    static const ZerantPropertyKey<bool>& HasContentPropertyKey();

    Objekt Content() const { return GetValue(ContentProperty()); }
    void SetContent(Objekt value) { SetValue(ContentProperty(), std::move(value)); }
    std::shared_ptr<const DataTemplate> ContentTemplate() const { return GetValue(ContentTemplateProperty()); }
    void SetContentTemplate(std::shared_ptr<const DataTemplate> v)
    {
        SetValue(ContentTemplateProperty(), std::move(v));
    }
    std::string ContentStringFormat() const { return GetValue(ContentStringFormatProperty()); }
    void SetContentStringFormat(const std::string& value) { SetValue(ContentStringFormatProperty(), value); }
    bool HasContent() const { return GetValue(HasContentPropertyKey().Property()); }

    // A presenter for the control's content, part "PART_Inhalt".
    // ArgumentNullException "k".
    static std::shared_ptr<UIElement> Darsteller(VorlagenKontext* k);

    UIElement* ZustandsInhalt() const override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    // A string content names the control for automation.
    virtual void OnContentChanged(const Objekt& inhalt);
};

}
