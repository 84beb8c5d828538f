/*
 * Stores pictures with their answers as the center sends them, and lets a player's component
 * challenge the client with one. The world module keeps the pictures oldest first in blocks from
 * its pool. The component copies the answer when it sends a picture, so a later reply is checked
 * against that copy even if the world has dropped the picture since.
 */
#include "world/player/wplayer_verify.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "logging/logic_loger.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_parts_clock.h"

namespace {

constexpr u8 kBmpMsgId = 139;

}  // namespace

// ---- the world's pictures ----

u32 SWorldVerifyMgr::Init() {
    if (!SPublishScriptGlobal(this, "SWorldVerifyMgr", "VerifyMgr")) return 0;
    // A pool that already has a block size is kept, so a repeated Init does not create it twice.
    if (m_pool.GetBlockSize() == 0 && !m_pool.Create(static_cast<i32>(sizeof(SVerifyBmpInfo)), kVerifyPoolBlocks))
        return 0;
    return 1;
}

void SWorldVerifyMgr::Unit() {
    for (SVerifyBmpInfo* b : m_bmps) m_pool.Free(b);
    m_bmps.clear();
    m_pool.Clear();
}

void SWorldVerifyMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (msg && len >= 2 && msg[1] == 0) ProcessC2WSyncBmpInfo(msg, len);
}

void SWorldVerifyMgr::ProcessC2WSyncBmpInfo(const u8* msg, int len) {
    if (!msg || len != static_cast<int>(kVerifyCenterMsgSize)) {
        char line[80];
        std::snprintf(line, sizeof line, "VerifyMgr picture message of %d bytes dropped", len);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
        return;
    }
    // The new block is taken before the oldest is freed, so a failed allocation costs no kept
    // picture. With 100 kept this needs a 101st block, which the pool of 120 has.
    auto* b = static_cast<SVerifyBmpInfo*>(m_pool.Alloc());
    if (!b) return;
    std::memcpy(b->bmp, msg + 2, kVerifyBmpSize);
    std::memcpy(b->answer, msg + 2 + kVerifyBmpSize, sizeof b->answer);
    if (m_bmps.size() >= kVerifyMaxBmps) {
        m_pool.Free(m_bmps.front());
        m_bmps.pop_front();
    }
    m_bmps.push_back(b);
}

// ---- the player's component ----

void SWPlayerVerify::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    std::memset(m_answer, 0, sizeof m_answer);
    // Counts as a send, so the first picture can go out only after more than 1000 ms.
    m_lastSend = SPlayerPartNow();
    m_pending = 0;
}

void SWPlayerVerify::Unit() {
    m_owner = -1;
    m_pending = 0;
}

u32 SWPlayerVerify::ChkOpTime() {
    u32 now = SPlayerPartNow();
    // Exactly 1000 ms is still too soon; 1001 passes. The unsigned difference also holds across a
    // wrap of the clock.
    if (now - m_lastSend <= 1000) return 0;
    m_lastSend = now;
    return 1;
}

void SWPlayerVerify::SendVerificationToClient() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !ChkOpTime()) return;
    SWorldVerifyMgr* mgr = SGetWorldVerifyMgr();
    u32 n = mgr ? mgr->GetCount() : 0;
    if (n == 0) return;
    const SVerifyBmpInfo* b = mgr->GetVerifyBmpInfo(SLogicRand(static_cast<i32>(n)));
    if (!b) return;
    // Replaces the previous answer, so only the latest picture sent can be answered.
    std::memcpy(m_answer, b->answer, sizeof m_answer);
    m_pending = 1;
    u8 msg[2 + kVerifyBmpSize];
    msg[0] = kBmpMsgId;
    msg[1] = 0;
    std::memcpy(msg + 2, b->bmp, kVerifyBmpSize);
    p->SendMsgToClient(msg, sizeof msg, 1);
}

u32 SWPlayerVerify::ChkVerification(u32 a, u32 b, u32 c, u32 d) const {
    // Without a picture sent the kept zeros are no answer: four zeros must not pass.
    if (!m_pending) return 0;
    return a == m_answer[0] && b == m_answer[1] && c == m_answer[2] && d == m_answer[3] ? 1 : 0;
}

void SWPlayerVerify::RspVerification(u32 a, u32 b, u32 c, u32 d) {
    SPlayerClientCall("VeriRes").Val(ChkVerification(a, b, c, d)).SendTo(SGetPlayerByIndex(m_owner));
}
