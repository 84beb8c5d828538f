#include "core/protocol_size_cs.h"

u32 g_C2SProtoSize[256] = {
    SC2S_ANY_SIZE,  // 0 client script call (at least 33 bytes, checked by the call itself)
    5,              // 1 echo
    SC2S_ANY_SIZE,  // 2
    13, 5, 5, 19, 5, 1, 5, 12, 4,  // 3..11 NPC set
    13, 11, 15, 5,                 // 12..15 item manager
    33,                            // 16 skill manager
    SC2S_ANY_SIZE,                 // 17 chat
    SC2S_ANY_SIZE,                 // 18 tasks
    SC2S_ANY_SIZE,                 // 19 mail agent
    SC2S_ANY_SIZE,                 // 20 auction agent
    677,                           // 21 player set
};

void SInitC2SProtocolSize() {
    for (u32 i = SC2S_MAX_ID + 1; i < 256; ++i) g_C2SProtoSize[i] = SC2S_ANY_SIZE;
}
