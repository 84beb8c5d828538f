/*
 * Runs one player's question box as pairs of a database request and its answer. A request packs a
 * context of id 6, an op byte, the player id and whatever the answer will need; ProcessDBRet gets
 * it back with the result and picks the handler by the op byte. Handlers report through society
 * messages, message 133 or client script calls. Committing passes two gates: a short clock kept in
 * memory and a longer cool-down kept as a task value, which is set once the database has confirmed
 * the question. A confirmed commit also fetches the list again from row 0.
 */
#include "world/society/wplayer_gmagent.h"

#include <cstdio>
#include <cstring>

#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/society_msg.h"

namespace {

// Society messages of the question box.
constexpr int kMsgFailed = 1, kMsgTooFast = 2, kMsgSent = 112, kMsgCooling = 114;
constexpr u32 kOpGapMs = 2000;
constexpr i32 kAssessLogKind = 24;

u32 DefaultMs() { return SGetMilliSecondes(); }
// One clock for the agents of the whole process, not one per player.
SWPlayerGMAgent::SMsClockFn g_ms = DefaultMs;

u32 UnixNow() { return static_cast<u32>(SUnixTimeStamp()); }

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }

}  // namespace

void SWPlayerGMAgent::SetMsClock(SMsClockFn clock) { g_ms = clock ? clock : DefaultMs; }

void SWPlayerGMAgent::Init(i32 ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    // Counting from now means a question sent within the first 2000 ms after Init is refused as
    // too fast.
    m_lastCommit = g_ms();
}

SPlayer* SWPlayerGMAgent::Owner() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

u32 SWPlayerGMAgent::ChkOpTime() {
    const u32 now = g_ms();
    // Unsigned subtraction keeps this right when the millisecond counter wraps: last 4294966296
    // and now 500 give 1500, still too soon. A gap of exactly 2000 is refused too, and a refused
    // try does not restart the clock.
    if (now - m_lastCommit <= kOpGapMs) return 0;
    m_lastCommit = now;
    return 1;
}

u32 SWPlayerGMAgent::GetCmtQueCDTime() const {
    SPlayer* p = Owner();
    if (!p) return 0;
    // Widened to 64 bits so that an expired time goes negative instead of wrapping: a task value
    // of 1000 at time 1600 gives -600, reported as 0.
    const i64 left = static_cast<i64>(p->GetTask().GetTaskVal(kCooldownTaskVal)) - UnixNow();
    return left > 0 ? static_cast<u32>(left) : 0;
}

void SWPlayerGMAgent::ReqCmtQue(u32 type, const char* text) {
    SPlayer* p = Owner();
    if (!p) return;
    // The clock is tested before the arguments, so a call with a bad type or empty text uses up
    // the interval as well.
    if (!ChkOpTime()) {
        SWorldSendSocietyMsg(m_owner, kMsgTooFast, 0);
        return;
    }
    if (type >= kTypes || !text || !*text) return;
    if (GetCmtQueCDTime() >= 1) {
        SWorldSendSocietyMsg(m_owner, kMsgCooling, 0);
        return;
    }
    char cut[kTextRoom];
    // At most 1023 bytes are kept, and the NUL is stored with them: a 1500-byte text gives n =
    // 1023 and a blob of 1024 bytes.
    const u32 n = static_cast<u32>(strnlen(text, kTextRoom - 1));
    std::memcpy(cut, text, n);
    cut[n] = 0;
    SProcContext ctx(kDbId);
    ctx.Put(static_cast<u8>(kOpCommit));
    ctx.Put(p->GetPlayerId());
    // Only a query that could not be handed over is reported here; success or failure of the
    // insert itself arrives in OnCommitted.
    if (!SDBCommitQuestion(p->GetAccount(), p->GetName(), static_cast<i32>(type), SBinary{cut, n + 1}, ctx.Data(),
                           ctx.Size(), p->GetDBIndex()))
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
}

void SWPlayerGMAgent::ReqGetQue(u32 start) {
    SPlayer* p = Owner();
    if (!p) return;
    SProcContext ctx(kDbId);
    ctx.Put(static_cast<u8>(kOpFetch));
    ctx.Put(p->GetPlayerId());
    // The start row travels in the context because the answer must be labelled with it; it brings
    // the context to the 10 bytes OnFetched insists on.
    ctx.Put(start);
    if (!SDBGetQuestion(p->GetName(), static_cast<i32>(start), static_cast<i32>(kFetchRows), ctx.Data(), ctx.Size(),
                        p->GetDBIndex()))
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
}

void SWPlayerGMAgent::HaveNewReply() {
    SPlayer* p = Owner();
    if (!p) return;
    SProcContext ctx(kDbId);
    ctx.Put(static_cast<u8>(kOpNewReply));
    ctx.Put(p->GetPlayerId());
    // A failed hand-over stays silent, since the player did not ask for this check himself.
    SDBHaveNewReply(p->GetName(), ctx.Data(), ctx.Size(), p->GetDBIndex());
}

void SWPlayerGMAgent::ReqAssess(u32 questionId, i32 rating) {
    SPlayer* p = Owner();
    if (!p) return;
    SProcContext ctx(kDbId);
    ctx.Put(static_cast<u8>(kOpAssess));
    ctx.Put(p->GetPlayerId());
    ctx.Put(questionId);
    // One byte is enough because OnAssessed reads it back as signed, so -1 returns as -1. With the
    // question id the context is 11 bytes long.
    ctx.Put(static_cast<u8>(rating));
    if (SDBMarkQuestion(static_cast<i32>(questionId), p->GetName(), rating, ctx.Data(), ctx.Size(), p->GetDBIndex()))
        return;
    char line[256];
    std::snprintf(line, sizeof line, "Assess GM question failed,PlyName=%s,QueID=%d,AssType=%d", p->GetName(),
                  static_cast<i32>(questionId), rating);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, kAssessLogKind, 3);
}

void SWPlayerGMAgent::ProcessDBRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // Ops are read from byte 1 and the fixed part is 6 bytes; each handler checks what follows for
    // itself.
    if (!ctx || len < 6) return;
    switch (ctx[1]) {
        case kOpCommit: OnCommitted(result); break;
        case kOpFetch: OnFetched(result, ctx, len); break;
        case kOpNewReply: OnNewReply(result); break;
        case kOpAssess: OnAssessed(result, ctx, len); break;
        default: break;
    }
}

void SWPlayerGMAgent::OnCommitted(IProcResult* result) {
    if (result->GetExeCode() != 0 || result->GetRetCode() == -1) {
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
        return;
    }
    SWorldSendSocietyMsg(m_owner, kMsgSent, 1);
    ReqGetQue(0);
    SPlayer* p = Owner();
    if (!p) return;
    const i32 cd = SGetPlayerComVar(PCV_PLAYER_COMMON_GM_CDTIME);
    // The cool-down starts at the database's confirmation, so a failed commit costs only the short
    // clock. A negative setting counts as 0; a setting of 600 blocks the next question for 600
    // seconds.
    p->GetTask().ChgTaskVal(kCooldownTaskVal, static_cast<i32>(UnixNow() + static_cast<u32>(cd > 0 ? cd : 0)));
    SPlayerCompCall(*p, "CmtQueSuc");
}

// Writes a 7-byte head and then one 529-byte record per row, so ten rows make 5297 bytes. The out
// buffer must have room for that.
u32 SWPlayerGMAgent::BuildQuestionList(u8* out, u32 start, i32 retCode, IProcResult* result, u32 count) {
    if (count > kFetchRows) count = kFetchRows;
    out[0] = 133;
    out[1] = 0;
    Put16(out + 2, static_cast<u16>(start));
    Put16(out + 4, static_cast<u16>(retCode));
    out[6] = static_cast<u8>(count);
    for (u32 i = 0; i < count; ++i) {
        u8* r = out + 7 + kRecordSize * i;
        std::memset(r, 0, kRecordSize);
        u32 v = 0;
        Put32(r, result->GetData(i, 0, v));
        Put32(r + 4, result->GetData(i, 1, v));
        // Columns are not stored in query order: column 3 fills the text at offset 8 and column 2
        // follows it at 264, then column 5 at 268 and column 4 at 524. A change to the query's
        // column order must be matched here.
        result->GetData(i, 3, reinterpret_cast<char*>(r + 8), 256);
        Put32(r + 264, result->GetData(i, 2, v));
        result->GetData(i, 5, reinterpret_cast<char*>(r + 268), 256);
        Put32(r + 524, result->GetData(i, 4, v));
        i32 rating = 0;
        r[528] = static_cast<u8>(result->GetData(i, 6, rating));
    }
    return 7 + kRecordSize * count;
}

void SWPlayerGMAgent::OnFetched(IProcResult* result, const u8* ctx, u32 len) {
    if (len != 10) return;
    if (result->GetExeCode() != 0 || result->GetRetCode() == -1) {
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
        return;
    }
    u32 start;
    std::memcpy(&start, ctx + 6, 4);
    u8 msg[7 + kRecordSize * kFetchRows];
    const u32 n = BuildQuestionList(msg, start, result->GetRetCode(), result, result->GetRowCount());
    SSendMsgToPlayer(m_owner, msg, static_cast<int>(n), 1);
}

void SWPlayerGMAgent::OnNewReply(IProcResult* result) {
    const i32 ret = result->GetRetCode();
    if (result->GetExeCode() != 0 || ret == 0) {
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
        return;
    }
    // Return codes 1, 2 and 3 become states 0, 1 and 2 for the client script; 0 was refused above
    // and other codes become -1.
    const i32 state = ret == 1 ? 0 : ret == 2 ? 1 : ret == 3 ? 2 : -1;
    i32 c0 = 0, c1 = 0;
    result->GetData(0, 0, c0);
    result->GetData(0, 1, c1);
    SPlayer* p = Owner();
    if (!p) return;
    // A second column below 1 lifts the cool-down, so the player may ask again at once.
    if (c1 < 1) p->GetTask().ChgTaskVal(kCooldownTaskVal, 0);
    SPlayerCompCall(*p, "NewReply", state, c0);
}

void SWPlayerGMAgent::OnAssessed(IProcResult* result, const u8* ctx, u32 len) {
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0 || len != 11) return;
    u32 id;
    std::memcpy(&id, ctx + 6, 4);
    // Through i8 first, to restore the sign that the single context byte holds.
    const i32 rating = static_cast<i8>(ctx[10]);
    i32 c0 = 0;
    result->GetData(0, 0, c0);
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "AssessSuc", id, rating, c0);
}
