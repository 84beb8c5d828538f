// The table of client message sizes: for each first byte the exact length (first byte included) that a
// client message must have, or 0xFFFFFFFF for any length. Only entries 0..21 matter: a world refuses every
// first byte above 21.
#pragma once
#include "platform/base.h"

constexpr u32 SC2S_ANY_SIZE = 0xFFFFFFFFu;
constexpr u32 SC2S_MAX_ID = 21;

extern u32 g_C2SProtoSize[256];

// Sets entries 22..255 to any length. Main thread, start-up (with the network server); read-only afterwards.
void SInitC2SProtocolSize();
