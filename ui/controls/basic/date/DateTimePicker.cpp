/*
 * Keeps one date and time inside two bounds and mirrors it between a property store, a segmented
 * field and a drop-down calendar. The properties are the source of truth: changes of value, format
 * or pattern run Uebertrage, which writes them into the field, while an edit in the field comes
 * back through FeldGeaendert. The m_schreibt flag breaks that circle. ZeigeTeile does the same
 * one-way job for the visibility and state of the buttons and check box. Template parts are
 * fetched in OnApplyTemplate and may be absent, so the methods test them before use.
 */
#include "ui/controls/basic/date/DateTimePicker.h"

#include "base/Utf.h"
#include "ui/controls/basic/date/Segmente.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/date/Wahlhilfe.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

namespace {

// These are the default bounds; kErster is also the value a new picker starts with.
const DateTime kErster(1753, 1, 1);
const DateTime kLetzter(9998, 12, 31);

// Runs the Coerce function of Value again, which reads both bounds afresh, so a moved bound pulls
// the value along without a separate clamp here.
void Begrenzen(ZerantObject& o) { static_cast<DateTimePicker&>(o).CoerceValue(DateTimePicker::ValueProperty()); }

}

// Holds no data; constructing it does the work. Each property accessor registers its property on
// its first call, so calling them here has the whole set registered before the first picker is in
// use, and the class handlers are added once for the type instead of once per instance.
struct DateTimePicker::Registrierung {
    Registrierung()
    {
        // Only the default for this type changes. The accessor hands out a const reference, hence
        // the cast.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        ValueProperty();
        MinDateProperty();
        MaxDateProperty();
        FormatProperty();
        CustomFormatProperty();
        ShowCheckBoxProperty();
        CheckedProperty();
        ShowUpDownProperty();
        DropDownAlignProperty();
        KalenderformatProperty();
        SegmentFokusPropertyKey();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, PreviewKeyDownEvent(),
            [](UIElement& s, KeyEventArgs& e) { static_cast<DateTimePicker&>(s).Taste(e); });
        // Focus events of parts inside the picker arrive here too, so the source is passed on for
        // FokusWechsel to tell the segmented field from the buttons.
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<DateTimePicker&>(s).FokusWechsel(e.Source(), true); },
            true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<DateTimePicker&>(s).FokusWechsel(e.Source(), false); },
            true);
    }
};

const DateTimePicker::Registrierung& DateTimePicker::R()
{
    // A function-local static is initialised once, even with several threads, so the first
    // constructor call registers and later ones cost only a check.
    static const Registrierung r;
    return r;
}

const ZerantProperty<DateTime>& DateTimePicker::ValueProperty()
{
    // Any value set is clamped before it is stored: with MinDate at 10 May, setting 1 May stores
    // 10 May. Code that calls SetValue therefore needs no range check of its own.
    static const auto& p = ZerantProperty<DateTime>::Register<DateTimePicker>("Value",
        {.DefaultValue = kErster,
            .Changed = [](ZerantObject& o, const DateTime&, const DateTime&) { static_cast<DateTimePicker&>(o).Uebertrage(); },
            .Coerce =
                [](ZerantObject& o, const DateTime& v) {
                    auto& d = static_cast<DateTimePicker&>(o);
                    return Begrenze(v, d.MinDate(), d.MaxDate());
                },
            .CoerceDefault = true});
    return p;
}

const ZerantProperty<DateTime>& DateTimePicker::MinDateProperty()
{
    static const auto& p = ZerantProperty<DateTime>::Register<DateTimePicker>(
        "MinDate", {.DefaultValue = kErster, .Changed = [](ZerantObject& o, const auto&, const auto&) { Begrenzen(o); }});
    return p;
}

const ZerantProperty<DateTime>& DateTimePicker::MaxDateProperty()
{
    static const auto& p = ZerantProperty<DateTime>::Register<DateTimePicker>(
        "MaxDate", {.DefaultValue = kLetzter, .Changed = [](ZerantObject& o, const auto&, const auto&) { Begrenzen(o); }});
    return p;
}

const ZerantProperty<DateTimePickerFormat>& DateTimePicker::FormatProperty()
{
    static const auto& p = ZerantProperty<DateTimePickerFormat>::Register<DateTimePicker>("Format",
        {.DefaultValue = DateTimePickerFormat::Long,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DateTimePicker&>(o).Uebertrage(); },
            .Coerce =
                [](ZerantObject&, const DateTimePickerFormat& f) {
                    // An enum can hold any number cast to it. One outside 1 to 4, such as 0 or 7,
                    // becomes Long instead of being refused, so Muster meets only the four named
                    // cases.
                    const auto n = static_cast<std::uint8_t>(f);
                    return n >= 1 && n <= 4 ? f : DateTimePickerFormat::Long;
                }});
    return p;
}

const ZerantProperty<DateTimePicker::Textwert>& DateTimePicker::CustomFormatProperty()
{
    static const auto& p = ZerantProperty<Textwert>::Register<DateTimePicker>("CustomFormat",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DateTimePicker&>(o).Uebertrage(); },
            .Coerce = [](ZerantObject&, const Textwert& v) -> Textwert {
                if (!v)
                    return v;
                // The first 128 characters, never cut inside one.
                std::size_t i = 0;
                // The loop counts characters while i counts bytes, since LiesCodepunkt moves i
                // past one whole character. For 200 letters of two bytes each it stops after 128
                // rounds with i at 256, and those 256 bytes are kept.
                for (std::size_t n = 0; n < kMusterlaenge && i < v->size(); ++n)
                    LiesCodepunkt(std::string_view(*v), i);
                return v->substr(0, i);
            }});
    return p;
}

const ZerantProperty<bool>& DateTimePicker::ShowCheckBoxProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<DateTimePicker>("ShowCheckBox",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<DateTimePicker&>(o).ZeigeTeile(); }});
    return p;
}

const ZerantProperty<bool>& DateTimePicker::CheckedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<DateTimePicker>("Checked",
        {.DefaultValue = true,
            .Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<DateTimePicker&>(o).ZeigeTeile(); }});
    return p;
}

const ZerantProperty<bool>& DateTimePicker::ShowUpDownProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<DateTimePicker>("ShowUpDown",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<DateTimePicker&>(o).ZeigeTeile(); }});
    return p;
}

const ZerantProperty<LeftRightAlignment>& DateTimePicker::DropDownAlignProperty()
{
    // Unlike Format, a number outside the enum is rejected by validation here and not replaced by
    // a default.
    static const auto& p = ZerantProperty<LeftRightAlignment>::Register<DateTimePicker>(
        "DropDownAlign", {.Validate = [](const LeftRightAlignment& a) { return static_cast<std::uint8_t>(a) <= 1; }});
    return p;
}

const ZerantProperty<DateTimePicker::Kalenderzeiger>& DateTimePicker::KalenderformatProperty()
{
    // Muster takes its date and time patterns from this format, so a change has to run the whole
    // transfer and not just hand over the pointer.
    static const auto& p = ZerantProperty<Kalenderzeiger>::Register<DateTimePicker>("Kalenderformat",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DateTimePicker&>(o).Uebertrage(); }});
    return p;
}

const ZerantPropertyKey<bool>& DateTimePicker::SegmentFokusPropertyKey()
{
    // Read-only to users of the property; writing needs the key, which FokusWechsel uses.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<DateTimePicker>("SegmentFokus");
    return k;
}

DateTimePicker::DateTimePicker()
{
    R();
    // A set level, so that moved bounds coerce the value even before it is set.
    SetValue(ValueProperty(), kErster, Vorrang::Theme);
}

DateTime DateTimePicker::Begrenze(DateTime wert, DateTime minimum, DateTime maximum) noexcept
{
    // Crossed bounds leave no range to clamp into; MinDate wins, as in the field.
    if (maximum < minimum || wert < minimum)
        return minimum;
    // Both bounds are themselves allowed. Between 1 May and 10 May, 15 May gives 10 May, while 10
    // May and 5 May come back unchanged.
    return wert > maximum ? maximum : wert;
}

std::string DateTimePicker::Muster() const
{
    const UI::Kalenderformat& f = Wahlhilfe::Wirksam(Kalenderformat());
    switch (Format()) {
    case DateTimePickerFormat::Long:
        return f.LangesDatum();
    case DateTimePickerFormat::Time:
        return f.LangeZeit();
    case DateTimePickerFormat::Custom:
        // A missing or empty pattern leaves the switch and ends at the short date, the same return
        // that Short reaches.
        if (const Textwert eigenes = CustomFormat(); eigenes && !eigenes->empty())
            return *eigenes;
        break;
    case DateTimePickerFormat::Short:
        break;
    }
    return f.KurzesDatum();
}

// --- Template ---

std::shared_ptr<Popup> DateTimePicker::Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen)
{
    // This check must stay first, because the next line dereferences k.
    Wahlhilfe::PruefeKlappe(k, kTyp, "Die Klappe baut sich nur in der Vorlage eines DateTimePicker.");
    return Wahlhilfe::Kalenderklappe(*k, std::move(rahmen));
}

std::shared_ptr<const ControlTemplate> DateTimePicker::Standard()
{
    // One template object serves all pickers that use the default. The PART_ names given in it
    // must match those looked up in OnApplyTemplate and ZeigeTeile, as a part that is not found is
    // silently skipped.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<DateTimePicker>([](DateTimePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Wahlhilfe::Rahmen(k);
              auto dock = Neu<DockPanel>();
              auto haken = k.Teil("PART_Haken", Neu<CheckBox>());
              haken->Automation().SetRolle(AutomationRolle::Kontrollkaestchen);
              haken->SetVerticalAlignment(VerticalAlignment::Center);
              haken->SetMargin(Thickness{4, 0, 0, 0});
              DockPanel::SetDock(haken.get(), Dock::Left);
              dock->FuegeHinzu(haken);
              auto knopf = Wahlhilfe::Symbolknopf(k, "PART_Knopf", Symbol::KalenderSymbol, 28);
              DockPanel::SetDock(knopf.get(), Dock::Right);
              dock->FuegeHinzu(knopf);
              // Children docked right stack inwards from the edge, so adding PART_Runter first
              // places it to the right of PART_Hoch.
              for (const auto& [name, text] : {std::pair{"PART_Runter", "▼"}, std::pair{"PART_Hoch", "▲"}}) {
                  auto pfeil = k.Teil(name, Neu<RepeatButton>());
                  // A press on an arrow must not draw the focus away from the segment being
                  // edited.
                  pfeil->SetFocusable(false);
                  pfeil->SetWidth(22);
                  pfeil->SetContent(Objekt::Von(std::string(text)));
                  DockPanel::SetDock(pfeil.get(), Dock::Right);
                  dock->FuegeHinzu(pfeil);
              }
              dock->FuegeHinzu(Wahlhilfe::Segmentteil(k));
              dock->FuegeHinzu(Klappe(&k));
              rahmen->SetChild(dock);
              return rahmen;
          });
    return vorlage;
}

void DateTimePicker::OnApplyTemplate()
{
    // A replaced template may lack any of these parts, which leaves the pointer null.
    m_feld = GetTemplateChild<Segmentfeld>("PART_Segmente");
    m_klappe = GetTemplateChild<Popup>("PART_Popup");
    m_kalender = GetTemplateChild<Calendar>("PART_Kalender");
    // The callbacks are stored in parts that the picker itself owns. A strong pointer in them
    // would form a cycle and keep the picker alive for good; with a weak one, a callback that
    // comes too late finds nothing and does nothing.
    const auto schwach = Wahlhilfe::Schwach(*this);
    const auto mit = [schwach](auto tun) {
        return [schwach, tun] {
            if (const auto d = schwach.lock())
                tun(*d);
        };
    };
    if (m_feld) {
        m_feld->SetWertGeaendert(
            [schwach](Segmentfeld&) {
                if (const auto d = schwach.lock())
                    d->FeldGeaendert();
            });
    }
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<ButtonBase>("PART_Knopf").get(),
        mit([](DateTimePicker& d) { d.OeffneKalender(!d.KalenderOffen()); }));
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<ButtonBase>("PART_Hoch").get(), mit([](DateTimePicker& d) { d.Drehe(1); }));
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<ButtonBase>("PART_Runter").get(), mit([](DateTimePicker& d) { d.Drehe(-1); }));
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<ButtonBase>("PART_Haken").get(), mit([](DateTimePicker& d) {
        // The click has already toggled the box, so its state is copied into Checked, whose change
        // handler then updates the field.
        if (const auto haken = d.GetTemplateChild<ToggleButton>("PART_Haken"))
            d.SetChecked(haken->IsChecked() == true);
    }));
    if (m_kalender) {
        m_kalender->TagBestaetigt = [schwach](DateTime tag) {
            const auto d = schwach.lock();
            if (!d)
                return;
            // Picking 9 May while the value is 3 May 14:30 gives 9 May 14:30. The calendar limits
            // whole days only, so the sum can still fall outside the bounds: with MinDate at 9 May
            // 15:00, coercion makes it 15:00.
            d->SetValue(tag.Date() + d->Value().TimeOfDay());
            d->OeffneKalender(false);
            if (d->m_feld)
                d->m_feld->Focus();
        };
    }
    // Properties set before the template existed found no field to write to, so the full state is
    // carried over now.
    Uebertrage();
    ZeigeTeile();
}

// The value, its bounds, format and pattern into the field.
void DateTimePicker::Uebertrage()
{
    if (!m_feld)
        return;
    // While this lock stands, FeldGeaendert ignores reports from the field. Otherwise a report
    // raised halfway, with new bounds but the old value, could overwrite Value.
    const Wahlsperre sperre(m_schreibt);
    Segmentfeld& feld = *m_feld;
    Wahlhilfe::Richte(feld, Kalenderformat(), Muster());
    // Bounds go in before the value, so the field does not have to take the new value against
    // outdated bounds.
    feld.SetMinimum(MinDate());
    feld.SetMaximum(MaxDate());
    feld.SetWert(Value());
}

void DateTimePicker::FeldGeaendert()
{
    // A report during Uebertrage is the picker's own writing and must not come back as an edit.
    if (m_schreibt || !m_feld)
        return;
    SetValue(m_feld->Wert());
}

void DateTimePicker::ZeigeTeile()
{
    const auto sichtbar = [](bool ja) { return ja ? Visibility::Visible : Visibility::Collapsed; };
    // The handler on this part listens for clicks, so setting the state from here does not count
    // as a user's choice.
    if (const auto haken = GetTemplateChild<ToggleButton>("PART_Haken")) {
        haken->SetVisibility(sichtbar(ShowCheckBox()));
        haken->SetIsChecked(Checked());
    }
    if (const auto knopf = GetTemplateChild<UIElement>("PART_Knopf"))
        knopf->SetVisibility(sichtbar(!ShowUpDown()));
    for (const char* name : {"PART_Hoch", "PART_Runter"}) {
        if (const auto pfeil = GetTemplateChild<UIElement>(name))
            pfeil->SetVisibility(sichtbar(ShowUpDown()));
    }
    // A picker switched off by its check box shows its value greyed and takes no edit.
    if (m_feld)
        m_feld->SetIsEnabled(!ShowCheckBox() || Checked());
}

// --- Drop-down, keys and focus ---

bool DateTimePicker::KalenderOffen() const { return m_klappe && m_klappe->IsOpen(); }

void DateTimePicker::OeffneKalender(bool offen)
{
    // A disabled picker cannot be opened but can still be closed.
    if (!m_klappe || offen == KalenderOffen() || (offen && !IsEnabled()))
        return;
    if (offen && m_kalender) {
        Calendar& k = *m_kalender;
        k.SetKalenderformat(Kalenderformat());
        // The old selection is cleared before the bounds move, as it may lie outside the new ones.
        // The new day is selected only once both bounds are in place.
        k.SetSelectedDate(std::nullopt);
        k.SetDisplayDateStart(MinDate().Date());
        // With crossed bounds, say MinDate 10 May and MaxDate 1 May, the calendar is left with the
        // single day 10 May, matching what Begrenze returns.
        k.SetDisplayDateEnd(std::max(MinDate(), MaxDate()).Date());
        k.SetSelectedDate(Value().Date());
        k.SetDisplayDate(Value().Date());
        // Right-aligned: the drop-down's right edge under the picker's.
        double versatz = 0;
        if (DropDownAlign() == LeftRightAlignment::Right && m_klappe->Child() != nullptr) {
            UIElement& inhalt = *m_klappe->Child();
            // The content may not have been laid out yet, so it is measured without limits to
            // learn its width. A picker 200 wide with content 280 wide gives an offset of -80,
            // which lines up the right edges.
            inhalt.Measure(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
            versatz = RenderWidth() - inhalt.DesiredSize().Width;
        }
        m_klappe->SetHorizontalOffset(versatz);
    }
    m_klappe->SetIsOpen(offen);
    // The calendar can take the focus only after the popup holding it is open.
    if (offen && m_kalender)
        m_kalender->FokussiereAktuellen();
}

void DateTimePicker::Drehe(std::int32_t schritt)
{
    if (!m_feld || !m_feld->IsEnabled() || m_feld->IstGesperrt())
        return;
    Segmentfeld& feld = *m_feld;
    // A negative index means that no segment is active; the loop then looks for the first editable
    // one, passing over parts such as separators. If there is none, nothing is spun.
    std::int32_t aktiv = feld.Aktiv();
    for (std::int32_t i = 0; aktiv < 0 && i < feld.Anzahl(); ++i) {
        if (Segmente::IstBearbeitbar(feld.Teil(i).Art))
            aktiv = i;
    }
    if (aktiv < 0)
        return;
    // Activating the segment found makes the next step act on the same one.
    feld.Aktiviere(aktiv);
    // Written without the lock that Uebertrage takes, because here the field's change report is
    // what carries the new value into Value.
    feld.SetWert(Segmente::Dreh(feld.Teil(aktiv).Art, feld.Wert(), schritt));
}

void DateTimePicker::Taste(KeyEventArgs& e)
{
    const Klappaktion aktion = Wahlhilfe::Klapptaste(e, KalenderOffen());
    if (aktion == Klappaktion::Keine)
        return;
    // Only the toggle action on a closed calendar opens it; the toggle on an open one, and every
    // other action, closes it.
    OeffneKalender(aktion == Klappaktion::Umschalten && !KalenderOffen());
    // Also reached when opening was refused, so the focus still ends up in the field.
    if (!KalenderOffen() && m_feld)
        m_feld->Focus();
    // Marked as handled so that the key that worked the drop-down is not also taken as input for a
    // segment.
    e.SetHandled(true);
}

void DateTimePicker::FokusWechsel(UIElement* quelle, bool bekommen)
{
    // Focus moving to or from the check box or the calendar leaves the property alone.
    if (m_feld && Wahlhilfe::LiegtIn(quelle, m_feld.get()))
        SetValue(SegmentFokusPropertyKey(), bekommen);
}

}
