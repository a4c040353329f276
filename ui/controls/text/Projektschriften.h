#pragma once
// Fonts an application carries in its own modules, added to a font library
// without installing them. A module offers named resources; those whose name
// begins with "ZerantUI.Schrift/" are font files or collections. The program
// itself adds no module, so by default no project font is loaded.

#include "ui/text/faces/Schriftbibliothek.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

// One open resource. Lies and Laenge may throw IOException,
// NotSupportedException or UnauthorizedAccessException.
class Ressourcenstrom {
public:
    virtual ~Ressourcenstrom() = default;
    // The whole length when the stream can seek; none otherwise.
    virtual std::optional<std::int64_t> Laenge() = 0;
    // Up to puffer.size() bytes; 0 at the end.
    virtual std::size_t Lies(std::span<std::uint8_t> puffer) = 0;
};

class Schriftmodul {
public:
    virtual ~Schriftmodul() = default;
    // Empty when the module has none.
    virtual std::string VollerName() const = 0;
    // IOException or NotSupportedException when they cannot be listed.
    virtual std::vector<std::string> Ressourcennamen() const = 0;
    // None when there is no such resource.
    virtual std::unique_ptr<Ressourcenstrom> Oeffne(const std::string& name) const = 0;
};

class Projektschriften {
public:
    Projektschriften() = delete;

    static constexpr std::string_view kPraefix = "ZerantUI.Schrift/";
    static constexpr std::int32_t kSchriftenJeModul = 256;
    static constexpr std::int64_t kGroessteRessource = 67'108'864;
    static constexpr std::size_t kStueck = 81'920;

    // Loads every module listed now into the library (outside the lock).
    static void Verbinde(const std::shared_ptr<Text::Schriftbibliothek>& bibliothek);
    // The resources that registered at least one face. Problems become
    // messages of the library; only null arguments throw.
    static std::int32_t LadeIn(
        const std::shared_ptr<const Schriftmodul>& modul, const std::shared_ptr<Text::Schriftbibliothek>& bibliothek);
    // None (after a message in the library) when missing, too large or unreadable.
    static std::optional<std::vector<std::uint8_t>> Lies(
        const Schriftmodul& modul, const std::string& name, Text::Schriftbibliothek& bibliothek);

    // Lists a module for every later Verbinde; ArgumentNullException "modul".
    static void NimmAuf(std::shared_ptr<const Schriftmodul> modul);
    // Whether it was listed.
    static bool Entferne(const std::shared_ptr<const Schriftmodul>& modul);
    // The library last given to Verbinde.
    static std::shared_ptr<Text::Schriftbibliothek> Verbundene();
};

}
