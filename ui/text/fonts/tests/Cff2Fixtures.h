/*
 * Assembles CFF2 tables and whole variable fonts byte by byte for the tests. Charstrings are
 * written with Cs, gathered in Cff2Bau together with subroutines, regions and FDSelect, and the
 * finished table goes into Cff2Schrift, which adds fvar, hmtx and post and hands everything to
 * MiniFont. Nothing is validated on the way, so a test can also describe a damaged font. Offsets
 * inside the CFF2 table are found by building it twice.
 */
#pragma once
// Test side: small CFF2 tables and variable OpenType fonts around them,
// with every structure the reader must meet chosen by the test.

#include "ui/text/fonts/tests/FontFixtures.h"

#include "ui/text/fonts/Cff2Instancer.h"

#include "base/ByteOrder.h"

#include <array>
#include <map>
#include <tuple>
#include <cstdint>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts::Test {

using Bytes = std::vector<std::uint8_t>;

// Charstring numbers: integers as the static writer encodes them, 255 and
// a 16.16 value for fractions.
inline void Zahl(Bytes& out, double v)
{
    const auto i = static_cast<std::int32_t>(v);
    if (i == v) {
        Cff2StaticFontBuilder::EncodeNumber(out, i);
        return;
    }
    // 10.25 becomes 671744, or 0x000A4000, written as 255, 00, 0A, 40, 00. Finer fractions are cut
    // toward zero.
    const auto fixed = static_cast<std::int32_t>(v * 65536);
    out.push_back(255);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(fixed >> s));
}

// A charstring from numbers and operators: op(21) is rmoveto, op(12, 35) flex.
struct Cs {
    Bytes B;
    Cs& n(std::initializer_list<double> values)
    {
        for (const double v : values)
            Zahl(B, v);
        return *this;
    }
    // A negative second means a one-byte operator; otherwise the second byte follows the escape
    // code.
    Cs& op(std::uint8_t code, int second = -1)
    {
        B.push_back(code);
        if (second >= 0)
            B.push_back(static_cast<std::uint8_t>(second));
        return *this;
    }
    Cs& raw(std::initializer_list<std::uint8_t> bytes)
    {
        B.insert(B.end(), bytes);
        return *this;
    }
};

struct Region {
    std::vector<std::array<double, 3>> Axes; // start, peak, end per axis
};

// The size of LocalSubrs sets the number of Font DICTs. By default there is one, without
// subroutines, and no FDSelect.
struct Cff2Bau {
    std::vector<Bytes> CharStrings;
    std::vector<Bytes> GlobalSubrs;
    // One entry per Font DICT; an empty optional-like flag: PrivateLeer
    // writes a Font DICT whose Private DICT has size 0.
    std::vector<std::vector<Bytes>> LocalSubrs{{}};
    // May be shorter than LocalSubrs; Font DICTs past its end get a normal Private DICT.
    std::vector<bool> PrivateLeer;
    std::vector<Region> Regions;
    std::vector<std::vector<std::uint16_t>> VarData; // region indexes
    bool MitVarStore = true;
    int FdSelectFormat = -1; // none
    // Glyphs past the end of this list belong to Font DICT 0.
    std::vector<int> Fds;    // per glyph

    // Writes a CFF2 INDEX: a 32-bit count, the offset size, count + 1 offsets starting at 1, then
    // the data. Items of 2 and 3 bytes give the offsets 1, 3, 6. An empty INDEX is the count
    // alone.
    static void Index(BeWriter& w, const std::vector<Bytes>& items)
    {
        w.U32(static_cast<std::uint32_t>(items.size()));
        if (items.empty())
            return;
        w.U8(4);
        std::uint32_t offset = 1;
        w.U32(offset);
        for (const auto& item : items)
            w.U32(offset += static_cast<std::uint32_t>(item.size()));
        for (const auto& item : items)
            w.Bytes(item);
    }
    // Prefix 29 with four bytes even for small values: a shorter form would let the DICT's size
    // change between the passes.
    static void DictInt(BeWriter& w, std::int32_t v)
    {
        w.U8(29).U32(static_cast<std::uint32_t>(v));
    }

    Bytes Build() const
    {
        // Pass one with zero offsets learns the sizes; every integer in the
        // DICTs has five bytes, so pass two keeps them.
        std::int32_t charStrings = 0, fdArray = 0, fdSelect = 0, vstore = 0;
        // Offsets of the Private DICTs, filled in by one pass and read by the next.
        std::vector<std::int32_t> privates(LocalSubrs.size());
        Bytes table;
        for (int pass = 0; pass < 2; ++pass) {
            BeWriter top;
            DictInt(top, charStrings);
            top.U8(17);
            DictInt(top, fdArray);
            top.U8(12).U8(36);
            if (FdSelectFormat >= 0) {
                DictInt(top, fdSelect);
                top.U8(12).U8(37);
            }
            if (MitVarStore) {
                DictInt(top, vstore);
                top.U8(24);
            }
            BeWriter w;
            // Major 2, minor 0, header size 5, then the Top DICT's length. The global subroutines
            // follow the Top DICT directly and therefore need no offset.
            w.U8(2).U8(0).U8(5).U16(static_cast<std::uint16_t>(top.Size())).Bytes(top.Buffer());
            Index(w, GlobalSubrs);
            charStrings = static_cast<std::int32_t>(w.Size());
            Index(w, CharStrings);
            if (MitVarStore) {
                vstore = static_cast<std::int32_t>(w.Size());
                BeWriter s;
                // The first region sets the axis count; the others must have as many entries, or
                // the sizes computed below no longer fit.
                const std::size_t axes = Regions.empty() ? 1 : Regions.front().Axes.size();
                // Format, list offset and count take 8 bytes, followed by a 32-bit offset for each
                // VarData.
                const std::uint32_t regionList = 8 + 4 * static_cast<std::uint32_t>(VarData.size());
                s.U16(1).U32(regionList).U16(static_cast<std::uint16_t>(VarData.size()));
                // The first VarData follows the region list: 4 bytes of counts and 6 for each axis
                // of a region. Three regions over two axes with two VarData give 16 + 4 + 36 = 56.
                std::uint32_t data = regionList + 4 + static_cast<std::uint32_t>(Regions.size() * axes * 6);
                for (const auto& d : VarData) {
                    s.U32(data);
                    data += 6 + 2 * static_cast<std::uint32_t>(d.size());
                }
                s.U16(static_cast<std::uint16_t>(axes)).U16(static_cast<std::uint16_t>(Regions.size()));
                for (const auto& r : Regions)
                    for (const auto& a : r.Axes)
                        for (const double v : a)
                            s.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 16384)));
                for (const auto& d : VarData) {
                    // No items and no word deltas: in CFF2 the deltas stand in the charstrings, so
                    // a VarData only names its regions.
                    s.U16(0).U16(0).U16(static_cast<std::uint16_t>(d.size()));
                    for (const auto r : d)
                        s.U16(r);
                }
                // The store is preceded by its 16-bit length, and the vstore offset points at that
                // length.
                w.U16(static_cast<std::uint16_t>(s.Size())).Bytes(s.Buffer());
            }
            fdArray = static_cast<std::int32_t>(w.Size());
            std::vector<Bytes> fonts;
            std::vector<Bytes> privateDicts;
            for (std::size_t f = 0; f < LocalSubrs.size(); ++f) {
                BeWriter priv;
                if (!LocalSubrs[f].empty()) {
                    // Subrs offset, counted from the start of the Private DICT. The DICT itself
                    // takes 6 bytes, so the INDEX at 10 comes after it.
                    DictInt(priv, 10);
                    priv.U8(19);
                }
                const bool leer = f < PrivateLeer.size() && PrivateLeer[f];
                BeWriter font;
                DictInt(font, leer ? 0 : static_cast<std::int32_t>(priv.Size()));
                // Still zero in pass one; pass two writes the position that pass one found.
                DictInt(font, privates[f]);
                font.U8(18);
                fonts.push_back(font.Take());
                privateDicts.push_back(leer ? Bytes{} : priv.Take());
            }
            Index(w, fonts);
            for (std::size_t f = 0; f < LocalSubrs.size(); ++f) {
                privates[f] = static_cast<std::int32_t>(w.Size());
                w.Bytes(privateDicts[f]);
                if (!LocalSubrs[f].empty()) {
                    // Pads up to the promised offset: 4 zeros after a 6-byte Private DICT, 10 when
                    // the DICT was left out.
                    w.Zeros(static_cast<std::size_t>(privates[f]) + 10 - w.Size());
                    Index(w, LocalSubrs[f]);
                }
            }
            fdSelect = static_cast<std::int32_t>(w.Size());
            const auto glyphs = static_cast<std::uint32_t>(CharStrings.size());
            const auto fd = [&](std::size_t g) { return g < Fds.size() ? Fds[g] : 0; };
            if (FdSelectFormat == 0) {
                w.U8(0);
                for (std::size_t g = 0; g < glyphs; ++g)
                    w.U8(static_cast<std::uint8_t>(fd(g)));
            } else if (FdSelectFormat == 3 || FdSelectFormat == 4) {
                // Neighbouring glyphs with the same Font DICT share a range: Fds 0, 0, 1, 1 gives
                // ranges starting at 0 and 2.
                std::vector<std::pair<std::uint32_t, int>> ranges;
                for (std::uint32_t g = 0; g < glyphs; ++g)
                    if (ranges.empty() || ranges.back().second != fd(g))
                        ranges.emplace_back(g, fd(g));
                const bool wide = FdSelectFormat == 4;
                w.U8(static_cast<std::uint8_t>(FdSelectFormat));
                wide ? w.U32(static_cast<std::uint32_t>(ranges.size())) : w.U16(static_cast<std::uint16_t>(ranges.size()));
                for (const auto& [first, f] : ranges) {
                    wide ? w.U32(first) : w.U16(static_cast<std::uint16_t>(first));
                    wide ? w.U16(static_cast<std::uint16_t>(f)) : w.U8(static_cast<std::uint8_t>(f));
                }
                // The sentinel, one past the last glyph, closes the last range.
                wide ? w.U32(glyphs) : w.U16(static_cast<std::uint16_t>(glyphs));
            }
            table = w.Take();
        }
        return table;
    }
};

// A variable OpenType font around a CFF2 table: fvar with the given axes
// (tag, min, default, max), hmtx with one advance per glyph, optional avar
// and further tables.
struct Cff2Schrift {
    Bytes Cff2;
    std::vector<std::tuple<std::string, double, double, double>> Achsen{{"wght", 100, 400, 900}};
    // Its size becomes the font's glyph count, so it should be as long as the table's CharStrings.
    std::vector<std::uint16_t> Vorschuebe;
    // Copied in last, so an entry here replaces a table built below under the same tag.
    std::map<std::string, Bytes> Weitere;

    Bytes Build() const
    {
        MiniFont font;
        font.NumGlyphs = static_cast<std::uint16_t>(Vorschuebe.size());
        font.NumberOfHMetrics = static_cast<std::uint16_t>(Vorschuebe.size());
        BeWriter hmtx;
        for (const auto v : Vorschuebe)
            hmtx.U16(v).U16(0);
        BeWriter fvar;
        // Axes start at byte 16 and take 20 bytes each; there are no named instances. With no axes
        // the table is still written, with a count of zero.
        fvar.U16(1).U16(0).U16(16).U16(2).U16(static_cast<std::uint16_t>(Achsen.size())).U16(20).U16(0);
        fvar.U16(static_cast<std::uint16_t>(4 + 4 * Achsen.size()));
        for (const auto& [tag, min, def, max] : Achsen) {
            fvar.Bytes(Bytes(tag.begin(), tag.end()));
            for (const double v : {min, def, max})
                fvar.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536)));
            fvar.U16(0).U16(256);
        }
        font.Tables["hmtx"] = hmtx.Take();
        font.Tables["fvar"] = fvar.Take();
        font.Tables["CFF2"] = Cff2;
        BeWriter post;
        // Version 3.0 carries no glyph names; the zeros fill up its 32-byte header.
        post.U32(0x00030000).Zeros(28);
        font.Tables["post"] = post.Take();
        for (const auto& [tag, bytes] : Weitere)
            font.Tables[tag] = bytes;
        // "OTTO", the sfnt version of fonts with CFF outlines.
        font.Version = 0x4F54544F;
        return font.Build();
    }
};

}
