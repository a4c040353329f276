/*
 * Builds the ordered list of folders in which a system keeps its fonts. Fuer works from the system
 * kind, an environment function, a home path and a function that lists subfolders, so other
 * systems can be asked for with made-up input. Kandidaten feeds it the process environment and the
 * real file system, and Ermittle then drops the folders that do not exist. Duplicates are removed
 * at the end of Fuer, so the order of the pushes decides which position a folder keeps.
 */
#include "ui/text/faces/Systemschriftordner.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Zerant::UI::Text {

namespace {

bool IstLeer(std::string_view text)
{
    return Trimme(text).empty();
}

// Removes each trailing separator, so "/" becomes empty and Unix("/", "fonts") still gives
// "/fonts" with a single slash.
std::string OhneEnde(std::string_view ordner, char trenner)
{
    while (!ordner.empty() && ordner.back() == trenner)
        ordner.remove_suffix(1);
    return std::string(ordner);
}

// The first occurrence keeps its place. An element is moved out only after it has been compared,
// and the moved-from list is replaced as a whole.
void OhneDoppelte(std::vector<std::string>& ordner, bool ohneFall)
{
    std::vector<std::string> ergebnis;
    for (auto& o : ordner) {
        const bool da = std::any_of(ergebnis.begin(), ergebnis.end(), [&](const std::string& e) {
            return ohneFall ? GleichOhneAsciiFall(e, o) : e == o;
        });
        if (!da)
            ergebnis.push_back(std::move(o));
    }
    ordner = std::move(ergebnis);
}

}

std::optional<std::string> Systemschriftordner::Absolut(std::optional<std::string_view> text)
{
    // The blank test comes before front(), which must not be called on empty text. Nothing is
    // trimmed, so " /x" is refused.
    if (!text || IstLeer(*text) || text->front() != '/')
        return std::nullopt;
    return std::string(*text);
}

std::string Systemschriftordner::Unix(std::string_view ordner, std::string_view name)
{
    return OhneEnde(ordner, '/') + "/" + std::string(name);
}

std::string Systemschriftordner::Windows(std::string_view ordner, std::string_view name)
{
    return OhneEnde(ordner, '\\') + "\\" + std::string(name);
}

std::optional<std::vector<std::string>> Systemschriftordner::Unterordner(const std::string& ordner)
{
    std::error_code fehler;
    std::filesystem::directory_iterator it(ordner, fehler);
    if (fehler)
        return std::nullopt;
    std::vector<std::string> ergebnis;
    // A failed increment turns the iterator into the end iterator; the loop then stops, and the
    // check after it discards the partial list.
    for (; it != std::filesystem::directory_iterator(); it.increment(fehler)) {
        // A separate error code keeps an entry whose type cannot be read from failing the whole
        // listing; it is just left out.
        std::error_code artFehler;
        if (it->is_directory(artFehler))
            ergebnis.push_back(it->path().string());
    }
    if (fehler)
        return std::nullopt;
    return ergebnis;
}

std::vector<std::string> Systemschriftordner::Fuer(Systemart art, const Umgebung_t& umgebung, std::string_view heim,
                                                   const Unterordner_t& unterordner)
{
    if (!umgebung)
        throw ArgumentNullException("umgebung");
    const auto variable = [&](const char* name) { return umgebung(name); };
    const bool mitHeim = !IstLeer(heim);
    std::vector<std::string> ordner;
    switch (art) {
    case Systemart::Windows: {
        // Only the system's own font folder; the per-user one is not searched.
        if (const auto windir = variable("WINDIR"); windir && !IstLeer(*windir))
            ordner.push_back(Windows(*windir, "Fonts"));
        break;
    }
    case Systemart::Linux: {
        // A relative XDG_DATA_HOME counts as unset and falls back to .local/share under the home
        // folder, if there is one.
        const auto daten = variable("XDG_DATA_HOME");
        if (const auto absolut = Absolut(daten ? std::optional<std::string_view>(*daten) : std::nullopt))
            ordner.push_back(Unix(*absolut, "fonts"));
        else if (mitHeim)
            ordner.push_back(Unix(Unix(heim, ".local/share"), "fonts"));
        auto liste = variable("XDG_DATA_DIRS");
        // The defaults replace a missing or blank list only. A list holding nothing but relative
        // paths adds no folder.
        if (!liste || IstLeer(*liste))
            liste = "/usr/local/share:/usr/share";
        std::string_view rest = *liste;
        while (!rest.empty()) {
            const auto ende = rest.find(':');
            const std::string_view teil = rest.substr(0, ende);
            // After the last part rest becomes empty, which ends the loop. Empty parts, as in
            // "/a::/b", are refused by Absolut.
            rest = ende == std::string_view::npos ? std::string_view() : rest.substr(ende + 1);
            if (const auto absolut = Absolut(teil))
                ordner.push_back(Unix(*absolut, "fonts"));
        }
        if (mitHeim)
            ordner.push_back(Unix(heim, ".fonts"));
        break;
    }
    case Systemart::MacOS: {
        ordner.push_back("/System/Library/Fonts");
        ordner.push_back("/Library/Fonts");
        if (mitHeim)
            ordner.push_back(Unix(heim, "Library/Fonts"));
        // The function object may be empty, and the listing may fail; in both cases the fixed
        // folders above still stand.
        if (unterordner) {
            if (const auto anlagen = unterordner("/System/Library/AssetsV2")) {
                for (const auto& a : *anlagen) {
                    // The trimmed copy serves the name comparison only; the folder is added as it
                    // was listed. blatt points into name, so name must live as long as blatt is
                    // used.
                    const std::string name = OhneEnde(a, '/');
                    const auto schnitt = name.find_last_of('/');
                    const std::string_view blatt =
                        schnitt == std::string::npos ? std::string_view(name) : std::string_view(name).substr(schnitt + 1);
                    if (blatt.size() >= 26 && blatt.starts_with("com_apple_MobileAsset_Font"))
                        ordner.push_back(a);
                }
            }
        }
        break;
    }
    case Systemart::IOS:
        ordner.push_back("/System/Library/Fonts");
        break;
    case Systemart::Android:
        ordner.push_back("/system/fonts");
        break;
    }
    // With XDG_DATA_HOME set to /usr/share and the default list, /usr/share/fonts comes up twice
    // and stays in first place. ASCII case is ignored for Windows alone.
    OhneDoppelte(ordner, art == Systemart::Windows);
    return ordner;
}

std::vector<std::string> Systemschriftordner::Kandidaten()
{
    const auto umgebung = [](const std::string& name) -> std::optional<std::string> {
        // The value is copied at once, since the pointer belongs to the environment. A variable
        // set to nothing arrives as an empty string, which Fuer treats like a missing one.
        const char* wert = std::getenv(name.c_str());
        return wert ? std::optional<std::string>(wert) : std::nullopt;
    };
    const char* heim = std::getenv("HOME");
    return Fuer(Aktuelle, umgebung, heim ? heim : "", Unterordner);
}

std::vector<std::string> Systemschriftordner::Ermittle()
{
    auto ordner = Kandidaten();
    // The error code overload reports an unreadable path as no directory instead of throwing, so
    // one bad candidate does not end the search.
    std::erase_if(ordner, [](const std::string& o) {
        std::error_code fehler;
        return !std::filesystem::is_directory(o, fehler);
    });
    return ordner;
}

}
