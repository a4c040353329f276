#pragma once
// A pointer cursor: a standard shape, or a bitmap with its hotspot. Bitmap
// pixels are premultiplied ARGB, like those of every BitmapSource here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Zerant::UI::Graphics {
class BitmapSource;
}

namespace Zerant::UI {

enum class CursorArt : std::uint8_t {
    Arrow = 0,
    IBeam = 1,
    Hand = 2,
    Wait = 3,
    AppStarting = 4,
    Cross = 5,
    Help = 6,
    No = 7,
    SizeAll = 8,
    SizeNS = 9,
    SizeWE = 10,
    SizeNESW = 11,
    SizeNWSE = 12,
    None = 13,
};

class Cursor {
public:
    static constexpr int kMaxSeite = 256;

    explicit Cursor(CursorArt art) noexcept
        : m_art(art)
    {
    }

    // ArgumentNullException "bild"; ArgumentOutOfRangeException "bild" for a
    // side below 1 or above 256 pixels. The hotspot is clamped into the bitmap.
    static std::shared_ptr<const Cursor> AusBild(
        std::shared_ptr<const Graphics::BitmapSource> bild, std::int32_t hotspotX, std::int32_t hotspotY);

    const std::shared_ptr<const Graphics::BitmapSource>& Bild() const noexcept { return m_bild; }
    std::int32_t HotspotX() const noexcept { return m_hotspotX; }
    std::int32_t HotspotY() const noexcept { return m_hotspotY; }
    CursorArt Art() const noexcept { return m_art; }

    std::string ToString() const;

private:
    std::shared_ptr<const Graphics::BitmapSource> m_bild;
    std::int32_t m_hotspotX = 0;
    std::int32_t m_hotspotY = 0;
    CursorArt m_art;
};

// The standard cursors, one per CursorArt in value order, made once.
class Cursors {
public:
    Cursors() = delete;
    static const std::shared_ptr<const Cursor>& Von(CursorArt art);
    static const std::shared_ptr<const Cursor>& Arrow() { return Von(CursorArt::Arrow); }
    // The drag cursors of Ziehzeiger, made once.
    static const std::shared_ptr<const Cursor>& ZiehenVerschieben();
    static const std::shared_ptr<const Cursor>& ZiehenKopieren();
    static const std::shared_ptr<const Cursor>& ZiehenVerknuepfen();
};

}
