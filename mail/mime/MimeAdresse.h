#pragma once
// An e-mail address with its display name.

#include "base/RecordText.h"

#include <string>

namespace Zerant::Global::Mail {

struct MimeAdresse {
    std::string Name; // decoded display name; empty when there is none
    std::string Mail; // the addr-spec as written

    bool operator==(const MimeAdresse&) const = default;
    std::string ToString() const { return RecordText("MimeAdresse").Feld("Name", Name).Feld("Mail", Mail).Str(); }
};

}
