/*
 * Edits a time of day through a segmented field and a drop-down list, with SelectedTime as the one
 * truth between them. Property changes run Uebertrage, which pushes pattern and time into the
 * field; edits come back through FeldGeaendert and list choices through Gewaehlt, and both set
 * SelectedTime. While code writes to the field or fills the list, m_schreibt is set so that the
 * resulting notifications are not taken for user input. OnApplyTemplate connects the parts, and
 * the handlers tolerate a template that lacks some of them.
 */
#include "ui/controls/basic/date/TimePicker.h"

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/date/Wahlhilfe.h"
#include "ui/controls/items/ListBox.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

constexpr std::int64_t kTagTicks = TimeSpan::TicksPerDay;
constexpr double kListenhoehe = 240;

}

const DateTime TimePicker::kTag(2000, 1, 1);

struct TimePicker::Registrierung {
    Registrierung()
    {
        // The picker takes no focus itself, so Taste and Gewaehlt hand it to the field explicitly.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        // Each accessor registers its property on first call; calling them here has all of them
        // registered before the first picker is built.
        SelectedTimeProperty();
        ClockIdentifierProperty();
        MinuteIncrementProperty();
        UseSecondsProperty();
        PlaceholderTextProperty();
        IsDropDownOpenProperty();
        KalenderformatProperty();
        SegmentFokusPropertyKey();
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, PreviewKeyDownEvent(), [](UIElement& s, KeyEventArgs& e) { static_cast<TimePicker&>(s).Taste(e); });
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<TimePicker&>(s).FokusWechsel(e.Source(), true); }, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<TimePicker&>(s).FokusWechsel(e.Source(), false); },
            true);
    }
};

const TimePicker::Registrierung& TimePicker::R()
{
    static const Registrierung r;
    return r;
}

bool TimePicker::Gilt(TimeSpan zeit) noexcept { return zeit.Ticks() >= 0 && zeit.Ticks() < kTagTicks; }

bool TimePicker::IstUhr(const Textwert& kennung) noexcept
{
    // The comparison is exact, so a different spelling such as "24hourclock" does not count and is
    // coerced to nothing, which means the format's own time.
    return !kennung || *kennung == "12HourClock" || *kennung == "24HourClock";
}

const ZerantProperty<std::optional<TimeSpan>>& TimePicker::SelectedTimeProperty()
{
    static const auto& p = ZerantProperty<std::optional<TimeSpan>>::Register<TimePicker>("SelectedTime",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TimePicker&>(o).Uebertrage(); },
            .Coerce = [](ZerantObject&, const std::optional<TimeSpan>& v) -> std::optional<TimeSpan> {
                if (!v || Gilt(*v))
                    return v;
                // A span past the day or before it is the clock time it comes to.
                const std::int64_t rest = v->Ticks() % kTagTicks;
                // 25 h leaves 1 h. For -1 h the remainder is -1 h, as % keeps the sign of the
                // dividend, and the added day makes it 23 h.
                return TimeSpan(rest < 0 ? rest + kTagTicks : rest);
            }});
    return p;
}

const ZerantProperty<TimePicker::Textwert>& TimePicker::ClockIdentifierProperty()
{
    static const auto& p = ZerantProperty<Textwert>::Register<TimePicker>("ClockIdentifier",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TimePicker&>(o).Uebertrage(); },
            .Coerce = [](ZerantObject&, const Textwert& v) { return IstUhr(v) ? v : Textwert(); }});
    return p;
}

const ZerantProperty<std::int32_t>& TimePicker::MinuteIncrementProperty()
{
    // The lower bound matters: a step of 0 would keep the loop in OffenGeaendert from ending and
    // make its index a division by zero.
    static const auto& p = ZerantProperty<std::int32_t>::Register<TimePicker>("MinuteIncrement",
        {.DefaultValue = 1,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TimePicker&>(o).Uebertrage(); },
            .Coerce = [](ZerantObject&, const std::int32_t& v) { return std::clamp(v, 1, 59); }});
    return p;
}

const ZerantProperty<bool>& TimePicker::UseSecondsProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TimePicker>(
        "UseSeconds", {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TimePicker&>(o).Uebertrage(); }});
    return p;
}

const ZerantProperty<TimePicker::Textwert>& TimePicker::PlaceholderTextProperty()
{
    static const auto& p = ZerantProperty<Textwert>::Register<TimePicker>("PlaceholderText");
    return p;
}

const ZerantProperty<bool>& TimePicker::IsDropDownOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TimePicker>("IsDropDownOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) { static_cast<TimePicker&>(o).OffenGeaendert(neu); },
            .Coerce = &Wahlhilfe::Offen});
    return p;
}

const ZerantProperty<TimePicker::Kalenderzeiger>& TimePicker::KalenderformatProperty()
{
    static const auto& p = ZerantProperty<Kalenderzeiger>::Register<TimePicker>(
        "Kalenderformat", {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<TimePicker&>(o).Uebertrage(); }});
    return p;
}

const ZerantPropertyKey<bool>& TimePicker::SegmentFokusPropertyKey()
{
    // Registered read-only: writing takes the key, which FokusWechsel uses.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TimePicker>("SegmentFokus");
    return k;
}

TimePicker::TimePicker() { R(); }

void TimePicker::NachErzeugung()
{
    Control::NachErzeugung();
    // A picker that gets disabled closes its list, which could otherwise stay open over a control
    // that no longer reacts.
    m_aktivAbo = Abonniere(IsEnabledProperty(), [this] {
        if (!IsEnabled() && IsDropDownOpen())
            SetIsDropDownOpen(false);
    });
}

// For 13:05:09 the 12-hour pattern with seconds shows 1:05:09 and the day-half mark, the 24-hour
// one 13:05:09. The result serves the field and the list alike, so both show times the same way.
std::string TimePicker::Muster() const
{
    const Textwert uhr = ClockIdentifier();
    if (!uhr) {
        const UI::Kalenderformat& f = Wahlhilfe::Wirksam(Kalenderformat());
        return UseSeconds() ? f.LangeZeit() : f.KurzeZeit();
    }
    if (*uhr == "12HourClock")
        return UseSeconds() ? "h:mm:ss tt" : "h:mm tt";
    return UseSeconds() ? "HH:mm:ss" : "HH:mm";
}

// --- Template ---

std::shared_ptr<Popup> TimePicker::Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen)
{
    Wahlhilfe::PruefeKlappe(k, kTyp, "Die Klappe baut sich nur in der Vorlage eines TimePicker.");
    auto liste = k->Teil("PART_Liste", Neu<ListBox>());
    liste->SetMaxHeight(kListenhoehe);
    return Wahlhilfe::Klappfenster(*k, std::move(liste), std::move(rahmen));
}

std::shared_ptr<const ControlTemplate> TimePicker::Standard()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TimePicker>([](TimePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Wahlhilfe::Rahmen(k);
              auto dock = Neu<DockPanel>();
              auto knopf = Wahlhilfe::Symbolknopf(k, "PART_Knopf", Symbol::Uhr, 28);
              DockPanel::SetDock(knopf.get(), Dock::Right);
              dock->FuegeHinzu(knopf);
              dock->FuegeHinzu(Wahlhilfe::Segmentteil(k));
              dock->FuegeHinzu(Klappe(&k));
              rahmen->SetChild(dock);
              return rahmen;
          });
    return vorlage;
}

void TimePicker::OnApplyTemplate()
{
    m_feld = GetTemplateChild<Segmentfeld>("PART_Segmente");
    m_klappe = GetTemplateChild<Popup>("PART_Popup");
    m_liste = GetTemplateChild<ListBox>("PART_Liste");
    // The callbacks hold the picker weakly: they are stored in its own parts, and a strong
    // reference would keep picker and parts alive through each other.
    const auto schwach = Wahlhilfe::Schwach(*this);
    if (m_feld) {
        // The field's value never leaves the day it counts from.
        m_feld->SetMinimum(kTag);
        // One tick before the next midnight is the latest value that Gilt accepts. The bounds come
        // before the callback, so clamping the field's initial value cannot arrive as a chosen
        // time.
        m_feld->SetMaximum(kTag.AddTicks(kTagTicks - 1));
        m_feld->SetWertGeaendert([schwach](Segmentfeld&) {
            if (const auto t = schwach.lock())
                t->FeldGeaendert();
        });
    }
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<ButtonBase>("PART_Knopf").get(), [schwach] {
        if (const auto t = schwach.lock())
            t->SetIsDropDownOpen(!t->IsDropDownOpen());
    });
    // A popup that closes on its own takes the property along; otherwise the next click on the
    // button would only set it to false and open nothing.
    Wahlhilfe::BeimSchliessen(*this, m_klappe.get(), [schwach] {
        if (const auto t = schwach.lock())
            t->SetIsDropDownOpen(false);
    });
    if (m_liste && Kontext()) {
        const HandlerZeiger handler = m_liste->AddHandler<SelectionChangedEventArgs>(
            Selector::SelectionChangedEvent(), [schwach](UIElement&, SelectionChangedEventArgs&) {
                if (const auto t = schwach.lock())
                    t->Gewaehlt();
            });
        Kontext()->MerkeHandler(*m_liste, Selector::SelectionChangedEvent(), handler);
    }
    Uebertrage();
    // If IsDropDownOpen was set before the template existed, OffenGeaendert had no popup and
    // returned early; this makes up for it.
    if (IsDropDownOpen())
        OffenGeaendert(true);
}

void TimePicker::Uebertrage()
{
    if (!m_feld)
        return;
    // Without the guard, SetWert would report back through FeldGeaendert, and an empty picker
    // would turn into one with midnight chosen. It also ends the round trip when an edit sets
    // SelectedTime and that lands here again.
    const Wahlsperre sperre(m_schreibt);
    Segmentfeld& feld = *m_feld;
    Wahlhilfe::Richte(feld, Kalenderformat(), Muster());
    // An empty field counts from midnight once the user types into it.
    const std::optional<TimeSpan> zeit = SelectedTime();
    feld.SetWert(kTag + zeit.value_or(TimeSpan()));
    // Set after the value, so that the empty state has the last word over the midnight written
    // above.
    feld.SetIstLeer(!zeit);
}

void TimePicker::FeldGeaendert()
{
    if (m_schreibt || !m_feld)
        return;
    // TimeOfDay drops the date of kTag, leaving a span within one day.
    SetSelectedTime(m_feld->Wert().TimeOfDay());
}

// --- Drop-down, keys and focus ---

void TimePicker::OffenGeaendert(bool neu)
{
    // Also runs on closing, where the list is left as it is; it is filled anew at each opening, so
    // it follows the current pattern and increment.
    if (!m_klappe)
        return;
    if (neu && m_liste) {
        // Clearing the list and preselecting a row change the selection; unguarded, Gewaehlt would
        // take that for a choice and close the list while it opens.
        const Wahlsperre sperre(m_schreibt);
        const UI::Kalenderformat& f = Wahlhilfe::Wirksam(Kalenderformat());
        const std::string muster = Muster();
        const std::int64_t schritt = MinuteIncrement() * TimeSpan::TicksPerMinute;
        ItemCollection& zeiten = m_liste->Items();
        zeiten.Clear();
        // Steps start at midnight and stop before the day's end. 15 minutes give 96 rows; 7
        // minutes give 206, the last at 23:55, as the step need not divide the day.
        for (std::int64_t t = 0; t < kTagTicks; t += schritt)
            zeiten.Add(Objekt::Von(f.Formatiere(kTag.AddTicks(t), muster)));
        // The step at or before the chosen time.
        const std::optional<TimeSpan> zeit = SelectedTime();
        // Integer division rounds down: 13:50 with 15-minute steps is 830 / 15 = 55, the row of
        // 13:45. The chosen time itself stays 13:50.
        m_liste->SetSelectedIndex(zeit ? static_cast<std::int32_t>(zeit->Ticks() / schritt) : -1);
    }
    m_klappe->SetIsOpen(neu);
    if (neu && m_liste && m_liste->SelectedIndex() >= 0)
        m_liste->ScrollIntoView(m_liste->SelectedItem());
}

// The row's index alone gives the time, so its text is never parsed: row 55 at 15 minutes is 825
// minutes, or 13:45. This relies on rows starting at midnight in equal steps. An index below 0
// means that nothing is selected.
void TimePicker::Gewaehlt()
{
    if (m_schreibt || !m_liste || m_liste->SelectedIndex() < 0)
        return;
    SetSelectedTime(TimeSpan(m_liste->SelectedIndex() * MinuteIncrement() * TimeSpan::TicksPerMinute));
    SetIsDropDownOpen(false);
    if (m_feld)
        m_feld->Focus();
}

// Hooked to the preview event, so the picker sees the drop-down keys before its field does. Keys
// without a drop-down action pass on unhandled.
void TimePicker::Taste(KeyEventArgs& e)
{
    const Klappaktion aktion = Wahlhilfe::Klapptaste(e, IsDropDownOpen());
    if (aktion == Klappaktion::Keine)
        return;
    // Umschalten flips the state; every other action closes the list.
    SetIsDropDownOpen(aktion == Klappaktion::Umschalten && !IsDropDownOpen());
    // Read again rather than assumed, because the property's coercion decides whether the list
    // really opened. When it is closed, the focus returns to the field.
    if (!IsDropDownOpen() && m_feld)
        m_feld->Focus();
    e.SetHandled(true);
}

void TimePicker::FokusWechsel(UIElement* quelle, bool bekommen)
{
    // Only focus inside the field counts; the button or the list gaining or losing it leaves
    // SegmentFokus unchanged.
    if (m_feld && Wahlhilfe::LiegtIn(quelle, m_feld.get()))
        SetValue(SegmentFokusPropertyKey(), bekommen);
}

}
