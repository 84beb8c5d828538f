/*
 * Builds the fixed 50-byte text key and compares it as raw memory, which works because the
 * constructors and Set zero every byte after the text.
 */
#include "platform/logic_uuid.h"

#include <cstring>

#include "platform/uuid.h"

SLUUID::SLUUID() { std::memset(m_text, 0, sizeof(m_text)); }

SLUUID::SLUUID(const SUUID& id) { Set(id); }

void SLUUID::Set(const SUUID& id) {
    const u32 n = id.ToString(m_text, sizeof(m_text));
    // Clears what a longer earlier text left behind; otherwise equal identifiers could compare
    // unequal.
    std::memset(m_text + n, 0, kSize - n);
}

SLUUID::SLUUID(const char* text) : SLUUID() {
    if (text) std::memcpy(m_text, text, strnlen(text, kSize - 1));
}

bool operator==(const SLUUID& a, const SLUUID& b) { return std::memcmp(a.m_text, b.m_text, SLUUID::kSize) == 0; }

std::strong_ordering operator<=>(const SLUUID& a, const SLUUID& b) {
    // memcmp compares as unsigned bytes.
    return std::memcmp(a.m_text, b.m_text, SLUUID::kSize) <=> 0;
}
