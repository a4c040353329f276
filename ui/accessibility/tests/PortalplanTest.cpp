/*
 * Checks how file dialog options are turned into D-Bus data for the desktop portal and how the
 * portal's answer is turned back into file paths. Options are written with DBusSchreiber and
 * decoded again by Eintraege, so the tests compare readable text instead of bytes. Answers take
 * the opposite way: a test writes a body, Antwortsignal wraps it in a signal and sends it through
 * the real message writer and reader, and Portalplan::Antwort takes the result apart. The
 * remaining tests cover request paths, glob patterns, the conversion of URIs and the name of a
 * Linux file.
 */
#include "ui/accessibility/Linuxdatei.h"
#include "ui/accessibility/Portalplan.h"

#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusLeser.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/framework/shell/Dateityp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Zerant::UI {
namespace {

using Global::DBus::DBusFormatException;
using Global::DBus::DBusLeser;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

// The dictionary's entries as key -> "signature:value" for the simple
// values, "signature" for the others; the whole is checked to be one a{sv}.
std::map<std::string, std::string> Eintraege(const DBusSchreiber& w)
{
    // The first of two passes: it skips the data as a single a{sv} and must end exactly at the
    // written length, so bytes left over at the end are noticed. The second pass reads the
    // entries.
    DBusLeser pruefer(w.Daten());
    std::size_t pos = 0;
    pruefer.UeberspringeEinen("a{sv}", pos, 0);
    EXPECT_EQ(pruefer.Position(), w.Laenge());

    std::map<std::string, std::string> aus;
    DBusLeser r(w.Daten());
    // Feld reads the array's length and gives the position where it ends. Dictionary entries start
    // on 8-byte boundaries in D-Bus, hence the 8 here and the alignment before each entry.
    const std::size_t ende = r.Feld(8);
    while (r.Position() < ende) {
        r.Richte(8);
        const std::string schluessel = r.String();
        const std::string art = r.Signatur();
        std::string wert = art;
        if (art == "s") {
            wert += ":" + r.String();
        } else if (art == "b") {
            wert += r.Bool() ? ":true" : ":false";
        } else if (art == "ay") {
            // The bytes are taken over unchanged, including a closing zero byte, so a test can
            // check that it is there.
            const std::size_t e = r.Feld(1);
            wert += ":";
            while (r.Position() < e)
                wert += static_cast<char>(r.Byte());
        } else {
            // The value is not decoded, but the reader still has to move past it, or the next key
            // would be read from the middle of this value.
            std::size_t p = 0;
            r.UeberspringeEinen(art, p, 0);
        }
        aus[schluessel] = wert;
    }
    return aus;
}

// Builds a portal response around the body and returns it as read back from its bytes. The
// signature is taken as given and not checked against the body here, which lets the tests send
// bodies that do not fit it. The bytes go into ablage, which belongs to the caller and is
// overwritten on each call.
DBusNachricht Antwortsignal(const DBusSchreiber& rumpf, const std::string& signatur, std::vector<std::uint8_t>& ablage)
{
    DBusNachricht n;
    n.Art = DBusNachricht::kSignal;
    n.Nummer = 7;
    n.Pfad = "/org/freedesktop/portal/desktop/request/1_42/zerant1";
    n.Schnittstelle = "org.freedesktop.portal.Request";
    n.Mitglied = "Response";
    n.Signatur = signatur;
    DBusSchreiber w;
    n.Schreibe(w, rumpf.Daten());
    ablage.assign(w.Daten().begin(), w.Daten().end());
    DBusNachricht gelesen;
    std::size_t verbraucht = 0;
    EXPECT_TRUE(DBusNachricht::Lese(ablage, 1 << 20, Global::DBus::DBusRumpf::Kopieren, gelesen, verbraucht));
    return gelesen;
}

TEST(Portalplan, request_path_follows_the_unique_name_and_token)
{
    // The leading colon of the unique name is dropped and each dot becomes an underscore, so
    // ":1.42" turns into "1_42".
    EXPECT_EQ(Portalplan::Anfragepfad(":1.42", "zerant1"), "/org/freedesktop/portal/desktop/request/1_42/zerant1");
    EXPECT_EQ(Portalplan::Anfragepfad(":1.2.3", "zerant12"), "/org/freedesktop/portal/desktop/request/1_2_3/zerant12");
}

TEST(Portalplan, globs_match_either_case_and_the_catch_all_stays_open)
{
    // Each letter becomes a bracket with its lower and upper case, whatever case it came in;
    // digits, dots and hyphens stay.
    EXPECT_EQ(Portalplan::Muster("*.pst"), "*.[pP][sS][tT]");
    EXPECT_EQ(Portalplan::Muster("*.PsT"), "*.[pP][sS][tT]");
    EXPECT_EQ(Portalplan::Muster("*.tar-7z"), "*.[tT][aA][rR]-7[zZ]");
    // Taken literally, "*.*" would demand a dot and leave out names without an extension, so it
    // becomes "*".
    EXPECT_EQ(Portalplan::Muster("*.*"), "*");
}

TEST(Portalplan, open_options_carry_token_flags_and_folder)
{
    DateiOeffnenOptionen o;
    o.Mehrfach = true;
    o.Startpfad = "/home/anna/Mail";
    DBusSchreiber w;
    Portalplan::OptionenOeffnen(w, "zerant3", o.Geprueft());
    const auto e = Eintraege(w);
    EXPECT_EQ(e.at("handle_token"), "s:zerant3");
    EXPECT_EQ(e.at("modal"), "b:true");
    EXPECT_EQ(e.at("multiple"), "b:true");
    // The folder travels as a byte array with a closing zero byte. It is appended as a char,
    // because a string literal holding just that zero would add nothing.
    EXPECT_EQ(e.at("current_folder"), std::string("ay:/home/anna/Mail") + '\0');
    EXPECT_FALSE(e.contains("filters"));

    DBusSchreiber ohne;
    Portalplan::OptionenOeffnen(ohne, "zerant4", DateiOeffnenOptionen {});
    const auto e2 = Eintraege(ohne);
    // A flag that is off is still written, as false, whereas an unset folder leaves out its key
    // altogether.
    EXPECT_EQ(e2.at("multiple"), "b:false");
    EXPECT_FALSE(e2.contains("current_folder"));
}

TEST(Portalplan, save_name_gets_the_default_extension_only_when_it_has_none)
{
    struct Fall {
        std::string vorschlag, endung, erwartet;
    };
    // "Konto.alt" already has an extension and keeps it. The dot that starts ".profil" does not
    // count as one, so the result is ".profil.pst". An empty suggestion stays empty and does not
    // become ".pst".
    for (const Fall& f : std::vector<Fall> {
             { "Konto", "pst", "Konto.pst" },
             { "Konto.alt", "pst", "Konto.alt" },
             { "Konto", "", "Konto" },
             { ".profil", "pst", ".profil.pst" },
             { "", "pst", "" },
         }) {
        DateiSpeichernOptionen o;
        o.Vorschlag = f.vorschlag;
        o.Standardendung = f.endung;
        DBusSchreiber w;
        Portalplan::OptionenSpeichern(w, "zerant1", o.Geprueft());
        const auto e = Eintraege(w);
        // An empty expected name means that the key itself must be absent, not present with an
        // empty text.
        if (f.erwartet.empty())
            EXPECT_FALSE(e.contains("current_name")) << f.vorschlag;
        else
            EXPECT_EQ(e.at("current_name"), "s:" + f.erwartet) << f.vorschlag;
        EXPECT_FALSE(e.contains("multiple"));
    }
}

TEST(Portalplan, filter_pairs_leave_out_the_any_mime_type)
{
    auto typ = std::make_shared<const Dateityp>("Zerant-Datendatei", std::vector<std::string> { "*.pst", "*.*" },
        std::vector<std::string> { "application/x-zerant-datendatei", "*/*" });
    DBusSchreiber w;
    // Writes one filter: its name, then an array of pairs of kind and text, where kind 0 is a glob
    // and kind 1 a MIME type. The loop below aligns to 8 before each pair, because D-Bus
    // structures start there.
    Portalplan::EinFilter(w, *typ);
    DBusLeser r(w.Daten());
    EXPECT_EQ(r.String(), "Zerant-Datendatei");
    std::vector<std::pair<std::uint32_t, std::string>> paare;
    const std::size_t ende = r.Feld(8);
    while (r.Position() < ende) {
        r.Richte(8);
        const std::uint32_t art = r.UInt32();
        paare.emplace_back(art, r.String());
    }
    const std::vector<std::pair<std::uint32_t, std::string>> erwartet {
        { 0, "*.[pP][sS][tT]" }, { 0, "*" }, { 1, "application/x-zerant-datendatei" }
    };
    EXPECT_EQ(paare, erwartet);

    DateiOeffnenOptionen o;
    o.Dateitypen = std::make_shared<const std::vector<std::shared_ptr<const Dateityp>>>(
        std::vector<std::shared_ptr<const Dateityp>> { typ, Dateityp::AlleDateien() });
    DBusSchreiber optionen;
    Portalplan::OptionenOeffnen(optionen, "zerant1", o.Geprueft());
    const auto e = Eintraege(optionen);
    // Eintraege gives just the signature for nested values, so this checks that the keys are
    // present with the right type. The content of a filter is checked above.
    EXPECT_EQ(e.at("filters"), "a(sa(us))");
    EXPECT_EQ(e.at("current_filter"), "(sa(us))");
}

TEST(Portalplan, response_gives_code_and_uris_and_skips_other_entries)
{
    DBusSchreiber rumpf;
    rumpf.UInt32(0);
    // BeginneFeld returns a mark that BeendeFeld needs to close the same array. Inner arrays are
    // closed before the outer one.
    const auto feld = rumpf.BeginneFeld(8);
    rumpf.Richte(8);
    rumpf.String("choices");
    rumpf.Signatur("a(ss)");
    // An empty array placed before "uris": its elements would start on 8-byte boundaries, so the
    // reader has to handle the alignment even with no element there, or it would miss the entries
    // that follow.
    const auto leer = rumpf.BeginneFeld(8);
    rumpf.BeendeFeld(leer);
    rumpf.Richte(8);
    rumpf.String("uris");
    rumpf.Signatur("as");
    const auto uris = rumpf.BeginneFeld(4);
    rumpf.String("file:///tmp/a.pst");
    rumpf.String("file:///tmp/b.pst");
    rumpf.BeendeFeld(uris);
    rumpf.Richte(8);
    rumpf.String("writable");
    rumpf.VarianteBool(true);
    rumpf.BeendeFeld(feld);

    std::vector<std::uint8_t> ablage;
    const auto antwort = Portalplan::Antwort(Antwortsignal(rumpf, "ua{sv}", ablage));
    EXPECT_EQ(antwort.Code, 0U);
    EXPECT_EQ(antwort.Uris, (std::vector<std::string> { "file:///tmp/a.pst", "file:///tmp/b.pst" }));

    // Another signature counts as a failed dialog.
    DBusSchreiber nurCode;
    nurCode.UInt32(0);
    // The body carries code 0, yet the result is 2: without the expected signature, a success code
    // is not believed.
    EXPECT_EQ(Portalplan::Antwort(Antwortsignal(nurCode, "u", ablage)).Code, 2U);

    // An array length that runs past the body, and a value that is no single type.
    DBusSchreiber kaputt;
    kaputt.UInt32(0);
    // Stands where the array length is expected and announces 4096 bytes, although the body ends
    // right here.
    kaputt.UInt32(4096);
    EXPECT_THROW(Portalplan::Antwort(Antwortsignal(kaputt, "ua{sv}", ablage)), DBusFormatException);
    DBusSchreiber zweiTypen;
    zweiTypen.UInt32(0);
    const auto f2 = zweiTypen.BeginneFeld(8);
    zweiTypen.Richte(8);
    zweiTypen.String("x");
    // A variant has to hold exactly one complete type; "uu" names two, so the answer is rejected
    // even though both numbers are there.
    zweiTypen.Signatur("uu");
    zweiTypen.UInt32(1);
    zweiTypen.UInt32(2);
    zweiTypen.BeendeFeld(f2);
    EXPECT_THROW(Portalplan::Antwort(Antwortsignal(zweiTypen, "ua{sv}", ablage)), DBusFormatException);
}

TEST(Portalplan, only_local_file_uris_become_paths)
{
    // Percent escapes are decoded, so %C3%A4 becomes the two UTF-8 bytes of "ä". Scheme and host
    // are compared without regard to case, and an empty host counts as local like localhost.
    // Another host, another scheme, a relative or empty path, and an escaped line break or zero
    // byte make an entry drop out without an error. The paths that remain keep the order of the
    // input.
    const std::vector<std::string> uris {
        "file:///home/anna/K%C3%A4se.pst",
        "file://LOCALHOST/tmp/gross.pst",
        "file://localhost/tmp/klein.pst",
        "file://andererrechner/tmp/fremd.pst",
        "https://example.org/a.pst",
        "file:relativ.pst",
        "file:///tmp/zeile%0Aumbruch.pst",
        "file:///tmp/null%00.pst",
        "file://",
        "FILE:///tmp/schema.pst",
        "",
    };
    const std::vector<std::string> erwartet { "/home/anna/K\xC3\xA4se.pst", "/tmp/gross.pst", "/tmp/klein.pst",
        "/tmp/schema.pst" };
    EXPECT_EQ(Portalplan::Pfade(uris), erwartet);
}

TEST(Linuxdatei, name_is_the_last_component)
{
    EXPECT_EQ(Linuxdatei("/home/anna/Konto.pst").Name(), "Konto.pst");
    EXPECT_EQ(Linuxdatei("/home/anna/Konto.pst").ToString(), "Konto.pst");
    EXPECT_EQ(Linuxdatei("/home/anna/Konto.pst").Pfad(), "/home/anna/Konto.pst");
    EXPECT_EQ(Linuxdatei("Konto.pst").Name(), "Konto.pst");
    // Nothing follows the last slash, so the name is empty. A path without a slash, as in the line
    // before, is its own name.
    EXPECT_EQ(Linuxdatei("/").Name(), "");
}

}
}
