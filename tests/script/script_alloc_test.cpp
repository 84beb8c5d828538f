#include "script/script_alloc.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ScriptAlloc, SmallBlocksComeFromPoolsLargeFromTheHeap) {
    {
        SScriptAlloc a;
        EXPECT_EQ(a.GetCurUsedMemory(), 0u);
        void* p = a.Realloc(nullptr, 0, 256);
        ASSERT_NE(p, nullptr);
        EXPECT_GT(a.GetCurUsedMemory(), 0u);
        a.Realloc(p, 256, 0);
    }
    {
        SScriptAlloc a;
        void* p = a.Realloc(nullptr, 0, 257);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(a.GetCurUsedMemory(), 0u);
        a.Realloc(p, 257, 0);
    }
}

TEST(ScriptAlloc, ResizingMovesAndKeepsTheBytes) {
    SScriptAlloc a;
    char* p = static_cast<char*>(a.Realloc(nullptr, 0, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);
    char* q = static_cast<char*>(a.Realloc(p, 100, 20));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], static_cast<char>(i));
    char* r = static_cast<char*>(a.Realloc(q, 20, 1000));
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r[i], static_cast<char>(i));
    EXPECT_EQ(a.Realloc(r, 1000, 0), nullptr);
    EXPECT_EQ(SScriptAlloc::Realloc(nullptr, nullptr, 0, 8), nullptr);
}

TEST(ScriptAlloc, RequestsBeyond32BitsFailAndKeepTheOldBlock) {
    SScriptAlloc a;
    char* p = static_cast<char*>(SScriptAlloc::Realloc(&a, nullptr, 0, 16));
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 16);
    // 4 GiB + 16 must not come back as a 16-byte block.
    EXPECT_EQ(SScriptAlloc::Realloc(&a, p, 16, (size_t{1} << 32) + 16), nullptr);
    EXPECT_EQ(SScriptAlloc::Realloc(&a, nullptr, 0, (size_t{1} << 32) + 16), nullptr);
    EXPECT_EQ(p[15], 7);
    EXPECT_EQ(SScriptAlloc::Realloc(&a, p, 16, 0), nullptr);
}
