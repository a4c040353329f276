/*
 * Checks reading integers from bytes in either byte order, the bounds checks behind it, and a
 * little-endian writer whose output the reader takes back field by field.
 */
#include "base/ByteOrder.h"

#include "base/Exception.h"

#include <array>
#include <gtest/gtest.h>

namespace Zerant {
namespace {

TEST(ByteOrder, reads_both_orders_and_signed_values)
{
    const std::array<std::uint8_t, 8> bytes{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x80, 0x00};
    EXPECT_EQ((Lies<std::uint32_t>(bytes, 0)), 0x04030201u);
    EXPECT_EQ((Lies<std::uint32_t, Endian::Big>(bytes, 0)), 0x01020304u);
    // FF FE read low byte first is 0xFEFF, which is -257 as a signed 16-bit value.
    EXPECT_EQ((Lies<std::int16_t>(bytes, 4)), -257);
    EXPECT_EQ((Lies<std::uint64_t>(bytes, 0)), 0x0080FEFF04030201ull);
}

TEST(ByteOrder, refuses_reads_past_the_end_including_offset_overflow)
{
    const std::array<std::uint8_t, 4> bytes{};
    EXPECT_THROW((Lies<std::uint32_t>(bytes, 1)), ArgumentOutOfRangeException);
    EXPECT_THROW((Lies<std::uint8_t>(bytes, 4)), ArgumentOutOfRangeException);
    // Offset plus length would wrap round to 1 here and look as if it fitted.
    EXPECT_THROW(Teil(bytes, SIZE_MAX, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(Teil(bytes, 2, SIZE_MAX), ArgumentOutOfRangeException);
    // An empty part that starts right at the end is allowed.
    EXPECT_NO_THROW(Teil(bytes, 4, 0));
}

TEST(ByteOrder, writer_and_reader_round_trip)
{
    LeWriter w;
    w.U8(7).U16(0x1234).U32(0xDEADBEEF).U64(1).Zeros(2);
    const auto buffer = w.Take();
    // 1 + 2 + 4 + 8 bytes of fields plus 2 zeros.
    ASSERT_EQ(buffer.size(), 17u);
    LeReader r(buffer);
    EXPECT_EQ(r.U8(), 7);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0xDEADBEEFu);
    EXPECT_EQ(r.U64(), 1u);
    EXPECT_EQ(r.Remaining(), 2u);
    EXPECT_THROW(r.Bytes(3), ArgumentOutOfRangeException);
    // The refused read of 3 bytes did not move the position.
    EXPECT_EQ(r.Position(), 15u);
}

}
}
