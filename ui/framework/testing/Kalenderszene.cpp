/*
 * Builds the scene's window in one call: a shared lambda makes four alike calendars, the first
 * then gets its extras, and two rows of two go into a column that becomes the content. The window
 * and the calendars stay in members, and a confirmed day leaves through Beendet before the window
 * closes.
 */
#include "ui/framework/testing/Kalenderszene.h"

#include "ui/controls/basic/Window.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/Kalendervorlage.h"

namespace Zerant::UI::Test {

std::shared_ptr<Window> Kalenderszene::Hauptfenster()
{
    Kalendervorlage::Registriere();
    m_haupt = Neu<Window>();
    m_haupt->SetTitle(kTitel);
    m_haupt->SetWidth(kBreite);
    m_haupt->SetHeight(kHoehe);
    if (TestSchriften())
        MitTestSchriften(*m_haupt);

    const DateTime dezember(2026, 12, 1);
    const auto neu = [&](std::int32_t panels, CalendarMode modus) {
        auto k = Neu<Calendar>();
        k->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        k->SetzeMonatsraster(panels, 1);
        k->SetDisplayDate(dezember);
        k->SetDisplayMode(modus);
        k->SetMargin(Thickness{8, 8, 8, 8});
        k->SetVerticalAlignment(VerticalAlignment::Top);
        // Ten characters are kept, so 17 December is reported as 2026-12-17 without the time. The
        // handler holds a bare this, so the scene must outlive any use of the calendars.
        k->TagBestaetigt = [this](DateTime d) {
            if (Beendet)
                Beendet(d.ToIsoString().substr(0, 10));
            m_haupt->Close();
        };
        return k;
    };
    m_kalender = {neu(1, CalendarMode::Month), neu(3, CalendarMode::Month), neu(1, CalendarMode::Year),
        neu(1, CalendarMode::Decade)};
    Calendar& erster = *m_kalender[0];
    erster.SetShowWeekNumbers(true);
    erster.SetSelectedDate(DateTime(2026, 12, 17));
    // Only month and day are compared, so 24 December is locked in every year the user pages to,
    // not just in 2026.
    erster.SetIstGesperrt(std::make_shared<const Sperrpruefung>([](DateTime d) { return d.Month() == 12 && d.Day() == 24; }));

    auto oben = Neu<StackPanel>();
    oben->SetOrientation(Orientation::Horizontal);
    oben->FuegeHinzu(m_kalender[0]);
    oben->FuegeHinzu(m_kalender[1]);
    auto unten = Neu<StackPanel>();
    unten->SetOrientation(Orientation::Horizontal);
    unten->FuegeHinzu(m_kalender[2]);
    unten->FuegeHinzu(m_kalender[3]);
    auto spalte = Neu<StackPanel>();
    spalte->FuegeHinzu(oben);
    spalte->FuegeHinzu(unten);
    m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(spalte)));
    return m_haupt;
}

}
