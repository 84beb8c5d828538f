// Text storage of a configuration version: texts packed into fixed frames, with texts longer than a frame
// kept in blocks of their own, so a table with thousands of texts costs a few allocations and a text of any
// length is stored whole. Everything is freed with the arena. One thread at a time.
#pragma once
#include <memory>
#include <vector>

#include "platform/base.h"
#include "platform/minimem_alloc.h"

class SCfgTextArena {
public:
    explicit SCfgTextArena(i32 frameSize) : m_frames(frameSize), m_frameSize(frameSize) {}
    SCfgTextArena(const SCfgTextArena&) = delete;
    SCfgTextArena& operator=(const SCfgTextArena&) = delete;

    // A NUL-terminated copy of len bytes of text (null text: ""), valid until Clear or destruction; null when
    // the heap fails.
    const char* Copy(const char* text, size_t len);
    const char* Copy(const char* text);
    void Clear();
    // Bytes held in frames and blocks.
    u64 GetUsedMem() const;

private:
    SMiniFrameAlloc m_frames;
    i32 m_frameSize;
    std::vector<std::unique_ptr<char[]>> m_large;
    u64 m_largeBytes = 0;
};
