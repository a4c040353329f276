#pragma once
// An attachment or inline image of an outgoing mail.

#include "base/RecordText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Mail {

struct MimeAnhang {
    std::string Dateiname;
    std::string Medientyp; // such as "application/pdf"
    std::shared_ptr<const std::vector<std::uint8_t>> Daten; // compares by identity
    std::optional<std::string> ContentId; // without angle brackets; for images the HTML refers to

    bool operator==(const MimeAnhang&) const = default;
    std::string ToString() const
    {
        return RecordText("MimeAnhang")
            .Feld("Dateiname", Dateiname)
            .Feld("Medientyp", Medientyp)
            .FeldText("Daten", Daten ? "Byte[" + std::to_string(Daten->size()) + "]" : "")
            .Feld("ContentId", ContentId)
            .Str();
    }
};

}
