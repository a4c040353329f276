#pragma once
// A search field on the completion box: a search symbol, the text field and
// a clear button in one frame, with the box's drop-down. Like its base it is
// created nowhere yet; it brings its properties, class handlers and builder.

#include "ui/controls/text/AutoCompleteBox.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Zerant::UI {

class SearchBox : public AutoCompleteBox {
    ZERANT_TYP(SearchBox, AutoCompleteBox)

    static constexpr std::int32_t kLaengsteSuchverzoegerung = 10'000;

    SearchBox();

    static const ZerantProperty<std::int32_t>& SearchDelayProperty();
    static const ZerantPropertyKey<bool>& FeldFokussiertPropertyKey();

    // Milliseconds.
    std::int32_t SearchDelay() const { return GetValue(SearchDelayProperty()); }
    void SetSearchDelay(std::int32_t v) { SetValue(SearchDelayProperty(), v); }
    bool FeldFokussiert() const { return GetValue(FeldFokussiertPropertyKey().Property()); }

    // True puts the search symbol on the right.
    using Seitenregel = VorlagenKontext::Bedingung<bool>;

    // The frame (the given one, else a border bound to the box's), the
    // symbol "PART_Suchsymbol", the clear button "PART_Loeschknopf" and the
    // text field "PART_TextBox" docked in a grid, and the drop-down (the
    // given one, else Klappe's). The icons' foreground follows symbolPinsel
    // of the box when given. ArgumentNullException "kontext".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* kontext, std::shared_ptr<Border> rahmen = nullptr,
        const Seitenregel& rechts = nullptr, const ZerantProperty<Pinsel>* symbolPinsel = nullptr,
        std::shared_ptr<UIElement> klappe = nullptr);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    struct Registrierung;
    static const Registrierung& R();
};

}
