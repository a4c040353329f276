/*
 * Checks whether the server's pixel layout can be drawn into, copies surface pixels into it, and
 * sets up memory the server reads directly. A layout must pass Aus before Schreibe uses it,
 * because the channel arithmetic relies on the mask widths checked there. HaengeAn attaches a
 * segment on both sides and Loese undoes both at once. X11Segment splits that release: Trenne ends
 * the server's part, the destructor unmaps ours.
 */
#include "ui/hosts/linux/x11/X11Pixelformat.h"

#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <bit>
#include <cstring>

namespace Zerant::UI::Linux {

namespace {

struct Maske {
    int schiebe = 0;
    int breite = 0;
};

// 0xF800 gives shift 11 and width 5. Only the lowest run of ones is measured, so gaps are left for
// Zusammenhaengend to find.
Maske Zerlege(unsigned long maske) noexcept
{
    if (maske == 0)
        return {};
    const int schiebe = std::countr_zero(maske);
    const int breite = std::countr_one(maske >> schiebe);
    return { schiebe, breite };
}

bool Zusammenhaengend(unsigned long maske) noexcept
{
    const Maske m = Zerlege(maske);
    // 0xF0F fails: its lowest run is 4 bits wide, but 0xF0F is not 0xF. The limit of 8 keeps the
    // shift in Kanal from going negative.
    return m.breite >= 1 && m.breite <= 8 && (maske >> m.schiebe) == ((1UL << m.breite) - 1);
}

unsigned long Kanal(std::uint32_t wert, Maske m) noexcept
{
    // Narrowing drops the low bits: 0xFF at width 5 and shift 11 becomes 31 << 11, or 0xF800.
    return static_cast<unsigned long>(wert >> (8 - m.breite)) << m.schiebe;
}

}

std::optional<X11Pixelformat> X11Pixelformat::Aus(const XImage& bild) noexcept
{
    X11Pixelformat f{ bild.depth, bild.bits_per_pixel, bild.byte_order, bild.red_mask, bild.green_mask, bild.blue_mask };
    if (f.BitsJePixel != 16 && f.BitsJePixel != 32)
        return std::nullopt;
    if (f.Bytefolge != 0 && f.Bytefolge != 1)
        return std::nullopt;
    if (!Zusammenhaengend(f.Rot) || !Zusammenhaengend(f.Gruen) || !Zusammenhaengend(f.Blau))
        return std::nullopt;
    // A mask above the pixel, such as 0xFF0000 at 16 bits, would lose its channel, since Schreibe
    // stores only BytesJePixel bytes.
    if ((f.Rot | f.Gruen | f.Blau) >> f.BitsJePixel != 0 && f.BitsJePixel < 64)
        return std::nullopt;
    return f;
}

bool X11Pixelformat::Direkt() const noexcept
{
    // The byte order must match the host's, because the direct path copies whole words as they lie
    // in memory.
    return BitsJePixel == 32 && Bytefolge == (std::endian::native == std::endian::little ? 0 : 1) && Rot == 0xFF0000
        && Gruen == 0xFF00 && Blau == 0xFF;
}

void X11Pixelformat::Schreibe(const Raster::PixelFlaeche& quelle, const Raster::PixelRechteck& rechteck,
    std::uint8_t* ziel, std::int32_t zeilenbytes) const noexcept
{
    const auto pixel = quelle.Pixel();
    if (Direkt()) {
        // The server's words are ours: whole rows at memory speed.
        const auto zeile = static_cast<std::size_t>(rechteck.Breite) * 4;
        // The rectangle has the same position in source and target. Source rows are Breite()
        // pixels apart, target rows zeilenbytes, which may include padding.
        for (std::int32_t y = rechteck.Y; y < rechteck.Unten(); ++y)
            std::memcpy(ziel + static_cast<std::size_t>(y) * static_cast<std::size_t>(zeilenbytes)
                    + static_cast<std::size_t>(rechteck.X) * 4,
                pixel.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(quelle.Breite()) + rechteck.X,
                zeile);
        return;
    }
    const Maske r = Zerlege(Rot);
    const Maske g = Zerlege(Gruen);
    const Maske b = Zerlege(Blau);
    const std::int32_t n = BytesJePixel();
    for (std::int32_t y = rechteck.Y; y < rechteck.Unten(); ++y) {
        const std::uint32_t* von = pixel.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(quelle.Breite());
        std::uint8_t* nach = ziel + static_cast<std::size_t>(y) * static_cast<std::size_t>(zeilenbytes);
        for (std::int32_t x = rechteck.X; x < rechteck.Rechts(); ++x) {
            const std::uint32_t p = von[x];
            const unsigned long wert
                = Kanal((p >> 16) & 0xFF, r) | Kanal((p >> 8) & 0xFF, g) | Kanal(p & 0xFF, b);
            std::uint8_t* stelle = nach + static_cast<std::size_t>(x) * static_cast<std::size_t>(n);
            for (std::int32_t i = 0; i < n; ++i) {
                // With two bytes per pixel and MSBFirst, i = 0 takes byte 1, the high one, and i =
                // 1 takes byte 0.
                const int byte = Bytefolge == 0 ? i : n - 1 - i;
                stelle[i] = static_cast<std::uint8_t>(wert >> (8 * byte));
            }
        }
    }
}

X11Segment::~X11Segment()
{
    Trenne();
    if (info.shmaddr)
        Libc::Shmdt(info.shmaddr);
}

// Clearing both pointers makes a second call do nothing, so the destructor can call this after an
// earlier detach.
void X11Segment::Trenne() noexcept
{
    if (display)
        XextEinsprunge::Lade().XShmDetach(display, &info);
    display = nullptr;
    if (bild) {
        bild->data = nullptr;
        X11Einsprunge::Lade().XFree(bild);
    }
    bild = nullptr;
}

XImage* X11Shm::HaengeAn(X11Verbindung& verbindung, std::int32_t breite, std::int32_t hoehe, XShmSegmentInfo& segment)
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    XDisplay* display = verbindung.Display();
    const XextEinsprunge& xext = XextEinsprunge::Lade();
    segment = {};
    XImage* bild = xext.XShmCreateImage(display, verbindung.Visual(), static_cast<unsigned>(verbindung.Tiefe()),
        kZPixmap, nullptr, &segment, static_cast<unsigned>(breite), static_cast<unsigned>(hoehe));
    const auto zurueck = [&]() -> XImage* {
        if (bild)
            x.XFree(bild);
        segment = {};
        // One failure switches shared memory off for every later window.
        verbindung.VerbieteShm();
        return nullptr;
    };
    if (!bild)
        return zurueck();
    constexpr int kIpcPrivate = 0;
    constexpr int kIpcCreat = 01000;
    constexpr int kIpcRmid = 0;
    // The row length comes from the image, as the server's rows may be padded.
    const std::uint64_t groesse = static_cast<std::uint64_t>(bild->bytes_per_line) * static_cast<std::uint64_t>(hoehe);
    const int id = Libc::Shmget(kIpcPrivate, groesse, kIpcCreat | 0600);
    if (id < 0)
        return zurueck();
    void* adresse = Libc::Shmat(id, nullptr, 0);
    if (adresse == reinterpret_cast<void*>(-1)) {
        Libc::Shmctl(id, kIpcRmid, nullptr);
        return zurueck();
    }
    segment.shmid = id;
    segment.shmaddr = static_cast<char*>(adresse);
    segment.readOnly = 0;
    bild->data = segment.shmaddr;
    // XShmAttach reports failure only through a later X error, so the error count is compared
    // across the XSync. That round trip also lets the server attach before the id is marked for
    // removal.
    const std::uint64_t fehler = X11Verbindung::Fehlerzahl();
    xext.XShmAttach(display, &segment);
    x.XSync(display, kFalse);
    // Removed now, the segment goes once both sides detach.
    Libc::Shmctl(id, kIpcRmid, nullptr);
    if (X11Verbindung::Fehlerzahl() != fehler) {
        Libc::Shmdt(adresse);
        bild->data = nullptr;
        return zurueck();
    }
    return bild;
}


// The image header is not freed here and remains the caller's. Without the XSync our side could be
// unmapped while the server still handles earlier requests.
void X11Shm::Loese(XDisplay* display, XShmSegmentInfo& segment) noexcept
{
    XextEinsprunge::Lade().XShmDetach(display, &segment);
    X11Einsprunge::Lade().XSync(display, kFalse);
    Libc::Shmdt(segment.shmaddr);
    segment = {};
}

}
