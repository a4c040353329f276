/*
 * Gathers everything the first window shows and hands it over in one go. Configured accounts are
 * opened first and data files from the command line after them, so accounts stand ahead of files
 * in the mailbox. BeimStart stores the host's appearance, which ErzeugeHauptfenster passes on;
 * called in the other order, the window gets none.
 */
#include "app/App.h"

#include "app/Hauptfenster.h"
#include "base/Exception.h"
#include "base/Utf.h"
#include "mailmodel/AutoArchivSpeicher.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/KontoListe.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstAblage.h"
#include "ui/core/ZerantObject.h"

#include <filesystem>
#include <iostream>

namespace Zerant::Mail::Client {

App::App(std::vector<std::string> argumente)
    : m_argumente(std::move(argumente))
{
}

void App::BeimStart(UI::IZerantHost& host)
{
    m_darstellung = host.LeseSystemDarstellung();
}

std::vector<std::string> App::Dateiargumente(const std::vector<std::string>& argumente)
{
    std::vector<std::string> dateien;
    for (std::size_t i = 1; i < argumente.size(); ++i) {
        const std::string& argument = argumente[i];
        // The length test lets a bare ".pst" of exactly 4 bytes through and drops "pst" with 3.
        if (argument.size() >= 4
            && (EndetOhneAsciiFall(argument, ".pst") || EndetOhneAsciiFall(argument, ".ost")))
            dateien.push_back(argument);
    }
    return dateien;
}

std::shared_ptr<UI::Window> App::ErzeugeHauptfenster()
{
    const std::vector<std::string> dateien = Dateiargumente(m_argumente);
    auto verwaltung = std::make_shared<Modell::KontoVerwaltung>(Modell::KontoListe::StandardOrdner(), true);

    std::vector<std::string> fehler;
    auto postfach = std::make_shared<Modell::Postfach>();
    for (auto& konto : verwaltung->OeffneAlle(fehler))
        postfach->Konten().push_back(std::move(konto));
    for (const std::string& zeile : fehler)
        std::cerr << zeile << '\n';

    // Tests the arguments, not the opened files: a named file that fails to open leads to an empty
    // mailbox, not to the sample one.
    if (dateien.empty() && postfach->Konten().empty()) {
        // The sample gets no rule store, so the window posts no auto-archive check for it.
        return UI::Neu<Hauptfenster>(
            Modell::Beispielpostfach::Erzeuge(DateTime::Now()), m_darstellung, nullptr, nullptr, std::move(verwaltung));
    }
    for (const std::string& datei : dateien) {
        // Every failure of one file, whatever its kind, skips only that file.
        try {
            postfach->Konten().push_back(Modell::PstAblage::Oeffne(std::filesystem::absolute(datei), false));
        } catch (const std::exception& e) {
            std::cerr << datei << ": " << e.what() << '\n';
        }
    }
    std::cerr.flush();
    return UI::Neu<Hauptfenster>(std::move(postfach), m_darstellung, nullptr,
        std::make_shared<Modell::AutoArchivSpeicher>(Modell::AutoArchivSpeicher::Standard()), std::move(verwaltung));
}

}
