#pragma once
// The MIME parser: the bytes of a message to its tree of parts. It never
// fails; nesting is bounded at kTiefeGrenze levels below the message and the
// whole tree at kTeileGrenze parts.

#include "mail/mime/MimeTeil.h"

#include <cstdint>
#include <span>

namespace Zerant::Global::Mail {

class MimeLeser {
public:
    static constexpr int kTiefeGrenze = 32;
    static constexpr int kTeileGrenze = 1000;

    static MimeTeil Teil(std::span<const std::uint8_t> bytes);
    // One part at the given depth; zaehler counts every part parsed so far
    // and is shared by the nested calls.
    static MimeTeil Teil(std::span<const std::uint8_t> bytes, int tiefe, int& zaehler);
};

}
