/*
 * Lets a user edit a date-time value segment by segment, with one cell per pattern segment.
 * BaueTeile splits the effective pattern into m_teile, and BaueZellen mirrors these entries as
 * cells once the template has supplied a panel. Keys, text, wheel and the accessibility calls act
 * on a segment and send the new value through Aenderung, which clamps it, stores it, redraws and
 * then runs the callback. Typed digits wait in m_getippt and m_ziffern and belong to the active
 * segment, so SchliessePuffer has to run before another one becomes active. It can run the
 * callback, so callers check their index again afterwards.
 */
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/accessibility/SegmentfeldAutomationPeers.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/basic/date/Datumsleser.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderregeln.h"
#include "ui/controls/basic/date/Musterzerleger.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// The default template creates its panel under this name and OnApplyTemplate looks it up again;
// another template has to use the same name to get cells.
constexpr const char* kTeilSegmente = "PART_Segmente";
// A pointer press looks for its cell this many elements up from its source.
constexpr std::int32_t kZellsuche = 8;

using Pinsel = std::shared_ptr<const Graphics::Brush>;

// UTF-8 into a fixed UTF-16 buffer; what does not fit is dropped.
std::size_t ZuUtf16(std::string_view text, char16_t* ziel, std::size_t kapazitaet) noexcept
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        if (c >= 0x10000) {
            // A surrogate pair goes in whole or not at all, so a full buffer cannot end in half a
            // character.
            if (n + 2 > kapazitaet)
                break;
            ziel[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            ziel[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (n + 1 > kapazitaet)
                break;
            ziel[n++] = static_cast<char16_t>(c);
        }
    }
    return n;
}

// Case is ignored code point by code point through the invariant upper case.
bool BeginntOhneFall(std::string_view text, const char32_t* praefix, std::size_t laenge) noexcept
{
    // LiesCodepunkt moves i forward, so the two texts are compared by code points and not by
    // bytes. A text shorter than the prefix does not match.
    std::size_t i = 0;
    for (std::size_t k = 0; k < laenge; ++k) {
        if (i >= text.size() || GrossInvariant(LiesCodepunkt(text, i)) != GrossInvariant(praefix[k]))
            return false;
    }
    return true;
}

bool GleichOhneFall(std::string_view a, std::string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < a.size() && k < b.size()) {
        if (GrossInvariant(LiesCodepunkt(a, i)) != GrossInvariant(LiesCodepunkt(b, k)))
            return false;
    }
    // Both texts must be used up; otherwise "Mai" would equal a longer word that starts with it.
    return i == a.size() && k == b.size();
}

// Yields 0 for an empty text, which WaehleTageszeit reads as "no designator".
char32_t ErsterGross(std::string_view text) noexcept
{
    std::size_t i = 0;
    return text.empty() ? 0 : GrossInvariant(LiesCodepunkt(text, i));
}

// The first characters of a pattern, never cut inside one.
std::string_view Vorne(std::string_view text, std::size_t zeichen) noexcept
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < zeichen && i < text.size(); ++n)
        i += Musterzerleger::ZeichenLaenge(text, i);
    return text.substr(0, i);
}

// Digits only; a number beyond any range saturates.
std::optional<std::int64_t> LiesZahl(std::string_view text) noexcept
{
    if (text.empty())
        return std::nullopt;
    std::int64_t wert = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Capping after each digit keeps the next multiplication far below the 64-bit limit,
        // however long the text is. Setze later clamps the capped number into the segment's range.
        wert = std::min<std::int64_t>(wert * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return wert;
}

// Null when the resource is not found; Faerbe then treats the cell as having no brush of its own.
Pinsel Ressource(const FrameworkElement& element, const RessourcenSchluessel<Pinsel>& schluessel)
{
    Pinsel pinsel;
    return element.TryFindResource(schluessel, pinsel) ? pinsel : nullptr;
}

// Shift is not in the mask, so capital letters and Shift with an arrow key still reach the field.
bool Verboten(ModifierKeys m) noexcept
{
    constexpr auto maske = static_cast<std::uint8_t>(ModifierKeys::Alt) | static_cast<std::uint8_t>(ModifierKeys::Control)
        | static_cast<std::uint8_t>(ModifierKeys::Windows);
    return (static_cast<std::uint8_t>(m) & maske) != 0;
}

}

// --- Cell ---

Segmentzelle::Segmentzelle(Segmentfeld* feld, std::int32_t index, Segmentart art)
    : m_feld(feld)
    , m_index(index)
    , m_art(art)
{
    SetPadding(Thickness{2, 0, 2, 0});
    // Separators get no role, the weekday is plain text because it cannot be edited, and the
    // editable kinds are announced as spinners.
    Automation().SetRolle(art == Segmentart::Literal ? AutomationRolle::Keine
            : art == Segmentart::Wochentag           ? AutomationRolle::Text
                                                     : AutomationRolle::Drehfeld);
}

// --- Field ---

struct Segmentfeld::Registrierung {
    // The handlers are registered for the class and not per instance. Their casts to Segmentfeld
    // rely on kTyp, under which they are registered.
    Registrierung()
    {
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) { static_cast<Segmentfeld&>(e).Taste(a); });
        EventManager::RegisterClassHandler<TextInputEventArgs>(&kTyp, TextInputEvent(),
            [](UIElement& e, TextInputEventArgs& a) { static_cast<Segmentfeld&>(e).Zeichen(a); });
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(),
            [](UIElement& e, PointerEventArgs& a) { static_cast<Segmentfeld&>(e).ZeigerGedrueckt(a); });
        EventManager::RegisterClassHandler<PointerWheelEventArgs>(&kTyp, PointerWheelChangedEvent(),
            [](UIElement& e, PointerWheelEventArgs& a) { static_cast<Segmentfeld&>(e).RadGedreht(a); });
        const auto fokus = [](UIElement& e, RoutedEventArgs&) { static_cast<Segmentfeld&>(e).FokusGeaendert(); };
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), fokus, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), fokus, true);
    }
};

// The function-local static runs the registration once, when the first field is constructed.
const Segmentfeld::Registrierung& Segmentfeld::R()
{
    static const Registrierung r;
    return r;
}

// Starts at today's date with bounds from tick 0 to MaxTicks, so clamping changes nothing until a
// bound is set.
Segmentfeld::Segmentfeld()
    : m_wert(Kalenderdienst::Heute())
    , m_minimum(0)
    , m_maximum(DateTime::MaxTicks)
{
    R();
    Automation().SetRolle(AutomationRolle::Gruppe);
}

Segmentfeld::~Segmentfeld()
{
    // The panel holds references to the cells too, so one may outlive the field; clearing the back
    // pointer keeps it from reaching a destroyed object.
    for (std::int32_t i = 0; i < m_zellenanzahl; ++i)
        m_zellen[static_cast<std::size_t>(i)]->m_feld = nullptr;
}

// This work cannot move into the constructor: shared_from_this needs an object that is already
// owned by a shared_ptr.
void Segmentfeld::NachErzeugung()
{
    Control::NachErzeugung();
    Kalenderformat::AktuellGeaendert<Segmentfeld>(std::static_pointer_cast<Segmentfeld>(shared_from_this()),
        [](Segmentfeld& feld) { feld.FormatGeaendert(); });
    // Faerbe picks a different text brush for a disabled field, so a change of the enabled state
    // has to recolour the cells.
    m_aktivAbo = Abonniere(IsEnabledProperty(), [this] { Faerbe(); });
    BaueTeile();
}

std::shared_ptr<const ControlTemplate> Segmentfeld::Standard()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Segmentfeld>([](Segmentfeld&, VorlagenKontext& k) {
              auto stapel = Neu<StackPanel>();
              stapel->SetOrientation(Orientation::Horizontal);
              return k.Teil(kTeilSegmente, stapel);
          });
    return vorlage;
}

// --- Configuration ---

void Segmentfeld::SetMuster(std::optional<std::string> muster)
{
    // Without a pattern of its own the field falls back to the short date pattern of its format.
    m_muster = std::move(muster);
    BaueTeile();
}

void Segmentfeld::SetKalenderformat(std::shared_ptr<const UI::Kalenderformat> format)
{
    m_format = std::move(format);
    BaueTeile();
}

void Segmentfeld::SetMinimum(DateTime wert)
{
    m_minimum = wert;
    BegrenzeWert();
}

void Segmentfeld::SetMaximum(DateTime wert)
{
    m_maximum = wert;
    BegrenzeWert();
}

// A visible value that falls outside the new bounds changes through Aenderung and raises the
// callback. In an empty field the hidden value moves silently.
void Segmentfeld::BegrenzeWert()
{
    const DateTime neu = Begrenze(m_wert);
    if (neu == m_wert)
        return;
    // An empty field shows no value: new bounds must not fill it.
    if (m_istLeer)
        m_wert = neu;
    else
        Aenderung(neu);
}

// The value stays stored behind the placeholders and the callback is not raised. Aenderung clears
// this flag again as soon as a value is set.
void Segmentfeld::SetIstLeer(bool wert)
{
    if (m_istLeer == wert)
        return;
    m_istLeer = wert;
    Zeige();
    Faerbe();
}

const UI::Kalenderformat& Segmentfeld::Format() const
{
    return m_format ? *m_format : *Kalenderformat::Aktuell();
}

// Checks against the number of cells and not of segments: before a template is applied there are
// segments but no cells.
Segmentzelle* Segmentfeld::Zelle(std::int32_t index) const
{
    return index >= 0 && index < m_zellenanzahl ? m_zellen[static_cast<std::size_t>(index)].get() : nullptr;
}

bool Segmentfeld::Bearbeitbar(std::int32_t index) const noexcept
{
    return index >= 0 && index < m_anzahl && Segmente::IstBearbeitbar(m_teile[static_cast<std::size_t>(index)].Art);
}

// --- Segments and cells ---

void Segmentfeld::BaueTeile()
{
    const bool merken = m_aktiv >= 0;
    // Read before Zerlege overwrites m_teile. The kind is remembered instead of the index, so a
    // user editing the month stays on the month when the new pattern puts it elsewhere.
    const Segmentart gemerkt = merken ? m_teile[static_cast<std::size_t>(m_aktiv)].Art : Segmentart::Literal;
    // Kept as a member because Start and Ende of the segments are offsets into this string;
    // Schreibe cuts the pieces to format out of it.
    m_wirksam = Vorne(m_muster ? std::string_view(*m_muster) : std::string_view(Format().KurzesDatum()),
        Kalenderformat::kMusterlaenge);
    bool ueberlauf = false;
    m_anzahl = Segmente::Zerlege(m_wirksam, m_teile.data(), kSegmente, ueberlauf);
    m_aktiv = -1;
    for (std::int32_t i = 0; merken && i < m_anzahl && m_aktiv < 0; ++i) {
        if (m_teile[static_cast<std::size_t>(i)].Art == gemerkt)
            m_aktiv = i;
    }
    // If the old kind is gone, the first editable segment becomes active. A pattern without one
    // leaves m_aktiv at -1, which the input methods test for.
    if (m_aktiv < 0)
        m_aktiv = Naechster(-1, 1);
    // Half-typed digits and letters belonged to the old segments and are dropped, not applied.
    m_getippt = 0;
    m_ziffern = 0;
    m_suchlaenge = 0;
    BaueZellen();
    Zeige();
    Faerbe();
    // Reported last, when segments, cells and colours already fit together.
    if (ueberlauf)
        Kalenderregeln::MeldeUeberlauf("Das Muster hat mehr als 32 Teile; gezeigt werden die ersten 32.");
}

void Segmentfeld::BaueZellen()
{
    // Old cells lose their back pointer before they are released, so a cell still held elsewhere
    // no longer counts as part of this field.
    for (std::int32_t i = 0; i < m_zellenanzahl; ++i) {
        auto& zelle = m_zellen[static_cast<std::size_t>(i)];
        zelle->m_feld = nullptr;
        zelle.reset();
    }
    m_zellenanzahl = 0;
    // Without a panel the field keeps its segments and value but has no cells; OnApplyTemplate
    // builds them later.
    if (!m_panel)
        return;
    m_panel->Children().Clear();
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        auto text = Neu<UI::Zelltext>();
        text->SetVerticalAlignment(VerticalAlignment::Center);
        auto zelle = Neu<Segmentzelle>(this, i, m_teile[static_cast<std::size_t>(i)].Art);
        zelle->m_text = text;
        zelle->SetChild(text);
        m_panel->FuegeHinzu(zelle);
        m_zellen[static_cast<std::size_t>(i)] = std::move(zelle);
        // The count grows with each stored cell. Should creating a later one throw, the destructor
        // and Zeige still meet filled slots only.
        m_zellenanzahl = i + 1;
    }
}

void Segmentfeld::OnApplyTemplate()
{
    // A template without this part leaves m_panel null and the field without cells.
    m_panel = GetTemplateChild<Panel>(kTeilSegmente);
    BaueZellen();
    Zeige();
    Faerbe();
}

void Segmentfeld::OnThemeChanged(const UI::Theme& alt, const UI::Theme& neu)
{
    Control::OnThemeChanged(alt, neu);
    InvalidateMeasure();
    InvalidateVisual();
    // The brushes are set on the cells as local values, so they have to be looked up again under
    // the new theme.
    Faerbe();
}

std::size_t Segmentfeld::Schreibe(std::int32_t index, char* puffer, std::size_t kapazitaet) const
{
    const Segmentteil& teil = m_teile[static_cast<std::size_t>(index)];
    // Literals are still written in an empty field, so a pattern "dd.MM" shows "--.--".
    if (m_istLeer && teil.Art != Segmentart::Literal) {
        if (kapazitaet < 2)
            return 0;
        puffer[0] = '-';
        puffer[1] = '-';
        return 2;
    }
    // A half-typed year is not in m_wert yet, so its digits are shown from the buffer, padded with
    // zeros: "20" typed into "yyyy" shows as "0020", a "2" typed into "yy" as "02".
    if (index == m_aktiv && m_ziffern > 0 && Segmente::IstJahr(teil.Art)) {
        const std::int32_t w = teil.Art == Segmentart::JahrKurz ? 2 : teil.Laenge < 5 ? 4 : teil.Laenge;
        const auto breite = static_cast<std::size_t>(std::max(m_ziffern, w));
        if (kapazitaet < breite)
            return 0;
        std::int64_t rest = m_getippt;
        // Filled from the right, one decimal digit per round; once the number is used up the
        // remaining places become zeros.
        for (std::size_t i = breite; i-- > 0; rest /= 10)
            puffer[i] = static_cast<char>('0' + rest % 10);
        return breite;
    }
    // The formatter receives just this segment's slice of the pattern, quotes included. A negative
    // result leaves the cell blank.
    const std::int32_t n = Format().Formatiere(
        m_wert, std::string_view(m_wirksam).substr(teil.Start, teil.Ende - teil.Start), puffer, kapazitaet);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void Segmentfeld::Zeige()
{
    char puffer[kTextpuffer];
    char16_t zeichen[kTextpuffer];
    for (std::int32_t i = 0; i < m_zellenanzahl; ++i) {
        const std::size_t n = Schreibe(i, puffer, kTextpuffer);
        m_zellen[static_cast<std::size_t>(i)]->Zelltext().SetzeText(
            zeichen, ZuUtf16(std::string_view(puffer, n), zeichen, kTextpuffer));
    }
}

void Segmentfeld::Faerbe()
{
    const bool fokus = HatTastaturfokus();
    const bool an = IsEnabled();
    for (std::int32_t i = 0; i < m_zellenanzahl; ++i) {
        Segmentzelle& zelle = *m_zellen[static_cast<std::size_t>(i)];
        Pinsel flaeche;
        Pinsel text;
        // Having the focus on the active segment outranks the disabled and placeholder colours.
        // Without focus the active cell looks like the others.
        if (i == m_aktiv && fokus) {
            flaeche = Ressource(*this, ThemeFarben::SegmentAuswahlFlaeche());
            text = Ressource(*this, ThemeFarben::SegmentAuswahlText());
        } else if (an) {
            // Where no case sets a text brush it stays null, which further down means "use the
            // inherited colour".
            if (m_istLeer && zelle.Art() != Segmentart::Literal)
                text = Ressource(*this, ThemeFarben::SegmentPlatzhalterText());
        } else {
            text = Ressource(*this, ThemeFarben::TextAus());
        }
        if (zelle.Background() != flaeche)
            zelle.SetBackground(flaeche);
        Pinsel bisher;
        const bool lokal = zelle.TryReadLocalValue(TextElement::ForegroundProperty(), bisher);
        // The local value is cleared and not set to null, so that the cell inherits its text
        // colour again. Both branches write only when something differs.
        if (!text) {
            if (lokal)
                zelle.ClearValue(TextElement::ForegroundProperty());
        } else if (!lokal || bisher != text) {
            zelle.SetValue(TextElement::ForegroundProperty(), text);
        }
    }
}

// --- Values ---

DateTime Segmentfeld::Begrenze(DateTime wert) const noexcept
{
    // Crossed bounds leave no range to clamp into; Minimum wins.
    if (m_maximum < m_minimum || wert < m_minimum)
        return m_minimum;
    return wert > m_maximum ? m_maximum : wert;
}

// The bounds are applied here, so callers may pass a value outside them.
void Segmentfeld::Aenderung(DateTime wert)
{
    const DateTime neu = Begrenze(wert);
    // An empty field goes on even with an equal value: choosing the hidden date again has to make
    // it visible and raise the callback.
    if (neu == m_wert && !m_istLeer)
        return;
    const bool warLeer = m_istLeer;
    m_istLeer = false;
    m_wert = neu;
    Zeige();
    if (warLeer)
        Faerbe();
    // Comes last because the callback may change the field again; by then value, flag and cells
    // already agree.
    MeldeWert();
}

void Segmentfeld::MeldeWert()
{
    // A callback that sets the value again gets here nested. At the limit the value is still
    // stored and shown, but the callback is skipped, which ends the recursion.
    if (m_tiefe >= kTiefe) {
        Kalenderregeln::MeldeUeberlauf(
            "WertGeaendert wurde 8-mal verschachtelt ausgelöst; die weiteren Meldungen entfallen.");
        return;
    }
    if (!m_wertGeaendert)
        return;
    ++m_tiefe;
    try {
        // A copy: the callback may replace itself.
        const Rueckruf rueckruf = m_wertGeaendert;
        rueckruf(*this);
    } catch (const std::exception&) {
        // The exception goes to the application and not to the caller, so the input handler
        // completes and the depth is counted down again.
        Anwendung::MeldeAusnahme(std::current_exception());
    }
    --m_tiefe;
}

// --- Moving between segments ---

std::int32_t Segmentfeld::Naechster(std::int32_t index, std::int32_t schritt) const noexcept
{
    // The start index is not tested itself, so Naechster(-1, 1) finds the first editable segment.
    // The result is -1 when none is left in that direction.
    for (std::int32_t i = index + schritt; i >= 0 && i < m_anzahl; i += schritt) {
        if (Bearbeitbar(i))
            return i;
    }
    return -1;
}

void Segmentfeld::SetzeAktiv(std::int32_t index)
{
    if (index < 0 || index >= m_anzahl || index == m_aktiv)
        return;
    m_aktiv = index;
    // Letters typed for a month name do not carry over to the next segment. The digit buffer is
    // not touched here; callers have closed it before.
    m_suchlaenge = 0;
    Faerbe();
}

// --- Keys, text, pointer, wheel and focus ---

void Segmentfeld::Taste(KeyEventArgs& e)
{
    if (e.Handled() || Verboten(e.Modifikatoren))
        return;
    const Key taste = Schreibrichtung::Waagrecht(this, e.Key);
    switch (taste) {
    // Enter applies a half-typed year but is not marked handled, so others can still react to the
    // key.
    case Key::Enter:
        SchliessePuffer();
        return;
    case Key::Left:
    case Key::Right: {
        // At the first or last editable segment nothing moves and the digit buffer stays open, yet
        // the key counts as handled.
        const std::int32_t n = Naechster(m_aktiv, taste == Key::Left ? -1 : 1);
        if (n >= 0) {
            SchliessePuffer();
            SetzeAktiv(n);
        }
        e.SetHandled(true);
        return;
    }
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
        // A locked field still lets the user move between segments but leaves the keys that change
        // values unhandled.
        if (m_istGesperrt)
            return;
        if (e.Key == Key::Up || e.Key == Key::Down)
            Drehe(e.Key == Key::Up ? 1 : -1);
        else
            Rand(e.Key == Key::End);
        e.SetHandled(true);
        return;
    default:
        return;
    }
}

void Segmentfeld::Zeichen(TextInputEventArgs& e)
{
    if (e.Handled() || m_istGesperrt || m_aktiv < 0 || Verboten(e.Modifikatoren))
        return;
    const std::int32_t c = e.Zeichen;
    if (c >= '0' && c <= '9') {
        // Digits count as handled even on a segment that takes none, such as a month name; Ziffer
        // then ignores them.
        e.SetHandled(true);
        Ziffer(c - '0');
        return;
    }
    if (c < 0 || c > 0xFFFF || !GeneralCategoryTable::IstBuchstabe(c))
        return;
    // Letters are marked handled just for the two kinds that search by letter; on a number segment
    // they pass on to others.
    const Segmentart art = m_teile[static_cast<std::size_t>(m_aktiv)].Art;
    if (art == Segmentart::Monatsname || art == Segmentart::Tageszeit)
        e.SetHandled(true);
    Buchstabe(static_cast<char32_t>(c));
}

void Segmentfeld::ZeigerGedrueckt(PointerEventArgs& e)
{
    if (e.Handled())
        return;
    e.SetHandled(true);
    // The press takes the focus even where it hits no editable cell.
    Focus();
    const Visual* v = e.Source();
    // The source is usually an element inside a cell, so the walk goes up until it meets one. The
    // first cell found ends the search, even if it is a separator and changes nothing.
    for (std::int32_t n = 0; v != nullptr && v != this && n < kZellsuche; ++n, v = v->VisualParent()) {
        const Segmentzelle* zelle = AlsTyp<Segmentzelle>(*v);
        if (zelle == nullptr)
            continue;
        if (zelle->Feld() == this && Bearbeitbar(zelle->Index())) {
            SchliessePuffer();
            SetzeAktiv(zelle->Index());
        }
        return;
    }
}

void Segmentfeld::RadGedreht(PointerWheelEventArgs& e)
{
    if (e.Handled() || m_istGesperrt || m_aktiv < 0 || e.RadY == 0)
        return;
    // The size of the wheel movement is ignored: one event is one step.
    Drehe(e.RadY > 0 ? 1 : -1);
    e.SetHandled(true);
}

void Segmentfeld::FokusGeaendert()
{
    // Runs for gaining and losing focus alike. On loss a half-typed year is applied, so leaving
    // the field does not discard it.
    if (!HatTastaturfokus())
        SchliessePuffer();
    Faerbe();
}

void Segmentfeld::FormatGeaendert()
{
    // A field with its own format does not depend on the current one. A field with just its own
    // pattern does, because names and designators come from the format.
    if (m_format)
        return;
    try {
        // Raised from the thread that changed the language, the rebuild
        // fails before it touches the field's state: the field shows the
        // old format until its next rebuild.
        PruefeZugriff();
        BaueTeile();
    } catch (const Exception&) {
        // Swallowed: the format change is no failure of the field.
    }
}

// --- Editing ---

void Segmentfeld::Ziffer(std::int32_t d)
{
    // Index and kind are kept because Aenderung can run the callback, which may change the active
    // segment or the pattern; WeiterNach compares against them.
    const std::int32_t index = m_aktiv;
    const Segmentart art = m_teile[static_cast<std::size_t>(index)].Art;
    if (!Segmente::IstZahl(art))
        return;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    Segmente::Bereich(art, m_wert, minimum, maximum);
    const std::int32_t grenze = art == Segmentart::Jahr ? 4 : 2;
    const bool jahr = Segmente::IstJahr(art);
    std::int32_t v = m_ziffern > 0 ? m_getippt * 10 + d : d;
    std::int32_t n = m_ziffern + 1;
    // A digit that does not fit starts a new number: in a month, 1 followed by 5 would be 15, so
    // the 5 alone is taken and gives May.
    if (n > grenze || (!jahr && v > maximum)) {
        v = d;
        n = 1;
    }
    m_getippt = v;
    m_ziffern = n;
    if (!jahr) {
        // Numbers other than years apply with each digit. A leading 0 is below the minimum of day
        // and month and just waits, so "05" becomes 5 with the second digit.
        if (v >= minimum)
            Aenderung(Segmente::Setze(art, m_wert, v));
        // The segment is finished when no further digit could fit. With a maximum of 31, a 3 stays
        // open because 30 is possible, while a 4 moves on at once. After "00" in a month the
        // buffer empties but the segment stays active.
        if (n >= grenze || v * 10 > maximum) {
            m_getippt = 0;
            m_ziffern = 0;
            if (v >= minimum)
                WeiterNach(index, art);
        }
        return;
    }
    // A year is not applied digit by digit, or typing 2025 would pass through the years 2, 20 and
    // 202.
    if (n < grenze) {
        Zeige();
        return;
    }
    // Emptied before the value is applied, because Schreibe would otherwise go on showing the
    // typed digits.
    m_getippt = 0;
    m_ziffern = 0;
    std::int64_t ganz = v;
    if (art == Segmentart::JahrKurz)
        ganz = Datumsleser::ZweistelligesJahr(v, m_wert.Day(), m_wert.Month(), Kalenderdienst::Heute());
    Uebernimm(art, ganz);
    WeiterNach(index, art);
}

void Segmentfeld::Uebernimm(Segmentart art, std::int64_t jahr)
{
    // There is no year 0, so typing "0000" leaves the value unchanged.
    if (jahr > 0)
        Aenderung(Segmente::Setze(art, m_wert, std::min<std::int64_t>(jahr, 9999)));
    // Aenderung returns without redrawing when the value stays the same; this call replaces the
    // typed digits with the stored year in that case too.
    Zeige();
}

void Segmentfeld::WeiterNach(std::int32_t index, Segmentart art)
{
    // Moves on only if the callback has left the same segment active; otherwise its choice stands.
    // After the last editable segment the position stays.
    if (index == m_aktiv && index < m_anzahl && m_teile[static_cast<std::size_t>(index)].Art == art) {
        const std::int32_t n = Naechster(index, 1);
        if (n >= 0)
            SetzeAktiv(n);
    }
    Zeige();
}

void Segmentfeld::SchliessePuffer()
{
    m_suchlaenge = 0;
    if (m_ziffern == 0)
        return;
    const std::int32_t v = m_getippt;
    const std::int32_t n = m_ziffern;
    // Emptied before Uebernimm, so that a callback which gets back here finds nothing left to
    // apply.
    m_getippt = 0;
    m_ziffern = 0;
    const Segmentart art = m_aktiv >= 0 ? m_teile[static_cast<std::size_t>(m_aktiv)].Art : Segmentart::Literal;
    // Other numbers were already applied digit by digit in Ziffer; just the display needs
    // refreshing.
    if (!Segmente::IstJahr(art)) {
        Zeige();
        return;
    }
    // One or two digits are expanded to a full year, three are taken literally: "202" is the year
    // 202.
    Uebernimm(art,
        n <= 2 ? Datumsleser::ZweistelligesJahr(v, m_wert.Day(), m_wert.Month(), Kalenderdienst::Heute()) : v);
}

void Segmentfeld::Drehe(std::int32_t schritt)
{
    if (m_aktiv < 0 || m_istGesperrt)
        return;
    // Applies a half-typed year first, so the step starts from what the user sees. The callback
    // may rebuild the segments meanwhile, hence the second test of m_aktiv.
    SchliessePuffer();
    if (m_aktiv < 0)
        return;
    Aenderung(Segmente::Dreh(m_teile[static_cast<std::size_t>(m_aktiv)].Art, m_wert, schritt));
}

void Segmentfeld::Rand(bool maximum)
{
    if (m_aktiv < 0)
        return;
    SchliessePuffer();
    if (m_aktiv < 0)
        return;
    const Segmentart art = m_teile[static_cast<std::size_t>(m_aktiv)].Art;
    std::int32_t mi = 0;
    std::int32_t ma = 0;
    Segmente::Bereich(art, m_wert, mi, ma);
    // The range here ignores Minimum and Maximum; Aenderung clamps afterwards. Home on a year asks
    // for year 1 and ends at Minimum if that is later.
    Aenderung(Segmente::Setze(art, m_wert, maximum ? ma : mi));
}

void Segmentfeld::Buchstabe(char32_t c)
{
    const Segmentteil& teil = m_teile[static_cast<std::size_t>(m_aktiv)];
    if (teil.Art == Segmentart::Monatsname) {
        const std::int32_t lauf = teil.Laenge;
        // The letter first extends the current search. If no month fits, it starts a new one: with
        // English names "j", "u" leads to June, and an "m" after that to March.
        if (!SucheMonat(c, lauf)) {
            m_suchlaenge = 0;
            SucheMonat(c, lauf);
        }
    } else if (teil.Art == Segmentart::Tageszeit) {
        WaehleTageszeit(c);
    }
}

bool Segmentfeld::SucheMonat(char32_t c, std::int32_t lauf)
{
    // A full search buffer starts over instead of writing past its end.
    if (m_suchlaenge >= static_cast<std::int32_t>(m_suche.size()))
        m_suchlaenge = 0;
    m_suche[static_cast<std::size_t>(m_suchlaenge++)] = c;
    const UI::Kalenderformat& format = Format();
    // A run of three letters is searched in the short names, a longer one in the full names,
    // matching what the cell shows.
    const auto namen = lauf < 4 ? format.MonateKurz() : format.Monate();
    // The first match in calendar order wins, so "j" finds January before June.
    for (std::int32_t i = 1; i <= 12; ++i) {
        if (BeginntOhneFall(namen[static_cast<std::size_t>(i - 1)], m_suche.data(), static_cast<std::size_t>(m_suchlaenge))) {
            Aenderung(Segmente::Setze(Segmentart::Monatsname, m_wert, i));
            return true;
        }
    }
    // Takes the unmatched letter back, leaving the buffer as it was before the call.
    --m_suchlaenge;
    return false;
}

void Segmentfeld::WaehleTageszeit(char32_t c)
{
    const char32_t gross = GrossInvariant(c);
    const UI::Kalenderformat& format = Format();
    const char32_t vor = ErsterGross(format.Vormittag());
    const char32_t nach = ErsterGross(format.Nachmittag());
    const bool v = vor != 0 && gross == vor;
    const bool n = nach != 0 && gross == nach;
    std::int32_t zahl;
    // A designator counts if just one of the two starts with the letter. If both or neither do, as
    // with equal first letters or empty designators, A and P decide.
    if (v != n)
        zahl = v ? 0 : 1;
    else if (gross == U'A')
        zahl = 0;
    else if (gross == U'P')
        zahl = 1;
    else
        return;
    Aenderung(Segmente::Setze(Segmentart::Tageszeit, m_wert, zahl));
}

// --- For the accessibility peers ---

std::string Segmentfeld::TextVon(std::int32_t index) const
{
    // Checked against the segments and not the cells, so the text is available before a template
    // is applied.
    if (index < 0 || index >= m_anzahl)
        return {};
    char puffer[kTextpuffer];
    // A pattern from outside may hold bad bytes; the cell shows U+FFFD.
    return Utf8Repariert(std::string_view(puffer, Schreibe(index, puffer, kTextpuffer)));
}

std::int32_t Segmentfeld::Position(std::int32_t index, std::int32_t& anzahl) const
{
    // Counts from 1 and over editable segments only: in "dd.MM.yyyy" the year has index 4 but
    // position 3 of 3. Position 0 means that the index is not editable.
    anzahl = 0;
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        if (!Bearbeitbar(i))
            continue;
        ++anzahl;
        if (i == index)
            position = anzahl;
    }
    return position;
}

std::int32_t Segmentfeld::Zahl(std::int32_t index) const
{
    // Reads the stored value even when the field is empty and its cells show dashes.
    return index >= 0 && index < m_anzahl ? Segmente::Lies(m_teile[static_cast<std::size_t>(index)].Art, m_wert) : 0;
}

void Segmentfeld::Bereich(std::int32_t index, std::int32_t& minimum, std::int32_t& maximum) const
{
    minimum = 0;
    maximum = 0;
    if (index < 0 || index >= m_anzahl)
        return;
    const Segmentart art = m_teile[static_cast<std::size_t>(index)].Art;
    Segmente::Bereich(art, m_wert, minimum, maximum);
    // Just the year is narrowed by Minimum and Maximum; for other kinds the full range is reported
    // and Aenderung clamps the resulting date.
    if (Segmente::IstJahr(art)) {
        minimum = std::max(minimum, m_minimum.Year());
        // With crossed bounds only the year of Minimum is left.
        maximum = std::max(std::min(maximum, m_maximum.Year()), minimum);
    }
}

void Segmentfeld::SetzeSegment(std::int32_t index, std::int64_t zahl)
{
    if (!Bearbeitbar(index))
        return;
    SchliessePuffer();
    // Closing the buffer can run the callback, which may set a shorter pattern, so the index is
    // tested again before it is used.
    if (!Bearbeitbar(index))
        return;
    Aenderung(Segmente::Setze(m_teile[static_cast<std::size_t>(index)].Art, m_wert, zahl));
}

void Segmentfeld::Aktiviere(std::int32_t index)
{
    // The focus is taken even if the segment cannot be edited; the active one then stays as it
    // was.
    if (Bearbeitbar(index)) {
        SchliessePuffer();
        SetzeAktiv(index);
    }
    Focus();
}

void Segmentfeld::SetzeSegmentText(std::int32_t index, std::optional<std::string_view> text)
{
    if (!text || !Bearbeitbar(index))
        return;
    const std::string_view t = Trimme(*text);
    // Digits come first for all editable kinds, so "5" works on a month name as well. A number
    // outside the range is clamped: "13" as a month becomes December.
    if (const auto zahl = LiesZahl(t)) {
        SetzeSegment(index, *zahl);
        return;
    }
    const Segmentart art = m_teile[static_cast<std::size_t>(index)].Art;
    const UI::Kalenderformat& format = Format();
    if (art == Segmentart::Monat || art == Segmentart::Monatsname) {
        for (std::int32_t i = 1; i <= 12; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            // Full and short names are both accepted, whichever form the pattern shows. Here the
            // whole name has to match, unlike the prefix search for typed letters; other text
            // changes nothing.
            if (GleichOhneFall(t, format.Monate()[k]) || GleichOhneFall(t, format.MonateKurz()[k])) {
                SetzeSegment(index, i);
                return;
            }
        }
    } else if (art == Segmentart::Tageszeit && !t.empty()) {
        // An empty designator names nothing, as for typed letters.
        if (!format.Vormittag().empty() && GleichOhneFall(t, format.Vormittag()))
            SetzeSegment(index, 0);
        else if (!format.Nachmittag().empty() && GleichOhneFall(t, format.Nachmittag()))
            SetzeSegment(index, 1);
    }
}

std::unique_ptr<AutomationPeer> Segmentzelle::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SegmentzellePeer>(*this);
}

std::unique_ptr<AutomationPeer> Segmentfeld::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SegmentfeldPeer>(*this);
}

}
