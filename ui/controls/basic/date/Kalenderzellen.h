/*
 * Declares the elements that make up a calendar's visible parts and the state each one carries.
 * Outside code can read owner, position and date through getters, while the befriended Calendar
 * writes the private fields directly, as there are no setters for them. Month, year and day cells
 * are refreshed as a whole through Setze, and their visual flags are read-only properties changed
 * through a key. Clicks travel from these two cell classes back to the calendar through the stored
 * owner pointer.
 */
#pragma once
// The elements a calendar builds or expects in its templates: month and year
// cells, day cells, the header buttons, the grids, rows, column headers and
// the further month panels. Each knows its calendar only while the calendar
// has it bound; a cell without one does nothing on click.

#include "ui/controls/basic/Button.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/Control.h"

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Zerant::UI {

// Forward declarations are enough, since the classes here hold just pointers to both types; their
// full headers are included in the source file.
class Calendar;
class Zelltext;

// A month cell of the year view or a year cell of the decade view.
class CalendarButton : public Button {
    ZERANT_TYP(CalendarButton, Button)

    CalendarButton();

    // Setze writes through the key, while the getters below read the property behind it.
    static const ZerantPropertyKey<bool>& IsInactivePropertyKey();
    static const ZerantPropertyKey<bool>& HasSelectedDaysPropertyKey();
    bool IsInactive() const { return GetValue(IsInactivePropertyKey().Property()); }
    bool HasSelectedDays() const { return GetValue(HasSelectedDaysPropertyKey().Property()); }

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Index() const noexcept { return m_index; }
    bool HatDatum() const noexcept { return m_hatDatum; }
    // Meaningful only while HatDatum is true; Setze resets it to DateTime() for an empty cell.
    DateTime Datum() const noexcept { return m_datum; }
    // Borrowed pointer: the text element belongs to the cell and its content, not to the caller.
    Zelltext* Text() const noexcept { return m_text.get(); }

    // No text (an empty view) clears the cell's text.
    void Setze(bool hatDatum, DateTime datum, std::u16string_view text, bool inaktiv, bool ausgewaehlteTage,
        bool aktiv);
    // Runs the normal click first and then tells the calendar, so click handlers see the state
    // from before the calendar reacts.
    void OnClick() override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    struct Registrierung;
    static const Registrierung& R();

    // Not owned, and null until the calendar binds the cell. The calendar must clear it before it
    // goes away, since OnClick follows it.
    Calendar* m_besitzer = nullptr;
    // Created with the cell and also set as its content, so Setze can change the text without
    // replacing the content.
    std::shared_ptr<Zelltext> m_text;
    std::int32_t m_index = 0;
    bool m_hatDatum = false;
    DateTime m_datum;
};

// A day cell. A blacked-out day stays enabled; its calendar ignores the click.
class CalendarDayButton : public Button {
    ZERANT_TYP(CalendarDayButton, Button)

    CalendarDayButton();

    // These keys are registered for this class separately from those of CalendarButton, even where
    // the names match.
    static const ZerantPropertyKey<bool>& IsTodayPropertyKey();
    static const ZerantPropertyKey<bool>& IsSelectedPropertyKey();
    static const ZerantPropertyKey<bool>& IsInactivePropertyKey();
    static const ZerantPropertyKey<bool>& IsBlackedOutPropertyKey();
    static const ZerantPropertyKey<bool>& IsHighlightedPropertyKey();
    static const ZerantPropertyKey<bool>& IsBoldedPropertyKey();
    bool IsToday() const { return GetValue(IsTodayPropertyKey().Property()); }
    bool IsSelected() const { return GetValue(IsSelectedPropertyKey().Property()); }
    bool IsInactive() const { return GetValue(IsInactivePropertyKey().Property()); }
    bool IsBlackedOut() const { return GetValue(IsBlackedOutPropertyKey().Property()); }
    bool IsHighlighted() const { return GetValue(IsHighlightedPropertyKey().Property()); }
    bool IsBolded() const { return GetValue(IsBoldedPropertyKey().Property()); }

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    // Panel and index together give the cell's position; both are 0 until the calendar assigns
    // them.
    std::int32_t Panel() const noexcept { return m_panel; }
    std::int32_t Index() const noexcept { return m_index; }
    bool HatDatum() const noexcept { return m_hatDatum; }
    DateTime Datum() const noexcept { return m_datum; }
    Zelltext* Text() const noexcept { return m_text.get(); }

    // A null text keeps the old one.
    void Setze(bool hatDatum, DateTime datum, const std::u16string* text, bool heute, bool ausgewaehlt, bool inaktiv,
        bool gesperrt, bool hervorgehoben, bool fett);
    // Changes the today flag alone and leaves date, text and the other flags as they are.
    void SetzeHeute(bool heute);
    void OnClick() override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    struct Registrierung;
    static const Registrierung& R();
    // Can be const because it writes to the calendar, not to the cell; without a calendar the
    // modifiers are dropped.
    void MerkeZusatz(ModifierKeys modifikatoren) const;

    // Not owned. Both the click and the recording of modifiers go through it, and both test it for
    // null.
    Calendar* m_besitzer = nullptr;
    std::shared_ptr<Zelltext> m_text;
    std::int32_t m_panel = 0;
    std::int32_t m_index = 0;
    bool m_hatDatum = false;
    DateTime m_datum;
};

// A header button: 0 previous, 1 next, 2 title, 3 today.
class Kalenderknopf : public Button {
    ZERANT_TYP(Kalenderknopf, Button)

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Panel() const noexcept { return m_panel; }
    // Starts at 0, the value for previous, so a button whose kind was never assigned reads as that
    // kind.
    std::int32_t Art() const noexcept { return m_art; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    Calendar* m_besitzer = nullptr;
    std::int32_t m_panel = 0;
    std::int32_t m_art = 0;
};

// A stacked grid that knows its month panel by number, so its peer can tell several panels apart.
class Kalendergitter : public StackPanel {
    ZERANT_TYP(Kalendergitter, StackPanel)

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Panel() const noexcept { return m_panel; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    Calendar* m_besitzer = nullptr;
    std::int32_t m_panel = 0;
};

// A uniform grid that knows its calendar but, unlike Kalendergitter, carries no panel number.
class Kalenderraster : public UniformGrid {
    ZERANT_TYP(Kalenderraster, UniformGrid)

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    Calendar* m_besitzer = nullptr;
};

// Stores its row number alone, with no pointer to the calendar.
class Kalenderzeile : public UniformGrid {
    ZERANT_TYP(Kalenderzeile, UniformGrid)

    std::int32_t Zeile() const noexcept { return m_zeile; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    std::int32_t m_zeile = 0;
};

// A column header that carries its calendar and column number for its automation peer.
class Kalenderkopf : public Border {
    ZERANT_TYP(Kalenderkopf, Border)

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Spalte() const noexcept { return m_spalte; }
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Calendar;
    Calendar* m_besitzer = nullptr;
    std::int32_t m_spalte = 0;
};

// A further month panel; its template holds the panel parts.
class Kalendermonat : public Control {
    ZERANT_TYP(Kalendermonat, Control)

    Kalendermonat() = default;

    Calendar* Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Panel() const noexcept { return m_panel; }

protected:
    // Hands the panel to the calendar once the template is in place, as the parts do not exist
    // earlier.
    void OnApplyTemplate() override;

private:
    friend class Calendar;
    // Must be set before the template is applied, or the calendar is not notified by that call.
    Calendar* m_besitzer = nullptr;
    std::int32_t m_panel = 0;
};

}
