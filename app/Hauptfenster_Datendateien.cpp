/*
 * Opens data files as accounts, saves an account to a data file and compacts one, each as a
 * coroutine. The entry methods pass a weak window pointer to a flow, which locks the window for
 * short stretches, releases it before a wait and gives up if it has closed meanwhile. Opening runs
 * on the thread pool; compacting goes in small steps with Nachher between them. Aendere is the
 * common frame for changes, turning expected exceptions into a status text. The name of a running
 * long operation is kept in m_vorgang, which blocks a second one and widens the list of open files
 * during archiving.
 */
#include "app/Hauptfenster.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "mailmodel/PstExport.h"
#include "pst/PstBearbeiter.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/shell/Dateityp.h"

#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <sys/stat.h>

namespace Zerant::Mail::Client {

namespace fs = std::filesystem;
using Modell::Konto;

namespace {

constexpr const char* kKeineAuswahl = "Diese Plattform bietet keine Dateiauswahl.";
constexpr const char* kOffen = "Die Datei ist geöffnet und kann nicht ersetzt werden.";
constexpr double kMegabyte = 1048576.0;
// Compared with m_vorgang in OffeneDateien, so an archive run must register itself under exactly
// this name.
constexpr const char* kArchivieren = "Archivieren";

// One decimal with the German decimal comma.
std::string Megabyte(std::uint64_t bytes)
{
    // For example, 1572864 bytes divided by 1048576 give "1.5", which becomes "1,5" below.
    std::string text = fmt::format("{:.1f}", static_cast<double>(bytes) / kMegabyte);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string Dateiname(const std::string& pfad)
{
    return fs::path(pfad).filename().string();
}

// What the file dialog returns need not be a path in the file system: "/home/a.pst" passes,
// "a.pst" and an empty string do not.
bool IstLokal(const std::string& pfad)
{
    return !pfad.empty() && fs::path(pfad).is_absolute();
}

// Device and inode, so a hard link or another spelling of a path counts as
// the same file.
std::optional<std::pair<dev_t, ino_t>> Dateikennung(const fs::path& pfad)
{
    struct stat st { };
    // Follows symbolic links, so a link counts as the file it points to. A file that does not
    // exist has no identity and yields nothing.
    if (::stat(pfad.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

UI::Typliste Typen(std::vector<std::shared_ptr<const UI::Dateityp>> typen)
{
    return std::make_shared<const std::vector<std::shared_ptr<const UI::Dateityp>>>(std::move(typen));
}

// Opening itself is an ordinary blocking call; the coroutine around it lets co_spawn run it on the
// pool.
asio::awaitable<std::shared_ptr<Konto>> Oeffne(std::string pfad)
{
    co_return Modell::PstAblage::Oeffne(pfad, false);
}

// Arguments are made before the awaiting statement: g++ 12 may destroy the
// temporaries of a co_await expression twice.
asio::awaitable<std::shared_ptr<Konto>> OeffneImPool(std::string pfad)
{
    // The pool does the blocking work while the caller is suspended. Its result, or the exception
    // it threw, comes out of the await below in the calling flow.
    auto oeffnen = asio::co_spawn(Pool(), Oeffne(std::move(pfad)), asio::use_awaitable);
    co_return co_await std::move(oeffnen);
}

}

// Keeps the running long operation's name while a flow runs and clears it
// however the flow ends, unless the window went first.
class Hauptfenster::LangerVorgang {
public:
    LangerVorgang(std::weak_ptr<Hauptfenster> fenster, std::string name)
        : m_fenster(std::move(fenster))
    {
        if (const auto f = m_fenster.lock())
            f->SetLaufenderVorgang(std::move(name));
    }
    ~LangerVorgang()
    {
        if (const auto f = m_fenster.lock())
            f->SetLaufenderVorgang(std::nullopt);
    }
    // A copy would clear the name when it is destroyed, while the operation is still running.
    LangerVorgang(const LangerVorgang&) = delete;
    LangerVorgang& operator=(const LangerVorgang&) = delete;

private:
    std::weak_ptr<Hauptfenster> m_fenster;
};

// More than a query: if something is running, it also writes that to the status line, so a caller
// needs just to stop.
bool Hauptfenster::LaeuftSchon()
{
    if (!m_vorgang)
        return false;
    SetStatus(*m_vorgang + " läuft noch; bitte warten, bis es fertig ist.");
    return true;
}

std::string Hauptfenster::KeinArchiv(const Konto& konto) const
{
    // A data file without an editor may have a hint that gives the reason, which tells the user
    // more than the general sentence below.
    const auto datei = konto.DateiAblage();
    if (datei && !datei->HatBearbeiter() && datei->Hinweis())
        return *datei->Hinweis();
    return konto.Name() + " hat keine Datendatei, die archiviert werden kann.";
}

// Gives way between two steps of long work. The flow is queued at background priority, so more
// urgent work can go first, and is then posted back to its own executor instead of running on
// inside the dispatcher. Without a current dispatcher it returns at once.
asio::awaitable<void> Hauptfenster::Nachher()
{
    const auto dispatcher = UI::Dispatcher::Aktuell();
    if (!dispatcher)
        co_return;
    // The work item owns the waiting flow: a dispatcher that ends before
    // running it destroys the flow instead of leaving it waiting for ever.
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&dispatcher](auto handler) {
            dispatcher->Post(UI::DispatcherPrioritaet::Hintergrund,
                [handler = std::move(handler)]() mutable { asio::post(std::move(handler)); });
        },
        asio::use_awaitable);
}

// Runs the change before returning, so callers can capture their locals by reference. True means
// that it ran through; an exception of a type not caught here goes on to the caller.
bool Hauptfenster::Aendere(const std::function<void()>& aenderung)
{
    try {
        aenderung();
        return true;
    } catch (const InvalidOperationException& e) {
        SetStatus(e.what());
    } catch (const IOException& e) {
        SetStatus(e.what());
    } catch (const ArgumentException& e) {
        SetStatus(e.what());
    } catch (const InvalidDataException& e) {
        SetStatus(e.what());
    } catch (const UnauthorizedAccessException& e) {
        SetStatus(e.what());
    }
    return false;
}

asio::awaitable<void> Hauptfenster::OeffneDatendateiAsync()
{
    // Not a coroutine itself: the flow holds the window only weakly from its start.
    return OeffneAblauf(Schwach());
}

asio::awaitable<void> Hauptfenster::OeffneAblauf(std::weak_ptr<Hauptfenster> fenster)
{
    auto anfang = Noch(fenster);
    if (!anfang)
        co_return;
    UI::IDateiauswahl* auswahl = anfang->Dateiauswahl();
    if (!auswahl) {
        anfang->SetStatus(kKeineAuswahl);
        co_return;
    }
    UI::DateiOeffnenOptionen optionen;
    optionen.Titel = "PST-Datendatei öffnen";
    optionen.Mehrfach = true;
    optionen.Dateitypen = Typen({ std::make_shared<const UI::Dateityp>(
                                      "PST-Datendateien", std::vector<std::string> { "*.pst", "*.ost" }),
        UI::Dateityp::AlleDateien() });
    // The dialog is started while the window is locked, then the lock is dropped, so a dialog left
    // open does not keep a closed window alive.
    auto wahl = auswahl->OeffneAsync(std::move(optionen), anfang->Abbruch());
    anfang.reset();
    const std::vector<std::string> dateien = co_await std::move(wahl);
    // A file opened after a failing one selects its first folder, which
    // sets the status line: the failure is shown again at the end.
    std::optional<std::string> letzterFehler;
    for (const std::string& pfad : dateien) {
        if (const auto selbst = Noch(fenster); !selbst) {
            co_return;
        } else if (!IstLokal(pfad)) {
            // One unusable entry skips that file and not the rest of the selection.
            letzterFehler = "Datendateien lassen sich nur aus dem Dateisystem öffnen.";
            selbst->SetStatus(*letzterFehler);
            continue;
        }
        std::shared_ptr<Konto> konto;
        // The catch blocks just store the text. The window may have closed during the wait and has
        // to be locked again before its status line can be used.
        std::string fehler;
        try {
            auto oeffnen = OeffneImPool(pfad);
            konto = co_await std::move(oeffnen);
        } catch (const InvalidDataException& e) {
            fehler = e.what();
        } catch (const IOException& e) {
            fehler = e.what();
        } catch (const UnauthorizedAccessException& e) {
            fehler = e.what();
        } catch (const NotSupportedException& e) {
            // A version the engine does not know ends this file only, like the others.
            fehler = e.what();
        }
        const auto selbst = Noch(fenster);
        // The file was opened but there is no window left to take the account, so it is closed
        // here.
        if (!selbst) {
            if (konto)
                konto->Schliesse();
            co_return;
        }
        if (konto) {
            selbst->FuegeHinzu(konto);
        } else {
            // The file name goes in front because several files may have been chosen, and the
            // engine's text need not say which one it means.
            letzterFehler = Dateiname(pfad) + ": " + fehler;
            selbst->SetStatus(*letzterFehler);
        }
    }
    if (const auto selbst = Noch(fenster); selbst && letzterFehler)
        selbst->SetStatus(*letzterFehler);
}

// Lists the data files of all accounts, which an export must not replace. Accounts without a file
// are passed over.
std::vector<fs::path> Hauptfenster::OffeneDateien() const
{
    std::vector<fs::path> offen;
    for (const auto& konto : m_postfach->Konten()) {
        const auto datei = konto->DateiAblage();
        if (!datei || !datei->Pfad())
            continue;
        const fs::path& pfad = *datei->Pfad();
        offen.push_back(pfad);
        // An empty m_vorgang also differs from the name, so the folder is searched during an
        // archive run alone.
        if (m_vorgang != kArchivieren)
            continue;
        // A running archive run holds one of the archive files beside the
        // data file open: "<name> Archiv.pst" or a numbered successor.
        const std::string grund = pfad.stem().string() + " Archiv";
        // With the error code, a folder that cannot be read ends the loop instead of throwing.
        std::error_code fehler;
        for (fs::directory_iterator it(pfad.parent_path(), fehler); !fehler && it != fs::directory_iterator();
             it.increment(fehler)) {
            const std::string name = it->path().filename().string();
            // A test for the beginning of the name: beside "Post.pst", both "Post Archiv.pst" and
            // "Post Archiv 2.pst" match. A file that merely happens to match is refused as a
            // target, which costs no data.
            if (name.rfind(grund, 0) == 0 && it->path().extension() == ".pst")
                offen.push_back(it->path());
        }
    }
    return offen;
}

bool Hauptfenster::IstGeoeffnet(const fs::path& ziel) const
{
    const auto kennung = Dateikennung(ziel);
    // A target that does not exist yet cannot be open. Leaving early also keeps a missing target
    // from equalling an open path that has no identity either.
    if (!kennung)
        return false;
    const auto offen = OffeneDateien();
    return std::any_of(offen.begin(), offen.end(), [&](const fs::path& pfad) { return Dateikennung(pfad) == kennung; });
}

asio::awaitable<void> Hauptfenster::SpeichereKontoAsync()
{
    return SpeichereAblauf(Schwach());
}

asio::awaitable<void> Hauptfenster::SpeichereAblauf(std::weak_ptr<Hauptfenster> fenster)
{
    auto anfang = Noch(fenster);
    if (!anfang)
        co_return;
    // The account to save is the one that holds the currently shown folder.
    const auto konto = anfang->m_ordner ? anfang->KontoVon(anfang->m_ordner) : nullptr;
    if (!konto) {
        anfang->SetStatus("Zuerst einen Ordner des Kontos wählen.");
        co_return;
    }
    UI::IDateiauswahl* auswahl = anfang->Dateiauswahl();
    if (!auswahl || !auswahl->KannSpeichern()) {
        anfang->SetStatus(kKeineAuswahl);
        co_return;
    }
    UI::DateiSpeichernOptionen optionen;
    optionen.Titel = "Konto als PST-Datendatei speichern";
    optionen.Vorschlag = konto->Name() + ".pst";
    optionen.Standardendung = "pst";
    optionen.Dateitypen = Typen({ std::make_shared<const UI::Dateityp>("PST-Datendatei", std::vector<std::string> { "*.pst" }) });
    auto wahl = auswahl->SpeichereAsync(std::move(optionen), anfang->Abbruch());
    anfang.reset();
    const std::optional<std::string> gewaehlt = co_await std::move(wahl);
    auto selbst = Noch(fenster);
    // A cancelled dialog, a closed window and a target outside the file system all end here
    // without a message.
    if (!selbst || !gewaehlt || !IstLokal(*gewaehlt))
        co_return;
    const std::string name = Dateiname(*gewaehlt);
    // The export is renamed over its target: over an open data file the
    // editor would write on into the unlinked file and lose every change.
    if (selbst->IstGeoeffnet(*gewaehlt)) {
        selbst->SetStatus(name + ": " + kOffen);
        co_return;
    }
    std::optional<std::string> fehler;
    std::size_t anzahl = 0;
    try {
        // The export is created first and the window released next, so a long export does not keep
        // a closed window alive. The flow holds the account itself.
        auto schreiben = Modell::PstExport::SchreibeAsync(konto, *gewaehlt);
        selbst.reset();
        anzahl = co_await std::move(schreiben);
    } catch (const IOException& e) {
        fehler = e.what();
    } catch (const UnauthorizedAccessException& e) {
        fehler = e.what();
    } catch (const InvalidDataException& e) {
        fehler = e.what();
    } catch (const ArgumentException& e) {
        fehler = e.what();
    }
    selbst = Noch(fenster);
    if (!selbst)
        co_return;
    // The count is meaningful just when no error was stored, so the error is looked at first.
    if (fehler)
        selbst->SetStatus(name + ": " + *fehler);
    else
        selbst->SetStatus(fmt::format("{} Elemente nach {} gespeichert.", anzahl, name));
}

asio::awaitable<std::int64_t> Hauptfenster::KomprimiereAsync(std::shared_ptr<Konto> konto)
{
    return KomprimiereAblauf(Schwach(), std::move(konto));
}

// Returns the number of bytes freed, 0 if another operation is running or the window is gone, and
// the amount reached so far if it stops early.
asio::awaitable<std::int64_t> Hauptfenster::KomprimiereAblauf(std::weak_ptr<Hauptfenster> fenster, std::shared_ptr<Konto> konto)
{
    if (const auto anfang = Noch(fenster); !anfang || anfang->LaeuftSchon())
        co_return 0;
    // Must follow the LaeuftSchon test, which would otherwise find this very name. It lives until
    // the flow ends, so each way out clears the name.
    const LangerVorgang vorgang(fenster, "Komprimieren");
    const std::uint64_t vorher = konto->Groesse();
    const auto frei = [&]() -> std::int64_t {
        const std::uint64_t jetzt = konto->Groesse();
        // The sizes are unsigned. From 5000000 to 3000000 bytes gives 2000000, but a file that has
        // grown would wrap round to a huge number, so it counts as 0.
        return jetzt < vorher ? static_cast<std::int64_t>(vorher - jetzt) : 0;
    };
    // One step per round, with the progress shown and a pause before it, so the window can draw
    // and take input in between.
    for (bool weiter = true; weiter;) {
        if (const auto selbst = Noch(fenster))
            selbst->SetStatus("Komprimieren … " + Megabyte(static_cast<std::uint64_t>(frei())) + " MB frei gegeben");
        auto warten = Nachher();
        co_await std::move(warten);
        // The pause may outlast the window. Compacting then stops after whole steps, never within
        // one.
        const auto selbst = Noch(fenster);
        if (!selbst)
            co_return frei();
        const bool geschafft = selbst->Aendere([&] {
            // Looked up again in each round, since the account may have lost its store during the
            // pause; weiter then becomes false and the loop ends normally.
            const auto datei = konto->Ablage() ? konto->DateiAblage() : nullptr;
            weiter = datei && datei->Bearbeiter().KomprimiereSchritt();
        });
        // If the step throws, weiter is still true and the loop would try again without this test.
        // Returning here also leaves the error text in the status line, which the closing message
        // would overwrite.
        if (!geschafft)
            co_return frei();
    }
    if (const auto selbst = Noch(fenster))
        selbst->SetStatus(konto->Name() + " komprimiert: " + Megabyte(static_cast<std::uint64_t>(frei())) + " MB frei gegeben.");
    co_return frei();
}

}
