/*
 * Turns raw input, text and pixels from a window system into the form the toolkit uses.
 * Composition, key repeat and the keyboard plan keep state between calls, so their order matters:
 * a composition opens with the first preliminary text and ends by commit or cancel, and a repeat
 * is configured, begun and then polled. The text and pixel helpers work from their arguments
 * alone.
 */
#include "ui/hosts/Hosthilfen.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/graphics/raster/PixelFlaeche.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Zerant::UI {

// --- Kompositionsfolge ---

Kompositionsfolge::Kompositionsfolge(Ziel ziel)
    : m_ziel(std::move(ziel))
{
    // Tests the member because the parameter has already been moved from. The other methods rely
    // on this and call the target unchecked.
    if (!m_ziel)
        throw ArgumentNullException("ziel");
}

// The first non-empty text sends a begin and then a change. Once open, an empty text still sends a
// change: "k" followed by "" gives begin, change "k", change "", and the composition stays open.
void Kompositionsfolge::Vorlaeufig(std::u16string_view text, std::int32_t cursor, std::int64_t zeit)
{
    if (!m_aktiv) {
        if (text.empty())
            return;
        // Set before the target is called, so a handler that calls back in does not start a second
        // composition.
        m_aktiv = true;
        m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionBeginn, u"", -1, zeit));
    }
    m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionAenderung, text, cursor, zeit));
}

// An open composition takes the whole text in its end event. Without one, the text goes out as one
// event per code point, and only there do the modifiers matter.
void Kompositionsfolge::Uebernimm(std::u16string_view text, std::int64_t zeit, ModifierKeys modifikatoren)
{
    if (m_aktiv) {
        // Cleared before the end is sent, so a handler calling Breche does not send a second end.
        m_aktiv = false;
        m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionEnde, text, -1, zeit));
        return;
    }
    const std::u16string_view teil = Utf16Praefix(text, kMaxText);
    for (std::size_t i = 0; i < teil.size();) {
        // Advances i itself, by two units for a surrogate pair, which therefore arrives as a
        // single event.
        const char32_t c = LiesCodepunkt(teil, i);
        // Control characters and DEL produce no text event, so a tab or line break in the
        // committed text is dropped.
        if (c > 31 && c != 127)
            m_ziel(EingabeEreignis::Text(static_cast<std::int32_t>(c), modifikatoren, zeit));
    }
}

// Ends an open composition with empty text. With none open it sends nothing, so repeated calls do
// no harm.
void Kompositionsfolge::Breche(std::int64_t zeit)
{
    if (!m_aktiv)
        return;
    m_aktiv = false;
    m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionEnde, u"", -1, zeit));
}

// --- Tastenwiederholung ---

void Tastenwiederholung::Setze(std::int32_t rate, std::int32_t verzoegerung) noexcept
{
    // A rate of 25 per second gives 40 ms. The cap at 100 keeps the interval at 10 ms or more;
    // without it, a rate above 1000 would divide to 0, which means no repeat.
    m_abstand = rate > 0 ? 1000 / std::min(rate, 100) : 0;
    m_verzoegerung = std::clamp(verzoegerung, 0, 5000);
    // Switching repeat off also stops a key already repeating. Otherwise the pending due time
    // stays, and the new delay applies from the next Beginne.
    if (m_abstand == 0)
        m_faellig = kNie;
}

void Tastenwiederholung::Beginne(std::int32_t taste, std::int64_t jetzt) noexcept
{
    m_taste = taste;
    m_faellig = m_abstand != 0 ? jetzt + m_verzoegerung : kNie;
}

bool Tastenwiederholung::Nimm(std::int64_t jetzt, std::int32_t& taste) noexcept
{
    // Written even when nothing is due, so the caller must go by the return value.
    taste = m_taste;
    if (jetzt < m_faellig)
        return false;
    // With a 40 ms interval and 1000 due, a poll at 1010 sets 1040 and keeps the rhythm. A poll at
    // 1100 is too late and sets 1140, so missed repeats are skipped instead of arriving in a
    // burst.
    m_faellig = jetzt - m_faellig < m_abstand ? m_faellig + m_abstand : jetzt + m_abstand;
    return true;
}

// --- Tastaturplan ---

bool Tastaturplan::WillTastatur(const TexteingabeZustand& zustand) noexcept
{
    return zustand.Aktiv && zustand.Tastatur != Tastaturart::Keine;
}

// Tells the host what to do now. A lost wish for the keyboard is only noted in m_weg and returns
// kNichts, so moving straight to another field cancels the note without hiding in between.
int Tastaturplan::Melde(const TexteingabeZustand& zustand) noexcept
{
    m_letzter = zustand;
    if (!WillTastatur(zustand)) {
        if (m_gezeigt)
            m_weg = true;
        return kNichts;
    }
    const bool warWeg = std::exchange(m_weg, false);
    // A reference to m_fuer, so the comparison has to finish before m_fuer is overwritten below.
    const TexteingabeZustand& alt = m_fuer;
    const bool anders = alt.Tastatur != zustand.Tastatur || alt.Aktion != zustand.Aktion
        || alt.Mehrzeilig != zustand.Mehrzeilig || alt.Kennwort != zustand.Kennwort
        || alt.ImeErlaubt != zustand.ImeErlaubt;
    m_fuer = zustand;
    if (!m_gezeigt) {
        m_gezeigt = true;
        return kZeigen;
    }
    // A withdrawn hide returns kAendern even when the compared fields are unchanged.
    return warWeg || anders ? kAendern : kNichts;
}

// --- Textumwandlung ---

std::string Textumwandlung::AusUtf8(const std::uint8_t* bytes, std::size_t anzahl, std::int32_t maximum)
{
    if (maximum <= 0 || anzahl == 0 || !bytes)
        return {};
    // One UTF-16 unit needs at most three UTF-8 bytes, as a four-byte character fills two units.
    // Bytes beyond this limit cannot fit, and size_t keeps the product from overflowing int32.
    const std::size_t grenze = 3 * static_cast<std::size_t>(maximum);
    if (anzahl > grenze) {
        anzahl = grenze;
        // Back to the start of a character.
        while (anzahl > 0 && (bytes[anzahl] & 0xC0) == 0x80)
            --anzahl;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes), anzahl);
    std::string aus;
    aus.reserve(anzahl);
    std::size_t einheiten = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        // A surrogate pair is never split: with a maximum of 3, two letters and an emoji would
        // need 4 units, so only the letters are kept.
        const std::size_t n = c > 0xFFFF ? 2 : 1;
        if (einheiten + n > static_cast<std::size_t>(maximum))
            break;
        einheiten += n;
        AnhaengenUtf8(aus, c);
    }
    return aus;
}

// Without a zero byte the result is the maximum, so the buffer must be readable up to the first
// zero or for that many bytes.
std::int32_t Textumwandlung::Laenge(const std::uint8_t* bytes, std::int32_t maximum) noexcept
{
    if (!bytes || maximum < 1)
        return 0;
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(maximum));
    return nul ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - bytes) : maximum;
}

// Converts a byte offset to a UTF-16 index. In "aä" plus an emoji, offset 3 gives 2, offset 5 cuts
// the emoji and also gives 2, and offset 7 gives 4.
std::int32_t Textumwandlung::Utf16Index(const std::uint8_t* bytes, std::size_t anzahl, std::int64_t versatz) noexcept
{
    if (versatz <= 0 || !bytes)
        return 0;
    std::size_t ende = std::min(anzahl, static_cast<std::size_t>(versatz));
    // A sequence cut off by the end is not counted.
    for (std::size_t zurueck = 1; zurueck <= 3 && zurueck <= ende; ++zurueck) {
        // Looks back past continuation bytes for the lead byte. Three steps suffice, since a
        // four-byte character starting further back is already complete.
        const std::uint8_t b = bytes[ende - zurueck];
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t laenge = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        if (laenge > zurueck)
            ende -= zurueck;
        break;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes), ende);
    std::int32_t einheiten = 0;
    for (std::size_t i = 0; i < text.size();)
        einheiten += LiesCodepunkt(text, i) > 0xFFFF ? 2 : 1;
    return einheiten;
}

// --- Pixelkopie ---

std::int64_t Pixelkopie::Kopiere(const Raster::PixelFlaeche* quelle, Raster::PixelRechteck rechteck,
    std::span<std::uint32_t> ziel, std::int32_t zielbreite, std::int32_t zielhoehe, bool tauschen)
{
    if (!quelle)
        throw ArgumentNullException("quelle");
    if (zielbreite <= 0 || zielhoehe <= 0)
        return 0;
    // Rows are limited by the stated height and by what the span holds: 1000 pixels at width 300
    // give 3 rows, even for a height of 10.
    const auto zeilen = static_cast<std::int32_t>(
        std::min<std::size_t>(ziel.size() / static_cast<std::size_t>(zielbreite), static_cast<std::size_t>(zielhoehe)));
    // The same rectangle applies to source and target, so pixels keep their position and both
    // bounds clip it.
    const Raster::PixelRechteck r
        = rechteck.Schnitt(quelle->Gesamt()).Schnitt(Raster::PixelRechteck{ 0, 0, zielbreite, zeilen });
    if (r.IstLeer())
        return 0;
    const auto pixel = quelle->Pixel();
    const auto breite = static_cast<std::size_t>(r.Breite);
    for (std::int32_t y = r.Y; y < r.Unten(); ++y) {
        // Rows lie without gaps, so the width in pixels is also the step from one row to the next.
        const auto von = pixel.subspan(
            static_cast<std::size_t>(y) * static_cast<std::size_t>(quelle->Breite()) + static_cast<std::size_t>(r.X), breite);
        const auto nach = ziel.subspan(
            static_cast<std::size_t>(y) * static_cast<std::size_t>(zielbreite) + static_cast<std::size_t>(r.X), breite);
        if (tauschen)
            Tausche(von, nach);
        else
            std::memcpy(nach.data(), von.data(), breite * sizeof(std::uint32_t));
    }
    // Widened before multiplying, so a large area does not overflow int32.
    return static_cast<std::int64_t>(r.Breite) * r.Hoehe;
}

// An empty rectangle must not count, or one at 0, 0 would stretch the hull to the origin. {10, 10,
// 5, 5} and {20, 0, 10, 4} give {10, 0, 20, 15}.
Raster::PixelRechteck Pixelkopie::Huelle(const Raster::PixelRechteck& a, const Raster::PixelRechteck& b) noexcept
{
    if (a.IstLeer())
        return b;
    if (b.IstLeer())
        return a;
    const std::int32_t l = std::min(a.X, b.X), o = std::min(a.Y, b.Y);
    const std::int32_t r = std::max(a.Rechts(), b.Rechts()), u = std::max(a.Unten(), b.Unten());
    return { l, o, r - l, u - o };
}

// Swaps the lowest byte with the third and keeps the other two: 0x11223344 becomes 0x11443322. A
// second pass restores the original, and the surplus of the longer span is left alone.
void Pixelkopie::Tausche(std::span<const std::uint32_t> quelle, std::span<std::uint32_t> ziel) noexcept
{
    const std::size_t n = std::min(quelle.size(), ziel.size());
    const std::uint32_t* q = quelle.data();
    std::uint32_t* z = ziel.data();
    const auto eins = [](std::uint32_t v) noexcept {
        return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    };
    // Shared by both loops: with 10 pixels the first handles 8 and the second the remaining 2.
    std::size_t i = 0;
    // Four at a time: the compiler turns this into vector shuffles.
    for (; i + 4 <= n; i += 4) {
        z[i] = eins(q[i]);
        z[i + 1] = eins(q[i + 1]);
        z[i + 2] = eins(q[i + 2]);
        z[i + 3] = eins(q[i + 3]);
    }
    for (; i < n; ++i)
        z[i] = eins(q[i]);
}

}
