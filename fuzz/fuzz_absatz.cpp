// Paragraphs formatted over real faces (loaded once, with per-character
// fallback), then every query of the layout. Input: alignment, flags (bit 0
// right-to-left, bit 1 no wrapping, bit 2 fixed line height), width (2
// bytes), indent, line height, the number of sections s and s times (length,
// size, face), the number of exclusions e and e times (x, y, width, height),
// the length v of a variation-settings text and its v bytes, then the text
// as UTF-16 units (2 bytes each, lone surrogates included).
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/faces/Schriftvariationen.h"
#include "ui/text/layout/TextFormatierer.h"
#include "testsupport/Systemschriften.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI::Text;

struct Schriften {
    // Declared before Faces, so it is destroyed after them.
    Schriftbibliothek Bibliothek{Schriftbibliothek::kStandardDateigroesse, 16, 16};
    std::vector<std::shared_ptr<const Schrift>> Faces;
};

// Builds the set on the first call and never deletes it, so all inputs share one library and no
// destructor runs for it at exit.
const Schriften& Laden()
{
    static const Schriften* s = [] {
        auto* neu = new Schriften;
        for (const char* pfad : {Zerant::Test::Schriften::kDejaVuSans, Zerant::Test::Schriften::kNotoDevanagari,
                 Zerant::Test::Schriften::kNotoArabic, Zerant::Test::Schriften::kKarlaVariabel}) {
            // A file that cannot be read is skipped, so Faces may be shorter than the list of
            // paths, or empty.
            if (const auto datei = neu->Bibliothek.LeseDatei(pfad))
                neu->Bibliothek.Registriere(datei->Daten(), pfad, 0, true);
        }
        for (const auto& e : neu->Bibliothek.Eintraege())
            neu->Faces.push_back(e.Schrift);
        return neu;
    }();
    return *s;
}

class Leser {
public:
    Leser(const std::uint8_t* daten, std::size_t laenge) : m_daten(daten), m_laenge(laenge) {}
    // Past the end it returns 0 without moving, so a short input still gives a complete set of
    // parameters, with zero counts for whatever it leaves out.
    std::uint8_t Byte() { return m_pos < m_laenge ? m_daten[m_pos++] : 0; }
    std::size_t Rest() const { return m_laenge - std::min(m_pos, m_laenge); }

private:
    const std::uint8_t* m_daten;
    std::size_t m_laenge;
    std::size_t m_pos = 0;
};

[[noreturn]] void Fehler(int zeile)
{
    std::fprintf(stderr, "fuzz_absatz.cpp:%d: Prüfung verletzt\n", zeile);
    __builtin_trap();
}

// Makes each Fehler() below report its own line. It has to follow the function: a macro without
// parameters would break the definition, which takes one. The inner name is not expanded again, so
// it reaches the function.
#define Fehler() Fehler(__LINE__)

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge)
{
    const auto& schriften = Laden();
    // With no faces, the modulo that picks a section's face would divide by zero.
    if (schriften.Faces.empty())
        return 0;
    Leser l(daten, laenge);
    const auto ausrichtung = static_cast<TextAusrichtung>(l.Byte() % 7);
    const std::uint8_t flags = l.Byte();
    // Without wrapping no width bytes are read, so all later fields start two bytes earlier.
    // Otherwise the width is in eighths, up to 65535 / 8 = 8191.875.
    const double breite = (flags & 2) ? INFINITY : static_cast<double>((l.Byte() << 8) | l.Byte()) / 8;
    AbsatzForm form;
    // Read as signed, so indents run from -128 to 127: byte 0xFF is -1.
    form.Einzug = static_cast<double>(static_cast<std::int8_t>(l.Byte()));
    form.Zeilenhoehe = l.Byte() / 2.0;
    form.FesteZeilenhoehe = (flags & 4) != 0;
    // One to eight sections, never none, because the variation step below uses the first one.
    std::vector<TextAbschnitt> abschnitte(1 + l.Byte() % 8);
    for (auto& a : abschnitte) {
        // Lengths are not fitted to the text: the sections cover at most 8 * 31 = 248 units while
        // the text may have 600, or they may reach past its end. The formatter must take both.
        a.Laenge = l.Byte() % 32;
        a.Groesse = 1 + l.Byte() / 4.0;
        a.Schrift = schriften.Faces[l.Byte() % schriften.Faces.size()];
        a.Kennung = static_cast<std::int32_t>(&a - abschnitte.data());
    }
    auto aussparungen = std::make_shared<std::vector<Zerant::UI::Graphics::Rect>>(l.Byte() % 5);
    for (auto& r : *aussparungen)
        r = {l.Byte() * 2.0 - 100, l.Byte() * 2.0, l.Byte() * 2.0, l.Byte() / 2.0};
    form.Aussparungen = aussparungen;
    std::string variationen(l.Byte() % 64, ' ');
    for (auto& c : variationen)
        c = static_cast<char>(l.Byte());
    const auto achsen = Schriftvariationen::Lies(variationen);
    // Only the first section gets the varied instance; the others keep the shared face.
    if (!achsen->empty())
        abschnitte[0].Schrift = abschnitte[0].Schrift->Instanz(*achsen);
    std::u16string text;
    // An odd last byte is dropped, and the cap of 600 units bounds the time one input can take.
    while (l.Rest() >= 2 && text.size() < 600)
        text.push_back(static_cast<char16_t>((l.Byte() << 8) | l.Byte()));

    // The cast is legal because Laden creates the library as a non-const object.
    const TextFormatierer formatierer(const_cast<Schriftbibliothek*>(&schriften.Bibliothek), (flags & 1) != 0);
    const auto layout = formatierer.Formatiere(text, abschnitte, ausrichtung, form, breite);
    const auto& w = layout->Werte();
    const auto n = static_cast<std::size_t>(layout->Anzahl());
    // Both maps hold one entry more than they have positions, for the end of the text. This comes
    // first because the loops below read at i + 1. Even empty text must give a line.
    if (layout->Zeilen().empty() || w.CpZuUtf16.size() != n + 1 || w.Utf16ZuCp.size() != text.size() + 1)
        Fehler();
    for (std::size_t i = 0; i < n; ++i) {
        // Strictly rising, since each character takes at least one unit: "a", a surrogate pair and
        // "b" start at 0, 1 and 3, and the end is 4.
        if (!std::isfinite(w.CaretAnfang[i]) || !std::isfinite(w.CaretEnde[i]) || w.CpZuUtf16[i] >= w.CpZuUtf16[i + 1])
            Fehler();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only falling is wrong here: both units of a pair may map to the same character.
        if (w.Utf16ZuCp[i] > w.Utf16ZuCp[i + 1])
            Fehler();
    }
    const auto len = static_cast<std::int32_t>(text.size());
    // Starts one before the text and ends one behind it, to try positions out of range. Answers
    // must still lie in 0 to len, but only a position inside the text has to move forward.
    for (std::int32_t i = -1; i <= len + 1; ++i) {
        const std::int32_t vor = layout->NaechsteGrenze(i);
        const std::int32_t zurueck = layout->VorigeGrenze(i);
        if (vor < 0 || vor > len || zurueck < 0 || zurueck > len || (i >= 0 && i < len && vor <= i))
            Fehler();
        if (!w.ClusterAnfang[static_cast<std::size_t>(w.Utf16ZuCp[static_cast<std::size_t>(vor)])])
            Fehler();
        const auto caret = layout->Caret(i);
        if (!std::isfinite(caret.X) || !std::isfinite(caret.Y))
            Fehler();
    }
    for (const auto& zeile : layout->Zeilen()) {
        // Hits far outside the line and NaN must still give a valid index at a cluster start. The
        // range is tested first, as the index is then used for the lookup.
        for (const double x : {-1e300, zeile.X, zeile.X + zeile.Breite / 2, 1e300, std::nan("")}) {
            const std::int32_t index = layout->IndexBei(x, zeile.Oben + zeile.Hoehe / 2);
            if (index < 0 || index > len ||
                !w.ClusterAnfang[static_cast<std::size_t>(w.Utf16ZuCp[static_cast<std::size_t>(index)])])
                Fehler();
        }
    }
    std::vector<Zerant::UI::Graphics::Rect> auswahl;
    layout->Auswahl(len / 3, len, &auswahl);
    for (const auto& r : auswahl) {
        // Written as !(Width > 0) so that NaN fails as well; the small tolerances allow for
        // rounding.
        if (!std::isfinite(r.X) || !(r.Width > 0) || r.Y < -1e-9 || r.Y + r.Height > layout->Hoehe() + 1e-6)
            Fehler();
    }
    for (const auto& zeile : layout->Zeilen()) {
        for (const auto& lauf : zeile.Laeufe) {
            if (lauf->Glyphen().size() != lauf->Positionen().size())
                Fehler();
            (void)lauf->AlsGlyphRun(zeile.X + lauf->X(), zeile.Grundlinie);
        }
    }
    return 0;
}
