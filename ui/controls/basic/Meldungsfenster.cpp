/*
 * Runs a message box from showing to its result. Zeige hooks Closed, watches the owner and opens
 * the dialog; a choice reaches Waehle, which stores it in m_gewaehlt and closes the window.
 * OnClosing settles closes that come without a choice, and Closed hands m_gewaehlt to the waiting
 * caller. So m_gewaehlt must be set before the window closes and go back to None whenever a close
 * is called off.
 */
#include "ui/controls/basic/Meldungsfenster.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Meldungsflaeche.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/KeyEventArgs.h"

#include <algorithm>

namespace Zerant::UI {

Meldungsfenster::Meldungsfenster(const std::optional<std::string>& text, const std::optional<std::string>& caption,
    MessageBoxButton knoepfe, MessageBoxImage symbol, MessageBoxResult standard)
    : m_abbruch(MessageBox::Abbruchergebnis(knoepfe))
{
    const std::string titel = MessageBox::Kuerze(caption);
    const std::string inhalt = MessageBox::Kuerze(text);
    std::vector<MessageBoxResult> ergebnisse = MessageBox::Ergebnisse(knoepfe);
    // The default must be one of the buttons in the set. The fallback is copied out here, before
    // the list is moved into the card.
    if (std::find(ergebnisse.begin(), ergebnisse.end(), standard) == ergebnisse.end())
        standard = ergebnisse.front();
    m_karte = Neu<Meldungskarte>(titel, inhalt, symbol, std::move(ergebnisse), standard, m_abbruch);
    SetIstMeldung(true);
    if (!titel.empty())
        SetTitle(titel);
    Automation().SetHelpText(inhalt);
}

Meldungsfenster::~Meldungsfenster() = default;

void Meldungsfenster::NachErzeugung()
{
    Dialogfenster::NachErzeugung();
    // The card lives inside this window: a plain pointer cannot outlive it.
    m_karte->Gewaehlt().Add([this](MessageBoxResult ergebnis) { Waehle(ergebnis); });
    SetContent(Objekt(std::static_pointer_cast<UIElement>(Neu<Meldungsflaeche>(m_karte))));
    AddHandler<KeyEventArgs>(KeyDownEvent(), [this](UIElement&, KeyEventArgs& e) { TasteRunter(e); });
}

asio::awaitable<MessageBoxResult> Meldungsfenster::Zeige(IZerantHost& host)
{
    Vermiss();
    AsyncErgebnis<MessageBoxResult> abschluss;
    // Hooked up before the dialog is shown, so a close during the showing still completes the
    // result. m_gewaehlt is read when Closed fires, not now.
    Closed().Add([abschluss, this](auto&&...) mutable { abschluss.Setze(m_gewaehlt); });
    BeobachteBesitzer();
    try {
        // The dialog's own answer is not needed: Closed brings the choice.
        static_cast<void>(ZeigeDialogAsync(host));
    } catch (...) {
        SetOwner(nullptr);
        Close();
        throw;
    }
    AktualisiereStandard();
    if (const std::shared_ptr<Button>& knopf = m_karte->Standardknopf())
        knopf->Focus();
    // This function is no coroutine itself: everything above has run by the time the caller gets
    // the awaitable, and awaiting it only waits for Closed.
    return abschluss.WarteAsync();
}

void Meldungsfenster::BeobachteBesitzer()
{
    const std::shared_ptr<Window> besitzer = Owner();
    if (!besitzer)
        return;
    // The owner asks its owned windows right after its Closing handlers, in
    // the same call; the mark is gone by the next turn, so an owner's close
    // that a later handler cancelled leaves nothing behind.
    const std::weak_ptr<Window> selbst = std::static_pointer_cast<Window>(shared_from_this());
    // The handler holds the box weakly, so the owner's event does not keep it alive. A close
    // already cancelled by an earlier handler sets no mark.
    const EreignisToken token = besitzer->Closing().Add([selbst](Window&, CancelEventArgs& e) {
        const auto box = selbst.lock();
        if (!box || e.Cancel)
            return;
        auto& meldung = static_cast<Meldungsfenster&>(*box);
        meldung.m_besitzerFragt = true;
        if (const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell(); dispatcher && !dispatcher->Beendet())
            dispatcher->Post(DispatcherPrioritaet::Normal, [selbst] {
                if (const auto b = selbst.lock())
                    static_cast<Meldungsfenster&>(*b).m_besitzerFragt = false;
            });
    });
    const std::weak_ptr<Window> schwach = besitzer;
    // Takes the handler off the owner again; otherwise an owner that outlives its boxes would
    // gather one handler for each of them.
    Closed().Add([schwach, token](Window&) {
        if (const auto b = schwach.lock())
            b->Closing().Remove(token);
    });
}

void Meldungsfenster::Waehle(MessageBoxResult ergebnis)
{
    // The first choice wins: a second click while the window is closing changes nothing.
    if (m_gewaehlt != MessageBoxResult::None || !IstGezeigt())
        return;
    // Stored before Close, because OnClosing lets a close with a choice pass and would otherwise
    // put the cancel result in its place. A refused close clears it, so the user can choose again.
    m_gewaehlt = ergebnis;
    if (!Close())
        m_gewaehlt = MessageBoxResult::None;
}

void Meldungsfenster::OnClosing(CancelEventArgs& e)
{
    Dialogfenster::OnClosing(e);
    if (e.Cancel || m_gewaehlt != MessageBoxResult::None)
        return;
    // The owner's close takes the box along; its result stays None.
    if (m_besitzerFragt)
        return;
    // Closing without a button counts as the cancel result; a set that has none keeps the window
    // open until a button is chosen.
    if (m_abbruch != MessageBoxResult::None)
        m_gewaehlt = m_abbruch;
    else
        e.Cancel = true;
}

void Meldungsfenster::SchliessenAbgebrochen(CancelEventArgs& e)
{
    Dialogfenster::SchliessenAbgebrochen(e);
    // Without this reset the choice of the abandoned close would make Waehle ignore every later
    // button.
    m_gewaehlt = MessageBoxResult::None;
}

std::string Meldungsfenster::Ablagetext() const
{
    const std::string striche(kStriche, '-');
    std::string text = striche + "\r\n" + Title() + "\r\n" + striche + "\r\n" + m_karte->Text() + "\r\n" + striche
        + "\r\n";
    for (MessageBoxResult ergebnis : m_karte->SichtbareFolge())
        text += Meldungskarte::Beschriftung(ergebnis) + "   ";
    text += "\r\n" + striche + "\r\n";
    return text;
}

void Meldungsfenster::TasteRunter(KeyEventArgs& e)
{
    // The modifiers must be exactly Control, so Ctrl+Shift+C passes through.
    if (e.Handled() || e.Key != Key::C || e.Modifikatoren != ModifierKeys::Control)
        return;
    e.SetHandled(true);
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    if (!eingabe || !eingabe->Ablage())
        return;
    try {
        eingabe->Ablage()->SchreibeText(Ablagetext());
    } catch (const std::exception&) {
        // A failed clipboard write goes to the application first and is thrown on only if that
        // does not take it.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

}
