#pragma once
// Opens a data file as an account: the folder tree with the kinds of the
// special folders, and per contents-table row a message whose text, HTML,
// images and MAPI form are read from the file when first asked for.

#include "mailmodel/Konto.h"
#include "mailmodel/PstDateiAblage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::Global::Office {
class PstDatei;
struct PstZeile;
}

namespace Zerant::Mail::Modell {

// The current file, with the lock that keeps it current, for one message's reads.
struct PstZugriff {
    std::shared_ptr<const void> Halter; // keeps the lock's owner alive; released last
    std::unique_lock<std::recursive_mutex> Sperre;
    std::shared_ptr<Global::Office::PstDatei> Datei;
};

class PstAblage {
public:
    using DateiQuelle = std::function<PstZugriff()>;

    // Container classes of folders that hold no mail and are never shown.
    static const std::vector<std::string_view>& VerborgeneKlassen();

    static std::shared_ptr<Konto> Oeffne(const std::filesystem::path& pfad, bool nurLesen);
    // The file of the store for the loaders of its messages.
    static DateiQuelle Quelle(const std::shared_ptr<PstDateiAblage>& ablage);
    static std::shared_ptr<Konto> Lade(const std::shared_ptr<PstDateiAblage>& ablage, const std::string& name);
    static Ordnerart ArtAusName(std::string_view name);
    // A message from a contents-table row; datei is asked anew for each read.
    static std::shared_ptr<Modell::Nachricht> Nachricht(const DateiQuelle& datei, const Global::Office::PstZeile& zeile);
    // A message's plain text, or its HTML as text; "" when none or damaged.
    static std::string Text(const Global::Office::PstDatei& datei, std::uint32_t id);
    static std::optional<std::string> Html(const Global::Office::PstDatei& datei, std::uint32_t id);
    static Bilderkarte Bilder(const Global::Office::PstDatei& datei, std::uint32_t id);
    // ArgumentNullException "html" without a text.
    static std::string HtmlZuText(const std::optional<std::string>& html);
};

}
