/*
 * Translates between the dialogs' option structs and the message bodies of the file chooser
 * portal. On the way out, an option writer opens one a{sv} array, adds its entries through the
 * typed helpers, and closes the array with the mark BeginneFeld gave it. On the way back, Antwort
 * unpacks a Response body and Pfade turns its URIs into local paths. The helpers share nothing but
 * the writer's position, so entries must be written whole and in sequence.
 */
#include "ui/accessibility/Portalplan.h"

#include "base/Fremduri.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusLeser.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/framework/shell/Dateityp.h"

namespace Zerant::UI {

using Global::DBus::DBusLeser;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

namespace {

// Opens one {sv} entry: aligned key and the variant's signature.
void Eintrag(DBusSchreiber& w, std::string_view schluessel, std::string_view signatur)
{
    // D-Bus aligns a dictionary entry to 8 bytes. The value must follow directly and match this
    // signature.
    w.Richte(8);
    w.String(schluessel);
    w.Signatur(signatur);
}

// An array whose last element runs past its length is broken.
void Endet(const DBusLeser& r, std::size_t ende)
{
    if (r.Position() != ende)
        throw Global::DBus::DBusFormatException("Feldlänge passt nicht zu den Elementen.");
}

bool IstAsciiBuchstabe(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}

// ":1.42" with the token "t7" gives "/org/freedesktop/portal/desktop/request/1_42/t7". The dot is
// replaced because an object path element allows only ASCII letters, digits and underscores; the
// token is appended unchanged, so it must already keep to that rule.
std::string Portalplan::Anfragepfad(std::string_view eindeutigerName, std::string_view token)
{
    if (eindeutigerName.starts_with(':'))
        eindeutigerName.remove_prefix(1);
    std::string pfad(kPfad);
    pfad += "/request/";
    for (const char c : eindeutigerName)
        pfad.push_back(c == '.' ? '_' : c);
    pfad += '/';
    pfad += token;
    return pfad;
}

void Portalplan::OptionenOeffnen(DBusSchreiber& w, std::string_view token, const DateiOeffnenOptionen& o)
{
    const auto feld = w.BeginneFeld(8);
    // Has to be the token given to Anfragepfad, or the predicted path will not match the request.
    Text(w, "handle_token", token);
    Wahr(w, "modal", true);
    Wahr(w, "multiple", o.Mehrfach);
    Filter(w, o.Dateitypen);
    if (o.Startpfad)
        Bytes(w, "current_folder", *o.Startpfad);
    w.BeendeFeld(feld);
}

void Portalplan::OptionenSpeichern(DBusSchreiber& w, std::string_view token, const DateiSpeichernOptionen& o)
{
    const auto feld = w.BeginneFeld(8);
    Text(w, "handle_token", token);
    Wahr(w, "modal", true);
    Filter(w, o.Dateitypen);
    if (const std::string name = Dateiname(o); !name.empty())
        Text(w, "current_name", name);
    if (o.Startpfad)
        Bytes(w, "current_folder", *o.Startpfad);
    w.BeendeFeld(feld);
}

std::string Portalplan::Dateiname(const DateiSpeichernOptionen& o)
{
    std::string name = o.Vorschlag;
    // A dot at the very start names a hidden file, not an extension.
    const std::size_t punkt = name.rfind('.');
    // With the extension "pdf", "bericht" and "bericht." both become "bericht.pdf", "a.txt" stays
    // as it is, and ".profil" becomes ".profil.pdf". Standardendung is appended as given, so it
    // must come without a dot.
    const bool hatEndung = punkt != std::string::npos && punkt > 0 && punkt + 1 < name.size();
    if (!name.empty() && !o.Standardendung.empty() && !hatEndung) {
        if (name.back() != '.')
            name += '.';
        name += o.Standardendung;
    }
    return name;
}

std::string Portalplan::Muster(std::string_view muster)
{
    // The general path would yield "*.*" here, which misses names without a dot.
    if (muster == "*.*")
        return "*";
    std::string_view endung = muster;
    if (endung.starts_with("*."))
        endung.remove_prefix(2);
    std::string glob = "*.";
    for (const char c : endung) {
        if (IstAsciiBuchstabe(c)) {
            glob += '[';
            // Bit 0x20 alone separates the cases of an ASCII letter: 'P' is 0x50, 'p' is 0x70.
            // Other characters pass unchanged, so "*.7z" gives "*.7[zZ]".
            glob += static_cast<char>(c | 0x20);
            glob += static_cast<char>(c & ~0x20);
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

void Portalplan::Filter(DBusSchreiber& w, const Typliste& typen)
{
    if (!typen || typen->empty())
        return;
    Eintrag(w, "filters", "a(sa(us))");
    const auto feld = w.BeginneFeld(8);
    for (const auto& typ : *typen)
        EinFilter(w, *typ);
    w.BeendeFeld(feld);
    // Written by the same EinFilter call as the list's first element, so the preselected filter
    // equals one on offer.
    Eintrag(w, "current_filter", "(sa(us))");
    EinFilter(w, *typen->front());
}

void Portalplan::EinFilter(DBusSchreiber& w, const Dateityp& typ)
{
    w.Richte(8);
    w.String(typ.Name());
    const auto paare = w.BeginneFeld(8);
    // Kind 0 marks a glob pattern, kind 1 a MIME type. A pair is a struct and therefore starts on
    // an 8-byte boundary.
    const auto paar = [&w](std::uint32_t art, std::string_view text) {
        w.Richte(8);
        w.UInt32(art);
        w.String(text);
    };
    if (typ.Muster()) {
        for (const std::string& m : *typ.Muster())
            paar(0, Muster(m));
    }
    if (typ.MimeTypen()) {
        for (const std::string& mime : *typ.MimeTypen()) {
            if (mime != "*/*")
                paar(1, mime);
        }
    }
    w.BeendeFeld(paare);
}

void Portalplan::Text(DBusSchreiber& w, std::string_view schluessel, std::string_view wert)
{
    Eintrag(w, schluessel, "s");
    w.String(wert);
}

void Portalplan::Wahr(DBusSchreiber& w, std::string_view schluessel, bool wert)
{
    Eintrag(w, schluessel, "b");
    // A D-Bus boolean takes four bytes on the wire and may only be 0 or 1.
    w.UInt32(wert ? 1 : 0);
}

void Portalplan::Bytes(DBusSchreiber& w, std::string_view schluessel, std::string_view wert)
{
    Eintrag(w, schluessel, "ay");
    const auto feld = w.BeginneFeld(1);
    w.Bytes({ reinterpret_cast<const std::uint8_t*>(wert.data()), wert.size() });
    // The zero counts towards the array's length: "/tmp" is sent as five bytes.
    w.Byte(0);
    w.BeendeFeld(feld);
}

Portalplan::Antwortdaten Portalplan::Antwort(const DBusNachricht& signal)
{
    Antwortdaten antwort;
    if (signal.Signatur != "ua{sv}")
        return antwort;
    DBusLeser r = signal.Leser();
    antwort.Code = r.UInt32();
    const std::size_t ende = r.Feld(8);
    while (r.Position() < ende) {
        r.Richte(8);
        const std::string schluessel = r.String();
        const std::string art = r.Signatur();
        if (schluessel == "uris" && art == "as") {
            const std::size_t uriEnde = r.Feld(4);
            while (r.Position() < uriEnde) {
                std::string uri = r.String();
                // URIs beyond the limit are still read, though dropped, so that the reader arrives
                // at uriEnde.
                if (antwort.Uris.size() < kMaxUris)
                    antwort.Uris.push_back(std::move(uri));
            }
            Endet(r, uriEnde);
        } else {
            // The reader refuses a signature that is not one complete type.
            std::size_t pos = 0;
            // Skipping by signature keeps the reader in step across keys that are not used here.
            r.UeberspringeEinen(art, pos, 0);
            if (pos != art.size())
                throw Global::DBus::DBusFormatException("Der Wert von „" + schluessel + "“ ist kein einzelner Typ.");
        }
    }
    Endet(r, ende);
    return antwort;
}

std::vector<std::string> Portalplan::Pfade(const std::vector<std::string>& uris)
{
    std::vector<std::string> pfade;
    for (const std::string& uri : uris) {
        if (pfade.size() >= kMaxUris)
            break;
        if (auto pfad = LokalerDateipfad(uri))
            pfade.push_back(std::move(*pfad));
    }
    return pfade;
}

}
