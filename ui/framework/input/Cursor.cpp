/*
 * Makes cursors from pictures and hands out shared ones for the built-in kinds and the three drag
 * effects. The shared cursors are created on first use and returned by reference, so repeated
 * calls yield the same object.
 */
#include "ui/framework/input/Cursor.h"

#include "base/Exception.h"
#include "ui/framework/input/Ziehzeiger.h"
#include "ui/graphics/BitmapSource.h"

#include <algorithm>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {
// Indexed by the numeric value of CursorArt, so the order must match the enum. The length also
// limits which kinds Cursors::Von accepts.
constexpr const char* kNamen[] = {"Arrow", "IBeam", "Hand", "Wait", "AppStarting", "Cross", "Help", "No", "SizeAll",
    "SizeNS", "SizeWE", "SizeNESW", "SizeNWSE", "None"};
constexpr std::size_t kArten = std::size(kNamen);
}

std::shared_ptr<const Cursor> Cursor::AusBild(
    std::shared_ptr<const Graphics::BitmapSource> bild, std::int32_t hotspotX, std::int32_t hotspotY)
{
    if (!bild)
        throw ArgumentNullException("bild");
    const int w = bild->PixelWidth(), h = bild->PixelHeight();
    if (w < 1 || h < 1 || w > kMaxSeite || h > kMaxSeite) {
        throw ArgumentOutOfRangeException(
            "bild", fmt::format("Ein Cursor-Bild hat 1 bis {} Pixel je Seite, nicht {} × {}.", kMaxSeite, w, h));
    }
    auto cursor = std::make_shared<Cursor>(CursorArt::Arrow);
    // Keeps the hotspot inside the picture: with a width of 16, 20 becomes 15 and -3 becomes 0.
    // The size check above ensures that the upper bound is not below 0.
    cursor->m_hotspotX = std::clamp(hotspotX, 0, w - 1);
    cursor->m_hotspotY = std::clamp(hotspotY, 0, h - 1);
    cursor->m_bild = std::move(bild);
    return cursor;
}

std::string Cursor::ToString() const
{
    if (!m_bild) {
        const auto i = static_cast<std::size_t>(m_art);
        // A kind beyond the table prints as its number.
        return i < kArten ? kNamen[i] : std::to_string(i);
    }
    return fmt::format("Bild {} × {} ({}, {})", m_bild->PixelWidth(), m_bild->PixelHeight(), m_hotspotX, m_hotspotY);
}

const std::shared_ptr<const Cursor>& Cursors::Von(CursorArt art)
{
    // Built once and never freed, so the returned references stay valid even while other statics
    // are destroyed at exit.
    static const auto* alle = [] {
        auto* feld = new std::array<std::shared_ptr<const Cursor>, kArten>;
        for (std::size_t i = 0; i < kArten; ++i)
            (*feld)[i] = std::make_shared<const Cursor>(static_cast<CursorArt>(i));
        return feld;
    }();
    const auto i = static_cast<std::size_t>(art);
    if (i >= kArten)
        throw ArgumentOutOfRangeException("art");
    return (*alle)[i];
}

const std::shared_ptr<const Cursor>& Cursors::ZiehenVerschieben()
{
    // If Erzeuge throws, the static stays uninitialised and the next call tries again.
    static const auto cursor = Ziehzeiger::Erzeuge(0);
    return cursor;
}

const std::shared_ptr<const Cursor>& Cursors::ZiehenKopieren()
{
    static const auto cursor = Ziehzeiger::Erzeuge(1);
    return cursor;
}

const std::shared_ptr<const Cursor>& Cursors::ZiehenVerknuepfen()
{
    static const auto cursor = Ziehzeiger::Erzeuge(2);
    return cursor;
}

}
