/*
 * Builds the folder tree of the mail window and answers what the user does in it. FuelleBaum turns
 * the mailbox into nodes, a favourites root followed by one root per account, and the tree control
 * asks them for children and rows through the callbacks set in RichteBaumEin. A selection flows
 * back into WaehleOrdner, which stores the current folder and refills the message list; a drop
 * flows through a callback kept in the node to Ablegen. The nodes are a snapshot of the folders:
 * changed folders need BaueBaumNeu, changed counts just Aktualisiere.
 */
#include "app/Baumknoten.h"
#include "app/Datenzeile.h"
#include "app/Farben.h"
#include "app/Hauptfenster.h"

#include "mailmodel/ImapAblage.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstDateiAblage.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/layout/Grid.h"

#include <algorithm>

namespace Zerant::Mail::Client {

namespace {

constexpr const char* kAktuell = "Alle Ordner sind auf dem neuesten Stand.";

// Depth-first search by address in which the top folder counts as held by itself, so a caller can
// pass an account's direct folders without a separate test.
bool Haelt(const std::shared_ptr<Modell::Mailordner>& oben, const Modell::Mailordner* gesucht)
{
    if (oben.get() == gesucht)
        return true;
    return std::any_of(oben->Unterordner().begin(), oben->Unterordner().end(),
        [gesucht](const auto& unter) { return Haelt(unter, gesucht); });
}

}

// --- Baumknoten ---

Baumknoten::Baumknoten(std::string text, std::shared_ptr<Modell::Mailordner> ordner, bool obersteEbene)
    : m_text(std::move(text))
    , m_ordner(std::move(ordner))
    , m_obersteEbene(obersteEbene)
    , m_offen(obersteEbene)
{
}

// Copies a folder and its whole subtree into nodes, each with the same drop callback. The children
// are read once, so a folder added later shows up after the next rebuild.
std::shared_ptr<Baumknoten> Baumknoten::Aus(const std::shared_ptr<Modell::Mailordner>& ordner, const Ablage& ablegen)
{
    auto knoten = UI::Neu<Baumknoten>(ordner->Name(), ordner, false);
    knoten->m_ablegen = ablegen;
    for (const auto& unter : ordner->Unterordner())
        knoten->m_kinder.push_back(Aus(unter, ablegen));
    return knoten;
}

std::shared_ptr<Baumknoten> Baumknoten::Finde(const std::shared_ptr<Modell::Mailordner>& ordner)
{
    // Roots have no folder. Without the first test, a search for null would return a root instead
    // of nothing.
    if (m_ordner && m_ordner == ordner)
        return std::static_pointer_cast<Baumknoten>(shared_from_this());
    for (const auto& kind : m_kinder) {
        if (auto fund = kind->Finde(ordner))
            return fund;
    }
    return nullptr;
}

std::shared_ptr<UI::IListe> Baumknoten::KinderListe()
{
    // The view points at m_kinder instead of copying it, so it also counts children pushed after
    // this call.
    m_ansicht.kinder = &m_kinder;
    // Shares the node's ownership, so the tree may keep the list as long as it likes.
    return std::shared_ptr<UI::IListe>(shared_from_this(), &m_ansicht);
}

std::int32_t Baumknoten::Kinderansicht::Count() const
{
    return static_cast<std::int32_t>(kinder->size());
}

UI::Objekt Baumknoten::Kinderansicht::Element(std::int32_t index) const
{
    // Tested while still signed: cast to size_t first, -1 would become a huge index.
    if (index < 0 || index >= Count())
        throw ArgumentOutOfRangeException("index");
    return UI::Objekt((*kinder)[static_cast<std::size_t>(index)]);
}

std::int32_t Baumknoten::Kinderansicht::IndexOf(const UI::Objekt& element) const
{
    const auto& objekt = element.AlsObjekt();
    for (std::size_t i = 0; i < kinder->size(); ++i) {
        // Compares node identity, not folders, so a node from before a rebuild is not found and
        // gives -1.
        if ((*kinder)[i] == objekt)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Makes a new row on each call and points m_zaehler and m_anzeige at it. Aktualisiere therefore
// reaches the row built last; an earlier row keeps its old count.
std::shared_ptr<UI::FrameworkElement> Baumknoten::BaueAnzeige()
{
    auto raster = UI::Neu<UI::Grid>();
    raster->SetMinWidth(260);
    // The star column takes what the automatic one leaves, so a long name is cut with an ellipsis
    // while the counter keeps its full width.
    auto stern = std::make_shared<UI::ColumnDefinition>();
    stern->SetWidth(UI::GridLength::Star(1));
    auto rest = std::make_shared<UI::ColumnDefinition>();
    rest->SetWidth(UI::GridLength::Auto());
    raster->ColumnDefinitions().Add(stern);
    raster->ColumnDefinitions().Add(rest);

    auto name = UI::Neu<UI::TextBlock>();
    name->SetText(m_text);
    name->SetValue(UI::TextElement::FontSizeProperty(), m_obersteEbene ? 16.0 : 14.0);
    name->SetValue(UI::TextElement::ForegroundProperty(), Farben::Text());
    name->SetTextTrimming(UI::TextTrimming::CharacterEllipsis);
    name->SetVerticalAlignment(UI::VerticalAlignment::Center);
    UI::Grid::SetColumn(*name, 0);
    raster->FuegeHinzu(name);

    m_zaehler = UI::Neu<UI::TextBlock>();
    m_zaehler->SetValue(UI::TextElement::ForegroundProperty(), Farben::Akzent());
    m_zaehler->SetValue(UI::TextElement::FontWeightProperty(), 600);
    m_zaehler->SetMargin(UI::Thickness{ 8, 0, 8, 0 });
    m_zaehler->SetVerticalAlignment(UI::VerticalAlignment::Center);
    UI::Grid::SetColumn(*m_zaehler, 1);
    raster->FuegeHinzu(m_zaehler);

    // Account roots lack a folder and favourites lack the callback, so neither takes drops; nodes
    // made by Aus have both.
    if (m_ordner && m_ablegen) {
        raster->SetBackground(Farben::Durchsichtig());
        raster->SetValue(UI::UIElement::AllowDropProperty(), true);
        raster->AddHandler<UI::DragEventArgs>(UI::UIElement::DragOverEvent(), [](UI::UIElement&, UI::DragEventArgs& e) {
            // A drag without a single message is refused here. The event is marked handled either
            // way, so the refusal counts as this row's answer too.
            e.Effekt = Nachrichten(e).empty() ? UI::DragDropEffects::None : UI::DragDropEffects::Move;
            e.SetHandled(true);
        });
        // The row stores the drop handler. A strong pointer in it would keep the node alive as
        // long as the row, and for ever if the node in turn owns that row.
        const std::weak_ptr<Baumknoten> schwach = std::static_pointer_cast<Baumknoten>(shared_from_this());
        raster->AddHandler<UI::DragEventArgs>(UI::UIElement::DropEvent(), [schwach](UI::UIElement&, UI::DragEventArgs& e) {
            const auto knoten = schwach.lock();
            if (!knoten)
                return;
            const auto nachrichten = Nachrichten(e);
            if (nachrichten.empty())
                return;
            // A copy: the drop rebuilds the tree, which lets this node go.
            const Ablage ablegen = knoten->m_ablegen;
            ablegen(knoten->m_ordner, nachrichten);
            e.SetHandled(true);
        });
    }
    m_anzeige = raster;
    Aktualisiere();
    return raster;
}

// Picks the messages out of the dragged entries and drops everything else, null pointers included.
// A drag that carries no list gives an empty result, which both handlers read as nothing to do.
std::vector<std::shared_ptr<Modell::Nachricht>> Baumknoten::Nachrichten(const UI::DragEventArgs& e)
{
    std::vector<std::shared_ptr<Modell::Nachricht>> nachrichten;
    const auto eintraege = UI::Listenziehen::Eintraege(e);
    if (!eintraege)
        return nachrichten;
    for (const UI::Objekt& element : eintraege->Elemente()) {
        if (const auto* nachricht = element.Als<std::shared_ptr<Modell::Nachricht>>(); nachricht && *nachricht)
            nachrichten.push_back(*nachricht);
    }
    return nachrichten;
}

void Baumknoten::Aktualisiere()
{
    // A node whose row was never built has no counter yet, but its children may have one, so the
    // descent goes on regardless.
    if (m_zaehler)
        m_zaehler->SetText(m_ordner ? m_ordner->Zaehler() : std::string());
    for (const auto& kind : m_kinder)
        kind->Aktualisiere();
}

// --- The tree in the window ---

void Hauptfenster::RichteBaumEin()
{
    auto daten = std::make_shared<UI::Baumdaten<Baumknoten>>(
        [](const std::shared_ptr<Baumknoten>& knoten) { return knoten->KinderListe(); });
    // The open state lives in the node, read and written through these two functions. Since a
    // rebuild makes new nodes, what the user had expanded falls back to the starting state.
    daten->Aufgeklappt = UI::BindingPath::Stufe<Baumknoten, bool>(
        "Offen", [](Baumknoten& k) { return k.Offen(); }, [](Baumknoten& k, const bool& wert) { k.SetOffen(wert); });
    m_baum->SetBaum(daten);
    m_baum->SetItemTemplate(std::make_shared<const UI::DataTemplate>([](const UI::Objekt& eintrag) {
        return Datenzeile::Fuer(eintrag, [](const UI::Objekt& wert) {
            const auto knoten = std::dynamic_pointer_cast<Baumknoten>(wert.AlsObjekt());
            // An entry that is no Baumknoten gets an empty text block, so the template has an
            // element to return in either case.
            return knoten ? std::static_pointer_cast<UI::UIElement>(knoten->BaueAnzeige())
                          : std::static_pointer_cast<UI::UIElement>(UI::Neu<UI::TextBlock>());
        });
    }));
    if (auto menue = Ordnermenue())
        UI::ContextMenuService::SetContextMenu(m_baum.get(), std::move(menue));
    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    m_baum->AddHandler<UI::SelectionChangedEventArgs>(
        UI::TreeView::SelectionChangedEvent(), [schwach](UI::UIElement&, UI::SelectionChangedEventArgs&) {
            const auto selbst = schwach.lock();
            if (!selbst)
                return;
            const auto knoten = std::dynamic_pointer_cast<Baumknoten>(selbst->m_baum->SelectedItem().AlsObjekt());
            // Choosing a root, which has no folder, leaves the current folder and its message list
            // as they were.
            if (knoten && knoten->Ordner())
                selbst->WaehleOrdner(knoten->Ordner());
        });
}

// Throws all nodes away and makes new ones. The order matters: favourites come first and accounts
// follow in mailbox order, so the account added last is at the back, where FuegeHinzu looks for
// it.
void Hauptfenster::FuelleBaum()
{
    m_wurzeln.clear();
    auto favoriten = UI::Neu<Baumknoten>("Favoriten", nullptr, true);
    for (const Modell::Favorit& favorit : m_postfach->Favoriten()) {
        if (!favorit.Ordner)
            continue;
        const std::string konto = favorit.Konto ? favorit.Konto->Name() : std::string();
        // The account name tells equal folder names apart, as in "Inbox – Work" and "Inbox –
        // Home". These nodes are made without Aus and so have no children and no drop callback.
        favoriten->Kinder().push_back(UI::Neu<Baumknoten>(favorit.Ordner->Name() + " – " + konto, favorit.Ordner, false));
    }
    m_wurzeln.push_back(favoriten);

    const std::weak_ptr<Hauptfenster> schwach = Schwach();
    // The window keeps the nodes and the nodes keep this callback; a strong window pointer in it
    // would close the circle and neither would be freed.
    const Baumknoten::Ablage ablegen = [schwach](const std::shared_ptr<Modell::Mailordner>& ziel,
                                           const std::vector<std::shared_ptr<Modell::Nachricht>>& nachrichten) {
        if (const auto selbst = Noch(schwach))
            selbst->Ablegen(ziel, nachrichten);
    };
    bool erstes = true;
    for (const auto& konto : m_postfach->Konten()) {
        auto wurzel = UI::Neu<Baumknoten>(konto->Name(), nullptr, true);
        wurzel->SetKonto(konto);
        // Top-level nodes are created open, so this closes the root of each account but the first.
        wurzel->SetOffen(erstes);
        erstes = false;
        for (const auto& ordner : konto->Ordner())
            wurzel->Kinder().push_back(Baumknoten::Aus(ordner, ablegen));
        m_wurzeln.push_back(wurzel);
    }

    auto quelle = std::make_shared<UI::ObservableCollection>();
    for (const auto& wurzel : m_wurzeln)
        quelle->Add(UI::Objekt(wurzel));
    m_baum->SetItemsSource(quelle);
}

void Hauptfenster::BaueBaumNeu()
{
    // Copied before the tree is refilled, so the folder to select again is known whatever the
    // change of source does to the selection.
    const std::shared_ptr<Modell::Mailordner> vorher = m_ordner;
    FuelleBaum();
    if (vorher) {
        // The favourites root is searched first: a folder that is also a favourite ends up
        // selected there, not under its account.
        for (const auto& wurzel : m_wurzeln) {
            if (auto knoten = wurzel->Finde(vorher)) {
                m_baum->Auswaehlen(UI::Objekt(knoten));
                break;
            }
        }
    }
    Aufgefrischt();
}

void Hauptfenster::WaehleOrdner(const std::shared_ptr<Modell::Mailordner>& ordner)
{
    m_ordner = ordner;
    std::optional<std::string> hinweis;
    // An IMAP store's hint goes before that of the data file, and without either the line says
    // that all is up to date. Each selection overwrites the status line, so a text that must
    // survive one has to be set afterwards.
    if (const auto konto = KontoVon(ordner)) {
        if (const auto imap = std::dynamic_pointer_cast<Modell::ImapAblage>(konto->Ablage()); imap && imap->Hinweis())
            hinweis = imap->Hinweis();
        else if (const auto datei = konto->DateiAblage())
            hinweis = datei->Hinweis();
    }
    SetStatus(hinweis.value_or(kAktuell));
    FuelleListe();
}

void Hauptfenster::ZeigeZaehler()
{
    const std::size_t anzahl = m_ordner ? m_ordner->Nachrichten().size() : 0;
    const int ungelesen = m_ordner ? m_ordner->Ungelesen() : 0;
    m_elemente->SetText("Elemente: " + std::to_string(anzahl));
    m_ungelesen->SetText("Ungelesen: " + std::to_string(ungelesen));
}

// Walks all accounts by folder identity. A folder that has been taken out of its account yields
// null, which LoescheOrdner uses to see whether the shown folder is gone.
std::shared_ptr<Modell::Konto> Hauptfenster::KontoVon(const std::shared_ptr<Modell::Mailordner>& ordner) const
{
    if (!ordner)
        return nullptr;
    for (const auto& konto : m_postfach->Konten()) {
        for (const auto& oben : konto->Ordner()) {
            if (Haelt(oben, ordner.get()))
                return konto;
        }
    }
    return nullptr;
}

// Null means that no account holds the message; the read and flag commands then change the message
// itself.
std::shared_ptr<Modell::Konto> Hauptfenster::KontoVon(const std::shared_ptr<Modell::Nachricht>& nachricht) const
{
    if (!nachricht)
        return nullptr;
    for (const auto& konto : m_postfach->Konten()) {
        if (konto->OrdnerVon(nachricht))
            return konto;
    }
    return nullptr;
}

}
