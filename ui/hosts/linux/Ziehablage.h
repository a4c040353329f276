#pragma once
// The hand-over of files to other clients by path, for both backends'
// drags: copies into a drag folder of this user's, plain names in folders
// another client names, and the one run of a promise that writes files.

#include <asio/awaitable.hpp>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {
class DataObject;
class IVersprechen;
}

namespace Zerant::UI::Linux {

// Files that leave the program by path go only where this user alone
// reaches, and files written into a folder another client names get only
// plain names, never through a link.
class Ziehablage {
public:
    Ziehablage() = delete;

    // Not empty, not "." or "..", no "/", NUL or control character.
    static bool IstSchlichterName(std::string_view name) noexcept;
    // The name with unsafe characters replaced; "Datei" when nothing is left.
    static std::string SchlichterName(std::string_view name);
    // A descriptor of the folder when it is a real folder of this user
    // (no link in its place); -1 otherwise.
    static int OeffneZielordner(const std::string& pfad) noexcept;
    // Copies a regular file into the folder as a new entry
    // (O_CREAT | O_EXCL | O_NOFOLLOW); false when anything is refused.
    static bool Kopiere(const std::string& quelle, int ordner, const std::string& name) noexcept;
    // The data to hand out: every dragged file copied into a new drag
    // folder, so that the paths others receive lie only inside it. Data
    // without files is returned as it is. ordner, when given, receives the
    // drag folder made (empty for none), for Ziehordner::Entferne after the
    // drop.
    static std::shared_ptr<DataObject> InZiehordner(
        const std::shared_ptr<DataObject>& daten, std::filesystem::path* ordner = nullptr);
    // What a promise made in a new drag folder of our own. Its failure is
    // kept, not thrown, so that the caller can close and clean up first.
    struct Versprochen {
        std::filesystem::path Ordner;
        std::vector<std::string> Pfade;
        std::exception_ptr Fehler;
    };
    // Every promised file is written through here. ArgumentNullException
    // "versprechen".
    static asio::awaitable<Versprochen> ErzeugeAsync(std::shared_ptr<IVersprechen> versprechen);
    // Lets the promise write into a drag folder of our own, then copies its
    // entries with plain names into the folder (the descriptor is taken
    // over and closed). Gives the paths written.
    static asio::awaitable<std::vector<std::string>> SchreibeVersprechen(
        std::shared_ptr<IVersprechen> versprechen, int ordner, std::string ordnerpfad);
};

}
