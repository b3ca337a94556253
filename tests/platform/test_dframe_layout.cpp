#include <dframe.h>

#include <gtest/gtest.h>

#include <cstring>

// The offsets are checked at compile time; this checks the two forms as the
// readers meet them: data fields and the location name share the tail.
TEST(DFrameLayout, LocationNameOverlaysTheDataFields)
{
    static DFRAME frame;
    std::memset(&frame, 0, sizeof frame);
    frame.size = DFRAME_SHORT_BYTES;
    frame.dataSize = 0x11223344;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&frame);
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 8480);
    EXPECT_EQ(bytes[8440], 0x44);
    EXPECT_EQ(bytes[8443], 0x11);

    std::strcpy(frame.fileName, "/clips/a.webp");
    EXPECT_EQ(std::memcmp(bytes + 8428, "/clips/a.webp", 14), 0);
    EXPECT_EQ(sizeof frame.fileName, 4096u);
}
