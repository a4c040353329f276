/*
 * Drives a content tree from a host window. Input records go to the input manager, changes adjust
 * the binding's state, and each BildTakt runs the tick, draws and shows what was drawn. Requests
 * from the root, the input manager and the accessibility tree meet in FordereBildAn, which also
 * lifts the layout guard. A frame ends by asking for the next one while ticks, dirt or an invalid
 * layout remain, so a tree at rest stops drawing. Closing goes through Dispose, which resets
 * input, removes the handlers in Trenne and then releases the content.
 */
#include "ui/hosts/Fensterbindung.h"

#include "base/Exception.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/core/Anwendung.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/hosts/Headless.h"
#include "ui/hosts/IHostFlaechen.h"

#include <utility>

namespace Zerant::UI {

Fensterbindung::Fensterbindung(
    std::shared_ptr<IHostWindow> fenster, std::shared_ptr<UIElement> wurzel, std::optional<Graphics::Color> hintergrund)
    : m_fenster(std::move(fenster))
    , m_inhalt(std::move(wurzel))
{
    if (!m_fenster)
        throw ArgumentNullException("fenster");
    if (!m_inhalt)
        throw ArgumentNullException("wurzel");
    // From here the root holds the content, so the try block begins right after it and the catch
    // block can rely on m_wurzel being set.
    m_wurzel = Neu<Fensterwurzel>(m_inhalt);
    try {
        m_eingabe = std::make_shared<EingabeVerwaltung>(m_wurzel);
        m_darstellung = std::make_unique<UI::Darstellung>(m_wurzel, hintergrund);
        if (dynamic_cast<IHostFlaechen*>(m_fenster.get())) {
            // The surface source holds the window weakly, so the renderer does not keep it alive.
            // With the window gone it gives null, and the renderer makes a plain surface.
            std::weak_ptr<IHostWindow> schwach = m_fenster;
            m_darstellung->SetzeFlaechenquelle([schwach](std::int32_t breite, std::int32_t hoehe) {
                const auto f = std::dynamic_pointer_cast<IHostFlaechen>(schwach.lock());
                return f ? f->ErzeugeFlaeche(breite, hoehe) : nullptr;
            });
        }

        m_eingabeToken = m_fenster->Eingabe().Add([this](const EingabeEreignis& e) { BeiEingabe(e); });
        m_aenderungToken = m_fenster->Geaendert().Add([this](const FensterAenderung& a) { BeiAenderung(a); });
        m_taktToken = m_fenster->BildTakt().Add([this](std::int64_t jetzt) { BeiBildTakt(jetzt); });
        m_bildToken = m_wurzel->BildAngefordert().Add([this] { FordereBildAn(); });
        m_taktAnfrageToken = m_eingabe->TaktAngefordert().Add([this] { FordereBildAn(); });

        m_eingabe->SetAblage(std::dynamic_pointer_cast<IHostAblage>(m_fenster));
        m_eingabe->SetZiehen(std::dynamic_pointer_cast<IHostZiehen>(m_fenster));
        if (auto auswahl = std::dynamic_pointer_cast<IDateiauswahl>(m_fenster))
            m_eingabe->SetDateiauswahl(std::move(auswahl));
        m_eingabe->SetHostFenster(m_fenster);
        m_eingabe->SetZiehFenster(m_fenster);
        if (auto* ablage = dynamic_cast<IHostAblagezustand*>(m_fenster.get())) {
            // The callbacks hold the input manager weakly and answer None once it is gone.
            std::weak_ptr<EingabeVerwaltung> schwach = m_eingabe;
            ablage->SetzeAblagezustand(
                [schwach] {
                    const auto e = schwach.lock();
                    return e && e->AussenZiehen() ? e->AussenZiehen()->AktuellerEffekt() : DragDropEffects::None;
                },
                [schwach] {
                    const auto e = schwach.lock();
                    return e ? e->LetzteAblage() : DragDropEffects::None;
                });
        }
        // Only the headless window has a menu bar of its own.
        m_eingabe->SetMenueleiste(std::dynamic_pointer_cast<IMenueleiste>(m_fenster));

        if (auto* text = dynamic_cast<IHostTexteingabe*>(m_fenster.get())) {
            // The captured pointer belongs to m_fenster. It stays valid because the binding holds
            // the window and Trenne removes this handler. The host hears of the new state before
            // the root is told about its insets.
            m_texteingabeToken = m_eingabe->TexteingabeGeaendert().Add([this, text](const TexteingabeZustand& z) {
                text->SetzeTexteingabe(z);
                BeiTexteingabe(z);
            });
        } else {
            m_texteingabeToken
                = m_eingabe->TexteingabeGeaendert().Add([this](const TexteingabeZustand& z) { BeiTexteingabe(z); });
        }
        if (auto* cursor = dynamic_cast<IHostCursor*>(m_fenster.get())) {
            m_cursorToken = m_eingabe->CursorGeaendert().Add(
                [cursor](const std::shared_ptr<const Cursor>& c) { if (c) cursor->SetzeCursor(c); });
        }
        if (auto* barriere = dynamic_cast<IHostBarriere*>(m_fenster.get()))
            barriere->SetzeBarriere(Barriere());
        // Taken before the first frame is requested, so the first layout already knows the insets.
        UebernimmEinzuege();
        m_fenster->FordereBildAn();
    } catch (...) {
        // The destructor does not run after a throwing constructor, so the undoing happens here.
        // With both flags set, a handler that still fires returns early.
        m_entsorgt = true;
        m_getrennt = true;
        Trenne();
        m_wurzel->LoeseInhalt();
        throw;
    }
}

Fensterbindung::~Fensterbindung()
{
    // A destructor must not let an exception out, so a failing Dispose is swallowed here; callers
    // who want the error call Dispose themselves.
    try {
        Dispose();
    } catch (...) {
    }
}

const std::shared_ptr<Hosts::Barriere::Barrierebaum>& Fensterbindung::Barriere()
{
    if (!m_barriere) {
        m_barriere = std::make_shared<Hosts::Barriere::Barrierebaum>(m_wurzel);
        m_barriereToken = m_barriere->AktualisierungAngefordert().Add([this] { FordereBildAn(); });
    }
    return m_barriere;
}

void Fensterbindung::Weiter() noexcept
{
    // Gives the layout guard a fresh count. m_gemeldet stays as it is, so a tree that remains
    // invalid is not reported again after every input.
    m_angehalten = false;
    m_ungueltigeBilder = 0;
}

void Fensterbindung::FordereBildAn()
{
    // Requests made during a frame are dropped because BeiBildTakt decides at its end whether
    // another is needed. While hidden they are dropped too, and Sichtbar asks for a frame itself.
    if (m_imBild || m_entsorgt || m_verborgen)
        return;
    Weiter();
    m_fenster->FordereBildAn();
}

void Fensterbindung::BeiEingabe(const EingabeEreignis& ereignis)
{
    m_behandelt = false;
    if (m_entsorgt)
        return;
    Weiter();
    // Held through the dispatch: a handler may close the window.
    const auto eingabe = m_eingabe;
    m_behandelt = false;
    const bool behandelt = eingabe->Verarbeite(ereignis);
    // Written after the dispatch, so a nested input record cannot leave its own result here.
    m_behandelt = behandelt;
    if (!m_wurzel->IsMeasureValid() || !m_wurzel->IsArrangeValid())
        m_fenster->FordereBildAn();
    // The host gets the back key only if the tree did not handle it and no handler closed the
    // window meanwhile.
    if (ereignis.Art == EingabeArt::Zurueck && !behandelt && !m_entsorgt) {
        if (auto* zurueck = dynamic_cast<IHostZurueck*>(m_fenster.get()))
            zurueck->ZurueckUnbehandelt();
    }
}

void Fensterbindung::BeiAenderung(const FensterAenderung& aenderung)
{
    if (m_entsorgt)
        return;
    switch (aenderung.Art) {
    case FensterAenderungsArt::Groesse:
    case FensterAenderungsArt::Skalierung:
    case FensterAenderungsArt::Wiederhergestellt:
    case FensterAenderungsArt::Maximiert:
        Weiter();
        if (!m_verborgen)
            m_fenster->FordereBildAn();
        break;
    case FensterAenderungsArt::Deaktiviert:
        m_eingabe->SetzeZurueck();
        break;
    case FensterAenderungsArt::Geschlossen:
        // The close is reported even if Dispose throws, because FensterVerbindung relies on this
        // event to learn of it.
        try {
            Dispose();
        } catch (...) {
            m_geschlossen.Raise();
            throw;
        }
        m_geschlossen.Raise();
        break;
    case FensterAenderungsArt::Einzuege:
        UebernimmEinzuege();
        Weiter();
        if (!m_verborgen)
            m_fenster->FordereBildAn();
        break;
    case FensterAenderungsArt::Verborgen:
        if (!m_verborgen) {
            // Set before the input reset, so frame requests it causes are dropped in
            // FordereBildAn. The test above makes a repeated report harmless.
            m_verborgen = true;
            m_eingabe->SetzeZurueck();
            m_darstellung->GibFrei();
        }
        break;
    case FensterAenderungsArt::Sichtbar:
        if (m_verborgen) {
            m_verborgen = false;
            Weiter();
            m_fenster->FordereBildAn();
        }
        break;
    case FensterAenderungsArt::Speicherknapp:
        // A visible window keeps its surface and loses only buffers that can be rebuilt; a hidden
        // one needs no surface at all.
        if (m_verborgen)
            m_darstellung->GibFrei();
        else
            m_darstellung->Entlaste();
        break;
    default:
        break;
    }
}

void Fensterbindung::UebernimmEinzuege()
{
    const auto* einzuege = dynamic_cast<const IHostEinzuege*>(m_fenster.get());
    if (!einzuege)
        return;
    const Graphics::Size g = m_fenster->Groesse();
    // System and keyboard insets are bounded together against the current window size, which is
    // why a size change can alter them too.
    const auto e = Fenstereinzuege::Begrenzt(einzuege->Systemeinzuege(), einzuege->Tastatureinzuege(), g.Width, g.Height);
    m_wurzel->SetzeEinzuege(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
}

void Fensterbindung::BeiTexteingabe(const TexteingabeZustand& zustand)
{
    if (m_entsorgt || !zustand.Aktiv)
        return;
    // Text input can become active while the keyboard insets are already in place, for instance
    // when the focus moves between two fields. The insets then do not change, so the root is
    // notified from here.
    const Thickness& t = m_wurzel->Tastatureinzuege();
    if (t.Left != 0 || t.Top != 0 || t.Right != 0 || t.Bottom != 0)
        m_wurzel->EinzuegeGeaendert();
}

void Fensterbindung::BeiBildTakt(std::int64_t jetzt)
{
    if (m_entsorgt || m_verborgen)
        return;
    // Held through the frame: a tick participant may close the window.
    const auto eingabe = m_eingabe;
    const auto fenster = m_fenster;
    // Read before drawing, because the layout in Zeichne can make the measure valid again. It
    // later tells whether this frame had to measure, and only then is the menu bar looked up.
    const bool messungUngueltig = !m_wurzel->IsMeasureValid();
    m_imBild = true;
    bool mehrTakte = false;
    bool gezeigt = false;
    try {
        // The tick comes before drawing, so what its participants change appears in the same
        // frame.
        mehrTakte = eingabe->Takt(jetzt);
        const Graphics::Size g = fenster->Groesse();
        const auto rechtecke = m_darstellung->Zeichne(g.Width, g.Height, fenster->Skalierung());
        // An empty result means there is nothing to present, and the window is left as it is.
        if (!rechtecke.empty())
            fenster->ZeigeBereiche(rechtecke, m_darstellung->Flaeche());
        eingabe->FuehreSystemansichtenNach();
        gezeigt = !rechtecke.empty();
    } catch (...) {
        // Without this reset FordereBildAn would ignore every later request.
        m_imBild = false;
        throw;
    }
    m_imBild = false;
    if (m_entsorgt)
        return;
    if (messungUngueltig)
        PruefeSystemmenue();
    // The accessibility tree is marked dirty only after a frame that showed something, but an
    // active one is updated after each frame.
    if (m_barriere && m_barriere->Aktiv()) {
        if (gezeigt)
            m_barriere->MarkiereSchmutzig();
        m_barriere->Aktualisiere();
    }

    if (m_darstellung->LayoutFertig()) {
        m_ungueltigeBilder = 0;
        // Two invalid frames in a row trip the guard: the first raises the count to 1, the second
        // to 2, which halts and reports once. Only a finished layout clears m_gemeldet, so later
        // halts of the same broken tree stay silent.
        m_gemeldet = false;
    } else if (++m_ungueltigeBilder >= 2 && !m_angehalten) {
        m_angehalten = true;
        if (!m_gemeldet) {
            m_gemeldet = true;
            Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(kLayoutMeldung)));
        }
    }

    bool weiter;
    // Running ticks outrank the guard, so animations go on even while it is halted. Otherwise a
    // halted binding asks for nothing until Weiter is called.
    if (mehrTakte || eingabe->Taktteilnehmer() > 0)
        weiter = true;
    else if (m_angehalten)
        weiter = false;
    else {
        const Graphics::Rect& d = m_wurzel->SchmutzBereich();
        weiter = (d.Width > 0 && d.Height > 0) || !m_wurzel->IsMeasureValid() || !m_wurzel->IsArrangeValid();
    }
    if (weiter)
        fenster->FordereBildAn();
}

void Fensterbindung::PruefeSystemmenue()
{
    auto* headless = dynamic_cast<HeadlessFenster*>(m_fenster.get());
    if (headless == nullptr || !headless->MenueleisteAn())
        return;
    Menu* leiste = Menu::Systemmenue(*m_wurzel);
    // The same menu bar as last time needs no new export, and two missing ones also compare equal.
    if (leiste == m_systemmenue.get())
        return;
    if (m_systemmenue)
        m_systemmenue->SetzeExportiert(false);
    // The lookup gives a plain pointer; shared ownership keeps the menu alive until its export is
    // taken back or the binding is disposed.
    m_systemmenue = leiste ? std::static_pointer_cast<Menu>(leiste->shared_from_this()) : nullptr;
    if (m_systemmenue)
        m_systemmenue->SetzeExportiert(true);
    headless->SetzeMenue(m_systemmenue);
}

void Fensterbindung::Trenne() noexcept
{
    m_fenster->Eingabe().Remove(m_eingabeToken);
    m_fenster->Geaendert().Remove(m_aenderungToken);
    m_fenster->BildTakt().Remove(m_taktToken);
    m_wurzel->BildAngefordert().Remove(m_bildToken);
    // Empty when creating the input manager failed in the constructor. Nothing below was set up in
    // that case.
    if (!m_eingabe)
        return;
    m_eingabe->TaktAngefordert().Remove(m_taktAnfrageToken);
    m_eingabe->TexteingabeGeaendert().Remove(m_texteingabeToken);
    m_eingabe->CursorGeaendert().Remove(m_cursorToken);
    try {
        if (auto* barriere = dynamic_cast<IHostBarriere*>(m_fenster.get()))
            barriere->SetzeBarriere(nullptr);
    } catch (...) {
        // The host's tree slot is only written; it dies with the window.
    }
    if (m_barriere) {
        m_barriere->AktualisierungAngefordert().Remove(m_barriereToken);
        try {
            m_barriere->Deaktiviere();
        } catch (const InvalidOperationException&) {
            // Off the owner thread: the tree switches itself off when it goes.
        }
    }
    try {
        // A slot is cleared only while it still holds this window's facet, so one that was
        // replaced by other code is left alone.
        if (m_eingabe->Ablage().get() == dynamic_cast<IHostAblage*>(m_fenster.get()))
            m_eingabe->SetAblage(nullptr);
        if (m_eingabe->Ziehen().get() == dynamic_cast<IHostZiehen*>(m_fenster.get()))
            m_eingabe->SetZiehen(nullptr);
        if (m_eingabe->Dateiauswahl().get() == dynamic_cast<IDateiauswahl*>(m_fenster.get()))
            m_eingabe->SetDateiauswahl(nullptr);
        if (m_eingabe->Menueleiste().get() == dynamic_cast<IMenueleiste*>(m_fenster.get()))
            m_eingabe->SetMenueleiste(nullptr);
        if (m_eingabe->HostFenster() == m_fenster)
            m_eingabe->SetHostFenster(nullptr);
        if (m_eingabe->ZiehFenster() == m_fenster)
            m_eingabe->SetZiehFenster(nullptr);
    } catch (...) {
        // Another thread than the root's: the slots die with the manager.
    }
}

void Fensterbindung::Dispose()
{
    // Makes a repeated or nested call return at once, and marks the binding as detached before
    // anything below can call back into it.
    if (std::exchange(m_getrennt, true))
        return;
    m_entsorgt = true;
    // Held: letting the content go may drop the last outside reference.
    const auto wurzel = m_wurzel;
    // Both calls come before Trenne, while the input manager still has its host slots and its
    // handlers.
    m_eingabe->TrenneSystemansichten();
    m_eingabe->SetzeZurueck();
    Trenne();
    m_systemmenue.reset();
    wurzel->LoeseInhalt();
}

}
