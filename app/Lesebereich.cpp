/*
 * Builds the control tree that shows one message: the subject, a header row with avatar, names,
 * buttons and date, and below them the body. Baue assembles the frame and gets the body from
 * Inhalt, which chooses between plain text and a flow document. While the HTML is read, a callback
 * passes image addresses to LoeseBild, which looks in the message's own images or decodes the
 * address itself. A refused address travels back as a flag through Inhalt to Baue, which then adds
 * a notice. Nothing is kept between calls.
 */
#include "app/Lesebereich.h"

#include "app/Farben.h"
#include "base/Base64.h"
#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mailmodel/Datumsgruppe.h"
#include "mailmodel/Nachricht.h"
#include "ui/controls/basic/Bildquelle.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/text/FlowDocumentScrollViewer.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/StackPanel.h"

namespace Zerant::Mail::Client {

namespace {

std::shared_ptr<UI::TextBlock> Text(const std::string& text, const Farben::Pinsel& farbe)
{
    auto block = UI::Neu<UI::TextBlock>();
    block->SetText(text);
    block->SetValue(UI::TextElement::ForegroundProperty(), farbe);
    return block;
}

std::shared_ptr<UI::Grid> Avatar(const Modell::Adresse& absender)
{
    auto raster = UI::Neu<UI::Grid>();
    raster->SetWidth(48);
    raster->SetHeight(48);
    raster->SetMargin(UI::Thickness{ 0, 0, 12, 0 });
    raster->SetVerticalAlignment(UI::VerticalAlignment::Top);
    auto scheibe = UI::Neu<UI::Ellipse>();
    scheibe->SetFill(Farben::Avatar());
    // The disc goes in before the letter, so that the letter is drawn over it.
    raster->FuegeHinzu(scheibe);
    auto initiale = Text(absender.Initiale(), Farben::Flaeche());
    initiale->SetValue(UI::TextElement::FontSizeProperty(), 20.0);
    initiale->SetHorizontalAlignment(UI::HorizontalAlignment::Center);
    initiale->SetVerticalAlignment(UI::VerticalAlignment::Center);
    raster->FuegeHinzu(initiale);
    return raster;
}

std::shared_ptr<UI::StackPanel> Namensspalte(const Modell::Nachricht& nachricht)
{
    auto spalte = UI::Neu<UI::StackPanel>();
    spalte->SetOrientation(UI::Orientation::Vertical);
    auto absender = Text(nachricht.Absender().Lang(), Farben::Text());
    absender->SetValue(UI::TextElement::FontSizeProperty(), 15.0);
    absender->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
    spalte->FuegeHinzu(absender);
    // A message without recipients gets no second line at all, rather than a bare "An".
    if (!nachricht.An().empty()) {
        std::string an = "An   ";
        for (std::size_t i = 0; i < nachricht.An().size(); ++i) {
            // The separator goes before each name but the first, so recipients A and B read "An
            // A; B".
            if (i > 0)
                an += "; ";
            an += nachricht.An()[i].Anzeige();
        }
        auto zeile = Text(an, Farben::Nebentext());
        zeile->SetMargin(UI::Thickness{ 0, 4, 0, 0 });
        zeile->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
        spalte->FuegeHinzu(zeile);
    }
    return spalte;
}

std::shared_ptr<UI::StackPanel> Knopfreihe(
    Lesebereich::Aktion antworten, Lesebereich::Aktion allenAntworten, Lesebereich::Aktion weiterleiten)
{
    auto reihe = UI::Neu<UI::StackPanel>();
    reihe->SetOrientation(UI::Orientation::Horizontal);
    reihe->SetSpacing(0);
    reihe->SetHorizontalAlignment(UI::HorizontalAlignment::Right);
    // Captures the row by reference, which holds because the lambda is used only inside this
    // function.
    const auto knopf = [&reihe](const char* text, Lesebereich::Aktion aktion) {
        auto b = UI::Neu<UI::Button>();
        b->SetContent(UI::Objekt::Von(std::string(text)));
        b->SetMargin(UI::Thickness{ 0, 0, 4, 0 });
        // Calling an empty std::function throws, so a button without an action gets no click
        // handler.
        if (aktion) {
            b->AddHandler<UI::RoutedEventArgs>(UI::ButtonBase::ClickEvent(),
                [aktion = std::move(aktion)](UI::UIElement&, UI::RoutedEventArgs&) { aktion(); });
        }
        reihe->FuegeHinzu(b);
    };
    knopf("↩  Antworten", std::move(antworten));
    knopf("↩↩  Allen antworten", std::move(allenAntworten));
    knopf("→  Weiterleiten", std::move(weiterleiten));
    // The null pointer becomes an empty action, so this button is shown but does nothing when
    // clicked.
    knopf("⋯", nullptr);
    return reihe;
}

// Gives the value of one hex digit in either case, or -1 for any other character. 'C' gives 'C' -
// 'A' + 10 = 12. Callers must test for the negative result before they calculate with it.
int Hexwert(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A damaged inline image is left out like one that is missing.
std::shared_ptr<const UI::Graphics::ImageSource> Bild(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    // These three exception types end in a null image, so one bad picture doesn't stop the message
    // from being shown. Any other exception passes on to the caller.
    try {
        return UI::Bildquelle::AusDaten(bytes);
    } catch (const InvalidDataException&) {
    } catch (const NotSupportedException&) {
    } catch (const ArgumentException&) {
    }
    return nullptr;
}

bool IstAsciiLeerraum(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}

// The message must not be null, as it is dereferenced at once. The three actions are moved down
// into the click handlers, which own them from then on.
std::shared_ptr<UI::FrameworkElement> Lesebereich::Baue(const std::shared_ptr<Modell::Nachricht>& nachricht,
    Aktion antworten, Aktion allenAntworten, Aktion weiterleiten)
{
    auto betreff = Text(nachricht->Betreff(), Farben::Text());
    betreff->SetValue(UI::TextElement::FontSizeProperty(), 20.0);
    betreff->SetTextWrapping(UI::TextWrapping::Wrap);
    betreff->SetMargin(UI::Thickness{ 16, 12, 16, 12 });

    auto rechts = UI::Neu<UI::StackPanel>();
    rechts->SetOrientation(UI::Orientation::Vertical);
    rechts->SetHorizontalAlignment(UI::HorizontalAlignment::Right);
    rechts->FuegeHinzu(Knopfreihe(std::move(antworten), std::move(allenAntworten), std::move(weiterleiten)));
    auto datum = Text(Modell::Datumsgruppe::LangeZeitangabe(nachricht->Datum()), Farben::Nebentext());
    datum->SetHorizontalAlignment(UI::HorizontalAlignment::Right);
    datum->SetMargin(UI::Thickness{ 0, 6, 4, 0 });
    rechts->FuegeHinzu(datum);

    auto kopf = UI::Neu<UI::DockPanel>();
    kopf->SetMargin(UI::Thickness{ 16, 0, 16, 12 });
    auto avatar = Avatar(nachricht->Absender());
    UI::DockPanel::SetDock(avatar.get(), UI::Dock::Left);
    UI::DockPanel::SetDock(rechts.get(), UI::Dock::Right);
    kopf->FuegeHinzu(avatar);
    kopf->FuegeHinzu(rechts);
    // The name column comes last and has no dock side, so it takes the width left between the
    // avatar and the buttons. Long names are cut with an ellipsis there.
    kopf->FuegeHinzu(Namensspalte(*nachricht));

    // The body has to be built before the upper part, because only reading the HTML shows whether
    // an image was refused.
    Koerper koerper = Inhalt(*nachricht);
    auto rahmen = UI::Neu<UI::Border>();
    rahmen->SetBorderBrush(Farben::Fenster());
    rahmen->SetBorderThickness(UI::Thickness{ 0, 1, 0, 0 });
    // Plain text arrives as a bare TextBlock and needs a scroll viewer around it. The flow
    // document already comes inside its own viewer, and a second one would nest two scroll areas.
    if (std::dynamic_pointer_cast<UI::TextBlock>(koerper.Element)) {
        auto rolle = UI::Neu<UI::ScrollViewer>();
        rolle->SetContent(koerper.Element);
        rahmen->SetChild(rolle);
    } else {
        rahmen->SetChild(koerper.Element);
    }

    auto oben = UI::Neu<UI::StackPanel>();
    oben->SetOrientation(UI::Orientation::Vertical);
    oben->FuegeHinzu(betreff);
    oben->FuegeHinzu(kopf);
    // The notice belongs to the upper part, outside the scrolling body, so it stays in view while
    // the reader scrolls.
    if (koerper.Abgelehnt) {
        auto hinweis = UI::Neu<UI::Border>();
        hinweis->SetBackground(Farben::Fenster());
        hinweis->SetPadding(UI::Thickness{ 16, 6, 16, 6 });
        auto text = Text(kHinweis, Farben::Text());
        text->SetTextWrapping(UI::TextWrapping::Wrap);
        hinweis->SetChild(text);
        oben->FuegeHinzu(hinweis);
    }

    auto bereich = UI::Neu<UI::DockPanel>();
    UI::DockPanel::SetDock(oben.get(), UI::Dock::Top);
    bereich->FuegeHinzu(oben);
    bereich->FuegeHinzu(rahmen);
    return bereich;
}

Lesebereich::Koerper Lesebereich::Inhalt(const Modell::Nachricht& nachricht)
{
    const std::optional<std::string>& html = nachricht.Html();
    // HTML made only of blanks counts as missing, so the reader sees the plain text instead of an
    // empty page.
    if (!html || Trimme(std::string_view(*html)).empty()) {
        auto text = Text(nachricht.Text(), Farben::Text());
        text->SetTextWrapping(UI::TextWrapping::Wrap);
        text->SetValue(UI::TextElement::FontSizeProperty(), 14.0);
        text->SetMargin(UI::Thickness{ 16, 16, 16, 16 });
        return { text, false };
    }
    // The callback sets this flag by reference while Lies runs, and it is read only afterwards.
    // One refused address is enough, since nothing sets it back to false.
    bool abgelehnt = false;
    auto dokument = UI::DokumentHtml::Lies(std::string_view(*html),
        [&nachricht, &abgelehnt](const std::string& src) { return LoeseBild(nachricht, src, abgelehnt); });
    dokument->SetValue(UI::TextElement::ForegroundProperty(), Farben::Text());
    dokument->SetValue(UI::TextElement::FontSizeProperty(), 14.0);
    dokument->SetPagePadding(UI::Thickness{ 16, 16, 16, 16 });
    auto ansicht = UI::Neu<UI::FlowDocumentScrollViewer>();
    ansicht->SetDocument(std::move(dokument));
    return { ansicht, abgelehnt };
}

// Tries the kinds of address in turn and ignores the case of their prefixes. An address of no
// known kind gives null and leaves the flag as it was, so only addresses on the net lead to the
// notice.
std::shared_ptr<const UI::Graphics::ImageSource> Lesebereich::LoeseBild(
    const Modell::Nachricht& nachricht, std::string_view adresse, bool& abgelehnt)
{
    if (BeginntOhneAsciiFall(adresse, "cid:")) {
        const Modell::Bilderkarte& bilder = nachricht.Bilder();
        // The prefix is cut off and the escapes are decoded before the lookup, so
        // "cid:logo%40mail" searches for "logo@mail".
        const auto it = bilder.find(Entschluessele(adresse.substr(4)));
        return it == bilder.end() ? nullptr : Bild(it->second);
    }
    if (BeginntOhneAsciiFall(adresse, "data:image/")) {
        // The lower-case copy serves only to find the marker. The data is cut from the original
        // address, because Base64 distinguishes upper and lower case. In
        // "data:image/png;BASE64,AAAA" the marker starts at 14 and is 8 long, so the data starts
        // at 22.
        const std::string klein = AsciiKlein(adresse);
        constexpr std::string_view kMarke = ";base64,";
        const std::size_t marke = klein.find(kMarke);
        if (marke == std::string::npos)
            return nullptr;
        const auto bytes = Base64(adresse.substr(marke + kMarke.size()));
        return bytes ? Bild(*bytes) : nullptr;
    }
    // An address starting with "//" takes its scheme from the page, so it also points to the net.
    if (BeginntOhneAsciiFall(adresse, "http:") || BeginntOhneAsciiFall(adresse, "https:") || adresse.starts_with("//"))
        abgelehnt = true;
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> Lesebereich::Base64(std::string_view text)
{
    // Blanks and line breaks inside are part of the standard decoding, as
    // long Base64 runs in HTML are often wrapped.
    std::string rein;
    rein.reserve(text.size());
    // Only the four ASCII blanks are dropped inside the text, so "AB CD" becomes "ABCD". Any other
    // stray character stays in and reaches the strict decoder.
    for (const char c : Trimme(text)) {
        if (!IstAsciiLeerraum(c))
            rein.push_back(c);
    }
    return Zerant::Base64::DekodiereStreng(rein);
}

// Works in a single pass, so decoded characters are not looked at again: "%2B" gives a plus sign,
// not a blank, and "%2541" gives "%41".
std::string Lesebereich::Entschluessele(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // The bounds test requires both digits to exist, so a "%4" at the end stays as it is.
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && Hexwert(text[i + 1]) >= 0 && Hexwert(text[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195. The loop's own step then skips the percent sign, and
            // the extra two skip the digits.
            bytes.push_back(static_cast<char>(Hexwert(text[i + 1]) * 16 + Hexwert(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    // One character can span several escapes, as "%C3%A4" does for "ä", so UTF-8 is checked only
    // once all bytes are together.
    return Utf8Repariert(bytes);
}

}
