#pragma once
// Test helper: the message of the DBusFormatException a call raises.

#include "mail/dbus/DBusFormatException.h"

#include <string>

namespace Zerant::Global::DBus::Test {

template <typename F>
std::string Meldung(F&& f)
{
    try {
        f();
    } catch (const DBusFormatException& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

}
