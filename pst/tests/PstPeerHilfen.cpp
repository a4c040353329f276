#include "PstPeerHilfen.h"

#include "PstAenderungHilfen.h"
#include "PstBaumDump.h"
#include "PstTestDatei.h"

#include "base/Base64.h"
#include "base/ByteOrder.h"
#include "base/Datei.h"
#include "base/Zeichensatz.h"
#include "pst/PstLtp.h"
#include "pst/PstWert.h"

#include <fmt/ranges.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace Zerant::Global::Office::PstTest {

namespace fs = std::filesystem;

void PeerOeffnet(const std::string& befehl, const fs::path& arbeit, Fehlerausgabe erlaubt)
{
    const fs::path fehler = arbeit / "stderr.txt";
    const int rc = std::system(fmt::format("cd {} && {} >/dev/null 2>{}", Quote(arbeit), befehl, Quote(fehler)).c_str());
    ASSERT_EQ(rc, 0) << befehl << ": " << LiesDatei(fehler);
    const std::string text = LiesDatei(fehler);
    if (erlaubt == Fehlerausgabe::Leer) {
        ASSERT_EQ(text, "") << befehl;
    }
    if (erlaubt != Fehlerausgabe::OhneFehler)
        return;
    std::string klein = text;
    std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(klein.find("error"), std::string::npos) << befehl << ": " << text;
    EXPECT_EQ(klein.find("warning"), std::string::npos) << befehl << ": " << text;
}

namespace {

Fehlerausgabe Pruefung(bool sauber)
{
    return sauber ? Fehlerausgabe::OhneFehler : Fehlerausgabe::Egal;
}

namespace Pff {

constexpr std::uint16_t kMessageClass = 0x001A;

std::string Kopfwert(const fs::path& item, const std::string& schluessel)
{
    static const std::set<std::string> keineKoepfe { "Message.txt", "InternetHeaders.txt", "ConversationIndex.txt",
        "Recipients.txt" };
    for (const auto& e : fs::directory_iterator(item))
        if (e.is_regular_file() && e.path().extension() == ".txt" && !keineKoepfe.count(e.path().filename().string()))
            if (auto wert = Kopfzeile(e.path(), schluessel); !wert.empty())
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
    return klasse.empty() || klasse.rfind("IPM.Post", 0) == 0
        || (klasse.rfind("IPM.", 0) == 0 && klasse.find(".ScheduleData.FreeBusy") != std::string::npos);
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

// One folder and its exported folder; false when that is missing.
bool VergleicheOrdner(const std::string& dateiName, const PstDatei& datei, const PstOrdner& ordner, const fs::path& export_)
{
    SCOPED_TRACE(export_.string());
    const bool vorhanden = fs::is_directory(export_);
    EXPECT_TRUE(vorhanden);
    if (!vorhanden)
        return false;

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
    return true;
}

}

namespace Readpst {

constexpr std::uint16_t kMessageClass = 0x001A;
constexpr std::uint16_t kSenderEmail = 0x0C1F;
constexpr std::uint16_t kGivenName = 0x3A06;
constexpr std::uint16_t kSurname = 0x3A11;
constexpr std::uint16_t kIpmSubtree = 0x35E0;
constexpr std::uint16_t kTransportHeaders = 0x007D;

// Where the converter and we differ, and the data shows us right: each of
// our items is replaced by what the converter writes for it ("" = nothing).
struct Abweichung {
    const char* Datei;
    const char* Ordner;
    const char* Unsere;
    const char* Ihre;
};
constexpr Abweichung kAbweichungen[] = {
    // Two contacts without names (PR_MESSAGE_CLASS "IPM.Contact", no surname
    // or given name) among rows another program appended: left out there.
    { "ex-split-part1-unicode.pst", "Personal folders/Contacts", "Kontakt | ;", "" },
    { "ex-split-part1-unicode.pst", "Personal folders/Contacts", "Kontakt | ;", "" },
    // A distribution list (PR_MESSAGE_CLASS "IPM.DistList", neither surname
    // nor given name): the converter writes no card for it.
    { "jl-dist-list-unicode.pst", "Personal Folders/Contacts", "Kontakt | ;", "" },
    { "jl-passworded-unicode.pst", "Personal Folders/Contacts", "Kontakt | ;", "" },
    // No PR_SENDER_NAME nor sender address in the item: the converter takes
    // the From of text it composes elsewhere.
    { "ex-password-protected-unicode.pst", "Personal folders/Inbox", "Mail | Message with Attachments |  | [1.doc 22528] [1.txt 60]",
        "Mail | Message with Attachments | sender@sender.com | [1.doc 22528] [1.txt 60]" },
};

// A header value as the other reader writes it: one encoded word
// (=?charset?B|Q?...?=) when the text is not plain ASCII.
std::string Dekodiere(const std::string& wert)
{
    if (wert.rfind("=?", 0) != 0 || wert.size() < 7 || wert.compare(wert.size() - 2, 2, "?=") != 0)
        return wert;
    const auto f1 = wert.find('?', 2);
    const auto f2 = f1 == std::string::npos ? f1 : wert.find('?', f1 + 1);
    if (f2 == std::string::npos || f2 != f1 + 2)
        return wert;
    const std::string charset = wert.substr(2, f1 - 2);
    const std::string text = wert.substr(f2 + 1, wert.size() - f2 - 3);
    std::string roh;
    if (wert[f1 + 1] == 'B' || wert[f1 + 1] == 'b') {
        const auto bytes = Zerant::Base64::DekodiereNachsichtig(text);
        roh.assign(bytes.begin(), bytes.end());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_')
                roh += ' ';
            else if (text[i] == '=' && i + 2 < text.size()) {
                roh += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                roh += text[i];
        }
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(roh.data());
    return Zerant::Zeichensatz::Dekodiere(charset, std::span<const std::uint8_t>(bytes, roh.size()));
}

// The first header block of an item file.
std::map<std::string, std::string> Koepfe(const fs::path& datei)
{
    std::map<std::string, std::string> koepfe;
    std::ifstream in(datei);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        const auto doppelpunkt = line.find(':');
        if (doppelpunkt == std::string::npos || line[0] == ' ' || line[0] == '\t')
            continue;
        std::string wert = line.substr(doppelpunkt + 1);
        wert.erase(0, wert.find_first_not_of(" \t"));
        koepfe.emplace(line.substr(0, doppelpunkt), wert);
    }
    return koepfe;
}

// The display name of a From header ("Name" <addr>, Name <addr>, or addr).
std::string Anzeigename(std::string from)
{
    if (const auto lt = from.rfind(" <"); lt != std::string::npos)
        from.erase(lt);
    else if (!from.empty() && from.front() == '<')
        from.clear();
    if (from.size() >= 2 && from.front() == '"' && from.back() == '"')
        from = from.substr(1, from.size() - 2);
    return Dekodiere(from);
}

enum class Art { Mail, Kontakt, Termin };

Art ArtAusKlasse(const std::string& klasse)
{
    if (klasse.rfind("IPM.Contact", 0) == 0 || klasse.rfind("IPM.DistList", 0) == 0)
        return Art::Kontakt;
    if (klasse.rfind("IPM.Appointment", 0) == 0 || klasse.rfind("IPM.Task", 0) == 0)
        return Art::Termin;
    return Art::Mail;
}

// Contacts are written as cards without subject or attachments; appointments
// as calendar entries whose summary is the subject, without attachments.
// Contacts are compared by "surname;given name".
std::string Beschreibung(Art art, const std::string& betreff, const std::string& absender, const std::string& anlagen)
{
    if (art == Art::Kontakt)
        return fmt::format("Kontakt | {}", betreff);
    if (art == Art::Termin)
        return fmt::format("Termin | {}", betreff);
    return fmt::format("Mail | {} | {} |{}", betreff, absender, anlagen);
}

// One exported folder: items are files named by their 1-based number,
// attachments files "<number>-<name>", subfolders directories.
std::vector<std::string> LeseExport(const fs::path& ordner)
{
    std::map<unsigned long, std::multiset<std::pair<std::string, std::uintmax_t>>> anlagen;
    std::vector<std::pair<unsigned long, fs::path>> items;
    for (const auto& e : fs::directory_iterator(ordner)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        const auto ziffern = name.find_first_not_of("0123456789");
        if (ziffern == 0)
            continue;
        const unsigned long nummer = std::stoul(name.substr(0, ziffern));
        if (ziffern == std::string::npos)
            items.emplace_back(nummer, e.path());
        else if (name[ziffern] == '-')
        {
            std::string anlage = name.substr(ziffern + 1);
            if (anlage.rfind("attach", 0) == 0 && anlage.find_first_not_of("0123456789", 6) == std::string::npos)
                anlage = "attach";
            anlagen[nummer].emplace(anlage, e.file_size());
        }
    }
    std::vector<std::string> out;
    for (const auto& [nummer, pfad] : items) {
        const auto koepfe = Koepfe(pfad);
        Art art = Art::Mail;
        if (koepfe.count("BEGIN") && koepfe.at("BEGIN") == "VCARD")
            art = Art::Kontakt;
        else if (koepfe.count("BEGIN"))
            art = Art::Termin;
        std::string betreff;
        if (art == Art::Kontakt) {
            std::ifstream in(pfad);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("N:", 0) == 0) {
                    betreff = line.substr(2);
                    const auto erstes = betreff.find(';');
                    betreff = erstes == std::string::npos ? betreff : betreff.substr(0, betreff.find(';', erstes + 1));
                }
        } else if (art == Art::Termin) {
            std::ifstream in(pfad);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("SUMMARY:", 0) == 0)
                    betreff = line.substr(8);
        } else if (koepfe.count("Subject"))
            betreff = Dekodiere(koepfe.at("Subject"));
        std::string anlagenText;
        for (const auto& [name, groesse] : anlagen[nummer])
            anlagenText += fmt::format(" [{} {}]", name, groesse);
        out.push_back(Beschreibung(art, betreff, koepfe.count("From") ? Anzeigename(koepfe.at("From")) : "", anlagenText));
    }
    return out;
}

std::vector<std::string> UnsereItems(const PstDatei& datei, const PstTest::OrdnerDump& ordner)
{
    std::vector<std::string> out;
    for (const auto& n : ordner.Nachrichten) {
        const auto nachricht = datei.Nachricht(n.Nid);
        const auto& p = nachricht->Properties();
        const std::string klasse = PstWert::Text(p, kMessageClass).value_or("");
        // Posts are not exported at all.
        if (klasse.rfind("IPM.Post", 0) == 0)
            continue;
        // Unnamed attachments are written as "attach<number>", numbered in
        // another order than the attachment table's.
        std::multiset<std::pair<std::string, std::size_t>> anlagen;
        for (std::size_t i = 0; i < n.Anlagen.size(); ++i)
            if (!n.Anlagen[i].Eingebettet)
                anlagen.emplace(n.Anlagen[i].Name.empty() ? std::string("attach") : n.Anlagen[i].Name, n.Anlagen[i].Groesse);
        std::string anlagenText;
        for (const auto& [name, groesse] : anlagen)
            anlagenText += fmt::format(" [{} {}]", name, groesse);
        const Art art = ArtAusKlasse(klasse);
        const std::string betreff = art == Art::Kontakt
            ? PstWert::Text(p, kSurname).value_or("") + ";" + PstWert::Text(p, kGivenName).value_or("")
            : n.Betreff;
        // Without a sender name the converter writes the stored transport
        // headers' From, else the sender's address.
        std::string absender = n.Absender;
        if (absender.empty()) {
            const std::string koepfe = PstWert::Text(p, kTransportHeaders).value_or("");
            const auto from = koepfe.rfind("From:", 0) == 0 ? 0 : koepfe.find("\nFrom:");
            if (from != std::string::npos) {
                const auto anfang = koepfe.find(':', from) + 1;
                std::string wert = koepfe.substr(anfang, koepfe.find_first_of("\r\n", anfang) - anfang);
                wert.erase(0, wert.find_first_not_of(" \t"));
                absender = Anzeigename(wert);
            } else
                absender = PstWert::Text(p, kSenderEmail).value_or("");
        }
        out.push_back(Beschreibung(art, betreff, absender, anlagenText));
    }
    return out;
}

}

}

std::string Kopfzeile(const fs::path& datei, const std::string& schluessel)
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

std::vector<std::string> AnsiFixtureNamen()
{
    std::vector<std::string> namen;
    for (const auto& p : FixturePfade())
        if (fs::file_size(p) < 2'000'000)
            namen.push_back(p.filename().string());
    return namen;
}

fs::path AlsAnsi(const std::string& fixture, const fs::path& dir)
{
    const fs::path ziel = dir / fixture;
    ErsetzeAtomar(ziel, Umgeschrieben(LiesBytes(fs::path(ZERANT_FIXTURES_DIR) / "pst" / fixture), Ansi, 1));
    return ziel;
}

std::optional<fs::path> Kopfdatei(const fs::path& item)
{
    if (!fs::exists(item / "Message.txt"))
        return std::nullopt;
    std::optional<fs::path> gefunden;
    for (const auto& e : fs::directory_iterator(item)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name == "InternetHeaders.txt" || !name.ends_with("Headers.txt"))
            continue;
        EXPECT_FALSE(gefunden.has_value()) << "mehrere Kopfdateien in " << item;
        gefunden = e.path();
    }
    return gefunden;
}

void VergleicheMitPffexport(const fs::path& pfad, const std::string& fixture, bool sauber)
{
    using namespace Pff;
    TempDir tmp("zerant-pst-peer");
    ASSERT_NO_FATAL_FAILURE(PeerOeffnet(fmt::format("pffexport -q -t x {}", Quote(pfad)), tmp.Pfad(), Pruefung(sauber)));
    auto datei = PstDatei::Oeffne(pfad);
    JederOrdner(
        PstOrdner(*datei, PstNid::kWurzelordner), (tmp.Pfad() / "x.export").string(),
        [](const std::string& eltern, const std::vector<PstOrdner>& kinder, std::size_t i) {
            return (fs::path(eltern) / OrdnerNamen(kinder)[i]).string();
        },
        [&](const PstOrdner& o, const std::string& export_) { return VergleicheOrdner(fixture, *datei, o, export_); });
}

void VergleicheMitReadpst(
    const fs::path& pfad, const std::string& fixture, bool sauber, const std::vector<ReadpstAbweichung>& weitere)
{
    using namespace Readpst;
    TempDir tmp("zerant-pst-readpst");
    const fs::path aus = tmp.Pfad() / "aus";
    fs::create_directories(aus);
    // Separate files (-S), deleted items included (-D), no RTF body files (-b),
    // no child processes (-j 0): with -j 1 a child still wrote a folder's
    // files after the program had ended, and on a busy machine they were
    // missing when the folder was read.
    ASSERT_NO_FATAL_FAILURE(PeerOeffnet(fmt::format("readpst -q -j 0 -S -D -b -o aus {}", Quote(pfad)), tmp.Pfad(), Pruefung(sauber)));
    auto datei = PstDatei::Oeffne(pfad);

    // The converter exports the IPM subtree only, names its top folder after
    // the store, or after the file when the store has no name, and writes no
    // directory for a folder without exported items.
    std::string oben = datei->Name();
    if (oben.empty())
        oben = pfad.filename().string();
    const MapiProperty* eintrag = PstWert::Finde(datei->Speicher(), kIpmSubtree);
    const auto* kennung = eintrag ? std::get_if<MapiBytes>(&eintrag->Value) : nullptr;
    std::uint32_t ipm = 0;
    if (kennung && *kennung && (*kennung)->size() == 24)
        ipm = Zerant::Lies<std::uint32_t>(std::span<const std::uint8_t>(**kennung), 20);
    else { // a cached store without the entry: the converter takes the largest folder named so
        const auto baum = PstTest::LeseBaum(*datei, PstOrdner(*datei, PstNid::kWurzelordner), false);
        std::size_t meiste = 0;
        for (const auto& o : baum) {
            if (o.Pfad.size() < 11 || o.Pfad.compare(o.Pfad.size() - 11, 11, "IPM_SUBTREE") != 0)
                continue;
            const auto darunter = static_cast<std::size_t>(std::count_if(baum.begin(), baum.end(),
                [&](const PstTest::OrdnerDump& u) { return u.Pfad.rfind(o.Pfad + "/", 0) == 0; }));
            if (darunter >= meiste) {
                meiste = darunter;
                ipm = o.Nid;
            }
        }
    }
    ASSERT_NE(ipm, 0u);
    std::map<std::string, std::vector<std::string>> unsere;
    for (const auto& o : PstTest::LeseBaum(*datei, PstOrdner(*datei, ipm))) {
        auto items = UnsereItems(*datei, o);
        std::sort(items.begin(), items.end());
        if (!items.empty())
            unsere[o.Pfad.empty() ? oben : oben + "/" + o.Pfad] = items;
    }

    std::map<std::string, std::vector<std::string>> ihre;
    for (auto it = fs::recursive_directory_iterator(aus); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_directory())
            continue;
        auto items = LeseExport(it->path());
        std::sort(items.begin(), items.end());
        if (!items.empty())
            ihre[fs::relative(it->path(), aus).string()] = items;
    }

    std::set<std::string> pfade;
    for (const auto& [p, _] : unsere)
        pfade.insert(p);
    for (const auto& [p, _] : ihre)
        pfade.insert(p);
    for (const auto& p : pfade) {
        SCOPED_TRACE(p);
        const bool beiUns = unsere.count(p) > 0;
        const bool dort = ihre.count(p) > 0;
        if (!beiUns || !dort) {
            ADD_FAILURE() << (beiUns ? "Ordner fehlt dort" : "Ordner fehlt bei uns");
            continue;
        }
        std::vector<ReadpstAbweichung> alle(weitere.begin(), weitere.end());
        for (const auto& a : kAbweichungen)
            if (fixture == a.Datei)
                alle.push_back(ReadpstAbweichung { a.Ordner, a.Unsere, a.Ihre });
        for (const auto& a : alle) {
            if (p != a.Ordner)
                continue;
            if (auto it = std::find(unsere[p].begin(), unsere[p].end(), a.Unsere); it != unsere[p].end()) {
                unsere[p].erase(it);
                if (!a.Ihre.empty())
                    unsere[p].push_back(a.Ihre);
            }
        }
        std::sort(unsere[p].begin(), unsere[p].end());
        std::vector<std::string> nurUnsere;
        std::vector<std::string> nurIhre;
        std::set_difference(unsere[p].begin(), unsere[p].end(), ihre[p].begin(), ihre[p].end(), std::back_inserter(nurUnsere));
        std::set_difference(ihre[p].begin(), ihre[p].end(), unsere[p].begin(), unsere[p].end(), std::back_inserter(nurIhre));
        EXPECT_TRUE(nurUnsere.empty() && nurIhre.empty())
            << "nur bei uns:\n  " << fmt::format("{}", fmt::join(nurUnsere, "\n  ")) << "\nnur dort:\n  "
            << fmt::format("{}", fmt::join(nurIhre, "\n  "));
    }
}

}
