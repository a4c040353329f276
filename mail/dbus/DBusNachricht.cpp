/*
 * Translates between whole D-Bus messages and DBusNachricht objects. Lese first works out the
 * total size from the fixed 16 bytes and waits until that much is present; then it reads the
 * header fields through a DBusLeser limited to the header, checks signature and mandatory fields,
 * and attaches the body as copy or loan. Schreibe produces the same layout through a
 * DBusSchreiber, taking the body from its argument rather than from the message. The body's values
 * are not decoded here.
 */
#include "mail/dbus/DBusNachricht.h"

#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusSignatur.h"

#include <string_view>

namespace Zerant::Global::DBus {

namespace {

// Twelve fixed bytes plus the length word of the field array at offset 12, which is the least
// needed to compute the message size.
constexpr std::size_t kKopfgroesse = 16;

std::uint32_t LiesLe32(std::span<const std::uint8_t> b, std::size_t at) noexcept
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
        | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Rounds up to a multiple of 8: 13 becomes 20 / 8 * 8 = 16, and 16 stays 16.
constexpr std::size_t AufAcht(std::size_t n) noexcept { return (n + 7) / 8 * 8; }

// The one-letter signature each known header field must have, by code.
constexpr char kFeldsignatur[10] = {0, 'o', 's', 's', 's', 'u', 's', 's', 'g', 'u'};

}

// Header (all little-endian): "l", type, flags, version 1, body length,
// serial, then an 8-aligned array of (code byte, variant) structs from offset
// 12, zero padding to 8, the body.
bool DBusNachricht::Lese(std::span<const std::uint8_t> bytes, std::size_t maximum, DBusRumpf rumpfArt,
    DBusNachricht& nachricht, std::size_t& verbraucht)
{
    // Set before any exit, so the caller sees 0 both when bytes are missing and when an exception
    // leaves the method.
    verbraucht = 0;
    if (bytes.size() < kKopfgroesse)
        return false;
    if (bytes[0] != 'l')
        throw DBusFormatException("Nur Little Endian wird gelesen.");
    if (bytes[3] != 1)
        throw DBusFormatException("Unbekannte Protokollversion.");
    const std::size_t feldlaenge = LiesLe32(bytes, 12);
    if (feldlaenge > kHoechsteKopffeldlaenge)
        throw DBusFormatException("Kopffelder zu gross.");
    // The field length excludes the padding before the body, so it is rounded up here: 109 bytes
    // of fields give 16 + 112 = 128.
    const std::size_t kopflaenge = kKopfgroesse + AufAcht(feldlaenge);
    // Both terms are below 2^33, so the sum cannot overflow.
    const std::uint64_t gesamt = static_cast<std::uint64_t>(kopflaenge) + LiesLe32(bytes, 4);
    // Checked before the completeness test, so an oversized message fails once its first 16 bytes
    // are there instead of making the caller collect it.
    if (gesamt > maximum)
        throw DBusFormatException("Nachricht grösser als " + std::to_string(maximum) + " Bytes.");
    if (bytes.size() < gesamt)
        return false;

    // Built in a local object, so nachricht keeps its old content if a later check throws.
    DBusNachricht m;
    m.Art = bytes[1];
    m.Flags = bytes[2];
    if (m.Art == 0)
        throw DBusFormatException("Ungültige Nachrichtenart 0.");
    m.Nummer = LiesLe32(bytes, 8);
    if (m.Nummer == 0)
        throw DBusFormatException("Nachrichtennummer 0.");

    // The reader sees the header alone, so no field can reach into the body. Starting from byte 0
    // and moving to 12 keeps the alignment relative to the message.
    DBusLeser leser(bytes.first(kopflaenge));
    leser.SetPosition(12);
    const std::size_t ende = leser.Feld(8);
    m.LiesKopffelder(leser, ende);
    // A last field that ran into the padding would pass the loop in LiesKopffelder, so the exact
    // end is compared here.
    if (leser.Position() != ende)
        throw DBusFormatException("Kopffelder passen nicht zur Länge.");
    // Moves nothing that is needed later; it is called because Richte rejects padding bytes other
    // than 0.
    leser.Richte(8);

    DBusSignatur::ValidiereAlle(m.Signatur);
    const bool fehlt = [&m] {
        switch (m.Art) {
        case kMethodenaufruf:
            return !m.Pfad || !m.Mitglied;
        case kMethodenantwort:
            return m.AntwortAuf == 0;
        case kFehler:
            return m.AntwortAuf == 0 || !m.Fehlername;
        case kSignal:
            return !m.Pfad || !m.Schnittstelle || !m.Mitglied;
        default:
            // A type of a later protocol: the receiver drops it.
            return false;
        }
    }();
    if (fehlt)
        throw DBusFormatException("Pflichtfeld im Kopf fehlt.");

    const auto rumpf = bytes.subspan(kopflaenge, static_cast<std::size_t>(gesamt) - kopflaenge);
    // An empty body leaves the defaults, so RumpfGeliehen is false then even when a loan was asked
    // for.
    if (!rumpf.empty()) {
        if (rumpfArt == DBusRumpf::Leihen) {
            m.m_rumpf = rumpf;
            m.m_rumpfGeliehen = true;
        } else {
            auto kopie = std::make_shared<const std::vector<std::uint8_t>>(rumpf.begin(), rumpf.end());
            // The span points into the heap vector that m_rumpfKopie keeps alive, so it stays
            // valid when the message is moved or copied.
            m.m_rumpf = *kopie;
            m.m_rumpfKopie = std::move(kopie);
        }
    }
    nachricht = std::move(m);
    verbraucht = static_cast<std::size_t>(gesamt);
    return true;
}

// Fields may come in any order, and a repeated code overwrites the earlier value. The caller must
// have aligned the reader to the first field.
void DBusNachricht::LiesKopffelder(DBusLeser& leser, std::size_t ende)
{
    std::size_t anzahl = 0;
    while (leser.Position() < ende) {
        if (++anzahl > kHoechsteKopffelder)
            throw DBusFormatException("Zu viele Kopffelder.");
        // Padding is consumed before a field, not after it, so the cursor stands exactly at ende
        // after the last one.
        leser.Richte(8);
        const std::uint8_t code = leser.Byte();
        const auto signatur = leser.SignaturRoh();
        // Unknown codes are skipped by their own signature. This also keeps the index into
        // kFeldsignatur within 1 to 9.
        if (code == 0 || code > 9) {
            leser.UeberspringeRoh(signatur, 1);
            continue;
        }
        const char erwartet = kFeldsignatur[code];
        if (signatur.size() != 1 || signatur[0] != static_cast<std::uint8_t>(erwartet))
            throw DBusFormatException(std::string("Kopffeld mit falscher Signatur (erwartet „") + erwartet + "“).");
        switch (code) {
        case 1: Pfad = leser.String(); break;
        case 2: Schnittstelle = leser.String(); break;
        case 3: Mitglied = leser.String(); break;
        case 4: Fehlername = leser.String(); break;
        case 5: AntwortAuf = leser.UInt32(); break;
        case 6: Ziel = leser.String(); break;
        case 7: Absender = leser.String(); break;
        case 8: Signatur = leser.Signatur(); break;
        default: Deskriptoren = leser.UInt32(); break;
        }
    }
}

// Nummer must be set beforehand, as Lese rejects 0. The body must not lie in the writer's own
// buffer, which is overwritten from the start.
void DBusNachricht::Schreibe(DBusSchreiber& schreiber, std::span<const std::uint8_t> rumpf) const
{
    schreiber.SetLaenge(0);
    schreiber.Byte('l');
    schreiber.Byte(Art);
    schreiber.Byte(Flags);
    schreiber.Byte(1);
    schreiber.UInt32(static_cast<std::uint32_t>(rumpf.size()));
    schreiber.UInt32(Nummer);
    // The length word falls on offset 12 and the first field on 16, so no padding arises between
    // them.
    const auto feld = schreiber.BeginneFeld(8);
    // Each field is an 8-aligned struct of code and variant, the variant being a signature
    // followed by its value. An absent optional is left out, but a present empty string is
    // written.
    const auto text = [&schreiber](std::uint8_t code, std::string_view signatur, const std::optional<std::string>& wert) {
        if (!wert)
            return;
        schreiber.Richte(8);
        schreiber.Byte(code);
        schreiber.Signatur(signatur);
        schreiber.String(*wert);
    };
    const auto zahl = [&schreiber](std::uint8_t code, std::uint32_t wert) {
        // Zero stands for an absent field, matching the defaults that Lese leaves in AntwortAuf
        // and Deskriptoren.
        if (wert == 0)
            return;
        schreiber.Richte(8);
        schreiber.Byte(code);
        schreiber.Signatur("u");
        schreiber.UInt32(wert);
    };
    text(1, "o", Pfad);
    text(2, "s", Schnittstelle);
    text(3, "s", Mitglied);
    text(4, "s", Fehlername);
    zahl(5, AntwortAuf);
    text(6, "s", Ziel);
    text(7, "s", Absender);
    if (!Signatur.empty()) {
        schreiber.Richte(8);
        schreiber.Byte(8);
        schreiber.Signatur("g");
        schreiber.Signatur(Signatur);
    }
    zahl(9, Deskriptoren);
    // The array must be closed before the padding to the body, which its length does not include.
    schreiber.BeendeFeld(feld);
    schreiber.Richte(8);
    schreiber.Bytes(rumpf);
}

}
