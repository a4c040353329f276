#pragma once
// How frames reach the X server: the server's pixel layout with the copy of
// surface pixels into it, and the MIT-SHM segments the server reads in place.

#include "ui/graphics/raster/PixelRechteck.h"
#include "ui/hosts/linux/Bibliotheken.h"

#include <cstdint>
#include <optional>

namespace Zerant::UI::Raster {
class PixelFlaeche;
}

namespace Zerant::UI::Linux {

class X11Verbindung;

// The server's pixel layout and the copy of surface pixels into it. The
// surface is A<<24|R<<16|G<<8|B; a 32-bit image with those masks in
// little-endian order takes it as it is, any other layout of 16 or 32 bits
// per pixel with contiguous masks of at most 8 bits is converted.
struct X11Pixelformat {
    int Tiefe = 0;
    int BitsJePixel = 0;
    // 0 LSBFirst, 1 MSBFirst.
    int Bytefolge = 0;
    unsigned long Rot = 0;
    unsigned long Gruen = 0;
    unsigned long Blau = 0;

    // None for a layout we cannot draw into.
    static std::optional<X11Pixelformat> Aus(const XImage& bild) noexcept;
    bool Direkt() const noexcept;
    std::int32_t BytesJePixel() const noexcept { return BitsJePixel / 8; }
    // Copies the rectangle (already within both) into the image memory.
    void Schreibe(const Raster::PixelFlaeche& quelle, const Raster::PixelRechteck& rechteck, std::uint8_t* ziel,
        std::int32_t zeilenbytes) const noexcept;
};

// A MIT-SHM segment with its image header. A surface over it may outlive
// its window and the connection: the server's side then goes with the window.
struct X11Segment {
    // Set while the server has the segment attached.
    XDisplay* display = nullptr;
    XShmSegmentInfo info{};
    XImage* bild = nullptr;

    X11Segment() = default;
    X11Segment(const X11Segment&) = delete;
    X11Segment& operator=(const X11Segment&) = delete;
    ~X11Segment();
    // The client's mapping stays until the surface goes.
    void Trenne() noexcept;
};

class X11Shm {
public:
    X11Shm() = delete;
    // An image of the connection's visual over a new segment the server has
    // attached, or none; one failure switches shared memory off for every
    // later window of the connection.
    static XImage* HaengeAn(X11Verbindung& verbindung, std::int32_t breite, std::int32_t hoehe, XShmSegmentInfo& segment);
    // Detaches the server, waits until it let go, and unmaps our side.
    static void Loese(XDisplay* display, XShmSegmentInfo& segment) noexcept;
};

}
