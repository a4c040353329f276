/*
 * Picks the socket path out of an address made of entries split by ';', each a list of key=value
 * pieces split by ','. One splitter does both levels, calling a function per piece until it
 * returns false; the inner pass stops at a usable path or abstract value, and that stops the outer
 * one. Values are unescaped only after splitting, so an escaped separator stays part of its value.
 */
#include "mail/dbus/DBusAdresse.h"

#include "base/Hex.h"
#include "base/Utf.h"

namespace Zerant::Global::DBus {

namespace {

// Undoes the %XX escapes of an address value; none for anything malformed.
std::optional<std::string> Entschluessele(std::string_view wert)
{
    std::string bytes;
    for (std::size_t i = 0; i < wert.size(); ++i) {
        const char c = wert[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (c != '%') {
            bytes.push_back(c);
            continue;
        }
        // Digits missing at the end count as -1, so a closing "%4" is refused; "%2F" gives 2 * 16
        // + 15 = 47, a slash.
        const int hoch = i + 1 < wert.size() ? HexWert(wert[i + 1]) : -1;
        const int tief = i + 2 < wert.size() ? HexWert(wert[i + 2]) : -1;
        if (hoch < 0 || tief < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(hoch * 16 + tief));
        i += 2;
    }
    // Decoding as UTF-8 replaces malformed sequences.
    return Utf8Repariert(bytes);
}

template <typename F>
void Zerlege(std::string_view text, char trenner, F&& f)
{
    while (true) {
        const std::size_t ende = text.find(trenner);
        if (!f(text.substr(0, ende)) || ende == std::string_view::npos)
            return;
        text.remove_prefix(ende + 1);
    }
}

}

std::optional<std::string> DBusAdresse::UnixPfad(std::optional<std::string_view> adresse)
{
    if (!adresse || adresse->size() > kHoechstlaenge)
        return std::nullopt;
    std::optional<std::string> ergebnis;
    Zerlege(*adresse, ';', [&](std::string_view eintrag) {
        constexpr std::string_view kUnix = "unix:";
        if (eintrag.substr(0, kUnix.size()) != kUnix)
            return true;
        Zerlege(eintrag.substr(kUnix.size()), ',', [&](std::string_view stueck) {
            const std::size_t gleich = stueck.find('=');
            if (gleich == std::string_view::npos || gleich == 0)
                return true;
            const std::string_view schluessel = stueck.substr(0, gleich);
            if (schluessel != "path" && schluessel != "abstract")
                return true;
            auto wert = Entschluessele(stueck.substr(gleich + 1));
            // Checked after unescaping, as %00 could otherwise bring in a NUL, which at the front
            // marks an abstract name. An unusable value only moves the search on to the next
            // piece.
            if (!wert || wert->empty() || wert->find('\0') != std::string::npos || wert->size() > kHoechsterPfad)
                return true;
            ergebnis = schluessel == "path" ? std::move(*wert) : std::string(1, '\0') + *wert;
            return false;
        });
        return !ergebnis;
    });
    return ergebnis;
}

}
