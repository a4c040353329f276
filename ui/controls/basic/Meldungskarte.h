#pragma once
// The card of a message window: caption, text, symbol and the result
// buttons, fixed when it is made. Its look is the theme's message-card
// template, which shows them, makes one button per result and raises
// Gewaehlt with a button's result when it is clicked.

#include "base/Ereignis.h"
#include "ui/controls/basic/Dialogkarte.h"
#include "ui/controls/basic/MessageBox.h"

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class Button;

class Meldungskarte : public Dialogkarte {
    ZERANT_TYP(Meldungskarte, Dialogkarte)

    Meldungskarte(std::string titel, std::string text, MessageBoxImage symbol, std::vector<MessageBoxResult> ergebnisse,
        MessageBoxResult standardergebnis, MessageBoxResult abbruchergebnis);
    ~Meldungskarte() override;

    const std::string& Titel() const noexcept { return m_titel; }
    const std::string& Text() const noexcept { return m_text; }
    MessageBoxImage Symbol() const noexcept { return m_symbol; }
    const std::vector<MessageBoxResult>& Ergebnisse() const noexcept { return m_ergebnisse; }
    MessageBoxResult Standardergebnis() const noexcept { return m_standardergebnis; }
    MessageBoxResult Abbruchergebnis() const noexcept { return m_abbruchergebnis; }

    // The default button the template made, or none.
    const std::shared_ptr<Button>& Standardknopf() const noexcept { return m_standardknopf; }
    void SetStandardknopf(std::shared_ptr<Button> knopf) { m_standardknopf = std::move(knopf); }

    // Raised by the template with the result of the clicked button.
    Ereignis<MessageBoxResult>& Gewaehlt() noexcept { return m_gewaehlt; }

    // The caption of a result's button.
    static std::string Beschriftung(MessageBoxResult ergebnis);
    // Ergebnisse in the order the buttons are shown: reversed when the
    // theme puts the confirming button last.
    std::vector<MessageBoxResult> SichtbareFolge() const;

private:
    struct Registrierung;
    static const Registrierung& R();

    std::string m_titel;
    std::string m_text;
    MessageBoxImage m_symbol;
    std::vector<MessageBoxResult> m_ergebnisse;
    MessageBoxResult m_standardergebnis;
    MessageBoxResult m_abbruchergebnis;
    std::shared_ptr<Button> m_standardknopf;
    Ereignis<MessageBoxResult> m_gewaehlt;
};

}
