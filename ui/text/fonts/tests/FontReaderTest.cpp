// The font reader's two modes at the edges of its bytes: a sticky failure
// that later reads cannot clear, and a throw of the mode's own kind.
#include "ui/text/fonts/FontReader.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace Zerant::Global::Fonts::Test {
namespace {

constexpr std::array<std::uint8_t, 7> kBytes{0x12, 0x34, 0xFF, 0xFE, 0x80, 0x00, 0x01};

struct Eigener {};
struct WirfEigenen {
    [[noreturn]] static void Wirf(std::size_t, std::size_t, std::size_t) { throw Eigener{}; }
};

TEST(FontReader, reads_big_endian_at_offsets_and_at_the_cursor)
{
    const FontReader<Werfen> bytes(kBytes);
    EXPECT_EQ(bytes.U16(0), 0x1234);
    EXPECT_EQ(bytes.S16(2), -2);
    EXPECT_EQ(bytes.U32(3), 0xFE800001u);
    EXPECT_EQ(bytes.S32(2), static_cast<std::int32_t>(0xFFFE8000u));
    EXPECT_EQ(bytes.U8(6), 1);

    FontReader<Merken> cursor(kBytes, 1, 6);
    EXPECT_EQ(cursor.U8(), 0x34);
    EXPECT_EQ(cursor.U16(), 0xFFFE);
    cursor.Skip(1);
    EXPECT_EQ(cursor.U8(), 0x00);
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_FALSE(cursor.Failed());
}

TEST(FontReader, a_failed_reader_stays_failed_and_yields_zero)
{
    // End cut to 5 bytes: the read of two at 4 crosses it.
    FontReader<Merken> cursor(kBytes, 4, 5);
    EXPECT_EQ(cursor.U16(), 0);
    EXPECT_TRUE(cursor.Failed());
    EXPECT_EQ(cursor.Position(), 4u);
    // What would fit now fails too, at the cursor and at an offset.
    EXPECT_EQ(cursor.U8(), 0);
    EXPECT_EQ(cursor.U16(0), 0);
    EXPECT_TRUE(cursor.Failed());

    const FontReader<Merken> weit(kBytes);
    EXPECT_EQ(weit.U32(std::numeric_limits<std::size_t>::max() - 1), 0u);
    EXPECT_TRUE(weit.Failed());

    FontReader<Merken> hinter(kBytes, 8, kBytes.size());
    EXPECT_TRUE(hinter.Failed());
}

TEST(FontReader, throws_the_failure_of_its_mode)
{
    const FontReader<Werfen> bytes(kBytes);
    EXPECT_THROW(bytes.U16(6), ArgumentOutOfRangeException);
    EXPECT_THROW(bytes.U32(std::numeric_limits<std::size_t>::max() - 1), ArgumentOutOfRangeException);
    FontReader<Werfen> cursor(kBytes, 6, kBytes.size());
    EXPECT_THROW(cursor.U16(), ArgumentOutOfRangeException);
    EXPECT_THROW(cursor.Seek(8), ArgumentOutOfRangeException);
    EXPECT_EQ(cursor.U8(), 1);

    const FontReader<WirfEigenen> eigen(kBytes);
    EXPECT_THROW(eigen.U32(4), Eigener);
}

}
}
