/*
 * Turns PNG bytes into pixels by two routes that share the chunk data from ReadChunks and the row
 * filter code. Decode inflates the whole image, unfilters it in place, scatters the passes into
 * 8-bit samples and expands these to straight RGBA. DecodeWorte takes the simpler formats only,
 * inflates into a sliding buffer and writes premultiplied words line by line; it returns nullopt
 * where a format does not suit it or the image data fail. ReadChunks must come first, since later
 * steps rely on its checks of size, colour type and palette.
 */
#include "ui/graphics/imaging/PngDecoder.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "ui/graphics/imaging/Bildpuffer.h"
#include "ui/graphics/imaging/Inflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>

namespace Zerant::Global::Imaging {

namespace {

constexpr std::array<std::uint8_t, 8> kSignatur = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Adam7: x start, y start, x step, y step per pass.
constexpr int kXStart[7] = {0, 4, 0, 2, 0, 1, 0};
// The four tables are indexed by the same pass number, which PassSize and ScatterPass must use
// alike.
constexpr int kYStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kYStep[7] = {8, 8, 8, 4, 4, 2, 2};

// Inflated bytes per call in the line-by-line path, besides the window kept.
constexpr std::size_t kBlockBytes = 131072;

// Being noreturn, it can end a switch branch or a check without a return after it.
[[noreturn]] void Kaputt(const std::string& message)
{
    throw InvalidDataException(message);
}

// Compares four bytes with no bounds check; ReadChunks has made sure that at least 12 bytes follow
// the start of the chunk.
bool TypIst(std::span<const std::uint8_t> data, std::size_t pos, const char* typ)
{
    return std::memcmp(data.data() + pos, typ, 4) == 0;
}

// Shows the length instead of the contents; a null pointer gives empty text.
std::string ByteText(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes)
{
    return bytes ? "byte[" + std::to_string(bytes->size()) + "]" : std::string();
}

// Gray (0) and palette images (3) both have one sample per pixel; for the latter it is the index.
int KanaeleVon(int colorType) noexcept
{
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Rounds up to whole bytes, as each row starts on a byte boundary: 10 pixels of 1 bit take (10 +
// 7) / 8 = 2 bytes. The filter byte in front of a row is not included.
std::size_t ZeilenBytes(int passBreite, int channels, int depth)
{
    return (std::size_t(passBreite) * std::size_t(channels) * std::size_t(depth) + 7) / 8;
}

// Inflates exactly `expected` bytes of the zlib stream; bytes after them are never read.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& idat, std::size_t expected)
{
    std::vector<std::uint8_t> out(expected);
    z_stream strom{};
    if (inflateInit(&strom) != Z_OK)
        throw std::bad_alloc();
    // zlib declares next_in without const in its default form, though inflate only reads from it.
    strom.next_in = const_cast<Bytef*>(idat.data());
    strom.avail_in = static_cast<uInt>(idat.size());
    strom.next_out = out.data();
    strom.avail_out = static_cast<uInt>(expected);
    std::string fehler;
    // Ends as soon as the output is full, whether or not the stream has reported its end.
    while (strom.avail_out > 0) {
        const int rc = inflate(&strom, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK)
            continue;
        if (rc == Z_BUF_ERROR)
            break; // input exhausted
        if (rc == Z_MEM_ERROR) {
            inflateEnd(&strom);
            throw std::bad_alloc();
        }
        // Anything else counts as damage, including a request for a preset dictionary. The text is
        // kept so that the state is freed below before the exception leaves.
        fehler = strom.msg ? strom.msg : "zlib-Fehler " + std::to_string(rc);
        break;
    }
    // avail_out counts down as zlib writes, so the difference is the number of bytes produced.
    const std::size_t erzeugt = expected - strom.avail_out;
    inflateEnd(&strom);
    // The zlib text travels as the inner exception; a stream that merely stops early gets the
    // shorter message below.
    if (!fehler.empty())
        throw InvalidDataException("PNG-Bilddaten (Deflate) sind beschaedigt.",
            std::make_exception_ptr(InvalidDataException(fehler)));
    if (erzeugt < expected)
        Kaputt("PNG-Bilddaten zu kurz.");
    return out;
}

// Undoes the filter of one row in place; false for an unknown filter type.
bool UnfilterZeile(int typ, std::uint8_t* x, const std::uint8_t* oben, std::size_t n, std::size_t bpp) noexcept
{
    // x starts after the filter byte, and bpp is the distance to the same byte of the pixel on the
    // left. The first bpp bytes have no left neighbour, which counts as 0. Sums wrap modulo 256,
    // as the format demands: 200 + 100 gives 44.
    switch (typ) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = bpp; i < n; ++i)
            x[i] = std::uint8_t(x[i] + x[i - bpp]);
        return true;
    case 2:
        // Without a row above, the predictor is 0 and the row stays as it is.
        if (oben)
            for (std::size_t i = 0; i < n; ++i)
                x[i] = std::uint8_t(x[i] + oben[i]);
        return true;
    case 3:
        if (!oben) {
            for (std::size_t i = bpp; i < n; ++i)
                x[i] = std::uint8_t(x[i] + x[i - bpp] / 2);
            return true;
        }
        for (std::size_t i = 0; i < bpp && i < n; ++i)
            x[i] = std::uint8_t(x[i] + oben[i] / 2);
        // The sum of both neighbours is formed as int, so 200 and 100 average to 150 without
        // wrapping first.
        for (std::size_t i = bpp; i < n; ++i)
            x[i] = std::uint8_t(x[i] + (x[i - bpp] + oben[i]) / 2);
        return true;
    case 4:
        if (!oben) {
            // Paeth with b = c = 0 is a.
            for (std::size_t i = bpp; i < n; ++i)
                x[i] = std::uint8_t(x[i] + x[i - bpp]);
            return true;
        }
        // With no left neighbour a and c are 0, and Paeth then yields the byte above.
        for (std::size_t i = 0; i < bpp && i < n; ++i)
            x[i] = std::uint8_t(x[i] + oben[i]);
        for (std::size_t i = bpp; i < n; ++i)
            x[i] = std::uint8_t(x[i] + PngDecoder::Paeth(x[i - bpp], oben[i], oben[i - bpp]));
        return true;
    default:
        return false;
    }
}

// Undoes the row filters of one pass in place; returns the offset after it.
std::size_t Unfilter(std::vector<std::uint8_t>& data, std::size_t position, int rows, std::size_t n,
    int channels, int depth)
{
    // The filter distance is at least one byte: 1-bit gray gives 1 / 8 = 0 and is raised to 1,
    // while 16-bit RGB gives 6.
    const std::size_t bpp = std::max<std::size_t>(1, std::size_t(channels) * std::size_t(depth) / 8);
    // Starts as null on every call, because the first row of each Adam7 pass has no row above it.
    std::uint8_t* oben = nullptr;
    for (int zeile = 0; zeile < rows; ++zeile) {
        // position never passes the end of data, so the subtraction cannot wrap.
        if (data.size() - position < n + 1)
            Kaputt("PNG-Bilddaten zu kurz.");
        const int typ = data[position];
        std::uint8_t* x = data.data() + position + 1;
        if (!UnfilterZeile(typ, x, oben, n, bpp))
            Kaputt("Unbekannter PNG-Zeilenfilter " + std::to_string(typ) + ".");
        // Later filters refer to restored bytes, so the rows must be processed from top to bottom.
        // The pointer stays valid because data is not resized here.
        oben = x;
        position += n + 1;
    }
    return position;
}

// 8-bit grey, grey and alpha, RGB or RGBA samples to premultiplied words, as
// the image front computes them: (s x a + 127) / 255 per colour.
void PremultipliziereZeile(const std::uint8_t* s, int channels, std::uint32_t* out, std::size_t anzahl) noexcept
{
    // Equals (v x a + 127) / 255 for byte values but needs no division: 200 at alpha 128 gives x =
    // 25728 and a result of 100.
    auto mal = [](std::uint32_t v, std::uint32_t a) {
        const std::uint32_t x = v * a + 128;
        return (x + (x >> 8)) >> 8;
    };
    switch (channels) {
    case 1:
        // The multiplication copies the gray value into three bytes: 0x40 becomes 0x404040.
        for (std::size_t i = 0; i < anzahl; ++i)
            out[i] = 0xFF00'0000u | std::uint32_t(s[i]) * 0x0001'0101u;
        break;
    case 2:
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::uint32_t a = s[2 * i + 1];
            out[i] = a << 24 | mal(s[2 * i], a) * 0x0001'0101u;
        }
        break;
    case 3:
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::uint8_t* p = s + 3 * i;
            out[i] = 0xFF00'0000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
        break;
    // Four channels. The word holds alpha, red, green and blue from the highest byte down.
    default:
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::uint8_t* p = s + 4 * i;
            const std::uint32_t a = p[3];
            out[i] = a << 24 | mal(p[0], a) << 16 | mal(p[1], a) << 8 | mal(p[2], a);
        }
        break;
    }
}

unsigned ReadSubByte(const std::uint8_t* zeile, std::size_t l, int depth) noexcept
{
    // Samples are packed from the highest bit down. At depth 2, sample 5 lies in byte 1 with shift
    // 8 - 2 x 2 = 4.
    const std::size_t proByte = std::size_t(8 / depth);
    const int shift = 8 - depth * int(l % proByte + 1);
    return (zeile[l / proByte] >> shift) & ((1u << depth) - 1);
}

// Every index's premultiplied word, as Decode and the image front give it:
// an index beyond the palette is opaque black, one beyond tRNS opaque.
std::array<std::uint32_t, 256> PaletteWorte(const PngChunks& c) noexcept
{
    // Filling all 256 entries means that any index byte can be looked up without a range check.
    // c.Palette must not be null, which PruefeKopf ensures for colour type 3.
    std::array<std::uint32_t, 256> worte{};
    const auto& plte = *c.Palette;
    const std::size_t eintraege = plte.size() / 3;
    const std::size_t alphas = c.Transparency ? std::min(c.Transparency->size(), eintraege) : 0;
    for (std::size_t i = 0; i < worte.size(); ++i) {
        const std::uint32_t a = i < alphas ? (*c.Transparency)[i] : 255;
        std::uint32_t rgb = 0;
        // The colours are premultiplied here once per entry: (200, 100, 50) with alpha 128 becomes
        // 0x80643219.
        if (i < eintraege)
            for (int k = 0; k < 3; ++k)
                rgb = rgb << 8 | (std::uint32_t(plte[3 * i + std::size_t(k)]) * a + 127) / 255;
        worte[i] = a << 24 | rgb;
    }
    return worte;
}

void PaletteZeile(const std::uint8_t* s, int depth, const std::array<std::uint32_t, 256>& tabelle,
    std::uint32_t* out, std::size_t anzahl) noexcept
{
    // At depth 8 the byte itself is the index, so the bit extraction is skipped.
    if (depth == 8) {
        for (std::size_t i = 0; i < anzahl; ++i)
            out[i] = tabelle[s[i]];
        return;
    }
    for (std::size_t i = 0; i < anzahl; ++i)
        out[i] = tabelle[ReadSubByte(s, i, depth)];
}


// The transparent colour of a 16-bit image. DecodeRaw sets Aktiv only for gray or RGB with a long
// enough tRNS; gray uses Wert[0] alone.
struct Schluessel {
    bool Aktiv = false;
    unsigned Wert[3] = {0, 0, 0};
};

// Places the unfiltered rows of one pass into the sample buffer.
void ScatterPass(const PngChunks& c, int pass, PngDecoder::PassGroesse groesse, const std::uint8_t* daten,
    std::size_t n, PngDecoder::Rohbild& bild, const Schluessel& schluessel)
{
    const int channels = c.Channels();
    const int depth = c.BitDepth;
    // Without interlacing the image is one pass that starts at 0 and advances by 1.
    const int x0 = c.Interlaced ? kXStart[pass] : 0;
    const int y0 = c.Interlaced ? kYStart[pass] : 0;
    const int dx = c.Interlaced ? kXStep[pass] : 1;
    const int dy = c.Interlaced ? kYStep[pass] : 1;
    const std::size_t w = std::size_t(c.Width);
    for (int i = 0; i < groesse.Hoehe; ++i) {
        // Rows still carry their filter byte, hence the step of n + 1 and the extra 1.
        const std::uint8_t* zeile = daten + std::size_t(i) * (n + 1) + 1;
        const std::size_t y = std::size_t(y0) + std::size_t(dy) * std::size_t(i);
        std::uint8_t* ziel = bild.Samples.data() + y * w * std::size_t(channels);
        // This also covers the last Adam7 pass, whose rows span the full width and only skip
        // lines.
        if (depth == 8 && dx == 1) {
            std::memcpy(ziel, zeile, w * std::size_t(channels));
            continue;
        }
        for (int j = 0; j < groesse.Breite; ++j) {
            const std::size_t x = std::size_t(x0) + std::size_t(dx) * std::size_t(j);
            std::uint8_t* pixel = ziel + x * std::size_t(channels);
            // Starts as a hit when a key is active, and the first channel that differs clears it.
            bool treffer = schluessel.Aktiv;
            for (int k = 0; k < channels; ++k) {
                const std::size_t l = std::size_t(channels) * std::size_t(j) + std::size_t(k);
                if (depth == 8) {
                    pixel[k] = zeile[l];
                } else if (depth == 16) {
                    // Only the high byte is kept, but the key is compared with all 16 bits: 0x1234
                    // and 0x1235 both store 0x12 and are still told apart.
                    pixel[k] = zeile[2 * l];
                    if (treffer && (unsigned(zeile[2 * l]) << 8 | zeile[2 * l + 1]) != schluessel.Wert[k])
                        treffer = false;
                } else {
                    // The value stays unscaled, because it may be a palette index; Decode
                    // stretches gray afterwards.
                    pixel[k] = std::uint8_t(ReadSubByte(zeile, l, depth));
                }
            }
            if (treffer)
                bild.Schluesseltreffer[y * w + x] = true;
        }
    }
}

void StretchGray(std::vector<std::uint8_t>& samples, int depth)
{
    // Maps the full range to 0..255: at depth 2 the values 0, 1, 2, 3 become 0, 85, 170, 255.
    // ScaleKey uses the same formula, so gray keys still match after stretching.
    const unsigned max = (1u << depth) - 1;
    for (auto& v : samples)
        v = std::uint8_t(unsigned(v) * 255 / max);
}

// Big-endian read without a bounds check; the callers test the tRNS length beforehand.
unsigned Be16(const std::vector<std::uint8_t>& b, std::size_t i)
{
    return unsigned(b[i]) << 8 | b[i + 1];
}

// The alpha of each pixel from tRNS, or empty when every pixel stays opaque.
std::vector<std::uint8_t> TransparencyMask(const PngChunks& c, const PngDecoder::Rohbild& bild, std::size_t pixel)
{
    std::vector<std::uint8_t> alpha;
    const auto& trns = *c.Transparency;
    const auto& s = bild.Samples;
    // The mask is created at the first pixel that is not opaque, so an image without one costs no
    // memory and returns an empty vector.
    auto setze = [&](std::size_t i, std::uint8_t a) {
        if (alpha.empty())
            alpha.assign(pixel, 255);
        alpha[i] = a;
    };
    if (c.ColorType == 0 && trns.size() >= 2) {
        // At 16 bits the stored samples have lost their low bytes, so the hits recorded by
        // ScatterPass decide.
        if (c.BitDepth == 16) {
            for (std::size_t i = 0; i < pixel; ++i)
                if (bild.Schluesseltreffer[i])
                    setze(i, 0);
        } else {
            // The samples have been stretched by now, so the key must be too: 5 at depth 4 is
            // compared as 85.
            const std::uint8_t key = PngDecoder::ScaleKey(Be16(trns, 0), c.BitDepth);
            for (std::size_t i = 0; i < pixel; ++i)
                if (s[i] == key)
                    setze(i, 0);
        }
    } else if (c.ColorType == 2 && trns.size() >= 6) {
        if (c.BitDepth == 16) {
            for (std::size_t i = 0; i < pixel; ++i)
                if (bild.Schluesseltreffer[i])
                    setze(i, 0);
        } else {
            const std::uint8_t r = PngDecoder::ScaleKey(Be16(trns, 0), c.BitDepth);
            const std::uint8_t g = PngDecoder::ScaleKey(Be16(trns, 2), c.BitDepth);
            const std::uint8_t b = PngDecoder::ScaleKey(Be16(trns, 4), c.BitDepth);
            for (std::size_t i = 0; i < pixel; ++i)
                if (s[3 * i] == r && s[3 * i + 1] == g && s[3 * i + 2] == b)
                    setze(i, 0);
        }
    } else if (c.ColorType == 3) {
        // tRNS may be shorter than the palette, in which case the remaining entries are opaque;
        // surplus entries are ignored.
        const std::size_t eintraege = std::min(trns.size(), c.Palette->size() / 3);
        for (std::size_t i = 0; i < pixel; ++i)
            if (s[i] < eintraege && trns[s[i]] != 255)
                setze(i, trns[s[i]]);
    }
    return alpha;
}

}

int PngChunks::Channels() const noexcept
{
    return KanaeleVon(ColorType);
}

std::string PngChunks::ToString() const
{
    return RecordText("PngChunks")
        .Feld("Width", Width)
        .Feld("Height", Height)
        .Feld("BitDepth", BitDepth)
        .Feld("ColorType", ColorType)
        .Feld("Interlaced", Interlaced)
        .FeldText("Palette", ByteText(Palette))
        .FeldText("Transparency", ByteText(Transparency))
        .FeldText("Idat", ByteText(Idat))
        .Feld("Channels", Channels())
        .Str();
}

bool PngDecoder::IsPng(std::span<const std::uint8_t> data) noexcept
{
    return data.size() >= 8 && std::memcmp(data.data(), kSignatur.data(), 8) == 0;
}

PngChunks PngDecoder::ReadChunks(std::span<const std::uint8_t> data)
{
    if (!IsPng(data))
        Kaputt("Kein PNG (Signatur fehlt).");
    bool kopf = false;
    std::int64_t width = 0, height = 0;
    int depth = 0, colorType = 0, kompression = 0, filter = 0, interlace = 0;
    std::shared_ptr<std::vector<std::uint8_t>> palette, trns;
    std::vector<std::pair<std::size_t, std::size_t>> idatTeile;
    std::uint64_t idatSumme = 0;
    std::size_t pos = 8;
    // pos never exceeds the size, so the subtraction cannot wrap. Fewer than 8 remaining bytes end
    // the loop like an IEND.
    while (data.size() - pos >= 8) {
        const auto laenge = Lies<std::uint32_t, Endian::Big>(data, pos);
        // A chunk has 12 bytes besides its contents: length, type and CRC. Subtracting these from
        // the remainder, instead of adding to the length, keeps the comparison free of overflow.
        if ((laenge & 0x8000'0000u) || data.size() - pos < 12 || data.size() - pos - 12 < laenge)
            Kaputt("PNG-Chunk abgeschnitten.");
        const std::size_t inhalt = pos + 8;
        if (TypIst(data, pos + 4, "IHDR")) {
            if (laenge < 13)
                Kaputt("IHDR zu kurz.");
            kopf = true;
            // Read as signed, so a size with the top bit set turns negative and is refused after
            // the loop.
            width = Lies<std::int32_t, Endian::Big>(data, inhalt);
            height = Lies<std::int32_t, Endian::Big>(data, inhalt + 4);
            depth = data[inhalt + 8];
            colorType = data[inhalt + 9];
            kompression = data[inhalt + 10];
            filter = data[inhalt + 11];
            interlace = data[inhalt + 12];
        } else if (TypIst(data, pos + 4, "PLTE")) {
            // The first PLTE counts and later ones are ignored; tRNS is treated the same way.
            if (!palette)
                palette = std::make_shared<std::vector<std::uint8_t>>(
                    data.begin() + std::ptrdiff_t(inhalt), data.begin() + std::ptrdiff_t(inhalt + laenge));
        } else if (TypIst(data, pos + 4, "tRNS")) {
            if (!trns)
                trns = std::make_shared<std::vector<std::uint8_t>>(
                    data.begin() + std::ptrdiff_t(inhalt), data.begin() + std::ptrdiff_t(inhalt + laenge));
        } else if (TypIst(data, pos + 4, "IDAT")) {
            idatSumme += laenge;
            // The limit is checked while only offsets are collected, before any image data are
            // copied.
            if (idatSumme > kMaxIdat)
                Kaputt("PNG-IDAT ueberschreitet das Speicherbudget.");
            idatTeile.emplace_back(inhalt, laenge);
        } else if (TypIst(data, pos + 4, "IEND")) {
            break;
        }
        // Steps over contents and CRC: an IHDR at 8 with 13 bytes leads to the next chunk at 33.
        pos += std::size_t(laenge) + 12;
    }
    if (!kopf || width <= 0 || height <= 0)
        Kaputt("PNG ohne gueltigen IHDR.");
    if (kompression != 0)
        throw NotSupportedException("PNG mit Kompressionsverfahren " + std::to_string(kompression)
            + " wird nicht unterstuetzt (der Standard kennt nur 0 = Deflate).");
    if (filter != 0)
        throw NotSupportedException("PNG mit Filterverfahren " + std::to_string(filter)
            + " wird nicht unterstuetzt (der Standard kennt nur 0).");
    if (interlace >= 2)
        throw NotSupportedException("PNG mit Interlace-Verfahren " + std::to_string(interlace)
            + " wird nicht unterstuetzt (der Standard kennt nur 0 = keines und 1 = Adam7).");
    // The header is checked before the IDAT parts are joined, so a refused image costs no large
    // allocation.
    PruefeKopf(width, height, depth, colorType, palette.get());

    auto idat = std::make_shared<std::vector<std::uint8_t>>();
    // The sum is known, so joining the parts needs a single allocation. The deflate stream runs
    // across chunk borders and has to be contiguous for the inflaters.
    idat->reserve(std::size_t(idatSumme));
    for (const auto& [offset, laenge] : idatTeile)
        idat->insert(idat->end(), data.begin() + std::ptrdiff_t(offset),
            data.begin() + std::ptrdiff_t(offset + laenge));

    PngChunks c;
    c.Width = int(width);
    c.Height = int(height);
    c.BitDepth = depth;
    c.ColorType = colorType;
    c.Interlaced = interlace == 1;
    c.Palette = std::move(palette);
    c.Transparency = std::move(trns);
    c.Idat = std::move(idat);
    return c;
}

void PngDecoder::PruefeKopf(std::int64_t width, std::int64_t height, int depth, int colorType,
    const std::vector<std::uint8_t>* palette)
{
    if (width <= 0 || height <= 0)
        Kaputt("PNG ohne gueltigen IHDR.");
    // ReadChunks passes values from 32-bit fields, so their product fits into 64 bits.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixel)
        Kaputt("PNG ist zu gross: " + std::to_string(width) + "x" + std::to_string(height)
            + " Pixel ueberschreitet die Grenze von " + std::to_string(kMaxPixel) + " Pixeln.");
    ValidateColorTypeAndDepth(colorType, depth);
    // Whole RGB triples are required, because later code takes the size divided by 3 as the number
    // of entries.
    if (colorType == 3 && (!palette || palette->size() < 3 || palette->size() % 3 != 0))
        Kaputt("Indexed-PNG mit fehlender/ungueltiger PLTE.");
}

void PngDecoder::ValidateColorTypeAndDepth(int colorType, int depth)
{
    bool erlaubt = false;
    switch (colorType) {
    case 0: erlaubt = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: erlaubt = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2:
    case 4:
    case 6: erlaubt = depth == 8 || depth == 16; break;
    // An unknown colour type counts as invalid data, whereas a known type with an undefined depth
    // is reported as not supported.
    default: Kaputt("Unbekannter PNG-Farbtyp " + std::to_string(colorType) + ".");
    }
    if (!erlaubt)
        throw NotSupportedException("PNG mit Farbtyp " + std::to_string(colorType) + " und " + std::to_string(depth)
            + " Bit wird nicht unterstuetzt — diese Kombination ist im PNG-Standard nicht vorgesehen.");
}

PngDecoder::PassGroesse PngDecoder::PassSize(int width, int height, int pass, bool interlaced) noexcept
{
    if (!interlaced)
        return {width, height};
    // Number of columns from the pass start in steps, rounded up: for pass 1 (start 4, step 8) a
    // width of 5 gives 8 / 8 = 1 and a width of 4 gives 7 / 8 = 0. The 64-bit sum cannot overflow
    // near the largest int.
    const std::int64_t w = (std::int64_t(width) + kXStep[pass] - kXStart[pass] - 1) / kXStep[pass];
    const std::int64_t h = (std::int64_t(height) + kYStep[pass] - kYStart[pass] - 1) / kYStep[pass];
    return {int(std::max<std::int64_t>(0, w)), int(std::max<std::int64_t>(0, h))};
}

int PngDecoder::Paeth(int a, int b, int c) noexcept
{
    // These are the distances from a + b - c to a, b and c, simplified. For a = 100, b = 50, c =
    // 60 they are 10, 40 and 30, so a is chosen.
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    // On a tie a goes before b and b before c; the encoder relied on this order, so it must not
    // change.
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

std::uint8_t PngDecoder::ScaleKey(unsigned key, int depth) noexcept
{
    if (depth == 8)
        return std::uint8_t(key & 0xFF);
    // Matches the samples of 16-bit images, which keep just their high byte.
    if (depth == 16)
        return std::uint8_t(key >> 8);
    const unsigned max = (1u << depth) - 1;
    return std::uint8_t((key & max) * 255 / max);
}

PngDecoder::Rohbild PngDecoder::DecodeRaw(const PngChunks& c)
{
    const int passes = c.Interlaced ? 7 : 1;
    const int channels = c.Channels();
    // Sums the row bytes plus one filter byte per row over all passes. An interlaced 8 x 8 gray
    // image of 8 bits has 64 sample bytes in 15 rows, hence 79.
    std::uint64_t erwartet = 0;
    for (int p = 0; p < passes; ++p) {
        const auto g = PassSize(c.Width, c.Height, p, c.Interlaced);
        // An empty pass takes no space in the stream, not even filter bytes, so the loop below
        // must skip it as well.
        if (g.Breite > 0 && g.Hoehe > 0)
            erwartet += (ZeilenBytes(g.Breite, channels, c.BitDepth) + 1) * std::uint64_t(g.Hoehe);
    }
    const std::uint64_t samples = std::uint64_t(c.Width) * std::uint64_t(c.Height) * std::uint64_t(channels);
    // Both sizes are checked before allocating: 1-bit gray grows about eightfold when each sample
    // gets its own byte.
    if (erwartet > kMaxBytes || samples > kMaxBytes)
        Kaputt("PNG-Bild ueberschreitet das Speicherbudget.");

    auto daten = Inflate(*c.Idat, std::size_t(erwartet));
    Rohbild bild;
    bild.Samples.assign(std::size_t(samples), 0);

    // 16-bit colour keys are compared on the full samples, before they are cut to 8 bits.
    Schluessel schluessel;
    if (c.BitDepth == 16 && c.Transparency) {
        const auto& t = *c.Transparency;
        if (c.ColorType == 0 && t.size() >= 2) {
            schluessel.Aktiv = true;
            schluessel.Wert[0] = Be16(t, 0);
        } else if (c.ColorType == 2 && t.size() >= 6) {
            schluessel.Aktiv = true;
            for (int k = 0; k < 3; ++k)
                schluessel.Wert[k] = Be16(t, std::size_t(2 * k));
        }
        // Allocated under the same conditions that TransparencyMask tests before it reads the
        // hits.
        if (schluessel.Aktiv)
            bild.Schluesseltreffer.assign(std::size_t(c.Width) * std::size_t(c.Height), false);
    }

    std::size_t position = 0;
    for (int p = 0; p < passes; ++p) {
        const auto g = PassSize(c.Width, c.Height, p, c.Interlaced);
        if (g.Breite <= 0 || g.Hoehe <= 0)
            continue;
        const std::size_t n = ZeilenBytes(g.Breite, channels, c.BitDepth);
        // Unfilter returns the offset after the pass, so its start is kept for ScatterPass.
        const std::size_t anfang = position;
        position = Unfilter(daten, position, g.Hoehe, n, channels, c.BitDepth);
        ScatterPass(c, p, g, daten.data() + anfang, n, bild, schluessel);
    }
    return bild;
}

bool PngDecoder::Zeilenweise(const PngChunks& c) noexcept
{
    // A colour key needs a comparison per pixel, which this route does not make. tRNS on a palette
    // image is fine, since PaletteWorte works it into the table.
    const bool schluessel = c.Transparency && (c.ColorType == 0 || c.ColorType == 2);
    return !c.Interlaced && !schluessel && (c.BitDepth == 8 || c.ColorType == 3);
}

std::optional<std::vector<std::uint32_t>> PngDecoder::DecodeWorte(const PngChunks& c)
{
    if (!Zeilenweise(c))
        return std::nullopt;
    const bool palette = c.ColorType == 3;
    const int channels = c.Channels();
    const std::size_t n = ZeilenBytes(c.Width, channels, c.BitDepth);
    const std::uint64_t erwartet = (std::uint64_t(n) + 1) * std::uint64_t(c.Height);
    const std::uint64_t samples = std::uint64_t(c.Width) * std::uint64_t(c.Height) * std::uint64_t(channels);
    // Exceeding the budget gives nullopt here, where DecodeRaw throws.
    if (erwartet > kMaxBytes || samples > kMaxBytes)
        return std::nullopt;
    // PaletteWorte dereferences the palette, so it is called for palette images only.
    const auto tabelle = palette ? PaletteWorte(c) : std::array<std::uint32_t, 256>{};

    // The buffer keeps the last 32 KiB of output (the deflate window);
    // whole lines are copied out and unfiltered against the line above.
    const std::size_t zeile = n + 1;
    // After each move at most the window or one unfinished line stays behind, whichever is larger.
    // The second term then leaves room for a block or a full line, so every round can progress.
    const std::size_t platz = std::max<std::size_t>(32768, zeile) + std::max(kBlockBytes, zeile);
    Bildbytes puffer(platz + Inflater::kUeberhang);
    // Holds two unfiltered rows, the current one and the one above, which swap roles after each
    // line.
    Bildbytes zeilen(2 * n);
    std::uint8_t* jetzt = zeilen.data();
    std::uint8_t* vorher = zeilen.data() + n;
    Inflater inflater(*c.Idat);
    // fuellung is the end of the inflated bytes and anfang the start of the first line not yet
    // taken; anfang never exceeds fuellung.
    std::size_t fuellung = 0, anfang = 0;
    const std::size_t breite = std::size_t(c.Width);
    const std::size_t bpp = std::max<std::size_t>(1, std::size_t(channels) * std::size_t(c.BitDepth) / 8);
    std::vector<std::uint32_t> pixels(breite * std::size_t(c.Height));
    for (int y = 0; y < c.Height;) {
        // Bytes still to be inflated for the rest of the image, less those already waiting. It
        // keeps the limit passed to Weiter from going past the last line.
        const std::size_t fehlt = std::size_t(c.Height - y) * zeile - (fuellung - anfang);
        const auto stand = inflater.Weiter(puffer.data(), fuellung, std::min(platz, fuellung + fehlt));
        for (; y < c.Height && fuellung - anfang >= zeile; ++y, anfang += zeile) {
            // The line is copied out before unfiltering, because later back references of the
            // deflate stream read the buffer and need the original bytes.
            std::memcpy(jetzt, puffer.data() + anfang + 1, n);
            if (!UnfilterZeile(puffer[anfang], jetzt, y > 0 ? vorher : nullptr, n, bpp))
                return std::nullopt;
            std::uint32_t* ziel = pixels.data() + std::size_t(y) * breite;
            if (palette)
                PaletteZeile(jetzt, c.BitDepth, tabelle, ziel, breite);
            else
                PremultipliziereZeile(jetzt, channels, ziel, breite);
            std::swap(jetzt, vorher);
        }
        // Checked before stand, so a complete image counts whatever the inflater reports last.
        if (y == c.Height)
            break;
        // Lines are missing and no more output will come.
        if (stand != Inflater::Stand::Mehr)
            return std::nullopt;
        // Drops what neither the window nor the unfinished line needs. With fuellung 160000 and
        // anfang 159000, 127232 bytes go, 32768 stay and anfang becomes 31768.
        const std::size_t von = std::min(fuellung > 32768 ? fuellung - 32768 : 0, anfang);
        std::memmove(puffer.data(), puffer.data() + von, fuellung - von);
        fuellung -= von;
        anfang -= von;
    }
    return pixels;
}

RgbaImage PngDecoder::Decode(std::span<const std::uint8_t> data)
{
    const PngChunks c = ReadChunks(data);
    Rohbild bild = DecodeRaw(c);
    // Has to precede TransparencyMask, which compares gray samples with a stretched key.
    if (c.ColorType == 0 && c.BitDepth < 8)
        StretchGray(bild.Samples, c.BitDepth);
    const std::size_t pixel = std::size_t(c.Width) * std::size_t(c.Height);
    std::vector<std::uint8_t> alpha;
    if (c.Transparency && (c.ColorType == 0 || c.ColorType == 2 || c.ColorType == 3))
        alpha = TransparencyMask(c, bild, pixel);

    // The samples already have the RGBA layout and are handed over without a copy.
    if (c.ColorType == 6)
        return RgbaImage(c.Width, c.Height, std::move(bild.Samples));
    const auto& s = bild.Samples;
    std::vector<std::uint8_t> rgba(pixel * 4);
    const std::size_t eintraege = c.Palette ? c.Palette->size() / 3 : 0;
    for (std::size_t i = 0; i < pixel; ++i) {
        std::uint8_t* o = rgba.data() + 4 * i;
        switch (c.ColorType) {
        case 0:
            o[0] = o[1] = o[2] = s[i];
            break;
        case 2:
            o[0] = s[3 * i];
            o[1] = s[3 * i + 1];
            o[2] = s[3 * i + 2];
            break;
        case 3:
            // An index beyond the palette becomes black, in line with PaletteWorte.
            if (s[i] < eintraege) {
                std::memcpy(o, c.Palette->data() + 3 * std::size_t(s[i]), 3);
            } else {
                o[0] = o[1] = o[2] = 0;
            }
            break;
        case 4:
            o[0] = o[1] = o[2] = s[2 * i];
            o[3] = s[2 * i + 1];
            // Skips the assignment after the switch, which would overwrite the alpha taken from
            // the sample.
            continue;
        default:
            break;
        }
        // An empty mask means that every pixel is opaque. The colours stay unmultiplied here,
        // unlike the words from DecodeWorte.
        o[3] = alpha.empty() ? 255 : alpha[i];
    }
    return RgbaImage(c.Width, c.Height, std::move(rgba));
}

}
