// The reader and writer against a word processor's own RTF import and
// export (LibreOffice, when installed): for RTF files it reads, and for RTF
// it makes from HTML, our text has the words of its text export; for RTF we
// write, its text export has the words of the document we wrote.
#include "ui/controls/text/DokumentRtf.h"

#include "DokumentBild.h"

#include "base/Utf.h"
#include "ui/controls/text/DokumentHtml.h"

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

const fs::path kKorpus = fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/rtf";
const fs::path kSoffice = "/usr/bin/soffice";

std::string Datei(const fs::path& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>() };
}

// White space normalised, a byte-order mark dropped. The no-break and the
// narrow spaces count as white space: its text export writes runs of spaces
// with them.
std::vector<std::string> Woerter(std::string text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::u32string breit;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        breit += c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ? U' ' : c;
    }
    text.clear();
    for (const char32_t c : breit)
        AnhaengenUtf8(text, c);
    std::istringstream ein(text);
    return { std::istream_iterator<std::string>(ein), std::istream_iterator<std::string>() };
}

// Converts the files into ziel with the filter; true when all came out.
bool Wandle(const std::vector<fs::path>& dateien, const std::string& filter, const fs::path& ziel, const fs::path& profil)
{
    std::string befehl = kSoffice.string() + " -env:UserInstallation=file://" + profil.string()
        + " --headless --norestore --convert-to '" + filter + "' --outdir '" + ziel.string() + "'";
    for (const fs::path& d : dateien)
        befehl += " '" + d.string() + "'";
    return std::system((befehl + " >/dev/null 2>&1").c_str()) == 0;
}

// Where two word sequences part, with a few words of each from there.
std::string Abweichung(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return {};
    std::string aus = "ab Wort " + std::to_string(i) + ":";
    for (const auto* seite : { &a, &b }) {
        aus += "\n ";
        for (std::size_t k = i; k < std::min(seite->size(), i + 12); ++k)
            aus += " " + (*seite)[k];
    }
    return aus;
}

fs::path Ergebnis(const fs::path& ordner, const fs::path& quelle, std::string_view endung)
{
    return ordner / (quelle.stem().string() + std::string(endung));
}

TEST(DokumentRtfOrakel, AgreesWithAWordProcessor)
{
    if (!fs::exists(kSoffice))
        GTEST_SKIP() << "libreoffice-writer-nogui fehlt";
    char muster[] = "/tmp/zerant-rtf-orakel-XXXXXX";
    ASSERT_NE(mkdtemp(muster), nullptr);
    const fs::path ordner = muster;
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
        EXPECT_EQ(Abweichung(Woerter(DokumentRtf::Lies(Datei(r))->Text()), Woerter(text)), "") << r;
    }
    for (std::size_t i = 0; i < geschrieben.size(); ++i)
        EXPECT_EQ(Abweichung(Woerter(Datei(Ergebnis(ordner / "text-unser", geschrieben[i], ".txt"))), erwartet[i]), "")
            << html[i];

    // Its lists and tables arrive as ours; its bold and italic too.
    const auto doc = DokumentRtf::Lies(Datei(ordner / "fremd" / "struktur.rtf"));
    EXPECT_EQ(Testbild::Beschreibe(*doc).find("L{1,1}[I[P{m0,0,0,4}(\"eins\")]I[P{m0,0,0,4}(\"zwei\")]]"
                                              "T{2}[R[C[P(\"a\")]C[P(\"b\")]]R[C[P(\"c\")]C[P(\"d\")]]]"),
        std::string::npos)
        << Testbild::Beschreibe(*doc);
    const std::string bild = Testbild::Beschreibe(*doc);
    EXPECT_NE(bild.find("\"fett\"{w700"), std::string::npos) << bild;
    EXPECT_NE(bild.find("\"kursiv\"{i"), std::string::npos) << bild;
    fs::remove_all(ordner);
}

}
}
