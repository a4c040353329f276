#pragma once
// The auto-archive rule of a data file (on or off, interval, age, and a run
// at once) and the rule of one folder (like the file, own age, or never).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mailmodel/AutoArchivSpeicher.h"
#include "ui/controls/basic/Window.h"

namespace Zerant::UI {
class CheckBox;
class RadioButton;
class TextBox;
}

namespace Zerant::Mail::Client {

// The trimmed text as a whole number above 0 (optional sign, no group
// separators, within 32 bits); none otherwise.
std::optional<std::int32_t> PositiveZahl(const std::string& text);

class AutoArchivDialog : public UI::Window {
    ZERANT_TYP(AutoArchivDialog, UI::Window)

public:
    AutoArchivDialog(std::string kontoname, Modell::AutoArchivEinstellung einstellung, std::string archivpfad);
    ~AutoArchivDialog() override;

    Modell::AutoArchivEinstellung Einstellung() const;
    // "Jetzt archivieren" closed the dialog.
    bool JetztArchivieren() const noexcept { return m_jetzt; }

    UI::CheckBox& Aktiv() const { return *m_aktiv; }
    UI::TextBox& Tage() const { return *m_tage; }
    UI::TextBox& Monate() const { return *m_monate; }
    void Schliesse(bool ergebnis, bool jetzt);

protected:
    void NachErzeugung() override;

private:
    std::string m_kontoname;
    Modell::AutoArchivEinstellung m_einstellung;
    std::string m_archivpfad;
    std::shared_ptr<UI::CheckBox> m_aktiv;
    std::shared_ptr<UI::TextBox> m_tage;
    std::shared_ptr<UI::TextBox> m_monate;
    bool m_jetzt = false;
};

class AutoArchivOrdnerDialog : public UI::Window {
    ZERANT_TYP(AutoArchivOrdnerDialog, UI::Window)

public:
    AutoArchivOrdnerDialog(std::string ordnername, Modell::AutoArchivOrdner regel, std::int32_t dateiMonate);
    ~AutoArchivOrdnerDialog() override;

    Modell::AutoArchivOrdner Einstellung() const;

    UI::RadioButton& WieDatei() const { return *m_wieDatei; }
    UI::RadioButton& Eigene() const { return *m_eigene; }
    UI::RadioButton& Nie() const { return *m_nie; }
    UI::TextBox& Monate() const { return *m_monate; }
    void Schliesse(bool ergebnis);

protected:
    void NachErzeugung() override;

private:
    std::string m_ordnername;
    Modell::AutoArchivOrdner m_regel;
    std::int32_t m_dateiMonate;
    std::shared_ptr<UI::RadioButton> m_wieDatei;
    std::shared_ptr<UI::RadioButton> m_eigene;
    std::shared_ptr<UI::RadioButton> m_nie;
    std::shared_ptr<UI::TextBox> m_monate;
};

}
