#pragma once
// Adds an IMAP/SMTP account: address and password, the servers found by the
// provider's autoconfiguration documents or guessed, a login test at both
// servers, and the decision on a server certificate that failed validation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "mail/net/HttpClient.h"
#include "mail/net/MailException.h"
#include "mailmodel/KontoEinstellung.h"
#include "ui/controls/basic/Window.h"

#include <asio/awaitable.hpp>

namespace Zerant::UI {
class Button;
class CheckBox;
class ComboBox;
class PasswordBox;
class TextBlock;
class TextBox;
}

namespace Zerant::Mail::Client {

class KontoDialog : public UI::Window {
    ZERANT_TYP(KontoDialog, UI::Window)

public:
    // The address of an account to the path of its data file.
    using Datendatei = std::function<std::string(const std::string&)>;

    explicit KontoDialog(Datendatei datendatei);
    ~KontoDialog() override;

    // Fills the server fields; false only when the address lacks an at sign.
    asio::awaitable<bool> SucheServerAsync(Global::Mail::IHttpClient* http = nullptr);
    // Validates, builds the settings and tests the login; true when it passed.
    // A test already under way makes a second call return false at once.
    asio::awaitable<bool> PruefeAsync();
    // Accepts the pending certificate for the server whose host and port it names.
    void NimmZertifikatAn();
    void Warte(std::optional<Global::Mail::ZertifikatAbgelehnt> abgelehnt);
    static std::string Lesbar(const std::string& fingerabdruck);

    const std::optional<Modell::KontoEinstellung>& Einstellung() const noexcept { return m_einstellung; }
    std::string Kennwort() const;
    bool Prueft() const noexcept { return m_prueft; }

    // The controls, for the window's flow and for tests.
    UI::TextBox& Adresse() const { return *m_adresse; }
    UI::TextBox& Anzeigename() const { return *m_name; }
    UI::PasswordBox& KennwortFeld() const { return *m_kennwort; }
    UI::TextBox& Benutzer() const { return *m_benutzer; }
    UI::TextBox& ImapHost() const { return *m_imapHost; }
    UI::TextBox& ImapPort() const { return *m_imapPort; }
    UI::ComboBox& ImapSicherheit() const { return *m_imapSicherheit; }
    UI::TextBox& SmtpHost() const { return *m_smtpHost; }
    UI::TextBox& SmtpPort() const { return *m_smtpPort; }
    UI::ComboBox& SmtpSicherheit() const { return *m_smtpSicherheit; }
    UI::CheckBox& EigeneAblage() const { return *m_eigeneAblage; }
    UI::Button& Annehmen() const { return *m_annehmen; }
    std::string Status() const;
    const std::optional<std::string>& ImapFingerabdruck() const noexcept { return m_imapFingerabdruck; }
    const std::optional<std::string>& SmtpFingerabdruck() const noexcept { return m_smtpFingerabdruck; }

    // One client for the autoconfiguration requests of every dialog.
    static Global::Mail::IHttpClient& GemeinsamerClient();

protected:
    void NachErzeugung() override;
    void OnClosing(UI::CancelEventArgs& e) override;

private:
    void Baue();
    void SetzeStatus(const std::string& text);
    asio::awaitable<void> VerbindeAsync(bool erstAnnehmen);

    Datendatei m_datendatei;
    std::shared_ptr<UI::TextBox> m_adresse;
    std::shared_ptr<UI::TextBox> m_name;
    std::shared_ptr<UI::PasswordBox> m_kennwort;
    std::shared_ptr<UI::TextBox> m_benutzer;
    std::shared_ptr<UI::TextBox> m_imapHost;
    std::shared_ptr<UI::TextBox> m_imapPort;
    std::shared_ptr<UI::ComboBox> m_imapSicherheit;
    std::shared_ptr<UI::TextBox> m_smtpHost;
    std::shared_ptr<UI::TextBox> m_smtpPort;
    std::shared_ptr<UI::ComboBox> m_smtpSicherheit;
    std::shared_ptr<UI::CheckBox> m_eigeneAblage;
    std::shared_ptr<UI::TextBlock> m_status;
    std::shared_ptr<UI::Button> m_annehmen;
    std::optional<Global::Mail::ZertifikatAbgelehnt> m_abgelehnt;
    std::optional<std::string> m_imapFingerabdruck;
    std::optional<std::string> m_smtpFingerabdruck;
    std::optional<Modell::KontoEinstellung> m_einstellung;
    // The test's cancellation: closing the dialog ends a test under way.
    std::stop_source m_abbruch;
    bool m_prueft = false;
};

}
