/*
 * Keeps zero-terminated copies of texts, short ones in shared frames and longer ones in blocks of
 * their own, until Clear drops both. A null text is stored as an empty string, so a null result
 * means the allocation failed.
 */
#include "core/cfg_text_arena.h"

#include <cstring>
#include <new>

const char* SCfgTextArena::Copy(const char* text, size_t len) {
    if (!text) len = 0;
    char* dst = nullptr;
    // Strictly less, to leave room for the terminator.
    if (len < static_cast<size_t>(m_frameSize)) {
        dst = static_cast<char*>(m_frames.Alloc(static_cast<i32>(len + 1)));
    } else {
        std::unique_ptr<char[]> block(new (std::nothrow) char[len + 1]);
        if (block) {
            dst = block.get();
            m_large.push_back(std::move(block));
            m_largeBytes += len + 1;
        }
    }
    if (!dst) return nullptr;
    if (len) std::memcpy(dst, text, len);
    dst[len] = 0;
    return dst;
}

const char* SCfgTextArena::Copy(const char* text) { return Copy(text, text ? std::strlen(text) : 0); }

void SCfgTextArena::Clear() {
    m_frames.FreeAll();
    m_large.clear();
    m_largeBytes = 0;
}

u64 SCfgTextArena::GetUsedMem() const { return static_cast<u64>(m_frames.GetUsedMem()) + m_largeBytes; }
