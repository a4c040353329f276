/*
 * Hands dragged and promised files to other clients as copies in folders of their own, never as
 * the source paths. InZiehordner makes a drag folder, opens it through OeffneZielordner and lets
 * Kopiere write into that descriptor. SchreibeVersprechen first has ErzeugeAsync run the promise
 * in a private folder, then copies the results into the descriptor it was given and removes the
 * private folder. Kopiere checks each name again and creates new entries only, so nothing already
 * in a target folder is overwritten.
 */
#include "ui/hosts/linux/Ziehablage.h"

#include "base/Exception.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Datei.h"
#include "ui/hosts/linux/Ablageformate.h"
#include "ui/hosts/linux/Libc.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

// Highest number tried for one name, so "a.txt" goes up to "a (100).txt". When all of them are
// taken, the file is left out of the handed-out data.
constexpr std::int32_t kMaxGleichnamige = 100;

// A name that does not collide: "name", "name (2)", ... before the suffix.
std::string Gleichnamig(const std::string& name, std::int32_t n)
{
    if (n == 1)
        return name;
    // Only the last dot counts: "a.tar.gz" with n = 2 gives "a.tar (2).gz". A leading dot does not
    // start a suffix, so ".profil" becomes ".profil (2)".
    const std::size_t punkt = name.rfind('.');
    const std::size_t teil = punkt == std::string::npos || punkt == 0 ? name.size() : punkt;
    return name.substr(0, teil) + " (" + std::to_string(n) + ")" + name.substr(teil);
}

}

bool Ziehablage::IstSchlichterName(std::string_view name) noexcept
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Compared as unsigned, because a signed char would make the bytes of UTF-8 characters
        // negative and have them refused as control characters.
        const auto b = static_cast<unsigned char>(c);
        return c == '/' || b < 0x20 || b == 0x7F;
    });
}

std::string Ziehablage::SchlichterName(std::string_view name)
{
    std::string aus;
    // Replaces instead of dropping, so "a/b" becomes "a_b". The limit counts bytes, not
    // characters, and may cut a UTF-8 sequence in two.
    for (const char c : name.substr(0, 255)) {
        const auto b = static_cast<unsigned char>(c);
        aus.push_back(c == '/' || b < 0x20 || b == 0x7F ? '_' : c);
    }
    // A cut in the middle of a character leaves no broken tail.
    aus = Ziehformate::Utf8({ reinterpret_cast<const std::uint8_t*>(aus.data()), aus.size() });
    // The conversion may change the length, so the limit is applied again to its result.
    while (aus.size() > 255)
        aus.pop_back();
    // What still fails here is empty, "." or "..", since the separators and control characters are
    // already replaced.
    if (!IstSchlichterName(aus))
        return "Datei";
    return aus;
}

int Ziehablage::OeffneZielordner(const std::string& pfad) noexcept
{
    // O_NOFOLLOW refuses a link only as the last part of the path. The caller owns the descriptor
    // and has to close it.
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    // Type and owner are read from the open descriptor, not from the path, so they describe the
    // very folder the later copies go into, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Ziehablage::Kopiere(const std::string& quelle, int ordner, const std::string& name) noexcept
{
    if (!IstSchlichterName(name))
        return false;
    const int von = ::open(quelle.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (von < 0)
        return false;
    struct stat info {};
    // Asked of the open source, so that a folder or device under that path is not copied.
    if (::fstat(von, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(von);
        return false;
    }
    // O_EXCL makes an existing entry fail with EEXIST, which InZiehordner uses to go on to the
    // next number. The mode leaves the copy to this user alone.
    const int nach = ::openat(ordner, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nach < 0) {
        ::close(von);
        return false;
    }
    bool gut = true;
    std::uint8_t puffer[65536];
    for (;;) {
        const ssize_t n = ::read(von, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and the one good way out of the loop; a negative result
        // other than EINTR is a read error and discards the copy.
        if (n <= 0) {
            gut = n == 0;
            break;
        }
        if (!Libc::SchreibeAlles(nach, puffer, static_cast<std::uint64_t>(n))) {
            gut = false;
            break;
        }
    }
    ::close(von);
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(nach) != 0)
        gut = false;
    // Nothing half-written stays behind.
    if (!gut)
        ::unlinkat(ordner, name.c_str(), 0);
    return gut;
}

std::shared_ptr<DataObject> Ziehablage::InZiehordner(
    const std::shared_ptr<DataObject>& daten, std::filesystem::path* ordnerAus)
{
    if (!daten)
        return daten;
    // Without paths the same object goes back and ordnerAus stays untouched. No folder is made in
    // that case.
    const Pfadliste pfade = daten->AlleDateipfade();
    if (pfade->empty())
        return daten;
    // The shown name of a file record wins over the last part of its path.
    std::map<std::string, std::string> namen;
    const Dateiliste dateien = daten->GetDateien();
    for (const auto& datei : *dateien) {
        // emplace keeps the first record when two of them have the same path.
        if (datei)
            namen.emplace(datei->Pfad(), datei->Name());
    }
    const std::filesystem::path ordner = Ziehordner::NeuerZwischenordner();
    // Set before the folder is opened, so the caller knows which folder to remove even when the
    // exception below is thrown.
    if (ordnerAus)
        *ordnerAus = ordner;
    const int fd = OeffneZielordner(ordner.string());
    if (fd < 0)
        throw IOException("Der Ziehordner „" + ordner.string() + "“ lässt sich nicht öffnen.");
    std::vector<std::string> kopien;
    for (const std::string& pfad : *pfade) {
        const auto it = namen.find(pfad);
        const std::string name
            = SchlichterName(it != namen.end() ? it->second : std::filesystem::path(pfad).filename().string());
        for (std::int32_t n = 1; n <= kMaxGleichnamige; ++n) {
            const std::string versuch = Gleichnamig(name, n);
            if (Kopiere(pfad, fd, versuch)) {
                kopien.push_back((ordner / versuch).string());
                break;
            }
            // Only a taken name is worth another number. With any other error this file is given
            // up and the loop goes on with the next path, so the result may hold fewer files than
            // the source.
            if (errno != EEXIST)
                break;
        }
    }
    ::close(fd);
    // The result is built anew and takes over text, addresses, HTML and the copied files; other
    // formats of the source are not carried over.
    auto aus = std::make_shared<DataObject>();
    if (const std::string* text = daten->GetText())
        aus->SetText(*text);
    if (!daten->GetAdressen()->empty())
        aus->SetAdressen(*daten->GetAdressen());
    if (Objekt html = daten->GetData(DataObject::kHtml); html.HatWert())
        aus->SetData(DataObject::kHtml, std::move(html));
    if (!kopien.empty()) {
        std::vector<std::shared_ptr<const Datei>> dateien;
        // Has to run before kopien is moved from below, as both lists are made from the same
        // paths.
        for (const std::string& k : kopien)
            dateien.push_back(std::make_shared<Pfaddatei>(k));
        aus->SetFiles(std::move(kopien));
        aus->SetDateien(std::move(dateien));
    }
    return aus;
}

asio::awaitable<Ziehablage::Versprochen> Ziehablage::ErzeugeAsync(std::shared_ptr<IVersprechen> versprechen)
{
    if (!versprechen)
        throw ArgumentNullException("versprechen");
    Versprochen versprochen{ Ziehordner::NeuerZwischenordner(), {}, nullptr };
    try {
        versprochen.Pfade = co_await versprechen->ErzeugeAsync(versprochen.Ordner);
    } catch (...) {
        // The exception is stored because the caller still needs the folder's path to remove it.
        // Pfade stays empty in this case.
        versprochen.Fehler = std::current_exception();
    }
    co_return versprochen;
}

asio::awaitable<std::vector<std::string>> Ziehablage::SchreibeVersprechen(
    std::shared_ptr<IVersprechen> versprechen, int ordner, std::string ordnerpfad)
{
    // Closes the descriptor on every way out of the running coroutine: no promise, an exception or
    // the normal end.
    struct Schliesse {
        int fd;
        ~Schliesse() { ::close(fd); }
    } halte{ ordner };
    std::vector<std::string> geschrieben;
    if (!versprechen)
        co_return geschrieben;
    const Versprochen versprochen = co_await ErzeugeAsync(std::move(versprechen));
    const std::filesystem::path& eigen = versprochen.Ordner;
    for (const std::string& pfad : versprochen.Pfade) {
        const std::filesystem::path p(pfad);
        const std::string name = p.filename().string();
        // Only entries the promise put straight into our folder, under a
        // plain name, reach the other client's folder.
        if (p.parent_path().lexically_normal() != eigen.lexically_normal() || !IstSchlichterName(name))
            continue;
        // A name already present in the target folder is skipped, not numbered as in InZiehordner,
        // and is missing from the returned list.
        if (Kopiere(pfad, ordner, name))
            geschrieben.push_back(ordnerpfad + "/" + name);
    }
    std::error_code weg;
    // Removed before the promise's failure is thrown on, so the folder goes in both cases. The
    // error_code form keeps a failed removal from hiding that failure.
    std::filesystem::remove_all(eigen, weg);
    if (versprochen.Fehler)
        std::rethrow_exception(versprochen.Fehler);
    co_return geschrieben;
}

}
