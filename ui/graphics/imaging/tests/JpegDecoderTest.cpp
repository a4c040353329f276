/*
 * Checks the JPEG decoder against libjpeg as reference, against images made on the spot by cjpeg
 * and jpegtran, against hand-written damaged streams, and against closed forms of the arithmetic.
 * A picture takes two routes, through the decoder under test and through the reference, and the
 * two pixel buffers are compared sample by sample with a small tolerance. Refusals are checked by
 * exception type and exact text together. The last tests go below whole files: they feed the
 * transform, colour and upsampling kernels directly, compare the kernel variants byte for byte
 * with the first one, and watch the bytes around the output.
 */
#include "ui/graphics/imaging/Bilddatei.h"
#include "ui/graphics/imaging/JpegDecoder.h"
#include "ui/graphics/imaging/JpegIdct.h"
#include "ui/graphics/imaging/JpegKerne.h"
#include "ui/graphics/imaging/JpegUpsampler.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>

using namespace Zerant;
using namespace Zerant::Global::Imaging;
using Zerant::UI::Graphics::Bilddatei;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes LiesBytes(const std::filesystem::path& pfad)
{
    const std::string inhalt = LiesDatei(pfad);
    return Bytes(inhalt.begin(), inhalt.end());
}

// The reference decoder. The samples come in our colour semantics: CMYK of an
// Adobe file, which the reference leaves inverted, is turned into ink amounts.
struct Referenz {
    // Stays false when libjpeg gave up. The other fields may then be half filled, so the tests
    // assert this one before they compare.
    bool Gut = false;
    int Breite = 0, Hoehe = 0, Kanaele = 0;
    Bytes Pixel;
};

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and Absprung
// casts that pointer to the whole struct to reach the jump buffer.
struct Fehlerziel {
    jpeg_error_mgr Mgr;
    std::jmp_buf Sprung;
};

// libjpeg requires that error_exit does not return to it. The jump lands at the setjmp in
// ReferenzDekodiere, which cleans up and reports failure.
void Absprung(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Fehlerziel*>(info->err)->Sprung, 1);
}

// Replaces the default that counts and prints warnings. A file that libjpeg merely warns about
// therefore still counts as decoded.
void KeineMeldung(j_common_ptr, int) {}

// The info struct and the result belong to the caller, because a longjmp leaves changed plain
// locals of this frame indeterminate and runs no destructors. A new local with a destructor must
// not be added between the setjmp and the last libjpeg call.
bool ReferenzDekodiere(const Bytes& data, jpeg_decompress_struct& info, Referenz& r)
{
    Fehlerziel fehler;
    // The error manager is set before jpeg_create_decompress, since creation can already report an
    // error through it.
    info.err = jpeg_std_error(&fehler.Mgr);
    fehler.Mgr.error_exit = Absprung;
    fehler.Mgr.emit_message = KeineMeldung;
    // Gives 0 on the first pass and 1 when Absprung jumps back. It has to be armed before the
    // first libjpeg call that can fail.
    if (setjmp(fehler.Sprung)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without copying it, so the data must live until the
    // decompressor is finished.
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header and starting. One and four components keep libjpeg's
    // defaults, grey and CMYK.
    if (info.num_components == 3)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output fields are settled only by jpeg_start_decompress, so the buffer can't be sized
    // any earlier.
    r.Breite = int(info.output_width);
    r.Hoehe = int(info.output_height);
    r.Kanaele = info.output_components;
    r.Pixel.resize(std::size_t(r.Breite) * std::size_t(r.Hoehe) * std::size_t(r.Kanaele));
    while (info.output_scanline < info.output_height) {
        JSAMPROW zeile = r.Pixel.data() + std::size_t(info.output_scanline) * std::size_t(r.Breite * r.Kanaele);
        jpeg_read_scanlines(&info, &zeile, 1);
    }
    if (r.Kanaele == 4 && info.saw_Adobe_marker)
        for (auto& v : r.Pixel)
            v = std::uint8_t(255 - v);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Referenz ReferenzBild(const Bytes& data)
{
    Referenz r;
    jpeg_decompress_struct info{};
    r.Gut = ReferenzDekodiere(data, info, r);
    return r;
}

// Returns the largest difference of any one sample. Buffers of different size give 256, more than
// two bytes can ever differ, so the caller's limit fails and the loop never reads past the shorter
// buffer.
int GroessteAbweichung(const DecodedImage& bild, const Referenz& ref)
{
    EXPECT_EQ(bild.Width(), ref.Breite);
    EXPECT_EQ(bild.Height(), ref.Hoehe);
    EXPECT_EQ(bild.Components(), ref.Kanaele);
    if (bild.Pixels().size() != ref.Pixel.size())
        return 256;
    int max = 0;
    for (std::size_t i = 0; i < ref.Pixel.size(); ++i)
        max = std::max(max, std::abs(int(bild.Pixels()[i]) - int(ref.Pixel[i])));
    return max;
}

DecodedImage Dekodiere(const Bytes& data)
{
    return JpegDecoder::ParseFrame(data)->ToImage();
}

// Turns the outcome into one string, so that a single comparison checks both the exception type
// and its text. The expected type is caught first. Another standard exception gets a prefix, and a
// successful decode gives "kein Fehler", so neither can match an expected message.
template <typename Fehler>
std::string Meldung(const Bytes& data)
{
    try {
        Bilddatei::Dekodiere(data);
    } catch (const Fehler& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("falsche Art: ") + e.what();
    }
    return "kein Fehler";
}

std::filesystem::path Suite()
{
    return std::filesystem::path(ZERANT_FIXTURES_DIR) / "jpeg" / "jpeg";
}

// A temporary folder with a synthetic photograph-like PPM of the given size.
class Werkbank {
public:

    // flach: grey levels only, so chroma is constant and any upsampling filter gives the same pixels.
    std::filesystem::path Bild(int w, int h, bool flach = false)
    {
        // The name carries only the size. A second call with the same size replaces the first
        // picture, even if flach differs.
        const auto pfad = m_ordner / ("q" + std::to_string(w) + "x" + std::to_string(h) + ".ppm");
        std::ofstream out(pfad, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        // A fixed seed gives the same picture in each run. The noise is taken from bit 16 upwards,
        // because the low bits of such a generator repeat after short periods, and it lies between
        // 0 and 11.
        unsigned zufall = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                zufall = zufall * 1103515245u + 12345u;
                const int rauschen = int((zufall >> 16) % 12);
                // Runs from 20 at the left edge to 220 at the right, at most 231 with noise, so it
                // fits a byte. The max keeps a picture of one column from dividing by zero.
                const int grau = 20 + x * 200 / std::max(1, w - 1) + rauschen;
                out.put(char(grau));
                out.put(char(flach ? grau : 40 + (y * 150 / std::max(1, h - 1) + x) % 180 + rauschen));
                // Falls to the right and downwards. At 61x37, the largest size used here, the
                // lowest value is 200 - 120 - 36 = 44; a much larger picture would go below zero
                // and wrap.
                out.put(char(flach ? grau : 200 - x * 2 - y + rauschen));
            }
        return pfad;
    }

    // Runs a shell command and returns what it wrote to standard output. The output also stays in
    // the folder under the given name, so a later command can read it through Pfad. Callers quote
    // the paths inside the command themselves. A failing command marks the test as failed but does
    // not stop it.
    Bytes Lauf(const std::string& befehl, const std::string& name)
    {
        const auto ziel = m_ordner / name;
        const std::string zeile = befehl + " > '" + ziel.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(zeile.c_str()), 0) << zeile;
        return LiesBytes(ziel);
    }

    std::filesystem::path Pfad(const std::string& name) const { return m_ordner / name; }

private:
    Zerant::Test::TempOrdner m_ordner{"zerant-jpeg"};
};

// The shell reports 0 only if both programs are found. The tests that need them skip themselves
// otherwise.
bool WerkzeugeDa()
{
    return std::system("command -v cjpeg >/dev/null && command -v jpegtran >/dev/null") == 0;
}

}

// Each folder of the suite stands for one kind of coding. The branches for expected refusals come
// first and leave the loop with continue, so what reaches the comparison is a file the decoder has
// to read.
TEST(JpegDecoder, decodes_the_suite_like_the_reference_and_refuses_what_it_does_not_support)
{
    // Counts only the files compared with the reference. Without the floor at the end, an empty
    // folder or a refusal branch that matches too much would let the test pass having compared
    // nothing.
    int verglichen = 0;
    for (const auto& ordner : std::filesystem::directory_iterator(Suite())) {
        if (!ordner.is_directory())
            continue;
        const std::string art = ordner.path().filename().string();
        for (const auto& datei : std::filesystem::directory_iterator(ordner.path())) {
            if (datei.path().extension() != ".jpg")
                continue;
            const std::string name = datei.path().stem().string();
            SCOPED_TRACE(art + "/" + name);
            const Bytes data = LiesBytes(datei.path());
            if (art.starts_with("lossless")) {
                EXPECT_EQ(Meldung<NotSupportedException>(data),
                    std::string("JPEG-Frametyp SOF") + (art == "lossless_huffman" ? "3" : "11")
                        + " (verlustfrei/differentiell) wird nicht unterstuetzt.");
                continue;
            }
            if (art == "ls") {
                // The LS frame marker is skipped like any unknown segment, so the scan has no frame.
                EXPECT_EQ(Meldung<InvalidDataException>(data), "Bilddaten-Scan (SOS) ohne vorangehenden Frame-Header (SOF).");
                continue;
            }
            // JPEG allows a frame header with height 0 whose value a later DNL segment supplies.
            // The decoder refuses at the zero and does not wait for that segment.
            if (name.find("dnl") != std::string::npos) {
                EXPECT_EQ(Meldung<InvalidDataException>(data), "JPEG mit Breite oder Hoehe 0.");
                continue;
            }
            // The first 41 characters end just behind "(2x1 ", so the factors of component 2 are
            // checked and the rest of the sentence is left open.
            if (name.find("2x2_2x1_1x2") != std::string::npos) {
                EXPECT_EQ(Meldung<NotSupportedException>(data).substr(0, 41),
                    "Die Abtastfaktoren der Komponente 2 (2x1 ");
                continue;
            }
            // Stands before the check for 12-bit files on purpose: those have no reference here,
            // but they still must decode without an exception.
            const DecodedImage bild = Dekodiere(data);
            if (name.find("x12_") != std::string::npos)
                continue; // the reference library here reads only 8-bit samples
            const Referenz ref = ReferenzBild(data);
            ASSERT_TRUE(ref.Gut);
            // Two decoders may round the transform and the colour conversion differently, hence
            // the tolerance of 2. A size mismatch gives 256 and fails here as well.
            EXPECT_LE(GroessteAbweichung(bild, ref), 2);
            ++verglichen;
        }
    }
    EXPECT_GT(verglichen, 150);
}

TEST(JpegDecoder, decodes_what_the_encoder_makes_like_the_reference)
{
    if (!WerkzeugeDa())
        GTEST_SKIP() << "cjpeg/jpegtran fehlen";
    Werkbank bank;
    const std::string quelle = bank.Bild(61, 37).string();
    // The default size is no multiple of a block in either direction: 61 = 7 * 8 + 5 and 37 = 4 *
    // 8 + 5. The partly filled blocks at the right and bottom edges are thus part of every case
    // that keeps it.
    struct Fall {
        // Handed to cjpeg as they stand. A restart interval counts MCU rows, or single MCUs if a B
        // follows the number.
        const char* Optionen;
        int Breite = 61, Hoehe = 37;
    };
    // Small sizes cover chroma planes of one column or line.
    const std::vector<Fall> faelle = {{""}, {"-optimize"}, {"-progressive"}, {"-restart 1"}, {"-restart 3B"},
        {"-sample 1x1"}, {"-sample 2x1"}, {"-sample 2x2"}, {"-grayscale"}, {"-rgb"}, {"-quality 100"},
        {"-arithmetic"}, {"-arithmetic -progressive -restart 2B"}, {"-sample 2x1", 2, 5}, {"-sample 2x1", 1, 5},
        {"-sample 2x2", 2, 2}, {"-sample 2x2", 1, 9}, {"-sample 2x2", 9, 1}, {"-sample 2x2", 3, 2}};
    int n = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.Optionen) + " " + std::to_string(f.Breite) + "x" + std::to_string(f.Hoehe));
        // The small sizes take the flat grey picture, so they check the handling of edges and tiny
        // planes and not the choice of upsampling filter.
        const std::string eingabe = f.Breite == 61 ? quelle : bank.Bild(f.Breite, f.Hoehe, true).string();
        const Bytes data = bank.Lauf("cjpeg " + std::string(f.Optionen) + " '" + eingabe + "'",
            "f" + std::to_string(n++) + ".jpg");
        const Referenz ref = ReferenzBild(data);
        ASSERT_TRUE(ref.Gut);
        EXPECT_LE(GroessteAbweichung(Dekodiere(data), ref), 2);
    }
    // The option sets the factors of the first component only. Chroma keeps 1x1 against a maximum
    // of 1x2, halved in height but not in width, and component 2 is the first to show it.
    EXPECT_EQ(Meldung<NotSupportedException>(bank.Lauf("cjpeg -sample 1x2 '" + quelle + "'", "v.jpg")),
        "Die Abtastfaktoren der Komponente 2 (1x1 bei Maximum 1x2) werden nicht unterstuetzt - nur 4:4:4, 4:2:2 "
        "und 4:2:0. Das Bild muss unveraendert weiterverwendet werden.");
}

// jpegtran recodes the quantised coefficients without going through pixels. Both files therefore
// carry the same coefficients, and the decoded images have to agree exactly, with no tolerance.
TEST(JpegDecoder, arithmetic_transcodes_decode_to_the_bytes_of_their_huffman_originals)
{
    if (!WerkzeugeDa())
        GTEST_SKIP() << "cjpeg/jpegtran fehlen";
    Werkbank bank;
    const std::string quelle = bank.Bild(45, 29).string();
    int n = 0;
    for (const char* optionen : {"", "-progressive", "-sample 2x1 -restart 2B", "-grayscale -progressive"}) {
        SCOPED_TRACE(optionen);
        const std::string name = "h" + std::to_string(n++) + ".jpg";
        const Bytes huffman = bank.Lauf("cjpeg " + std::string(optionen) + " '" + quelle + "'", name);
        const Bytes arith = bank.Lauf("jpegtran -arithmetic '" + bank.Pfad(name).string() + "'", "a" + name);
        // Makes sure that there really are two codings to compare; two identical files would make
        // the pixel check below meaningless.
        ASSERT_NE(huffman, arith);
        const DecodedImage a = Dekodiere(huffman);
        const DecodedImage b = Dekodiere(arith);
        // The form with four iterators compares the lengths too and doesn't read past the shorter
        // image.
        EXPECT_TRUE(std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin(), b.Pixels().end()));
    }
}

namespace {

// Position of the n-th marker 0xFF c at a segment boundary (a plain byte search is enough for these files).
std::size_t FindeMarker(const Bytes& data, std::uint8_t c, int n = 0)
{
    // The counter goes down only when both bytes match, since it stands last in the condition.
    // With n = 1 the first match lowers it to 0 and the second is returned. Entropy data can't
    // give a false hit for a marker such as SOS, because a 0xFF there is followed by a stuffed
    // zero. If nothing is found, the result is the size of the data.
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == c && n-- == 0)
            return i;
    return data.size();
}

}

// Three kinds of manipulated files: one that must decode as if untouched, one that must be stopped
// by a limit, and some that end too early.
TEST(JpegDecoder, mends_quantisation_redefinition_scan_floods_and_truncated_arithmetic_data)
{
    if (!WerkzeugeDa())
        GTEST_SKIP() << "cjpeg/jpegtran fehlen";
    Werkbank bank;
    const std::string quelle = bank.Bild(40, 24).string();

    // A table redefined after the first scan leaves the components already sent alone.
    const Bytes progressiv = bank.Lauf("cjpeg -grayscale -progressive '" + quelle + "'", "p.jpg");
    Bytes umdefiniert = progressiv;
    // A complete DQT segment: the length 67 covers its own two bytes, the byte that selects 8-bit
    // table 0, and 64 steps, all set to 1 below.
    Bytes dqt = {0xFF, 0xDB, 0x00, 67, 0x00};
    dqt.insert(dqt.end(), 64, 1);
    // Goes directly before the second SOS, when the first scan has already used the component. If
    // the table were looked up only at the end, the coefficients would be scaled by 1 and the
    // pixels would change.
    umdefiniert.insert(umdefiniert.begin() + std::ptrdiff_t(FindeMarker(progressiv, 0xDA, 1)), dqt.begin(), dqt.end());
    const DecodedImage a = Dekodiere(progressiv);
    const DecodedImage b = Dekodiere(umdefiniert);
    EXPECT_TRUE(std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin(), b.Pixels().end()));

    // One scan repeated without end is cut off at the limit.
    const Bytes einfach = bank.Lauf("cjpeg -grayscale '" + quelle + "'", "e.jpg");
    const std::size_t sos = FindeMarker(einfach, 0xDA);
    const std::size_t eoi = FindeMarker(einfach, 0xD9, 0);
    // Everything before the first SOS, that is the tables and the frame header, which the repeated
    // scans share.
    Bytes flut(einfach.begin(), einfach.begin() + std::ptrdiff_t(sos));
    // The loop includes the limit itself and so appends one scan more than is allowed: 1001 for
    // the limit of 1000 named in the message. Each copy runs from SOS up to but not including EOI,
    // so no end marker stops the decoder before the count does.
    for (int i = 0; i <= JpegDecoder::kMaxScans; ++i)
        flut.insert(flut.end(), einfach.begin() + std::ptrdiff_t(sos), einfach.begin() + std::ptrdiff_t(eoi));
    EXPECT_EQ(Meldung<InvalidDataException>(flut), "JPEG enthaelt mehr als 1000 Scans.");

    // Cut in the middle of the entropy data, both codings fail alike.
    for (const char* optionen : {"", "-arithmetic", "-arithmetic -progressive"}) {
        SCOPED_TRACE(optionen);
        Bytes data = bank.Lauf("cjpeg " + std::string(optionen) + " '" + quelle + "'", "t.jpg");
        // The picture is in colour, so the SOS segment of its first scan takes 14 bytes with the
        // marker: 2 for the marker, 2 for the length, 1 for the count, 6 for three components and
        // 3 for the spectral parameters. That leaves 26 bytes of entropy data.
        data.resize(FindeMarker(data, 0xDA) + 40);
        EXPECT_EQ(Meldung<InvalidDataException>(data), "JPEG-Entropiedaten sind abgeschnitten.");
        if (*optionen == 0) {
            // The lookahead reaches the marker long before the decode needs its bits.
            data.insert(data.end(), {0xFF, 0xD9});
            EXPECT_EQ(Meldung<InvalidDataException>(data), "Unerwarteter Marker FFD9 in den JPEG-Entropiedaten.");
        }
    }
}

TEST(JpegDecoder, refuses_damaged_marker_streams_with_its_messages)
{
    struct Fall {
        const char* Name;
        Bytes Daten;
        std::string Erwartet;
    };
    // A complete lossless frame header of 1x1 pixel with one component. Its length is right (2 + 1
    // + 2 + 2 + 1 + 3 = 11), so only the frame type is left to be refused.
    const Bytes sof3 = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
    // A valid 8x8 frame with one component, followed at once by EOI. With a frame present, the
    // complaint is about the component that no scan delivers.
    Bytes kein = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 8, 0, 8, 1, 1, 0x11, 0, 0xFF, 0xD9};
    // Each stream is valid up to the one defect its name gives. Extra 0xFF bytes before a marker
    // are legal fill, so "SOI EOI" must still reach its EOI. The over-subscribed table claims
    // three codes of length 1, where only 0 and 1 exist; its segment length is 2 + 1 + 16 + 3 =
    // 22. In the DAC byte 0x12 the low half is L = 2 and the high half U = 1. The big frame has
    // 0x1F41 = 8001 lines of 0x1F40 = 8000 pixels, 64008000 in all and just over the limit.
    const std::vector<Fall> faelle = {
        {"SOI alone", {0xFF, 0xD8}, "JPEG endet vor dem Bilddaten-Scan (SOS fehlt)."},
        {"SOI EOI", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD9}, "JPEG endet (EOI) ohne Bilddaten-Scan."},
        {"no marker byte", {0xFF, 0xD8, 0x12, 0x34}, "Erwartet wurde ein Markerbyte 0xFF, gefunden 0x12."},
        {"segment cut", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "JPEG-Segment ist abgeschnitten."},
        {"length too long", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x09, 1}, "Ungueltige oder abgeschnittene JPEG-Segmentlaenge."},
        {"SOS first", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, "Bilddaten-Scan (SOS) ohne vorangehenden Frame-Header (SOF)."},
        {"DHT all zero", [] { Bytes b = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 19, 0x00}; b.resize(b.size() + 16); return b; }(),
            "DHT-Wertetabelle ist leer oder abgeschnitten."},
        {"DHT over-subscribed", [] { Bytes b = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 22, 0x00, 3}; b.resize(b.size() + 15); b.insert(b.end(), {1, 2, 3}); return b; }(),
            "Huffman-Tabelle ist ueberbelegt (ungueltige Codelaengen)."},
        {"DAC L > U", {0xFF, 0xD8, 0xFF, 0xCC, 0x00, 0x04, 0x00, 0x12}, "Ungueltige DAC-Bedingungsgrenzen 0x12 (L > U)."},
        {"frame too big", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0x1F, 0x41, 0x1F, 0x40, 1, 1, 0x11, 0},
            "JPEG ist zu gross: 8000x8001 Pixel ueberschreitet die Grenze von 64000000 Pixeln."},
        {"no scan for the component", kein,
            "Die Komponente 1 wird von keinem Scan uebertragen — das Bild waere flaechig falsch eingefaerbt. Es muss "
            "unveraendert weiterverwendet werden."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        // The exception type is a template argument and can't come from the table, so the one row
        // with another type is picked by name. The std::string makes this a comparison of text and
        // not of pointers.
        const std::string m = f.Name == std::string("no scan for the component")
            ? Meldung<NotSupportedException>(f.Daten)
            : Meldung<InvalidDataException>(f.Daten);
        EXPECT_EQ(m, f.Erwartet);
    }
    EXPECT_EQ(Meldung<NotSupportedException>(sof3), "JPEG-Frametyp SOF3 (verlustfrei/differentiell) wird nicht unterstuetzt.");
}

TEST(JpegReconstruction, gives_the_known_answers_of_transform_colour_and_upsampling)
{
    // A block with only a DC is flat: each sample is DC / 8 plus the middle of the range. With 8
    // bits, 1000 gives 125 + 128 = 253, and 2000 gives 378, clamped to 255. With 12 bits the
    // middle is 2048 and the high eight bits are kept: 16376 gives 4095 and then 255, while -16264
    // gives 15 and then 0.
    struct Dc {
        int Wert, Praezision, Sample;
    };
    // A DC of 12 sums to just below 1.5 in single precision: 129, not 130.
    for (const Dc& f : {Dc{4, 8, 128}, Dc{8, 8, 129}, Dc{12, 8, 129}, Dc{-8, 8, 127}, Dc{1000, 8, 253},
             Dc{-1024, 8, 0}, Dc{2000, 8, 255}, Dc{16376, 12, 255}, Dc{0, 12, 128}, Dc{-16264, 12, 0}}) {
        std::int32_t block[64] = {f.Wert};
        std::uint8_t out[64];
        JpegIdct::Transform(block, out, f.Praezision);
        EXPECT_EQ(out[0], f.Sample) << f.Wert;
        EXPECT_EQ(out[63], f.Sample) << f.Wert;
    }
    EXPECT_EQ(JpegDecoder::YCbCrToRgb(128, 128, 128), 0x808080u);
    // Red lies in the low byte. Cr is 5 above neutral: red is 100 + 1.402 * 5 = 107, green 100 -
    // 0.714 * 5 = 96, and blue stays 100. The next line drives red past 255 to check the clamp.
    EXPECT_EQ(JpegDecoder::YCbCrToRgb(100, 128, 133), 107u | 96u << 8 | 100u << 16);
    EXPECT_EQ(JpegDecoder::YCbCrToRgb(255, 128, 255) & 0xFF, 255u);

    // 4:2:0 of width 5: near columns 0, 0, 1, 1, 2 and far columns 0, 1, 0, 2, 1.
    const Bytes quelle = {10, 50, 90, 0, 10, 50, 90, 0};
    // The source has a stride of 4 but only 3 valid columns, so the zeros at the line ends must
    // not leak into the result. Both lines are equal, which leaves the horizontal weights: column
    // 1 is (3 * 40 + 200 + 7) / 16 = 20, where 40 and 200 are four times the samples 10 and 50.
    const auto zeile = JpegUpsampler::Upsample(quelle, 4, 3, 2, 5, 4);
    EXPECT_EQ(Bytes(zeile.begin(), zeile.begin() + 5), (Bytes{10, 20, 40, 60, 80}));
    // Chroma of one column doubles to two (a 4:2:2 image two pixels wide).
    EXPECT_EQ(JpegUpsampler::Upsample(Bytes{77, 0}, 2, 1, 1, 2, 1), (Bytes{77, 77}));
}

TEST(Bilddatei, converts_jpeg_samples_to_opaque_words)
{
    const auto grau = Bilddatei::AusJpeg(DecodedImage(1, 1, JpegColorSpace::Gray, {77}));
    EXPECT_EQ(grau->Pixels()[0], 0xFF4D4D4Du);
    // The samples are amounts of ink: none at all is white, full K is black. Cyan 128 leaves red
    // at 255 - 128 = 127 = 0x7F. The words hold alpha in the top byte, then red, green and blue.
    const auto cmyk = Bilddatei::AusJpeg(DecodedImage(3, 1, JpegColorSpace::Cmyk, {0, 0, 0, 0, 0, 0, 0, 255, 128, 0, 0, 0}));
    EXPECT_EQ(cmyk->Pixels()[0], 0xFFFFFFFFu);
    EXPECT_EQ(cmyk->Pixels()[1], 0xFF000000u);
    EXPECT_EQ(cmyk->Pixels()[2], 0xFF7FFFFFu);

    // The front converts line by line what ToImage gives as a whole.
    for (const char* name : {"32x32x8_grayscale.jpg", "32x32x8_ycbcr_2x2_1x1_1x1_interleaved.jpg", "32x32x8_cmyk.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes data = LiesBytes(Suite() / "baseline" / name);
        const auto direkt = Bilddatei::Dekodiere(data);
        const auto ueberBild = Bilddatei::AusJpeg(Dekodiere(data));
        EXPECT_TRUE(std::equal(direkt->Pixels().begin(), direkt->Pixels().end(), ueberBild->Pixels().begin(),
            ueberBild->Pixels().end()));
    }
}

TEST(JpegReconstruction, every_variant_gives_the_bytes_of_the_reference)
{
    // Blocks from sparse to full, small to beyond any sample range, both
    // precisions; lines of every width 0..67 at every byte offset 0..7. The
    // bytes around what a kernel writes must stay as they were.
    constexpr std::size_t kMaxBreite = 67, kVersatz = 8, kWache = 16;
    // The word buffers further down are filled with the same byte four times over, so that the
    // guard check can treat all results alike as bytes.
    constexpr std::uint8_t kWachbyte = 0xA5;
    const auto varianten = JpegKerne::Lauffaehig();
    // Everything below measures against entry 0, so the order of the list is part of the contract.
    // With a single entry the comparisons between variants have nothing to do.
    ASSERT_STREQ(varianten[0]->Name, "Referenz");
    unsigned zufall = 7;
    auto naechste = [&] {
        zufall = zufall * 1103515245u + 12345u;
        return zufall >> 8;
    };
    // out: a buffer of guards, the kernel's bytes from kWache + versatz.
    auto mitWachen = [&](std::size_t n) { return Bytes(kWache + kVersatz + n + kWache, kWachbyte); };
    for (int n = 0; n < 4000; ++n) {
        std::int32_t block[64] = {};
        // Up to 64 writes at random places. Places can repeat, so a block may hold fewer values
        // than this number; 0 leaves it empty.
        const int besetzt = int(naechste() % 65);
        // Powers of two from 1 to 2097152. The values drawn below lie between minus and plus this
        // size, both ends included.
        const int groesse = 1 << (naechste() % 22);
        for (int i = 0; i < besetzt; ++i)
            block[naechste() % 64] = int(naechste() % unsigned(2 * groesse + 1)) - groesse;
        const int praezision = n % 3 == 0 ? 12 : 8;
        // The precision changes with a period of 3 and the offset with one of 8. The two share no
        // factor, so both precisions meet every offset.
        const std::size_t versatz = std::size_t(n) % kVersatz;
        auto transform = [&](const JpegKerne::Funktionen& f) {
            // The lines of the block lie 11 bytes apart but are 8 wide. The three bytes between
            // them take part in the comparison, so a variant that writes full vectors over them is
            // noticed.
            Bytes out = mitWachen(8 * 11);
            f.Idct(block, out.data() + kWache + versatz, 11, praezision);
            return out;
        };
        const Bytes soll = transform(*varianten[0]);
        for (const auto* variante : varianten.subspan(1))
            ASSERT_EQ(transform(*variante), soll) << variante->Name << " Block " << n;
    }
    for (int runde = 0; runde < 10; ++runde) {
        Bytes y(kVersatz + kMaxBreite), cb(y.size()), cr(y.size()), nah(y.size()), fern(y.size()), proben(4 * y.size());
        // About one value in five is forced to 0 or 255, so that the clamping is reached often and
        // not just by chance.
        for (Bytes* b : {&y, &cb, &cr, &nah, &fern, &proben})
            for (auto& v : *b)
                v = std::uint8_t(naechste() % 5 == 0 ? (naechste() % 2) * 255 : naechste());
        for (std::size_t versatz = 0; versatz < kVersatz; ++versatz)
            for (std::size_t breite = 0; breite <= kMaxBreite; ++breite) {
                const int count = int(breite);
                auto linien = [&](const JpegKerne::Funktionen& f) {
                    // The order matters: three results of Farben, three of Worte, two of Dreieck.
                    // The table bereiche below is indexed the same way and covers the first six.
                    std::vector<Bytes> ergebnisse;
                    // Form 0 fills four bytes per pixel and form 3 fills three. Form 4 moves on by
                    // four but leaves the fourth byte as it was.
                    for (const int form : {0, 3, 4}) {
                        Bytes out = mitWachen(4 * breite);
                        f.Farben(y.data() + versatz, cb.data() + versatz, cr.data() + versatz,
                            out.data() + kWache + versatz, count, form);
                        ergebnisse.push_back(std::move(out));
                    }
                    for (const int n : {1, 3, 4}) {
                        // The offset counts bytes in the source but whole words in the target,
                        // since the target is addressed as 32-bit values.
                        std::vector<std::uint32_t> worte(kWache + kVersatz + breite + kWache, 0xA5A5A5A5u);
                        f.Worte(proben.data() + versatz, n, worte.data() + kWache + versatz, breite);
                        Bytes out(4 * worte.size());
                        std::memcpy(out.data(), worte.data(), out.size());
                        ergebnisse.push_back(std::move(out));
                    }
                    // The source of the upsampling ends where the line needs it.
                    const int quelle = std::max(1, (count + 1) / 2);
                    // The arguments are the weights of the near and far line, the divisor, and the
                    // rounding terms for even and odd columns. With one line the far weight is 0,
                    // and the far pointer simply repeats the near one.
                    for (const bool beide : {false, true}) {
                        Bytes out = mitWachen(breite);
                        const std::uint8_t* q = nah.data() + versatz;
                        const std::uint8_t* p = beide ? fern.data() + versatz : q;
                        if (beide)
                            f.Dreieck(q, p, 3, 1, 16, 8, 7, quelle, out.data() + kWache + versatz, count);
                        else
                            f.Dreieck(q, p, 1, 0, 4, 1, 2, quelle, out.data() + kWache + versatz, count);
                        ergebnisse.push_back(std::move(out));
                    }
                    return ergebnisse;
                };
                const auto soll = linien(*varianten[0]);
                // What each result of the reference may write: bytes from,
                // bytes per pixel, and whether the fourth byte stays.
                const std::tuple<std::size_t, std::size_t, bool> bereiche[] = {{kWache + versatz, 4, false},
                    {kWache + versatz, 3, false}, {kWache + versatz, 4, true}, {4 * (kWache + versatz), 4, false},
                    {4 * (kWache + versatz), 4, false}, {4 * (kWache + versatz), 4, false}};
                // Checks the reference itself: comparing variants alone would not show a stray
                // write that all of them share. The test for i < von comes first in the condition,
                // so i - von can't wrap around.
                for (std::size_t r = 0; r < std::size(bereiche); ++r) {
                    const auto [von, breit, luecke] = bereiche[r];
                    for (std::size_t i = 0; i < soll[r].size(); ++i) {
                        if (i < von || i >= von + breite * breit || (luecke && (i - von) % 4 == 3)) {
                            ASSERT_EQ(soll[r][i], kWachbyte) << "reference wrote outside, result " << r << " width " << breite;
                        }
                    }
                }
                // Compares whole buffers, guards included, so a stray write of a variant fails
                // here just like a wrong pixel.
                for (const auto* variante : varianten.subspan(1))
                    ASSERT_EQ(linien(*variante), soll)
                        << variante->Name << " round " << runde << " width " << breite << " offset " << versatz;
            }
    }
}

TEST(JpegReconstruction, chosen_paths_give_the_closed_forms)
{
    unsigned zufall = 7;
    auto naechste = [&] {
        zufall = zufall * 1103515245u + 12345u;
        return zufall >> 8;
    };
    // Every Y, Cb, Cr triple, three and four bytes apart and as words.
    Bytes y(256), cb(256), cr(256), drei(3 * 256), vier(4 * 256, 0xEE);
    std::vector<std::uint32_t> worte(256);
    for (int i = 0; i < 256; ++i)
        cr[std::size_t(i)] = std::uint8_t(i);
    // One line holds all 256 values of Cr while Y and Cb are constant, so the two loops cover all
    // 16777216 triples with 65536 calls of each function.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            std::fill(y.begin(), y.end(), std::uint8_t(a));
            std::fill(cb.begin(), cb.end(), std::uint8_t(b));
            JpegDecoder::YCbCrToRgbZeile(y.data(), cb.data(), cr.data(), drei.data(), 256, 3);
            JpegDecoder::YCbCrToRgbZeile(y.data(), cb.data(), cr.data(), vier.data(), 256, 4);
            JpegDecoder::YCbCrToWorte(y.data(), cb.data(), cr.data(), worte.data(), 256);
            for (int i = 0; i < 256; ++i) {
                const std::uint32_t rgb = JpegDecoder::YCbCrToRgb(a, b, i);
                const std::uint32_t d = drei[3 * i] | drei[3 * i + 1] << 8 | drei[3 * i + 2] << 16;
                const std::uint32_t v = vier[4 * i] | vier[4 * i + 1] << 8 | vier[4 * i + 2] << 16;
                ASSERT_EQ(d, rgb) << a << " " << b << " " << i;
                ASSERT_EQ(v, rgb) << a << " " << b << " " << i;
                ASSERT_EQ(vier[4 * i + 3], 0xEE);
                // The words have red and blue the other way round from YCbCrToRgb. The value
                // 0x64606B, with red 0x6B in the low byte, becomes 0xFF6B6064.
                ASSERT_EQ(worte[std::size_t(i)],
                    0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16));
            }
        }

    // Upsampling against the closed form, for widths around the vector steps.
    auto quelle = [&](int w, int h) {
        Bytes s(std::size_t(w) * std::size_t(h));
        for (auto& v : s)
            v = std::uint8_t(naechste());
        return s;
    };
    for (int w = 1; w <= 70; ++w) {
        SCOPED_TRACE(w);
        const int h = 3;
        const Bytes s = quelle(w, h);
        // Columns beyond the edge repeat the edge sample. The line is not clamped here, so callers
        // must pass a valid one.
        auto at = [&](int line, int x) { return int(s[std::size_t(line * w + std::clamp(x, 0, w - 1))]); };
        // Both output widths belong to the same source width: 3 columns serve 6 pixels as well as
        // 5, where the last pair is cut in half.
        for (const int breite : {2 * w, 2 * w - 1}) {
            // The kind of upsampling follows from the output height: an equal height stretches
            // only the width, a doubled one both directions.
            const auto waagrecht = JpegUpsampler::Upsample(s, w, w, h, breite, h);
            const auto beide = JpegUpsampler::Upsample(s, w, w, h, breite, 2 * h);
            for (int i = 0; i < 2 * h; ++i)
                for (int j = 0; j < breite; ++j) {
                    // Odd pixels lean to the right neighbour, even ones to the left. Pixel 3 takes
                    // column 1 and a share of 2, pixel 4 takes column 2 and a share of 1. The
                    // rounding term alternates too: from 10 and 20, an even pixel gives 51 / 4 =
                    // 12 and an odd one 52 / 4 = 13.
                    const int k = j / 2, nachbar = (j & 1) ? k + 1 : k - 1;
                    if (i < h) {
                        ASSERT_EQ(waagrecht[std::size_t(i * breite + j)],
                            (3 * at(i, k) + at(i, nachbar) + ((j & 1) ? 2 : 1)) / 4);
                    }
                    const int nah = std::min(i / 2, h - 1);
                    const int fern = std::clamp((i & 1) ? i / 2 + 1 : i / 2 - 1, 0, h - 1);
                    // The vertical sum is kept undivided, up to 4 * 255 = 1020. Rounding happens
                    // once, in the division by 16; dividing here already would give other bytes.
                    auto spalte = [&](int x) { return 3 * at(nah, x) + at(fern, x); };
                    ASSERT_EQ(beide[std::size_t(i * breite + j)],
                        (3 * spalte(k) + spalte(nachbar) + ((j & 1) ? 7 : 8)) / 16);
                }
        }
    }
}
