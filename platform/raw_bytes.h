// Unaligned reads and writes of plain values in byte buffers (host byte order), for message and blob layouts.
#pragma once
#include <cstring>

#include "platform/base.h"

// Writes v's bytes at p; the caller owns at least sizeof(T) bytes there.
template <class T>
inline void SPutRaw(u8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Reads a T from the bytes at p; the caller has checked that sizeof(T) bytes are there.
template <class T>
inline T SGetRaw(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
