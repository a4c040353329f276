#include "ui/framework/input/Ziehordner.h"

#include "base/Exception.h"
#include "base/Guid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Zerant::UI {

namespace {

constexpr std::string_view kMarkenPraefix = "Zerant.UI.Ziehen.";
constexpr std::size_t kMarkenLaenge = 49;

std::string_view OhneSchlussstrich(std::string_view pfad) noexcept
{
    while (pfad.size() > 1 && pfad.back() == '/')
        pfad.remove_suffix(1);
    return pfad;
}

bool IstHexziffer(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Fehlertext(int fehler) { return " (errno " + std::to_string(fehler) + ")"; }

// The folder is this user's alone (checked before), so nothing in it can be
// swapped for a link while it is walked; remove_all follows none.
void RaeumeAb(const std::filesystem::path& zwischen) noexcept
{
    std::error_code fehler;
    const auto grenze = std::filesystem::file_time_type::clock::now() - Ziehordner::kVerwaist;
    for (std::filesystem::directory_iterator it(zwischen, fehler), ende; !fehler && it != ende; it.increment(fehler)) {
        std::error_code f;
        if (it->is_directory(f) && !it->is_symlink(f) && it->last_write_time(f) < grenze && !f)
            std::filesystem::remove_all(it->path(), f);
    }
}

}

std::filesystem::path Ziehordner::Basis()
{
    const char* laufzeit = std::getenv("XDG_RUNTIME_DIR");
    if (laufzeit && laufzeit[0] == '/')
        return std::filesystem::path(laufzeit) / "Zerant.UI";
    // One folder per user: a shared name would let the first user to drag
    // lock every other one out.
    std::error_code fehler;
    std::filesystem::path temp = std::filesystem::temp_directory_path(fehler);
    if (fehler)
        temp = "/tmp";
    return temp / ("Zerant.UI-" + std::to_string(::geteuid()));
}

std::filesystem::path Ziehordner::Marken() { return Basis() / "Ziehen"; }

std::filesystem::path Ziehordner::Zwischen() { return Basis() / "Zwischen"; }

bool Ziehordner::IstMarke(std::string_view pfad)
{
    pfad = OhneSchlussstrich(pfad);
    std::size_t strich = pfad.rfind('/');
    if (pfad.empty() || strich == std::string_view::npos)
        return false;
    std::string_view name = pfad.substr(strich + 1);
    if (name.size() != kMarkenLaenge || !name.starts_with(kMarkenPraefix))
        return false;
    for (char c : name.substr(kMarkenPraefix.size())) {
        if (!IstHexziffer(c))
            return false;
    }
    const std::string marken = Marken().string();
    return OhneSchlussstrich(pfad.substr(0, strich)) == OhneSchlussstrich(marken);
}

void Ziehordner::SichereOrdner(const std::filesystem::path& ordner)
{
    const std::string pfad = ordner.string();
    if (::mkdir(pfad.c_str(), 0700) != 0 && errno != EEXIST) {
        int fehler = errno;
        throw IOException("Der Ordner „" + pfad + "“ lässt sich nicht anlegen." + Fehlertext(fehler));
    }
    // O_NOFOLLOW refuses a link in the folder's place; the checks run on the
    // opened folder, so nothing can be swapped in between.
    int fd = ::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int fehler = errno;
        throw UnauthorizedAccessException("Der Ordner „" + pfad + "“ ist kein eigener Ordner." + Fehlertext(fehler));
    }
    struct stat info {};
    int ergebnis = ::fstat(fd, &info);
    ::close(fd);
    if (ergebnis != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        throw UnauthorizedAccessException("Der Ordner „" + pfad + "“ gehört nicht allein diesem Benutzer.");
}

std::filesystem::path Ziehordner::NeuerZwischenordner()
{
    const std::filesystem::path basis = Basis();
    SichereOrdner(basis);
    const std::filesystem::path zwischen = basis / "Zwischen";
    SichereOrdner(zwischen);
    RaeumeAb(zwischen);
    // mkdir never follows a link and fails on anything already there.
    const std::filesystem::path neu = zwischen / Guid::NewGuid().ToString('N');
    if (::mkdir(neu.c_str(), 0700) != 0) {
        int fehler = errno;
        throw IOException("Der Ordner „" + neu.string() + "“ lässt sich nicht anlegen." + Fehlertext(fehler));
    }
    return neu;
}

void Ziehordner::RaeumeVerwaisteAuf() noexcept
{
    try {
        std::error_code fehler;
        if (!std::filesystem::is_directory(Zwischen(), fehler))
            return;
        SichereOrdner(Basis());
        SichereOrdner(Zwischen());
        RaeumeAb(Zwischen());
    } catch (const std::exception&) {
        // A folder planted by someone else is not walked.
    }
}

void Ziehordner::Entferne(const std::filesystem::path& ordner) noexcept
{
    try {
        // "Zwischen/.." and "Zwischen/." normalise to a name-less path.
        const std::filesystem::path n = ordner.lexically_normal();
        if (n.filename().empty() || n.parent_path() != Zwischen().lexically_normal())
            return;
        std::error_code fehler;
        std::filesystem::remove_all(n, fehler);
    } catch (const std::exception&) {
        // A path that cannot even be built is no folder of ours.
    }
}

}
