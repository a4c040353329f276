/*
 * Checks signatures by recursive descent: Typ consumes one complete type and calls itself for
 * struct members and array elements, while Eintrag handles the dict entry after an array code.
 * Both share a position that moves forward and a depth that counts the enclosing containers. The
 * public methods differ in how many types they accept and where they start.
 */
#include "mail/dbus/DBusSignatur.h"

#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"

#include <string>

namespace Zerant::Global::DBus {

namespace {

// These are also the types permitted as dict keys; v is missing because a variant cannot be one.
bool IstEinfach(char c) noexcept
{
    switch (c) {
    case 'b': case 'd': case 'g': case 'h': case 'i': case 'n': case 'o':
    case 'q': case 's': case 't': case 'u': case 'x': case 'y':
        return true;
    default:
        return false;
    }
}

[[noreturn]] void WirfZuTief()
{
    throw DBusFormatException("Zu tief verschachtelt.");
}

}

void WirfUnbekannteArt(char code)
{
    std::string text = "Unbekannte Art „";
    // The cast keeps a byte of 128 or above from turning into a negative value where char is
    // signed.
    AnhaengenUtf8(text, static_cast<unsigned char>(code));
    text += "“ in der Signatur.";
    throw DBusFormatException(text);
}

// On success pos stands behind the type. In "a(ii)" the array is checked at depth 0, the struct at
// 1 and its members at 2.
void DBusSignatur::Typ(std::string_view signatur, std::size_t& pos, int tiefe)
{
    if (pos >= signatur.size())
        throw DBusFormatException("Signatur endet zu früh.");
    const char code = signatur[pos++];
    if (IstEinfach(code) || code == 'v')
        return;
    if (code == '(') {
        if (tiefe >= kHoechsteTiefe)
            WirfZuTief();
        std::size_t glieder = 0;
        while (pos < signatur.size() && signatur[pos] != ')') {
            Typ(signatur, pos, tiefe + 1);
            ++glieder;
        }
        // The loop ends at the bracket or at the end of the text, so this catches both "()" and
        // "(ii".
        if (glieder == 0 || pos >= signatur.size())
            throw DBusFormatException("Struktur leer oder ohne Ende in der Signatur.");
        ++pos;
        return;
    }
    if (code == 'a') {
        if (tiefe >= kHoechsteTiefe)
            WirfZuTief();
        // A brace is accepted only directly after an array code; anywhere else it reaches the
        // unknown-type error below.
        if (pos < signatur.size() && signatur[pos] == '{') {
            ++pos;
            Eintrag(signatur, pos, tiefe + 1);
        } else {
            Typ(signatur, pos, tiefe + 1);
        }
        return;
    }
    WirfUnbekannteArt(code);
}

// pos stands after the opening brace.
void DBusSignatur::Eintrag(std::string_view signatur, std::size_t& pos, int tiefe)
{
    // The entry counts as a level of its own: in "a{sv}" the array has depth 0, the entry 1 and
    // its value 2.
    if (tiefe >= kHoechsteTiefe)
        WirfZuTief();
    if (pos >= signatur.size() || !IstEinfach(signatur[pos]))
        throw DBusFormatException("Wörterbuchschlüssel ist kein einfacher Typ.");
    ++pos;
    Typ(signatur, pos, tiefe + 1);
    if (pos >= signatur.size() || signatur[pos] != '}')
        throw DBusFormatException("Wörterbucheintrag ohne Ende in der Signatur.");
    ++pos;
}

void DBusSignatur::UeberspringeTyp(std::string_view signatur, std::size_t& pos, int tiefe)
{
    // An array's element may be a dict entry, which stands nowhere else.
    if (pos < signatur.size() && signatur[pos] == '{') {
        ++pos;
        Eintrag(signatur, pos, tiefe);
        return;
    }
    Typ(signatur, pos, tiefe);
}

void DBusSignatur::ValidiereAlle(std::string_view signatur)
{
    if (signatur.size() >= 256)
        throw DBusFormatException("Signatur länger als 255 Zeichen.");
    std::size_t pos = 0;
    // Each call advances pos or throws, so the loop ends. An empty signature passes, as for a
    // message without a body.
    while (pos < signatur.size())
        Typ(signatur, pos, 0);
}

void DBusSignatur::ValidiereEinen(std::string_view signatur)
{
    if (signatur.empty() || signatur.size() >= 256)
        throw DBusFormatException("Signatur leer oder länger als 255 Zeichen.");
    std::size_t pos = 0;
    Typ(signatur, pos, 0);
    // For "ii" the first type ends at 1 while the size is 2, so the signature is rejected.
    if (pos != signatur.size())
        throw DBusFormatException("Mehr als ein Typ in der Signatur.");
}

}
