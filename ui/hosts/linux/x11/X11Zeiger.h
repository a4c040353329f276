#pragma once
// The X11 connection's cursors: the standard shapes, filled on first use
// from the cursor theme, else the X cursor font, and image cursors built
// through libXcursor when it is there.

#include "ui/framework/input/Cursor.h"
#include "ui/hosts/linux/Bibliotheken.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI::Linux {

class X11Zeiger {
public:
    static constexpr std::size_t kArten = 14;

    X11Zeiger(XDisplay* display, unsigned long wurzel) noexcept
        : m_display(display)
        , m_wurzel(wurzel)
    {
    }
    // Image cursors kept at most; the table starts afresh when full.
    static constexpr std::size_t kMaxBilder = 32;

    // An image cursor's own shape when it can be built, else its standard one.
    unsigned long Handle(const Cursor& cursor);
    unsigned long Standard(CursorArt art);
    void Dispose() noexcept;
    std::size_t Bilder() const noexcept { return m_bilder.size(); }

private:
    struct Bildcursor {
        // Held, so the key's address cannot be reused by another image.
        std::shared_ptr<const Graphics::BitmapSource> bild;
        std::int32_t x;
        std::int32_t y;
        unsigned long handle;
    };

    unsigned long Leer();
    unsigned long Bild(const Cursor& cursor);
    const XcursorEinsprunge* Xcursor() noexcept;
    void GibBilderFrei() noexcept;

    XDisplay* m_display;
    unsigned long m_wurzel;
    std::array<unsigned long, kArten> m_standard{};
    std::vector<Bildcursor> m_bilder;
    bool m_ohneXcursor = false;
};

}
