#pragma once
// Writes one outgoing mail of one account: recipients, subject and a rich
// body. It files the mail as a draft, puts it into the outbox for the next
// send/receive, or discards it, and asks before closing with unsaved changes.

#include <functional>
#include <memory>
#include <string>

#include "base/DateTime.h"
#include "base/Ereignis.h"
#include "mailmodel/Entwurf.h"
#include "ui/controls/basic/Window.h"

#include <asio/awaitable.hpp>

namespace Zerant::UI {
class FlowDocument;
class RichTextBox;
class TextBlock;
class TextBox;
}

namespace Zerant::Mail::Modell {
class Konto;
}

namespace Zerant::Mail::Client {

class VerfassenFenster : public UI::Window {
    ZERANT_TYP(VerfassenFenster, UI::Window)

public:
    // The current local date and time.
    using Uhr = std::function<DateTime()>;

    VerfassenFenster(std::shared_ptr<Modell::Konto> konto, Modell::Entwurf entwurf, Uhr uhr);
    ~VerfassenFenster() override;

    void Uebernimm();
    bool Speichere();
    asio::awaitable<bool> SendeAsync();
    void Verwirf();
    // Runs one filing action; true when it succeeded and Abgelegt was raised.
    bool Lege(const std::function<void(Modell::Konto&)>& aktion);

    std::string Titel() const;
    static std::shared_ptr<UI::FlowDocument> Dokument(const std::string& text);
    static std::string TextAus(const UI::FlowDocument& dokument);

    // Raised after each successful filing.
    Ereignis<VerfassenFenster&>& Abgelegt() noexcept { return m_abgelegt; }

    const Modell::Entwurf& Entwurf() const noexcept { return m_entwurf; }
    const std::shared_ptr<Modell::Konto>& Konto() const noexcept { return m_konto; }
    UI::TextBox& An() const { return *m_an; }
    UI::TextBox& Cc() const { return *m_cc; }
    UI::TextBox& Betreff() const { return *m_betreff; }
    UI::RichTextBox& Inhalt() const { return *m_inhalt; }
    std::string Status() const;
    bool SchliessenBestaetigt() const noexcept { return m_bestaetigt; }

protected:
    void NachErzeugung() override;

private:
    void Baue();
    void Schliessend(UI::CancelEventArgs& e);
    asio::awaitable<void> FrageVorDemSchliessenAsync();
    void Schliesse();

    std::shared_ptr<Modell::Konto> m_konto;
    Modell::Entwurf m_entwurf;
    Uhr m_uhr;
    std::shared_ptr<UI::TextBlock> m_status;
    std::shared_ptr<UI::TextBox> m_an;
    std::shared_ptr<UI::TextBox> m_cc;
    std::shared_ptr<UI::TextBox> m_betreff;
    std::shared_ptr<UI::RichTextBox> m_inhalt;
    Ereignis<VerfassenFenster&> m_abgelegt;
    bool m_bestaetigt = false;
    bool m_fragt = false;
};

}
