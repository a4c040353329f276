/*
 * Builds the three-part mail area and keeps its message list filled. Folder, search text and
 * unread switch meet in FuelleListe: without search text it builds the rows at once, with one it
 * hands the folder to Suchlauf, which matches in slices and delivers the hits when done. Both ways
 * end in ZeigeEintraege, which swaps the list's source and restores the selection, and the list
 * then asks BaueZeile for the row visuals. A counter in Suchlauf marks superseded searches, and
 * m_setztAuswahl separates selection by code from selection by the user. BaueMailbereich has to
 * run before FuelleListe, because it creates m_suche.
 */
#include "app/Datenzeile.h"
#include "app/Farben.h"
#include "app/Hauptfenster.h"
#include "app/Lesebereich.h"
#include "app/Objektliste.h"

#include "base/Unicode.h"
#include "mailmodel/Datumsgruppe.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Nachrichtenliste.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/Style.h"

#include <chrono>

namespace Zerant::Mail::Client {

namespace {

using Nachrichtenzeiger = std::shared_ptr<Modell::Nachricht>;

// Keeps the order and gives one object per row. A message is wrapped as its shared pointer and a
// group as Gruppenzeile; the selection handler and BaueZeile ask for exactly these types, so a
// change here has to be made there too.
std::vector<UI::Objekt> AlsObjekte(const std::vector<Modell::Listenzeile>& zeilen)
{
    std::vector<UI::Objekt> objekte;
    objekte.reserve(zeilen.size());
    for (const Modell::Listenzeile& zeile : zeilen) {
        if (const auto* nachricht = std::get_if<Nachrichtenzeiger>(&zeile))
            objekte.push_back(UI::Objekt::Von(*nachricht));
        else
            objekte.push_back(UI::Objekt::Von(std::get<Modell::Gruppenzeile>(zeile)));
    }
    return objekte;
}

std::shared_ptr<UI::TextBlock> Textblock()
{
    return UI::Neu<UI::TextBlock>();
}

}

// Typing waits for a pause before it searches, and the search itself runs
// in slices at the lowest priority, so neither a keystroke nor a big folder
// holds up input and drawing: matching may read every body from the data
// file. A newer keystroke or refill supersedes whatever runs.
class Suchlauf {
public:
    // Counted from the last keystroke, since each one restarts the timer: keys at 0, 150 and 300
    // ms lead to one search at about 500 ms.
    static constexpr std::int64_t kPauseMs = 200;
    // The most one slice matches for before it lets a frame through.
    static constexpr std::chrono::milliseconds kScheibe{ 8 };

    explicit Suchlauf(std::weak_ptr<Hauptfenster> fenster)
        : m_fenster(std::move(fenster))
    {
    }

    // A keystroke: the search starts once typing pauses.
    void Tippe()
    {
        // A slice already posted still carries the old number and drops out when it runs, so
        // nothing has to be removed from the dispatcher's queue.
        ++m_folge;
        m_sucht = false;
        const std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Aktuell();
        // Without a dispatcher no timer could tick, so the list is filled within this call.
        if (!dispatcher) {
            if (const auto fenster = m_fenster.lock())
                fenster->FuelleListe();
            return;
        }
        // The timer is bound to one dispatcher and is built anew when the current one is another.
        if (!m_pause || m_pause->DerDispatcher() != dispatcher) {
            m_pause = std::make_unique<UI::DispatcherTimer>(dispatcher, UI::DispatcherPrioritaet::Normal);
            m_pause->SetInterval(TimeSpan::FromMilliseconds(kPauseMs));
            const std::weak_ptr<Hauptfenster> schwach = m_fenster;
            m_pause->Tick().Add([schwach](UI::DispatcherTimer& zeitgeber) {
                // Stopped on its first tick, so one pause gives one search and Laeuft no longer
                // counts the timer as waiting.
                zeitgeber.Stop();
                if (const auto fenster = Hauptfenster::Noch(schwach))
                    fenster->FuelleListe();
            });
        }
        m_pause->Stop();
        m_pause->Start();
    }

    // Nothing waits or matches any more.
    void Halte()
    {
        ++m_folge;
        m_sucht = false;
        if (m_pause)
            m_pause->Stop();
    }

    // The folder must not be null; FuelleListe checks that. Halte comes first because it raises
    // m_folge, and the new search has to carry the raised number, or its own first slice would
    // count as superseded.
    void Beginne(const std::shared_ptr<Modell::Mailordner>& ordner, std::string text, bool nurUngelesen)
    {
        Halte();
        auto stand = std::make_shared<Stand>();
        stand->folge = m_folge;
        // The search keeps its own list of pointers, so mail arriving in or leaving the folder
        // between two slices cannot shift the index naechste.
        stand->nachrichten = ordner->Nachrichten();
        stand->text = std::move(text);
        stand->nurUngelesen = nurUngelesen;
        m_sucht = true;
        // With no dispatcher there is nothing to post to: a deadline that is never reached lets
        // one call match the whole folder, and the result is shown before Beginne returns.
        if (!UI::Dispatcher::Aktuell()) {
            while (Scheibe(*stand, std::chrono::steady_clock::time_point::max())) {
            }
            Fertig(*stand);
            return;
        }
        Plane(stand);
    }

    // True during the typing pause as well as during the matching, so a caller waiting for the
    // result does not stop between the two.
    bool Laeuft() const { return m_sucht || (m_pause && m_pause->IsEnabled()); }

private:
    // All that one search needs from slice to slice. The posted closures share it, and it goes
    // away with the last of them.
    struct Stand {
        std::uint64_t folge = 0;
        std::vector<Nachrichtenzeiger> nachrichten;
        std::size_t naechste = 0;
        std::vector<Nachrichtenzeiger> treffer;
        std::string text;
        bool nurUngelesen = false;
    };

    void Plane(const std::shared_ptr<Stand>& stand)
    {
        const std::weak_ptr<Hauptfenster> schwach = m_fenster;
        UI::Dispatcher::Aktuell()->Post(UI::DispatcherPrioritaet::Hintergrund, [schwach, stand] {
            const auto fenster = Hauptfenster::Noch(schwach);
            if (!fenster)
                return;
            // Reached through the window, which is held for the length of this call, and not
            // through a captured this that might be gone by the time the slice runs.
            Suchlauf& lauf = *fenster->m_suche;
            // A search begun as number 4 ends here without posting again once a keystroke or
            // refill has made the counter 5; its hits are never shown.
            if (stand->folge != lauf.m_folge)
                return;
            if (lauf.Scheibe(*stand, std::chrono::steady_clock::now() + kScheibe))
                lauf.Plane(stand);
            else
                lauf.Fertig(*stand);
        });
    }

    // Matches until the deadline, at least one message; whether any remain.
    static bool Scheibe(Stand& stand, std::chrono::steady_clock::time_point frist)
    {
        // An empty folder skips the loop and returns false, so Fertig follows at once with no
        // hits. If time runs out on the very last message, the index already equals the size and
        // the result is false too.
        while (stand.naechste < stand.nachrichten.size()) {
            const Nachrichtenzeiger& n = stand.nachrichten[stand.naechste++];
            // The cheap unread test stands first, so a read message is dropped without Passt
            // having to look into its text.
            if (!(stand.nurUngelesen && n->Gelesen()) && n->Passt(stand.text))
                stand.treffer.push_back(n);
            if (std::chrono::steady_clock::now() >= frist)
                break;
        }
        return stand.naechste < stand.nachrichten.size();
    }

    // The hits go through the same Nachrichtenliste::Baue as an unsearched folder, so both kinds
    // of list are grouped by the same code.
    void Fertig(const Stand& stand)
    {
        m_sucht = false;
        if (const auto fenster = m_fenster.lock())
            fenster->ZeigeEintraege(Modell::Nachrichtenliste::Baue(stand.treffer, fenster->Jetzt(), stand.nurUngelesen, std::nullopt));
    }

    // Weak because the window owns this object through m_suche; a strong pointer would close a
    // cycle and neither would be freed.
    std::weak_ptr<Hauptfenster> m_fenster;
    std::unique_ptr<UI::DispatcherTimer> m_pause;
    std::uint64_t m_folge = 0;
    bool m_sucht = false;
};

// --- Rows ---

Hauptfenster::Zeile::Zeile(DateTime jetzt)
    : m_balken(UI::Neu<UI::Border>())
    , m_absender(Textblock())
    , m_betreff(Textblock())
    , m_zeit(Textblock())
    , m_marken(Textblock())
    , m_vorschau(Textblock())
    , m_wurzel(UI::Neu<UI::DockPanel>())
    , m_jetzt(jetzt)
{
    m_balken->SetWidth(3);
    m_balken->SetMargin(UI::Thickness{ 0, 0, 8, 0 });
    m_absender->SetValue(UI::TextElement::FontSizeProperty(), 15.0);
    m_absender->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
    m_betreff->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
    m_zeit->SetMargin(UI::Thickness{ 8, 0, 0, 0 });
    m_marken->SetHorizontalAlignment(UI::HorizontalAlignment::Right);
    m_vorschau->SetValue(UI::TextElement::ForegroundProperty(), Farben::Nebentext());
    m_vorschau->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
    m_wurzel->SetMargin(UI::Thickness{ 0, 4, 4, 6 });

    auto raster = UI::Neu<UI::Grid>();
    auto stern = std::make_shared<UI::ColumnDefinition>();
    // The star column takes the width that the marks and the time leave over, which gives sender
    // and subject a limit at which their ellipsis can set in.
    stern->SetWidth(UI::GridLength::Star(1));
    auto rest = std::make_shared<UI::ColumnDefinition>();
    rest->SetWidth(UI::GridLength::Auto());
    raster->ColumnDefinitions().Add(stern);
    raster->ColumnDefinitions().Add(rest);
    for (int i = 0; i < 2; ++i) {
        auto zeile = std::make_shared<UI::RowDefinition>();
        zeile->SetHeight(UI::GridLength::Auto());
        raster->RowDefinitions().Add(zeile);
    }
    const auto setze = [&raster](const std::shared_ptr<UI::TextBlock>& block, int zeile, int spalte) {
        UI::Grid::SetRow(*block, zeile);
        UI::Grid::SetColumn(*block, spalte);
        raster->FuegeHinzu(block);
    };
    setze(m_absender, 0, 0);
    setze(m_marken, 0, 1);
    setze(m_betreff, 1, 0);
    setze(m_zeit, 1, 1);

    auto spalte = UI::Neu<UI::StackPanel>();
    spalte->SetOrientation(UI::Orientation::Vertical);
    spalte->FuegeHinzu(raster);
    spalte->FuegeHinzu(m_vorschau);
    UI::DockPanel::SetDock(m_balken.get(), UI::Dock::Left);
    m_wurzel->FuegeHinzu(m_balken);
    m_wurzel->FuegeHinzu(spalte);
}

// Sets every value that depends on the read or flagged state, in both directions, so calling it
// again on the same row leaves nothing of the old state. Read means weight 400 and a transparent
// bar; unread means weight 600 and the accent colour. The bar keeps its width of 3 either way, so
// the text does not move.
void Hauptfenster::Zeile::Zeige(const Modell::Nachricht& nachricht)
{
    const bool gelesen = nachricht.Gelesen();
    const std::int32_t gewicht = gelesen ? 400 : 600;
    const Farben::Pinsel& farbe = gelesen ? Farben::Text() : Farben::Akzent();
    m_balken->SetBackground(gelesen ? Farben::Durchsichtig() : Farben::Akzent());
    m_absender->SetText(nachricht.Absender().Anzeige());
    m_absender->SetValue(UI::TextElement::FontWeightProperty(), gewicht);
    m_betreff->SetText(nachricht.Betreff());
    m_betreff->SetValue(UI::TextElement::ForegroundProperty(), farbe);
    m_betreff->SetValue(UI::TextElement::FontWeightProperty(), gewicht);
    // Worded relative to the time given to the constructor, so a row that stays on screen does not
    // follow the clock.
    m_zeit->SetText(Modell::Datumsgruppe::Zeitangabe(nachricht.Datum(), m_jetzt));
    m_zeit->SetValue(UI::TextElement::ForegroundProperty(), farbe);
    m_zeit->SetValue(UI::TextElement::FontWeightProperty(), gewicht);
    // The first part is made a std::string because two plain literals cannot be joined with +.
    // Both marks share one block and thus one colour: on a flagged message the paper clip takes
    // the flag's colour too.
    m_marken->SetText(std::string(nachricht.HatAnhaenge() ? "📎" : "") + (nachricht.Gekennzeichnet() ? " ⚑" : ""));
    m_marken->SetValue(
        UI::TextElement::ForegroundProperty(), nachricht.Gekennzeichnet() ? Farben::Kennzeichen() : Farben::Nebentext());
    m_vorschau->SetText(nachricht.Vorschau());
}

// --- The mail area ---

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueMailbereich()
{
    // Has to exist before Filtere(false) further down, which reaches FuelleListe, and that uses
    // m_suche without a null test.
    m_suche = std::make_shared<Suchlauf>(Schwach());
    RichteBaumEin();
    auto baumflaeche = Flaeche(m_baum, 0, 0, 4, 0);

    // The handlers below are stored in controls that the window itself holds, so they capture it
    // weakly; a strong pointer would keep the window alive through its own children.
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    const auto schalter = [schwach](const std::shared_ptr<UI::TextBlock>& kopf, bool nurUngelesen) {
        kopf->AddHandler<UI::PointerEventArgs>(UI::UIElement::PointerReleasedEvent(),
            [schwach, nurUngelesen](UI::UIElement&, UI::PointerEventArgs&) {
                if (const auto selbst = Noch(schwach))
                    selbst->Filtere(nurUngelesen);
            });
    };
    schalter(m_alle, false);
    schalter(m_nurUngelesenSchalter, true);

    auto kopf = UI::Neu<UI::DockPanel>();
    kopf->SetMargin(UI::Thickness{ 12, 8, 12, 6 });
    auto sortierung = UI::Neu<UI::TextBlock>();
    sortierung->SetText("Nach Datum ˅   ↑");
    sortierung->SetValue(UI::TextElement::ForegroundProperty(), Farben::Text());
    sortierung->SetVerticalAlignment(UI::VerticalAlignment::Center);
    UI::DockPanel::SetDock(sortierung.get(), UI::Dock::Right);
    kopf->FuegeHinzu(sortierung);
    auto schalterleiste = UI::Neu<UI::StackPanel>();
    schalterleiste->SetOrientation(UI::Orientation::Horizontal);
    schalterleiste->SetSpacing(14);
    schalterleiste->FuegeHinzu(m_alle);
    schalterleiste->FuegeHinzu(m_nurUngelesenSchalter);
    kopf->FuegeHinzu(schalterleiste);

    m_liste->SetItemTemplate(std::make_shared<const UI::DataTemplate>([schwach](const UI::Objekt& eintrag) {
        return Datenzeile::Fuer(eintrag, [schwach](const UI::Objekt& wert) {
            const auto selbst = schwach.lock();
            return selbst ? std::static_pointer_cast<UI::UIElement>(selbst->BaueZeile(wert))
                          : std::static_pointer_cast<UI::UIElement>(UI::Neu<UI::TextBlock>());
        });
    }));
    m_liste->SetCanReorderItems(true);
    // The preview handlers answer each drag over the list with None and mark it handled before the
    // list's own drop handling gets it, so the order set by ZeigeEintraege stands even with
    // CanReorderItems on.
    const auto keinAblegen = [](UI::UIElement&, UI::DragEventArgs& e) {
        e.Effekt = UI::DragDropEffects::None;
        e.SetHandled(true);
    };
    m_liste->AddHandler<UI::DragEventArgs>(UI::UIElement::PreviewDragEnterEvent(), keinAblegen);
    m_liste->AddHandler<UI::DragEventArgs>(UI::UIElement::PreviewDragOverEvent(), keinAblegen);
    m_liste->AddHandler<UI::DragEventArgs>(UI::UIElement::PreviewDropEvent(), keinAblegen);
    auto stil = std::make_shared<UI::Style>(UI::ListBoxItem::kTyp);
    // Without stretching, a row would be only as wide as its content, and the right-hand column
    // with time and marks would not line up from row to row.
    stil->Setze(UI::Control::HorizontalContentAlignmentProperty(), UI::HorizontalAlignment::Stretch);
    m_liste->SetItemContainerStyle(stil);
    m_liste->AddHandler<UI::SelectionChangedEventArgs>(
        UI::Selector::SelectionChangedEvent(), [schwach](UI::UIElement&, UI::SelectionChangedEventArgs&) {
            const auto selbst = schwach.lock();
            // While ZeigeEintraege swaps the source the selection changes by code. Passing that on
            // would rebuild the reading pane and could mark a message as read that nobody opened.
            if (!selbst || selbst->m_setztAuswahl)
                return;
            // A group header holds no message pointer, so selecting one leaves the reading pane as
            // it is.
            if (const auto* nachricht = selbst->m_liste->SelectedItem().Als<Nachrichtenzeiger>(); nachricht && *nachricht)
                selbst->WaehleNachricht(*nachricht);
        });

    auto listenbereich = UI::Neu<UI::DockPanel>();
    UI::DockPanel::SetDock(kopf.get(), UI::Dock::Top);
    listenbereich->FuegeHinzu(kopf);
    listenbereich->FuegeHinzu(m_liste);
    auto listenflaeche = Flaeche(listenbereich, 0, 0, 4, 0);

    Filtere(false);

    auto leseflaeche = Flaeche(m_lesehalter, 0, 0, 0, 0);

    auto raster = UI::Neu<UI::Grid>();
    raster->SetMargin(UI::Thickness{ 0, 0, 8, 0 });
    // Tree, splitter, list, splitter, reading pane. The first four take 340 + 4 + 360 + 4 = 708,
    // so a grid 1200 wide leaves 492 for the pane, which alone grows and shrinks with the window.
    for (const auto breite : { UI::GridLength::Pixel(340), UI::GridLength::Pixel(4), UI::GridLength::Pixel(360),
             UI::GridLength::Pixel(4), UI::GridLength::Star(1) }) {
        auto spalte = std::make_shared<UI::ColumnDefinition>();
        spalte->SetWidth(breite);
        raster->ColumnDefinitions().Add(spalte);
    }
    const auto setze = [&raster](const std::shared_ptr<UI::UIElement>& element, int spalte) {
        UI::Grid::SetColumn(*element, spalte);
        raster->FuegeHinzu(element);
    };
    setze(baumflaeche, 0);
    for (const int spalte : { 1, 3 }) {
        auto teiler = UI::Neu<UI::GridSplitter>();
        teiler->SetHorizontalAlignment(UI::HorizontalAlignment::Stretch);
        teiler->SetBackground(Farben::Durchsichtig());
        setze(teiler, spalte);
    }
    setze(listenflaeche, 2);
    setze(leseflaeche, 4);

    // Puts the placeholder text into the reading pane, which would otherwise start without
    // content.
    WaehleNachricht(nullptr);
    return raster;
}

// The one way to refill the list after a change of folder, filter or search text. Text of blanks
// alone counts as no search. While a search runs in the folder already shown, the old rows stay
// until the hits replace them, so the list does not blink at each pause in typing.
void Hauptfenster::FuelleListe()
{
    const std::string suche(Trimme(std::string_view(m_suchfeld->Text())));
    if (m_ordner && !suche.empty()) {
        // The old rows would be another folder's while the search runs.
        if (m_gezeigterOrdner != m_ordner)
            ZeigeEintraege({});
        m_gezeigterOrdner = m_ordner;
        m_suche->Beginne(m_ordner, suche, m_nurUngelesen);
    } else {
        // Needed even when no search text is left: a slice still waiting would otherwise finish
        // later and put its hits over the full list.
        m_suche->Halte();
        m_gezeigterOrdner = m_ordner;
        ZeigeEintraege(m_ordner ? Modell::Nachrichtenliste::Baue(m_ordner->Nachrichten(), Jetzt(), m_nurUngelesen, std::nullopt)
                                : std::vector<Modell::Listenzeile>{});
    }
    ZeigeZaehler();
}

void Hauptfenster::ZeigeEintraege(const std::vector<Modell::Listenzeile>& zeilen)
{
    // The map belongs to the rows about to be replaced; BaueZeile enters the new ones as the list
    // asks for them.
    m_zeilen.clear();
    auto eintraege = std::make_shared<Objektliste>(AlsObjekte(zeilen));
    // Compares pointers, not contents. If the open message is not among the new rows, nothing is
    // selected, but m_nachricht stays set and the reading pane keeps showing it.
    const bool enthalten = m_nachricht
        && std::any_of(zeilen.begin(), zeilen.end(), [this](const Modell::Listenzeile& zeile) {
               const auto* nachricht = std::get_if<Nachrichtenzeiger>(&zeile);
               return nachricht && *nachricht == m_nachricht;
           });
    m_setztAuswahl = true;
    try {
        m_liste->SetItemsSource(eintraege);
        if (enthalten)
            m_liste->SetSelectedItem(UI::Objekt::Von(m_nachricht));
    } catch (...) {
        // Left set after an exception, the flag would make the list ignore every later click.
        m_setztAuswahl = false;
        throw;
    }
    m_setztAuswahl = false;
}

void Hauptfenster::Filtere(bool nurUngelesen)
{
    // Set before FuelleListe at the end, which reads it.
    m_nurUngelesen = nurUngelesen;
    const auto setze = [](UI::TextBlock& schalter, bool aktiv) {
        schalter.SetValue(UI::TextElement::ForegroundProperty(), aktiv ? Farben::Akzent() : Farben::Text());
        schalter.SetValue(UI::TextElement::FontWeightProperty(), aktiv ? 600 : 400);
    };
    setze(*m_nurUngelesenSchalter, nurUngelesen);
    setze(*m_alle, !nurUngelesen);
    FuelleListe();
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueZeile(const UI::Objekt& eintrag)
{
    if (const auto* nachricht = eintrag.Als<Nachrichtenzeiger>(); nachricht && *nachricht) {
        auto zeile = std::make_shared<Zeile>(Jetzt());
        zeile->Zeige(**nachricht);
        // Keyed by the message's address, so the row for a message can be found without going
        // through the list. A second row for the same message takes the place of the first.
        m_zeilen[nachricht->get()] = zeile;
        return zeile->Wurzel();
    }
    auto kopf = UI::Neu<UI::TextBlock>();
    if (const auto* gruppe = eintrag.Als<Modell::Gruppenzeile>())
        kopf->SetText("˅  " + gruppe->Gruppe.Titel);
    kopf->SetValue(UI::TextElement::FontWeightProperty(), 600);
    kopf->SetValue(UI::TextElement::ForegroundProperty(), Farben::Text());
    kopf->SetMargin(UI::Thickness{ 4, 6, 4, 4 });
    return kopf;
}

void Hauptfenster::WaehleNachricht(const std::shared_ptr<Modell::Nachricht>& nachricht)
{
    m_nachricht = nachricht;
    if (!nachricht) {
        m_lesehalter->SetContent(UI::Objekt(Leer("Wählen Sie ein Element aus, um es zu lesen.")));
        return;
    }
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    // Wraps a step on the window into a callback without arguments that does nothing once the
    // window is gone, since the buttons of the reading pane may outlive it.
    const auto aktion = [schwach](std::function<void(Hauptfenster&)> tue) {
        return [schwach, tue = std::move(tue)] {
            if (const auto selbst = Noch(schwach))
                tue(*selbst);
        };
    };
    m_lesehalter->SetContent(UI::Objekt(Lesebereich::Baue(nachricht,
        aktion([](Hauptfenster& f) { f.Antworte(false); }), aktion([](Hauptfenster& f) { f.Antworte(true); }),
        aktion([](Hauptfenster& f) { f.LeiteWeiter(); }))));
    // Opening a message is what marks it as read. The test spares messages already read a needless
    // change.
    if (!nachricht->Gelesen())
        SetzeGelesen(nachricht, true);
}

bool Hauptfenster::SucheLaeuft() const noexcept
{
    // m_suche is null until BaueMailbereich has run, and then nothing is searching.
    return m_suche && m_suche->Laeuft();
}

void Hauptfenster::SucheGeaendert()
{
    if (m_suche)
        m_suche->Tippe();
}

}
