#pragma once
// The rows of the message list: messages newest first under their date groups.

#include "mailmodel/Datumsgruppe.h"
#include "mailmodel/Nachricht.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Zerant::Mail::Modell {

using Listenzeile = std::variant<Gruppenzeile, std::shared_ptr<Nachricht>>;

class Nachrichtenliste {
public:
    // A blank search text searches nothing.
    static std::vector<Listenzeile> Baue(const std::vector<std::shared_ptr<Nachricht>>& nachrichten, DateTime jetzt,
        bool nurUngelesene, const std::optional<std::string>& suche);
};

}
