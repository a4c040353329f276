/*
 * Turns a Cursor into an X cursor handle and caches it. Handle looks an image up by bitmap and
 * hotspot, builds it through Bild on a miss, and otherwise falls back to Standard, which fills one
 * slot per shape. The handles belong to these two caches, so callers must not free them. Dispose
 * needs the display still open, because each free goes through it.
 */
#include "ui/hosts/linux/x11/X11Zeiger.h"

#include "ui/framework/input/Cursor.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include <algorithm>
#include <string>

namespace Zerant::UI::Linux {

unsigned long X11Zeiger::Handle(const Cursor& cursor)
{
    const auto& bild = cursor.Bild();
    if (!bild)
        return Standard(cursor.Art());
    for (const Bildcursor& b : m_bilder) {
        if (b.bild == bild && b.x == cursor.HotspotX() && b.y == cursor.HotspotY())
            return b.handle;
    }
    const unsigned long handle = Bild(cursor);
    if (!handle)
        return Standard(cursor.Art());
    // Checked only once the new handle exists and before it is stored, so it is not freed with the
    // rest: with 32 entries kept, the next new image leaves a table of one.
    if (m_bilder.size() >= kMaxBilder)
        GibBilderFrei();
    m_bilder.push_back({ bild, cursor.HotspotX(), cursor.HotspotY(), handle });
    return handle;
}

const XcursorEinsprunge* X11Zeiger::Xcursor() noexcept
{
    if (m_ohneXcursor)
        return nullptr;
    try {
        return &XcursorEinsprunge::Lade();
    } catch (const BibliothekFehltException&) {
    } catch (const EinsprungFehltException&) {
    }
    // Remembered so that later lookups skip the failing load and its exception.
    m_ohneXcursor = true;
    return nullptr;
}

unsigned long X11Zeiger::Bild(const Cursor& cursor)
{
    const XcursorEinsprunge* xc = Xcursor();
    const auto& quelle = cursor.Bild();
    if (!xc || !quelle || quelle->PixelWidth() <= 0 || quelle->PixelHeight() <= 0)
        return 0;
    XcursorImage* bild = xc->XcursorImageCreate(quelle->PixelWidth(), quelle->PixelHeight());
    if (!bild)
        return 0;
    // A hotspot of 40 in an image 32 wide becomes 31. The size check above keeps the upper bound
    // from going below 0.
    bild->xhot = static_cast<std::uint32_t>(std::clamp(cursor.HotspotX(), 0, quelle->PixelWidth() - 1));
    bild->yhot = static_cast<std::uint32_t>(std::clamp(cursor.HotspotY(), 0, quelle->PixelHeight() - 1));
    const std::size_t anzahl = static_cast<std::size_t>(bild->width) * bild->height;
    unsigned long handle = 0;
    if (LinuxCursor::Kopiere(cursor, { bild->pixels, anzahl }))
        handle = xc->XcursorImageLoadCursor(m_display, bild);
    xc->XcursorImageDestroy(bild);
    return handle;
}

void X11Zeiger::GibBilderFrei() noexcept
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    for (const Bildcursor& b : m_bilder)
        x.XFreeCursor(m_display, b.handle);
    m_bilder.clear();
}

unsigned long X11Zeiger::Standard(CursorArt art)
{
    // A value outside the table, such as 14 or a negative one, uses slot 0.
    const auto platz = static_cast<std::size_t>(art) < kArten ? static_cast<std::size_t>(art) : 0;
    // 0 also marks a shape that failed to load, so that one is tried again on the next call.
    if (m_standard[platz])
        return m_standard[platz];
    const X11Einsprunge& x = X11Einsprunge::Lade();
    unsigned long handle = 0;
    if (static_cast<CursorArt>(platz) == CursorArt::None) {
        handle = Leer();
    } else {
        if (const XcursorEinsprunge* xc = Xcursor()) {
            for (std::string_view name : LinuxCursor::Namen(static_cast<CursorArt>(platz))) {
                handle = xc->XcursorLibraryLoadCursor(m_display, std::string(name).c_str());
                if (handle)
                    break;
            }
        }
        if (!handle) {
            const std::int32_t glyphe = LinuxCursor::Glyphe(static_cast<CursorArt>(platz));
            if (glyphe >= 0)
                handle = x.XCreateFontCursor(m_display, static_cast<unsigned>(glyphe));
        }
    }
    m_standard[platz] = handle;
    return handle;
}

unsigned long X11Zeiger::Leer()
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    // The single zero bit serves as both shape and mask, so the cursor draws no pixel.
    const char null = 0;
    const unsigned long bitmap = x.XCreateBitmapFromData(m_display, m_wurzel, &null, 1, 1);
    if (!bitmap)
        return 0;
    XColor schwarz{};
    const unsigned long handle = x.XCreatePixmapCursor(m_display, bitmap, bitmap, &schwarz, &schwarz, 0, 0);
    x.XFreePixmap(m_display, bitmap);
    return handle;
}

void X11Zeiger::Dispose() noexcept
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    for (unsigned long& handle : m_standard) {
        if (handle)
            x.XFreeCursor(m_display, handle);
        handle = 0;
    }
    GibBilderFrei();
}

}
