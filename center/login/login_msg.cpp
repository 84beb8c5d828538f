#include "center/login/login_msg.h"

#include <cstring>

namespace {

void Wr32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

void PutText(u8* dst, u32 size, const char* text) {
    std::memset(dst, 0, size);
    if (text) std::memcpy(dst, text, strnlen(text, size - 1));
}

}  // namespace

void SForceLoginZeros(u8* login) {
    for (u32 at : {33u, 101u, 150u, 191u, 197u, 234u, 289u}) login[at] = 0;
}

void SBuildLoginResult(u8* out, u8 code, i32 argument) {
    out[0] = 3;
    out[1] = 1;
    out[2] = code;
    Wr32(out + 3, static_cast<u32>(argument));
}

void SBuildQueuePos(u8* out, u32 position) {
    out[0] = 3;
    out[1] = 2;
    Wr32(out + 2, position);
}

void SBuildExchgeGate(u8* out, const char* address, u16 port, const char* key, u32 svrId, u8 returnFlag) {
    out[0] = 10;
    PutText(out + 1, 16, address);
    out[17] = static_cast<u8>(port);
    out[18] = static_cast<u8>(port >> 8);
    PutText(out + 19, 50, key);
    Wr32(out + 69, svrId);
    out[73] = returnFlag;
}
