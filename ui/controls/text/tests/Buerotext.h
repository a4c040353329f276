#pragma once
// Test side: the word processor as a peer (libreoffice-writer-nogui, which
// tools/deps.sh installs): converting files with it, and comparing texts by
// their words.

#include "base/Utf.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Buero {

inline const std::filesystem::path kSoffice = "/usr/bin/soffice";

inline std::string Datei(const std::filesystem::path& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>() };
}

// White space normalised, a byte-order mark dropped. The no-break and the
// narrow spaces count as white space: its text export writes runs of spaces
// with them.
inline std::vector<std::string> Woerter(std::string text)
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

// Its text export puts a list item's marker after the indent; our text has
// no markers.
inline std::string OhneListenmarken(std::string text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::istringstream ein(text);
    std::string aus;
    for (std::string zeile; std::getline(ein, zeile);) {
        const std::size_t anfang = zeile.find_first_not_of(' ');
        if (anfang != 0 && anfang != std::string::npos) {
            const std::size_t ende = std::min(zeile.find(' ', anfang), zeile.size());
            const std::string_view marke = std::string_view(zeile).substr(anfang, ende - anfang);
            const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
            const bool aufzaehlung = marke.size() >= 2 && marke.size() <= 6 && marke.back() == '.'
                && std::all_of(marke.begin(), marke.end() - 1, alnum);
            if (aufzaehlung || marke == "•" || marke == "◦" || marke == "▪")
                zeile.erase(0, ende);
        }
        aus += zeile + "\n";
    }
    return aus;
}

// Converts the files into ziel with the filter, with a profile folder of its
// own; true when all came out.
inline bool Wandle(const std::vector<std::filesystem::path>& dateien, const std::string& filter,
    const std::filesystem::path& ziel, const std::filesystem::path& profil)
{
    std::string befehl = kSoffice.string() + " -env:UserInstallation=file://" + profil.string()
        + " --headless --norestore --convert-to '" + filter + "' --outdir '" + ziel.string() + "'";
    for (const std::filesystem::path& d : dateien)
        befehl += " '" + d.string() + "'";
    return std::system((befehl + " >/dev/null 2>&1").c_str()) == 0;
}

// What a conversion into ordner made of quelle.
inline std::filesystem::path Ergebnis(
    const std::filesystem::path& ordner, const std::filesystem::path& quelle, std::string_view endung)
{
    return ordner / (quelle.stem().string() + std::string(endung));
}

// Where two word sequences part, with a few words of each from there.
inline std::string Abweichung(const std::vector<std::string>& a, const std::vector<std::string>& b)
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

}
