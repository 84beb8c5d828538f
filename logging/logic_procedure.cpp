/*
 * Builds and reads back the byte context of a call, checking the room first, and finds procedure
 * names by number.
 */
#include "logging/logic_procedure.h"

#include <cstring>

i32 SProcContext::Put(const void* bytes, u32 length) {
    // Comparing length with the room left, instead of adding it to m_size, cannot wrap for a huge
    // length.
    if (length > kProcContextSize - m_size || (length && !bytes)) return 0;
    if (length) std::memcpy(m_bytes + m_size, bytes, length);
    m_size += length;
    return 1;
}

void SProcContextReader::Skip(u32 n) {
    if (m_left < n) return;
    if (n) m_id = m_p[0];
    m_p += n;
    m_left -= n;
}

i32 SProcContextReader::Get(void* out, u32 length) {
    if (length > m_left) return 0;
    if (length) std::memcpy(out, m_p, length);
    m_p += length;
    m_left -= length;
    return 1;
}

const char* SGetProcName(i32 id) { return id >= 0 && id < kProcCount ? g_ProcType[id] : nullptr; }
