#pragma once
// The account list and its file "konten.json" in the mail settings folder.

#include "mailmodel/KontoEinstellung.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace Zerant::Mail::Modell {

class KontoListe {
public:
    // Where the file was loaded from; never written to it; empty in a new list.
    std::filesystem::path Pfad;
    std::vector<KontoEinstellung> Konten;
    // Not part of the file: where Lade set a damaged file aside.
    std::optional<std::filesystem::path> Defekt;

    // "Zerant/Mail" below $XDG_DATA_HOME, by default ~/.local/share.
    static std::filesystem::path StandardOrdner();
    // A missing file, a JSON null or a file that does not parse (copied to
    // "konten.json.defekt" first) give an empty list; read failures propagate.
    static KontoListe Lade(const std::filesystem::path& ordner);
    // The list from the file's bytes; FormatException when they are not the
    // expected document.
    static KontoListe Lies(std::string_view text);
    // The file's bytes.
    std::string Text() const;
    // Creates the folder when missing and replaces the file atomically.
    void Speichere() const;
};

}
