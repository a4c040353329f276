// Compares what we read from every fixture with what two independent readers
// of the format export from it: the folder tree, the messages of each folder
// and, per message, subject, sender, recipient count and attachments.

#include "PstBaumDump.h"
#include "PstPeerHilfen.h"

#include "pst/PstLtp.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

using PstTest::FixtureNamen;
using PstTest::HatProgramm;
using PstTest::Quote;
using PstTest::TempDir;

constexpr std::uint16_t kMessageClass = 0x001A;

std::string Zeile(const fs::path& datei, const std::string& schluessel)
{
    std::ifstream in(datei);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(schluessel + ":", 0) == 0) {
            std::string wert = line.substr(schluessel.size() + 1);
            wert.erase(0, wert.find_first_not_of(" \t"));
            if (!wert.empty() && wert.back() == '\r')
                wert.pop_back();
            return wert;
        }
    }
    return {};
}

std::string Kopfwert(const fs::path& item, const std::string& schluessel)
{
    static const std::set<std::string> keineKoepfe { "Message.txt", "InternetHeaders.txt", "ConversationIndex.txt",
        "Recipients.txt" };
    for (const auto& e : fs::directory_iterator(item))
        if (e.is_regular_file() && e.path().extension() == ".txt" && !keineKoepfe.count(e.path().filename().string()))
            if (auto wert = Zeile(e.path(), schluessel); !wert.empty())
                return wert;
    return {};
}

std::size_t Empfaenger(const fs::path& item)
{
    std::ifstream in(item / "Recipients.txt");
    std::size_t bloecke = 0;
    bool imBlock = false;
    std::string line;
    while (std::getline(in, line)) {
        const bool leer = line.find_first_not_of(" \t\r") == std::string::npos;
        if (!leer && !imBlock)
            ++bloecke;
        imBlock = !leer;
    }
    return bloecke;
}

std::string Klasse(const PstDatei& datei, std::uint32_t nid)
{
    return PstWert::Text(datei.Nachricht(nid)->Properties(), kMessageClass).value_or("");
}

// Items the export program leaves out by design: those without a message
// class (it cannot tell their kind) and posts and free/busy data.
bool ExportiertNicht(const std::string& klasse)
{
    return klasse.empty() || klasse.rfind("IPM.Post", 0) == 0 || klasse.rfind("IPM.Microsoft.ScheduleData.FreeBusy", 0) == 0;
}

// The exporter's folder names: characters a file name cannot carry become
// "_"; an empty or repeated name becomes "Folder" and the 1-based position.
std::vector<std::string> OrdnerNamen(const std::vector<PstOrdner>& kinder)
{
    std::vector<std::string> namen;
    std::set<std::string> vergeben;
    for (std::size_t i = 0; i < kinder.size(); ++i) {
        std::string name = kinder[i].Name();
        std::replace_if(name.begin(), name.end(), [](char c) { return c == '~' || c == '/' || c == '\\'; }, '_');
        if (name.empty() || vergeben.count(name))
            name = fmt::format("Folder{:05}", i + 1);
        vergeben.insert(name);
        namen.push_back(name);
    }
    return namen;
}

// Items the exporter fails to type although their property context holds a
// well-formed PR_MESSAGE_CLASS (PT_UNICODE "IPM.Contact"): rows 10 to 21 of
// one folder, written by another program than the first nine.
struct Ausnahme {
    const char* Datei;
    std::uint32_t ErsterNid;
    std::uint32_t LetzterNid;
};
constexpr Ausnahme kNichtErkannt[] = { { "ex-split-part1-unicode.pst", 0x200784, 0x2008E4 } };

bool NichtErkannt(const std::string& datei, std::uint32_t nid)
{
    return std::any_of(std::begin(kNichtErkannt), std::end(kNichtErkannt),
        [&](const Ausnahme& a) { return datei == a.Datei && nid >= a.ErsterNid && nid <= a.LetzterNid; });
}

bool IstBesprechung(const std::string& klasse)
{
    return klasse.rfind("IPM.Schedule.Meeting", 0) == 0;
}

std::string AnlagenText(const PstTest::NachrichtDump& n)
{
    std::string text;
    for (std::size_t i = 0; i < n.Anlagen.size(); ++i) {
        const auto& a = n.Anlagen[i];
        text += a.Eingebettet ? fmt::format(" [{}: eingebettet]", i + 1) : fmt::format(" [{}: {} {}]", i + 1, a.Name, a.Groesse);
    }
    return text;
}

// The exporter writes no recipient file for meeting requests nor for items
// without recipients.
std::string Beschreibung(const PstTest::NachrichtDump& n, bool ohneEmpfaenger)
{
    return fmt::format("{} | {} | {} Empfänger |{}", n.Betreff, n.Absender,
        ohneEmpfaenger ? std::string("?") : std::to_string(n.Empfaenger), AnlagenText(n));
}

// An attachment without a file name is written as "Attachment.txt".
std::string Anlagenname(const std::string& name)
{
    return name == "Attachment.txt" ? "?" : name;
}

// The same description from an exported item folder. Attachments are files
// "<number>_<name>" (the number zero-padded to the count's width), or
// "Attachment<number>" without a name; embedded messages are folders
// "Attachment<number>".
std::string Beschreibung(const fs::path& item)
{
    std::map<std::size_t, std::string> anlagen;
    if (fs::exists(item / "Attachments")) {
        for (const auto& e : fs::directory_iterator(item / "Attachments")) {
            const std::string name = e.path().filename().string();
            const auto strich = name.find('_');
            if (e.is_directory() && name.rfind("Attachment", 0) == 0)
                anlagen[std::stoul(name.substr(10))] = "eingebettet";
            else if (strich != std::string::npos)
                anlagen[std::stoul(name.substr(0, strich))] = fmt::format("{} {}", Anlagenname(name.substr(strich + 1)), e.file_size());
            else if (name.rfind("Attachment", 0) == 0)
                anlagen[std::stoul(name.substr(10))] = fmt::format("? {}", e.file_size());
        }
    }
    std::string text;
    for (const auto& [nummer, wert] : anlagen)
        text += fmt::format(" [{}: {}]", nummer, wert);
    return fmt::format(
        "{} | {} | {} Empfänger |{}", Kopfwert(item, "Subject"), Kopfwert(item, "Sender name"),
        fs::exists(item / "Recipients.txt") ? std::to_string(Empfaenger(item)) : std::string("?"), text);
}

// Search folders (NID type 3) are rows of the hierarchy table too; the
// exporter lists them, our folder walk keeps normal folders only.
std::set<std::string> Suchordner(const PstDatei& datei, const PstOrdner& ordner)
{
    std::set<std::string> namen;
    if (const auto tabelle = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0D))
        for (const PstZeile& zeile : PstLtp::Tabelle(*tabelle))
            if ((zeile.Kennung & 0x1F) == 0x03)
                namen.insert(PstWert::Text(zeile.Zellen, 0x3001).value_or(""));
    return namen;
}

void VergleicheOrdner(const std::string& dateiName, const PstDatei& datei, const PstOrdner& ordner,
    const fs::path& export_, std::set<std::uint32_t>& besucht)
{
    if (!besucht.insert(ordner.Nid()).second)
        return;
    SCOPED_TRACE(export_.string());
    ASSERT_TRUE(fs::is_directory(export_));

    const auto kinder = ordner.Unterordner();
    const auto namen = OrdnerNamen(kinder);
    const std::set<std::string> erwartet(namen.begin(), namen.end());
    const std::set<std::string> suchordner = Suchordner(datei, ordner);

    std::vector<std::string> unsere;
    for (auto n : PstTest::LeseNachrichten(datei, ordner)) {
        const std::string klasse = Klasse(datei, n.Nid);
        if (ExportiertNicht(klasse) || NichtErkannt(dateiName, n.Nid))
            continue;
        for (auto& a : n.Anlagen)
            if (a.Name.empty())
                a.Name = "?";
        // Neither recipients nor attachments of meeting requests are exported.
        if (IstBesprechung(klasse))
            n.Anlagen.clear();
        unsere.push_back(Beschreibung(n, IstBesprechung(klasse) || n.Empfaenger == 0));
    }

    std::vector<std::string> ihre;
    std::set<std::string> ordnerDort;
    for (const auto& e : fs::directory_iterator(export_)) {
        const std::string name = e.path().filename().string();
        // Items are exported as their kind and 1-based row number ("Message00003").
        const bool item = e.is_directory() && name.size() > 5 && !erwartet.count(name) && !suchordner.count(name)
            && std::all_of(name.end() - 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (item)
            ihre.push_back(Beschreibung(e.path()));
        else if (!suchordner.count(name))
            ordnerDort.insert(name);
    }
    EXPECT_EQ(ordnerDort, erwartet);
    std::sort(unsere.begin(), unsere.end());
    std::sort(ihre.begin(), ihre.end());
    std::vector<std::string> nurUnsere;
    std::vector<std::string> nurIhre;
    std::set_difference(unsere.begin(), unsere.end(), ihre.begin(), ihre.end(), std::back_inserter(nurUnsere));
    std::set_difference(ihre.begin(), ihre.end(), unsere.begin(), unsere.end(), std::back_inserter(nurIhre));
    EXPECT_TRUE(nurUnsere.empty() && nurIhre.empty()) << "nur bei uns:\n  " << fmt::format("{}", fmt::join(nurUnsere, "\n  "))
                                                      << "\nnur dort:\n  " << fmt::format("{}", fmt::join(nurIhre, "\n  "));

    for (std::size_t i = 0; i < kinder.size(); ++i)
        VergleicheOrdner(dateiName, datei, kinder[i], export_ / namen[i], besucht);
}

class PstPeer : public testing::TestWithParam<std::string> {
protected:
    fs::path Datei() const { return fs::path(ZERANT_FIXTURES_DIR) / "pst" / GetParam(); }
};

}

TEST_P(PstPeer, matches_the_exporting_reader)
{
    if (!HatProgramm("pffexport"))
        GTEST_SKIP() << "pffexport fehlt (Paket pff-tools)";
    TempDir tmp("zerant-pst-peer");
    const fs::path ziel = tmp.Pfad / "x";
    ASSERT_EQ(std::system(fmt::format("pffexport -q -t {} {} >/dev/null 2>&1", Quote(ziel), Quote(Datei())).c_str()), 0);
    auto datei = PstDatei::Oeffne(Datei());
    std::set<std::uint32_t> besucht;
    VergleicheOrdner(GetParam(), *datei, PstOrdner(*datei, PstDatei::kNidWurzelordner), fs::path(ziel.string() + ".export"), besucht);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PstPeer, testing::ValuesIn(FixtureNamen()),
    [](const testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });
