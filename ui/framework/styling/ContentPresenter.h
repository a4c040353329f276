#pragma once
// Turns any content value into one visual child: an element is shown itself,
// other values through the content template or as text in a text block. It
// updates lazily on its next measure and keeps the identity of the text
// block and of the template-built element across content changes.

#include "ui/core/Objekt.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>
#include <string>

namespace Zerant::UI {

class TextBlock;

class ContentPresenter : public FrameworkElement {
    ZERANT_TYP(ContentPresenter, FrameworkElement)

    ContentPresenter() = default;
    ~ContentPresenter() override;

    static const ZerantProperty<Objekt>& ContentProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& ContentTemplateProperty();
    static const ZerantProperty<std::string>& ContentStringFormatProperty();

    Objekt Content() const { return GetValue(ContentProperty()); }
    void SetContent(Objekt value) { SetValue(ContentProperty(), std::move(value)); }
    std::shared_ptr<const DataTemplate> ContentTemplate() const { return GetValue(ContentTemplateProperty()); }
    void SetContentTemplate(std::shared_ptr<const DataTemplate> v)
    {
        SetValue(ContentTemplateProperty(), std::move(v));
    }
    std::string ContentStringFormat() const { return GetValue(ContentStringFormatProperty()); }
    void SetContentStringFormat(const std::string& value) { SetValue(ContentStringFormatProperty(), value); }

    UIElement* Kind() const noexcept { return m_kind.get(); }
    // Whether the presenter is part of a template its control replaced.
    bool IstAbgehaengt() const;
    // Lets the child go, to show it elsewhere.
    void GibFrei(UIElement& kind);
    // The text shown for a content that is no element.
    std::string Text(const Objekt& inhalt) const;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool HitTestCore(double, double) override { return false; }

private:
    void Aktualisiere();
    std::shared_ptr<UIElement> Bestimme(const Objekt& inhalt);
    void Zeige(const std::shared_ptr<UIElement>& kind);
    void Ausstehend(bool vorlageVergessen);

    std::shared_ptr<UIElement> m_kind;
    std::shared_ptr<TextBlock> m_text;
    std::shared_ptr<UIElement> m_vorlagenElement;
    bool m_ausstehend = true;
};

}
