/*
 * Feeds the font resources of listed modules into a font library. NimmAuf and Entferne maintain a
 * process-wide module list; Verbinde stores the library, copies the list under the lock and then
 * runs LadeIn for each module, which reads the matching resources through Lies and registers their
 * bytes. NimmAuf loads nothing itself, so a module listed after Verbinde needs another Verbinde or
 * a direct LadeIn.
 */
#include "ui/controls/text/Projektschriften.h"

#include "base/Exception.h"

#include <algorithm>
#include <mutex>

namespace Zerant::UI {

namespace {

struct Zustand {
    // Guards both fields below. It is not recursive, so no module or library code may run while it
    // is held.
    std::mutex Sperre;
    std::vector<std::shared_ptr<const Schriftmodul>> Module;
    std::shared_ptr<Text::Schriftbibliothek> Bibliothek;
};

Zustand& Geteilt()
{
    // Never destroyed: a library may be made while the process ends.
    static Zustand* const zustand = new Zustand;
    return *zustand;
}

std::string Quelle(const Schriftmodul& modul)
{
    std::string name = modul.VollerName();
    return name.empty() ? "?" : name;
}

const std::string& ZuGross()
{
    // 67108864 >> 20 gives 64, so the message names 64 MB.
    static const std::string text = "Grösser als " + std::to_string(Projektschriften::kGroessteRessource >> 20)
        + " MB; übergangen.";
    return text;
}

}

void Projektschriften::Verbinde(const std::shared_ptr<Text::Schriftbibliothek>& bibliothek)
{
    if (!bibliothek)
        throw ArgumentNullException("bibliothek");
    std::vector<std::shared_ptr<const Schriftmodul>> module;
    {
        Zustand& z = Geteilt();
        std::scoped_lock sperre(z.Sperre);
        z.Bibliothek = bibliothek;
        // The copy lets LadeIn call into modules without the lock, so a module may itself call
        // NimmAuf. The shared pointers keep a module alive even if Entferne drops it meanwhile.
        module = z.Module;
    }
    for (const auto& modul : module)
        LadeIn(modul, bibliothek);
}

std::int32_t Projektschriften::LadeIn(
    const std::shared_ptr<const Schriftmodul>& modul, const std::shared_ptr<Text::Schriftbibliothek>& bibliothek)
{
    if (!modul)
        throw ArgumentNullException("assembly");
    if (!bibliothek)
        throw ArgumentNullException("bibliothek");
    std::int32_t registriert = 0;
    try {
        std::vector<std::string> namen = modul->Ressourcennamen();
        // Sorting makes the registration order, and the choice of resources under the cap,
        // independent of the order in which the module lists them.
        std::sort(namen.begin(), namen.end());
        std::int32_t genommen = 0;
        bool gedeckelt = false;
        for (const std::string& name : namen) {
            if (!name.starts_with(kPraefix))
                continue;
            // Tested before counting, so exactly 256 matching resources pass without a message and
            // the 257th ends the loop. Resources that Lies refuses count as well.
            if (genommen == kSchriftenJeModul) {
                gedeckelt = true;
                break;
            }
            ++genommen;
            if (const auto bytes = Lies(*modul, name, *bibliothek)) {
                if (bibliothek->Registriere(*bytes, name, 0, true) > 0)
                    ++registriert;
            }
        }
        if (gedeckelt) {
            bibliothek->Melde(Quelle(*modul), "Mehr als " + std::to_string(kSchriftenJeModul)
                    + " Schriften im Projekt; die weiteren werden übergangen.");
        }
    } catch (const IOException& e) {
        bibliothek->Melde(Quelle(*modul), std::string("Die Ressourcen der Assembly sind nicht lesbar: ") + e.what());
    } catch (const NotSupportedException& e) {
        bibliothek->Melde(Quelle(*modul), std::string("Die Ressourcen der Assembly sind nicht lesbar: ") + e.what());
    }
    return registriert;
}

std::optional<std::vector<std::uint8_t>> Projektschriften::Lies(
    const Schriftmodul& modul, const std::string& name, Text::Schriftbibliothek& bibliothek)
{
    const auto nichtLesbar = [&](const std::exception& e) {
        bibliothek.Melde(name, std::string("Nicht lesbar: ") + e.what());
        return std::nullopt;
    };
    try {
        const std::unique_ptr<Ressourcenstrom> strom = modul.Oeffne(name);
        if (!strom)
            return std::nullopt;
        // The stated length only saves reading a resource that is too large; a stream without one
        // is limited by the loop below.
        if (const auto laenge = strom->Laenge(); laenge && *laenge > kGroessteRessource) {
            bibliothek.Melde(name, ZuGross());
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> stueck(kStueck);
        for (;;) {
            // A stream that reports more bytes than the buffer holds is cut back, because the
            // insert below would otherwise read past the end of stueck.
            const std::size_t n = std::min(strom->Lies(stueck), stueck.size());
            if (n == 0)
                break;
            // Tested before the insert, so bytes never grows beyond the limit; exactly 67108864
            // bytes are still accepted.
            if (bytes.size() + n > static_cast<std::size_t>(kGroessteRessource)) {
                bibliothek.Melde(name, ZuGross());
                return std::nullopt;
            }
            bytes.insert(bytes.end(), stueck.begin(), stueck.begin() + static_cast<std::ptrdiff_t>(n));
        }
        return bytes;
    } catch (const IOException& e) {
        return nichtLesbar(e);
    } catch (const NotSupportedException& e) {
        return nichtLesbar(e);
    } catch (const UnauthorizedAccessException& e) {
        return nichtLesbar(e);
    }
}

void Projektschriften::NimmAuf(std::shared_ptr<const Schriftmodul> modul)
{
    if (!modul)
        throw ArgumentNullException("modul");
    Zustand& z = Geteilt();
    std::scoped_lock sperre(z.Sperre);
    z.Module.push_back(std::move(modul));
}

bool Projektschriften::Entferne(const std::shared_ptr<const Schriftmodul>& modul)
{
    Zustand& z = Geteilt();
    std::scoped_lock sperre(z.Sperre);
    // Compares pointers and removes one entry, so a module listed twice stays listed once. Fonts
    // already registered are left in the library.
    const auto it = std::find(z.Module.begin(), z.Module.end(), modul);
    if (it == z.Module.end())
        return false;
    z.Module.erase(it);
    return true;
}

std::shared_ptr<Text::Schriftbibliothek> Projektschriften::Verbundene()
{
    Zustand& z = Geteilt();
    std::scoped_lock sperre(z.Sperre);
    return z.Bibliothek;
}

}
