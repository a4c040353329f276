// The Fluent notification card, snackbar and range slider, and the surface
// of the suggestion drop-downs.

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Fortschrittsring.h"
#include "ui/controls/basic/Inhaltskarte.h"
#include "ui/controls/basic/RangeSlider.h"
#include "ui/controls/items/NotificationCard.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentEingabe.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

constexpr std::int32_t kHalbfett = 600;

// Appends the columns in list order, so a length's position in the list is the number that
// Grid::SetColumn needs. Columns already in the grid stay in front and would shift that numbering.
void Spalten(Grid& grid, std::initializer_list<GridLength> laengen)
{
    for (GridLength l : laengen) {
        auto spalte = std::make_shared<ColumnDefinition>();
        spalte->SetWidth(l);
        grid.ColumnDefinitions().Add(spalte);
    }
}

// Shared by both templates: a wrapping text line whose text follows a property of the styled
// control. The property goes in by address, so it has to be a lasting property object, not a
// temporary.
std::shared_ptr<TextBlock> Zeile(VorlagenKontext& k, const ZerantProperty<std::string>& text)
{
    auto zeile = Neu<TextBlock>();
    zeile->SetTextWrapping(TextWrapping::Wrap);
    k.Binde(zeile.get(), &TextBlock::TextProperty(), &text);
    return zeile;
}

// A themed brush as a binding without a watch list: it changes with the theme.
void Themapinsel(VorlagenKontext& k, ZerantObject* ziel, const ZerantProperty<Pinsel>& eigenschaft,
    const RessourcenSchluessel<Pinsel>& schluessel)
{
    // The lambda captures the key by reference and runs whenever the binding is computed, so the
    // key must outlive the template's bindings. A brush that is not found arrives as null.
    k.Binde<Pinsel>(ziel, &eigenschaft, nullptr, [&schluessel](const Control& c) { return PinselAus(c, schluessel); },
        nullptr);
}

// Builds a three-column grid of colour stripe, texts and close button, sets it in a bordered card
// and lays the focus frame over that. Bindings read from the styled card, so later changes to its
// type or message reach the visuals without a rebuild.
std::shared_ptr<UIElement> BaueBenachrichtigung(VorlagenKontext& k)
{
    auto streifen = Neu<Border>();
    streifen->SetWidth(4);
    streifen->SetMargin(Thickness{0, 0, 12, 0});
    // Half of the width of 4, so both ends of the stripe are fully round.
    streifen->SetCornerRadius(UI::CornerRadius{2, 2, 2, 2});
    k.Binde<Pinsel>(streifen.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) {
            // The enumerator's number is what selects the colour in Kennfarbe, so reordering the
            // enum would change the colours. The type stands in the watch list because the
            // lambda's result depends on it.
            const auto art = c.GetValue(NotificationCard::NotificationTypeProperty());
            return FluentVorlagen::Kennfarbe(c, static_cast<std::int32_t>(art));
        },
        nullptr, {&NotificationCard::NotificationTypeProperty()});

    auto titel = Zeile(k, NotificationCard::TitleProperty());
    titel->SetValue(TextElement::FontWeightProperty(), kHalbfett);
    auto nachricht = Zeile(k, NotificationCard::MessageProperty());
    nachricht->SetMargin(Thickness{0, 2, 0, 0});
    Themapinsel(k, nachricht.get(), TextElement::ForegroundProperty(), F::TextSekundaer());
    // An empty message is collapsed rather than left as a blank line, which also removes its top
    // margin of 2. Without the message property in the watch list, a text set later would stay
    // hidden.
    k.Binde<Visibility>(nachricht.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            return c.GetValue(NotificationCard::MessageProperty()).empty() ? Visibility::Collapsed
                                                                           : Visibility::Visible;
        },
        nullptr, {&NotificationCard::MessageProperty()});
    // What the row shows is the card's business.
    auto knoepfe = k.Teil("PART_Knoepfe", Neu<StackPanel>());
    knoepfe->SetOrientation(Orientation::Horizontal);
    knoepfe->SetSpacing(8);
    knoepfe->SetMargin(Thickness{0, 8, 0, 0});
    // Collapsed from the start, so a card without buttons does not carry the row's top margin of
    // 8.
    knoepfe->SetVisibility(Visibility::Collapsed);
    auto texte = Neu<StackPanel>();
    texte->SetVerticalAlignment(VerticalAlignment::Center);
    // Must match the star column of the grid below; the stripe sets no column and so stays in
    // column 0.
    Grid::SetColumn(*texte, 1);
    texte->FuegeHinzu(titel);
    texte->FuegeHinzu(nachricht);
    texte->FuegeHinzu(knoepfe);

    auto schliessen = k.Teil("PART_Schliessen", Neu<Button>());
    auto kreuz = Neu<PathIcon>();
    kreuz->SetData(Symbole::Schliessen());
    kreuz->SetWidth(12);
    kreuz->SetHeight(12);
    schliessen->SetContent(Objekt(std::static_pointer_cast<UIElement>(kreuz)));
    schliessen->SetVerticalAlignment(VerticalAlignment::Top);
    // The negative margins push the button into the card's padding of 12: 12 - 4 leaves 8 above it
    // and 12 - 6 leaves 6 to its right. The 8 on the left keeps it off the texts.
    schliessen->SetMargin(Thickness{8, -4, -6, 0});
    schliessen->SetStyle(FluentVorlagen::LeistenknopfStil());
    // The content is only an icon, so without this name assistive tools would have no text for the
    // button.
    schliessen->Automation().SetName("Schliessen");
    Grid::SetColumn(*schliessen, 2);

    auto gitter = Neu<Grid>();
    // Stripe and button take the width they need and the texts get the rest, which gives the
    // wrapping lines a limit to wrap at.
    Spalten(*gitter, {GridLength::Auto(), GridLength::Star(1), GridLength::Auto()});
    gitter->FuegeHinzu(streifen);
    gitter->FuegeHinzu(texte);
    gitter->FuegeHinzu(schliessen);

    auto karte = Neu<Border>();
    karte->SetPadding(Thickness{12, 12, 12, 12});
    karte->SetChild(gitter);
    // Surface and edge use the KlappknopfKlappe keys, as does the shadow flag below, so a theme
    // that changes those restyles the notification card too.
    Themapinsel(k, karte.get(), Border::BackgroundProperty(), F::KlappknopfKlappeFlaeche());
    Themapinsel(k, karte.get(), Border::BorderBrushProperty(), F::KlappknopfKlappeRand());
    k.Binde<UI::CornerRadius>(karte.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) { return RadiusBegrenzt(c, M::BenachrichtigungRadius(), UI::CornerRadius{8, 8, 8, 8}); },
        nullptr);
    k.Binde<Thickness>(karte.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) {
            // With the flag set, the bottom edge is 2 thick instead of 1. SchalterAus reads a
            // missing key as false, so such a theme gets an even edge.
            return SchalterAus(c, M::KlappknopfKlappeSchatten()) ? Thickness{1, 1, 1, 2} : Thickness{1, 1, 1, 1};
        },
        nullptr);

    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(karte);
    // Added after the card in the same cell, so the focus frame is drawn on top of it.
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

// Inverted: the window colour on the primary text colour.
std::shared_ptr<UIElement> BaueKurzmeldung(VorlagenKontext& k)
{
    auto nachricht = Zeile(k, Snackbar::MessageProperty());
    nachricht->SetVerticalAlignment(VerticalAlignment::Center);
    // Together with the root's padding of 6 this gives the message 12 above and below, while the
    // action button keeps only the 6 and can be taller without stretching the bar.
    nachricht->SetMargin(Thickness{0, 6, 0, 6});

    // The action is left to the snackbar.
    auto aktion = k.Teil("PART_Aktion", Neu<Button>());
    aktion->SetVerticalAlignment(VerticalAlignment::Center);
    // The right padding is 16, so -8 brings the button to 8 from the edge; the 12 on the left
    // separates it from the message.
    aktion->SetMargin(Thickness{12, 0, -8, 0});
    aktion->SetStyle(FluentVorlagen::LeistenknopfStil());
    aktion->SetValue(TextElement::FontWeightProperty(), kHalbfett);
    Themapinsel(k, aktion.get(), TextElement::ForegroundProperty(), F::FensterHintergrund());
    Grid::SetColumn(*aktion, 1);

    auto gitter = Neu<Grid>();
    Spalten(*gitter, {GridLength::Star(1), GridLength::Auto()});
    gitter->FuegeHinzu(nachricht);
    gitter->FuegeHinzu(aktion);
    Themapinsel(k, gitter.get(), TextElement::ForegroundProperty(), F::FensterHintergrund());

    auto wurzel = Neu<Border>();
    wurzel->SetPadding(Thickness{16, 6, 16, 6});
    wurzel->SetChild(gitter);
    k.Binde<UI::CornerRadius>(wurzel.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) { return RadiusBegrenzt(c, M::SnackbarRadius(), UI::CornerRadius{4, 4, 4, 4}); },
        nullptr);
    Themapinsel(k, wurzel.get(), Border::BackgroundProperty(), F::TextPrimaer());
    return wurzel;
}

// Holds the templates, each wrapping a builder that gets the context of the control being styled.
// The builders therefore must not keep anything that belongs to one control.
struct Meldungsvorlagen {
    FluentVorlagen::Vorlage Benachrichtigung = ControlTemplate::Fuer<NotificationCard>(
        [](NotificationCard&, VorlagenKontext& k) { return BaueBenachrichtigung(k); });
    FluentVorlagen::Vorlage Kurzmeldung
        = ControlTemplate::Fuer<Snackbar>([](Snackbar&, VorlagenKontext& k) { return BaueKurzmeldung(k); });
    // The slider lays out its own parts; this template only hands it the context and the Fluent
    // thumb template.
    FluentVorlagen::Vorlage Bereichsregler = ControlTemplate::Fuer<RangeSlider>(
        [](RangeSlider&, VorlagenKontext& k) { return RangeSlider::Baue(&k, FluentEingabe::GriffVorlage()); });
};

// The templates are created together on the first call, which is thread-safe and does not depend
// on the order of static initialisation. The accessors below return references into this one
// object, so they stay valid until static destruction.
const Meldungsvorlagen& V()
{
    static const Meldungsvorlagen v;
    return v;
}

}

const FluentVorlagen::Vorlage& FluentVorlagen::Benachrichtigung() { return V().Benachrichtigung; }
const FluentVorlagen::Vorlage& FluentVorlagen::Kurzmeldung() { return V().Kurzmeldung; }
const FluentVorlagen::Vorlage& FluentVorlagen::Bereichsregler() { return V().Bereichsregler; }

// Returns the frame without a child; the caller puts the content in. The padding is 0 at the
// sides, so rows can reach the edge.
std::shared_ptr<Border> FluentVorlagen::Vorschlagsflaeche(VorlagenKontext& k)
{
    auto flaeche = Neu<Border>();
    flaeche->SetPadding(Thickness{0, 2, 0, 2});
    k.Binde<UI::CornerRadius>(flaeche.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) { return RadiusBegrenzt(c, M::VorschlagEckenRadius(), UI::CornerRadius{8, 8, 8, 8}); },
        nullptr);
    // A theme without the key still draws the shadow edge.
    k.Binde<Thickness>(flaeche.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) {
            // Read with its own default of true because SchalterAus would turn a missing key into
            // false. A key that is found as false still gives the even edge.
            return MetrikWieGefunden(c, M::VorschlagSchatten(), true) ? Thickness{1, 1, 1, 2} : Thickness{1, 1, 1, 1};
        },
        nullptr);
    Themapinsel(k, flaeche.get(), Border::BackgroundProperty(), F::VorschlagFlaeche());
    Themapinsel(k, flaeche.get(), Border::BorderBrushProperty(), F::VorschlagRand());
    return flaeche;
}

// The style is built on the first call and the same object is entered in each theme passed in.
// That works because its setters take colour keys, not brushes, so it must not be altered for a
// single theme.
void FluentVorlagen::TrageBereichsreglerStile(Theme& theme)
{
    static const std::shared_ptr<const Style> regler = [] {
        auto s = std::make_shared<Style>(RangeSlider::kTyp);
        s->Setze(Control::TemplateProperty(), V().Bereichsregler)
            .Setze(Control::BackgroundProperty(), F::BereichsreglerBahn())
            .Setze(TextElement::ForegroundProperty(), F::BereichsreglerSpur());
        return s;
    }();
    theme.SetzeStil(RangeSlider::kTyp, regler);
}

// Makes new style objects on each call, unlike the range slider's, though the templates in them
// are shared. The content card and the progress ring get plain values only and no template from
// here.
void FluentVorlagen::TrageBenachrichtigungsStile(Theme& theme)
{
    auto karte = std::make_shared<Style>(NotificationCard::kTyp);
    karte->Setze(Control::TemplateProperty(), V().Benachrichtigung).Setze(FrameworkElement::MinWidthProperty(), 240.0);
    auto kurz = std::make_shared<Style>(Snackbar::kTyp);
    kurz->Setze(Control::TemplateProperty(), V().Kurzmeldung)
        .Setze(FrameworkElement::MinWidthProperty(), 288.0)
        .Setze(FrameworkElement::MaxWidthProperty(), 568.0);
    auto inhalt = std::make_shared<Style>(Inhaltskarte::kTyp);
    inhalt->Setze(Control::CornerRadiusProperty(), M::KarteRadius());
    auto ring = std::make_shared<Style>(Fortschrittsring::kTyp);
    ring->Setze(FrameworkElement::WidthProperty(), 32.0)
        .Setze(FrameworkElement::HeightProperty(), 32.0)
        .Setze(TextElement::ForegroundProperty(), F::Akzent());
    // Each style goes in under the same type it was constructed with; the two must be kept in
    // step.
    theme.SetzeStil(NotificationCard::kTyp, karte);
    theme.SetzeStil(Snackbar::kTyp, kurz);
    theme.SetzeStil(Inhaltskarte::kTyp, inhalt);
    theme.SetzeStil(Fortschrittsring::kTyp, ring);
}

}
