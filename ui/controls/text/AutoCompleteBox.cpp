/*
 * Registers the box's properties, its event and its class handlers, and supplies the default
 * template. Each property and event is a function-local static, registered on the first call of
 * its accessor, and the same reference comes back afterwards. Values are checked or corrected at
 * registration by Validate and Coerce, so the setters in the header stay plain. The template puts
 * a text box and the drop-down from Klappe into one grid.
 */
#include "ui/controls/text/AutoCompleteBox.h"

#include "base/Exception.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextPuffer.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

// Its constructor does the registering, so one instance means one set of class handlers for the
// type, however many boxes are made.
struct AutoCompleteBox::Registrierung {
    Registrierung()
    {
        // Nothing in the program creates the box yet, so its reactions to
        // input are still empty.
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, TextBoxBase::TextChangedEvent(), [](UIElement&, RoutedEventArgs&) {});
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement&, KeyEventArgs&) {});
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(), [](UIElement&, RoutedEventArgs&) {});
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(), [](UIElement&, RoutedEventArgs&) {}, true);
    }
};

const AutoCompleteBox::Registrierung& AutoCompleteBox::R()
{
    // A local static is built on the first call only, and the language makes that safe across
    // threads.
    static const Registrierung r;
    return r;
}

AutoCompleteBox::AutoCompleteBox()
{
    // Called for its side effect: the class handlers are in place before the first box's
    // constructor ends.
    R();
}

const ZerantProperty<std::string>& AutoCompleteBox::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<AutoCompleteBox>("Text");
    return p;
}

const ZerantProperty<AutoCompleteBox::Elemente>& AutoCompleteBox::ItemsSourceProperty()
{
    static const auto& p = ZerantProperty<Elemente>::Register<AutoCompleteBox>("ItemsSource");
    return p;
}

const ZerantProperty<Objekt>& AutoCompleteBox::SelectedItemProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<AutoCompleteBox>("SelectedItem");
    return p;
}

const ZerantProperty<Filterart>& AutoCompleteBox::FilterModeProperty()
{
    // Eigene is the last enumerator (13), so a number cast to the type, such as 14, fails the
    // check. The underlying type is unsigned and needs no lower bound. A new enumerator placed
    // after Eigene has to move this limit.
    static const auto& p = ZerantProperty<Filterart>::Register<AutoCompleteBox>("FilterMode",
        {.DefaultValue = Filterart::Anfang, .Validate = [](const Filterart& v) { return v <= Filterart::Eigene; }});
    return p;
}

const ZerantProperty<std::int32_t>& AutoCompleteBox::MinimumPrefixLengthProperty()
{
    // Out-of-range values are corrected, not refused: -5 becomes -1, while -1, 0 and larger values
    // stay as they are.
    static const auto& p = ZerantProperty<std::int32_t>::Register<AutoCompleteBox>("MinimumPrefixLength",
        {.DefaultValue = 1, .Coerce = [](ZerantObject&, const std::int32_t& v) { return std::max(v, -1); }});
    return p;
}

const ZerantProperty<TimeSpan>& AutoCompleteBox::MinimumPopulateDelayProperty()
{
    // Corrected into the range from TimeSpan() to kLaengsteVerzoegerung, which is ten seconds; a
    // delay of twelve seconds is thus held at ten.
    static const auto& p = ZerantProperty<TimeSpan>::Register<AutoCompleteBox>("MinimumPopulateDelay",
        {.Coerce = [](ZerantObject&, const TimeSpan& v) { return std::clamp(v, TimeSpan(), kLaengsteVerzoegerung); }});
    return p;
}

const ZerantProperty<bool>& AutoCompleteBox::IsTextCompletionEnabledProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<AutoCompleteBox>("IsTextCompletionEnabled");
    return p;
}

const ZerantProperty<bool>& AutoCompleteBox::IsDropDownOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<AutoCompleteBox>("IsDropDownOpen");
    return p;
}

const ZerantProperty<double>& AutoCompleteBox::MaxDropDownHeightProperty()
{
    // Infinity passes the check and leaves the height unlimited; NaN and negative heights fail it.
    static const auto& p = ZerantProperty<double>::Register<AutoCompleteBox>("MaxDropDownHeight",
        {.DefaultValue = 300, .Validate = [](const double& v) { return !std::isnan(v) && v >= 0; }});
    return p;
}

const ZerantProperty<std::string>& AutoCompleteBox::PlaceholderTextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<AutoCompleteBox>("PlaceholderText");
    return p;
}

const ZerantProperty<std::int32_t>& AutoCompleteBox::MaxLengthProperty()
{
    // Negative limits fail validation, so the Changed step only ever has to cap from above. It
    // finds the inner box by its part name; while no template has supplied that part, there is
    // nothing to pass the limit to.
    static const auto& p = ZerantProperty<std::int32_t>::Register<AutoCompleteBox>("MaxLength",
        {.Changed = [](ZerantObject& o, const std::int32_t&, const std::int32_t& neu) {
             auto& box = static_cast<AutoCompleteBox&>(o);
             // The text box holds no more than its buffer can; a larger
             // limit means no limit there as well.
             if (const auto feld = box.GetTemplateChild<TextBox>("PART_TextBox"))
                 feld->SetMaxLength(std::min(neu, TextPuffer::kGroessteLaenge));
         },
            .Validate = [](const std::int32_t& v) { return v >= 0; }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& AutoCompleteBox::ItemTemplateProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<AutoCompleteBox>("ItemTemplate");
    return p;
}

const TypedRoutedEvent<RoutedEventArgs>& AutoCompleteBox::SelectionChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("SelectionChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

std::shared_ptr<const ControlTemplate> AutoCompleteBox::StandardVorlage() const
{
    // The template object is shared by all boxes, but the function inside it makes new elements on
    // each run, so no two boxes share parts.
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<AutoCompleteBox>(
        [](AutoCompleteBox&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            auto gitter = Neu<Grid>();
            // The part name must match the one MaxLengthProperty looks up, or the limit no longer
            // reaches the text box.
            gitter->FuegeHinzu(k.Teil("PART_TextBox", Neu<TextBox>()));
            // No frame is passed, so Klappe makes a border that follows the box's own background
            // and border.
            gitter->FuegeHinzu(Klappe(&k));
            return gitter;
        });
    return vorlage;
}

}
