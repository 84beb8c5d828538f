#include "pak/pak_common.h"

#include <array>
#include <cstring>

#include "platform/utility.h"

namespace {

// The scramble table is our own: five groups of 256 words from a 32-bit xorshift (shifts 13, 17, 5) started
// at kTableSeed; each word is the state after three steps, multiplied by kTableMul. Every reader and writer
// must use the same words, so neither constant may ever change.
constexpr u32 kTableSeed = 0x6F72766Eu;  // "orvn"
constexpr u32 kTableMul = 0x9E2D3A4Bu;

constexpr std::array<u32, SPAK_SCRAMBLE_TABLE_SIZE> BuildTable() {
    std::array<u32, SPAK_SCRAMBLE_TABLE_SIZE> t{};
    u32 s = kTableSeed;
    for (u32 i = 0; i < SPAK_SCRAMBLE_TABLE_SIZE; ++i) {
        for (int k = 0; k < 3; ++k) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
        }
        t[i] = s * kTableMul;
    }
    return t;
}

constexpr std::array<u32, SPAK_SCRAMBLE_TABLE_SIZE> kTable = BuildTable();

// Name hash: A = T[kind][c] ^ (A + B); B = c + A + B + (B << kHashShift) + kHashAdd.
constexpr u32 kHashStartA = 0x3D5C8A1Bu;
constexpr u32 kHashStartB = 0xC4F1093Eu;
constexpr u32 kHashShift = 6;
constexpr u32 kHashAdd = 9;

// Block scrambler: S += T4[K & 0xFF]; out = w ^ (K + S); K = rotl(K, 11) ^ kKeyMix; S = w + S * kSMul + kSAdd.
constexpr u32 kScrambleStartS = 0x51A7E3C9u;
constexpr u32 kKeyMix = 0x6C1B3E57u;
constexpr u32 kSMul = 9;  // a single address computation keeps the per-word chain short
constexpr u32 kSAdd = 11;
constexpr u32 kSymByte = 0x5D;

// The texts whose kind-3 hashes key the two tables (12 and 13 characters).
constexpr const char* kHashTableKeyText = "(orvhashtab)";
constexpr const char* kBlockTableKeyText = "(orvblocktab)";

constexpr u32 kGroupScramble = 4 * 256;

u32 HashName(const char* name, u32 kind) {
    const u32* group = kTable.data() + kind * 256;
    u32 a = kHashStartA, b = kHashStartB;
    if (!name) return a;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        u32 c = *p;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        a = group[c] ^ (a + b);
        b = c + a + b + (b << kHashShift) + kHashAdd;
    }
    return a;
}

inline u32 Rotl(u32 v, u32 n) { return (v << n) | (v >> (32 - n)); }

void ScrambleWords(u32* w, u32 count, u32 key) {
    u32 k = key, s = kScrambleStartS;
    for (u32 i = 0; i < count; ++i) {
        u32 plain = w[i];
        s += kTable[kGroupScramble + (k & 0xFF)];
        w[i] = plain ^ (k + s);
        k = Rotl(k, 11) ^ kKeyMix;
        s = plain + s * kSMul + kSAdd;
    }
}

void DescrambleWords(u32* w, u32 count, u32 key) {
    u32 k = key, s = kScrambleStartS;
    for (u32 i = 0; i < count; ++i) {
        s += kTable[kGroupScramble + (k & 0xFF)];
        u32 plain = w[i] ^ (k + s);
        w[i] = plain;
        k = Rotl(k, 11) ^ kKeyMix;
        s = plain + s * kSMul + kSAdd;
    }
}

// Words may sit at any alignment inside caller buffers, so they go through memcpy.
void ScrambleBytes(void* data, u32 length, u32 key, bool encrypt) {
    u32 count = length / 4;
    if (!data || count == 0) return;
    u8* p = static_cast<u8*>(data);
    if (reinterpret_cast<uintptr_t>(p) % alignof(u32) == 0) {
        u32* w = reinterpret_cast<u32*>(p);
        encrypt ? ScrambleWords(w, count, key) : DescrambleWords(w, count, key);
        return;
    }
    u32 k = key, s = kScrambleStartS;
    for (u32 i = 0; i < count; ++i) {
        u32 w;
        std::memcpy(&w, p + 4 * i, 4);
        s += kTable[kGroupScramble + (k & 0xFF)];
        u32 out = w ^ (k + s);
        u32 plain = encrypt ? w : out;
        std::memcpy(p + 4 * i, &out, 4);
        k = Rotl(k, 11) ^ kKeyMix;
        s = plain + s * kSMul + kSAdd;
    }
}

void SymScramble(void* data, u32 length) {
    u32 count = length / 4;
    if (!data || (count & 1) == 0) return;
    u8* p = static_cast<u8*>(data);
    p[0] ^= static_cast<u8>(kSymByte);
}

inline int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

bool SameNoCase(const char* a, const char* b, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        if (UpperAscii(static_cast<unsigned char>(a[i])) != UpperAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

const u32* SPakScrambleTable() { return kTable.data(); }

u32 SPakInnerDecryptHashBaseKey(const char* name) { return HashName(name, 0); }
u32 SPakInnerDecryptName1(const char* name) { return HashName(name, 1); }
u32 SPakInnerDecryptName2(const char* name) { return HashName(name, 2); }
u32 SPakInnerDecryptFileSeed(const char* name) { return HashName(name, 3); }

void SPakComputeHashIdentifyCodes(const char* name, SPAK_FILE_HASH_CODES* codes) {
    // The three chains are independent: walked side by side in one pass they cost little more than one.
    const u32* t0 = kTable.data();
    const u32* t1 = t0 + 256;
    const u32* t2 = t0 + 512;
    u32 a0 = kHashStartA, b0 = kHashStartB, a1 = a0, b1 = b0, a2 = a0, b2 = b0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        u32 c = *p;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        a0 = t0[c] ^ (a0 + b0);
        a1 = t1[c] ^ (a1 + b1);
        a2 = t2[c] ^ (a2 + b2);
        b0 = c + a0 + b0 + (b0 << kHashShift) + kHashAdd;
        b1 = c + a1 + b1 + (b1 << kHashShift) + kHashAdd;
        b2 = c + a2 + b2 + (b2 << kHashShift) + kHashAdd;
    }
    codes->hashBase = a0;
    codes->name1 = a1;
    codes->name2 = a2;
}

u32 SPakInnerDecryptHashIndex(const char* name, u32 hashSize, u32* fullHash) {
    u32 h = HashName(name, 0);
    if (fullHash) *fullHash = h;
    return h & (hashSize - 1);
}

u32 SPakHashTableKey() {
    static const u32 key = HashName(kHashTableKeyText, 3);
    return key;
}

u32 SPakBlockTableKey() {
    static const u32 key = HashName(kBlockTableKeyText, 3);
    return key;
}

void SPakInnerEncryptPAKBlock(void* data, u32 length, u32 key) { ScrambleBytes(data, length, key, true); }
void SPakInnerDecryptPAKBlock(void* data, u32 length, u32 key) { ScrambleBytes(data, length, key, false); }
void SPakInnerEncryptPAKBlockSym(void* data, u32 length, u32) { SymScramble(data, length); }
void SPakInnerDecryptPAKBlockSym(void* data, u32 length, u32) { SymScramble(data, length); }

void SPakInnerEncryptHashTable(SPAKHashEntry* table, u32 count) {
    ScrambleWords(reinterpret_cast<u32*>(table), count * 4, SPakHashTableKey());
}
void SPakInnerDecryptHashTable(SPAKHashEntry* table, u32 count) {
    DescrambleWords(reinterpret_cast<u32*>(table), count * 4, SPakHashTableKey());
}
void SPakInnerEncryptBlockTable(SPAKBlockEntry* table, u32 count) {
    ScrambleWords(reinterpret_cast<u32*>(table), count * 4, SPakBlockTableKey());
}
void SPakInnerDecryptBlockTable(SPAKBlockEntry* table, u32 count) {
    DescrambleWords(reinterpret_cast<u32*>(table), count * 4, SPakBlockTableKey());
}

// The first stored word is plainFirst ^ (key + S0 + T4[key & 0xFF]), so key + T4[key & 0xFF] is known; each of
// the 256 words of group 4 gives one candidate key, which must agree with its own low byte.
u32 SPakInnerDetectFileSeed(const u32* stored, u32 plainFirst, u32* key) {
    if (!stored || !key) return 0;
    u32 sum = (stored[0] ^ plainFirst) - kScrambleStartS;
    for (u32 b = 0; b < 256; ++b) {
        u32 cand = sum - kTable[kGroupScramble + b];
        if ((cand & 0xFF) != b) continue;
        u32 w[2] = {stored[0], stored[1]};
        DescrambleWords(w, 2, cand);
        if (w[0] == plainFirst && w[1] < 65536) {
            *key = cand;
            return 1;
        }
    }
    return 0;
}

u32 SPakInnerDetectFileSeed2(const u32* stored, u32 count, const u32* plain) {
    if (!stored || !plain || count < 2 || count > 16) return 0;
    u32 sum = (stored[0] ^ plain[0]) - kScrambleStartS;
    for (u32 b = 0; b < 256; ++b) {
        u32 cand = sum - kTable[kGroupScramble + b];
        if ((cand & 0xFF) != b) continue;
        u32 w[16];
        std::memcpy(w, stored, count * 4);
        DescrambleWords(w, count, cand);
        if (std::memcmp(w, plain, count * 4) == 0) return cand;
    }
    return 0;
}

u32 SPakInnerCompCompress(u8* out, u32* outLen, const u8* in, u32 inLen, u32 methodMask, u32, i32) {
    if (!out || !outLen || !in || (methodMask & ~SPAK_METHOD_STORED) != 0 || *outLen < inLen) {
        SSetLastError(SPAK_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!(methodMask & SPAK_METHOD_STORED)) {
        std::memcpy(out, in, inLen);
        *outLen = inLen;
        return 1;
    }
    // The stored method copies its input; its output is never 2 bytes shorter, so the input stays unchanged.
    u32 produced = inLen;
    if (produced == 0) {
        SSetLastError(SPAK_ERROR_INVALID_DATA);
        return 0;
    }
    if (produced + 2 > inLen) {
        std::memcpy(out, in, inLen);
        *outLen = inLen;
        return 1;
    }
    out[0] = static_cast<u8>(SPAK_METHOD_STORED);
    std::memcpy(out + 1, in, produced);
    *outLen = produced + 1;
    return 1;
}

u32 SPakInnerCompDecompress(u8* out, u32* outLen, const u8* in, u32 inLen) {
    if (!out || !outLen || (!in && inLen)) {
        SSetLastError(SPAK_ERROR_INVALID_PARAMETER);
        return 0;
    }
    u32 room = *outLen;
    if (inLen == room) {
        if (inLen) std::memcpy(out, in, inLen);
        return 1;
    }
    if (inLen == 0) {
        SSetLastError(SPAK_ERROR_INVALID_DATA);
        return 0;
    }
    u32 mask = in[0];
    if (mask & ~SPAK_METHOD_STORED) {
        SSetLastError(SPAK_ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Both a 0x40 and an empty mask leave the bytes after it as the content; they must fill the sector.
    u32 produced = inLen - 1;
    if (produced == 0 || produced > room) {
        SSetLastError(SPAK_ERROR_INVALID_DATA);
        return 0;
    }
    std::memcpy(out, in + 1, produced);
    *outLen = produced;
    return 1;
}

u32 SPakInnerCheckWildCard(const char* name, const char* mask) {
    if (!name || !mask || !*name || !*mask) return 0;
    const char* p = name;
    const char* m = mask;
    while (*m) {
        bool star = false;
        size_t singles = 0;
        while (*m == '*' || *m == '?') {
            if (*m == '*') star = true;
            else ++singles;
            ++m;
        }
        size_t rest = std::strlen(p);
        if (!*m) return star || rest <= singles;
        size_t len = 0;
        while (m[len] && m[len] != '*' && m[len] != '?') ++len;
        size_t maxOff = star ? rest : singles;
        if (len > rest) return 0;
        if (maxOff > rest - len) maxOff = rest - len;
        size_t off = 0;
        bool found = false;
        for (; off <= maxOff; ++off) {
            if (SameNoCase(p + off, m, len)) {
                found = true;
                break;
            }
        }
        if (!found) return 0;
        p += off + len;
        m += len;
    }
    return *p == 0;
}
