#pragma once
// Failures of the password store, of its Secret Service client and of its
// session-bus connection.

#include "base/Exception.h"

#include <string>

namespace Zerant::Global::Kennwort {

class KennwortspeicherException : public Zerant::Exception {
public:
    using Zerant::Exception::Exception;
};

// An error reply on the bus; the message is the error name, ": " and the text.
class DBusFehlerException : public KennwortspeicherException {
public:
    DBusFehlerException(std::string fehlername, const std::string& text)
        : KennwortspeicherException(fehlername + ": " + text)
        , m_fehlername(std::move(fehlername))
    {
    }
    const std::string& Fehlername() const noexcept { return m_fehlername; }

private:
    std::string m_fehlername;
};

}
