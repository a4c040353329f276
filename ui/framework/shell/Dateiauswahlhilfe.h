#pragma once
// What a file dialog is asked to show, and the checks that make those
// requests safe to pass to a portal or a native dialog.

#include "ui/framework/shell/Dateityp.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

using Typliste = std::shared_ptr<const std::vector<std::shared_ptr<const Dateityp>>>;

class Dateiauswahlhilfe {
public:
    static constexpr std::size_t kMaxTitel = 256;
    static constexpr std::size_t kMaxPfad = 4096;
    static constexpr std::size_t kMaxDateiname = 255;

    Dateiauswahlhilfe() = delete;

    // The non-null entries, at most the maximum; empty for null. Never null.
    static Typliste Typen(const Typliste& typen, std::size_t hoechstens);
    // The full form of an absolute path; none for a blank, relative, too long
    // or unusable one.
    static std::optional<std::string> Startpfad(const std::optional<std::string>& pfad);
    // The first 255 UTF-16 units with control characters and the characters
    // that file systems or dialogs refuse replaced by "_".
    static std::string Dateiname(std::string_view name);
    // The UTF-8 text cut to at most so many UTF-16 units, never inside a pair.
    static std::string Kuerze(std::string_view text, std::size_t hoechstens);

    // The shared empty list, so that default records compare equal.
    static const Typliste& KeineTypen();
};

struct DateiOeffnenOptionen {
    std::string Titel;
    bool Mehrfach = false;
    Typliste Dateitypen = Dateiauswahlhilfe::KeineTypen();
    std::optional<std::string> Startpfad;

    DateiOeffnenOptionen Geprueft() const;
    bool operator==(const DateiOeffnenOptionen&) const = default;
    std::string ToString() const;
};

struct DateiSpeichernOptionen {
    std::string Titel;
    std::string Vorschlag;
    std::string Standardendung;
    Typliste Dateitypen = Dateiauswahlhilfe::KeineTypen();
    std::optional<std::string> Startpfad;
    bool UeberschreibenFragen = true;

    // ArgumentException "Standardendung" for an extension that is none.
    DateiSpeichernOptionen Geprueft() const;
    bool operator==(const DateiSpeichernOptionen&) const = default;
    std::string ToString() const;
};

}
