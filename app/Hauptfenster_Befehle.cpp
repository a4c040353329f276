/*
 * Carries out the commands on messages and folders: marking, moving and deleting messages, and
 * creating, renaming and deleting folders. Where a question comes first, a coroutine asks it while
 * holding the window weakly, then locks the window again and goes on. The changes to the mail data
 * run through Aendere, which turns the expected failures into a status text and returns false; the
 * view is renewed after a success, from one row up to the whole tree. For existing messages and
 * folders the account is found through KontoVon, and one that no longer belongs to an account is
 * mostly left alone.
 */
#include "app/Hauptfenster.h"

#include "app/Baumknoten.h"
#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/tree/TreeView.h"

#include <algorithm>

namespace Zerant::Mail::Client {

using Modell::Konto;
using Modell::Mailordner;
using Modell::Nachricht;
using Modell::Ordnerart;

namespace {

constexpr const char* kNurImKonto = "Verschieben geht nur innerhalb eines Kontos.";

// A folder name as a menu header shows it: a single underscore would mark
// the access key and vanish from the text.
std::string OhneZugriffstaste(const std::string& name)
{
    std::string aus;
    for (const char c : name) {
        // Doubled, the underscore is shown as a character: "a_b" becomes "a__b" and reads "a_b" in
        // the menu.
        if (c == '_')
            aus += '_';
        aus += c;
    }
    return aus;
}

// Guards renaming and deleting. Null is a normal case here, since account roots and the favourites
// root carry no folder.
bool IstGewoehnlich(const std::shared_ptr<Mailordner>& ordner)
{
    return ordner && ordner->Art() == Ordnerart::Normal;
}

using Knotenaktion = void (*)(const std::shared_ptr<Hauptfenster>&, const std::shared_ptr<Baumknoten>&);

// The name the user gave, or none; the window is not held while the dialog waits.
asio::awaitable<std::optional<std::string>> NameAsync(
    std::weak_ptr<Hauptfenster> fenster, std::string titel, std::string text)
{
    // The awaitable is made inside the if and awaited after it, so the locked window pointer is
    // already released when the wait begins. The optional makes it possible to declare it empty
    // first.
    std::optional<asio::awaitable<std::optional<std::string>>> antwort;
    if (const auto f = Hauptfenster::Noch(fenster))
        antwort.emplace(f->FrageName(std::move(titel), std::move(text)));
    // A window that is already gone counts like a cancelled dialog.
    if (!antwort)
        co_return std::nullopt;
    std::optional<std::string> name = co_await std::move(*antwort);
    co_return name;
}

asio::awaitable<void> NeuerOrdnerAsync(
    std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Konto> konto, std::shared_ptr<Mailordner> eltern)
{
    // The inner flow is made in a statement of its own, so its arguments are no temporaries of the
    // co_await expression.
    auto frage = NameAsync(fenster, "Neuer Ordner", "");
    const std::optional<std::string> name = co_await std::move(frage);
    // Locked afresh, because the window may have closed while the dialog was open. Here eltern is
    // null if the command came from an account root.
    if (const auto selbst = Hauptfenster::Noch(fenster); selbst && name)
        selbst->NeuerOrdner(konto, eltern, *name);
}

// No account is passed along: Umbenenne looks it up after the dialog, so a folder removed in the
// meantime is left alone.
asio::awaitable<void> UmbenenneAsync(std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Mailordner> ordner)
{
    auto frage = NameAsync(fenster, "Ordner umbenennen", ordner->Name());
    const std::optional<std::string> name = co_await std::move(frage);
    if (const auto selbst = Hauptfenster::Noch(fenster); selbst && name)
        selbst->Umbenenne(ordner, *name);
}

// Yes and No, the folder or message named; only Yes goes on. The window is
// not held while the box waits.
asio::awaitable<bool> BestaetigtAsync(std::weak_ptr<Hauptfenster> fenster, std::string text, std::string titel)
{
    std::optional<asio::awaitable<UI::MessageBoxResult>> antwort;
    if (const auto f = Hauptfenster::Noch(fenster))
        antwort.emplace(UI::MessageBox::ZeigeAsync(f, text, titel, UI::MessageBoxButton::YesNo));
    // Without a window there is nobody to ask, and the answer is No, so nothing is deleted.
    if (!antwort)
        co_return false;
    const UI::MessageBoxResult ergebnis = co_await std::move(*antwort);
    co_return ergebnis == UI::MessageBoxResult::Yes;
}

// The flow owns the folder through its parameter, so the folder object stays valid while the
// question is open, even if the tree is rebuilt meanwhile.
asio::awaitable<void> LoescheOrdnerAsync(std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Mailordner> ordner)
{
    auto frage = BestaetigtAsync(
        fenster, "Den Ordner „" + ordner->Name() + "“ mit allen Elementen endgültig löschen?", "Ordner löschen");
    const bool ja = co_await std::move(frage);
    if (const auto selbst = Hauptfenster::Noch(fenster); selbst && ja)
        selbst->LoescheOrdner(ordner);
}

void NeuerOrdnerFuer(const std::shared_ptr<Hauptfenster>& fenster, const std::shared_ptr<Baumknoten>& knoten)
{
    // Account roots carry their account, folder nodes have it looked up. The favourites root has
    // neither account nor folder, so konto is null and the command does nothing.
    const auto konto = knoten->Konto() ? knoten->Konto() : fenster->KontoVon(knoten->Ordner());
    if (konto)
        Hauptfenster::Nebenher(NeuerOrdnerAsync(fenster, konto, knoten->Ordner()));
}

void UmbenenneFuer(const std::shared_ptr<Hauptfenster>& fenster, const std::shared_ptr<Baumknoten>& knoten)
{
    if (IstGewoehnlich(knoten->Ordner()))
        Hauptfenster::Nebenher(UmbenenneAsync(fenster, knoten->Ordner()));
}

// The folder's settings flow, whose result the menu does not need.
asio::awaitable<void> AutoArchivAsync(asio::awaitable<std::optional<Modell::AutoArchivOrdner>> einstellen)
{
    co_await std::move(einstellen);
}

void AutoArchivFuer(const std::shared_ptr<Hauptfenster>& fenster, const std::shared_ptr<Baumknoten>& knoten)
{
    // Unlike renaming and deleting, this is open to special folders as well; just the roots are
    // left out.
    if (knoten->Ordner())
        Hauptfenster::Nebenher(AutoArchivAsync(fenster->AutoArchivFuerOrdnerAsync(knoten->Ordner())));
}

void LoescheOrdnerFuer(const std::shared_ptr<Hauptfenster>& fenster, const std::shared_ptr<Baumknoten>& knoten)
{
    if (IstGewoehnlich(knoten->Ordner()))
        Hauptfenster::Nebenher(LoescheOrdnerAsync(fenster, knoten->Ordner()));
}

}

// Goes through the account if one holds the message and otherwise sets the mark on the message
// alone. After a failure nothing is redrawn and the status line keeps the reason.
void Hauptfenster::SetzeGelesen(const std::shared_ptr<Nachricht>& nachricht, bool gelesen)
{
    if (!nachricht)
        throw ArgumentNullException("nachricht");
    const auto konto = KontoVon(nachricht);
    const bool geaendert = Aendere([&] {
        if (konto)
            konto->SetzeGelesen(nachricht, gelesen);
        else
            nachricht->SetGelesen(gelesen);
    });
    if (!geaendert)
        return;
    ZeigeZeileNeu(*nachricht);
    // All roots are refreshed because a folder can appear twice, under the favourites and under
    // its account, and both rows show a count.
    for (const auto& wurzel : m_wurzeln)
        wurzel->Aktualisiere();
    ZeigeZaehler();
}

void Hauptfenster::WechsleGelesen()
{
    // The local copy keeps the message alive and the same throughout, even if the selection
    // changes during the call.
    if (const auto nachricht = m_nachricht)
        SetzeGelesen(nachricht, !nachricht->Gelesen());
}

void Hauptfenster::WechsleKennzeichen()
{
    const auto nachricht = m_nachricht;
    if (!nachricht)
        return;
    const auto konto = KontoVon(nachricht);
    // The new value is fixed before the change, so the lambda does not depend on what the message
    // says by then.
    const bool wert = !nachricht->Gekennzeichnet();
    const bool geaendert = Aendere([&] {
        if (konto)
            konto->SetzeKennzeichen(nachricht, wert);
        else
            nachricht->SetGekennzeichnet(wert);
    });
    if (geaendert)
        ZeigeZeileNeu(*nachricht);
}

void Hauptfenster::ZeigeZeileNeu(const Nachricht& nachricht)
{
    // The rows are keyed by message address. A message without a row in the current list is simply
    // passed over.
    if (const auto zeile = m_zeilen.find(&nachricht); zeile != m_zeilen.end())
        zeile->second->Zeige(nachricht);
}

// Tells whether deleting is final and must be confirmed. A message in the inbox gives false, as it
// is merely moved; one in the first deleted-items folder gives true; one in a second such folder
// gives false again, because it moves into the first.
bool Hauptfenster::LoeschtEndgueltig(const Konto& konto, const std::shared_ptr<Nachricht>& nachricht)
{
    // Konto::Loesche moves into the first deleted-items folder and deletes
    // what already lies there, or everything when there is none.
    for (const auto& ordner : konto.AlleOrdner())
        if (ordner->Art() == Ordnerart::Geloescht)
            return konto.OrdnerVon(nachricht) == ordner;
    return true;
}

asio::awaitable<void> Hauptfenster::LoescheGewaehlte()
{
    // Not a coroutine itself: the message is the one selected now, and the
    // flow holds the window only weakly from its start.
    const auto nachricht = m_nachricht;
    return LoescheAblauf(Schwach(), nachricht, nachricht ? KontoVon(nachricht) : nullptr);
}

asio::awaitable<void> Hauptfenster::LoescheAblauf(
    std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Nachricht> nachricht, std::shared_ptr<Konto> konto)
{
    // No selection, or a message that no account holds, ends the flow without a word.
    if (!nachricht || !konto)
        co_return;
    // What cannot be taken back is asked first, as for a folder.
    if (LoeschtEndgueltig(*konto, nachricht)) {
        auto frage = BestaetigtAsync(
            fenster, "Die Nachricht „" + nachricht->Betreff() + "“ endgültig löschen?", "Nachricht löschen");
        if (!co_await std::move(frage))
            co_return;
    }
    const auto selbst = Noch(fenster);
    if (!selbst || !selbst->Aendere([&] { konto->Loesche(nachricht); }))
        co_return;
    // While the question was open the user may have selected another message, which must then stay
    // selected.
    if (selbst->m_nachricht == nachricht)
        selbst->WaehleNachricht(nullptr);
    selbst->Aufgefrischt();
}

// Null arguments throw to the caller, whereas a move across accounts or a failing one just leaves
// a status text. An unknown target has no account and is refused like a foreign one.
void Hauptfenster::Verschiebe(const std::shared_ptr<Nachricht>& nachricht, const std::shared_ptr<Mailordner>& ziel)
{
    if (!nachricht)
        throw ArgumentNullException("nachricht");
    if (!ziel)
        throw ArgumentNullException("ziel");
    const auto konto = KontoVon(nachricht);
    if (!konto || konto != KontoVon(ziel)) {
        SetStatus(kNurImKonto);
        return;
    }
    if (!Aendere([&] { konto->Verschiebe(nachricht, ziel); }))
        return;
    if (m_nachricht == nachricht)
        WaehleNachricht(nullptr);
    Aufgefrischt();
}

// Moves one message at a time, and the view is refreshed after each success. A refused message
// does not stop the rest, since Verschiebe reports that without throwing.
void Hauptfenster::Ablegen(const std::shared_ptr<Mailordner>& ziel, const std::vector<std::shared_ptr<Nachricht>>& nachrichten)
{
    for (const auto& nachricht : nachrichten)
        Verschiebe(nachricht, ziel);
}

void Hauptfenster::ZeigeVerschiebemenue(const std::shared_ptr<UI::UIElement>& element)
{
    const auto nachricht = m_nachricht;
    if (!nachricht)
        return;
    const auto konto = KontoVon(nachricht);
    if (!konto)
        return;
    auto menue = UI::Neu<UI::ContextMenu>();
    menue->SetPlacementTarget(element);
    menue->SetPlacement(UI::PlacementMode::Bottom);
    const std::weak_ptr<Hauptfenster> fenster = Schwach();
    // The lambda receives itself as its first argument because a lambda has no name to call itself
    // by. Each folder is added before its subfolders and indented by three spaces per level, so a
    // folder at depth 2 gets 6.
    const auto fuege = [&](const auto& selbst, const std::shared_ptr<Mailordner>& ordner, std::size_t tiefe) -> void {
        auto eintrag = UI::Neu<UI::MenuItem>();
        eintrag->SetHeader(UI::Objekt::Von(std::string(3 * tiefe, ' ') + OhneZugriffstaste(ordner->Name())));
        const auto& liste = ordner->Nachrichten();
        // The folder that already holds the message stays visible, so the tree shape is kept, but
        // cannot be chosen.
        eintrag->SetIsEnabled(std::find(liste.begin(), liste.end(), nachricht) == liste.end());
        // The click acts on the message that was selected when the menu opened. Window and target
        // are held weakly: if either has gone by then, the click does nothing.
        eintrag->AddClick([fenster, nachricht, ziel = std::weak_ptr(ordner)](UI::MenuItem&, UI::RoutedEventArgs&) {
            const auto f = Hauptfenster::Noch(fenster);
            const auto o = ziel.lock();
            if (f && o)
                f->Verschiebe(nachricht, o);
        });
        menue->Items().Add(eintrag);
        for (const auto& unter : ordner->Unterordner())
            selbst(selbst, unter, tiefe + 1);
    };
    for (const auto& ordner : konto->Ordner())
        fuege(fuege, ordner, 0);
    // The member keeps the menu alive after this function returns.
    m_verschiebemenue = menue;
    menue->SetIsOpen(true);
}

std::shared_ptr<Baumknoten> Hauptfenster::GewaehlterKnoten() const
{
    if (!m_baum)
        return nullptr;
    return std::dynamic_pointer_cast<Baumknoten>(m_baum->SelectedItem().AlsObjekt());
}

std::shared_ptr<UI::ContextMenu> Hauptfenster::Ordnermenue()
{
    auto menue = UI::Neu<UI::ContextMenu>();
    const std::weak_ptr<Hauptfenster> fenster = Schwach();
    const auto eintrag = [&](const char* text, Knotenaktion aktion) {
        auto item = UI::Neu<UI::MenuItem>();
        item->SetHeader(UI::Objekt::Von(std::string(text)));
        // The menu is built once in RichteBaumEin, so the node is looked up at the click, not
        // here. The window is held weakly because the menu hangs on the window's own tree.
        item->AddClick([fenster, aktion](UI::MenuItem&, UI::RoutedEventArgs&) {
            const auto f = Hauptfenster::Noch(fenster);
            if (!f)
                return;
            if (const auto knoten = f->GewaehlterKnoten())
                aktion(f, knoten);
        });
        menue->Items().Add(item);
    };
    eintrag("Neuer Ordner …", NeuerOrdnerFuer);
    eintrag("Ordner umbenennen …", UmbenenneFuer);
    eintrag("Auto-Archiv für diesen Ordner …", AutoArchivFuer);
    eintrag("Ordner löschen", LoescheOrdnerFuer);
    return menue;
}

std::shared_ptr<Mailordner> Hauptfenster::NeuerOrdner(
    const std::shared_ptr<Konto>& konto, const std::shared_ptr<Mailordner>& eltern, const std::string& name)
{
    if (!konto)
        throw ArgumentNullException("konto");
    // Aendere reports just success or failure, so the new folder is carried out of the lambda in
    // this variable. The caller gets null after a failure.
    std::shared_ptr<Mailordner> neu;
    if (!Aendere([&] { neu = konto->NeuerOrdner(eltern, name, Ordnerart::Normal); }))
        return nullptr;
    BaueBaumNeu();
    return neu;
}

void Hauptfenster::Umbenenne(const std::shared_ptr<Mailordner>& ordner, const std::string& name)
{
    const auto konto = KontoVon(ordner);
    if (konto && Aendere([&] { konto->Umbenenne(ordner, name); }))
        BaueBaumNeu();
}

void Hauptfenster::LoescheOrdner(const std::shared_ptr<Mailordner>& ordner)
{
    const auto konto = KontoVon(ordner);
    if (!konto || !Aendere([&] { konto->LoescheOrdner(ordner); }))
        return;
    // The deleted folder may have been the shown one or one of its parents; in both cases no
    // account holds the shown folder any more. It is cleared before the rebuild, which would
    // otherwise look for it in vain.
    if (m_ordner && !KontoVon(m_ordner)) {
        m_ordner = nullptr;
        WaehleNachricht(nullptr);
    }
    BaueBaumNeu();
}

// Uses FuelleBaum, not BaueBaumNeu, because the selection is to move to the new account instead of
// returning to the old folder.
void Hauptfenster::FuegeHinzu(const std::shared_ptr<Konto>& konto)
{
    if (!konto)
        throw ArgumentNullException("konto");
    m_postfach->Konten().push_back(konto);
    FuelleBaum();
    if (m_wurzeln.empty() || !m_baum)
        return;
    const auto wurzel = m_wurzeln.back();
    // FuelleBaum leaves later accounts closed. The root is opened after the tree has received its
    // nodes, so the tree is told to look at it again.
    wurzel->SetOffen(true);
    m_baum->Aktualisiere(UI::Objekt(wurzel));
    // Selecting the first folder can run on into WaehleOrdner, which sets the status line; an
    // account without folders leaves the selection alone.
    if (!wurzel->Kinder().empty())
        m_baum->Auswaehlen(UI::Objekt(wurzel->Kinder().front()));
}

}
