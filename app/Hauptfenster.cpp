/*
 * Assembles the main window around the mail area and connects its commands to the methods that
 * carry them out. NachErzeugung creates the shared controls, lays out the frame, fills the tree,
 * selects a first folder and posts the start work. Event handlers hold the window weakly and look
 * it up on each call; asynchronous commands run through Nebenher on the UI dispatcher. Closing the
 * window leads to Geschlossen, which requests the stop and releases the account manager.
 */
#include "app/Hauptfenster.h"

#include "app/Baumknoten.h"
#include "app/Farben.h"
#include "base/Exception.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Postfach.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/StatusBar.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/controls/items/menus/RibbonGroup.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/theme/Fluent.h"

#include <asio/co_spawn.hpp>

#include <algorithm>
#include <utility>

namespace Zerant::Mail::Client {

namespace {

constexpr const char* kAktuell = "Alle Ordner sind auf dem neuesten Stand.";

// The button shows only the glyph; the name goes to its automation data.
struct Navigationseintrag {
    const char* glyphe;
    const char* name;
};

// The position in the table is the area number that BaueNavigation gives each button and
// ZeigeBereich receives. kPlatzhalter uses the same index, so entries must be added or moved in
// both tables together.
constexpr Navigationseintrag kNavigation[Hauptfenster::kBereiche] = {
    { "✉", "E-Mail" },
    { "📅", "Kalender" },
    { "👥", "Kontakte" },
    { "☑", "Aufgaben" },
};

// ZeigeBereich shows m_mailbereich for the mail area and reads this table only for the others,
// hence the null entry. A null for another area would be turned into a std::string, which is not
// allowed.
constexpr const char* kPlatzhalter[Hauptfenster::kBereiche] = {
    nullptr,
    "Der Kalender folgt nach der E-Mail.",
    "Die Kontakte folgen nach der E-Mail.",
    "Die Aufgaben folgen nach der E-Mail.",
};

std::shared_ptr<UI::TextBlock> Textblock(const std::string& text)
{
    auto block = UI::Neu<UI::TextBlock>();
    block->SetText(text);
    return block;
}

}

Hauptfenster::Hauptfenster(std::shared_ptr<Modell::Postfach> postfach, std::optional<UI::SystemDarstellung> darstellung,
    Uhr uhr, std::shared_ptr<Modell::AutoArchivSpeicher> regeln, std::shared_ptr<Modell::KontoVerwaltung> verwaltung)
    : m_postfach(std::move(postfach))
    , m_darstellung(std::move(darstellung))
    , m_uhr(std::move(uhr))
    , m_regeln(std::move(regeln))
    , m_verwaltung(std::move(verwaltung))
{
    // Checks the member because the parameter has already been moved from. The mailbox is the only
    // required argument: a missing clock is replaced below, and without rules or a manager
    // PosteStartarbeit leaves out the matching work.
    if (!m_postfach)
        throw ArgumentNullException("postfach");
    if (!m_uhr)
        m_uhr = [] { return DateTime::Now(); };
}

Hauptfenster::~Hauptfenster() = default;

// The wiring stands here and not in the constructor because Schwach uses shared_from_this, which
// works only once a shared_ptr owns the window.
void Hauptfenster::NachErzeugung()
{
    Window::NachErzeugung();

    // These controls come before any Baue call: BaueKopf places m_suchfeld, and BaueStatusleiste
    // takes m_elemente, m_ungelesen and m_status as they are.
    m_baum = UI::Neu<UI::TreeView>();
    m_liste = UI::Neu<UI::ListBox>();
    m_liste->SetBorderThickness(UI::Thickness{ 0, 0, 0, 0 });
    m_suchfeld = UI::Neu<UI::TextBox>();
    m_suchfeld->SetPlaceholderText("Suchen");
    m_suchfeld->SetWidth(360);
    m_suchfeld->SetHeight(30);
    m_elemente = Textblock("");
    m_ungelesen = Textblock("");
    m_status = Textblock(kAktuell);
    m_alle = Kopfschalter("Alle");
    m_nurUngelesenSchalter = Kopfschalter("Ungelesen");
    m_inhalt = UI::Neu<UI::ContentControl>();
    m_lesehalter = UI::Neu<UI::ContentControl>();

    // The accent repeats the value of Farben::Akzent, so both have to change together if theme and
    // own colours are to match.
    SetTheme(UI::Fluent::Erzeuge(
        false, UI::Fluent::Argb(0xFF0F6CBD), m_darstellung ? std::string_view(m_darstellung->Systemschrift) : ""));
    SetTitle("Zerant.Mail");
    SetWidth(1600);
    SetHeight(1000);
    SetBackground(Farben::Fenster());

    m_mailbereich = BaueMailbereich();
    auto navigation = BaueNavigation();
    auto statusleiste = BaueStatusleiste();
    auto oben = UI::Neu<UI::StackPanel>();
    oben->SetOrientation(UI::Orientation::Vertical);
    oben->FuegeHinzu(BaueKopf());
    oben->FuegeHinzu(BaueMenueband());

    // The order of adding decides the layout: the status bar takes the full width at the bottom,
    // the navigation the left edge above it, the header the top of what remains, and m_inhalt,
    // added last without a dock, the rest.
    auto wurzel = UI::Neu<UI::DockPanel>();
    UI::DockPanel::SetDock(statusleiste.get(), UI::Dock::Bottom);
    UI::DockPanel::SetDock(navigation.get(), UI::Dock::Left);
    UI::DockPanel::SetDock(oben.get(), UI::Dock::Top);
    wurzel->FuegeHinzu(statusleiste);
    wurzel->FuegeHinzu(navigation);
    wurzel->FuegeHinzu(oben);
    wurzel->FuegeHinzu(m_inhalt);
    SetContent(UI::Objekt(wurzel));

    FuelleBaum();
    ZeigeBereich(kBereichMail);
    // Needs the roots from FuelleBaum. Roots without children are skipped, such as a favourites
    // root with nothing in it; if no root has a child, nothing is selected here.
    const auto erste = std::find_if(
        m_wurzeln.begin(), m_wurzeln.end(), [](const auto& knoten) { return !knoten->Kinder().empty(); });
    if (erste != m_wurzeln.end()) {
        (*erste)->SetOffen(true);
        // SetOffen only changes the node's flag, so the tree is told to refresh that node before
        // its first child is selected.
        m_baum->Aktualisiere(UI::Objekt(*erste));
        m_baum->Auswaehlen(UI::Objekt((*erste)->Kinder().front()));
    }

    PosteStartarbeit();

    // The window owns the event, so a strong pointer in the handler would keep the window alive
    // through itself. The handler uses lock directly and not Noch, because Noch returns null for a
    // closed window and the cleanup must run just then.
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    Closed().Add([schwach](UI::Window&) {
        if (const auto selbst = schwach.lock())
            selbst->Geschlossen();
    });
}

std::weak_ptr<Hauptfenster> Hauptfenster::Schwach()
{
    return std::static_pointer_cast<Hauptfenster>(shared_from_this());
}

// Gives a strong pointer that keeps the window alive while the caller works, or null once it is
// gone or closed. The answer holds only for that moment: after anything that may close the window,
// ask again, as PosteStartarbeit does.
std::shared_ptr<Hauptfenster> Hauptfenster::Noch(const std::weak_ptr<Hauptfenster>& schwach)
{
    auto selbst = schwach.lock();
    if (!selbst || selbst->IstGeschlossen())
        return nullptr;
    return selbst;
}

// Posts the archive check and the first send and receive as separate background jobs, so they run
// after NachErzeugung has returned and each tests for itself whether the window still exists.
void Hauptfenster::PosteStartarbeit()
{
    // True only with a manager that has at least one configured account; otherwise the manager's
    // note, the first run and the listening are all left out.
    const bool mitKonten = m_verwaltung && !m_verwaltung->Einstellungen().empty();
    if (mitKonten && m_verwaltung->Hinweis())
        SetStatus(*m_verwaltung->Hinweis());
    // With no dispatcher on this thread nothing is posted, but the note above has already reached
    // the status bar.
    const std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Aktuell();
    if (!dispatcher)
        return;
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    if (m_regeln) {
        dispatcher->Post(UI::DispatcherPrioritaet::Hintergrund, [schwach] {
            if (const auto selbst = Noch(schwach))
                Nebenher(OhneErgebnis(selbst->PruefeAutoArchivAsync()));
        });
    }
    if (mitKonten) {
        dispatcher->Post(UI::DispatcherPrioritaet::Hintergrund, [schwach] {
            const auto selbst = Noch(schwach);
            if (!selbst)
                return;
            Nebenher(OhneErgebnis(selbst->SendenEmpfangenAsync()));
            // The run may have ended the window already when it failed at once.
            if (!Noch(schwach))
                return;
            // Nebenher does not wait, so listening starts once the first run has been started, not
            // when it has finished. Lausche is called once for each configured account.
            const auto einstellungen = selbst->m_verwaltung->Einstellungen();
            for (const auto& [konto, einstellung] : einstellungen)
                selbst->Lausche(einstellung);
        });
    }
}

// The stop request goes out before the manager is disposed, so work watching the token learns of
// the end first. A manager without a Speicher is not disposed here.
void Hauptfenster::Geschlossen()
{
    m_abbruch.request_stop();
    if (m_verwaltung && m_verwaltung->Speicher())
        m_verwaltung->Dispose();
}

// Starts the work and returns without waiting. It takes only awaitables without a result, which is
// why several callers wrap theirs in OhneErgebnis first. Without a dispatcher on the calling
// thread the work is dropped unrun.
void Hauptfenster::Nebenher(asio::awaitable<void> ablauf)
{
    const std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Aktuell();
    if (!dispatcher)
        return;
    asio::co_spawn(UI::DispatcherExecutor(*dispatcher), std::move(ablauf), [](std::exception_ptr fehler) {
        // A failure that Melde does not accept is thrown again from the completion handler, so it
        // surfaces in whatever runs the dispatcher's jobs instead of vanishing.
        if (fehler && !UI::Anwendung::Melde(fehler))
            std::rethrow_exception(fehler);
    });
}

std::string Hauptfenster::Status() const
{
    return m_status ? m_status->Text() : std::string();
}

// Before NachErzeugung has made the text block the text is dropped, just as Status returns an
// empty string then.
void Hauptfenster::SetStatus(const std::string& text)
{
    if (m_status)
        m_status->SetText(text);
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueKopf()
{
    m_suchfeld->SetHorizontalAlignment(UI::HorizontalAlignment::Center);
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    // Each change of the text calls SucheGeaendert; there is no separate search button in this
    // header.
    m_suchfeld->AddHandler<UI::RoutedEventArgs>(UI::TextBoxBase::TextChangedEvent(), [schwach](UI::UIElement&, UI::RoutedEventArgs&) {
        if (const auto selbst = schwach.lock())
            selbst->SucheGeaendert();
    });
    auto rahmen = UI::Neu<UI::Border>();
    rahmen->SetPadding(UI::Thickness{ 4, 6, 4, 4 });
    rahmen->SetChild(m_suchfeld);
    return rahmen;
}

// Three local helpers build the ribbon from the inside out: befehl makes a button, gruppe collects
// buttons, reiter collects groups. The nested calls below therefore mirror the ribbon's own
// structure.
std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueMenueband()
{
    m_menueband = UI::Neu<UI::Ribbon>();
    m_menueband->SetDarstellung(UI::RibbonDarstellung::Vereinfacht);
    m_menueband->SetMargin(UI::Thickness{ 4, 0, 8, 4 });
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    using Aktion = std::function<void(Hauptfenster&, UI::RibbonButton&)>;
    const auto befehl = [schwach](const std::string& label, const std::string& glyphe, Aktion aktion) {
        auto knopf = UI::Neu<UI::RibbonButton>();
        knopf->SetLabel(label);
        knopf->SetIcon(UI::Objekt::Von(glyphe));
        // An empty action gets no handler, since calling an empty std::function throws.
        if (aktion) {
            knopf->AddHandler<UI::RoutedEventArgs>(UI::ButtonBase::ClickEvent(),
                [schwach, aktion = std::move(aktion)](UI::UIElement& quelle, UI::RoutedEventArgs&) {
                    // The strong pointer lasts until the action returns, so an action may close
                    // the window without destroying it under its own feet.
                    if (const auto selbst = Noch(schwach))
                        aktion(*selbst, static_cast<UI::RibbonButton&>(quelle));
                });
        }
        return knopf;
    };
    const auto gruppe = [](const std::string& kopf, std::initializer_list<std::shared_ptr<UI::RibbonButton>> knoepfe) {
        auto g = UI::Neu<UI::RibbonGroup>();
        g->SetHeader(kopf);
        for (const auto& knopf : knoepfe)
            g->Items().Add(knopf);
        return g;
    };
    // Appends the tab at once, so the order of the calls is the order of the tabs.
    const auto reiter = [this](const std::string& kopf,
                            std::initializer_list<std::shared_ptr<UI::RibbonGroup>> gruppen) {
        auto tab = UI::Neu<UI::RibbonTab>();
        tab->SetHeader(kopf);
        for (const auto& g : gruppen)
            tab->Groups().Add(g);
        m_menueband->Tabs().Add(tab);
    };
    // One action for the four send and receive buttons, so a change here affects both the "Start"
    // and the "Senden/Empfangen" tab.
    const Aktion senden = [](Hauptfenster& f, UI::RibbonButton&) { Nebenher(OhneErgebnis(f.SendenEmpfangenAsync())); };

    reiter("Start",
        {
            gruppe("Neu", { befehl("Neue E-Mail", "✉", [](Hauptfenster& f, UI::RibbonButton&) { f.NeueMail(); }) }),
            gruppe("Löschen",
                {
                    befehl("Löschen", "🗑", [](Hauptfenster& f, UI::RibbonButton&) { Nebenher(f.LoescheGewaehlte()); }),
                    befehl("Archivieren", "🗄", nullptr),
                }),
            gruppe("Verschieben",
                { befehl("Verschieben", "📁",
                    [](Hauptfenster& f, UI::RibbonButton& knopf) {
                        // Passes the clicked button itself as an owning pointer, which is why
                        // actions receive the button next to the window.
                        f.ZeigeVerschiebemenue(std::static_pointer_cast<UI::UIElement>(knopf.shared_from_this()));
                    }) }),
            gruppe("Antworten",
                {
                    befehl("Antworten", "↩", [](Hauptfenster& f, UI::RibbonButton&) { f.Antworte(false); }),
                    befehl("Allen antworten", "↩↩", [](Hauptfenster& f, UI::RibbonButton&) { f.Antworte(true); }),
                    befehl("Weiterleiten", "→", [](Hauptfenster& f, UI::RibbonButton&) { f.LeiteWeiter(); }),
                }),
            gruppe("Kategorien",
                {
                    befehl("Ungelesen/Gelesen", "✉", [](Hauptfenster& f, UI::RibbonButton&) { f.WechsleGelesen(); }),
                    befehl("Zur Nachverfolgung", "⚑",
                        [](Hauptfenster& f, UI::RibbonButton&) { f.WechsleKennzeichen(); }),
                }),
            gruppe("Senden/Empfangen", { befehl("Alle Ordner senden/empfangen", "⟳", senden) }),
        });
    reiter("Senden/Empfangen",
        {
            gruppe("Senden und Empfangen",
                {
                    befehl("Alle Ordner senden/empfangen", "⟳", senden),
                    befehl("Ordner aktualisieren", "⟳", senden),
                    befehl("Alle senden", "➤", senden),
                }),
        });
    reiter("Ansicht",
        {
            gruppe("Filter",
                {
                    befehl("Alle", "≡", [](Hauptfenster& f, UI::RibbonButton&) { f.Filtere(false); }),
                    befehl("Ungelesen", "✉", [](Hauptfenster& f, UI::RibbonButton&) { f.Filtere(true); }),
                }),
        });
    reiter("Hilfe", { gruppe("Hilfe", { befehl("Über Zerant.Mail", "ⓘ", nullptr) }) });

    auto menue = UI::Neu<UI::RibbonApplicationMenu>();
    menue->SetHeader("Datei");
    // Captures menue by reference, which holds only because eintrag is not kept beyond this
    // method. The click handler it installs outlives the method and therefore captures just the
    // weak pointer and the action.
    const auto eintrag = [&menue, schwach](const std::string& kopf, std::function<void(Hauptfenster&)> aktion) {
        auto m = UI::Neu<UI::RibbonApplicationMenuItem>();
        m->SetHeader(kopf);
        m->AddHandler<UI::RoutedEventArgs>(UI::ButtonBase::ClickEvent(),
            [schwach, aktion = std::move(aktion)](UI::UIElement&, UI::RoutedEventArgs&) {
                if (const auto selbst = Noch(schwach))
                    aktion(*selbst);
            });
        menue->Items().Add(m);
    };
    eintrag("Konto hinzufügen …", [](Hauptfenster& f) { Nebenher(OhneErgebnis(f.KontoHinzufuegenAsync())); });
    eintrag("PST-Datendatei öffnen …", [](Hauptfenster& f) { Nebenher(f.OeffneDatendateiAsync()); });
    eintrag("Konto als PST-Datendatei speichern …", [](Hauptfenster& f) { Nebenher(f.SpeichereKontoAsync()); });
    // Works on the account of the current folder. With no folder, or none that KontoVon can assign
    // to an account, the click does nothing; the auto-archive entry follows the same rule.
    eintrag("Datendatei komprimieren", [](Hauptfenster& f) {
        if (const auto konto = f.m_ordner ? f.KontoVon(f.m_ordner) : nullptr)
            Nebenher(OhneErgebnis(f.KomprimiereAsync(konto)));
    });
    eintrag("Auto-Archiv …", [](Hauptfenster& f) {
        if (const auto konto = f.m_ordner ? f.KontoVon(f.m_ordner) : nullptr)
            Nebenher(f.AutoArchivEinstellenAsync(konto));
    });
    // Closing raises the event that NachErzeugung subscribed to, so this way out also passes
    // through Geschlossen.
    eintrag("Beenden", [](Hauptfenster& f) { f.Close(); });
    m_menueband->SetApplicationMenu(menue);
    return m_menueband;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueNavigation()
{
    auto leiste = UI::Neu<UI::StackPanel>();
    leiste->SetOrientation(UI::Orientation::Vertical);
    leiste->SetWidth(48);
    leiste->SetMargin(UI::Thickness{ 0, 8, 0, 0 });
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    // Emptied first, so that button i always belongs to area i, which ZeigeBereich relies on when
    // it marks the current one.
    m_navigation.clear();
    for (std::int32_t bereich = 0; bereich < kBereiche; ++bereich) {
        const Navigationseintrag& eintrag = kNavigation[bereich];
        auto glyphe = Textblock(eintrag.glyphe);
        glyphe->SetValue(UI::TextElement::FontSizeProperty(), 18.0);
        glyphe->SetHorizontalAlignment(UI::HorizontalAlignment::Center);
        auto knopf = UI::Neu<UI::Button>();
        knopf->SetContent(UI::Objekt(glyphe));
        knopf->SetWidth(40);
        knopf->SetHeight(40);
        knopf->SetMargin(UI::Thickness{ 4, 2, 4, 2 });
        // The left border keeps its width of 2 for every button and ZeigeBereich changes only its
        // colour, so marking an area does not shift the glyphs.
        knopf->SetBorderThickness(UI::Thickness{ 2, 0, 0, 0 });
        knopf->Automation().SetName(eintrag.name);
        // Captures the loop counter by value; by reference each handler would refer to a variable
        // that is gone after the loop.
        knopf->AddHandler<UI::RoutedEventArgs>(UI::ButtonBase::ClickEvent(), [schwach, bereich](UI::UIElement&, UI::RoutedEventArgs&) {
            if (const auto selbst = Noch(schwach))
                selbst->ZeigeBereich(bereich);
        });
        m_navigation.push_back(knopf);
        leiste->FuegeHinzu(knopf);
    }
    return leiste;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueStatusleiste()
{
    auto leiste = UI::Neu<UI::StatusBar>();
    // Places the given element itself, not a copy of its text, so later changes to m_status and
    // the two counters show up in the bar directly.
    const auto feld = [&leiste](std::shared_ptr<UI::UIElement> inhalt, bool feder) {
        auto item = UI::Neu<UI::StatusBarItem>();
        if (inhalt)
            item->SetContent(UI::Objekt(std::move(inhalt)));
        item->SetSpring(feder);
        leiste->Items().Add(UI::Objekt(item));
    };
    feld(m_elemente, false);
    feld(m_ungelesen, false);
    // The empty stretching field takes up the free space and pushes the fields after it to the
    // right edge.
    feld(nullptr, true);
    feld(m_status, false);
    feld(Textblock("Verbunden"), false);
    feld(Textblock("100 %"), false);
    return leiste;
}

void Hauptfenster::ZeigeBereich(std::int32_t bereich)
{
    // Numbers out of range are pulled to the nearest area, -1 to 0 for example, so the table
    // lookups below stay within bounds.
    m_bereich = std::clamp(bereich, 0, kBereiche - 1);
    if (m_bereich == kBereichMail)
        m_inhalt->SetContent(UI::Objekt(m_mailbereich));
    else
        m_inhalt->SetContent(UI::Objekt(Leer(kPlatzhalter[m_bereich])));
    // Repaints all buttons, not just the new one, which also clears the mark of the area shown
    // before.
    for (std::size_t i = 0; i < m_navigation.size(); ++i) {
        const bool aktuell = static_cast<std::int32_t>(i) == m_bereich;
        m_navigation[i]->SetBackground(aktuell ? Farben::Navigation() : Farben::Durchsichtig());
        m_navigation[i]->SetBorderBrush(aktuell ? Farben::Akzent() : Farben::Durchsichtig());
    }
}

std::shared_ptr<UI::TextBlock> Hauptfenster::Kopfschalter(const std::string& text)
{
    auto schalter = Textblock(text);
    schalter->SetValue(UI::TextElement::FontSizeProperty(), 15.0);
    schalter->SetCursor(UI::Cursors::Von(UI::CursorArt::Hand));
    return schalter;
}

// A rounded surface in the palette's area colour; the four distances are outer margins, so
// neighbouring surfaces are kept apart by what the caller passes.
std::shared_ptr<UI::Border> Hauptfenster::Flaeche(
    const std::shared_ptr<UI::UIElement>& element, double links, double oben, double rechts, double unten)
{
    auto flaeche = UI::Neu<UI::Border>();
    flaeche->SetBackground(Farben::Flaeche());
    flaeche->SetCornerRadius(UI::CornerRadius{ 6, 6, 6, 6 });
    flaeche->SetMargin(UI::Thickness{ links, oben, rechts, unten });
    flaeche->SetPadding(UI::Thickness{ 2, 2, 2, 2 });
    flaeche->SetChild(element);
    return flaeche;
}

std::shared_ptr<UI::TextBlock> Hauptfenster::Leer(const std::string& text)
{
    auto leer = Textblock(text);
    leer->SetValue(UI::TextElement::ForegroundProperty(), Farben::Nebentext());
    leer->SetHorizontalAlignment(UI::HorizontalAlignment::Center);
    leer->SetVerticalAlignment(UI::VerticalAlignment::Center);
    return leer;
}

// Refills the list and then brings the counters up to date. Going over the roots is enough because
// each node's Aktualisiere covers its descendants; the existing nodes are kept, as FuelleBaum is
// not called here.
void Hauptfenster::Aufgefrischt()
{
    FuelleListe();
    for (const auto& wurzel : m_wurzeln)
        wurzel->Aktualisiere();
}

}
