/*
 * Models a host, its windows and its taskbar in memory: calls are counted and stored, and changes
 * are raised as events without a screen. Frames are pulled, since FordereBildAn only sets a flag
 * and Takt raises BildTakt if it was set; ZeigeBereiche then stores the result. Change events
 * carry the current size and scale and end with the close report from Dispose. The shown areas,
 * last surface, accessibility log and file requests are guarded by m_sperre, while the other state
 * is not locked. The host lists its windows until they are disposed.
 */
#include "ui/hosts/Headless.h"

#include "base/Exception.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/shell/TrayIcon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zerant::UI {

// --- HeadlessTaskleiste ---

void HeadlessTaskleiste::Zeige(const std::shared_ptr<TrayIcon>& symbol)
{
    if (!symbol)
        throw ArgumentNullException("symbol");
    // Counts repeated calls too: showing one symbol twice gives a count of 2 but a single entry in
    // the list.
    ++m_zeigeaufrufe;
    if (std::find(m_symbole.begin(), m_symbole.end(), symbol) == m_symbole.end())
        m_symbole.push_back(symbol);
}

void HeadlessTaskleiste::Entferne(const std::shared_ptr<TrayIcon>& symbol)
{
    std::erase(m_symbole, symbol);
}

// --- HeadlessFenster ---

HeadlessFenster::HeadlessFenster(HeadlessHost* host, const FensterOptionen& optionen)
    : m_host(host)
    , m_titel(optionen.Titel.value_or(""))
    , m_groesse(optionen.BegrenzteGroesse())
    , m_imTaskleiste(optionen.ImTaskleiste)
    , m_cursor(Cursors::Arrow())
{
}

Graphics::Size HeadlessFenster::Groesse() const
{
    return m_groesse;
}

void HeadlessFenster::Raise(FensterAenderungsArt art)
{
    m_geaendert.Raise(FensterAenderung{ art, m_groesse, m_skalierung });
}

std::array<double, 8> HeadlessFenster::Begrenzt(Graphics::Size groesse) const noexcept
{
    return Fenstereinzuege::Begrenzt(m_system, m_tastatur, groesse.Width, groesse.Height);
}

void HeadlessFenster::Melde(FensterAenderungsArt art)
{
    // The state is stored before the event, so handlers read the new value. It is stored even
    // after Dispose, when the event itself is left out.
    switch (art) {
    case FensterAenderungsArt::Aktiviert: m_aktiv = true; break;
    case FensterAenderungsArt::Deaktiviert: m_aktiv = false; break;
    case FensterAenderungsArt::Minimiert: m_zustand = 1; break;
    case FensterAenderungsArt::Wiederhergestellt: m_zustand = 0; break;
    case FensterAenderungsArt::Maximiert: m_zustand = 2; break;
    case FensterAenderungsArt::Vollbild: m_zustand = 3; break;
    case FensterAenderungsArt::Verborgen: {
        // The lock ends with this block, before the event is raised, so a handler can call
        // LetzteFlaeche without waiting on it.
        std::scoped_lock halte(m_sperre);
        m_letzteFlaeche.reset();
        break;
    }
    default: break;
    }
    if (!m_entsorgt)
        Raise(art);
    // The keyboard goes away with the window. This follows the report, so a binding already counts
    // as hidden when the inset change arrives and takes the values without asking for a frame.
    if (art == FensterAenderungsArt::Verborgen) {
        m_plan.Zuruecksetzen();
        SetzeEinzuege(m_system, {});
    }
}

void HeadlessFenster::SetzeZustand(std::int32_t zustand)
{
    // Besides skipping a repeated state, this keeps the index into the table below within 0 to 3.
    if (zustand == m_zustand || zustand < 0 || zustand > 3)
        return;
    m_zustand = zustand;
    // The order matches the numbers Melde assigns: state 2 picks Maximiert, for which Melde stores
    // 2 again.
    static constexpr FensterAenderungsArt kArten[] = { FensterAenderungsArt::Wiederhergestellt,
        FensterAenderungsArt::Minimiert, FensterAenderungsArt::Maximiert, FensterAenderungsArt::Vollbild };
    Melde(kArten[zustand]);
}

void HeadlessFenster::Aktiviere()
{
    if (m_entsorgt || m_aktiv)
        return;
    Melde(FensterAenderungsArt::Aktiviert);
}

void HeadlessFenster::SetzeGroesse(double breite, double hoehe)
{
    const Graphics::Size alt = m_groesse;
    // The bounded insets depend on the size, so they are taken before it changes. A smaller window
    // can alter them although nobody set new insets, and that is reported after the size.
    const auto vorher = Begrenzt(alt);
    // Goes through the options so that the same limits apply as when the window was created.
    m_groesse = FensterOptionen{ std::nullopt, breite, hoehe, m_imTaskleiste }.BegrenzteGroesse();
    if (m_entsorgt)
        return;
    Raise(FensterAenderungsArt::Groesse);
    if (Begrenzt(m_groesse) != vorher)
        Raise(FensterAenderungsArt::Einzuege);
}

void HeadlessFenster::SetzeEinzuege(const Fenstereinzuege::Seiten& system, const Fenstereinzuege::Seiten& tastatur)
{
    const auto vorher = Begrenzt(m_groesse);
    m_system = system;
    m_tastatur = tastatur;
    // The bounded values are compared, not the raw ones, so a change that the bounding absorbs
    // raises no event.
    if (Begrenzt(m_groesse) != vorher && !m_entsorgt)
        Raise(FensterAenderungsArt::Einzuege);
}

void HeadlessFenster::Verschiebe(double x, double y)
{
    // NaN is unequal to itself, so without the second test moving to the same NaN position again
    // would raise another event.
    const auto gleich = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (gleich(m_lage.X, x) && gleich(m_lage.Y, y))
        return;
    m_lage = { x, y };
    if (!m_entsorgt)
        Raise(FensterAenderungsArt::Lage);
}

void HeadlessFenster::SetzeLage(double x, double y)
{
    // Only this way in is counted; calling Verschiebe directly moves the window without touching
    // the counter.
    ++m_zaehler.SetzeLage;
    Verschiebe(x, y);
}

void HeadlessFenster::FordereBildAn()
{
    if (m_entsorgt)
        return;
    ++m_zaehler.FordereBildAn;
    // Several requests before the next Takt merge into one frame, while the counter records each.
    m_bildGewuenscht = true;
}

bool HeadlessFenster::Takt(std::int64_t jetzt)
{
    // The wish is cleared before the event, so a request made during the frame survives for the
    // next Takt. Without a wish nothing is raised and the result is false.
    if (m_entsorgt || !std::exchange(m_bildGewuenscht, false))
        return false;
    // Held because a handler may close the window and drop the last other reference.
    const auto halte = shared_from_this();
    m_bildTakt.Raise(jetzt);
    return true;
}

void HeadlessFenster::SetSkalierung(double skalierung)
{
    m_skalierung = Plattformmass::Begrenze(skalierung);
    if (!m_entsorgt)
        Raise(FensterAenderungsArt::Skalierung);
}

void HeadlessFenster::ZeigeBereiche(
    std::span<const Raster::PixelRechteck> rechtecke, const std::shared_ptr<Raster::PixelFlaeche>& flaeche)
{
    if (!flaeche)
        throw ArgumentNullException("flaeche");
    std::scoped_lock halte(m_sperre);
    // Only the latest surface is kept, but the rectangles pile up over frames until
    // VergissBereiche clears them.
    m_letzteFlaeche = flaeche;
    m_bereiche.insert(m_bereiche.end(), rechtecke.begin(), rechtecke.end());
}

std::vector<Raster::PixelRechteck> HeadlessFenster::GezeigteBereiche() const
{
    std::scoped_lock halte(m_sperre);
    // The copy is made under the lock, so the caller can go through it while further frames are
    // shown.
    return m_bereiche;
}

std::shared_ptr<Raster::PixelFlaeche> HeadlessFenster::LetzteFlaeche() const
{
    std::scoped_lock halte(m_sperre);
    return m_letzteFlaeche;
}

void HeadlessFenster::SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum)
{
    // The old tree is let go first, otherwise its events would still land in the log after the
    // change.
    if (m_barriere)
        m_barriere->Ereignisse().Remove(m_barriereToken);
    m_barriere = std::move(baum);
    m_barriereToken = 0;
    if (!m_barriere)
        return;
    // Weak: the tree belongs to the binding and may outlive this window.
    m_barriereToken = m_barriere->Ereignisse().Add(
        [schwach = weak_from_this()](const Hosts::Barriere::BarriereStand&,
            std::span<const Hosts::Barriere::BarriereEreignis> stapel) {
            if (const auto fenster = schwach.lock()) {
                std::scoped_lock halte(fenster->m_sperre);
                fenster->m_barriereprotokoll.insert(fenster->m_barriereprotokoll.end(), stapel.begin(), stapel.end());
            }
        });
}

std::vector<Hosts::Barriere::BarriereEreignis> HeadlessFenster::Barriereprotokoll() const
{
    std::scoped_lock halte(m_sperre);
    return m_barriereprotokoll;
}

void HeadlessFenster::VergissBereiche()
{
    std::scoped_lock halte(m_sperre);
    m_bereiche.clear();
}

void HeadlessFenster::SetzeCursor(const std::shared_ptr<const Cursor>& cursor)
{
    if (!cursor)
        throw ArgumentNullException("cursor");
    m_cursor = cursor;
    ++m_zaehler.SetzeCursor;
}

void HeadlessFenster::SetzeTexteingabe(const TexteingabeZustand& zustand)
{
    m_texteingabe = zustand;
    ++m_zaehler.SetzeTexteingabe;
    // With a keyboard height of 0 the plan is not even asked. Otherwise its answer kZeigen brings
    // up the keyboard by placing the height in the fourth side, and the system insets stay as they
    // are.
    if (m_tastaturhoehe > 0 && m_plan.Melde(zustand) == Tastaturplan::kZeigen)
        SetzeEinzuege(m_system, { 0, 0, 0, m_tastaturhoehe });
}

bool HeadlessFenster::SchreibeText(const std::string& text)
{
    // A refused write leaves the earlier text and formats untouched.
    if (m_ablageAbgelehnt)
        return false;
    m_ablagetext = text;
    // Formats belong to the text they came with, so plain text drops them. SchreibeFormate
    // therefore has to write the text first and add its formats afterwards.
    m_ablageformate.clear();
    return true;
}

bool HeadlessFenster::SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate)
{
    if (!SchreibeText(text))
        return false;
    // If a name occurs twice, the later content wins.
    for (const auto& [name, inhalt] : formate)
        m_ablageformate[name] = inhalt;
    return true;
}

std::optional<std::string> HeadlessFenster::LeseText()
{
    return m_ablagetext;
}

std::optional<std::string> HeadlessFenster::LeseFormat(const std::string& format)
{
    const auto it = m_ablageformate.find(format);
    return it == m_ablageformate.end() ? std::nullopt : std::optional<std::string>(it->second);
}

asio::awaitable<DragDropEffects> HeadlessFenster::ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    // An awaitable starts only when it is awaited, so the refusal is thrown there and nothing is
    // recorded before.
    if (m_ziehenAbgelehnt)
        throw InvalidOperationException(kZiehenAbgelehnt);
    m_ziehDaten = std::move(daten);
    m_ziehErlaubt = erlaubt;
    ++m_zaehler.ZieheHinaus;
    m_ziehen.emplace();
    co_return co_await m_ziehen->WarteAsync();
}

bool HeadlessFenster::BeendeZiehen(DragDropEffects effekt)
{
    // The pending drag is taken out before it is completed, so a second call, or one without a
    // drag, returns false.
    std::optional<AsyncErgebnis<DragDropEffects>> ziehen = std::exchange(m_ziehen, std::nullopt);
    return ziehen && ziehen->Setze(effekt);
}

void HeadlessFenster::ZurueckUnbehandelt()
{
    ++m_zaehler.ZurueckUnbehandelt;
    FrageSchliessen();
}

asio::awaitable<std::vector<std::string>> HeadlessFenster::OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch)
{
    // Cancellation is looked at only here; a stop request after this point has no effect on the
    // result.
    if (abbruch.stop_requested())
        throw OperationCanceledException("Der Vorgang wurde abgebrochen.");
    DateiOeffnenOptionen geprueft = optionen.Geprueft();
    {
        // Locked only for the entry, so the callback below may read the recorded requests itself.
        std::scoped_lock halte(m_sperre);
        m_oeffnenanfragen.push_back(geprueft);
    }
    // Without a callback the answer is an empty list.
    std::vector<std::string> dateien = m_oeffnen ? m_oeffnen(geprueft) : std::vector<std::string>{};
    // If the callback gives three files although only one is allowed, the first remains.
    if (!geprueft.Mehrfach && dateien.size() > 1)
        dateien.resize(1);
    co_return dateien;
}

asio::awaitable<std::optional<std::string>> HeadlessFenster::SpeichereAsync(
    DateiSpeichernOptionen optionen, std::stop_token abbruch)
{
    if (abbruch.stop_requested())
        throw OperationCanceledException("Der Vorgang wurde abgebrochen.");
    DateiSpeichernOptionen geprueft = optionen.Geprueft();
    {
        std::scoped_lock halte(m_sperre);
        m_speicheranfragen.push_back(geprueft);
    }
    // Without a callback the result is empty, as it is when the callback names no file.
    co_return m_speichern ? m_speichern(geprueft) : std::nullopt;
}

std::vector<DateiOeffnenOptionen> HeadlessFenster::Oeffnenanfragen() const
{
    std::scoped_lock halte(m_sperre);
    return m_oeffnenanfragen;
}

std::vector<DateiSpeichernOptionen> HeadlessFenster::Speicheranfragen() const
{
    std::scoped_lock halte(m_sperre);
    return m_speicheranfragen;
}

void HeadlessFenster::SetzeMenue(std::shared_ptr<ItemsControl> menue)
{
    ++m_zaehler.SetzeMenue;
    m_menue = std::move(menue);
}

bool HeadlessFenster::FrageSchliessen()
{
    // An already closed window counts as agreed. Otherwise the result tells whether the request
    // really led to Dispose.
    if (m_entsorgt)
        return true;
    SchliesseAufAnfrage();
    return m_entsorgt;
}

void HeadlessFenster::Dispose()
{
    if (m_entsorgt)
        return;
    // Held: the host's list may hold the last reference.
    const auto halte = shared_from_this();
    m_bildGewuenscht = false;
    // Set before the event, so a nested Dispose returns at once and handlers cannot request
    // further frames.
    m_entsorgt = true;
    m_plan.Zuruecksetzen();
    if (m_host)
        m_host->Vergiss(this);
    // Raised directly, because Melde drops its event once m_entsorgt is set.
    Raise(FensterAenderungsArt::Geschlossen);
}

// --- HeadlessHost ---

std::shared_ptr<IHostWindow> HeadlessHost::ErzeugeFenster(const FensterOptionen& optionen)
{
    return ErzeugeHeadlessFenster(optionen);
}

std::shared_ptr<HeadlessFenster> HeadlessHost::ErzeugeHeadlessFenster(const FensterOptionen& optionen)
{
    auto fenster = std::make_shared<HeadlessFenster>(this, optionen);
    m_fenster.push_back(fenster);
    // The window is in the list before the event, so a handler that disposes it at once also
    // removes it there.
    m_erzeugt.Raise(fenster);
    return fenster;
}

SystemDarstellung HeadlessHost::LeseSystemDarstellung()
{
    // Fixed values, so the result does not depend on the machine.
    return SystemDarstellung{ { 255, 0, 120, 212 }, false, false, "Segoe UI", std::nullopt, false };
}

void HeadlessHost::Vergiss(const HeadlessFenster* fenster) noexcept
{
    const auto it = std::find_if(m_fenster.begin(), m_fenster.end(), [&](const auto& f) { return f.get() == fenster; });
    if (it != m_fenster.end())
        m_fenster.erase(it);
}

void HeadlessHost::Starte(std::function<void()> anwendungsStart)
{
    if (!anwendungsStart)
        throw ArgumentNullException("anwendungsStart");
    std::shared_ptr<Dispatcher> eigener;
    // A dispatcher that already exists is reused and left running; only one made here is disposed
    // afterwards.
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell();
    if (!dispatcher)
        dispatcher = eigener = Dispatcher::Erzeuge();
    const std::shared_ptr<ITaskleistendienst> vorher = TrayIcon::Dienst();
    TrayIcon::SetDienst(m_taskleiste);
    const auto aufraeumen = [&] {
        // The earlier service returns only if this host's own is still set, so one installed
        // during the run stays.
        if (TrayIcon::Dienst() == m_taskleiste)
            TrayIcon::SetDienst(vorher);
        if (eigener)
            eigener->Dispose();
    };
    try {
        anwendungsStart();
        // Runs queued work until a pass handles nothing. The limit ends the loop even if the work
        // keeps queuing more of itself.
        for (std::int32_t i = 0; i < kMaxDurchlaeufe && dispatcher->Abarbeiten() > 0; ++i) {
        }
    } catch (...) {
        aufraeumen();
        throw;
    }
    aufraeumen();
}

}
