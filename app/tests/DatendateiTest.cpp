// Real data files as account roots: the tree's names and counts and one
// folder's subjects and senders equal what pffexport reads from the file.
#include "Fensterprobe.h"
#include "app/Baumknoten.h"
#include "mailmodel/PstAblage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace Zerant::Mail::Client {
namespace {

namespace fs = std::filesystem;

// "Key:\t\tvalue" lines of one pffexport header file.
std::map<std::string, std::string> Kopf(const fs::path& datei)
{
    std::map<std::string, std::string> felder;
    std::ifstream f(datei);
    for (std::string zeile; std::getline(f, zeile);) {
        // The key ends at the first colon that a tab follows, so a colon inside a value does not
        // split the line. Lines without that pair, such as blank ones, are skipped.
        const std::size_t doppelpunkt = zeile.find(":\t");
        if (doppelpunkt == std::string::npos)
            continue;
        // For "Subject:\t\tHello" the colon is at 7, the search starts at 8 and the value at 9.
        // With nothing but tabs after the colon the search gives npos, which substr would answer
        // with an exception, so the value is stored as empty.
        const std::size_t wert = zeile.find_first_not_of('\t', doppelpunkt + 1);
        felder.emplace(zeile.substr(0, doppelpunkt), wert == std::string::npos ? "" : zeile.substr(wert));
    }
    return felder;
}

TEST(Datendatei, FolderOfARealFileShowsWhatPffexportReads)
{
    const fs::path ordner = fs::temp_directory_path() / ("zerant-datendatei-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left: copy_file without options
    // fails on an existing target.
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    const fs::path kopie = ordner / "Postfach.pst";
    fs::copy_file(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", kopie);
    const std::string befehl = "pffexport -q -t " + (ordner / "x").string() + " " + kopie.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0);
    const fs::path inbox = ordner / "x.export" / "Top of Personal Folders" / "Inbox";

    // A multiset, so that two messages with equal subject and sender must turn up twice on both
    // sides.
    std::multiset<std::string> peer;
    for (const auto& eintrag : fs::directory_iterator(inbox)) {
        // Beside the internet headers the export writes the message's
        // properties to a second "...Headers.txt" file, named after the format.
        const auto kopfdatei = std::find_if(fs::directory_iterator(eintrag.path()), fs::directory_iterator(),
            [](const fs::directory_entry& d) {
                const std::string name = d.path().filename().string();
                return name.ends_with("Headers.txt") && name != "InternetHeaders.txt";
            });
        // The default-constructed iterator is the end: an entry without such a header file is not
        // counted as a message.
        if (kopfdatei == fs::directory_iterator())
            continue;
        const auto kopf = Kopf(kopfdatei->path());
        // The represented sender goes before the actual one; with neither field the address is
        // empty.
        const auto mail = kopf.count("Sent representing email address") ? kopf.at("Sent representing email address")
                                                                          : kopf.count("Sender email address") ? kopf.at("Sender email address") : "";
        peer.insert(kopf.count("Subject") ? kopf.at("Subject") + " | " + mail : "");
    }
    // Without this, an export that yields no messages would match an empty list below.
    ASSERT_FALSE(peer.empty());

    auto postfach = std::make_shared<Modell::Postfach>();
    postfach->Konten().push_back(Modell::PstAblage::Oeffne(kopie, false));
    {
        Probe::Fensterprobe probe(postfach);
        Hauptfenster& f = *probe.fenster;
        // Named after the file; its folders with their unread counters.
        ASSERT_EQ(f.Wurzeln().size(), 2U);
        EXPECT_EQ(f.Wurzeln()[1]->Text(), "Postfach");
        const auto eingang = Probe::OrdnerNamens(*postfach->Konten()[0], "Inbox");
        ASSERT_NE(eingang, nullptr);
        const auto knoten = f.Wurzeln()[1]->Finde(eingang);
        ASSERT_NE(knoten, nullptr);
        knoten->BaueAnzeige();
        EXPECT_EQ(knoten->Zaehlertext()->Text(), eingang->Zaehler());
        f.WaehleOrdner(eingang);
        // The expected number comes from pffexport, not from the model, so a message the model
        // loses shows up here.
        EXPECT_EQ(f.ElementeText()->Text(), "Elemente: " + std::to_string(peer.size()));

        std::multiset<std::string> unsere;
        // Reads the rows the list is bound to rather than the folder, and passes over elements
        // that are not messages. Their order does not matter, as both sides are multisets.
        const auto quelle = std::dynamic_pointer_cast<UI::IListe>(f.Liste()->ItemsSource());
        for (std::int32_t i = 0; i < quelle->Count(); ++i) {
            if (const auto* n = quelle->Element(i).Als<std::shared_ptr<Modell::Nachricht>>())
                unsere.insert((*n)->Betreff() + " | " + (*n)->Absender().Mail);
        }
        EXPECT_EQ(unsere, peer);
    }
    // Comes after the inner block, so the window is gone before its account closes, and the
    // account is closed before its file is deleted.
    postfach->Konten()[0]->Schliesse();
    fs::remove_all(ordner);
}

}
}
