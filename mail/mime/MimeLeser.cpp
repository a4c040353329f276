/*
 * Parses the bytes of a mail into a tree of MimeTeil. Each call of Teil separates header and body,
 * reads the fields and then either descends into the pieces of a multipart or an embedded message,
 * or decodes the body as a leaf. One counter is passed by reference through the whole recursion,
 * while the depth grows per level; together they bound the tree. Pieces are views into the
 * caller's bytes, which must stay alive during the call, and broken input yields a simpler tree
 * instead of an error.
 */
#include "mail/mime/MimeLeser.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/MimeHilfen.h"

#include <cstring>

namespace Zerant::Global::Mail {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Two views into the input; the blank line between them belongs to neither.
struct Aufteilung {
    Bytes kopf;
    Bytes rumpf;
};

// Returns the end instead of null when there is no LF, so callers can use the result directly as
// the end of the line.
const std::uint8_t* FindeLf(const std::uint8_t* von, const std::uint8_t* bis) noexcept
{
    if (von >= bis)
        return bis;
    const void* p = std::memchr(von, '\n', static_cast<std::size_t>(bis - von));
    return p ? static_cast<const std::uint8_t*>(p) : bis;
}

// The header ends at the first empty line (LF LF or LF CR LF); bytes that
// begin with a line break have an empty header.
Aufteilung KopfEnde(Bytes bytes)
{
    const std::size_t n = bytes.size();
    if (n >= 1 && bytes[0] == '\n')
        return {bytes.first(0), bytes.subspan(1)};
    if (n >= 2 && bytes[0] == '\r' && bytes[1] == '\n')
        return {bytes.first(0), bytes.subspan(2)};
    const std::uint8_t* anfang = bytes.data();
    const std::uint8_t* ende = anfang + n;
    for (const std::uint8_t* lf = FindeLf(anfang, ende); lf < ende; lf = FindeLf(lf + 1, ende)) {
        // The header keeps the LF of its last line. In "A: b", CR LF, CR LF, "text" the LF is at
        // 5, so the header has 6 bytes and the body begins at 8.
        const auto i = static_cast<std::size_t>(lf - anfang);
        if (i + 1 < n && bytes[i + 1] == '\n')
            return {bytes.first(i + 1), bytes.subspan(i + 2)};
        if (i + 2 < n && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
            return {bytes.first(i + 1), bytes.subspan(i + 3)};
    }
    // Without an empty line everything is header and the body is empty.
    return {bytes, bytes.subspan(n)};
}

std::string_view OhneFuehrendenLeerraum(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        if (!IstLeerraum(LiesCodepunkt(text, j)))
            break;
        // i moves on only after a blank character was read, so it stops at the start of the first
        // other character and not inside it.
        i = j;
    }
    return text.substr(i);
}

// Reads the fields in order and keeps duplicates. Lines that are no field are skipped, so one bad
// line does not cost the others.
Feldliste Kopfzeilen(std::string_view text)
{
    Feldliste felder;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos)
            lf = text.size();
        std::string_view zeile = text.substr(pos, lf - pos);
        const bool mitLf = lf < text.size();
        pos = lf + 1;
        // A CR is removed only as part of CR LF; one at the very end of the text without LF
        // remains.
        if (mitLf && !zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        if (zeile.empty())
            continue;
        // A folded line is appended with its leading blank, which separates the words on both
        // sides of the fold. Before the first field there is nothing to continue.
        if (zeile[0] == ' ' || zeile[0] == '\t') {
            if (!felder.empty())
                felder.back().second += zeile;
            continue;
        }
        const auto doppelpunkt = zeile.find(':');
        if (doppelpunkt == std::string_view::npos || doppelpunkt == 0)
            continue;
        // Blanks before the colon are the obsolete syntax of RFC 5322 and still
        // name the field; blanks inside a name make the line no field.
        std::string_view name = zeile.substr(0, doppelpunkt);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos)
            continue;
        felder.emplace_back(std::string(name), std::string(OhneFuehrendenLeerraum(zeile.substr(doppelpunkt + 1))));
    }
    return felder;
}

std::vector<std::uint8_t> Dekodiere(const Feldliste& felder, Bytes rumpf)
{
    const std::string art = AsciiKlein(Trimme(MimeTeil::Kopfwert(felder, "Content-Transfer-Encoding").value_or("")));
    if (art == "base64")
        return Kodierung::Base64(rumpf);
    if (art == "quoted-printable")
        return Kodierung::QuotedPrintable(rumpf, Kodierung::Unterstrich::Bleibt);
    // A missing or unknown encoding, like "7bit" and "8bit", means the bytes are taken as they
    // are.
    return {rumpf.begin(), rumpf.end()};
}

// Removes at most one line break; further empty lines at the end belong to the content.
Bytes OhneUmbruch(Bytes stueck) noexcept
{
    if (!stueck.empty() && stueck.back() == '\n')
        stueck = stueck.first(stueck.size() - 1);
    if (!stueck.empty() && stueck.back() == '\r')
        stueck = stueck.first(stueck.size() - 1);
    return stueck;
}

// Splits a multipart body at its delimiter lines; preamble and epilogue are
// dropped, and the line break before a delimiter belongs to the delimiter.
std::vector<Bytes> Stuecke(Bytes rumpf, const std::vector<std::uint8_t>& trenner)
{
    std::vector<Bytes> stuecke;
    const std::uint8_t* anfang = rumpf.data();
    const std::uint8_t* ende = anfang + rumpf.size();
    const std::uint8_t* offen = nullptr; // start of the open piece
    for (const std::uint8_t* zeile = anfang; zeile < ende;) {
        // Straight to the next line that begins with the delimiter: lines of
        // Base64 and text are passed over in one search, not one by one.
        const void* treffer = memmem(zeile, static_cast<std::size_t>(ende - zeile), trenner.data(), trenner.size());
        if (treffer == nullptr)
            break;
        const auto* kandidat = static_cast<const std::uint8_t*>(treffer);
        // A hit in the middle of a line is content, and the search goes on with the next line. The
        // first comparison keeps the look at the previous byte inside the body.
        if (kandidat != anfang && kandidat[-1] != '\n') {
            zeile = FindeLf(kandidat, ende);
            zeile = zeile < ende ? zeile + 1 : ende;
            continue;
        }
        zeile = kandidat;
        const std::uint8_t* lf = FindeLf(zeile, ende);
        const std::uint8_t* naechste = lf < ende ? lf + 1 : ende;
        const std::uint8_t* rest = zeile + trenner.size();
        bool schliessend = false;
        if (lf - rest > 1 && rest[0] == '-' && rest[1] == '-') {
            rest += 2;
            schliessend = true;
        }
        // Only blanks may follow the delimiter. With the boundary "ab" the line "--abc" is
        // content, so a longer boundary of a nested multipart is not mistaken for this one.
        bool nurLeerraum = true;
        for (const std::uint8_t* p = rest; p < lf && nurLeerraum; ++p)
            nurLeerraum = *p == ' ' || *p == '\t' || *p == '\r';
        if (nurLeerraum) {
            // No piece is open before the first delimiter, which is how the preamble gets dropped.
            if (offen)
                stuecke.push_back(OhneUmbruch(Bytes(offen, zeile)));
            if (schliessend)
                return stuecke;
            offen = naechste;
        }
        zeile = naechste;
    }
    // Without a closing delimiter, as in a truncated mail, the last piece runs to the end of the
    // body.
    if (offen && offen < ende)
        stuecke.push_back(OhneUmbruch(Bytes(offen, ende)));
    return stuecke;
}

}

MimeTeil MimeLeser::Teil(std::span<const std::uint8_t> bytes)
{
    int zaehler = 0;
    return Teil(bytes, 0, zaehler);
}

MimeTeil MimeLeser::Teil(std::span<const std::uint8_t> bytes, int tiefe, int& zaehler)
{
    return Teil(bytes, tiefe, zaehler, "text/plain");
}

MimeTeil MimeLeser::Teil(std::span<const std::uint8_t> bytes, int tiefe, int& zaehler, std::string_view vorgabe)
{
    // The part counts itself before the limits are tested. Once a limit is reached, it becomes a
    // leaf with its decoded body instead of being split further.
    ++zaehler;
    const auto [kopf, rumpf] = KopfEnde(bytes);
    const bool utf8 = Kodierung::IstUtf8(kopf);
    // Latin-1 gives every byte a character, so a header that is not UTF-8 is still readable and
    // can be turned back into its bytes.
    std::string kopftext = utf8 ? std::string(kopf.begin(), kopf.end()) : Kodierung::Latin1(kopf);
    Feldliste felder = Kopfzeilen(kopftext);

    if (tiefe < kTiefeGrenze && zaehler < kTeileGrenze) {
        const auto typ = MimeTeil::Kopfwert(felder, "Content-Type");
        const auto [medientyp, parameter] = MimeTeil::Parameterliste(typ.value_or(std::string(vorgabe)));
        if (medientyp.starts_with("multipart/")) {
            const auto boundary = MimeTeil::Wert(parameter, "boundary");
            if (boundary && !boundary->empty()) {
                // The body holds the boundary in the header's own bytes.
                std::vector<std::uint8_t> trenner = {'-', '-'};
                // In a header read as Latin-1 the byte E9 has become C3 A9 in the boundary;
                // Latin1Bytes restores E9, otherwise the delimiter would not be found.
                if (utf8)
                    trenner.insert(trenner.end(), boundary->begin(), boundary->end());
                else
                    Detail::Latin1Bytes(*boundary, trenner);
                const std::string_view kindVorgabe = medientyp == "multipart/digest" ? "message/rfc822" : "text/plain";
                std::vector<MimeTeil> teile;
                const auto stuecke = Stuecke(rumpf, trenner);
                for (const Bytes stueck : stuecke) {
                    // The counter also includes all nested parts, so a large first piece can use
                    // up the limit and the remaining pieces are left out.
                    if (zaehler >= kTeileGrenze)
                        break;
                    teile.push_back(Teil(stueck, tiefe + 1, zaehler, kindVorgabe));
                }
                // A boundary that never occurs would lose the whole body:
                // it stays as one text part.
                if (stuecke.empty() && !rumpf.empty()) {
                    ++zaehler;
                    teile.emplace_back(Feldliste(), std::string(), Dekodiere(felder, rumpf), std::vector<MimeTeil>());
                }
                return MimeTeil(std::move(felder), std::move(kopftext), {}, std::move(teile));
            }
        } else if (medientyp == "message/rfc822") {
            // An embedded message may itself be transfer-encoded, so it is decoded first. The
            // buffer lives only in this block, while the child copies its header and content.
            const auto inhalt = Dekodiere(felder, rumpf);
            std::vector<MimeTeil> teile;
            teile.push_back(Teil(inhalt, tiefe + 1, zaehler));
            return MimeTeil(std::move(felder), std::move(kopftext), {}, std::move(teile), vorgabe);
        }
    }
    // Ordinary parts end here, as do a multipart without a usable boundary and parts beyond the
    // limits.
    auto daten = Dekodiere(felder, rumpf);
    return MimeTeil(std::move(felder), std::move(kopftext), std::move(daten), {}, vorgabe);
}

}
