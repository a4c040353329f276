/*
 * Asks for the details of a mail account, can look up its servers and tests the connection before
 * it accepts anything. VerbindeAsync leads to PruefeAsync, which checks the fields, looks up the
 * servers if the IMAP host is empty, and fills m_einstellung only after a passed test. If the
 * server's certificate is rejected, it is kept in m_abgelehnt and shown with its fingerprint;
 * accepting it stores the fingerprint for the matching server and repeats the test. Closing the
 * dialog cancels lookup and test through m_abbruch, and after those waits a weak pointer tells
 * whether the dialog still exists.
 */
#include "app/KontoDialog.h"

#include "app/DialogBausteine.h"
#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/net/Autoconfig.h"
#include "mailmodel/Kontodienst.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "base/Uri.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"

#include <fmt/format.h>

namespace Zerant::Mail::Client {

using namespace Zerant::UI;
using Global::Mail::Verbindungssicherheit;
using Global::Mail::ZertifikatAbgelehnt;
using Modell::KontoEinstellung;
using Modell::ServerAngabe;

namespace {

std::string Getrimmt(const std::string& text) { return std::string(Trimme(std::string_view(text))); }

// Digits only: no sign, no blank; none for anything else.
std::optional<std::int64_t> Ziffern(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // "0993" gives 993. "999999" stops at 99999, because no digit is added once the value is above
    // 65535; the range test in PruefeAsync then refuses it, and no input, however long, can
    // overflow.
    std::int64_t wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Past the largest port the value only needs to stay too large.
        if (wert <= 65535)
            wert = wert * 10 + (c - '0');
    }
    return wert;
}

// The order of the entries is a contract: SicherheitVon and SucheServerAsync take index 0 for TLS
// and 1 for STARTTLS.
std::shared_ptr<ComboBox> Sicherheitswahl(std::int32_t index)
{
    auto box = Neu<ComboBox>();
    box->Items().Add(Objekt::Von(std::string("TLS")));
    box->Items().Add(Objekt::Von(std::string("STARTTLS")));
    box->SetSelectedIndex(index);
    return box;
}

Verbindungssicherheit SicherheitVon(const ComboBox& box)
{
    // Every index but 0 gives STARTTLS, a box without a selection included. Neither choice stands
    // for an unencrypted connection.
    return box.SelectedIndex() == 0 ? Verbindungssicherheit::Tls : Verbindungssicherheit::StartTls;
}

// Text that does not parse as a URI with a host is returned unchanged, so the status line has
// something to name in any case.
std::string HostVon(const std::string& adresse)
{
    const auto uri = Uri::Versuche(adresse);
    return uri && uri->Teile().Host ? *uri->Teile().Host : adresse;
}

}

KontoDialog::KontoDialog(Datendatei datendatei)
    : m_datendatei(std::move(datendatei))
{
}

KontoDialog::~KontoDialog() = default;

// The controls are built here and not in the constructor; until then their pointers are null, and
// methods such as Status or Kennwort must not be called.
void KontoDialog::NachErzeugung()
{
    Window::NachErzeugung();
    Baue();
}

Global::Mail::IHttpClient& KontoDialog::GemeinsamerClient()
{
    // Created on first use and shared by all dialogs until the program ends, so a lookup still
    // running after its dialog has closed keeps a valid client.
    static Global::Mail::HttpClient client;
    return client;
}

void KontoDialog::Baue()
{
    SetTitle("Konto hinzufügen");
    SetWidth(560);
    SetHeight(560);

    auto gitter = Neu<Grid>();
    gitter->SetMargin(Thickness { 16, 16, 16, 16 });
    for (const GridLength breite : { GridLength::Pixel(130), GridLength::Star(1), GridLength::Pixel(70), GridLength::Pixel(100) }) {
        auto spalte = std::make_shared<ColumnDefinition>();
        spalte->SetWidth(breite);
        gitter->ColumnDefinitions().Add(spalte);
    }
    std::int32_t zeile = 0;
    // A label in column 0, the first control in column 1 spanning to the end
    // unless more follow in columns 2 and 3.
    const auto linie = [&](const std::string& beschriftung, std::vector<std::shared_ptr<UIElement>> teile) {
        auto reihe = std::make_shared<RowDefinition>();
        reihe->SetHeight(GridLength::Auto());
        gitter->RowDefinitions().Add(reihe);
        auto text = Beschriftung(beschriftung);
        Grid::SetRow(*text, zeile);
        gitter->FuegeHinzu(text);
        for (std::size_t i = 0; i < teile.size(); ++i) {
            auto& teil = static_cast<FrameworkElement&>(*teile[i]);
            teil.SetMargin(i == 0 ? Thickness { 0, 3, 0, 3 } : Thickness { 6, 3, 0, 3 });
            Grid::SetRow(teil, zeile);
            Grid::SetColumn(teil, static_cast<std::int32_t>(i + 1));
            if (teile.size() == 1)
                Grid::SetColumnSpan(teil, 3);
            gitter->FuegeHinzu(teile[i]);
        }
        ++zeile;
    };
    m_adresse = Neu<TextBox>();
    m_name = Neu<TextBox>();
    m_kennwort = Neu<PasswordBox>();
    m_benutzer = Neu<TextBox>();
    m_imapHost = Neu<TextBox>();
    m_imapPort = Neu<TextBox>();
    m_imapPort->SetText("993");
    m_imapSicherheit = Sicherheitswahl(0);
    m_smtpHost = Neu<TextBox>();
    m_smtpPort = Neu<TextBox>();
    m_smtpPort->SetText("587");
    m_smtpSicherheit = Sicherheitswahl(1);
    m_eigeneAblage = Neu<CheckBox>();
    m_eigeneAblage->SetContent(Objekt::Von(std::string("Der Server legt gesendete Mails selbst ab (z. B. Gmail)")));
    m_eigeneAblage->SetIsChecked(false);
    linie("E-Mail-Adresse", { m_adresse });
    linie("Ihr Name", { m_name });
    linie("Kennwort", { m_kennwort });
    linie("Benutzername", { m_benutzer });
    linie("Posteingang (IMAP)", { m_imapHost, m_imapPort, m_imapSicherheit });
    linie("Postausgang (SMTP)", { m_smtpHost, m_smtpPort, m_smtpSicherheit });
    linie("", { m_eigeneAblage });

    // Another host makes the accepted fingerprint void, as it was given for the old one. The check
    // box follows the list of providers known to file sent mail themselves; the user may change
    // it, but the next edit of the host sets it again.
    m_smtpHost->AddHandler(TextBoxBase::TextChangedEvent(), [this](UIElement&, RoutedEventArgs&) {
        const auto& eigene = KontoEinstellung::AnbieterMitEigenerAblage();
        m_eigeneAblage->SetIsChecked(eigene.contains(Getrimmt(m_smtpHost->Text())));
        m_smtpFingerabdruck.reset();
    });
    m_imapHost->AddHandler(TextBoxBase::TextChangedEvent(), [this](UIElement&, RoutedEventArgs&) {
        m_imapFingerabdruck.reset();
    });

    auto unten = Neu<StackPanel>();
    unten->SetMargin(Thickness { 16, 0, 16, 16 });
    auto hinweis = Hinweis("Zerant.Mail verbindet sich nur verschlüsselt (TLS) mit dem Server. „Server suchen“ fragt "
                           "beim Anbieter nach (Autoconfig).");
    unten->FuegeHinzu(hinweis);
    m_status = Hinweis("");
    m_status->SetMargin(Thickness { 0, 8, 0, 0 });
    unten->FuegeHinzu(m_status);

    auto knoepfe = Neu<StackPanel>();
    knoepfe->SetOrientation(Orientation::Horizontal);
    knoepfe->SetHorizontalAlignment(HorizontalAlignment::Right);
    knoepfe->SetMargin(Thickness { 0, 12, 0, 0 });
    // Stays hidden until Warte has a rejected certificate to offer.
    m_annehmen = Knopf("Zertifikat annehmen");
    m_annehmen->SetMargin(Thickness { 0, 0, 8, 0 });
    m_annehmen->SetVisibility(Visibility::Collapsed);
    auto suchen = Knopf("Server suchen");
    suchen->SetMargin(Thickness { 0, 0, 8, 0 });
    auto verbinden = Knopf("Verbinden");
    verbinden->SetWidth(100);
    verbinden->SetMargin(Thickness { 0, 0, 8, 0 });
    verbinden->SetIsDefault(true);
    auto abbrechen = Knopf("Abbrechen");
    abbrechen->SetWidth(100);
    abbrechen->SetIsCancel(true);
    for (const auto& k : { m_annehmen, suchen, verbinden, abbrechen })
        knoepfe->FuegeHinzu(k);
    unten->FuegeHinzu(knoepfe);

    BeiKlick(*suchen, [this]() -> asio::awaitable<void> { co_await SucheServerAsync(); });
    BeiKlick(*verbinden, [this]() { return VerbindeAsync(false); });
    BeiKlick(*m_annehmen, [this]() { return VerbindeAsync(true); });
    BeiKlick(*abbrechen, [this]() -> asio::awaitable<void> {
        // A dialog result can be set only while the dialog runs modally; shown as an ordinary
        // window it is simply closed.
        if (IstOffenerDialog())
            SetDialogResult(false);
        else
            Close();
        co_return;
    });

    auto ganz = Neu<StackPanel>();
    ganz->FuegeHinzu(gitter);
    ganz->FuegeHinzu(unten);
    SetContent(Objekt(std::static_pointer_cast<UIElement>(ganz)));
}

std::string KontoDialog::Status() const { return m_status->Text(); }

void KontoDialog::SetzeStatus(const std::string& text) { m_status->SetText(text); }

std::string KontoDialog::Kennwort() const
{
    // Held in a variable so that the text behind Ansicht() still exists while it is copied into
    // the result.
    const auto utf8 = m_kennwort->Password().Utf8();
    return std::string(utf8.Ansicht());
}

void KontoDialog::OnClosing(CancelEventArgs& e)
{
    Window::OnClosing(e);
    // The base class goes first because its handlers may veto the closing. A stop request cannot
    // be taken back, so one sent for a dialog that stays open would cancel every later lookup and
    // test.
    if (!e.Cancel)
        m_abbruch.request_stop();
}

asio::awaitable<void> KontoDialog::VerbindeAsync(bool erstAnnehmen)
{
    // Checked here as well as in PruefeAsync, so that a click during a test cannot accept a
    // certificate halfway through it.
    if (m_prueft)
        co_return;
    // Comes before the test, which copies the stored fingerprints into the settings it tries.
    if (erstAnnehmen)
        NimmZertifikatAn();
    try {
        const bool bestanden = co_await PruefeAsync();
        // A failed test leaves the dialog open with its status text, ready for a correction and
        // another attempt.
        if (bestanden && IstOffenerDialog())
            SetDialogResult(true);
    } catch (const OperationCanceledException&) {
        // The dialog closed during the test.
    }
}

// Fills the server fields from the address. True means that the fields were filled, even if the
// servers are only guessed; false means that no usable address was given or the dialog is gone.
// Without a client of the caller's own the shared one is used.
asio::awaitable<bool> KontoDialog::SucheServerAsync(Global::Mail::IHttpClient* http)
{
    const std::string adresse = Getrimmt(m_adresse->Text());
    if (adresse.find('@') == std::string::npos) {
        SetzeStatus("Bitte zuerst die E-Mail-Adresse eingeben.");
        co_return false;
    }
    SetzeStatus("Suche die Server …");
    Global::Mail::IHttpClient& client = http ? *http : GemeinsamerClient();
    const std::weak_ptr<ZerantObject> selbst = weak_from_this();
    Global::Mail::KontoVorschlag vorschlag;
    try {
        vorschlag = co_await Global::Mail::Autoconfig::SucheAsync(adresse, client, std::string(), m_abbruch.get_token());
    } catch (const ArgumentException& e) {
        // "max@" has an at sign but no domain.
        SetzeStatus(e.Message());
        co_return false;
    }
    // The dialog may have been destroyed during the wait, so this comes before the first access to
    // a control.
    if (selbst.expired())
        co_return false;
    m_imapHost->SetText(vorschlag.Imap.Host);
    m_imapPort->SetText(std::to_string(vorschlag.Imap.Port));
    m_imapSicherheit->SetSelectedIndex(vorschlag.Imap.Sicherheit == Verbindungssicherheit::Tls ? 0 : 1);
    m_smtpHost->SetText(vorschlag.Smtp.Host);
    m_smtpPort->SetText(std::to_string(vorschlag.Smtp.Port));
    m_smtpSicherheit->SetSelectedIndex(vorschlag.Smtp.Sicherheit == Verbindungssicherheit::Tls ? 0 : 1);
    // A user name already typed in is kept; the host, port and security fields are overwritten in
    // any case.
    if (m_benutzer->Text().empty())
        m_benutzer->SetText(vorschlag.Benutzer);
    // "Vermutung" is the mark for guessed servers; any other source is treated as an address of
    // which only the host is shown.
    if (vorschlag.Quelle == "Vermutung")
        SetzeStatus("Keine Angaben beim Anbieter gefunden; die Server sind geraten. Bitte prüfen.");
    else
        SetzeStatus("Server gefunden (" + HostVon(vorschlag.Quelle) + ").");
    co_return true;
}

asio::awaitable<bool> KontoDialog::PruefeAsync()
{
    // A second start while one runs would test twice and close twice.
    if (m_prueft)
        co_return false;
    m_prueft = true;
    // Clears the flag on each early return and on an exception too; otherwise the dialog would
    // refuse every further attempt.
    const AmEnde ende([this] { m_prueft = false; });

    const std::string adresse = Getrimmt(m_adresse->Text());
    const std::string kennwort = Kennwort();
    // The address has been trimmed but the password has not, since blanks may belong to it.
    if (adresse.find('@') == std::string::npos || kennwort.empty()) {
        SetzeStatus("Bitte Adresse und Kennwort eingeben.");
        co_return false;
    }
    // Not inside a condition: g++ 12 fails on a co_await in a short-circuit operand.
    if (Getrimmt(m_imapHost->Text()).empty()) {
        // Writes its finds into the same fields that are read below. It also returns false if the
        // dialog has gone, and then no field may be touched any more.
        const bool gefunden = co_await SucheServerAsync();
        if (!gefunden)
            co_return false;
    }
    const auto imapPort = Ziffern(m_imapPort->Text());
    const auto smtpPort = Ziffern(m_smtpPort->Text());
    if (!imapPort || !smtpPort) {
        SetzeStatus("Die Ports müssen Zahlen sein.");
        co_return false;
    }
    // The limits make the later casts to 32 bits lossless: 1 and 65535 pass, 0 and 65536 do not.
    if (*imapPort < 1 || *imapPort > 65535 || *smtpPort < 1 || *smtpPort > 65535) {
        SetzeStatus("Die Ports müssen zwischen 1 und 65535 liegen.");
        co_return false;
    }
    KontoEinstellung e;
    e.Adresse = adresse;
    e.Name = Getrimmt(m_name->Text());
    const std::string benutzer = Getrimmt(m_benutzer->Text());
    // Left empty, the user name is the whole address.
    e.Benutzer = benutzer.empty() ? adresse : benutzer;
    e.Imap.Host = Getrimmt(m_imapHost->Text());
    e.Imap.Port = static_cast<std::int32_t>(*imapPort);
    e.Imap.Sicherheit = SicherheitVon(*m_imapSicherheit);
    e.Imap.Fingerabdruck = m_imapFingerabdruck;
    e.Smtp.Host = Getrimmt(m_smtpHost->Text());
    e.Smtp.Port = static_cast<std::int32_t>(*smtpPort);
    e.Smtp.Sicherheit = SicherheitVon(*m_smtpSicherheit);
    e.Smtp.Fingerabdruck = m_smtpFingerabdruck;
    e.Pst = m_datendatei(adresse);
    e.ServerLegtGesendetesAb = m_eigeneAblage->IsChecked() == true;

    SetzeStatus("Verbinde …");
    // Withdraws the offer of an earlier test, so the button cannot accept a certificate that this
    // attempt has not seen.
    Warte(std::nullopt);
    const std::weak_ptr<ZerantObject> selbst = weak_from_this();
    // The handlers only store what happened. The one test for a vanished dialog after them then
    // covers success and failure alike, before any control is touched. A cancellation is not
    // caught here and goes up to VerbindeAsync.
    std::optional<ZertifikatAbgelehnt> abgelehnt;
    std::optional<std::string> fehler;
    try {
        co_await Modell::Kontodienst::PruefeAsync(e, kennwort, m_abbruch.get_token());
    } catch (const ZertifikatAbgelehnt& z) {
        abgelehnt = z;
    } catch (const Global::Mail::MailException& m) {
        fehler = m.Message();
    } catch (const IOException& io) {
        fehler = io.Message();
    }
    if (selbst.expired())
        co_return false;
    if (abgelehnt) {
        // The expiry is shown in the user's local time, with leading zeros, so day 5 of month 3
        // appears as 05.03. and the year.
        const DateTime bis = abgelehnt->GueltigBis().ToLocalTime();
        SetzeStatus(abgelehnt->Message() + " Ausgestellt für „" + abgelehnt->Inhaber() + "“ von „"
            + abgelehnt->Aussteller() + "“, gültig bis "
            + fmt::format("{:02}.{:02}.{:04}", bis.Day(), bis.Month(), bis.Year()) + ". SHA-256: "
            + Lesbar(abgelehnt->Fingerabdruck())
            + ". Nur annehmen, wenn es Ihr eigener Server ist und der Fingerabdruck mit dem auf dem Server "
              "übereinstimmt.");
        // Comes after the text is built, because it moves the certificate data out of abgelehnt.
        Warte(std::move(abgelehnt));
        co_return false;
    }
    if (fehler) {
        SetzeStatus("Das ging nicht: " + *fehler);
        co_return false;
    }
    // Set nowhere before this point, so settings found here have passed a connection test.
    m_einstellung = std::move(e);
    SetzeStatus("Verbunden.");
    co_return true;
}

// Stores the fingerprint of the rejected certificate for the server that presented it, told by
// host and port. Host names are compared without regard to ASCII case, as in DNS.
void KontoDialog::NimmZertifikatAn()
{
    if (!m_abgelehnt)
        return;
    const ZertifikatAbgelehnt& z = *m_abgelehnt;
    const auto passt = [&z](const TextBox& host, const TextBox& port) {
        return GleichOhneAsciiFall(z.Host(), Getrimmt(host.Text())) && std::to_string(z.Port()) == Getrimmt(port.Text());
    };
    // The fields may have changed since the test: a decision that fits
    // neither server any more is dropped, not pinned on a guess.
    if (passt(*m_smtpHost, *m_smtpPort))
        m_smtpFingerabdruck = z.Fingerabdruck();
    else if (passt(*m_imapHost, *m_imapPort))
        m_imapFingerabdruck = z.Fingerabdruck();
    // Host name and outcome are taken before Warte empties m_abgelehnt, because z refers to its
    // contents and would dangle afterwards.
    const std::string host = z.Host();
    const bool angenommen = passt(*m_smtpHost, *m_smtpPort) || passt(*m_imapHost, *m_imapPort);
    Warte(std::nullopt);
    SetzeStatus(angenommen ? "Zertifikat von " + host + " angenommen."
                           : "Das Zertifikat von " + host + " gehört zu keinem der eingetragenen Server mehr.");
}

// Data and button change together here, so the button is visible exactly while there is a
// certificate to accept.
void KontoDialog::Warte(std::optional<ZertifikatAbgelehnt> abgelehnt)
{
    m_abgelehnt = std::move(abgelehnt);
    m_annehmen->SetVisibility(m_abgelehnt ? Visibility::Visible : Visibility::Collapsed);
}

// Puts a colon between pairs of characters and turns them to capitals, so "a1b2c3" becomes
// "A1:B2:C3". With an odd length the last group has one character, and an empty text stays empty.
std::string KontoDialog::Lesbar(const std::string& fingerabdruck)
{
    std::string text;
    for (std::size_t i = 0; i < fingerabdruck.size(); i += 2) {
        if (i)
            text += ':';
        text += AsciiGross(fingerabdruck.substr(i, 2));
    }
    return text;
}

}
