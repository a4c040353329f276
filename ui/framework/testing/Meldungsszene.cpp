/*
 * Shows a main window and then asks a question over it from a coroutine, so Gezeigt need not wait
 * for the answer. The answer is stored, reported by name through Beendet, and then the main window
 * closes. Hauptfenster has to run first, since the box is shown over the window it creates.
 */
#include "ui/framework/testing/Meldungsszene.h"

#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/testing/Meldungsvorlage.h"

#include <asio/co_spawn.hpp>

namespace Zerant::UI::Test {

const char* const Meldungsszene::kText
    = "Sie haben die Nachricht „Angebot für das Sommerfest“ geändert, aber noch nicht gespeichert. Möchten Sie "
      "die Änderungen speichern, bevor Sie das Fenster schließen? Wählen Sie „Nein“, gehen alle Änderungen seit "
      "dem letzten Speichern verloren; mit „Abbrechen“ bleibt die Nachricht geöffnet.";

std::string Meldungsszene::Name(MessageBoxResult ergebnis)
{
    // There is no default case, so compilers can warn about a missing enumerator; a value outside
    // the list ends at "?".
    switch (ergebnis) {
    case MessageBoxResult::None: return "None";
    case MessageBoxResult::OK: return "OK";
    case MessageBoxResult::Cancel: return "Cancel";
    case MessageBoxResult::Abort: return "Abort";
    case MessageBoxResult::Retry: return "Retry";
    case MessageBoxResult::Ignore: return "Ignore";
    case MessageBoxResult::Yes: return "Yes";
    case MessageBoxResult::No: return "No";
    case MessageBoxResult::TryAgain: return "TryAgain";
    case MessageBoxResult::Continue: return "Continue";
    }
    return "?";
}

std::shared_ptr<Window> Meldungsszene::Hauptfenster()
{
    Meldungsvorlage::Registriere();
    m_haupt = Neu<Window>();
    m_haupt->SetTitle(kHaupttitel);
    m_haupt->SetWidth(640);
    m_haupt->SetHeight(480);
    // Fixed fonts where the system has them, so shots compare.
    if (TestSchriften())
        MitTestSchriften(*m_haupt);
    auto text = Neu<TextBlock>();
    text->SetText("Posteingang");
    text->SetMargin(Thickness{ 16, 16, 16, 16 });
    m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(text)));
    return m_haupt;
}

void Meldungsszene::Gezeigt()
{
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell();
    // Scene and window come in as parameters because a coroutine copies those into its frame;
    // captures would stay in the lambda object, which is gone once Gezeigt returns. The scene is a
    // bare pointer and must outlive the box, while the shared_ptr keeps the window alive.
    auto frage = [](Meldungsszene* szene, std::shared_ptr<Window> haupt) -> asio::awaitable<void> {
        const MessageBoxResult ergebnis = co_await MessageBox::ZeigeAsync(
            haupt, kText, kTitel, MessageBoxButton::YesNoCancel, MessageBoxImage::Question);
        // Stored before the callback, so Ergebnis() already holds the answer when Beendet runs.
        szene->m_ergebnis = ergebnis;
        if (szene->Beendet)
            szene->Beendet(Name(ergebnis));
        haupt->Close();
    };
    // fehler is null after a normal end. An exception goes to Anwendung::Melde first and is
    // rethrown only if that returns false.
    asio::co_spawn(DispatcherExecutor(*dispatcher), frage(this, m_haupt), [](std::exception_ptr fehler) {
        if (fehler && !Anwendung::Melde(fehler))
            std::rethrow_exception(fehler);
    });
}

std::shared_ptr<Meldungsfenster> Meldungsszene::Meldung() const
{
    if (!m_haupt)
        return nullptr;
    for (const std::shared_ptr<Window>& w : m_haupt->OwnedWindows()) {
        // An owned box that is not shown does not count as open.
        if (w->LaufzeitTyp().IstGleichOderAbgeleitet(Meldungsfenster::kTyp) && w->IstGezeigt())
            return std::static_pointer_cast<Meldungsfenster>(w);
    }
    return nullptr;
}

}
