#include <mediacmd.h>

#include <gtest/gtest.h>

#include <cstring>

// The layout is checked at compile time; this checks that a block written
// field by field lands at the interface's byte offsets on this machine.
TEST(MediaCmdLayout, FieldsLandAtInterfaceOffsets)
{
    MEDIACMD cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.tag = MEDIACMD_TAG;
    cmd.valueId = 0x0A0B0C0D;
    cmd.value3 = -2;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&cmd);
    EXPECT_EQ(bytes[24], 0x00);
    EXPECT_EQ(bytes[27], 0xFA);
    EXPECT_EQ(bytes[60], 0x0D);
    EXPECT_EQ(bytes[63], 0x0A);
    EXPECT_EQ(bytes[72], 0xFE);
    EXPECT_EQ(sizeof(MEDIACMD), 4188u);
}
