/*
 * Builds the message card's control tree from the values the card holds at that moment: an
 * optional symbol beside title and scrollable text, and a row of result buttons below. Registriere
 * makes Vorlage the template of the card's default style, and Baue runs when it is applied. A
 * click goes back to the card as a raised Gewaehlt with that button's result; the template itself
 * closes nothing.
 */
#include "ui/framework/testing/Meldungsvorlage.h"

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Knopfreihe.h"
#include "ui/controls/basic/Meldungsinhalt.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/graphics/Brush.h"

namespace Zerant::UI::Test {

namespace {

std::shared_ptr<const Graphics::Brush> Farbe(std::uint32_t argb)
{
    return std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{ static_cast<std::uint8_t>(argb >> 24),
        static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb) });
}

// Null means that there is no symbol to draw; Baue then leaves the icon out and the texts are the
// only child of the content panel.
Symbole::Zeiger Bild(MessageBoxImage symbol)
{
    switch (symbol) {
    case MessageBoxImage::Hand:
        return Symbole::Fehler();
    case MessageBoxImage::Question:
        return Symbole::FrageSymbol();
    case MessageBoxImage::Exclamation:
        return Symbole::Warnung();
    case MessageBoxImage::Asterisk:
        return Symbole::Info();
    default:
        return nullptr;
    }
}

// A framed button: thicker for the default one.
std::shared_ptr<const ControlTemplate> Knopfvorlage(bool standard)
{
    // standard is captured by value, since the lambda runs when the button is given its tree,
    // after Knopfvorlage has returned.
    return ControlTemplate::Fuer<Button>([standard](Button&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto rahmen = Neu<Border>();
        rahmen->SetBackground(Farbe(0xFFF0F0F0));
        rahmen->SetBorderBrush(Farbe(standard ? 0xFF005FB8 : 0xFF8A8A8A));
        const double dicke = standard ? 2 : 1;
        rahmen->SetBorderThickness(Thickness{ dicke, dicke, dicke, dicke });
        rahmen->SetPadding(Thickness{ 16, 5, 16, 5 });
        rahmen->SetChild(ContentControl::Darsteller(&k));
        return rahmen;
    });
}

std::shared_ptr<UIElement> Baue(Meldungskarte& karte, VorlagenKontext& k)
{
    auto inhalt = Neu<Meldungsinhalt>();
    if (Symbole::Zeiger bild = Bild(karte.Symbol())) {
        auto symbol = Neu<PathIcon>();
        symbol->SetData(std::move(bild));
        symbol->SetWidth(32);
        symbol->SetHeight(32);
        inhalt->FuegeHinzu(symbol);
    }
    auto texte = Neu<StackPanel>();
    texte->SetSpacing(8);
    auto titel = k.Teil("PART_Titel", Neu<SelectableTextBlock>());
    titel->SetText(karte.Titel());
    titel->SetValue(TextElement::FontSizeProperty(), 20.0);
    titel->SetTextWrapping(TextWrapping::Wrap);
    texte->FuegeHinzu(titel);
    auto rolle = Neu<ScrollViewer>();
    // With horizontal scrolling off, the text is meant to wrap to the available width; a text
    // taller than 360 scrolls vertically instead of growing the card.
    rolle->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Disabled);
    rolle->SetVerticalScrollBarVisibility(ScrollBarVisibility::Auto);
    rolle->SetMaxHeight(360);
    auto text = k.Teil("PART_Text", Neu<SelectableTextBlock>());
    text->SetText(karte.Text());
    text->SetTextWrapping(TextWrapping::Wrap);
    rolle->SetContent(text);
    texte->FuegeHinzu(rolle);
    inhalt->FuegeHinzu(texte);

    auto reihe = Neu<Knopfreihe>();
    reihe->SetMargin(Thickness{ 0, 24, 0, 0 });
    // Clears the button of an earlier build, so none is left over if no result equals the default
    // one this time.
    karte.SetStandardknopf(nullptr);
    // shared_from_this needs a card already held by a shared_ptr and throws otherwise. The
    // handlers keep only a weak reference: the card stores its default button, so a strong one
    // would close an ownership cycle.
    const std::weak_ptr<Meldungskarte> schwach = std::static_pointer_cast<Meldungskarte>(karte.shared_from_this());
    for (MessageBoxResult ergebnis : karte.Ergebnisse()) {
        auto knopf = Neu<Button>();
        const bool standard = ergebnis == karte.Standardergebnis();
        knopf->SetContent(Objekt::Von(Meldungskarte::Beschriftung(ergebnis)));
        knopf->SetTemplate(Knopfvorlage(standard));
        knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        knopf->SetIsDefault(standard);
        // None stands for no cancel result, and then no button is marked. With the results Yes, No
        // and Cancel and Cancel as the cancel result, only the third button is.
        knopf->SetIsCancel(karte.Abbruchergebnis() != MessageBoxResult::None && karte.Abbruchergebnis() == ergebnis);
        // Each button carries its own copy of ergebnis; if the card is already gone, the click
        // does nothing.
        knopf->AddHandler<RoutedEventArgs>(ButtonBase::ClickEvent(), [schwach, ergebnis](UIElement&, RoutedEventArgs&) {
            if (const auto k = schwach.lock())
                k->Gewaehlt().Raise(ergebnis);
        });
        if (standard)
            karte.SetStandardknopf(knopf);
        reihe->FuegeHinzu(knopf);
    }

    auto spalte = Neu<StackPanel>();
    spalte->FuegeHinzu(k.Teil("PART_Inhalt", inhalt));
    spalte->FuegeHinzu(k.Teil("PART_Fuss", reihe));
    auto rahmen = k.Teil("PART_Karte", Neu<Border>());
    rahmen->SetBackground(Farbe(0xFFFFFFFF));
    rahmen->SetBorderBrush(Farbe(0xFF8A8A8A));
    rahmen->SetBorderThickness(Thickness{ 1, 1, 1, 1 });
    rahmen->SetPadding(Thickness{ 24, 24, 24, 24 });
    rahmen->SetChild(spalte);
    return rahmen;
}

}

std::shared_ptr<const ControlTemplate> Meldungsvorlage::Vorlage()
{
    // One template for all cards; the texts and buttons differ because Baue reads them from the
    // card it is given.
    static const std::shared_ptr<const ControlTemplate> vorlage = ControlTemplate::Fuer<Meldungskarte>(&Baue);
    return vorlage;
}

void Meldungsvorlage::Registriere()
{
    // The registration runs once per process; further calls leave it as it is.
    static const bool einmal = [] {
        Theme::RegistriereStandardStil(Meldungskarte::kTyp, [](const Theme&) -> std::shared_ptr<const Style> {
            auto stil = std::make_shared<Style>(Meldungskarte::kTyp);
            stil->Setze(Control::TemplateProperty(), Vorlage());
            return stil;
        });
        return true;
    }();
    static_cast<void>(einmal);
}

}
