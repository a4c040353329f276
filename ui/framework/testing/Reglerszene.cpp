/*
 * Builds the element tree of one test window from the inside out: the left stack, the segmented
 * control, then a three-column grid that takes both panes and the splitter, and last the window
 * content. Two helpers make opaque brushes and wrap a pane in a padded Border with its column set.
 * The window and the splitter are kept in members, so Teiler() returns null until Hauptfenster has
 * run. Nothing here shows the window.
 */
#include "ui/framework/testing/Reglerszene.h"

#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/SegmentedControl.h"
#include "ui/controls/basic/ToggleSwitch.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/Selector.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/graphics/Brush.h"

namespace Zerant::UI::Test {

namespace {

std::shared_ptr<const Graphics::Brush> Farbe(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, r, g, b});
}

// The column is set on the Border and not on the content, because the Border is what becomes the
// grid's direct child.
std::shared_ptr<Border> Flaeche(std::int32_t spalte, std::shared_ptr<UIElement> inhalt)
{
    auto f = Neu<Border>();
    f->SetBackground(Farbe(250, 250, 250));
    f->SetPadding(Thickness{12, 12, 12, 12});
    f->SetChild(std::move(inhalt));
    Grid::SetColumn(*f, spalte);
    return f;
}

}

std::shared_ptr<Window> Reglerszene::Hauptfenster()
{
    m_haupt = Neu<Window>();
    m_haupt->SetTitle("Zerant – Teiler");
    m_haupt->SetWidth(480);
    m_haupt->SetHeight(240);

    auto links = Neu<StackPanel>();
    for (bool an : {false, true}) {
        auto schalter = Neu<ToggleSwitch>();
        schalter->SetIsChecked(an);
        schalter->SetHorizontalAlignment(HorizontalAlignment::Left);
        schalter->SetMargin(Thickness{0, 0, 0, 8});
        links->FuegeHinzu(schalter);
    }
    auto gruppe = Neu<ChipGroup>();
    for (const auto& symbol : {Symbole::Plus(), Symbole::Minus(), Symbole::ChevronOben()}) {
        auto chip = Neu<Chip>();
        chip->SetIcon(symbol);
        // Of the three chips the Minus one gets the close icon; for the other two it is switched
        // off explicitly.
        chip->SetIsCloseIconVisible(symbol == Symbole::Minus());
        chip->SetBorderThickness(Thickness{1, 1, 1, 1});
        chip->SetBorderBrush(Farbe(160, 160, 160));
        chip->SetCornerRadius(CornerRadius{4, 4, 4, 4});
        chip->SetPadding(Thickness{8, 4, 8, 4});
        gruppe->Items().Add(Objekt(std::static_pointer_cast<UIElement>(chip)));
    }
    links->FuegeHinzu(gruppe);

    auto segmente = Neu<SegmentedControl>();
    segmente->SetBorderThickness(Thickness{1, 1, 1, 1});
    segmente->SetBorderBrush(Farbe(160, 160, 160));
    segmente->SetVerticalAlignment(VerticalAlignment::Top);
    for (const auto& symbol : {Symbole::ChevronLinks(), Symbole::Plus(), Symbole::ChevronRechts()}) {
        auto segment = Neu<SegmentedControlItem>();
        segment->SetIcon(symbol);
        segment->SetPadding(Thickness{12, 6, 12, 6});
        // The selected state is set on the item itself through Selector's property, and the
        // highlight is a fixed background next to it, so both must stay under the same condition.
        if (symbol == Symbole::Plus()) {
            segment->SetValue(Selector::IsSelectedProperty(), true);
            segment->SetBackground(Farbe(200, 220, 245));
        }
        segmente->Items().Add(Objekt(std::static_pointer_cast<UIElement>(segment)));
    }

    auto raster = Neu<Grid>();
    // The Auto column takes its width from the splitter and the two equal stars share the rest, so
    // 480 units across leave (480 - 5) / 2 = 237.5 for each pane.
    for (GridLength l : {GridLength::Star(1), GridLength::Auto(), GridLength::Star(1)}) {
        auto d = std::make_shared<ColumnDefinition>();
        d->SetWidth(l);
        raster->ColumnDefinitions().Add(d);
    }
    raster->FuegeHinzu(Flaeche(0, links));
    raster->FuegeHinzu(Flaeche(2, segmente));
    m_teiler = Neu<GridSplitter>();
    m_teiler->SetWidth(5);
    m_teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
    m_teiler->SetBackground(Farbe(128, 128, 128));
    Grid::SetColumn(*m_teiler, 1);
    raster->FuegeHinzu(m_teiler);
    m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(raster)));
    return m_haupt;
}

}
