/*
 * Constructs barriers in place inside the blocks of one shared pool, so each record from Require
 * must go back through Abandon.
 */
#include "nav/logic_barrier.h"

#include <new>

#include "platform/minimem_alloc.h"

namespace {

SMiniBlockSafeAlloc& Pool() {
    static SMiniBlockSafeAlloc pool;
    return pool;
}

}  // namespace

// A process that starts again (tests) finds the pool made already.
u32 SLogicBarrierStore::Init() { return Pool().GetBlockSize() > 0 || Pool().Create(128, 1) ? 1 : 0; }

void SLogicBarrierStore::Unit() { Pool().Clear(); }

SLogicBarrier* SLogicBarrierStore::Require() {
    void* block = Pool().Alloc();
    return block ? new (block) SLogicBarrier() : nullptr;
}

void SLogicBarrierStore::Abandon(SLogicBarrier* barrier) {
    if (!barrier) return;
    // The block belongs to the pool, so the destructor is run by hand before the block returns.
    barrier->~SLogicBarrier();
    Pool().Free(barrier);
}
