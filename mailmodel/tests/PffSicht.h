/*
 * Runs pffexport into a temporary directory and turns the exported tree into sorted lines, so that
 * a test can compare a whole data file as text. PffSicht walks the tree, takes each directory with
 * a header file as one item, and has the smaller functions parse the files inside it. Betreffzeile
 * stands apart from that path and reads a single saved message.
 */
#pragma once
// A data file as pffexport exports it: one line per mail message with its
// folder (below the top of the user's mail), subject, sender, flags,
// recipients with their types, text and attachments (names and sizes).

#include "PstPeerHilfen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Zerant::Mail::Modell::ModellTest {

// A file that is missing or cannot be opened gives an empty text, not an error; an item without a
// recipients file thus gets an empty field.
inline std::string DateiText(const std::filesystem::path& pfad)
{
    std::ifstream in(pfad, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first "Subject: " header line of a saved message, or nothing.
inline std::string Betreffzeile(const std::filesystem::path& datei)
{
    const std::string text = DateiText(datei);
    const auto anfang = text.find("\nSubject: ");
    if (anfang == std::string::npos)
        return "";
    // 10 is the length of "\nSubject: ". Without a line end after it, the count is still huge and
    // substr stops at the end of the text.
    return text.substr(anfang + 10, text.find_first_of("\r\n", anfang + 10) - anfang - 10);
}

// "Name:\t\t value" lines of one of pffexport's item files.
inline std::map<std::string, std::string> PffFelder(const std::filesystem::path& datei)
{
    std::map<std::string, std::string> felder;
    std::istringstream in(DateiText(datei));
    for (std::string zeile; std::getline(in, zeile);) {
        const auto doppel = zeile.find(':');
        if (doppel == std::string::npos)
            continue;
        const auto wert = zeile.find_first_not_of('\t', doppel + 1);
        // The first colon separates, so a value may contain more of them. emplace keeps the first
        // of several lines with the same name.
        felder.emplace(zeile.substr(0, doppel), wert == std::string::npos ? "" : zeile.substr(wert));
    }
    return felder;
}

// Gives "type:address;" per recipient, in file order. The address is remembered until the type
// line completes the entry, so it has to come first; 14 and 15 are the lengths of the two labels.
inline std::string PffEmpfaenger(const std::filesystem::path& datei)
{
    std::string out;
    std::istringstream in(DateiText(datei));
    std::string mail;
    for (std::string zeile; std::getline(in, zeile);) {
        if (zeile.rfind("Email address:", 0) == 0)
            mail = zeile.substr(zeile.find_first_not_of('\t', 14));
        else if (zeile.rfind("Recipient type:", 0) == 0)
            out += zeile.substr(zeile.find_first_not_of('\t', 15)) + ":" + mail + ";";
    }
    return out;
}

inline std::vector<std::string> PffSicht(const std::filesystem::path& datei)
{
    namespace fs = std::filesystem;
    Global::Office::PstTest::TempDir arbeit("zt-pff");
    const std::string befehl = fmt::format("pffexport -q -f text -t {} {} >/dev/null 2>&1",
        Global::Office::PstTest::Quote(arbeit.Pfad() / "x"), Global::Office::PstTest::Quote(datei));
    // A failure becomes a line of its own, so it cannot pass for a file without mail.
    if (std::system(befehl.c_str()) != 0)
        return { "pffexport failed" };
    std::vector<std::string> zeilen;
    // pffexport appends ".export" to the target name it is given.
    const fs::path wurzel = arbeit.Pfad() / "x.export";
    for (auto it = fs::recursive_directory_iterator(wurzel); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path ort = it->path();
        if (!it->is_directory())
            continue;
        const auto kopfdatei = Global::Office::PstTest::Kopfdatei(ort);
        if (!kopfdatei)
            continue;
        // Do not descend into an item: a message attached to it would otherwise be listed as a
        // message of its own.
        it.disable_recursion_pending();
        const auto kopf = PffFelder(*kopfdatei);
        if (kopf.count("Subject") == 0 && kopf.count("Sender email address") == 0 && !fs::exists(ort / "Message.txt"))
            continue;
        std::string ordner;
        const fs::path relativ = fs::relative(ort.parent_path(), wurzel);
        // Drops the first path component, the top folder: "Top/Posteingang/Unter" becomes
        // "/Posteingang/Unter".
        for (auto teil = std::next(relativ.begin()); teil != relativ.end(); ++teil)
            ordner += "/" + teil->string();
        std::string anlagen;
        if (fs::exists(ort / "Attachments")) {
            std::vector<std::string> namen;
            for (const auto& a : fs::recursive_directory_iterator(ort / "Attachments"))
                if (a.is_regular_file())
                    namen.push_back(fmt::format("{}={}", fs::relative(a.path(), ort / "Attachments").string(), a.file_size()));
            // Directory iteration has no fixed order, so the names are sorted to give equal lines
            // for equal content.
            std::sort(namen.begin(), namen.end());
            for (const auto& n : namen)
                anlagen += n + ";";
        }
        auto feld = [&](const char* name) {
            const auto f = kopf.find(name);
            return f == kopf.end() ? std::string() : f->second;
        };
        std::string text = fs::exists(ort / "Message.txt") ? DateiText(ort / "Message.txt") : "";
        // Trailing line ends are dropped, so texts that differ only there compare equal.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        zeilen.push_back(fmt::format("{} | {} | {} | {} | {} | {} | {}", ordner, feld("Subject"),
            feld("Sender email address"), feld("Flags"), PffEmpfaenger(ort / "Recipients.txt"), text, anlagen));
    }
    std::sort(zeilen.begin(), zeilen.end());
    return zeilen;
}

}
