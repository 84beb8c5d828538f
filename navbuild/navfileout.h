// The files the builder writes (".SNav", its tile files, ".SPath", ".dnav") never replace a good file with a
// broken one: the bytes go to "<target>.tmp" beside the target through the package layer's file object, behind
// a buffer; only a file whose every write went through is flushed to the disk and renamed over its target. A
// failed or short write, or a file that is never committed, leaves the target as it was and no temporary behind.
// One object belongs to one thread.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"

class IPakfile;

class SNavFileOut {
public:
    SNavFileOut() = default;
    SNavFileOut(const SNavFileOut&) = delete;
    SNavFileOut& operator=(const SNavFileOut&) = delete;
    // Removes the temporary of a file not committed.
    ~SNavFileOut();

    // Opens the temporary of path (its folder is made when missing); false, logged, when it cannot be made.
    bool Create(const char* path);
    // Appends bytes; after the first failed or short write the rest are dropped and Finish answers false.
    void Put(const void* data, u64 n);
    void U32(u32 v) { Put(&v, 4); }
    void I32(i32 v) { Put(&v, 4); }
    // Writes out the buffer, closes the temporary and flushes it to the disk; false, logged with the byte count
    // that went through, when any write fell short (the temporary is then removed).
    bool Finish();
    // Renames a finished temporary over the target; false, logged, when that fails (the temporary is removed).
    bool Commit();
    // Removes the temporary; the target stays as it was.
    void Discard();
    const std::string& Path() const { return m_path; }

private:
    void Flush();
    void Write(const u8* p, u64 n);

    IPakfile* m_file = nullptr;
    std::string m_path, m_temp;
    std::vector<u8> m_buf;
    bool m_ok = true;
    bool m_finished = false;
    u64 m_written = 0;
};

// Writes size bytes as the whole of path, the same way; false, logged, on any failure.
bool SNavWriteFile(const char* path, const void* data, u64 size);
