#pragma once
// Conversion between a parsed MIME message and a MAPI message, over a fixed
// set of properties; nothing else of either side is carried over.

#include "mail/mime/MimeEntwurf.h"
#include "mail/mime/MimeTeil.h"
#include "pst/MapiMessage.h"

#include <memory>
#include <string>
#include <string_view>

namespace Zerant::Global::Mail {

class MimeMapi {
public:
    // Message-IDs of mails whose sender address has no domain use this one.
    static constexpr std::string_view kErsatzDomain = "zerant.invalid";

    static std::shared_ptr<const Office::MapiMessage> AlsMapi(const MimeTeil& mail);
    // Bcc rows go to MimeEntwurf::Bcc, for the envelope only.
    static MimeEntwurf AusMapi(const Office::IMapiMessage& mail);

    // The file extension for a media type, ".bin" for unknown ones.
    static std::string_view Endung(std::string_view medientyp) noexcept;
};

}
