// Where the worlds find a league's shared ints: the center registry publishes each registered league's block
// under its registry slot and generation, and a world resolves the slot and generation that the league's
// registration message carries. A slot freed or reused answers its old generation with null, so a world never
// follows a stale registration to another league's block. Any thread.
#pragma once
#include "platform/base.h"

class SCWLeagueShrData;

class SLeagueShrDir {
public:
    static constexpr u32 kSlots = 65536;

    // The block of slot index under generation gen until Withdraw; a slot beyond kSlots is not published.
    static void Publish(u32 index, u32 gen, SCWLeagueShrData* block);
    // Forgets the slot's block (whatever generation it held).
    static void Withdraw(u32 index);
    // The block published under (index, gen); null for a slot never published, withdrawn or of another
    // generation. The block lives while the league stays registered.
    static SCWLeagueShrData* Resolve(u32 index, u32 gen);
};
