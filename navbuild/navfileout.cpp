/*
 * Takes one output file through a fixed sequence: Create opens the temporary, Put gathers bytes
 * that Flush and Write pass on, Finish closes and syncs, Commit renames. Write clears m_ok at the
 * first failure and Finish reports it, so callers may chain Put calls unchecked. m_file is set
 * only between Create and Finish, m_finished only between Finish and Commit, and Discard reads
 * both to learn whether a temporary is left.
 */
#include "navbuild/navfileout.h"

#include <unistd.h>

#include <cstdio>

#include "navbuild/navbuildlog.h"
#include "pak/pakfile.h"
#include "platform/file.h"

namespace {

constexpr size_t kBuffer = 1 << 16;

// The renamed file must hold its bytes even when the machine stops right after the rename.
bool SyncToDisk(const char* path) {
    // fdatasync acts on the file, not on the descriptor that wrote it, so a read handle will do
    // once Finish has closed the writer.
    const i32 fd = SFileOpen(path, SFILE_READ);
    if (fd < 0) return false;
    const bool ok = ::fdatasync(fd) == 0;
    SFileClose(fd);
    return ok;
}

}  // namespace

SNavFileOut::~SNavFileOut() { Discard(); }

bool SNavFileOut::Create(const char* path) {
    Discard();
    m_path = path ? path : "";
    m_temp = m_path + ".tmp";
    m_ok = true;
    m_finished = false;
    m_written = 0;
    m_file = path ? SCreatePakfile() : nullptr;
    if (!m_file || !m_file->Create(m_temp.c_str(), 1)) {
        if (m_file) m_file->Release();
        m_file = nullptr;
        SNBLogCurrent(SNB_LOG_ERROR, "save: cannot create '%s'", m_temp.c_str());
        return false;
    }
    m_buf.reserve(kBuffer);
    return true;
}

void SNavFileOut::Put(const void* data, u64 n) {
    if (!m_file || !m_ok || n == 0) return;
    const u8* p = static_cast<const u8*>(data);
    // Held bytes go out first to keep the order. With 60000 held and 10000 coming, 70000 exceeds
    // 65536, so the 60000 are written and the 10000 wait.
    if (m_buf.size() + n > kBuffer) Flush();
    if (n >= kBuffer) {
        Write(p, n);
        return;
    }
    m_buf.insert(m_buf.end(), p, p + n);
}

void SNavFileOut::Flush() {
    if (!m_buf.empty()) Write(m_buf.data(), m_buf.size());
    m_buf.clear();
}

void SNavFileOut::Write(const u8* p, u64 n) {
    while (m_ok && n > 0) {
        // WriteFile counts in 32 bits, so 2.5 GiB goes out as parts of 1, 1 and 0.5 GiB.
        const u32 part = n > 0x40000000u ? 0x40000000u : static_cast<u32>(n);
        u32 done = 0;
        if (!m_file->WriteFile(p, part, &done) || done != part) m_ok = false;
        m_written += done;
        p += done;
        n -= done;
    }
}

bool SNavFileOut::Finish() {
    if (!m_file) return false;
    Flush();
    std::vector<u8>().swap(m_buf);  // a tile-file set keeps every finished file until it commits them
    m_file->Close();
    m_file->Release();
    m_file = nullptr;
    if (!m_ok) {
        SNBLogCurrent(SNB_LOG_ERROR, "save: writing '%s' stopped after %llu bytes; '%s' is kept as it was",
                      m_temp.c_str(), static_cast<unsigned long long>(m_written), m_path.c_str());
        std::remove(m_temp.c_str());
        return false;
    }
    if (!SyncToDisk(m_temp.c_str())) {
        SNBLogCurrent(SNB_LOG_ERROR, "save: cannot flush '%s' to the disk; '%s' is kept as it was", m_temp.c_str(),
                      m_path.c_str());
        std::remove(m_temp.c_str());
        return false;
    }
    m_finished = true;
    return true;
}

bool SNavFileOut::Commit() {
    if (!m_finished) return false;
    // Cleared before the rename: whichever way it ends, a later Discard or second Commit must not
    // act on this temporary again.
    m_finished = false;
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        SNBLogCurrent(SNB_LOG_ERROR, "save: cannot rename '%s' over '%s'", m_temp.c_str(), m_path.c_str());
        std::remove(m_temp.c_str());
        return false;
    }
    return true;
}

void SNavFileOut::Discard() {
    if (m_file) {
        m_file->Close();
        m_file->Release();
        m_file = nullptr;
        std::remove(m_temp.c_str());
    } else if (m_finished) {
        std::remove(m_temp.c_str());
    }
    m_finished = false;
    m_buf.clear();
}

bool SNavWriteFile(const char* path, const void* data, u64 size) {
    SNavFileOut out;
    if (!out.Create(path)) return false;
    out.Put(data, size);
    return out.Finish() && out.Commit();
}
