/*
 * Holds the stored automation values of one element and routes the setters of its data fields
 * through a single template that compares, stores and then notifies. Notification goes first to
 * the window's snapshot and then to the registered handlers. The enums are shared with the peers
 * and the AT-SPI2 translation, so their numeric values matter beyond this class.
 */
#pragma once
// What assistive technology is told about an element without asking a
// control-specific peer: name, help text, role, stored state flags, live
// setting and declared actions. Every element owns one for its whole life;
// each change is passed on to the window's accessibility snapshot through
// AutomationBeobachtung.

#include "base/Ereignis.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Zerant::UI {

class UIElement;

// AtspiUebersetzung uses the value as an index into its role table, so a new role belongs at the
// end, together with a new row there.
enum class AutomationRolle : std::uint8_t {
    Keine = 0, Fenster, Gruppe, Text, Schaltflaeche, Kontrollkaestchen, Optionsfeld, Eingabefeld, Liste,
    Listeneintrag, Baum, Baumeintrag, Registerkarte, Menue, Menueeintrag, Bildlaufleiste, Schieberegler, Fortschritt,
    Bild, QuickInfo, Kombinationsfeld, Umschaltflaeche, Schalter, Drehfeld, Registerliste, Menueleiste, Trennlinie,
    Bildlaufbereich, Kennwortfeld, Tabelle, Tabellenzeile, Tabellenzelle, Spaltenkopf, Verweis, Teiler, Dialog,
    Kalender, Datumsfeld, Teilknopf, Suchfeld, Optionsgruppe, Werkzeugleiste, Statusleiste, Benachrichtigung,
};
// Breaks the build when a role is added or removed, as a reminder that the role table has 44 rows
// for 0 to 43. Swapping two roles goes unnoticed.
static_assert(static_cast<int>(AutomationRolle::Benachrichtigung) == 43);

// Each value is a single bit, so states combine with the operator below: Aktiv | Fokussierbar is
// 3. AutomationPeer masks out the lowest three bits, which makes their positions significant.
enum class AutomationZustand : std::uint16_t {
    Keiner = 0, Aktiv = 1, Fokussierbar = 2, Fokussiert = 4, Ausgewaehlt = 8, Angekreuzt = 16, Unbestimmt = 32,
    Aufgeklappt = 64, Schreibgeschuetzt = 128, Mehrzeilig = 256, Mehrfachauswahl = 512, HatPopup = 1024,
    Editierbar = 2048,
};

enum class AutomationAktionen : std::uint8_t {
    Keine = 0, Ausloesen = 1, Umschalten = 2, AufZuklappen = 4, Auswaehlen = 8, WertSetzen = 16, Blaettern = 32,
};

// Assertive must remain the highest value, because SetLiveSetting rejects whatever lies above it.
enum class AutomationLiveSetting : std::uint8_t { Off = 0, Polite = 1, Assertive = 2 };
enum class ToggleState : std::uint8_t { Off = 0, On = 1, Indeterminate = 2 };
enum class ExpandCollapseState : std::uint8_t { Collapsed = 0, Expanded = 1, PartiallyExpanded = 2, LeafNode = 3 };
enum class AutomationOrientation : std::uint8_t { None = 0, Horizontal = 1, Vertical = 2 };

constexpr AutomationZustand operator|(AutomationZustand a, AutomationZustand b) noexcept
{
    return static_cast<AutomationZustand>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr AutomationAktionen operator|(AutomationAktionen a, AutomationAktionen b) noexcept
{
    return static_cast<AutomationAktionen>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// Not copyable, since it is bound to its owner by reference and its handler wrappers capture this.
class AutomationDaten final {
public:
    using Handler = std::function<void(AutomationDaten&)>;
    using Ausfuehrer = std::function<void(AutomationAktionen)>;

    explicit AutomationDaten(UIElement& owner) noexcept
        : m_owner(owner)
    {
    }
    AutomationDaten(const AutomationDaten&) = delete;
    AutomationDaten& operator=(const AutomationDaten&) = delete;

    UIElement& Owner() const noexcept { return m_owner; }

    const std::string& Name() const noexcept { return m_name; }
    // An empty name stands for none.
    void SetName(std::string value) { Setze(m_name, std::move(value)); }
    const std::string& HelpText() const noexcept { return m_helpText; }
    void SetHelpText(std::string value) { Setze(m_helpText, std::move(value)); }
    // Returns only what was stored. The peer replaces the bits for enabled, focusable and focused
    // with the element's live state.
    AutomationZustand Zustand() const noexcept { return m_zustand; }
    void SetZustand(AutomationZustand value) { Setze(m_zustand, value); }
    AutomationRolle Rolle() const noexcept { return m_rolle; }
    void SetRolle(AutomationRolle value) { Setze(m_rolle, value); }
    AutomationLiveSetting LiveSetting() const noexcept { return m_liveSetting; }
    // ArgumentOutOfRangeException "value" above Assertive.
    void SetLiveSetting(AutomationLiveSetting value);
    AutomationAktionen Aktionen() const noexcept { return m_aktionen; }
    void SetAktionen(AutomationAktionen value) { Setze(m_aktionen, value); }

    const Ausfuehrer& AusfuehrerFunktion() const noexcept { return m_ausfuehrer; }
    // Assigned directly, because two std::function objects cannot be compared; replacing it
    // therefore raises no change.
    void SetAusfuehrer(Ausfuehrer value) { m_ausfuehrer = std::move(value); }

    // Raised after any stored field changed. Each handler's failure is
    // reported once; the first one the application did not take reaches the
    // setter's caller after the last handler ran.
    EreignisToken AddGeaendert(Handler handler);
    bool RemoveGeaendert(EreignisToken token) { return m_geaendert.Remove(token); }

private:
    // An equal value ends here without a notification, which also stops handlers that set the same
    // value again from recursing. The field is already new when handlers run, and it stays new if
    // one of their failures leaves the setter.
    template <typename T>
    void Setze(T& feld, T wert)
    {
        if (feld == wert)
            return;
        feld = std::move(wert);
        Geaendert();
    }
    void Geaendert();

    // Must outlive this object, as Geaendert passes its address on at every change.
    UIElement& m_owner;
    std::string m_name;
    std::string m_helpText;
    Ereignis<AutomationDaten&> m_geaendert;
    // Filled only while a raise is running: the first failure to hand to the setter's caller.
    // Geaendert saves and restores it around nested raises.
    std::exception_ptr m_gehalten;
    Ausfuehrer m_ausfuehrer;
    AutomationZustand m_zustand = AutomationZustand::Keiner;
    AutomationRolle m_rolle = AutomationRolle::Keine;
    AutomationLiveSetting m_liveSetting = AutomationLiveSetting::Off;
    AutomationAktionen m_aktionen = AutomationAktionen::Keine;
};

}
