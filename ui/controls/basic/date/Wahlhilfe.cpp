/*
 * Builds the template parts that the pickers share and attaches handlers to them. The builders
 * take a VorlagenKontext, create named parts through its Teil and nest: Kalenderklappe makes a
 * calendar and passes it to Klappfenster, which puts it in a Border and that in a Popup. The
 * remaining helpers keep no state and decide from their arguments alone, or, like BeiKlick and
 * BeimSchliessen, fetch the context from the control and leave clean-up data there.
 */
#include "ui/controls/basic/date/Wahlhilfe.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

namespace {
// Bounds the walk in LiegtIn, so it ends even on a parent chain that never reaches null.
constexpr std::int32_t kTiefe = 1024;
}

Control& Wahlhilfe::PruefeKlappe(VorlagenKontext* k, const Typ& typ, const char* meldung)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    // Derived types pass too, so a caller may cast the returned reference to the type it asked
    // for.
    if (!k->Control().LaufzeitTyp().IstGleichOderAbgeleitet(typ))
        throw InvalidOperationException(meldung);
    return k->Control();
}

std::shared_ptr<Button> Wahlhilfe::Symbolknopf(VorlagenKontext& k, std::string_view name, Symbol symbol, double breite)
{
    auto bild = Neu<PathIcon>();
    bild->SetData(Symbole::Hole(symbol));
    bild->SetWidth(Symbole::kBox);
    bild->SetHeight(Symbole::kBox);
    auto knopf = k.Teil(name, Neu<Button>());
    knopf->SetFocusable(false);
    knopf->SetWidth(breite);
    knopf->SetContent(Objekt(std::static_pointer_cast<UIElement>(bild)));
    return knopf;
}

std::shared_ptr<Border> Wahlhilfe::Rahmen(VorlagenKontext& k)
{
    auto rahmen = Neu<Border>();
    k.Binde(rahmen.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
    k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
    k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    return rahmen;
}

std::shared_ptr<Popup> Wahlhilfe::Klappfenster(
    VorlagenKontext& k, std::shared_ptr<UIElement> inhalt, std::shared_ptr<Border> rahmen)
{
    // An empty frame is replaced by one bound to the control. A frame passed in gets no bindings
    // here, only its child.
    if (!rahmen)
        rahmen = Rahmen(k);
    rahmen->SetChild(std::move(inhalt));
    auto klappe = k.Teil("PART_Popup", Neu<Popup>());
    klappe->SetStaysOpen(false);
    klappe->SetPlacement(PlacementMode::Bottom);
    klappe->SetPlacementTarget(std::static_pointer_cast<UIElement>(k.Control().shared_from_this()));
    klappe->SetChild(std::move(rahmen));
    return klappe;
}

std::shared_ptr<Segmentfeld> Wahlhilfe::Segmentteil(VorlagenKontext& k)
{
    auto feld = k.Teil("PART_Segmente", Neu<Segmentfeld>());
    feld->SetVerticalAlignment(VerticalAlignment::Center);
    feld->SetMargin(Thickness{6, 0, 6, 0});
    return feld;
}

void Wahlhilfe::Richte(Segmentfeld& feld, const std::shared_ptr<const Kalenderformat>& format, const std::string& muster)
{
    // Compares the pointers, not the contents: an equal format in another object counts as a
    // change, and null stays null without a call.
    if (feld.Kalenderformat() != format)
        feld.SetKalenderformat(format);
    if (feld.Muster() != muster)
        feld.SetMuster(muster);
}

const Kalenderformat& Wahlhilfe::Wirksam(const std::shared_ptr<const Kalenderformat>& format)
{
    // The returned reference shares no ownership, so it is valid only while something else holds
    // the format.
    return format ? *format : *Kalenderformat::Aktuell();
}

std::shared_ptr<Popup> Wahlhilfe::Kalenderklappe(VorlagenKontext& k, std::shared_ptr<Border> rahmen)
{
    return Klappfenster(k, k.Teil("PART_Kalender", Neu<Calendar>()), std::move(rahmen));
}

Klappaktion Wahlhilfe::Klapptaste(const KeyEventArgs& e, bool offen) noexcept
{
    if (e.Handled())
        return Klappaktion::Keine;
    const bool alt = (static_cast<std::uint8_t>(e.Modifikatoren) & static_cast<std::uint8_t>(ModifierKeys::Alt)) != 0;
    // Only the Alt bit is tested, so Alt+Shift+Down toggles as well. The open flag plays no part:
    // Alt+Up also opens a closed drop-down.
    if (alt && (e.Key == Key::Down || e.Key == Key::Up))
        return Klappaktion::Umschalten;
    if (e.Key == Key::Escape && offen)
        return Klappaktion::Schliessen;
    return Klappaktion::Keine;
}

bool Wahlhilfe::Offen(ZerantObject& picker, bool wert)
{
    // The cast is unchecked, so the object has to be a UIElement. Closing passes without a look at
    // IsEnabled.
    return wert && static_cast<UIElement&>(picker).IsEnabled();
}

bool Wahlhilfe::LiegtIn(const UIElement* element, const UIElement* teil) noexcept
{
    if (teil == nullptr)
        return false;
    const Visual* v = element;
    // The element itself is compared first, so 1024 rounds reach its 1023rd ancestor. A null
    // element skips the loop and gives false.
    for (std::int32_t i = 0; v != nullptr && i < kTiefe; ++i) {
        if (v == teil)
            return true;
        v = v->VisualParent();
    }
    return false;
}

void Wahlhilfe::BeiKlick(Control& picker, ButtonBase* knopf, std::function<void()> tun)
{
    VorlagenKontext* k = picker.Kontext();
    if (knopf == nullptr || k == nullptr)
        return;
    const HandlerZeiger handler = knopf->AddHandler<RoutedEventArgs>(
        ButtonBase::ClickEvent(), [tun = std::move(tun)](UIElement&, RoutedEventArgs& e) {
            // Marked before the call, so the click counts as handled even when tun throws.
            e.SetHandled(true);
            tun();
        });
    k->MerkeHandler(*knopf, ButtonBase::ClickEvent(), handler);
}

void Wahlhilfe::BeimSchliessen(Control& picker, Popup* klappe, std::function<void()> tun)
{
    VorlagenKontext* k = picker.Kontext();
    if (klappe == nullptr || k == nullptr)
        return;
    const EreignisToken token = klappe->Closed().Add([tun = std::move(tun)](Popup&) { tun(); });
    // The clean-up holds the popup weakly: it keeps no popup alive, and does nothing when the
    // popup is already gone.
    k->MerkeAbschluss([schwach = Schwach(*klappe), token] {
        if (const auto p = schwach.lock())
            p->Closed().Remove(token);
    });
}

}
