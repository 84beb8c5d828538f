#include "platform/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Crc16, X25Vectors) {
    EXPECT_EQ(SToCrc16("123456789", 9), 0x906Eu);
    EXPECT_EQ(SToCrc16("", 0), 0u);
    EXPECT_EQ(SCrc16Compute("abc", 0, 0x1234), 0x1234u);
    EXPECT_EQ(SCrc16Compute("abc", -1, 0x1234), 0x1234u);
    EXPECT_EQ(g_CRC16Table[1], 0x1189u);
    EXPECT_EQ(g_CRC16Table[128], 0x8408u);
}

TEST(Crc16, PiecesContinueTheChecksum) {
    const char* text = "billing packet body: account=17 amount=250";
    const i32 len = static_cast<i32>(std::strlen(text));
    const u16 whole = SToCrc16(text, len);
    for (i32 cut = 0; cut <= len; ++cut) {
        u16 first = SToCrc16(text, cut);
        EXPECT_EQ(SCrc16Compute(text + cut, len - cut, first), whole) << "cut " << cut;
    }
}
