/*
 * Builds colour bitmap tables byte by byte and wraps them in a parseable font, so a test can state
 * its strikes as plain values. Image records go into strikes, the strikes become a CBLC/CBDT pair
 * keyed by tag, and that map goes into a minimal font that fills in its own head, hhea and maxp.
 * CBDT grows while the strikes are walked, since each index subtable records where its images
 * begin.
 */
#pragma once
// Test side: small CBLC/CBDT tables built in the test, and fonts around
// given tables.

#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/tests/FontFixtures.h"

#include "base/ByteOrder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts::Test {

inline std::shared_ptr<const TrueTypeFont> Mit(std::map<std::string, std::vector<std::uint8_t>> tabellen)
{
    MiniFont mini;
    mini.Tables = std::move(tabellen);
    // The buffer goes to Parse both as data and as a shared pointer, so it can outlive this
    // function.
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(mini.Build());
    return TrueTypeFont::Parse(*bytes, bytes);
}

// One CBLC strike with one index subtable for glyphs first..last.
struct CbdtStrike {
    std::uint8_t PpemX = 20;
    std::uint8_t PpemY = 20;
    std::uint16_t Start = 1;
    std::uint16_t End = 3;
    std::uint16_t IndexFormat = 1;
    std::uint16_t ImageFormat = 17;
    // Per glyph the image record bytes (format 17/18 header included).
    std::vector<std::vector<std::uint8_t>> Bilder;
};

inline std::vector<std::uint8_t> Format17(std::uint8_t hoehe, std::uint8_t breite, std::int8_t bx, std::int8_t by,
                                   std::uint8_t vorschub, const std::string& daten)
{
    BeWriter w;
    w.U8(hoehe).U8(breite).U8(static_cast<std::uint8_t>(bx)).U8(static_cast<std::uint8_t>(by)).U8(vorschub);
    w.U32(static_cast<std::uint32_t>(daten.size()));
    for (const char c : daten)
        w.U8(static_cast<std::uint8_t>(c));
    return w.Take();
}

inline std::map<std::string, std::vector<std::uint8_t>> Cbdt(const std::vector<CbdtStrike>& strikes)
{
    BeWriter cbdt;
    cbdt.U32(0x00030000);
    BeWriter cblc;
    cblc.U32(0x00030000).U32(static_cast<std::uint32_t>(strikes.size()));
    std::vector<std::vector<std::uint8_t>> tabellen;
    std::size_t ort = 8 + 48 * strikes.size();
    for (const auto& s : strikes) {
        BeWriter t;
        const std::uint16_t first = s.Start;
        // The subtable's range follows from the number of images, while End only goes into the
        // strike record. Start 1 with three images gives last 3.
        const std::uint16_t last = static_cast<std::uint16_t>(s.Start + s.Bilder.size() - 1);
        t.U16(first).U16(last).U32(8);
        t.U16(s.IndexFormat).U16(s.ImageFormat).U32(static_cast<std::uint32_t>(cbdt.Size()));
        std::uint32_t offset = 0;
        // One size serves the whole range here, so at least one image must exist and all must be
        // equally long.
        if (s.IndexFormat == 2) {
            t.U32(static_cast<std::uint32_t>(s.Bilder.front().size())).U8(16).U8(16).U8(0).U8(20).U8(16).Zeros(3);
        } else {
            for (const auto& bild : s.Bilder) {
                t.U32(offset);
                offset += static_cast<std::uint32_t>(bild.size());
            }
            // The extra offset closes the last glyph: a 17-byte image followed by an empty one
            // gives 0, 17, 17.
            t.U32(offset);
        }
        for (const auto& bild : s.Bilder)
            cbdt.Bytes(bild);
        cblc.U32(static_cast<std::uint32_t>(ort)).U32(static_cast<std::uint32_t>(t.Size())).U32(1).U32(0);
        cblc.Zeros(24).U16(s.Start).U16(s.End).U8(s.PpemX).U8(s.PpemY).U8(32).U8(1);
        ort += t.Size();
        tabellen.push_back(t.Take());
    }
    for (const auto& t : tabellen)
        cblc.Bytes(t);
    return {{"CBLC", cblc.Take()}, {"CBDT", cbdt.Take()}};
}

}
