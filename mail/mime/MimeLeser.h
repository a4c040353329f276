#pragma once
// The MIME parser: the bytes of a message to its tree of parts. It never
// fails; nesting is bounded at kTiefeGrenze levels below the message and the
// whole tree at kTeileGrenze parts.

#include "mail/mime/MimeTeil.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Zerant::Global::Mail {

class MimeLeser {
public:
    static constexpr int kTiefeGrenze = 32;
    static constexpr int kTeileGrenze = 1000;

    static MimeTeil Teil(std::span<const std::uint8_t> bytes);
    // One part at the given depth; zaehler counts every part parsed so far
    // and is shared by the nested calls.
    static MimeTeil Teil(std::span<const std::uint8_t> bytes, int tiefe, int& zaehler);

private:
    // `vorgabe` is the media type of a part without Content-Type: message/rfc822
    // inside a multipart/digest, text/plain everywhere else.
    static MimeTeil Teil(std::span<const std::uint8_t> bytes, int tiefe, int& zaehler, std::string_view vorgabe);
};

}
