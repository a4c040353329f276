#pragma once
// The main window of the mail client. It owns the mailbox, the account
// manager and the auto-archive rules that start-up hands it, builds header,
// ribbon, navigation rail, mail area and status bar in code, and is the
// object whose operations the commands, dialogs and flows are.
//
// Flows that resume after a wait hold the window weakly and end once it is
// gone or closed; everything here runs on the UI thread.
// The standard headers come first: Asio decides on aligned allocation by
// what the standard library has declared, and TUs must agree on it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "mailmodel/AutoArchivSpeicher.h"
#include "mailmodel/KontoEinstellung.h"
#include "mailmodel/Nachrichtenliste.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Objekt.h"
#include "ui/hosts/HostVertraege.h"

#include <asio/awaitable.hpp>

namespace Zerant::Mail::Modell {
class Entwurf;
class Konto;
class KontoVerwaltung;
class Mailordner;
class Nachricht;
class Postfach;
}

namespace Zerant::UI {
class Border;
class Button;
class ContentControl;
class ContextMenu;
class DockPanel;
class FrameworkElement;
class ListBox;
class Ribbon;
class TextBlock;
class TextBox;
class TreeView;
class UIElement;
}

namespace Zerant::Mail::Client {

class Baumknoten;
class Suchlauf;
class VerfassenFenster;

class Hauptfenster : public UI::Window {
    ZERANT_TYP(Hauptfenster, UI::Window)

    using Uhr = std::function<DateTime()>;

    // The four areas of the navigation rail.
    static constexpr std::int32_t kBereichMail = 0;
    static constexpr std::int32_t kBereiche = 4;

    // ArgumentNullException "postfach". Make it with UI::Neu: the build
    // runs after construction, where the window can hand out weak references.
    Hauptfenster(std::shared_ptr<Modell::Postfach> postfach, std::optional<UI::SystemDarstellung> darstellung,
        Uhr uhr, std::shared_ptr<Modell::AutoArchivSpeicher> regeln,
        std::shared_ptr<Modell::KontoVerwaltung> verwaltung);
    ~Hauptfenster() override;

    // The row of one message in the list.
    class Zeile {
    public:
        explicit Zeile(DateTime jetzt);
        void Zeige(const Modell::Nachricht& nachricht);

        const std::shared_ptr<UI::DockPanel>& Wurzel() const noexcept { return m_wurzel; }
        const std::shared_ptr<UI::Border>& Balken() const noexcept { return m_balken; }
        const std::shared_ptr<UI::TextBlock>& Absender() const noexcept { return m_absender; }
        const std::shared_ptr<UI::TextBlock>& Betreff() const noexcept { return m_betreff; }
        const std::shared_ptr<UI::TextBlock>& Zeit() const noexcept { return m_zeit; }
        const std::shared_ptr<UI::TextBlock>& Marken() const noexcept { return m_marken; }
        const std::shared_ptr<UI::TextBlock>& Vorschau() const noexcept { return m_vorschau; }
        DateTime Jetzt() const noexcept { return m_jetzt; }

    private:
        std::shared_ptr<UI::Border> m_balken;
        std::shared_ptr<UI::TextBlock> m_absender;
        std::shared_ptr<UI::TextBlock> m_betreff;
        std::shared_ptr<UI::TextBlock> m_zeit;
        std::shared_ptr<UI::TextBlock> m_marken;
        std::shared_ptr<UI::TextBlock> m_vorschau;
        std::shared_ptr<UI::DockPanel> m_wurzel;
        DateTime m_jetzt;
    };

    // --- What the window owns and shows ---
    const std::shared_ptr<Modell::Postfach>& Postfach() const noexcept { return m_postfach; }
    const std::shared_ptr<Modell::KontoVerwaltung>& Verwaltung() const noexcept { return m_verwaltung; }
    const std::shared_ptr<Modell::AutoArchivSpeicher>& Regeln() const noexcept { return m_regeln; }
    const std::optional<UI::SystemDarstellung>& Darstellung() const noexcept { return m_darstellung; }
    // The window's clock (local time).
    DateTime Jetzt() const { return m_uhr(); }
    const Uhr& DieUhr() const noexcept { return m_uhr; }
    // Cancelled when the window closes; every listener and run takes it.
    std::stop_token Abbruch() const noexcept { return m_abbruch.get_token(); }

    const std::shared_ptr<UI::TreeView>& Baum() const noexcept { return m_baum; }
    const std::vector<std::shared_ptr<Baumknoten>>& Wurzeln() const noexcept { return m_wurzeln; }
    const std::shared_ptr<UI::ListBox>& Liste() const noexcept { return m_liste; }
    const std::shared_ptr<UI::TextBox>& Suchfeld() const noexcept { return m_suchfeld; }
    // Message to its shown row; emptied at every refill.
    const std::map<const Modell::Nachricht*, std::shared_ptr<Zeile>>& Zeilen() const noexcept { return m_zeilen; }
    const std::shared_ptr<UI::TextBlock>& ElementeText() const noexcept { return m_elemente; }
    const std::shared_ptr<UI::TextBlock>& UngelesenText() const noexcept { return m_ungelesen; }
    const std::shared_ptr<UI::TextBlock>& Statuszeile() const noexcept { return m_status; }
    std::string Status() const;
    void SetStatus(const std::string& text);
    const std::shared_ptr<UI::TextBlock>& SchalterAlle() const noexcept { return m_alle; }
    const std::shared_ptr<UI::TextBlock>& SchalterUngelesen() const noexcept { return m_nurUngelesenSchalter; }
    const std::shared_ptr<UI::ContentControl>& Inhaltsbereich() const noexcept { return m_inhalt; }
    const std::shared_ptr<UI::ContentControl>& Lesebereichhalter() const noexcept { return m_lesehalter; }
    const std::vector<std::shared_ptr<UI::Button>>& Navigationsknoepfe() const noexcept { return m_navigation; }
    std::int32_t Bereich() const noexcept { return m_bereich; }
    const std::shared_ptr<UI::FrameworkElement>& Mailbereich() const noexcept { return m_mailbereich; }
    const std::shared_ptr<UI::Ribbon>& Menueband() const noexcept { return m_menueband; }

    const std::shared_ptr<Modell::Mailordner>& AktuellerOrdner() const noexcept { return m_ordner; }
    const std::shared_ptr<Modell::Nachricht>& GewaehlteNachricht() const noexcept { return m_nachricht; }
    bool NurUngelesen() const noexcept { return m_nurUngelesen; }
    bool SendenEmpfangenLaeuft() const noexcept { return m_sendenEmpfangen; }
    // The running long operation ("Komprimieren", "Archivieren"), or none.
    const std::optional<std::string>& LaufenderVorgang() const noexcept { return m_vorgang; }

    // --- Layout, ribbon and status bar ---
    std::shared_ptr<UI::FrameworkElement> BaueKopf();
    std::shared_ptr<UI::FrameworkElement> BaueMenueband();
    std::shared_ptr<UI::FrameworkElement> BaueNavigation();
    std::shared_ptr<UI::FrameworkElement> BaueStatusleiste();
    void ZeigeBereich(std::int32_t bereich);
    static std::shared_ptr<UI::TextBlock> Kopfschalter(const std::string& text);
    static std::shared_ptr<UI::Border> Flaeche(const std::shared_ptr<UI::UIElement>& element, double links, double oben,
        double rechts, double unten);
    static std::shared_ptr<UI::TextBlock> Leer(const std::string& text);
    // After a change to messages: the list refilled, every counter refreshed.
    void Aufgefrischt();

    // --- Folder tree ---
    void FuelleBaum();
    void BaueBaumNeu();
    void WaehleOrdner(const std::shared_ptr<Modell::Mailordner>& ordner);
    void ZeigeZaehler();
    std::shared_ptr<Modell::Konto> KontoVon(const std::shared_ptr<Modell::Mailordner>& ordner) const;
    std::shared_ptr<Modell::Konto> KontoVon(const std::shared_ptr<Modell::Nachricht>& nachricht) const;

    // --- Message list and reading pane ---
    std::shared_ptr<UI::FrameworkElement> BaueMailbereich();
    void FuelleListe();
    void Filtere(bool nurUngelesen);
    std::shared_ptr<UI::FrameworkElement> BaueZeile(const UI::Objekt& eintrag);
    void WaehleNachricht(const std::shared_ptr<Modell::Nachricht>& nachricht);
    // Whether a search started by typing still waits or matches.
    bool SucheLaeuft() const noexcept;

    // --- Mail and folder commands ---
    void SetzeGelesen(const std::shared_ptr<Modell::Nachricht>& nachricht, bool gelesen);
    void WechsleGelesen();
    void WechsleKennzeichen();
    asio::awaitable<void> LoescheGewaehlte();
    void Verschiebe(const std::shared_ptr<Modell::Nachricht>& nachricht, const std::shared_ptr<Modell::Mailordner>& ziel);
    void ZeigeVerschiebemenue(const std::shared_ptr<UI::UIElement>& element);
    void Ablegen(const std::shared_ptr<Modell::Mailordner>& ziel,
        const std::vector<std::shared_ptr<Modell::Nachricht>>& nachrichten);
    std::shared_ptr<UI::ContextMenu> Ordnermenue();
    std::shared_ptr<Modell::Mailordner> NeuerOrdner(const std::shared_ptr<Modell::Konto>& konto,
        const std::shared_ptr<Modell::Mailordner>& eltern, const std::string& name);
    void Umbenenne(const std::shared_ptr<Modell::Mailordner>& ordner, const std::string& name);
    void LoescheOrdner(const std::shared_ptr<Modell::Mailordner>& ordner);
    void FuegeHinzu(const std::shared_ptr<Modell::Konto>& konto);
    // The trimmed name, or none when the dialog was cancelled or left blank.
    asio::awaitable<std::optional<std::string>> FrageName(std::string titel, std::string text);

    // --- Send/receive and listening ---
    asio::awaitable<std::int32_t> SendenEmpfangenAsync();
    // Whether a listener was started.
    bool Lausche(const Modell::KontoEinstellung& einstellung);

    // --- Compose ---
    std::shared_ptr<VerfassenFenster> NeueMail();
    std::shared_ptr<VerfassenFenster> Antworte(bool anAlle);
    std::shared_ptr<VerfassenFenster> LeiteWeiter();
    static std::optional<std::string> EigeneAdresse(const Modell::Konto& konto);
    std::shared_ptr<VerfassenFenster> Verfasse(
        const std::shared_ptr<Modell::Konto>& konto, std::shared_ptr<Modell::Entwurf> entwurf);

    // --- Accounts ---
    asio::awaitable<std::shared_ptr<Modell::Konto>> KontoHinzufuegenAsync();
    asio::awaitable<std::shared_ptr<Modell::Konto>> FuegeKontoHinzuAsync(
        Modell::KontoEinstellung einstellung, std::string kennwort);

    // --- Auto-archive ---
    asio::awaitable<std::int32_t> PruefeAutoArchivAsync();
    asio::awaitable<void> AutoArchivEinstellenAsync(std::shared_ptr<Modell::Konto> konto);
    asio::awaitable<std::optional<Modell::AutoArchivOrdner>> AutoArchivFuerOrdnerAsync(
        std::shared_ptr<Modell::Mailordner> ordner);
    asio::awaitable<std::int32_t> ArchiviereAsync(std::shared_ptr<Modell::Konto> konto, DateTime grenze);
    asio::awaitable<std::int32_t> ArchiviereInSchrittenAsync(std::shared_ptr<Modell::Konto> konto, DateTime grenze);

    // --- Data files and long operations ---
    bool LaeuftSchon();
    std::string KeinArchiv(const Modell::Konto& konto) const;
    // Completes after a work item posted now at the lowest priority has run.
    static asio::awaitable<void> Nachher();
    // Runs a store edit; an expected failure becomes the status line and false.
    bool Aendere(const std::function<void()>& aenderung);
    asio::awaitable<void> OeffneDatendateiAsync();
    asio::awaitable<void> SpeichereKontoAsync();
    asio::awaitable<std::int64_t> KomprimiereAsync(std::shared_ptr<Modell::Konto> konto);

    // The window held weakly, for flows that resume after a wait.
    std::weak_ptr<Hauptfenster> Schwach();
    // The window again after a wait, or none once it is gone or closed.
    static std::shared_ptr<Hauptfenster> Noch(const std::weak_ptr<Hauptfenster>& schwach);

    // Starts a flow on this thread's dispatcher without waiting for it; a
    // failure goes to the application's report. Nothing without a dispatcher.
    static void Nebenher(asio::awaitable<void> ablauf);
    // A flow whose result nobody reads, for Nebenher.
    template <typename T>
    static asio::awaitable<void> OhneErgebnis(asio::awaitable<T> ablauf)
    {
        co_await std::move(ablauf);
    }

protected:
    void NachErzeugung() override;

    // Sets or clears the running long operation; for the flows that take part in the guard.
    void SetLaufenderVorgang(std::optional<std::string> name) { m_vorgang = std::move(name); }
    void SetSendenEmpfangenLaeuft(bool wert) noexcept { m_sendenEmpfangen = wert; }

private:
    void PosteStartarbeit();
    void RichteBaumEin();
    friend class Suchlauf;
    // The rows given, the selected message selected again when among them.
    void ZeigeEintraege(const std::vector<Modell::Listenzeile>& zeilen);
    void Geschlossen();
    void SucheGeaendert();
    std::shared_ptr<UI::ContentControl> Navigationsinhalt(std::int32_t bereich) const;

    std::shared_ptr<Modell::Postfach> m_postfach;
    std::optional<UI::SystemDarstellung> m_darstellung;
    Uhr m_uhr;
    std::shared_ptr<Modell::AutoArchivSpeicher> m_regeln;
    std::shared_ptr<Modell::KontoVerwaltung> m_verwaltung;
    std::stop_source m_abbruch;

    std::shared_ptr<UI::TreeView> m_baum;
    std::vector<std::shared_ptr<Baumknoten>> m_wurzeln;
    std::shared_ptr<UI::ListBox> m_liste;
    std::map<const Modell::Nachricht*, std::shared_ptr<Zeile>> m_zeilen;
    std::shared_ptr<UI::TextBox> m_suchfeld;
    std::shared_ptr<UI::TextBlock> m_elemente;
    std::shared_ptr<UI::TextBlock> m_ungelesen;
    std::shared_ptr<UI::TextBlock> m_status;
    std::shared_ptr<UI::TextBlock> m_alle;
    std::shared_ptr<UI::TextBlock> m_nurUngelesenSchalter;
    std::shared_ptr<UI::ContentControl> m_inhalt;
    std::shared_ptr<UI::ContentControl> m_lesehalter;
    std::vector<std::shared_ptr<UI::Button>> m_navigation;
    std::int32_t m_bereich = kBereichMail;
    std::shared_ptr<UI::FrameworkElement> m_mailbereich;
    std::shared_ptr<UI::Ribbon> m_menueband;

    std::shared_ptr<Modell::Mailordner> m_ordner;
    std::shared_ptr<Modell::Nachricht> m_nachricht;
    bool m_nurUngelesen = false;
    bool m_sendenEmpfangen = false;
    std::optional<std::string> m_vorgang;
    std::shared_ptr<Suchlauf> m_suche;
    // The folder whose rows the list shows.
    std::shared_ptr<Modell::Mailordner> m_gezeigterOrdner;
    // While the list's selection is set from here, not by the user.
    bool m_setztAuswahl = false;

    // Mail and folder commands and data files
public:
    // The node selected in the tree, or none (also for a non-node item).
    std::shared_ptr<Baumknoten> GewaehlterKnoten() const;
    // The move menu last opened, or none.
    const std::shared_ptr<UI::ContextMenu>& Verschiebemenue() const noexcept { return m_verschiebemenue; }
    // Whether deleting the message removes it for good: it lies in the
    // deleted-items folder, or the account has none.
    static bool LoeschtEndgueltig(const Modell::Konto& konto, const std::shared_ptr<Modell::Nachricht>& nachricht);
    // The data files the mailbox has open, and while an archive run is
    // under way the archive files beside them.
    std::vector<std::filesystem::path> OffeneDateien() const;
    // Whether the path names one of those files (same device and inode).
    bool IstGeoeffnet(const std::filesystem::path& ziel) const;

private:
    class LangerVorgang;

    // The flows behind the commands of the same names; they start with the
    // window held weakly, so one may start after the window went.
    static asio::awaitable<void> LoescheAblauf(std::weak_ptr<Hauptfenster> fenster,
        std::shared_ptr<Modell::Nachricht> nachricht, std::shared_ptr<Modell::Konto> konto);
    static asio::awaitable<void> OeffneAblauf(std::weak_ptr<Hauptfenster> fenster);
    static asio::awaitable<void> SpeichereAblauf(std::weak_ptr<Hauptfenster> fenster);
    static asio::awaitable<std::int64_t> KomprimiereAblauf(
        std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Modell::Konto> konto);

    void ZeigeZeileNeu(const Modell::Nachricht& nachricht);

    std::shared_ptr<UI::ContextMenu> m_verschiebemenue;

    // Sending and receiving
public:
    // A listener's notice: a run now, or one more after the run under way.
    void NeueMailGemeldet();

private:
    bool m_nochEinmal = false;
};

}
