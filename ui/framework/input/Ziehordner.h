#pragma once
// The folders for dragged files. They lie where only this user can reach
// them: below XDG_RUNTIME_DIR, or else in a per-user folder of the temporary
// folder that is checked (owner, mode 0700, not a link) before each use, so
// that nobody else can plant a folder or a link and receive dragged files.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace Zerant::UI {

class Ziehordner {
public:
    Ziehordner() = delete;

    // XDG_RUNTIME_DIR/Zerant.UI, else <temporary folder>/Zerant.UI-<uid>.
    static std::filesystem::path Basis();
    static std::filesystem::path Marken();
    static std::filesystem::path Zwischen();

    // Whether the path names a drag marker file: in Marken, named
    // "Zerant.UI.Ziehen." and 32 hexadecimal digits.
    static bool IstMarke(std::string_view pfad);

    // Makes a new empty folder below Zwischen and gives its path; folders
    // there older than kVerwaist go first. UnauthorizedAccessException when a
    // folder on the way is not this user's own; IOException when one cannot
    // be made.
    static std::filesystem::path NeuerZwischenordner();

    // A drag folder whose drop never ended in its own program (it was
    // stopped): no drag, nor a drop target reading its files, lasts so long.
    static constexpr std::chrono::hours kVerwaist { 1 };

    // Removes the drag folders older than kVerwaist; a host calls it as it
    // starts. Nothing happens when the folders are missing or not this
    // user's own.
    static void RaeumeVerwaisteAuf() noexcept;

    // Removes a folder NeuerZwischenordner made, with what it holds, once its
    // drop finished or failed; any other path is left alone.
    static void Entferne(const std::filesystem::path& ordner) noexcept;

    // Makes the folder with mode 0700 when it is absent and checks that it is
    // a real folder of this user that nobody else may enter.
    static void SichereOrdner(const std::filesystem::path& ordner);
};

}
