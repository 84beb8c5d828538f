#include "platform/secret_compare.h"

#include <cstring>

u32 SSecretEqual(const void* a, const void* b, size_t n) {
    // volatile keeps the compiler from turning the loop back into an early-exit comparison.
    const volatile u8* x = static_cast<const volatile u8*>(a);
    const volatile u8* y = static_cast<const volatile u8*>(b);
    u8 diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<u8>(x[i] ^ y[i]);
    return diff == 0 ? 1 : 0;
}

u32 SSecretTextEqual(const char* a, const char* b) {
    if (!a || !b) return 0;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    const size_t n = la > lb ? la : lb;
    const volatile u8* x = reinterpret_cast<const volatile u8*>(a);
    const volatile u8* y = reinterpret_cast<const volatile u8*>(b);
    u8 diff = la == lb ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const u8 cx = i < la ? x[i] : 0;
        const u8 cy = i < lb ? y[i] : 0;
        diff |= static_cast<u8>(cx ^ cy);
    }
    return diff == 0 ? 1 : 0;
}
