#pragma once
// The base of every concrete element: the sizing model on top of the raw
// two-pass layout (explicit and limiting sizes, margin, alignment, layout
// rounding, right-to-left mirroring of slots), name, tag and data context,
// Loaded and Unloaded, bring-into-view requests and the name search.

#include "ui/core/Anwendung.h"
#include "ui/core/Objekt.h"
#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/framework/tree/UIElement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

enum class HorizontalAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2, Stretch = 3 };
enum class VerticalAlignment : std::uint8_t { Top = 0, Center = 1, Bottom = 2, Stretch = 3 };

class RequestBringIntoViewEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    UIElement* Ziel = nullptr;
    Graphics::Rect Bereich{};
};

class FrameworkElement;
class Style;
class StilZustand;
class Theme;

// A binding that depends on the element's ancestors, resolved again when the
// element is attached under new ones. Nothing in the toolkit makes one yet.
class IVorfahrBindung {
public:
    virtual ~IVorfahrBindung() = default;
    virtual void LoeseNeu(FrameworkElement& element) = 0;
};

class FrameworkElement : public UIElement {
    ZERANT_TYP(FrameworkElement, UIElement)

    ~FrameworkElement() override;

    // --- Properties ---

    static const ZerantProperty<Objekt>& DataContextProperty();
    static const ZerantProperty<double>& WidthProperty();
    static const ZerantProperty<double>& HeightProperty();
    static const ZerantProperty<double>& MinWidthProperty();
    static const ZerantProperty<double>& MinHeightProperty();
    static const ZerantProperty<double>& MaxWidthProperty();
    static const ZerantProperty<double>& MaxHeightProperty();
    static const ZerantProperty<Thickness>& MarginProperty();
    static const ZerantProperty<UI::HorizontalAlignment>& HorizontalAlignmentProperty();
    static const ZerantProperty<UI::VerticalAlignment>& VerticalAlignmentProperty();
    static const ZerantProperty<std::string>& NameProperty();
    static const ZerantProperty<Objekt>& TagProperty();
    static const ZerantProperty<UI::FlowDirection>& FlowDirectionProperty();
    static const ZerantProperty<std::shared_ptr<const UI::Style>>& StyleProperty();
    static const ZerantProperty<std::shared_ptr<const UI::Theme>>& ThemeProperty();

    Objekt DataContext() const { return GetValue(DataContextProperty()); }
    void SetDataContext(Objekt value) { SetValue(DataContextProperty(), value); }
    double Width() const { return GetValue(WidthProperty()); }
    void SetWidth(double value) { SetValue(WidthProperty(), value); }
    double Height() const { return GetValue(HeightProperty()); }
    void SetHeight(double value) { SetValue(HeightProperty(), value); }
    double MinWidth() const { return GetValue(MinWidthProperty()); }
    void SetMinWidth(double value) { SetValue(MinWidthProperty(), value); }
    double MinHeight() const { return GetValue(MinHeightProperty()); }
    void SetMinHeight(double value) { SetValue(MinHeightProperty(), value); }
    double MaxWidth() const { return GetValue(MaxWidthProperty()); }
    void SetMaxWidth(double value) { SetValue(MaxWidthProperty(), value); }
    double MaxHeight() const { return GetValue(MaxHeightProperty()); }
    void SetMaxHeight(double value) { SetValue(MaxHeightProperty(), value); }
    Thickness Margin() const { return GetValue(MarginProperty()); }
    void SetMargin(const Thickness& value) { SetValue(MarginProperty(), value); }
    UI::HorizontalAlignment HorizontalAlignment() const { return GetValue(HorizontalAlignmentProperty()); }
    void SetHorizontalAlignment(UI::HorizontalAlignment value) { SetValue(HorizontalAlignmentProperty(), value); }
    UI::VerticalAlignment VerticalAlignment() const { return GetValue(VerticalAlignmentProperty()); }
    void SetVerticalAlignment(UI::VerticalAlignment value) { SetValue(VerticalAlignmentProperty(), value); }
    std::string Name() const { return GetValue(NameProperty()); }
    void SetName(const std::string& value) { SetValue(NameProperty(), value); }
    Objekt Tag() const { return GetValue(TagProperty()); }
    void SetTag(Objekt value) { SetValue(TagProperty(), value); }
    UI::FlowDirection FlowDirection() const { return GetValue(FlowDirectionProperty()); }
    void SetFlowDirection(UI::FlowDirection value) { SetValue(FlowDirectionProperty(), value); }
    std::shared_ptr<const UI::Style> Style() const { return GetValue(StyleProperty()); }
    // InvalidOperationException when the style's target type does not fit.
    void SetStyle(std::shared_ptr<const UI::Style> value) { SetValue(StyleProperty(), value); }
    std::shared_ptr<const UI::Theme> Theme() const { return GetValue(ThemeProperty()); }
    void SetTheme(std::shared_ptr<const UI::Theme> value) { SetValue(ThemeProperty(), value); }
    // The inherited Theme, or the light Fluent theme without one.
    std::shared_ptr<const UI::Theme> WirksamesTheme() const;
    // Applies the theme's style for the element's type at the theme level.
    void WendeThemeStilAn(const UI::Theme& theme);

    // --- Routed events ---

    static const TypedRoutedEvent<RoutedEventArgs>& LoadedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& UnloadedEvent();
    static const TypedRoutedEvent<RequestBringIntoViewEventArgs>& RequestBringIntoViewEvent();

    // The own resources, created on first use; searched first by lookups.
    const std::shared_ptr<ResourceDictionary>& Resources();
    void SetResources(std::shared_ptr<ResourceDictionary> value);

    // The element's resources, then those of each framework element above
    // it (an overlay entry continues at its owner), then its theme's.
    template <typename T>
    bool TryFindResource(const RessourcenSchluessel<T>& schluessel, T& wert) const
    {
        struct Suche {
            const RessourcenSchluessel<T>& schluessel;
            T& wert;
            bool gefunden = false;
        } suche{schluessel, wert};
        // One captured reference fits std::function's own buffer: a lookup allocates nothing.
        JedesWoerterbuch([&suche](const ResourceDictionary& d) {
            return suche.gefunden = d.TryGet(suche.schluessel, suche.wert);
        });
        return suche.gefunden;
    }

    // Empty, or a letter or "_" followed by letters, decimal digits and "_".
    static bool IstName(std::string_view text);

    // The first element of that name in the subtree, not inside nested windows.
    FrameworkElement* FindName(std::string_view name);
    // Nothing for a NaN or infinite argument.
    void BringIntoView(double x, double y, double width, double height);

    // Kept weakly (a dead one is dropped on the next walk); marks the element.
    void MerkeVorfahrBindung(std::weak_ptr<IVorfahrBindung> bindung);
    // Resolves the bindings in the marked part of an attached subtree.
    static void VerweiseNachEinhaengen(Visual& element);

    // Loaded and Unloaded delivery, only once the process-wide switch is on.
    static void NachEinhaengen(Visual& element);
    static void NachAushaengen(Visual& element);
    static void NachBinden(Visual& wurzel);

    // Size chosen by the last MeasureCore before margins and clipping.
    Graphics::Size UngeschnitteneGroesse() const noexcept { return m_ungeschnitten; }

    bool DarstellungRechtsNachLinks() const override;

protected:
    FrameworkElement();

    virtual Graphics::Size MeasureOverride(double width, double height);
    virtual Graphics::Size ArrangeOverride(double width, double height);
    // True keeps the own drawing unmirrored; layout then mirrors the children.
    virtual bool BleibtUngespiegelt() const { return false; }
    virtual void SchreibrichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu);
    virtual void OnThemeChanged(const UI::Theme& alt, const UI::Theme& neu);
    void NachErzeugung() override;

    Graphics::Size MeasureCore(double width, double height) override;
    void ArrangeCore(double x, double y, double width, double height) override;

private:
    struct Registrierung;
    static const Registrierung& R();
    struct Grenzen;
    Grenzen Breitengrenzen() const;
    Grenzen Hoehengrenzen() const;
    void RichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu);
    void StilGeaendert(const std::shared_ptr<const UI::Style>& neu);
    void ThemeGewechselt(const UI::Theme& alt, const UI::Theme& neu);
    static void Melde(Visual& wurzel, const RoutedEvent& ereignis);
    void LoeseVorfahrBindungen();
    // Offers the dictionaries of a lookup in order until f returns true.
    void JedesWoerterbuch(const std::function<bool(const ResourceDictionary&)>& f) const;

    std::unique_ptr<std::vector<std::weak_ptr<IVorfahrBindung>>> m_vorfahrBindungen;
    std::shared_ptr<ResourceDictionary> m_resources;
    // Shared: a state stays alive while a handler it set off replaces it.
    std::shared_ptr<StilZustand> m_themeStil;
    std::shared_ptr<StilZustand> m_elementStil;

    Graphics::Size m_ungeschnitten{};
    // FlowDirection, kept by its change callback; read once in full on the
    // owner thread, in case a type overrides the default.
    mutable bool m_richtungGelesen = false;
    mutable bool m_rechtsNachLinks = false;
};

}
