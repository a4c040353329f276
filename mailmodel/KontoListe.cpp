/*
 * Reads and writes the account list as JSON. Lade fetches the bytes and passes them to Lies, which
 * parses them and builds the entries through small type-checking readers. Any mismatch ends in
 * Falsch, whose FormatException Lade turns into an empty list and a copy of the damaged text. The
 * way back runs from Speichere through Text to Schreiber, which derives commas and indentation
 * from the order of its calls. Speichere needs the path that Lade sets; Lies leaves it empty.
 */
#include "mailmodel/KontoListe.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "base/Hex.h"

#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace Zerant::Mail::Modell {

namespace {

using Json = nlohmann::json;
using Global::Mail::Verbindungssicherheit;

// A valid file nests four levels; a deeper one is not ours and must not cost
// the parser unbounded memory.
constexpr int kHoechsteTiefe = 16;

// Since this never returns, the readers can go on after a failed check without an else branch.
[[noreturn]] void Falsch(const std::string& was)
{
    throw FormatException("Die Kontenliste ist beschädigt: " + was);
}

// "konten.json" layout: {"Konten": [account...]}; account members Adresse,
// Name, Benutzer, Imap, Smtp, Pst (strings and server objects), and
// ServerLegtGesendetesAb (bool); server members Host, Port, Sicherheit ("Tls",
// "StartTls" or 0, 1) and Fingerabdruck. A missing or null member gives its
// default; other members are ignored.
const Json* Mitglied(const Json& objekt, const char* name)
{
    // Absent and null both give a null pointer, so callers test once. The result points into the
    // document and is valid only while that exists unchanged.
    const auto it = objekt.find(name);
    return it == objekt.end() || it->is_null() ? nullptr : &*it;
}

// An absent member gives an empty string, while one of another type, such as a number, rejects the
// whole document.
std::string Text(const Json& objekt, const char* name)
{
    const Json* wert = Mitglied(objekt, name);
    if (!wert)
        return {};
    if (!wert->is_string())
        Falsch(std::string("„") + name + "“ ist keine Zeichenkette.");
    return wert->get<std::string>();
}

ServerAngabe Server(const Json& objekt, const char* name)
{
    ServerAngabe server;
    const Json* wert = Mitglied(objekt, name);
    if (!wert)
        return server;
    if (!wert->is_object())
        Falsch(std::string("„") + name + "“ ist kein Objekt.");
    server.Host = Text(*wert, "Host");
    if (const Json* port = Mitglied(*wert, "Port")) {
        if (!port->is_number_integer())
            Falsch("„Port“ ist keine ganze Zahl.");
        // The range is checked before the conversion because get<std::int32_t>() narrows silently:
        // 4294967761 would come out as 465. The parser keeps non-negative integers as unsigned, so
        // each signedness is compared in its own type.
        const bool passt = port->is_number_unsigned()
            ? port->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
            : port->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min()
                && port->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!passt)
            Falsch("„Port“ liegt außerhalb des Zahlenbereichs.");
        server.Port = port->get<std::int32_t>();
    }
    if (const Json* art = Mitglied(*wert, "Sicherheit")) {
        // Comparing a JSON value with one of another type yields false and does not throw, so the
        // textual and numeric forms can be tested in one chain. The text is case-sensitive: "tls"
        // is rejected.
        if (*art == "Tls" || *art == 0)
            server.Sicherheit = Verbindungssicherheit::Tls;
        else if (*art == "StartTls" || *art == 1)
            server.Sicherheit = Verbindungssicherheit::StartTls;
        else
            Falsch("„Sicherheit“ ist weder „Tls“ noch „StartTls“.");
    }
    // The member is tested first because Text returns an empty string for an absent one, and the
    // digest must then stay unset.
    if (Mitglied(*wert, "Fingerabdruck"))
        server.Fingerabdruck = Text(*wert, "Fingerabdruck");
    return server;
}

KontoEinstellung Konto(const Json& objekt)
{
    if (!objekt.is_object())
        Falsch("Ein Konto ist kein Objekt.");
    KontoEinstellung e;
    e.Adresse = Text(objekt, "Adresse");
    e.Name = Text(objekt, "Name");
    e.Benutzer = Text(objekt, "Benutzer");
    e.Imap = Server(objekt, "Imap");
    e.Smtp = Server(objekt, "Smtp");
    e.Pst = Text(objekt, "Pst");
    // An absent or null member leaves the option unset, which GesendetesVomServer treats
    // differently from false.
    if (const Json* selbst = Mitglied(objekt, "ServerLegtGesendetesAb")) {
        if (!selbst->is_boolean())
            Falsch("„ServerLegtGesendetesAb“ ist kein Wahrheitswert.");
        e.ServerLegtGesendetesAb = selbst->get<bool>();
    }
    return e;
}

// Safe inside HTML: everything outside printable ASCII and < > & ' + as
// \u escapes with upper-case digits; bytes that are not UTF-8 become U+FFFD.
void Zeichenkette(std::string& out, std::string_view text)
{
    auto escape = [&](char32_t einheit) {
        out += "\\u";
        for (int stelle = 12; stelle >= 0; stelle -= 4)
            out += kHexGross[(einheit >> stelle) & 0xF];
    };
    out += '"';
    // The loop has no step of its own; LiesCodepunkt moves i past the bytes it has read.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '\'' && c != '+') {
            out += static_cast<char>(c);
        } else if (c > 0xFFFF) {
            // JSON escapes hold 16 bits, so a larger code point is split into a surrogate pair.
            // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its lower ten bits
            // DE00.
            escape(0xD800 + ((c - 0x10000) >> 10));
            escape(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            escape(c);
        }
    }
    out += '"';
}

// The indented form: two blanks per level, ": " after a name, no final line feed.
class Schreiber {
public:
    // Name runs before the depth grows, so the bracket is placed as a member of the enclosing
    // level. Each call needs a matching Ende with the closing bracket.
    void Beginne(const char* name, char klammer)
    {
        Name(name);
        m_out += klammer;
        ++m_tiefe;
        m_erstes = true;
    }
    void Ende(char klammer)
    {
        // The depth drops first so that the closing bracket lines up with the line that opened it.
        // If nothing was written since Beginne, both brackets stay together, as in "Konten": []
        // for an empty list.
        --m_tiefe;
        if (!m_erstes) {
            m_out += '\n';
            Einzug();
        }
        m_out += klammer;
        // The closed container is itself an element of its parent, so the next sibling needs a
        // comma.
        m_erstes = false;
    }
    void Text(const char* name, std::string_view wert)
    {
        Name(name);
        Zeichenkette(m_out, wert);
    }
    // Writes the value without quotes or escapes, so the caller must pass finished JSON such as a
    // number, true or false.
    void Roh(const char* name, std::string_view wert)
    {
        Name(name);
        m_out += wert;
    }
    // Moves the text out, so it must be the last call on the writer.
    std::string Ergebnis() { return std::move(m_out); }

private:
    // Separates an element from the one before it and writes its name, if any. Array elements and
    // the root pass null. At depth 0 there is neither comma nor line feed, so the document starts
    // with its bracket.
    void Name(const char* name)
    {
        if (m_tiefe > 0) {
            if (!m_erstes)
                m_out += ',';
            m_out += '\n';
            Einzug();
        }
        m_erstes = false;
        if (name) {
            Zeichenkette(m_out, name);
            m_out += ": ";
        }
    }
    void Einzug() { m_out.append(static_cast<std::size_t>(2 * m_tiefe), ' '); }

    std::string m_out;
    int m_tiefe = 0;
    bool m_erstes = true;
};

void SchreibeServer(Schreiber& w, const char* name, const ServerAngabe& s)
{
    w.Beginne(name, '{');
    w.Text("Host", s.Host);
    w.Roh("Port", std::to_string(s.Port));
    w.Text("Sicherheit", s.Sicherheit == Verbindungssicherheit::Tls ? "Tls" : "StartTls");
    if (s.Fingerabdruck)
        w.Text("Fingerabdruck", *s.Fingerabdruck);
    w.Ende('}');
}

}

std::filesystem::path KontoListe::StandardOrdner()
{
    std::filesystem::path daten;
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one falls back to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        daten = xdg;
    else if (const char* heim = std::getenv("HOME"); heim && *heim)
        daten = std::filesystem::path(heim) / ".local" / "share";
    else
        throw InvalidOperationException("Der Ordner für Anwendungsdaten ist unbekannt (HOME ist nicht gesetzt).");
    return daten / "Zerant" / "Mail";
}

KontoListe KontoListe::Lies(std::string_view text)
{
    Json dokument;
    try {
        // The callback runs during parsing, so excessive nesting stops it early. Its
        // FormatException is no Json::exception and passes the handler below without being wrapped
        // a second time.
        dokument = Json::parse(text, [](int tiefe, Json::parse_event_t, Json&) {
            if (tiefe > kHoechsteTiefe)
                Falsch("Das Dokument ist zu tief verschachtelt.");
            return true;
        });
    } catch (const Json::exception& e) {
        Falsch(e.what());
    }
    KontoListe liste;
    if (dokument.is_null())
        return liste;
    if (!dokument.is_object())
        Falsch("Das Dokument ist kein Objekt.");
    if (const Json* konten = Mitglied(dokument, "Konten")) {
        if (!konten->is_array())
            Falsch("„Konten“ ist keine Liste.");
        for (const Json& konto : *konten)
            liste.Konten.push_back(Konto(konto));
    }
    return liste;
}

KontoListe KontoListe::Lade(const std::filesystem::path& ordner)
{
    const std::filesystem::path pfad = ordner / "konten.json";
    KontoListe liste;
    std::optional<std::string> text;
    // A missing file or settings folder (the first start) is an empty list.
    try {
        // Only a missing file or folder is caught. If other read errors also gave an empty list, a
        // later Speichere could replace a list that merely could not be read.
        text = LiesDatei(pfad);
    } catch (const FileNotFoundException&) {
    } catch (const DirectoryNotFoundException&) {
    }
    if (text) {
        try {
            liste = Lies(*text);
        } catch (const FormatException&) {
            std::filesystem::path defekt = pfad;
            defekt += ".defekt";
            // The copy is made now because the original stays in place and the next Speichere
            // would replace it. If the copy cannot be written, that exception leaves Lade.
            ErsetzeAtomar(defekt, *text);
            liste.Defekt = defekt;
        }
    }
    // Set after parsing because assigning the result of Lies replaces the whole object, including
    // its path.
    liste.Pfad = pfad;
    return liste;
}

std::string KontoListe::Text() const
{
    Schreiber w;
    w.Beginne(nullptr, '{');
    w.Beginne("Konten", '[');
    for (const KontoEinstellung& e : Konten) {
        w.Beginne(nullptr, '{');
        w.Text("Adresse", e.Adresse);
        w.Text("Name", e.Name);
        w.Text("Benutzer", e.Benutzer);
        SchreibeServer(w, "Imap", e.Imap);
        SchreibeServer(w, "Smtp", e.Smtp);
        w.Text("Pst", e.Pst);
        // This key and the sender below are derived values; Lies ignores them and they are
        // computed afresh from the other fields.
        w.Text("KennwortSchluessel", e.KennwortSchluessel());
        const auto absender = e.Absender();
        w.Beginne("Absender", '{');
        w.Text("Name", absender.Name);
        w.Text("Mail", absender.Mail);
        w.Ende('}');
        // Left out when unset, so that loading the file again gives an unset option and not false.
        if (e.ServerLegtGesendetesAb)
            w.Roh("ServerLegtGesendetesAb", *e.ServerLegtGesendetesAb ? "true" : "false");
        w.Ende('}');
    }
    w.Ende(']');
    w.Ende('}');
    return w.Ergebnis();
}

void KontoListe::Speichere() const
{
    // True of a list that came from Lies or was newly made and has not been given a path.
    if (Pfad.empty())
        throw InvalidOperationException("Die Kontenliste hat keinen Pfad.");
    std::error_code fehler;
    std::filesystem::create_directories(Pfad.parent_path(), fehler);
    if (fehler)
        WirfDateifehler(fehler.value(), Pfad.parent_path(), "Anlegen");
    ErsetzeAtomar(Pfad, Text());
}

}
