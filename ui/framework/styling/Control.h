#pragma once
// The base of every templated control. A control draws nothing itself: its
// look is the element tree its template builds on demand (the control's only
// visual child), and its own brushes, sizes and alignments are there for the
// template to bind. The template is Template, else the type's default.

#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class Control : public FrameworkElement {
    ZERANT_TYP(Control, FrameworkElement)

    ~Control() override;

    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    static const ZerantProperty<Pinsel>& BackgroundProperty();
    static const ZerantProperty<Pinsel>& BorderBrushProperty();
    static const ZerantProperty<Thickness>& BorderThicknessProperty();
    static const ZerantProperty<Thickness>& PaddingProperty();
    static const ZerantProperty<UI::CornerRadius>& CornerRadiusProperty();
    static const ZerantProperty<UI::HorizontalAlignment>& HorizontalContentAlignmentProperty();
    static const ZerantProperty<UI::VerticalAlignment>& VerticalContentAlignmentProperty();
    static const ZerantProperty<std::shared_ptr<const ControlTemplate>>& TemplateProperty();
    static const ZerantPropertyKey<bool>& IsFocusVisiblePropertyKey();

    Pinsel Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(Pinsel value) { SetValue(BackgroundProperty(), std::move(value)); }
    Pinsel BorderBrush() const { return GetValue(BorderBrushProperty()); }
    void SetBorderBrush(Pinsel value) { SetValue(BorderBrushProperty(), std::move(value)); }
    Thickness BorderThickness() const { return GetValue(BorderThicknessProperty()); }
    void SetBorderThickness(const Thickness& value) { SetValue(BorderThicknessProperty(), value); }
    Thickness Padding() const { return GetValue(PaddingProperty()); }
    void SetPadding(const Thickness& value) { SetValue(PaddingProperty(), value); }
    UI::CornerRadius CornerRadius() const { return GetValue(CornerRadiusProperty()); }
    void SetCornerRadius(const UI::CornerRadius& value) { SetValue(CornerRadiusProperty(), value); }
    UI::HorizontalAlignment HorizontalContentAlignment() const
    {
        return GetValue(HorizontalContentAlignmentProperty());
    }
    void SetHorizontalContentAlignment(UI::HorizontalAlignment v) { SetValue(HorizontalContentAlignmentProperty(), v); }
    UI::VerticalAlignment VerticalContentAlignment() const { return GetValue(VerticalContentAlignmentProperty()); }
    void SetVerticalContentAlignment(UI::VerticalAlignment v) { SetValue(VerticalContentAlignmentProperty(), v); }
    std::shared_ptr<const ControlTemplate> Template() const { return GetValue(TemplateProperty()); }
    void SetTemplate(std::shared_ptr<const ControlTemplate> value) { SetValue(TemplateProperty(), std::move(value)); }
    bool IsFocusVisible() const { return GetValue(IsFocusVisiblePropertyKey().Property()); }

    // Builds the template when it changed since the last build; false when
    // nothing was to do. Failures are reported to the application once;
    // taken, the control stays without a template.
    bool ApplyTemplate();

    // The named part of the current template when it is a T; else none, and
    // for a required part a report (thrown when not taken).
    // ArgumentException "name" for a blank name.
    template <typename T>
    std::shared_ptr<T> GetTemplateChild(std::string_view name, bool erforderlich = false)
    {
        const std::shared_ptr<UIElement> teil = SucheTeil(name);
        if (teil && teil->LaufzeitTyp().IstGleichOderAbgeleitet(T::kTyp))
            return std::static_pointer_cast<T>(teil);
        if (erforderlich)
            MeldeTeilFehlt(name, teil.get(), T::kTyp);
        return nullptr;
    }

    UIElement* VorlagenWurzel() const noexcept { return m_wurzel.get(); }
    VorlagenKontext* Kontext() const noexcept { return m_kontext.get(); }

    // The element whose visual states stand in for a template's: a content
    // control's element content; Control has none.
    virtual UIElement* ZustandsInhalt() const { return nullptr; }

    // Set on a template root its control removed.
    static bool IstVerworfen(const Visual& element);

protected:
    Control();

    // The type's default template; Control has none.
    virtual std::shared_ptr<const ControlTemplate> StandardVorlage() const;
    // After a template was built.
    virtual void OnApplyTemplate() {}
    // The template is built anew at the next measure, as after a new Template.
    void VorlageVeraltet();

    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool HitTestCore(double x, double y) override;

private:
    friend class VisualStateManager;
    friend class VorlagenKontext;
    struct Registrierung;
    static const Registrierung& R();
    static const ZerantProperty<bool>& VerworfenProperty();

    std::shared_ptr<UIElement> SucheTeil(std::string_view name) const;
    void MeldeTeilFehlt(std::string_view name, const UIElement* teil, const Typ& erwartet) const;
    void EntferneVorlage();
    void RaeumeAuf(VorlagenKontext& kontext, const std::shared_ptr<UIElement>& wurzel) noexcept;
    void Verwirf(const std::shared_ptr<UIElement>& wurzel);
    static void FokusRand(UIElement& sender, RoutedEventArgs& e);
    void OnWertGeaendert(const ZerantProperty<>& eigenschaft) override;

    // The live template contexts of this control, linked through their own
    // field; declared before m_kontext, which leaves the list as it goes.
    VorlagenKontext* m_kontexte = nullptr;
    std::shared_ptr<UIElement> m_wurzel;
    std::unique_ptr<VorlagenKontext> m_kontext;
    // Contexts replaced while a change of this control was being passed on
    // (a binding's write applied a new template): freed once the outermost
    // pass is over, not under the refresh that is running in them.
    std::vector<std::unique_ptr<VorlagenKontext>> m_abgeloest;
    std::int32_t m_weitergaben = 0;
    // The visual-state subscriptions of the current template.
    std::vector<Abmeldung> m_zustandsAbos;
    bool m_vorlageSchmutzig = true;
};

}
