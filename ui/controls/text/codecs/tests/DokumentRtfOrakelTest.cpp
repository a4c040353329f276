// The reader and writer against a word processor's own RTF import and
// export (LibreOffice, when installed): for RTF files it reads, and for RTF
// it makes from HTML, our text has the words of its text export; for RTF we
// write, its text export has the words of the document we wrote.
#include "ui/controls/text/codecs/DokumentRtf.h"

#include "ui/controls/text/tests/Buerotext.h"
#include "ui/controls/text/tests/DokumentBild.h"

#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "testsupport/Umgebung.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <vector>

namespace Zerant::UI {
namespace {

namespace fs = std::filesystem;
using Buero::Abweichung;
using Buero::Datei;
using Buero::Ergebnis;
using Buero::kSoffice;
using Buero::Wandle;
using Buero::Woerter;

const fs::path kKorpus = fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/rtf";

TEST(DokumentRtfOrakel, AgreesWithAWordProcessor)
{
    if (!fs::exists(kSoffice))
        GTEST_SKIP() << "libreoffice-writer-nogui fehlt";
    const Zerant::Test::TempOrdner arbeit("zerant-rtf-orakel");
    const fs::path ordner = arbeit.Pfad();
    const fs::path profil = ordner / "profil";

    // Its own RTF export of HTML pages, and our writer's RTF of the same pages.
    std::vector<fs::path> html = { "/usr/share/doc/base-passwd/users-and-groups.html" };
    if (fs::is_directory("/usr/share/doc/libffi8/html")) {
        for (const auto& e : fs::directory_iterator("/usr/share/doc/libffi8/html")) {
            if (html.size() < 4)
                html.push_back(e.path());
        }
    }
    fs::create_directories(ordner / "html");
    html.push_back(ordner / "html" / "struktur.html");
    std::ofstream(html.back()) << "<p><b>fett</b> <i>kursiv</i></p><ul><li>eins</li><li>zwei</li></ul>"
                                  "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
                                  "<p>Кириллица Ελληνικά 😀 € é</p>";
    ASSERT_TRUE(Wandle(html, "rtf:Rich Text Format", ordner / "fremd", profil));
    fs::create_directories(ordner / "unser");
    std::vector<fs::path> geschrieben;
    std::vector<std::vector<std::string>> erwartet;
    for (const fs::path& h : html) {
        const auto doc = DokumentHtml::Lies(Datei(h));
        geschrieben.push_back(ordner / "unser" / (h.stem().string() + ".rtf"));
        std::ofstream(geschrieben.back(), std::ios::binary) << DokumentRtf::Schreibe(doc.get());
        erwartet.push_back(Woerter(doc->Text()));
    }

    // Our hand-made corpus (without the \bin file, which it refuses) and its RTF.
    std::vector<fs::path> rtf;
    for (const char* name : { "cp1251.rtf", "cp1250.rtf", "surrogate.rtf", "ziele.rtf", "tief.rtf", "formate.rtf" })
        rtf.push_back(kKorpus / name);
    for (const fs::path& h : html)
        rtf.push_back(Ergebnis(ordner / "fremd", h, ".rtf"));
    std::vector<fs::path> alle = rtf;
    alle.insert(alle.end(), geschrieben.begin(), geschrieben.end());
    ASSERT_TRUE(Wandle(alle, "txt:Text", ordner / "text", profil));
    ASSERT_TRUE(Wandle(geschrieben, "txt:Text", ordner / "text-unser", profil));

    for (const fs::path& r : rtf) {
        const auto text = Datei(Ergebnis(ordner / "text", r, ".txt"));
        EXPECT_EQ(Abweichung(Woerter(DokumentRtf::Lies(Datei(r))->Text()), Woerter(Buero::OhneListenmarken(text))), "")
            << r;
    }
    for (std::size_t i = 0; i < geschrieben.size(); ++i)
        EXPECT_EQ(Abweichung(Woerter(Buero::OhneListenmarken(Datei(Ergebnis(ordner / "text-unser", geschrieben[i], ".txt")))),
                      erwartet[i]),
            "")
            << html[i];

    // Our list items open there as list items, not as plain paragraphs.
    const fs::path unsereStruktur = ordner / "unser" / "struktur.rtf";
    ASSERT_TRUE(Wandle({ unsereStruktur }, "odt", ordner / "odt", profil));
    const fs::path odt = Ergebnis(ordner / "odt", unsereStruktur, ".odt");
    ASSERT_EQ(std::system(("/usr/bin/python3 -c 'import sys, zipfile; open(sys.argv[2], \"wb\").write("
                           "zipfile.ZipFile(sys.argv[1]).read(\"content.xml\"))' '"
                           + odt.string() + "' '" + (ordner / "content.xml").string() + "'")
                              .c_str()),
        0);
    const std::string inhalt = Datei(ordner / "content.xml");
    const std::size_t liste = inhalt.find("<text:list ");
    ASSERT_NE(liste, std::string::npos) << inhalt;
    const std::size_t eins = inhalt.find(">eins<"), zwei = inhalt.find(">zwei<");
    const std::size_t listenEnde = inhalt.find("</text:list>", liste);
    EXPECT_TRUE(eins > liste && zwei > eins && zwei < listenEnde) << inhalt;

    // Its lists and tables arrive as ours; its bold and italic too.
    const auto doc = DokumentRtf::Lies(Datei(ordner / "fremd" / "struktur.rtf"));
    EXPECT_EQ(Testbild::Beschreibe(*doc).find("L{1,1}[I[P{m0,0,0,4}(\"eins\")]I[P{m0,0,0,4}(\"zwei\")]]"
                                              "T{2}[R[C[P(\"a\")]C[P(\"b\")]]R[C[P(\"c\")]C[P(\"d\")]]]"),
        std::string::npos)
        << Testbild::Beschreibe(*doc);
    const std::string bild = Testbild::Beschreibe(*doc);
    EXPECT_NE(bild.find("\"fett\"{w700"), std::string::npos) << bild;
    EXPECT_NE(bild.find("\"kursiv\"{i"), std::string::npos) << bild;
}

}
}
