/*
 * Keeps the data of a message card and derives from it the button captions and the order in which
 * the buttons appear. The constructor also triggers the registration of the type's focus defaults,
 * which happens once for all cards.
 */
#include "ui/controls/basic/Meldungskarte.h"

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Knopfreihe.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>

namespace Zerant::UI {

// Changes the defaults for this type only: the card itself takes neither the focus nor a tab stop.
struct Meldungskarte::Registrierung {
    Registrierung()
    {
        // Registered mutable; the accessors only hand them out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        const_cast<ZerantProperty<bool>&>(IsTabStopProperty()).OverrideMetadata(&kTyp, false);
    }
};

// The local static runs the registration when the first card is made; C++ guarantees that this
// happens once even if several threads arrive together.
const Meldungskarte::Registrierung& Meldungskarte::R()
{
    static const Registrierung r;
    return r;
}

Meldungskarte::Meldungskarte(std::string titel, std::string text, MessageBoxImage symbol,
    std::vector<MessageBoxResult> ergebnisse, MessageBoxResult standardergebnis, MessageBoxResult abbruchergebnis)
    : m_titel(std::move(titel))
    , m_text(std::move(text))
    , m_symbol(symbol)
    , m_ergebnisse(std::move(ergebnisse))
    , m_standardergebnis(standardergebnis)
    , m_abbruchergebnis(abbruchergebnis)
{
    R();
}

Meldungskarte::~Meldungskarte() = default;

std::string Meldungskarte::Beschriftung(MessageBoxResult ergebnis)
{
    switch (ergebnis) {
    case MessageBoxResult::OK:
        return std::string(Standardtexte::Text(Standardtext::OK));
    case MessageBoxResult::Cancel:
        return std::string(Standardtexte::Text(Standardtext::Abbrechen));
    case MessageBoxResult::Abort:
        return std::string(Standardtexte::Text(Standardtext::Beenden));
    case MessageBoxResult::Retry:
        return std::string(Standardtexte::Text(Standardtext::Wiederholen));
    case MessageBoxResult::Ignore:
        return std::string(Standardtexte::Text(Standardtext::Ignorieren));
    case MessageBoxResult::Yes:
        return std::string(Standardtexte::Text(Standardtext::Ja));
    case MessageBoxResult::No:
        return std::string(Standardtexte::Text(Standardtext::Nein));
    case MessageBoxResult::TryAgain:
        return std::string(Standardtexte::Text(Standardtext::Erneut));
    // Continue has no case of its own and ends here, together with None and numbers outside the
    // enum, so an unexpected result gets a caption instead of an exception.
    default:
        return std::string(Standardtexte::Text(Standardtext::Weiter));
    }
}

std::vector<MessageBoxResult> Meldungskarte::SichtbareFolge() const
{
    // Works on a copy so that m_ergebnisse keeps its order: with the switch on, Yes, No, Cancel
    // comes back as Cancel, No, Yes.
    std::vector<MessageBoxResult> folge = m_ergebnisse;
    if (Knopfreihe::Schalter(*this, ThemeMasse::DialogBestaetigenZuletzt()))
        std::reverse(folge.begin(), folge.end());
    return folge;
}

}
