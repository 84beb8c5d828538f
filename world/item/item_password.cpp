#include "world/item/itemlist.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "platform/md5.h"
#include "platform/secret_compare.h"

namespace {

// "$m1$" + 8 hex digits of salt + "$" + 24 hex digits of the stretched digest: 37 bytes would not fit the
// 32-byte column, so the digest part is cut to 18 hex digits (31 characters in all).
constexpr char kTag[] = "$m1$";
constexpr u32 kTagLen = 4;
constexpr u32 kSaltHex = 8;
constexpr u32 kDigestHex = 18;
constexpr u32 kRounds = 2048;

void Digest(const char* salt, const char* clear, char out[kDigestHex + 1]) {
    u8 d[16] = {};
    SMD5_CONTEX ctx;
    SMD5_Init(&ctx);
    SMD5_Update(&ctx, salt, static_cast<i32>(kSaltHex));
    SMD5_Update(&ctx, clear, static_cast<i32>(std::strlen(clear)));
    SMD5_Finish(&ctx, d);
    for (u32 i = 1; i < kRounds; ++i) {
        SMD5_Init(&ctx);
        SMD5_Update(&ctx, d, static_cast<i32>(sizeof d));
        SMD5_Update(&ctx, clear, static_cast<i32>(std::strlen(clear)));
        SMD5_Finish(&ctx, d);
    }
    for (u32 i = 0; i < kDigestHex / 2; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
}

}  // namespace

u32 SItemPasswordIsDigest(const char* stored) {
    return stored && std::strncmp(stored, kTag, kTagLen) == 0 &&
                   std::strlen(stored) == kTagLen + kSaltHex + 1 + kDigestHex
               ? 1
               : 0;
}

u32 SItemPasswordMake(const char* clear, char out[32]) {
    std::memset(out, 0, 32);
    if (!clear || !clear[0]) return 1;
    u8 raw[4];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) return 0;
    char salt[kSaltHex + 1];
    std::snprintf(salt, sizeof salt, "%02x%02x%02x%02x", raw[0], raw[1], raw[2], raw[3]);
    char d[kDigestHex + 1];
    Digest(salt, clear, d);
    std::snprintf(out, 32, "%s%s$%s", kTag, salt, d);
    return 1;
}

u32 SItemPasswordCheck(const char* stored, const char* clear) {
    if (!stored || !clear) return 0;
    if (!SItemPasswordIsDigest(stored)) return SSecretTextEqual(stored, clear);
    char d[kDigestHex + 1];
    Digest(stored + kTagLen, clear, d);
    return SSecretTextEqual(stored + kTagLen + kSaltHex + 1, d);
}

u32 SPlayerItemList::SetNewPassword(const char* clear) {
    char digest[32];
    if (!SItemPasswordMake(clear, digest)) return 0;
    std::memcpy(m_password, digest, sizeof digest);
    m_password[32] = 0;
    return 1;
}

u32 SPlayerItemList::CheckPassword(const char* clear) {
    if (!m_password[0]) return 1;
    if (!SItemPasswordCheck(m_password, clear)) return 0;
    // A value stored in the clear before digests were kept is replaced at its first good check.
    if (!SItemPasswordIsDigest(m_password)) SetNewPassword(clear);
    return 1;
}
