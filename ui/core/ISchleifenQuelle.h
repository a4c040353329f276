#pragma once
// A source of a host's poll loop: a descriptor to wait on, a deadline it
// asks for before each wait and the work it does after. The display
// connection and the host's D-Bus connections are sources.

#include <cstdint>

namespace Zerant::UI {

class ISchleifenQuelle {
public:
    virtual ~ISchleifenQuelle() = default;
    // Negative when it has none (a closed connection).
    virtual int Deskriptor() const = 0;
    // Milliseconds until it wants to be served: negative for no deadline, 0 for now.
    virtual std::int32_t Vorbereiten(std::int64_t jetzt) = 0;
    // bereit: the descriptor was readable, in error or hung up.
    virtual void Bereit(bool bereit, std::int64_t jetzt) = 0;
};

}
