#pragma once
// A text box with a drop-down list of suggestions. The program creates none
// yet: the type carries its properties, events, class handlers and template
// builders so that themes can build its look, and reacts to nothing but
// MaxLength, which goes to the inner text box.

#include "base/DateTime.h"
#include "ui/core/Objekt.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class Border;
class Popup;
class VorlagenKontext;

// How suggestions are filtered by the typed text; 1 is the default.
enum class Filterart : std::uint8_t {
    Keine = 0, Anfang, AnfangMitGrossKlein, AnfangOrdinal, AnfangOrdinalMitGrossKlein,
    Enthaelt, EnthaeltMitGrossKlein, EnthaeltOrdinal, EnthaeltOrdinalMitGrossKlein,
    Gleich, GleichMitGrossKlein, GleichOrdinal, GleichOrdinalMitGrossKlein, Eigene,
};

class AutoCompleteBox : public Control {
    ZERANT_TYP(AutoCompleteBox, Control)

    // MinimumPopulateDelay is held within this.
    static constexpr TimeSpan kLaengsteVerzoegerung = TimeSpan(10 * TimeSpan::TicksPerSecond);

    AutoCompleteBox();

    using Elemente = std::shared_ptr<const std::vector<Objekt>>;

    static const ZerantProperty<std::string>& TextProperty();
    static const ZerantProperty<Elemente>& ItemsSourceProperty();
    static const ZerantProperty<Objekt>& SelectedItemProperty();
    static const ZerantProperty<Filterart>& FilterModeProperty();
    static const ZerantProperty<std::int32_t>& MinimumPrefixLengthProperty();
    static const ZerantProperty<TimeSpan>& MinimumPopulateDelayProperty();
    static const ZerantProperty<bool>& IsTextCompletionEnabledProperty();
    static const ZerantProperty<bool>& IsDropDownOpenProperty();
    static const ZerantProperty<double>& MaxDropDownHeightProperty();
    static const ZerantProperty<std::string>& PlaceholderTextProperty();
    static const ZerantProperty<std::int32_t>& MaxLengthProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& ItemTemplateProperty();

    static const TypedRoutedEvent<RoutedEventArgs>& SelectionChangedEvent();

    std::string Text() const { return GetValue(TextProperty()); }
    void SetText(const std::string& v) { SetValue(TextProperty(), v); }
    Elemente ItemsSource() const { return GetValue(ItemsSourceProperty()); }
    void SetItemsSource(Elemente v) { SetValue(ItemsSourceProperty(), std::move(v)); }
    Objekt SelectedItem() const { return GetValue(SelectedItemProperty()); }
    void SetSelectedItem(Objekt v) { SetValue(SelectedItemProperty(), std::move(v)); }
    Filterart FilterMode() const { return GetValue(FilterModeProperty()); }
    void SetFilterMode(Filterart v) { SetValue(FilterModeProperty(), v); }
    std::int32_t MinimumPrefixLength() const { return GetValue(MinimumPrefixLengthProperty()); }
    void SetMinimumPrefixLength(std::int32_t v) { SetValue(MinimumPrefixLengthProperty(), v); }
    TimeSpan MinimumPopulateDelay() const { return GetValue(MinimumPopulateDelayProperty()); }
    void SetMinimumPopulateDelay(TimeSpan v) { SetValue(MinimumPopulateDelayProperty(), v); }
    bool IsTextCompletionEnabled() const { return GetValue(IsTextCompletionEnabledProperty()); }
    void SetIsTextCompletionEnabled(bool v) { SetValue(IsTextCompletionEnabledProperty(), v); }
    bool IsDropDownOpen() const { return GetValue(IsDropDownOpenProperty()); }
    void SetIsDropDownOpen(bool v) { SetValue(IsDropDownOpenProperty(), v); }
    double MaxDropDownHeight() const { return GetValue(MaxDropDownHeightProperty()); }
    void SetMaxDropDownHeight(double v) { SetValue(MaxDropDownHeightProperty(), v); }
    std::string PlaceholderText() const { return GetValue(PlaceholderTextProperty()); }
    void SetPlaceholderText(const std::string& v) { SetValue(PlaceholderTextProperty(), v); }
    std::int32_t MaxLength() const { return GetValue(MaxLengthProperty()); }
    void SetMaxLength(std::int32_t v) { SetValue(MaxLengthProperty(), v); }
    std::shared_ptr<const DataTemplate> ItemTemplate() const { return GetValue(ItemTemplateProperty()); }
    void SetItemTemplate(std::shared_ptr<const DataTemplate> v) { SetValue(ItemTemplateProperty(), std::move(v)); }

    // The drop-down: the popup "PART_Popup" below the box, holding the frame
    // (a new border bound to the box's when none is given) with the list
    // "PART_SelectingItemsControl". ArgumentNullException "kontext".
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* kontext, std::shared_ptr<Border> rahmen = nullptr);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    struct Registrierung;
    static const Registrierung& R();
};

}
