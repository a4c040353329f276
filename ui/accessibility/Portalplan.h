#pragma once
// What the desktop's file chooser portal is sent and what it answers: the
// request paths, the option dictionaries of OpenFile and SaveFile, and the
// reading of a Response signal. No connection here, so all of it is plain.

#include "ui/framework/shell/Dateiauswahlhilfe.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::DBus {
class DBusNachricht;
class DBusSchreiber;
}

namespace Zerant::UI {

class Portalplan {
public:
    static constexpr std::string_view kDienst = "org.freedesktop.portal.Desktop";
    static constexpr std::string_view kPfad = "/org/freedesktop/portal/desktop";
    static constexpr std::string_view kDateiwahl = "org.freedesktop.portal.FileChooser";
    static constexpr std::string_view kAnfrage = "org.freedesktop.portal.Request";
    static constexpr std::size_t kMaxUris = 10000;

    // Code 0: chosen; 1: cancelled by the user; anything else: ended otherwise.
    struct Antwortdaten {
        std::vector<std::string> Uris;
        std::uint32_t Code = 2;
    };

    Portalplan() = delete;

    // Where the portal will put the request of this caller and token.
    static std::string Anfragepfad(std::string_view eindeutigerName, std::string_view token);

    // The a{sv} dictionary of the call; the options are already checked.
    static void OptionenOeffnen(Global::DBus::DBusSchreiber& w, std::string_view token, const DateiOeffnenOptionen& o);
    static void OptionenSpeichern(
        Global::DBus::DBusSchreiber& w, std::string_view token, const DateiSpeichernOptionen& o);
    // The save dialog's proposed name: the suggestion, with the default
    // extension added when it has none.
    static std::string Dateiname(const DateiSpeichernOptionen& o);

    // "*.pst" becomes "*.[pP][sS][tT]", since the portal's globs match case.
    static std::string Muster(std::string_view muster);
    // "filters" and "current_filter", only when there are types.
    static void Filter(Global::DBus::DBusSchreiber& w, const Typliste& typen);
    // One (sa(us)) entry.
    static void EinFilter(Global::DBus::DBusSchreiber& w, const Dateityp& typ);
    static void Text(Global::DBus::DBusSchreiber& w, std::string_view schluessel, std::string_view wert);
    static void Wahr(Global::DBus::DBusSchreiber& w, std::string_view schluessel, bool wert);
    // An ay value: the text's bytes and a closing zero.
    static void Bytes(Global::DBus::DBusSchreiber& w, std::string_view schluessel, std::string_view wert);

    // The code and the URIs of a Response signal; a body of another
    // signature gives code 2. DBusFormatException for a broken body.
    static Antwortdaten Antwort(const Global::DBus::DBusNachricht& signal);
    // The local paths of the file URIs of this machine, in order; every
    // other URI is left out.
    static std::vector<std::string> Pfade(const std::vector<std::string>& uris);
};

}
