/*
 * Builds a compose window around a draft and carries what is typed into the account. Baue fills
 * the controls from m_entwurf and records that state as the baseline; Uebernimm later copies the
 * controls back, and saving, sending and closing each call it before they look at the draft.
 * Changes to the account run through Lege, which turns the expected failures into status text.
 * Sending and discarding set m_bestaetigt and then close, while any other close of a changed mail
 * is held back by Schliessend until the question is answered.
 */
#include "app/VerfassenFenster.h"

#include "app/DialogBausteine.h"
#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"

#include <fmt/format.h>

namespace Zerant::Mail::Client {

using namespace Zerant::UI;

namespace {

constexpr const char* kTitel = "Zerant.Mail";

// Resumes the search behind the inserted text, so inserted text is not matched again: "a\r\nb"
// matches at 1, becomes "a\nb" and the search goes on at 2. The searched text must not be empty.
std::string Ersetzt(std::string text, std::string_view alt, std::string_view neu)
{
    for (auto pos = text.find(alt); pos != std::string::npos; pos = text.find(alt, pos + neu.size()))
        text.replace(pos, alt.size(), neu);
    return text;
}

}

VerfassenFenster::VerfassenFenster(std::shared_ptr<Modell::Konto> konto, Modell::Entwurf entwurf, Uhr uhr)
    : m_konto(std::move(konto))
    , m_entwurf(std::move(entwurf))
    , m_uhr(std::move(uhr))
{
}

VerfassenFenster::~VerfassenFenster() = default;

// The accessors and Status() dereference controls that are null until Baue has run here.
void VerfassenFenster::NachErzeugung()
{
    Window::NachErzeugung();
    Baue();
}

void VerfassenFenster::Baue()
{
    SetWidth(900);
    SetHeight(700);
    m_an = Neu<TextBox>();
    m_an->SetText(m_entwurf.An);
    m_cc = Neu<TextBox>();
    m_cc->SetText(m_entwurf.Cc);
    m_betreff = Neu<TextBox>();
    m_betreff->SetText(m_entwurf.Betreff);
    m_inhalt = Neu<RichTextBox>();
    auto dokument = Dokument(m_entwurf.Text);
    // Read back from the document, so that the baseline has the same form as the text Uebernimm
    // takes later.
    m_entwurf.Text = TextAus(*dokument);
    m_inhalt->SetDocument(dokument);
    // The HTML as the body writes it, so that an untouched mail counts as unchanged.
    m_entwurf.Html = DokumentHtml::Schreibe(dokument.get());
    // Has to follow the assignments to Text and Html, or the baseline would hold the raw text.
    m_entwurf.AlsUnveraendertMerken();

    // Attached after the first SetText, hence the explicit SetTitle below for the starting title.
    m_betreff->AddHandler(TextBoxBase::TextChangedEvent(), [this](UIElement&, RoutedEventArgs&) { SetTitle(Titel()); });
    SetTitle(Titel());

    auto dock = Neu<DockPanel>();
    dock->SetBackground(Vollfarbe(0xFFFFFFFF));
    auto oben = Neu<StackPanel>();
    DockPanel::SetDock(oben.get(), Dock::Top);

    auto leiste = Neu<StackPanel>();
    leiste->SetOrientation(Orientation::Horizontal);
    leiste->SetMargin(Thickness { 8, 8, 8, 8 });
    auto speichern = Knopf("💾  Speichern");
    speichern->SetMargin(Thickness { 0, 0, 4, 0 });
    auto verwerfen = Knopf("🗑  Verwerfen");
    m_status = Beschriftung("");
    m_status->SetValue(TextElement::ForegroundProperty(), Vollfarbe(0xFF616161));
    m_status->SetMargin(Thickness { 8, 0, 0, 0 });
    leiste->FuegeHinzu(speichern);
    leiste->FuegeHinzu(verwerfen);
    leiste->FuegeHinzu(m_status);
    oben->FuegeHinzu(leiste);

    auto gitter = Neu<Grid>();
    gitter->SetMargin(Thickness { 8, 0, 8, 8 });
    // Column 0 fits the send button, column 1 holds the labels, column 2 gives the fields the
    // rest.
    for (const GridLength breite : { GridLength::Auto(), GridLength::Pixel(70), GridLength::Star(1) }) {
        auto spalte = std::make_shared<ColumnDefinition>();
        spalte->SetWidth(breite);
        gitter->ColumnDefinitions().Add(spalte);
    }
    for (int i = 0; i < 3; ++i) {
        auto reihe = std::make_shared<RowDefinition>();
        reihe->SetHeight(GridLength::Auto());
        gitter->RowDefinitions().Add(reihe);
    }
    auto senden = Knopf("➤\nSenden");
    senden->SetWidth(72);
    senden->SetMargin(Thickness { 0, 0, 8, 0 });
    senden->SetVerticalAlignment(VerticalAlignment::Stretch);
    Grid::SetRowSpan(*senden, 2);
    gitter->FuegeHinzu(senden);
    const std::pair<const char*, std::shared_ptr<TextBox>> zeilen[] = { { "An", m_an }, { "Cc", m_cc },
        { "Betreff", m_betreff } };
    for (std::int32_t i = 0; i < 3; ++i) {
        auto beschriftung = Beschriftung(zeilen[i].first);
        beschriftung->SetMargin(Thickness { 0, 0, 8, 0 });
        Grid::SetRow(*beschriftung, i);
        Grid::SetColumn(*beschriftung, 1);
        gitter->FuegeHinzu(beschriftung);
        auto& feld = *zeilen[i].second;
        feld.SetMargin(Thickness { 0, 2, 0, 2 });
        Grid::SetRow(feld, i);
        Grid::SetColumn(feld, 2);
        gitter->FuegeHinzu(zeilen[i].second);
    }
    oben->FuegeHinzu(gitter);
    dock->FuegeHinzu(oben);

    auto rahmen = Neu<Border>();
    rahmen->SetBorderBrush(Vollfarbe(0xFFF0F0F0));
    rahmen->SetBorderThickness(Thickness { 0, 1, 0, 0 });
    m_inhalt->SetBorderThickness(Thickness { 0, 0, 0, 0 });
    m_inhalt->SetPadding(Thickness { 12, 12, 12, 12 });
    rahmen->SetChild(m_inhalt);
    dock->FuegeHinzu(rahmen);
    SetContent(Objekt(std::static_pointer_cast<UIElement>(dock)));

    BeiKlick(*speichern, [this]() -> asio::awaitable<void> {
        Speichere();
        co_return;
    });
    BeiKlick(*verwerfen, [this]() -> asio::awaitable<void> {
        Verwirf();
        co_return;
    });
    BeiKlick(*senden, [this]() -> asio::awaitable<void> { co_await SendeAsync(); });
    Closing().Add([this](Window&, CancelEventArgs& e) { Schliessend(e); });
}

std::string VerfassenFenster::Status() const { return m_status->Text(); }

// Reads the box and not the draft, so the title follows the typing. An empty subject gives
// "Unbenannt – Nachricht".
std::string VerfassenFenster::Titel() const
{
    const std::string betreff = m_betreff->Text();
    return (betreff.empty() ? std::string("Unbenannt") : betreff) + " – Nachricht";
}

// Makes one paragraph per line, so n line breaks give n + 1 paragraphs and empty text gives one
// empty paragraph. For "a\n\nb" the loop cuts "a" at 0, "" at 2 and "b" at 3.
std::shared_ptr<FlowDocument> VerfassenFenster::Dokument(const std::string& text)
{
    auto dokument = Neu<FlowDocument>();
    const std::string einheitlich = Ersetzt(text, "\r\n", "\n");
    std::size_t anfang = 0;
    for (;;) {
        const std::size_t ende = einheitlich.find('\n', anfang);
        const std::string stueck = einheitlich.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
        auto absatz = Neu<Paragraph>();
        absatz->SetMargin(Thickness { 0, 0, 0, 0 });
        if (!stueck.empty()) {
            auto lauf = Neu<Run>();
            lauf->SetText(stueck);
            absatz->Inlines().Add(lauf);
        }
        dokument->Blocks().Add(absatz);
        if (ende == std::string::npos)
            break;
        // After a final line break this equals the text's length, where substr still yields "" and
        // adds the closing empty paragraph.
        anfang = ende + 1;
    }
    return dokument;
}

// Drops a single line break at the end, so blank lines typed there survive: "a\n\n" becomes "a\n".
std::string VerfassenFenster::TextAus(const FlowDocument& dokument)
{
    std::string text = Ersetzt(dokument.Text(), "\r\n", "\n");
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void VerfassenFenster::Uebernimm()
{
    m_entwurf.An = m_an->Text();
    m_entwurf.Cc = m_cc->Text();
    m_entwurf.Betreff = m_betreff->Text();
    const std::shared_ptr<FlowDocument> dokument = m_inhalt->Document();
    m_entwurf.Text = dokument ? TextAus(*dokument) : std::string();
    m_entwurf.Html = dokument ? std::optional<std::string>(DokumentHtml::Schreibe(dokument.get())) : std::nullopt;
}

// The four exception types caught here become status text and false, which leaves the window open
// for another try when saving or sending; other exceptions pass through to the caller.
bool VerfassenFenster::Lege(const std::function<void(Modell::Konto&)>& aktion)
{
    try {
        aktion(*m_konto);
    } catch (const InvalidOperationException& e) {
        m_status->SetText(e.Message());
        return false;
    } catch (const IOException& e) {
        m_status->SetText(e.Message());
        return false;
    } catch (const InvalidDataException& e) {
        m_status->SetText(e.Message());
        return false;
    } catch (const UnauthorizedAccessException& e) {
        m_status->SetText(e.Message());
        return false;
    }
    // Outside the try block, so an exception from a subscriber is not shown as a failed filing.
    m_abgelegt.Raise(*this);
    return true;
}

bool VerfassenFenster::Speichere()
{
    Uebernimm();
    // Read once, so the time given to the account and the time in the status agree.
    const DateTime jetzt = m_uhr();
    if (!Lege([this, jetzt](Modell::Konto& konto) { konto.SpeichereEntwurf(m_entwurf, jetzt); }))
        return false;
    m_status->SetText(fmt::format("Gespeichert um {:02}:{:02}.", jetzt.Hour(), jetzt.Minute()));
    return true;
}

asio::awaitable<bool> VerfassenFenster::SendeAsync()
{
    Uebernimm();
    if (Modell::Entwurf::Adressen(m_entwurf.An).empty() && Modell::Entwurf::Adressen(m_entwurf.Cc).empty()) {
        const std::string text = "Im Feld „An“ oder „Cc“ muss mindestens ein Empfänger stehen.";
        m_status->SetText(text);
        // A window that is not shown reports through the status text alone.
        if (IstGezeigt()) {
            const auto selbst = std::static_pointer_cast<Window>(shared_from_this());
            co_await MessageBox::ZeigeAsync(selbst, text, std::string(kTitel), MessageBoxButton::OK,
                MessageBoxImage::None, MessageBoxResult::None);
        }
        co_return false;
    }
    const DateTime jetzt = m_uhr();
    if (!Lege([this, jetzt](Modell::Konto& konto) { konto.Sende(m_entwurf, jetzt); }))
        co_return false;
    // Set before closing, because Schliessend would otherwise hold back a draft that still counts
    // as changed.
    m_bestaetigt = true;
    Schliesse();
    co_return true;
}

void VerfassenFenster::Verwirf()
{
    const std::shared_ptr<Modell::Nachricht> kopie = m_entwurf.Gespeichert;
    // A mail that was never filed, or whose copy is in no folder any more, needs no deletion and
    // just closes. Going through Lege also raises Abgelegt.
    if (kopie && m_konto->OrdnerVon(kopie))
        Lege([&kopie](Modell::Konto& konto) { konto.Loesche(kopie); });
    m_bestaetigt = true;
    Schliesse();
}

void VerfassenFenster::Schliesse()
{
    if (IstGezeigt())
        Close();
}

void VerfassenFenster::Schliessend(CancelEventArgs& e)
{
    // Brings the latest typing into the draft before Geaendert compares it.
    Uebernimm();
    if (m_bestaetigt || !m_entwurf.Geaendert() || !IstGezeigt())
        return;
    // The answer comes later, so this close is refused now; FrageVorDemSchliessenAsync closes
    // again once m_bestaetigt is set.
    e.Cancel = true;
    // A second close while the question is open asks nothing more.
    if (m_fragt)
        return;
    StarteAufUi(FrageVorDemSchliessenAsync());
}

asio::awaitable<void> VerfassenFenster::FrageVorDemSchliessenAsync()
{
    m_fragt = true;
    // Clears m_fragt on the early returns too, so that a later close can ask again.
    const AmEnde ende([this] { m_fragt = false; });
    const auto selbst = std::static_pointer_cast<Window>(shared_from_this());
    const MessageBoxResult antwort = co_await MessageBox::ZeigeAsync(selbst,
        std::string("Möchten Sie die Änderungen speichern?"), std::string(kTitel), MessageBoxButton::YesNoCancel,
        MessageBoxImage::None, MessageBoxResult::None);
    if (antwort == MessageBoxResult::Cancel || antwort == MessageBoxResult::None)
        co_return;
    // A failed save keeps the window open with the reason in the status; No skips the save and
    // closes.
    if (antwort == MessageBoxResult::Yes && !Speichere())
        co_return;
    m_bestaetigt = true;
    Schliesse();
}

}
