// The calendar's template half: finding the parts, building the month
// panels and their cells once per template, and the refresh that fills
// them, writing only what changed.
#include "ui/controls/basic/date/Calendar.h"

#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Monatsraster.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Panel.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// The refresh indexes both Tagesknoepfe and Sperren with this count, so it has to match the 6 by 7
// buttons made in BaueMonatsteile and the 42 flags of a block.
constexpr std::int32_t kZellen = Monatsraster::kZellen;

// Compares with what GetValue returns, so a value that is already in effect causes no write and
// none of the work a property change brings.
template <typename T>
void SetzeWennAnders(UIElement& e, const ZerantProperty<T>& p, T wert)
{
    if (!WertGleich(e.GetValue(p), wert))
        e.SetValue(p, wert);
}

// Accepts null because a template may leave out a part; callers pass their part pointers without
// testing them.
void Sichtbarkeit(UIElement* e, Visibility v)
{
    if (e != nullptr)
        SetzeWennAnders(*e, Visual::VisibilityProperty(), v);
}

// UTF-8 into a reused UTF-16 buffer: a refresh allocates nothing once it
// has grown to the longest text.
const std::u16string& ZuUtf16(std::string_view utf8)
{
    // One buffer per thread, shared by all callers: the returned reference holds its text only
    // until the next call on that thread. Hand the text on before converting another one.
    thread_local std::u16string puffer;
    puffer.clear();
    // LiesCodepunkt moves i past the bytes it has read, which is why the loop has no step of its
    // own.
    for (std::size_t i = 0; i < utf8.size();)
        AnhaengenUtf16(puffer, LiesCodepunkt(utf8, i));
    return puffer;
}

// For elements created in code. Without an effective theme the style comes from Fluent::Hell(),
// and the local shared pointer keeps a found theme alive while its style is applied.
void StilAn(FrameworkElement& e)
{
    const std::shared_ptr<const Theme> theme = e.WirksamesTheme();
    e.WendeThemeStilAn(theme ? *theme : *Fluent::Hell());
}

// With strecken the text element fills the width of its slot, otherwise it is as wide as its text.
// The text is centred in both cases.
std::shared_ptr<Zelltext> Textzelle(bool strecken)
{
    auto text = Neu<Zelltext>();
    text->SetTextAlignment(Text::TextAusrichtung::Mitte);
    text->SetHorizontalAlignment(strecken ? HorizontalAlignment::Stretch : HorizontalAlignment::Center);
    text->SetVerticalAlignment(VerticalAlignment::Center);
    return text;
}

bool TabStop(const UIElement& e) { return e.GetValue(UIElement::IsTabStopProperty()); }
void SetzeTabStop(UIElement& e, bool wert) { e.SetValue(UIElement::IsTabStopProperty(), wert); }

template <typename T>
std::shared_ptr<T> Teil(Control& c, std::string_view name)
{
    return c.GetTemplateChild<T>(name);
}

}

// --- Template application ---

void Calendar::OnApplyTemplate()
{
    // The old parts hold raw pointers to this calendar, and the lists filled below are appended
    // to. Without this step a second template would leave old handlers connected and double the
    // cells.
    LoeseTeile();
    // Filled outside m_bloecke and added further down. Until then Aktualisiere finds the list
    // empty and returns, so it cannot work on a half-built panel.
    Monatsblock erster;
    BaueMonatsteile(erster, Teil<Panel>(*this, "PART_Tage"), Teil<Panel>(*this, "PART_Wochentage"),
        Teil<Kalendergitter>(*this, "PART_Gitter"), Teil<Button>(*this, "PART_Titel"),
        Teil<Button>(*this, "PART_Zurueck"), Teil<Button>(*this, "PART_Vor"));

    m_teilMonate = Teil<Kalenderraster>(*this, "PART_Monate");
    if (m_teilMonate) {
        m_teilMonate->m_besitzer = this;
        // The same twelve buttons serve both upper levels: the months of a year, or the ten years
        // of a decade with one neighbour on either side. AktualisiereJahre decides which.
        for (std::int32_t i = 0; i < 12; ++i) {
            auto zelle = Neu<CalendarButton>();
            zelle->m_besitzer = this;
            zelle->m_index = i;
            zelle->SetFocusable(true);
            // Every month button starts without a tab stop; AktualisiereJahre later gives it to
            // one of them, so Tab enters the group once and not twelve times.
            SetzeTabStop(*zelle, false);
            m_teilMonate->FuegeHinzu(zelle);
            m_monatsknoepfe.push_back(std::move(zelle));
        }
    }
    m_teilRaster = Teil<Panel>(*this, "PART_Raster");
    m_teilMonat = Teil<FrameworkElement>(*this, "PART_Monat");

    m_teilHeute = Teil<Button>(*this, "PART_Heute");
    if (m_teilHeute) {
        m_teilHeute->SetContent(Objekt(std::static_pointer_cast<UIElement>(Neu<Zelltext>())));
        // The lambda captures this as a raw pointer, so the returned token is kept for LoeseTeile
        // to remove the handler.
        m_heuteHandler = m_teilHeute->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [this](UIElement& s, RoutedEventArgs&) { HeuteGeklickt(&s); });
        Visual* eltern = m_teilHeute->VisualParent();
        if (eltern != nullptr && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(Panel::kTyp)) {
            auto* panel = static_cast<Panel*>(eltern);
            // Only a weak reference to the panel is kept. The button itself survives its removal
            // because m_teilHeute still owns it.
            m_heutePanel = std::static_pointer_cast<Panel>(panel->shared_from_this());
            panel->Entferne(m_teilHeute.get());
        }
        MerkeKnopf(m_teilHeute.get(), 3, 0);
    }

    // BaueWeitere returns at once on an empty list and carries the front block over, so the first
    // block has to be in place before the call. The refresh follows when the further panels exist.
    m_bloecke.push_back(std::move(erster));
    BaueWeitere();
    m_neufokus = m_fokusDrin;
    Aktualisiere();
}

// The kind tells the buttons apart: 0 goes back, 1 goes forward, 2 is the title and 3 is the today
// button. A plain Button in the template is passed over here but still works through its click
// handler, which is added separately.
void Calendar::MerkeKnopf(Button* knopf, std::int32_t art, std::int32_t panel)
{
    if (knopf == nullptr || !knopf->LaufzeitTyp().IstGleichOderAbgeleitet(Kalenderknopf::kTyp))
        return;
    auto* k = static_cast<Kalenderknopf*>(knopf);
    k->m_besitzer = this;
    k->m_art = art;
    k->m_panel = panel;
}

void Calendar::LoeseTeile()
{
    // Cells may live on for a while through other shared pointers, so their owner pointers are
    // cleared before the lists let go of them. LoeseBlock leaves the month control in the block,
    // hence the extra step for it here.
    for (Monatsblock& b : m_bloecke) {
        LoeseBlock(b);
        if (b.Steuerelement)
            b.Steuerelement->m_besitzer = nullptr;
    }
    for (const auto& zelle : m_monatsknoepfe)
        zelle->m_besitzer = nullptr;
    m_monatsknoepfe.clear();
    if (m_teilMonate)
        m_teilMonate->m_besitzer = nullptr;
    if (m_teilHeute) {
        if (m_teilHeute->LaufzeitTyp().IstGleichOderAbgeleitet(Kalenderknopf::kTyp))
            static_cast<Kalenderknopf&>(*m_teilHeute).m_besitzer = nullptr;
        // Removing a handler needs both the button and the token, so this has to happen before
        // either is reset below.
        if (m_heuteHandler)
            m_teilHeute->RemoveHandler(ButtonBase::ClickEvent(), m_heuteHandler);
    }
    m_heuteHandler.reset();
    m_heutePanel.reset();
    m_teilHeute.reset();
    m_teilMonate.reset();
    m_teilRaster.reset();
    m_teilMonat.reset();
    m_bloecke.clear();
}

// Takes a block back to its unbuilt state so that BaueMonatsteile can fill it again. Owner
// pointers and click handlers go first, while the parts are still reachable through the block.
void Calendar::LoeseBlock(Monatsblock& b)
{
    for (const auto& zelle : b.Tagesknoepfe)
        zelle->m_besitzer = nullptr;
    for (const auto& kopf : b.Spaltenkoepfe)
        kopf->m_besitzer = nullptr;
    for (Button* knopf : {b.Titelknopf.get(), b.Zurueckknopf.get(), b.Vorknopf.get()})
        if (knopf != nullptr && knopf->LaufzeitTyp().IstGleichOderAbgeleitet(Kalenderknopf::kTyp))
            static_cast<Kalenderknopf*>(knopf)->m_besitzer = nullptr;
    if (b.Gitter)
        b.Gitter->m_besitzer = nullptr;
    if (b.Titelknopf && b.TitelHandler)
        b.Titelknopf->RemoveHandler(ButtonBase::ClickEvent(), b.TitelHandler);
    if (b.Zurueckknopf && b.ZurueckHandler)
        b.Zurueckknopf->RemoveHandler(ButtonBase::ClickEvent(), b.ZurueckHandler);
    if (b.Vorknopf && b.VorHandler)
        b.Vorknopf->RemoveHandler(ButtonBase::ClickEvent(), b.VorHandler);
    // These three outlive the reset. BaueMonatsteile stamps the index on the new cells,
    // BaueWeitere still needs the control to take it out of the grid, and the flags stay as last
    // computed until a refresh rewrites them.
    const std::int32_t index = b.Index;
    const std::array<bool, 42> sperren = b.Sperren;
    std::shared_ptr<Kalendermonat> steuerelement = std::move(b.Steuerelement);
    b = Monatsblock{};
    b.Index = index;
    b.Sperren = sperren;
    b.Steuerelement = std::move(steuerelement);
}

void Calendar::BaueMonatsteile(Monatsblock& block, const std::shared_ptr<Panel>& tage,
    const std::shared_ptr<Panel>& wochentage, const std::shared_ptr<Kalendergitter>& gitter,
    const std::shared_ptr<Button>& titel, const std::shared_ptr<Button>& zurueck, const std::shared_ptr<Button>& vor)
{
    // Each part may be null; what depends on it is then not built, and the refresh methods test
    // for the gap. The lists are appended to, so the block must be empty on entry.
    block.Gitter = gitter;
    if (gitter) {
        gitter->m_besitzer = this;
        gitter->m_panel = block.Index;
    }
    if (tage) {
        for (std::int32_t r = 0; r < 6; ++r) {
            auto zeile = Neu<Kalenderzeile>();
            StilAn(*zeile);
            zeile->m_zeile = r;
            zeile->SetRows(1);
            zeile->Automation().SetRolle(AutomationRolle::Tabellenzeile);
            auto nummer = Textzelle(false);
            // The week number is the first child of its row and stays collapsed until
            // AktualisiereWochennummern shows it together with the corner field. If just one of
            // the two were shown, the weekday headings would shift against the day columns.
            nummer->SetVisibility(Visibility::Collapsed);
            nummer->SetValue(TextElement::FontSizeProperty(), 12.0);
            zeile->FuegeHinzu(nummer);
            block.Wochennummern.push_back(std::move(nummer));
            for (std::int32_t c = 0; c < 7; ++c) {
                auto zelle = Neu<CalendarDayButton>();
                zelle->m_besitzer = this;
                zelle->m_panel = block.Index;
                // Cells are numbered row by row: row 2, column 3 is cell 2 * 7 + 3 = 17. The
                // refresh reads the date for a cell from the month grid under the same number.
                zelle->m_index = r * 7 + c;
                zelle->SetFocusable(true);
                // Day cells start without a tab stop; AktualisiereTabStop gives it to a single
                // cell across the panels.
                SetzeTabStop(*zelle, false);
                zeile->FuegeHinzu(zelle);
                block.Tagesknoepfe.push_back(std::move(zelle));
            }
            tage->FuegeHinzu(zeile);
            block.Zeilen.push_back(std::move(zeile));
        }
    }
    if (wochentage) {
        // Counterpart of the week number column in the heading row. It has to be added before the
        // seven headings to stand in front of them.
        block.Eckfeld = Textzelle(true);
        block.Eckfeld->SetVisibility(Visibility::Collapsed);
        wochentage->FuegeHinzu(block.Eckfeld);
        for (std::int32_t c = 0; c < 7; ++c) {
            auto text = Textzelle(true);
            auto kopf = Neu<Kalenderkopf>();
            StilAn(*kopf);
            kopf->m_besitzer = this;
            kopf->m_spalte = c;
            kopf->Automation().SetRolle(AutomationRolle::Spaltenkopf);
            kopf->SetChild(text);
            wochentage->FuegeHinzu(kopf);
            block.Wochentagtexte.push_back(std::move(text));
            block.Spaltenkoepfe.push_back(std::move(kopf));
        }
    }
    block.Titelknopf = titel;
    if (titel) {
        // The title's text element is kept in the block so that AktualisiereTitel can rewrite the
        // text without replacing the button's content.
        block.Titelfeld = Neu<Zelltext>();
        titel->SetContent(Objekt(std::static_pointer_cast<UIElement>(block.Titelfeld)));
        block.TitelHandler = titel->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [this](UIElement& s, RoutedEventArgs&) { TitelGeklickt(&s); });
    }
    block.Zurueckknopf = zurueck;
    if (zurueck)
        block.ZurueckHandler = zurueck->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [this](UIElement& s, RoutedEventArgs&) { ZurueckGeklickt(&s); });
    block.Vorknopf = vor;
    if (vor)
        block.VorHandler = vor->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [this](UIElement& s, RoutedEventArgs&) { VorGeklickt(&s); });
    // Runs after the handlers are attached but does not depend on them; null buttons are accepted.
    MerkeKnopf(zurueck.get(), 0, block.Index);
    MerkeKnopf(vor.get(), 1, block.Index);
    MerkeKnopf(titel.get(), 2, block.Index);
}

void Calendar::BaueWeitere()
{
    if (m_bloecke.empty())
        return;
    // Blocks from 1 on are taken down and made anew, while block 0 belongs to the calendar's own
    // template and stays.
    for (std::size_t i = 1; i < m_bloecke.size(); ++i) {
        Monatsblock& b = m_bloecke[i];
        LoeseBlock(b);
        if (!b.Steuerelement)
            continue;
        b.Steuerelement->m_besitzer = nullptr;
        // The control may have belonged to the grid of an earlier template, so it is removed only
        // if the present grid is really its parent.
        if (m_teilRaster && b.Steuerelement->VisualParent() == m_teilRaster.get()) {
            m_teilRaster->Entferne(b.Steuerelement.get());
            m_teilRaster->InvalidateMeasure();
        }
    }
    // In 64 bits: the product of two large counts must not overflow.
    const std::int32_t n = m_teilRaster
        ? static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(m_spalten) * m_zeilen, 1, 12))
        : 1;
    // Moving the front block into a fresh list drops all the others in one go. With 2 columns and
    // 2 rows n is 4 and three blocks are added; 5 by 4 would be 20 and is cut to 12. Without a
    // grid part n is 1.
    std::vector<Monatsblock> neu;
    neu.reserve(static_cast<std::size_t>(n));
    neu.push_back(std::move(m_bloecke.front()));
    m_bloecke = std::move(neu);
    for (std::int32_t i = 1; i < n; ++i) {
        auto monat = Neu<Kalendermonat>();
        StilAn(*monat);
        monat->m_besitzer = this;
        monat->m_panel = i;
        monat->SetFocusable(false);
        SetzeTabStop(*monat, false);
        Monatsblock b;
        b.Index = i;
        b.Steuerelement = monat;
        // The block has to be listed with its control before the control's template is applied,
        // because MonatsvorlageAngewendet finds the block by looking for that control.
        m_bloecke.push_back(std::move(b));
        m_teilRaster->FuegeHinzu(monat);
    }
    if (m_teilRaster && m_teilRaster->LaufzeitTyp().IstGleichOderAbgeleitet(UniformGrid::kTyp)) {
        auto& raster = static_cast<UniformGrid&>(*m_teilRaster);
        SetzeWennAnders(raster, UniformGrid::ColumnsProperty(), std::max(1, m_spalten));
        SetzeWennAnders(raster, UniformGrid::RowsProperty(), std::max(1, m_zeilen));
    }
    // A single month needs no gap. With several, each has 6 on every side, which makes 12 between
    // neighbours; the first month gets its margin through PART_Monat.
    const double m = n == 1 ? 0 : 6;
    const Thickness rand{m, m, m, m};
    if (m_teilMonat)
        SetzeWennAnders(*m_teilMonat, FrameworkElement::MarginProperty(), rand);
    // The size is read again on each pass because the list can change during ApplyTemplate.
    for (std::size_t i = 1; i < m_bloecke.size(); ++i) {
        // Holding the control: applying its template calls back and may
        // rebuild the blocks.
        const std::shared_ptr<Kalendermonat> monat = m_bloecke[i].Steuerelement;
        monat->SetMargin(rand);
        monat->ApplyTemplate();
    }
}

void Calendar::MonatsvorlageAngewendet(Kalendermonat& monat)
{
    // Block 0 has no month control of its own, so with fewer than two blocks there is nothing to
    // find. A control that is no longer listed is ignored in the same way.
    if (m_bloecke.size() < 2)
        return;
    for (std::size_t i = 1; i < m_bloecke.size(); ++i) {
        Monatsblock& b = m_bloecke[i];
        if (b.Steuerelement.get() != &monat)
            continue;
        // A template can be applied more than once. Without this the 42 new day buttons would be
        // appended to the old ones and the refresh would go on filling the old cells.
        LoeseBlock(b);
        BaueMonatsteile(b, Teil<Panel>(monat, "PART_Tage"), Teil<Panel>(monat, "PART_Wochentage"),
            Teil<Kalendergitter>(monat, "PART_Gitter"), Teil<Button>(monat, "PART_Titel"),
            Teil<Button>(monat, "PART_Zurueck"), Teil<Button>(monat, "PART_Vor"));
        Aktualisiere();
        // The refresh may have touched the list, so neither b nor the loop is used after it.
        return;
    }
}

// --- Refresh ---

void Calendar::ZeigeEbene(CalendarMode modus)
{
    const bool monat = modus == CalendarMode::Month;
    const UI::Visibility tage = monat ? Visibility::Visible : Visibility::Hidden;
    // Needs at least one block, which Aktualisiere has checked. In the first panel only the grid
    // is hidden, since its heading shows the year or decade title; the further panels disappear
    // whole. Hidden, unlike Collapsed, keeps the space, so the calendar does not change size
    // between levels.
    Sichtbarkeit(m_bloecke.front().Gitter.get(), tage);
    for (std::size_t i = 1; i < m_bloecke.size(); ++i)
        Sichtbarkeit(m_bloecke[i].Steuerelement.get(), tage);
    Sichtbarkeit(m_teilMonate.get(), monat ? Visibility::Hidden : Visibility::Visible);
}

void Calendar::AktualisiereHeute()
{
    // A button without a visual parent is already out of its panel. If the panel remembered by
    // OnApplyTemplate is gone, nothing is removed.
    if (!m_teilHeute || m_teilHeute->VisualParent() == nullptr)
        return;
    if (const std::shared_ptr<Panel> panel = m_heutePanel.lock())
        panel->Entferne(m_teilHeute.get());
}

void Calendar::Aktualisiere()
{
    // Before the template is applied, or when it has no PART_Tage, there are no cells to fill.
    // This lets callers ask for a refresh at any time.
    if (m_bloecke.empty() || m_bloecke.front().Tagesknoepfe.empty())
        return;
    // Asked before anything is hidden or disabled, because those changes can move the focus. The
    // answer decides at the end whether the current cell is focused again.
    const bool fokus = FokusImGitter();
    const Kalenderformat& format = WirksamesFormat();
    const DateTime anzeige = DisplayDate();
    const CalendarMode modus = DisplayMode();
    const std::optional<DateTime> start = DisplayDateStart();
    const std::optional<DateTime> ende = DisplayDateEnd();
    ZeigeEbene(modus);
    AktualisiereHeute();

    if (modus != CalendarMode::Month) {
        AktualisiereJahre(format, anzeige, modus, start, ende);
        AktualisiereTitel(format, anzeige, modus, 0);
        AktualisiereNavigation(anzeige, modus, start, ende);
    } else {
        // Read once for all panels, so that a refresh running over midnight cannot mark two
        // different days.
        const DateTime t = Kalenderdienst::Heute();
        m_letztesHeute = t;
        // A preview needs two different days. The ends are put in order because the range can be
        // drawn backwards: from the 12th to the 9th gives lo = 9th and hi = 12th.
        const bool vorschau = m_vorschauVon && m_vorschauBis && m_vorschauVon->Date() != m_vorschauBis->Date();
        const DateTime lo = vorschau ? std::min(m_vorschauVon->Date(), m_vorschauBis->Date()) : DateTime();
        const DateTime hi = vorschau ? std::max(m_vorschauVon->Date(), m_vorschauBis->Date()) : DateTime();
        const Sperrpraedikat praedikat = GetValue(IstGesperrtProperty());
        const bool heuteMarkieren = IsTodayHighlighted();
        const std::int32_t ersterTag = FirstDayOfWeek();
        const std::int32_t n = static_cast<std::int32_t>(m_bloecke.size());
        // Shared by all panels, so a predicate that keeps throwing is reported once per refresh
        // and not once per day.
        bool gemeldet = false;
        for (std::int32_t p = 0; p < n; ++p) {
            Monatsblock& b = m_bloecke[static_cast<std::size_t>(p)];
            // A further panel has no cells until its template has been applied; that later
            // triggers a refresh of its own.
            if (b.Tagesknoepfe.empty())
                continue;
            const std::optional<DateTime> erster = ErsterMonat(anzeige, p);
            b.HatMonat = erster.has_value();
            // No month exists for this panel, so its cells, flags and title are emptied; otherwise
            // they would keep showing the month from the refresh before.
            if (!erster) {
                b.Sperren.fill(false);
                for (const auto& zelle : b.Tagesknoepfe)
                    zelle->Setze(false, DateTime(), nullptr, false, false, true, false, false, false);
                if (b.Titelfeld)
                    b.Titelfeld->SetzeText(nullptr, 0);
                continue;
            }
            b.Monatsanfang = *erster;
            const Monatsraster g = Monatsraster::Fuer(*erster, ersterTag);
            AktualisiereKopf(format, p, g.ErsterWochentag());
            AktualisiereTitel(format, *erster, CalendarMode::Month, p);
            std::int32_t aufrufe = 0;
            for (std::int32_t i = 0; i < kZellen; ++i) {
                CalendarDayButton& zelle = *b.Tagesknoepfe[static_cast<std::size_t>(i)];
                // With 3 leading cells and a month of 30 days, cells 3 to 32 belong to the month,
                // 0 to 2 lie before it and 33 to 41 after it.
                const bool drin = i >= g.Vorlauf() && i < g.Vorlauf() + g.Tage();
                const bool vorne = i < g.Vorlauf();
                std::optional<DateTime> tag;
                // Days of the month before appear only in the first panel and days of the month
                // after only in the last. Otherwise neighbouring panels would show the same day
                // twice, and a date would no longer lead to one cell.
                if (drin || (vorne && p == 0) || (!drin && !vorne && p == n - 1))
                    tag = g.Tag(i);
                // The limits are compared as whole days, so a time of day in DisplayDateStart does
                // not cut off its own day. The grid itself may also have no date for a cell.
                if (!tag || (start && *tag < start->Date()) || (ende && *tag > ende->Date())) {
                    b.Sperren[static_cast<std::size_t>(i)] = false;
                    zelle.Setze(false, DateTime(), nullptr, false, false, true, false, false, false);
                    continue;
                }
                const DateTime d = *tag;
                bool gesperrt = m_sperrliste && m_sperrliste->Contains(d);
                // The predicate is asked only for days the list does not already block. Both the
                // holder and the function in it can be empty, hence the two tests.
                if (!gesperrt && praedikat && *praedikat && aufrufe < kZellen) {
                    ++aufrufe;
                    try {
                        gesperrt = (*praedikat)(d);
                    } catch (...) {
                        // A day whose check throws counts as not blocked, and the refresh goes on
                        // with the next cell.
                        if (!gemeldet) {
                            gemeldet = true;
                            Anwendung::MeldeAusnahme(std::current_exception());
                        }
                        gesperrt = false;
                    }
                }
                b.Sperren[static_cast<std::size_t>(i)] = gesperrt;
                zelle.Setze(true, d, &Zahl(d.Day()), heuteMarkieren && d == t, m_auswahl.IndexOf(d.Date()) >= 0,
                    !drin, gesperrt, vorschau && lo <= d && d <= hi, false);
            }
            // Has to follow the cell loop, because a row gets its number only if one of its cells
            // holds a date.
            AktualisiereWochennummern(format, p, g);
        }
        // Needs the cells of every panel filled, since the target cell is searched across all of
        // them. The month buttons then give up their tab stop, as they are hidden at this level.
        AktualisiereTabStop();
        for (const auto& zelle : m_monatsknoepfe)
            if (TabStop(*zelle))
                SetzeTabStop(*zelle, false);
        AktualisiereNavigation(anzeige, modus, start, ende);
    }
    if (fokus)
        FokussiereAktuellen();
    AutomationBeobachtung::Geaendert(this);
}

void Calendar::AktualisiereKopf(const Kalenderformat& format, std::int32_t panel, std::int32_t f)
{
    Monatsblock& b = m_bloecke[static_cast<std::size_t>(panel)];
    if (!b.Wochentagtexte.empty()) {
        std::int32_t laenge = 2;
        // The theme sets the length of the weekday names: up to 1 picks the single letters, 2 the
        // short form, anything above the abbreviations. Without the resource it is 2.
        if (!TryFindResource(ThemeMasse::KalenderWochentagLaenge(), laenge))
            laenge = 2;
        bool gross = false;
        const bool grossAn = TryFindResource(ThemeMasse::KalenderWochentagGross(), gross) && gross;
        const auto namen = laenge <= 1 ? format.WochentageBuchstabe()
            : laenge == 2              ? format.WochentageKnapp()
                                       : format.WochentageKurz();
        for (std::int32_t c = 0; c < 7; ++c) {
            // The outer step keeps the index within 0 to 6 even for a negative f: f = 1 and c = 6
            // gives 0, f = -1 and c = 0 gives 6.
            const std::string& name = namen[static_cast<std::size_t>(((f + c) % 7 + 7) % 7)];
            const std::u16string& text = ZuUtf16(name);
            Zelltext& zelle = *b.Wochentagtexte[static_cast<std::size_t>(c)];
            // Names longer than 16 UTF-16 units keep their case even if the theme asks for
            // capitals.
            if (grossAn && text.size() <= 16)
                zelle.SetzeText(GrossInvariant(std::u16string_view(text)));
            else
                zelle.SetzeText(text);
        }
    }
    if (b.Eckfeld) {
        bool kopf = false;
        if (ShowWeekNumbers() && TryFindResource(ThemeMasse::KalenderWochenKopf(), kopf) && kopf)
            b.Eckfeld->SetzeText(ZuUtf16(format.WocheKurz()));
        else
            b.Eckfeld->SetzeText(nullptr, 0);
    }
}

void Calendar::AktualisiereKopfNachThemewechsel()
{
    // Length and case of the headings come from theme resources, so they are written again without
    // a full refresh. At the other levels this can wait, since the refresh for the month level
    // writes them anyway.
    if (DisplayMode() != CalendarMode::Month)
        return;
    const std::int32_t f = FirstDayOfWeek();
    for (std::size_t p = 0; p < m_bloecke.size(); ++p)
        if (!m_bloecke[p].Wochentagtexte.empty())
            AktualisiereKopf(WirksamesFormat(), static_cast<std::int32_t>(p), ((f % 7) + 7) % 7);
}

void Calendar::AktualisiereWochennummern(const Kalenderformat& format, std::int32_t panel, const Monatsraster& g)
{
    Monatsblock& b = m_bloecke[static_cast<std::size_t>(panel)];
    if (b.Wochennummern.empty())
        return;
    const bool an = ShowWeekNumbers();
    const UI::Visibility v = an ? Visibility::Visible : Visibility::Collapsed;
    // The corner field follows the same switch as the six numbers, which keeps headings and day
    // columns in line.
    Sichtbarkeit(b.Eckfeld.get(), v);
    for (std::int32_t r = 0; r < 6; ++r) {
        Zelltext& zelle = *b.Wochennummern[static_cast<std::size_t>(r)];
        Sichtbarkeit(&zelle, v);
        if (!an)
            continue;
        bool datum = false;
        // One dated cell is enough for a number. Rows made up only of days left out between panels
        // or outside the limits stay blank, as does any result not between 1 and 53.
        for (std::int32_t c = 0; c < 7 && !datum; ++c)
            datum = b.Tagesknoepfe[static_cast<std::size_t>(r * 7 + c)]->HatDatum();
        const std::int32_t w = datum ? g.Wochennummer(r, &format) : 0;
        if (w >= 1 && w <= 53)
            zelle.SetzeText(Zahl(w));
        else
            zelle.SetzeText(nullptr, 0);
    }
}

void Calendar::AktualisiereTitel(const Kalenderformat& format, DateTime datum, CalendarMode modus, std::int32_t panel)
{
    Monatsblock& b = m_bloecke[static_cast<std::size_t>(panel)];
    if (!b.Titelfeld)
        return;
    // The text goes into a buffer that is reused, and the returned length marks its end; 0 means
    // there is no title to show.
    const std::size_t n = Titeltext(format, datum, modus, m_titelpuffer.data(), m_titelpuffer.size());
    if (n == 0)
        b.Titelfeld->SetzeText(nullptr, 0);
    else
        b.Titelfeld->SetzeText(ZuUtf16(std::string_view(m_titelpuffer.data(), n)));
}

void Calendar::AktualisiereJahre(const Kalenderformat& format, DateTime anzeige, CalendarMode modus,
    std::optional<DateTime> start, std::optional<DateTime> ende)
{
    if (m_monatsknoepfe.empty())
        return;
    const bool irgendeine = !m_auswahl.Empty();
    // A period is allowed as soon as it overlaps the limits. With a start of 20 March 2024, March
    // stays enabled because its last day is not before the 20th, while February is disabled.
    const auto erlaubt = [&](DateTime erster, DateTime letzter) {
        return (!start || start->Date() <= letzter) && (!ende || erster <= ende->Date());
    };
    for (std::int32_t i = 0; i < 12; ++i) {
        CalendarButton& zelle = *m_monatsknoepfe[static_cast<std::size_t>(i)];
        if (modus == CalendarMode::Year) {
            const std::optional<DateTime> erster = Jahresraster::Fuer(anzeige).Monat(i);
            if (!erster) {
                zelle.Setze(false, DateTime(), {}, true, false, false);
                continue;
            }
            // The first day plus the length less one: 1 February 2024 plus 28 days is the 29th.
            const DateTime letzter
                = erster->AddDays(DateTime::DaysInMonth(erster->Year(), erster->Month()) - 1);
            zelle.Setze(true, *erster, ZuUtf16(format.MonateKurz()[static_cast<std::size_t>(i)]), false,
                irgendeine && m_auswahl.ContainsAnyBetween(*erster, letzter), erlaubt(*erster, letzter));
        } else {
            // For 2024 the decade starts at 2020, so cell 1 is 2020 and cells 0 and 11 are the
            // neighbours 2019 and 2030, marked as outside. At the ends of the supported years a
            // cell can have no year.
            const Jahrzehntraster raster{anzeige.Year() - anzeige.Year() % 10};
            const std::optional<std::int32_t> jahr = raster.Jahr(i);
            if (!jahr) {
                zelle.Setze(false, DateTime(), {}, true, false, false);
                continue;
            }
            const DateTime erster(*jahr, 1, 1, 0, 0, 0, 0, anzeige.Kind());
            const DateTime letzter(*jahr, 12, 31, 0, 0, 0, 0, anzeige.Kind());
            const std::string text = std::to_string(*jahr);
            zelle.Setze(true, erster, ZuUtf16(text), i == 0 || i == 11,
                irgendeine && m_auswahl.ContainsAnyBetween(erster, letzter), erlaubt(erster, letzter));
        }
    }
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (TabStop(*zelle))
                SetzeTabStop(*zelle, false);
    // Must come after the cells are filled, because the choice depends on which of them hold a
    // date and are enabled. With -1 no button gets the tab stop.
    const std::int32_t aktuell = AktuellerMonatsknopf();
    for (std::int32_t i = 0; i < 12; ++i) {
        CalendarButton& zelle = *m_monatsknoepfe[static_cast<std::size_t>(i)];
        if (TabStop(zelle) != (i == aktuell))
            SetzeTabStop(zelle, i == aktuell);
    }
}

std::int32_t Calendar::AktuellerMonatsknopf() const
{
    if (m_monatsknoepfe.empty())
        return -1;
    const DateTime a = DisplayDate();
    // March gives cell 2. In a decade the first cell is the neighbour before it, so 2024 gives 4 +
    // 1 = 5. If that cell cannot be used, the first usable one is taken.
    const std::int32_t i = DisplayMode() == CalendarMode::Year ? a.Month() - 1 : a.Year() % 10 + 1;
    const auto taugt = [&](std::int32_t j) {
        const CalendarButton& z = *m_monatsknoepfe[static_cast<std::size_t>(j)];
        return z.HatDatum() && z.IsEnabled();
    };
    if (taugt(i))
        return i;
    for (std::int32_t j = 0; j < 12; ++j)
        if (taugt(j))
            return j;
    return -1;
}

void Calendar::AktualisiereNavigation(
    DateTime anzeige, CalendarMode modus, std::optional<DateTime> start, std::optional<DateTime> ende)
{
    bool zurueck = false;
    bool vor = false;
    const std::int32_t jahr = anzeige.Year();
    if (modus == CalendarMode::Year) {
        zurueck = jahr > 1 && (!start || start->Year() < jahr);
        vor = jahr < 9999 && (!ende || jahr < ende->Year());
    } else if (modus == CalendarMode::Decade) {
        // For 2024 a is 2020: back needs a start year before 2020, forward an end year of 2030 or
        // later. The years 1 to 9 give a = 0, where there is no decade before.
        const std::int32_t a = jahr - jahr % 10;
        zurueck = a > 0 && (!start || start->Year() < a);
        vor = a + 10 <= 9999 && (!ende || ende->Year() >= a + 10);
    } else {
        // Months are counted through, so a change of year needs no special case. Three panels from
        // March 2024 end at m + 2, May, and forward is allowed only while the end limit lies in a
        // later month.
        const std::int32_t m = JahrMonat(anzeige);
        const std::int32_t n = Anzahl();
        zurueck = m > 1 * 12 + 1 && (!start || JahrMonat(*start) < m);
        vor = m + n - 1 < 9999 * 12 + 12 && (!ende || m + n - 1 < JahrMonat(*ende));
    }
    // The last panel of the first row; with more columns than panels the
    // row ends at the last panel, so the button never vanishes.
    const std::int32_t letzte
        = modus == CalendarMode::Month && Anzahl() > 1 ? std::clamp(m_spalten, 1, Anzahl()) - 1 : 0;
    for (std::size_t p = 0; p < m_bloecke.size(); ++p) {
        const Monatsblock& b = m_bloecke[p];
        SetzeKopfknopf(b.Zurueckknopf.get(), p == 0, zurueck);
        SetzeKopfknopf(b.Vorknopf.get(), static_cast<std::int32_t>(p) == letzte, vor);
    }
}

void Calendar::SetzeKopfknopf(Button* knopf, bool gezeigt, bool erlaubt)
{
    if (knopf == nullptr)
        return;
    // Hidden keeps the button's space, so the title does not move in panels without arrows. The
    // enabled state is left alone while the button is not shown.
    Sichtbarkeit(knopf, gezeigt ? Visibility::Visible : Visibility::Hidden);
    if (gezeigt && knopf->IsEnabled() != erlaubt)
        knopf->SetIsEnabled(erlaubt);
}

CalendarDayButton* Calendar::ZielKnopf() const
{
    // First choice is the cell of the focus date. If that date is not on show, the first cell with
    // a date inside its own month takes over; null means that no panel has one.
    const Fund f = Finde(m_fokus);
    if (f.Gefunden && static_cast<std::size_t>(f.Panel) < m_bloecke.size()) {
        const Monatsblock& b = m_bloecke[static_cast<std::size_t>(f.Panel)];
        if (!b.Tagesknoepfe.empty()) {
            CalendarDayButton* zelle = b.Tagesknoepfe[static_cast<std::size_t>(f.Zelle)].get();
            if (zelle->HatDatum())
                return zelle;
        }
    }
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (zelle->HatDatum() && !zelle->IsInactive())
                return zelle.get();
    return nullptr;
}

void Calendar::AktualisiereTabStop()
{
    // With no target the comparison is false for every cell, so all tab stops are cleared. Only
    // cells whose state differs are written.
    const CalendarDayButton* ziel = ZielKnopf();
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (TabStop(*zelle) != (zelle.get() == ziel))
                SetzeTabStop(*zelle, zelle.get() == ziel);
}

}
