/*
 * Reads the names and class values of one face straight from a font file's bytes. Lies settles
 * where the table directory starts, asking Finde when the file is a collection, has the headers
 * parsed there and hands the font to Von, which fills in defaults for absent or odd values. Finde
 * checks the directory and each table range before it forms a span. Those spans borrow the
 * caller's bytes, which must outlive the Sammlungsschrift.
 */
#include "ui/text/faces/Schriftkopf.h"

#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

namespace Zerant::UI::Text {

using Global::Fonts::FontReader;
using Global::Fonts::Werfen;

Sammlungsschrift Sammlungsschrift::Finde(std::span<const std::uint8_t> daten, std::int32_t index)
{
    if (index < 0 || index >= Schrift::AnzahlInSammlung(daten))
        throw InvalidDataException("Die Sammlung enthält keine Schrift Nummer " + std::to_string(index) + ".");
    Sammlungsschrift schrift;
    const FontReader<Werfen> bytes(daten);
    // Face offsets are 32-bit values after a 12-byte collection header, so face 2 has its offset
    // at byte 20.
    const std::size_t kopf = bytes.U32(12 + 4 * std::size_t(index));
    // The subtraction runs only once kopf is known to lie within the file; otherwise the unsigned
    // difference would wrap.
    if (kopf > daten.size() || daten.size() - kopf < 12)
        throw InvalidDataException("Das Tabellenverzeichnis liegt ausserhalb der Datei.");
    schrift.Verzeichnis = kopf;
    schrift.Version = bytes.U32(kopf);
    const std::size_t anzahl = bytes.U16(kopf + 4);
    // Ten tables need 160 bytes after the 12-byte directory head. The loop below indexes daten
    // directly for the tags and relies on this.
    if (daten.size() - kopf - 12 < 16 * anzahl)
        throw InvalidDataException("Das Tabellenverzeichnis ist abgeschnitten.");
    schrift.Tabellen.reserve(anzahl);
    std::size_t summe = 0;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t eintrag = kopf + 12 + 16 * i;
        std::string tag(4, ' ');
        for (std::size_t k = 0; k < 4; ++k)
            tag[k] = static_cast<char>(daten[eintrag + k]);
        const std::size_t offset = bytes.U32(eintrag + 8);
        const std::size_t laenge = bytes.U32(eintrag + 12);
        if (offset > daten.size() || laenge > daten.size() - offset)
            throw InvalidDataException("Eine Tabelle liegt ausserhalb der Datei.");
        // Records that share bytes count each time, so the limit applies to the sum of the table
        // lengths, not to the size of the file.
        summe += laenge;
        if (summe > Schrift::kGroessteSammlungsschrift)
            throw InvalidDataException("Die Schrift in der Sammlung ist zu gross.");
        schrift.Tabellen.push_back(Global::Fonts::SfntTable{std::move(tag), daten.subspan(offset, laenge)});
    }
    return schrift;
}

Schriftkopf Schriftkopf::Lies(std::span<const std::uint8_t> daten, std::int32_t index)
{
    std::size_t verzeichnis = 0;
    if (Schrift::IstSammlung(daten))
        verzeichnis = Sammlungsschrift::Finde(daten, index).Verzeichnis;
    else if (index != 0)
        throw InvalidDataException("Die Datei ist keine Sammlung; Schrift Nummer " + std::to_string(index)
                                   + " gibt es nicht.");
    return Von(*Global::Fonts::TrueTypeFont::ParseHeaders(daten, verzeichnis));
}

Schriftkopf Schriftkopf::Von(const Global::Fonts::TrueTypeFont& font)
{
    Schriftkopf kopf;
    kopf.Familie = font.FamilyName().value_or(std::string());
    kopf.Unterfamilie = font.SubfamilyName().value_or(std::string());
    const auto os2 = Schrift::Tabelle(font, "OS/2");
    const FontReader<Werfen> os2Bytes(os2);
    // A weight from 1 to 9 is taken as hundreds, so 7 becomes 700; 0 and values above 1000 become
    // 400.
    std::int32_t gewicht = os2.size() >= 6 ? os2Bytes.U16(4) : 400;
    if (gewicht == 0 || gewicht > 1000)
        gewicht = 400;
    else if (gewicht < 10)
        gewicht *= 100;
    kopf.Gewicht = gewicht;
    const std::int32_t breite = os2.size() >= 8 ? os2Bytes.U16(6) : 5;
    kopf.Breite = breite >= 1 && breite <= 9 ? breite : 5;
    if (os2.size() >= 64) {
        // Bit 0 marks italic and bit 9 oblique; either counts as Kursiv. A table too short for
        // this field falls back to the italic bit in head.
        kopf.Kursiv = (os2Bytes.U16(62) & 0x0201) != 0;
    } else {
        const auto head = Schrift::Tabelle(font, "head");
        kopf.Kursiv = head.size() > 45 && (FontReader<Werfen>(head).U16(44) & 0x0002) != 0;
    }
    return kopf;
}

}
