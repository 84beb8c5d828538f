// Verification pictures: the world keeps the last 100 pictures (with their four answer values) that the
// center sends; scripts have the player's component send one to the client and check the client's answer.
// SWorldVerifyMgr is the world module (center family 15, script global "VerifyMgr"); SWPlayerVerify is a
// plain member of the player object. Both run on the world's runner.
#pragma once
#include <deque>

#include "core/logic_module.h"
#include "platform/base.h"
#include "platform/minimem_alloc.h"

constexpr u32 kVerifyBmpSize = 4096;
constexpr u32 kVerifyMaxBmps = 100;
constexpr u32 kVerifyPoolBlocks = 120;
// The center's picture message: [15][0], the picture, four u32 answer values.
constexpr u32 kVerifyCenterMsgSize = 2 + kVerifyBmpSize + 16;

struct SVerifyBmpInfo {
    u8 bmp[kVerifyBmpSize];
    u32 answer[4];
};

class SWorldVerifyMgr : public IWorldLogicModule {
public:
    SWorldVerifyMgr() = default;
    ~SWorldVerifyMgr() override { Unit(); }
    // Publishes the module as "VerifyMgr" and creates the picture pool; 0 when either fails.
    u32 Init() override;
    // Gives every picture back and empties the pool.
    void Unit() override;
    // Sub 0 stores a picture; other subs are ignored.
    void ProcessCenterMsg(const u8* msg, int len) override;
    // Stores the picture of a message of exactly 4114 bytes (others are dropped with a log line); with 100
    // kept, the oldest goes. A picture that gets no block is dropped.
    void ProcessC2WSyncBmpInfo(const u8* msg, int len);
    // The i-th kept picture from the oldest (0), valid until the next stored picture or Unit; null when i
    // is not below the count.
    const SVerifyBmpInfo* GetVerifyBmpInfo(u32 i) const { return i < m_bmps.size() ? m_bmps[i] : nullptr; }
    u32 GetCount() const { return static_cast<u32>(m_bmps.size()); }

private:
    SMiniBlockAlloc m_pool;
    std::deque<SVerifyBmpInfo*> m_bmps;
};

class SWPlayerVerify {
public:
    // Binds the component to the player of that pool index: no answer pending, last send now.
    void Init(int ownerPoolIndex);
    void Unit();
    // At most once a second: sends the client a kept picture chosen at random ([139][0] + 4096 bytes) and
    // keeps its answer. Nothing is sent without a kept picture, but the attempt still counts.
    void SendVerificationToClient();
    // Sends "VeriRes" with ChkVerification of the four values.
    void RspVerification(u32 a, u32 b, u32 c, u32 d);
    // 1 when a picture was sent and the four values equal its answer in order; 0 when none is pending.
    u32 ChkVerification(u32 a, u32 b, u32 c, u32 d) const;
    // 0 while no more than 1000 ms passed since the last send; else the last send becomes now and 1.
    u32 ChkOpTime();
    u32 IsPending() const { return m_pending; }

private:
    i32 m_owner = -1;
    u32 m_answer[4] = {};
    u32 m_lastSend = 0;
    u32 m_pending = 0;
};

// The calling core's module; null when the core does not carry this class in its slot.
SWorldVerifyMgr* SGetWorldVerifyMgr();
