// The Fluent message card and task card: the card surface, the footer, the
// icon and the result buttons.

#include "ui/controls/basic/Aufgabenkarte.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Knopfreihe.h"
#include "ui/controls/basic/Meldungsinhalt.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

// On the usual 100 to 900 weight scale, 600 lies between regular 400 and bold 700. Here it marks
// the title of a message card and nothing else.
constexpr std::int32_t kHalbfett = 600;

// The cast yields null for a control that is not a Dialogkarte, so such a control counts as not
// Schwebend and gets square corners and no edge brush.
bool Schwebt(const Control& c)
{
    const auto* karte = dynamic_cast<const Dialogkarte*>(&c);
    return karte != nullptr && karte->Schwebend();
}

double Kartenradius(const Control& c)
{
    return MetrikBegrenzt(c, M::DialogEckenRadius(), 8);
}

Thickness Dialogabstand(const Control& c)
{
    return MetrikWieGefunden(c, M::DialogAbstand(), Thickness{24, 24, 24, 24});
}

// Goes with every binding whose compute function calls Schwebt. Without it the edge and corners
// would keep their old look when SchwebendProperty changes on a live card.
FluentVorlagen::Liste Schwebeliste()
{
    static const FluentVorlagen::Liste l{&Dialogkarte::SchwebendProperty()};
    return l;
}

Text::TextAusrichtung Ausrichtung(const Control& c)
{
    return SchalterAus(c, M::DialogTextMittig()) ? Text::TextAusrichtung::Mitte : Text::TextAusrichtung::Anfang;
}

// The border thickness stays 1 whether or not the card is Schwebend. Only the brush drops to null,
// so toggling the state does not change the room left for the child.
std::shared_ptr<Border> Karte(VorlagenKontext& k)
{
    auto karte = k.Teil("PART_Karte", Neu<Border>());
    karte->SetBorderThickness(Thickness{1, 1, 1, 1});
    k.Binde<Pinsel>(karte.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::DialogFlaeche()); }, nullptr);
    k.Binde<Pinsel>(karte.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return Schwebt(c) ? PinselAus(c, F::DialogRand()) : nullptr; }, nullptr,
        Schwebeliste());
    k.Binde<UI::CornerRadius>(karte.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            const double r = Schwebt(c) ? Kartenradius(c) : 0;
            return UI::CornerRadius{r, r, r, r};
        },
        nullptr, Schwebeliste());
    return karte;
}

// The footer paints its own background over the lower end of the card, so it has to round its
// lower corners by the same Kartenradius. Square ones would stick out past the card's rounding.
std::shared_ptr<Border> Fuss(VorlagenKontext& k)
{
    auto fuss = k.Teil("PART_Fuss", Neu<Border>());
    k.Binde<Pinsel>(fuss.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::DialogFussFlaeche()); }, nullptr);
    k.Binde<Thickness>(fuss.get(), &Border::PaddingProperty(), nullptr,
        [](const Control& c) {
            const Thickness a = Dialogabstand(c);
            // Top and bottom are half the dialog padding but at least 8: 24 becomes 12, while 10
            // would give 5 and is raised to 8. Left and right stay whole, so the buttons line up
            // with the content above.
            return Thickness{a.Left, std::max(a.Top / 2, 8.0), a.Right, std::max(a.Bottom / 2, 8.0)};
        },
        nullptr);
    k.Binde<UI::CornerRadius>(fuss.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            const double r = Schwebt(c) ? Kartenradius(c) : 0;
            // The order is top left, top right, bottom right, bottom left. The upper corners stay
            // square because they meet the content area.
            return UI::CornerRadius{0, 0, r, r};
        },
        nullptr, Schwebeliste());
    return fuss;
}

// With a null name the frame is built and bound but not registered as a part.
std::shared_ptr<Border> Innen(VorlagenKontext& k, const char* name)
{
    auto innen = Neu<Border>();
    if (name != nullptr)
        k.Teil(name, innen);
    k.Binde<Thickness>(innen.get(), &Border::PaddingProperty(), nullptr, &Dialogabstand, nullptr);
    return innen;
}

// The text is set once as a plain value, while the alignment is bound. A later change of the
// card's text does not reach the block through this function.
std::shared_ptr<SelectableTextBlock> Textteil(VorlagenKontext& k, const char* name, const std::string& text)
{
    auto block = k.Teil(name, Neu<SelectableTextBlock>());
    // Takes the selectable text out of the Tab order, so that Tab goes to the result buttons and
    // does not stop at the message.
    block->SetValue(UIElement::IsTabStopProperty(), false);
    block->SetText(text);
    block->SetTextWrapping(TextWrapping::Wrap);
    k.Binde<Text::TextAusrichtung>(block.get(), &TextBlock::TextAlignmentProperty(), nullptr, &Ausrichtung, nullptr);
    return block;
}

// Appends one new row for each height and clears nothing, so it expects a grid without rows. The
// position in the list is the index that Grid::SetRow takes afterwards.
void Setze(Grid& gitter, std::initializer_list<GridLength> zeilen)
{
    for (const GridLength l : zeilen) {
        auto z = std::make_shared<RowDefinition>();
        z->SetHeight(l);
        gitter.RowDefinitions().Add(z);
    }
}

// Title, text, icon and buttons are read from the card once, while the tree is built; only the
// theme-dependent values and SchwebendProperty are followed by bindings. The tree is card, then a
// two-row grid with the padded content above and the footer below.
std::shared_ptr<UIElement> BaueMeldung(Meldungskarte& karte, VorlagenKontext& k)
{
    auto titel = Textteil(k, "PART_Titel", karte.Titel());
    titel->SetValue(TextElement::FontWeightProperty(), kHalbfett);
    titel->SetMargin(Thickness{0, 0, 0, 8});
    // Taken as a copy, so the binding never asks the card again. The title part is created for an
    // empty title too and then stays collapsed, whatever the theme switch says.
    const bool ohneTitel = karte.Titel().empty();
    k.Binde<UI::Visibility>(titel.get(), &Visual::VisibilityProperty(), nullptr,
        [ohneTitel](const Control& c) {
            return !ohneTitel && SchalterAus(c, M::DialogTitelImInhalt()) ? Visibility::Visible : Visibility::Collapsed;
        },
        nullptr);
    auto text = Textteil(k, "PART_Text", karte.Text());
    auto rolle = Neu<ScrollViewer>();
    rolle->SetVerticalScrollBarVisibility(ScrollBarVisibility::Auto);
    rolle->SetContent(text);
    auto texte = Neu<Grid>();
    // The title takes the height it needs and the text gets the rest. A long message therefore
    // scrolls inside its own row and does not push the footer out of the card.
    Setze(*texte, {GridLength::Auto(), GridLength::Star(1)});
    texte->FuegeHinzu(titel);
    Grid::SetRow(*rolle, 1);
    texte->FuegeHinzu(rolle);

    auto inhalt = Neu<Meldungsinhalt>();
    const FluentVorlagen::Kartenbild bild = FluentVorlagen::Symbol(karte);
    if (bild.Vorhanden)
        inhalt->FuegeHinzu(FluentVorlagen::Bild(k, karte, bild));
    inhalt->FuegeHinzu(texte);
    auto innen = Innen(k, "PART_Inhalt");
    innen->SetChild(inhalt);

    auto reihe = Neu<Knopfreihe>();
    const bool textknoepfe = SchalterAus(karte, M::DialogTextknoepfe());
    // Must come before the loop. If no button in the new sequence matches the standard result, the
    // card would otherwise keep pointing at a button from an earlier tree.
    karte.SetStandardknopf(nullptr);
    // The card owns the tree, the tree owns the buttons and the buttons own their handlers, so a
    // strong pointer in a handler would close a cycle and keep the card alive. shared_from_this
    // also requires that a shared_ptr already owns the card.
    const std::weak_ptr<Meldungskarte> schwach = std::static_pointer_cast<Meldungskarte>(karte.shared_from_this());
    for (const MessageBoxResult ergebnis : karte.SichtbareFolge()) {
        auto knopf = Neu<Button>();
        const bool standard = ergebnis == karte.Standardergebnis();
        knopf->SetContent(Objekt::Von(Meldungskarte::Beschriftung(ergebnis)));
        knopf->SetIsDefault(standard);
        // None means that there is no cancelling result, so in that case no button is marked as
        // cancel.
        knopf->SetIsCancel(karte.Abbruchergebnis() != MessageBoxResult::None && karte.Abbruchergebnis() == ergebnis);
        knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        // Text buttons take precedence: with the switch on, even the standard button gets the text
        // template and not the accent style. The switch is read once per build and is not bound.
        if (textknoepfe)
            knopf->SetTemplate(FluentVorlagen::Textknopf());
        else if (standard)
            knopf->SetStyle(FluentVorlagen::Akzentstil());
        knopf->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [schwach, ergebnis](UIElement&, RoutedEventArgs&) {
                // A click after the card is gone does nothing. The locked pointer also keeps the
                // card alive until Raise returns, even if a listener drops its last reference.
                if (const auto c = schwach.lock())
                    c->Gewaehlt().Raise(ergebnis);
            });
        if (standard)
            karte.SetStandardknopf(knopf);
        reihe->FuegeHinzu(knopf);
    }
    auto fuss = Fuss(k);
    fuss->SetChild(reihe);

    auto spalte = Neu<Grid>();
    Setze(*spalte, {GridLength::Star(1), GridLength::Auto()});
    spalte->FuegeHinzu(innen);
    Grid::SetRow(*fuss, 1);
    spalte->FuegeHinzu(fuss);
    auto rahmen = Karte(k);
    rahmen->SetChild(spalte);
    return rahmen;
}

// The task card as far as the card carries parts: its content inside the
// dialog padding, and a footer that stays collapsed while it has nothing.
std::shared_ptr<UIElement> BaueAufgabe(Aufgabenkarte&, VorlagenKontext& k)
{
    auto spalte = Neu<Grid>();
    Setze(*spalte, {GridLength::Auto(), GridLength::Star(1), GridLength::Auto()});
    // The content presenter is PART_Inhalt, so its padding frame has a name of its own.
    auto innen = Innen(k, "PART_Abstand");
    innen->SetChild(ContentControl::Darsteller(&k));
    Grid::SetRow(*innen, 1);
    spalte->FuegeHinzu(innen);
    auto fuss = Fuss(k);
    fuss->SetVisibility(Visibility::Collapsed);
    Grid::SetRow(*fuss, 2);
    spalte->FuegeHinzu(fuss);
    auto rahmen = Karte(k);
    rahmen->SetChild(spalte);
    return rahmen;
}

// The two templates are default member initializers, so they exist before the constructor body
// runs and puts them into the styles.
struct Dialogbestand {
    FluentVorlagen::Vorlage Meldung = ControlTemplate::Fuer<Meldungskarte>(&BaueMeldung);
    FluentVorlagen::Vorlage Aufgabe = ControlTemplate::Fuer<Aufgabenkarte>(&BaueAufgabe);
    FluentVorlagen::Stil Meldungsstil;
    FluentVorlagen::Stil Aufgabenstil;

    Dialogbestand()
    {
        auto meldung = std::make_shared<Style>(Meldungskarte::kTyp);
        meldung->Setze(Control::TemplateProperty(), Meldung);
        Meldungsstil = meldung;
        auto aufgabe = std::make_shared<Style>(Aufgabenkarte::kTyp);
        aufgabe->Setze(Control::TemplateProperty(), Aufgabe);
        Aufgabenstil = aufgabe;
    }
};

// Built on the first call and not at program start, so it does not depend on the order in which
// other files initialize their statics.
const Dialogbestand& Dl()
{
    static const Dialogbestand d;
    return d;
}

}

// The result carries the address of a brush key and no brush, which lets Bild look up the colour
// in the current theme. Other values give an empty result, and BaueMeldung then adds no icon.
FluentVorlagen::Kartenbild FluentVorlagen::Symbol(const Meldungskarte& karte)
{
    switch (karte.Symbol()) {
    case MessageBoxImage::Hand:
        return {true, Symbole::Fehler(), &F::SymbolFehler(), Standardtext::Fehler};
    case MessageBoxImage::Question:
        return {true, Symbole::FrageSymbol(), &F::SymbolFrage(), Standardtext::Frage};
    case MessageBoxImage::Exclamation:
        return {true, Symbole::Warnung(), &F::SymbolWarnung(), Standardtext::Warnung};
    case MessageBoxImage::Asterisk:
        return {true, Symbole::Info(), &F::SymbolInfo(), Standardtext::Information};
    default:
        return {};
    }
}

std::shared_ptr<PathIcon> FluentVorlagen::Bild(VorlagenKontext& k, const Control&, const Kartenbild& bild)
{
    auto icon = k.Teil("PART_Symbol", Neu<PathIcon>());
    icon->SetData(bild.Geometrie);
    icon->SetWidth(32);
    icon->SetHeight(32);
    icon->SetVerticalAlignment(VerticalAlignment::Top);
    icon->Automation().SetRolle(AutomationRolle::Bild);
    icon->Automation().SetName(bild.Vorhanden ? std::string(Standardtexte::Text(bild.Text)) : std::string());
    // The lambda outlives the caller's local Kartenbild, so it must capture the key pointer by
    // value and not a reference to bild.
    const Pinselschluessel* schluessel = bild.Schluessel;
    k.Binde<Pinsel>(icon.get(), &TextElement::ForegroundProperty(), nullptr,
        [schluessel](const Control& c) { return schluessel != nullptr ? PinselAus(c, *schluessel) : nullptr; },
        nullptr);
    return icon;
}

const FluentVorlagen::Vorlage& FluentVorlagen::Meldungsvorlage() { return Dl().Meldung; }
const FluentVorlagen::Vorlage& FluentVorlagen::Aufgabenvorlage() { return Dl().Aufgabe; }

// Every theme passed in receives the same two style objects; they are not built again for each
// theme.
void FluentVorlagen::TrageDialogStile(Theme& theme)
{
    const Dialogbestand& d = Dl();
    theme.SetzeStil(Meldungskarte::kTyp, d.Meldungsstil);
    theme.SetzeStil(Aufgabenkarte::kTyp, d.Aufgabenstil);
}

}
