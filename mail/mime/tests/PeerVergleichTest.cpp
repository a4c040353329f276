// Our part trees against those that Python's email package and GMime read
// from the same bytes: where both peers agree, we must agree too.
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"
#include "mail/mime/MimeSchreiber.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace Zerant::Global::Mail {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kPython = "/usr/bin/python3";
// This folder is optional: the first test adds its msg_ files if it exists and otherwise runs on
// the generated corpus alone.
const fs::path kPythonKorpus = "/usr/lib/python3.11/test/test_email/data";

// Messages on which the parser follows its own rules against both peers.
const std::map<std::string, std::string> kEigeneRegeln = {
    // Two delimiter lines in a row give an empty text/plain part.
    {"msg_37.txt", "leere Teile"},
};

fs::path Peers()
{
    return fs::path(ZERANT_SOURCE_DIR) / "mail/mime/tests/peers";
}

// Puts each part in single quotes for the shell and ends with a blank. Quotes inside a part are
// not escaped, and the callers of Lauf build on that: the program text python3' 'baum.py comes out
// as the two words 'python3' 'baum.py'.
std::string Befehl(const std::vector<std::string>& teile)
{
    std::string text;
    for (const auto& t : teile)
        text += "'" + t + "' ";
    return text;
}

// One JSON line per file: file path -> leaves.
std::map<std::string, json> Lauf(const std::string& programm, const std::vector<fs::path>& dateien, const fs::path& aus)
{
    // The program and all files go into one command line, so each peer is started once per run and
    // not once per message.
    std::vector<std::string> teile = {programm};
    for (const auto& d : dateien)
        teile.push_back(d.string());
    const std::string befehl = Befehl(teile) + " > '" + aus.string() + "'";
    // This must be EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in
    // a function that returns a map. After a failure the output is still read as far as it goes.
    EXPECT_EQ(std::system(befehl.c_str()), 0) << befehl;
    std::map<std::string, json> baeume;
    std::ifstream in(aus);
    for (std::string zeile; std::getline(in, zeile);) {
        const auto j = json::parse(zeile);
        // The key is the path as the peer printed it, which is the path it was given. Lookups
        // therefore have to use the same datei.string().
        baeume[j["datei"].get<std::string>()] = j["blaetter"];
    }
    return baeume;
}

// 64-bit FNV-1a, written as 16 lower-case hex digits. Start value, factor and format must stay
// equal to those in gmime_baum.c, as the hashes are compared as strings. Empty data gives the
// start value itself, cbf29ce484222325.
std::string Fnv(const std::vector<std::uint8_t>& daten)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const auto b : daten)
        h = (h ^ b) * 0x100000001b3ull;
    // Sixteen digits and the closing NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Turns a missing value into JSON null and keeps it apart from an empty string. Vergleiche skips a
// field on which the peers both say null.
json Null(const std::optional<std::string>& wert)
{
    return wert ? json(*wert) : json(nullptr);
}

// Walks the tree depth first and appends the leaves in message order. Containers leave no entry of
// their own, so the comparison is about content and not nesting. A multipart without any parts
// counts as a leaf.
void Blaetter(const MimeTeil& teil, json& aus)
{
    if (!teil.Teile().empty()) {
        for (const auto& kind : teil.Teile())
            Blaetter(kind, aus);
        return;
    }
    json b = {{"typ", teil.Medientyp()}, {"charset", Null(MimeTeil::Wert(teil.Parameter(), "charset"))},
        {"datei", Null(teil.Dateiname())}, {"groesse", teil.Daten().size()}, {"hash", Fnv(teil.Daten())}};
    // Limited to the same two types as in gmime_baum.c, so that other text types do not show up as
    // a difference in the keys.
    if (teil.Medientyp() == "text/plain" || teil.Medientyp() == "text/html")
        b["text"] = teil.Text();
    aus.push_back(b);
}

json Unsere(const fs::path& datei)
{
    std::ifstream in(datei, std::ios::binary);
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json aus = json::array();
    Blaetter(MimeLeser::Teil(bytes), aus);
    return aus;
}

// Runs the two peers as separate programs and compares their leaves with ours. Each test gets a
// fresh fixture and so its own folder for messages and peer output.
class PeerVergleich : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp also keeps the test body from running, so the bodies may rely on Python
    // being there whenever ZERANT_GMIME_BAUM is defined.
    void SetUp() override
    {
#ifndef ZERANT_GMIME_BAUM
        GTEST_SKIP() << "GMime fehlt (libgmime-3.0-dev)";
#else
        if (!fs::exists(kPython))
            GTEST_SKIP() << "/usr/bin/python3 fehlt";
#endif
    }

    // Compares every file; returns the number of fields on which both peers agreed.
    std::size_t Vergleiche(const std::vector<fs::path>& dateien)
    {
#ifdef ZERANT_GMIME_BAUM
        // The quotes in the middle split the program text into interpreter and script once Befehl
        // has put its own quotes around it.
        const auto python = Lauf(kPython.string() + "' '" + (Peers() / "baum.py").string(), dateien, m_ordner / "py.jsonl");
        const auto gmime = Lauf(ZERANT_GMIME_BAUM, dateien, m_ordner / "gmime.jsonl");
        std::size_t geprueft = 0;
        for (const auto& datei : dateien) {
            const auto p = python.find(datei.string());
            const auto g = gmime.find(datei.string());
            // A file that either peer left out of its output has no second opinion and is passed
            // over.
            if (p == python.end() || g == gmime.end())
                continue;
            if (kEigeneRegeln.contains(datei.filename().string()))
                continue;
            const json ours = Unsere(datei);
            if (p->second.size() != g->second.size())
                continue; // the peers split the message differently: the parser's own rules decide
            EXPECT_EQ(ours.size(), p->second.size()) << datei << "\nwir: " << ours.dump() << "\nPython: " << p->second.dump();
            // EXPECT does not stop the test, so this check keeps the loop below from indexing past
            // the end of the shorter list.
            if (ours.size() != p->second.size())
                continue;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                for (const char* feld : {"typ", "charset", "datei", "groesse", "hash", "text"}) {
                    // Reading a missing key from a const json is not allowed, so contains comes
                    // first and json(), which is null, takes its place.
                    const json& pw = p->second[i].contains(feld) ? p->second[i][feld] : json();
                    const json& gw = g->second[i].contains(feld) ? g->second[i][feld] : json();
                    // A field counts when both peers name the same value. If they differ, or both
                    // have nothing, our answer is not judged.
                    if (pw != gw || pw.is_null())
                        continue;
                    ++geprueft;
                    const json& ow = ours[i].contains(feld) ? ours[i][feld] : json();
                    EXPECT_EQ(ow, pw) << datei << " Blatt " << i << " Feld " << feld;
                }
            }
        }
        return geprueft;
#else
        (void)dateien;
        return 0;
#endif
    }

    // Must stay declared before m_ordner, which is initialised from it; members are initialised in
    // order of declaration.
    const Zerant::Test::TempOrdner m_arbeit{"zerant-mime"};
    const fs::path m_ordner = m_arbeit.Pfad();
};

TEST_F(PeerVergleich, python_test_messages_and_generated_corpus)
{
    const fs::path erzeugt = m_ordner / "korpus";
    const std::string befehl = Befehl({kPython.string(), (Peers() / "erzeuge.py").string(), erzeugt.string()});
    ASSERT_EQ(std::system(befehl.c_str()), 0);
    std::vector<fs::path> dateien;
    for (const auto& e : fs::directory_iterator(erzeugt))
        dateien.push_back(e.path());
    if (fs::exists(kPythonKorpus))
        for (const auto& e : fs::directory_iterator(kPythonKorpus))
            if (e.path().filename().string().starts_with("msg_"))
                dateien.push_back(e.path());
    // The order of a directory listing is not specified. Sorting makes the command line and the
    // order of failures the same on each run.
    std::sort(dateien.begin(), dateien.end());
    // Many paths in Vergleiche skip silently, so without a lower bound the test could pass after
    // comparing next to nothing.
    EXPECT_GT(Vergleiche(dateien), 500u);
}

TEST_F(PeerVergleich, written_mails_read_back_alike_everywhere)
{
    const auto bytes = [](std::string_view t) {
        return std::make_shared<const std::vector<std::uint8_t>>(t.begin(), t.end());
    };
    // Since 7 and 256 have no common factor, each run of 256 steps produces every byte value once.
    // The 5000 bytes therefore hold NUL, CR, LF and all values above 127.
    std::string gross;
    for (int i = 0; i < 5000; ++i)
        gross.push_back(static_cast<char>(i * 7));
    MimeEntwurf basis;
    basis.Absender = {"Jürgen Müller", "juergen@example.org"};
    // The comma in the name would split the address in two if the writer did not protect it.
    basis.An = NeueMimeListe<MimeAdresse>({{"Muster, Anna", "anna@example.org"}});
    basis.Cc = NeueMimeListe<MimeAdresse>({});
    basis.Datum = DateTimeOffset(DateTime(2026, 12, 15, 3, 4, 5), TimeSpan::FromHours(1));
    basis.MessageId = "<1@example.org>";

    std::vector<MimeEntwurf> mails;
    auto nurText = basis;
    nurText.Betreff = "Grüße";
    // Gathers the hard cases of quoted-printable: a blank before a line end, a literal equals
    // sign, umlauts, an overlong line and an empty line.
    nurText.Text = "Zeile mit Leerzeichen am Ende \nä=ö\n" + std::string(200, 'x') + "\n\nEnde";
    mails.push_back(nurText);
    auto alles = basis;
    // One umlaut word between long ASCII runs makes the writer fold and encode within the same
    // header.
    alles.Betreff = std::string(30, 'a') + " " + std::string(30, 'b') + " Prüfung " + std::string(40, 'c');
    alles.Text = "Text";
    alles.Html = "<p>Bild: <img src=\"cid:b1\"> €</p>";
    // The long file name carries umlauts, a semicolon and quotes, so it must be split and encoded
    // to survive as one parameter.
    alles.Anhaenge = NeueMimeListe<MimeAnhang>({{"bild.png", "image/png", bytes("\x89PNG"), "b1"},
        {"Prüfbericht über das Jahr 2025 – endgültig; Fassung \"2\".pdf", "application/pdf", bytes(gross), std::nullopt},
        {"notiz.txt", "text/plain", bytes("Notiz\r\n"), std::nullopt}});
    mails.push_back(alles);

    std::vector<fs::path> dateien;
    for (std::size_t i = 0; i < mails.size(); ++i) {
        dateien.push_back(m_ordner / ("geschrieben" + std::to_string(i) + ".eml"));
        const auto geschrieben = MimeSchreiber::Schreibe(mails[i]);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the peers open the file.
        std::ofstream(dateien.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(geschrieben.data()), static_cast<std::streamsize>(geschrieben.size()));
    }
#ifdef ZERANT_GMIME_BAUM
    const auto python = Lauf(kPython.string() + "' '" + (Peers() / "baum.py").string(), dateien, m_ordner / "py.jsonl");
    const auto gmime = Lauf(ZERANT_GMIME_BAUM, dateien, m_ordner / "gmime.jsonl");
    // Line ends of decoded text are each reader's own convention.
    const auto gleichgemacht = [](json blaetter) {
        // The list was passed by value, so these edits leave the caller's data alone.
        for (auto& b : blaetter) {
            if (!b.contains("text"))
                continue;
            std::string text = b["text"];
            // Removes just the \r and stays at pos, which now holds the \n: "a\r\nb" becomes
            // "a\nb".
            for (std::size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos;)
                text.erase(pos, 1);
            b["text"] = text;
            // Size and hash are taken from bytes that include the line ends, so for text leaves
            // they would bring back the difference just removed. Binary leaves keep both.
            b.erase("groesse");
            b.erase("hash");
        }
        return blaetter;
    };
    for (const auto& datei : dateien) {
        const json ours = gleichgemacht(Unsere(datei));
        // Stricter than Vergleiche: we must match each peer separately in all remaining fields,
        // and at() throws if a peer gave no line for the file.
        EXPECT_EQ(ours, gleichgemacht(python.at(datei.string()))) << datei;
        EXPECT_EQ(ours, gleichgemacht(gmime.at(datei.string()))) << datei;
    }
#endif
}

// Encoded words in every charset Python's codecs can write, from the names
// of the charset table and those only iconv knows: where GMime decodes the
// word to the text Python encoded, we must decode it alike.
TEST_F(PeerVergleich, encoded_words_in_every_charset)
{
#ifdef ZERANT_GMIME_BAUM
    const std::vector<std::string> namen = {"utf-8", "utf8", "utf-16", "utf-16le", "utf-16be", "utf-32", "utf-32le",
        "utf-32be", "us-ascii", "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
        "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874", "tis-620", "iso-8859-1",
        "latin1", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6", "iso-8859-7", "iso-8859-8",
        "iso-8859-9", "iso-8859-10", "iso-8859-11", "iso-8859-13", "iso-8859-14", "iso-8859-15", "iso-8859-16",
        "koi8-r", "koi8-u", "shift_jis", "cp932", "euc-jp", "iso-2022-jp", "iso-2022-jp-2", "gb2312", "gbk",
        "gb18030", "big5", "big5-hkscs", "euc-kr", "cp949", "ks_c_5601-1987", "iso-2022-kr", "cp437", "ibm850",
        "cp852", "cp858", "cp866", "utf-7", "macintosh", "mac-cyrillic", "hz", "cp1125", "ptcp154", "kz1048"};
    std::vector<std::string> teile = {kPython.string(), (Peers() / "woerter.py").string()};
    teile.insert(teile.end(), namen.begin(), namen.end());
    const fs::path faelle = m_ordner / "faelle.tsv";
    ASSERT_EQ(std::system((Befehl(teile) + " > '" + faelle.string() + "'").c_str()), 0);

    std::vector<std::array<std::string, 3>> zeilen;
    {
        // The inner block closes both streams, so woerter.txt is fully written before GMime reads
        // it.
        std::ifstream in(faelle);
        std::ofstream woerter(m_ordner / "woerter.txt");
        for (std::string zeile; std::getline(in, zeile);) {
            // A line is name, tab, text, tab, encoded word. With tabs at 5 and 8, the text starts
            // at 6 and is 8 - 5 - 1 = 2 bytes long.
            const std::size_t a = zeile.find('\t'), b = zeile.find('\t', a + 1);
            zeilen.push_back({zeile.substr(0, a), zeile.substr(a + 1, b - a - 1), zeile.substr(b + 1)});
            woerter << zeilen.back()[2] << "\n";
        }
    }
    ASSERT_GT(zeilen.size(), 50u);
    // The tool prints one line for each word it reads, so answers and zeilen are matched by
    // position alone.
    const std::string befehl = Befehl({ZERANT_GMIME_BAUM, "--woerter"}) + " < '" + (m_ordner / "woerter.txt").string() + "' > '"
        + (m_ordner / "gmime.txt").string() + "'";
    ASSERT_EQ(std::system(befehl.c_str()), 0);
    std::ifstream gmime(m_ordner / "gmime.txt");
    std::size_t gleich = 0;
    for (const auto& [name, text, wort] : zeilen) {
        std::string zeile;
        // A missing line would shift nothing but leave the rest unanswered, so the test stops
        // here.
        ASSERT_TRUE(std::getline(gmime, zeile)) << name;
        const std::string ihre = json::parse(zeile).get<std::string>();
        const std::string unsere = Kopfzeilen::Dekodiere(wort);
        // GMime is a fair judge only where it restores the text that Python encoded; other words
        // are left out of the count.
        if (ihre == text) {
            EXPECT_EQ(unsere, ihre) << name << " " << wort;
            ++gleich;
        }
    }
    // Requires that more than three quarters of the words were really compared. With 60 lines the
    // bound is 60 * 3 / 4 = 45, so 46 are needed.
    EXPECT_GT(gleich, zeilen.size() * 3 / 4);
#endif
}

}
}
