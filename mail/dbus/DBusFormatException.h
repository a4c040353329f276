#pragma once
// The failure of every check of the D-Bus wire layer: the message names the
// broken rule in German.

#include "base/Exception.h"

namespace Zerant::Global::DBus {

class DBusFormatException : public Zerant::Exception {
public:
    using Zerant::Exception::Exception;
};

}
