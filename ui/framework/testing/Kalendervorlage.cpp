/*
 * Builds control trees in code and hands them out as templates for the calendar, its month panels
 * and its buttons. Registriere ties the templates to their control types as default styles; when a
 * template is applied, its lambda builds a fresh tree and registers the named parts with the
 * VorlagenKontext. Monatsfeld serves both the calendar's first panel and the further Kalendermonat
 * panels, so they share one header and day grid. Cells change colour through bindings that compute
 * a brush from the cell's state.
 */
#include "ui/framework/testing/Kalendervorlage.h"

#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/graphics/Brush.h"

namespace Zerant::UI::Test {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

Pinsel Farbe(std::uint32_t argb)
{
    // Alpha sits in the top byte and the casts drop the higher bits: 0xFF005FB8 gives alpha FF,
    // red 00, green 5F, blue B8.
    return std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{static_cast<std::uint8_t>(argb >> 24),
        static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)});
}

const Pinsel& Durchsichtig()
{
    // One shared brush with alpha 0; being static, it can be returned by reference.
    static const Pinsel p = Farbe(0x00FFFFFF);
    return p;
}

// A cell: a frame for today, a fill for the selection, grey text for
// adjacent months and red text for blacked-out days.
template <typename Zelle>
std::shared_ptr<const ControlTemplate> Zellvorlage()
{
    return ControlTemplate::Fuer<Zelle>([](Zelle&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto rahmen = Neu<Border>();
        rahmen->SetMinWidth(30);
        rahmen->SetMinHeight(26);
        rahmen->SetBorderThickness(Thickness{2, 2, 2, 2});
        rahmen->SetChild(ContentControl::Darsteller(&k));
        // The test must be constexpr: the discarded branch is not instantiated, so CalendarButton
        // need not offer the today, selection and blackout keys.
        if constexpr (std::is_same_v<Zelle, CalendarDayButton>) {
            const auto* heute = &Zelle::IsTodayPropertyKey().Property();
            const auto* gewaehlt = &Zelle::IsSelectedPropertyKey().Property();
            const auto* inaktiv = &Zelle::IsInactivePropertyKey().Property();
            const auto* gesperrt = &Zelle::IsBlackedOutPropertyKey().Property();
            // The frame keeps its thickness of two and only its brush changes, so marking today
            // does not shift the layout. The list at the end names the properties the brush is
            // computed from; a further state read in the lambda belongs there too.
            k.template Binde<Pinsel>(
                rahmen.get(), &Border::BorderBrushProperty(), nullptr,
                [](Control& c) { return static_cast<Zelle&>(c).IsToday() ? Farbe(0xFF005FB8) : Durchsichtig(); },
                nullptr, {heute});
            k.template Binde<Pinsel>(
                rahmen.get(), &Border::BackgroundProperty(), nullptr,
                [](Control& c) {
                    auto& z = static_cast<Zelle&>(c);
                    // Selection is tested before focus, so a selected day that has the focus keeps
                    // the blue fill; the grey one shows only on a focused, unselected day.
                    if (z.IsSelected())
                        return Farbe(0xFF9CC7F0);
                    return z.IsFocused() ? Farbe(0xFFE4E4E4) : Durchsichtig();
                },
                nullptr, {gewaehlt, &UIElement::IsFocusedPropertyKey().Property()});
            k.template Binde<Pinsel>(
                rahmen.get(), &TextElement::ForegroundProperty(), nullptr,
                [](Control& c) {
                    auto& z = static_cast<Zelle&>(c);
                    // Blackout wins over the adjacent-month grey: a blacked-out day of a
                    // neighbouring month is still red.
                    if (z.IsBlackedOut())
                        return Farbe(0xFFC42B1C);
                    return z.IsInactive() ? Farbe(0xFF9A9A9A) : Farbe(0xFF1A1A1A);
                },
                nullptr, {inaktiv, gesperrt});
        } else {
            const auto* inaktiv = &Zelle::IsInactivePropertyKey().Property();
            rahmen->SetBackground(Durchsichtig());
            k.template Binde<Pinsel>(
                rahmen.get(), &TextElement::ForegroundProperty(), nullptr,
                [](Control& c) {
                    return static_cast<Zelle&>(c).IsInactive() ? Farbe(0xFF9A9A9A) : Farbe(0xFF1A1A1A);
                },
                nullptr, {inaktiv});
        }
        return rahmen;
    });
}

std::shared_ptr<const ControlTemplate> Kopfknopfvorlage()
{
    return ControlTemplate::Fuer<Kalenderknopf>([](Kalenderknopf&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto rahmen = Neu<Border>();
        rahmen->SetBackground(Durchsichtig());
        rahmen->SetPadding(Thickness{8, 4, 8, 4});
        rahmen->SetChild(ContentControl::Darsteller(&k));
        return rahmen;
    });
}

std::shared_ptr<Kalenderknopf> Kopfknopf(VorlagenKontext& k, const char* name, const char* zeichen)
{
    auto knopf = k.Teil(name, Neu<Kalenderknopf>());
    // Null leaves the content unset; the title and the today button get no text from the template.
    if (zeichen != nullptr)
        knopf->SetContent(Objekt::Von(std::string(zeichen)));
    return knopf;
}

// One month panel; the first one also holds PART_Monate over its grid.
std::shared_ptr<UIElement> Monatsfeld(VorlagenKontext& k, bool erster)
{
    // No columns are defined, so the three buttons share one cell and only their alignments keep
    // them apart.
    auto kopf = Neu<Grid>();
    auto zurueck = Kopfknopf(k, "PART_Zurueck", "<");
    zurueck->SetHorizontalAlignment(HorizontalAlignment::Left);
    auto titel = Kopfknopf(k, "PART_Titel", nullptr);
    titel->SetHorizontalAlignment(HorizontalAlignment::Center);
    auto vor = Kopfknopf(k, "PART_Vor", ">");
    vor->SetHorizontalAlignment(HorizontalAlignment::Right);
    kopf->FuegeHinzu(zurueck);
    kopf->FuegeHinzu(titel);
    kopf->FuegeHinzu(vor);

    auto gitter = k.Teil("PART_Gitter", Neu<Kalendergitter>());
    auto wochentage = k.Teil("PART_Wochentage", Neu<UniformGrid>());
    wochentage->SetRows(1);
    wochentage->SetValue(TextElement::ForegroundProperty(), Farbe(0xFF5C5C5C));
    gitter->FuegeHinzu(wochentage);
    gitter->FuegeHinzu(k.Teil("PART_Tage", Neu<StackPanel>()));

    auto feld = Neu<Grid>();
    feld->FuegeHinzu(gitter);
    if (erster) {
        // Added after the day grid to the same cell of feld, so it lies over the days; four
        // columns by three rows give twelve cells, one for each month of a year.
        auto monate = k.Teil("PART_Monate", Neu<Kalenderraster>());
        monate->SetColumns(4);
        monate->SetRows(3);
        feld->FuegeHinzu(monate);
    }
    auto spalte = Neu<StackPanel>();
    spalte->FuegeHinzu(kopf);
    spalte->FuegeHinzu(feld);
    return spalte;
}

std::shared_ptr<UIElement> Rahmen(std::shared_ptr<UIElement> inhalt)
{
    auto rahmen = Neu<Border>();
    rahmen->SetBackground(Farbe(0xFFFFFFFF));
    rahmen->SetBorderBrush(Farbe(0xFF8A8A8A));
    rahmen->SetBorderThickness(Thickness{1, 1, 1, 1});
    rahmen->SetPadding(Thickness{8, 8, 8, 8});
    rahmen->SetChild(std::move(inhalt));
    return rahmen;
}

std::shared_ptr<const ControlTemplate> Baue(bool mitRaster)
{
    return ControlTemplate::Fuer<Calendar>([mitRaster](Calendar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto spalte = Neu<StackPanel>();
        // The part is registered as a FrameworkElement, so it has to be cast back to take its
        // child; the cast holds because the object is created as a Border right here.
        auto monat = k.Teil("PART_Monat", std::static_pointer_cast<FrameworkElement>(Neu<Border>()));
        static_cast<Border&>(*monat).SetChild(Monatsfeld(k, true));
        if (mitRaster) {
            auto raster = k.Teil("PART_Raster", Neu<UniformGrid>());
            raster->SetColumns(1);
            raster->SetRows(1);
            raster->FuegeHinzu(monat);
            spalte->FuegeHinzu(raster);
        } else {
            spalte->FuegeHinzu(monat);
        }
        spalte->FuegeHinzu(Kopfknopf(k, "PART_Heute", nullptr));
        return Rahmen(spalte);
    });
}

}

std::shared_ptr<const ControlTemplate> Kalendervorlage::Vorlage()
{
    // Built on the first call and shared afterwards; the template holds the recipe, not a tree, so
    // many calendars can use it.
    static const std::shared_ptr<const ControlTemplate> vorlage = Baue(true);
    return vorlage;
}

std::shared_ptr<const ControlTemplate> Kalendervorlage::OhneRaster()
{
    static const std::shared_ptr<const ControlTemplate> vorlage = Baue(false);
    return vorlage;
}

void Kalendervorlage::Registriere()
{
    // The initialiser runs in the first call only, and the language guards it against concurrent
    // first calls. Later calls register nothing again.
    static const bool einmal = [] {
        const auto stil = [](const Typ& typ, std::shared_ptr<const ControlTemplate> vorlage) {
            // typ is captured by reference, so the object passed must live as long as the
            // registration, as the static kTyp members do. The Theme argument is ignored, which
            // gives each theme the same template.
            Theme::RegistriereStandardStil(typ, [&typ, vorlage](const Theme&) -> std::shared_ptr<const Style> {
                auto s = std::make_shared<Style>(typ);
                s->Setze(Control::TemplateProperty(), vorlage);
                return s;
            });
        };
        stil(Calendar::kTyp, Vorlage());
        stil(Kalendermonat::kTyp, ControlTemplate::Fuer<Kalendermonat>([](Kalendermonat&, VorlagenKontext& k) {
            return Monatsfeld(k, false);
        }));
        stil(CalendarDayButton::kTyp, Zellvorlage<CalendarDayButton>());
        stil(CalendarButton::kTyp, Zellvorlage<CalendarButton>());
        stil(Kalenderknopf::kTyp, Kopfknopfvorlage());
        return true;
    }();
    static_cast<void>(einmal);
}

}
