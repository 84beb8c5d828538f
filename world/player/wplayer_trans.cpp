/*
 * Leads players out to other worlds, out of the server and in from the login hand-off, using two
 * maps keyed by player id: pending moves and pending logouts. Requests and the center's answers
 * record their state in those maps, and the timer task later walks them, moves first, to remove or
 * destroy players and report to the center. A player is in one map at a time, and a logout
 * displaces a move. Each report is packed into a buffer and queued, which can fail for lack of
 * room. The second-phase count, shared by all logouts, makes them take turns.
 */
#include "world/player/wplayer_trans.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "platform/time.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "script/script_helper.h"
#include "world/player/player.h"
#include "world/player/playerset.h"

namespace {

constexpr u32 kCallRoom = 10240;
constexpr u32 kWorkEveryMs = 30;

void Log(const char* text, int event) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, 1);
}

// Packs "Trans:<name>" with the values given and queues it for the center.
template <class... V>
u32 CallCenter(const char* name, V... vals) {
    u8 buf[kCallRoom];
    i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // The fold stops at the first value that does not fit, and the call is then not queued at all,
    // so the center never gets a shortened argument list.
    if (!(packer.PushVal(vals) && ...)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize()) ? 1 : 0;
}

void TransTask(void* self) { static_cast<SWorldPlayerTransport*>(self)->PrcocessTask(); }

}  // namespace

u32 SWTransCallBeginTrans(u32 playerId, u32 mapTemplateId, u32 mapInstanceId) {
    return CallCenter("Trans:BeginTrans", playerId, SGetCurWorldId(), mapTemplateId, mapInstanceId);
}
u32 SWTransCallExcTrans(u32 playerId, i32 poolIndex, u32 mapTemplateId, u32 mapInstanceId) {
    return CallCenter("Trans:ExcTrans", playerId, poolIndex, mapTemplateId, mapInstanceId);
}
u32 SWTransCallEndTrans(u32 playerId) { return CallCenter("Trans:EndTrans", playerId, SGetCurWorldId()); }
u32 SWTransCallReqLogout(u32 playerId, i32 kind) { return CallCenter("Trans:ReqLogout", playerId, kind); }

// ---- module ----

u32 SWorldPlayerTransport::Init() {
    if (!SGetScriptEnv()) return 0;
    m_secondPhase = 0;
    m_lastWork = 0;
    // The timer task is registered only once publishing has succeeded, because the || stops at the
    // first failure.
    if (!SPublishScriptGlobal(this, "SWorldPlayerTransport", "Trans") || !SRegTimeTask(STTL_10MS, TransTask, this)) {
        Log("SWorldPlayerTransport Init failed", 1);
        return 0;
    }
    return 1;
}

void SWorldPlayerTransport::Unit() {
    if (!m_transOut.empty() || !m_logout.empty()) Log("SWorldPlayerTransport player trans failed..", 4);
    m_transOut.clear();
    m_logout.clear();
}

void SWorldPlayerTransport::ProcessCenterMsg(const u8* msg, int len) {
    // Two bytes are enough to read family and sub-id; the exact length is checked by the handler
    // itself.
    if (!msg || len < 2 || msg[0] != 4) return;
    if (msg[1] == 0) ProcessLoginTrans(msg, len);
}

u32 SWorldPlayerTransport::Now() const { return m_clock ? m_clock() : static_cast<u32>(SUnixTimeStamp()); }

const SWPlayerLogoutRoutine* SWorldPlayerTransport::FindLogout(u32 playerId) const {
    auto it = m_logout.find(playerId);
    return it == m_logout.end() ? nullptr : &it->second;
}

const SWPlayerTransOutRoutine* SWorldPlayerTransport::FindTransOut(u32 playerId) const {
    auto it = m_transOut.find(playerId);
    return it == m_transOut.end() ? nullptr : &it->second;
}

// ---- for the player object ----

u32 SWorldPlayerTransport::ReqTransToMap(int poolIndex, u32 mapTemplateId, u32 mapInstanceId) {
    SPlayer* p = SGetPlayerByIndex(poolIndex);
    if (!p) return 0;
    u32 id = p->GetPlayerId();
    // One routine per player: a second move request is refused while the first is pending, and so
    // is a move during a logout.
    if (m_transOut.count(id) || m_logout.count(id)) return 0;
    // The call is queued before the entry is made, so a full queue leaves no routine waiting for
    // an answer that was never asked for.
    if (!SWTransCallBeginTrans(id, mapTemplateId, mapInstanceId)) return 0;
    SWPlayerTransOutRoutine& r = m_transOut[id];
    r = SWPlayerTransOutRoutine{id, poolIndex, mapTemplateId, mapInstanceId, 0, Now()};
    return 1;
}

void SWorldPlayerTransport::ReqLogout(u32 playerId) {
    // Logout wins over a move. With the entry gone, TransOutPass no longer hands the player over,
    // and a late BeginRet finds nothing and returns.
    m_transOut.erase(playerId);
    // A new entry comes into being here with phase 0, so neither of the next two tests applies to
    // it, whatever its id.
    SWPlayerLogoutRoutine& r = m_logout[playerId];
    if (r.playerId == playerId && r.phase == 2) return;
    // A routine already in its second phase gives that count back when it restarts.
    if (r.playerId == playerId && r.phase == 1) --m_secondPhase;
    // Asked at second 1000, the deadline is 1240 and the routine is forced from 1241 on, since
    // StepLogout tests for strictly later.
    r = SWPlayerLogoutRoutine{playerId, 0, Now() + kLogoutSeconds};
}

u32 SWorldPlayerTransport::TransState(u32 playerId) const {
    if (m_transOut.count(playerId)) return 1;
    if (m_logout.count(playerId)) return 2;
    return 0;
}

void SWorldPlayerTransport::NotiTransDone(u32 playerId) {
    if (!SWTransCallEndTrans(playerId)) Log("Trans failed due to buffover flow!", 4);
}

// ---- called by the center ----

void SWorldPlayerTransport::Trans(int poolIndex, u32 mapInstanceId) {
    // The object is published to scripts, so the call has an effect only while a call from the
    // center is being run.
    if (!SIsInCenterCall()) return;
    SPlayer* p = static_cast<SPlayer*>(SPlayerPoolObject(poolIndex));
    // Between worlds the player belongs to no set; it names itself and keeps its id.
    if (!p || p->GetPoolIndex() != poolIndex || !p->IsValid()) return;
    // Zero means no particular instance and leaves the player's exchange instance as it is.
    if (mapInstanceId != 0) p->RechoiceExchgInstID(mapInstanceId);
    if (SPlayerSet* set = SGetPlayerSet()) set->Add(poolIndex);
}

void SWorldPlayerTransport::BeginRet(u32 playerId, u32 accepted) {
    if (!SIsInCenterCall()) return;
    auto it = m_transOut.find(playerId);
    // The routine may have timed out or given way to a logout before the answer came; such an
    // answer is ignored.
    if (it == m_transOut.end()) return;
    if (accepted) {
        it->second.state = 1;
        return;
    }
    // Erased before the player is told, so that TransState already gives 0 inside OnTransReqFailed
    // and a new request is not turned away as a duplicate.
    m_transOut.erase(it);
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->OnTransReqFailed();
}

i32 SWorldPlayerTransport::ProcessLoginTrans(const u8* msg, int len) {
    if (!msg || len != static_cast<int>(kLoginTransMsgLen)) {
        char line[64];
        std::snprintf(line, sizeof line, "Login hand-off of %d bytes refused", len);
        Log(line, 4);
        return 0;
    }
    // Fields are packed without padding, hence memcpy instead of a struct: id at 2, uuid text at
    // 6, two pointers at 56 and 64, name at 72, account at 89, five 4-byte position fields from
    // 121, ending at 141. The pointers are raw addresses, so the sender must share this address
    // space.
    u32 id;
    std::memcpy(&id, msg + 2, 4);
    char uuidText[50];
    std::memcpy(uuidText, msg + 6, 50);
    // The last byte of each text field is overwritten with zero, so a field filled to its end
    // still makes a terminated string.
    uuidText[49] = 0;
    IConnection* conn;
    SCWPlayerShrData* shared;
    std::memcpy(&conn, msg + 56, 8);
    std::memcpy(&shared, msg + 64, 8);
    char name[17];
    std::memcpy(name, msg + 72, 17);
    name[16] = 0;
    char account[32];
    std::memcpy(account, msg + 89, 32);
    account[31] = 0;
    SWorldPos entry;
    std::memcpy(&entry.mapId, msg + 121, 4);
    std::memcpy(&entry.instanceId, msg + 125, 4);
    std::memcpy(&entry.x, msg + 129, 4);
    std::memcpy(&entry.y, msg + 133, 4);
    std::memcpy(&entry.z, msg + 137, 4);

    SPlayerSet* set = SGetPlayerSet();
    if (set && set->Create(id, name, conn, SLUUID(uuidText), shared)) {
        i32 idx = set->FindPlayerIdx(id);
        SPlayer* p = SGetPlayerByIndex(idx);
        if (p) {
            p->SetAccount(account);
            // An entry position with a map id of 0 or a negative coordinate is not applied, and
            // the player keeps the position it has.
            if (entry.mapId > 0 && entry.x >= 0 && entry.y >= 0 && entry.z >= 0) p->ResetEnterPos(entry);
            if (p->Online()) return 1;
        }
        // Reached when the player was created but could not be looked up or brought online; a
        // failed Create skips this and goes straight to the report below.
        set->Destroy(idx);
    }
    if (!SWTransCallReqLogout(id, 0)) {
        char line[64];
        std::snprintf(line, sizeof line, "%s Login failed due to buffer overflow!", name);
        Log(line, 4);
    }
    return 0;
}

// ---- periodic work ----

void SWorldPlayerTransport::PrcocessTask() {
    u32 nowMs = SGetMilliSecondes();
    if (!IsWorldShutdownPreparing()) {
        // The unsigned difference stays right when the millisecond counter wraps: last work at
        // 4294967290 and now 30 gives 36, so the pass runs.
        if (nowMs - m_lastWork < kWorkEveryMs) return;
    }
    m_lastWork = nowMs;
    // A trans-out routine whose player vanished ends this call; the logout pass waits for the next.
    if (!TransOutPass()) return;
    LogoutPass();
}

u32 SWorldPlayerTransport::TransOutPass() {
    SPlayerSet* set = SGetPlayerSet();
    u32 now = Now();
    for (auto it = m_transOut.begin(); it != m_transOut.end();) {
        SWPlayerTransOutRoutine& r = it->second;
        SPlayer* p = set ? set->FindPlayer(r.playerId) : nullptr;
        if (r.state == 0) {
            // An answer that never comes counts as a refusal, so the player can ask again.
            if (now - r.askedAt > kTransOutAnswerSeconds) {
                // Asked at second 500, a request still waits at 530 and is given up at 531. The
                // entry goes first, so the player can ask again from OnTransReqFailed.
                it = m_transOut.erase(it);
                if (p) p->OnTransReqFailed();
                continue;
            }
            ++it;
            continue;
        }
        if (!p) {
            m_transOut.erase(it);
            return 0;
        }
        // An agreed move has no time limit: it stays until the player is ready, vanishes or logs
        // out.
        if (!p->CanExcTrans()) {
            ++it;
            continue;
        }
        // Copied because r refers into the map node that the next line frees.
        SWPlayerTransOutRoutine done = r;
        it = m_transOut.erase(it);
        // Removed from the set, not destroyed: the object stays in the pool, where Trans in the
        // receiving world finds it by its index. This comes before the call is queued, so two
        // worlds do not hold the player at once.
        set->Remove(done.poolIndex);
        if (!SWTransCallExcTrans(done.playerId, done.poolIndex, done.mapTemplateId, done.mapInstanceId)) {
            char line[64];
            std::snprintf(line, sizeof line, "%s Trans failed due to  buffover flow!", p->GetName());
            Log(line, 4);
        }
    }
    return 1;
}

void SWorldPlayerTransport::LogoutPass() {
    // Read once, so every routine of the pass is measured against the same second.
    u32 now = Now();
    for (auto it = m_logout.begin(); it != m_logout.end();) {
        if (StepLogout(it->second, now)) it = m_logout.erase(it);
        else ++it;
    }
}

u32 SWorldPlayerTransport::StepLogout(SWPlayerLogoutRoutine& r, u32 now) {
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set ? set->FindPlayer(r.playerId) : nullptr;
    char line[128];
    // Handled first because the player is gone and the second-phase count was already given back;
    // the deadline branch below is for routines that still own a player or a count. The report is
    // retried on each pass until the deadline.
    if (r.phase == 2) {
        if (SWTransCallReqLogout(r.playerId, r.kind)) return 1;
        if (static_cast<i32>(now - r.deadline) <= 0) return 0;
        std::snprintf(line, sizeof line, "Player %u logout never reached the center; its account stays online there",
                      r.playerId);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 4, 4);
        return 1;
    }
    if (static_cast<i32>(now - r.deadline) > 0) {
        if (p) {
            std::snprintf(line, sizeof line, "%s Logout outoftime %d", p->GetName(), static_cast<i32>(now - r.deadline));
            Log(line, 1);
            if (!p->Offline()) {
                // The role's last changes are lost; say so where an operator looks.
                std::snprintf(line, sizeof line, "Player %u %s destroyed at the logout deadline without its final save",
                              p->GetPlayerId(), p->GetName());
                if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 4, 4);
            }
            set->Destroy(p->GetPoolIndex());
        } else {
            Log("Someone logout outoftime", 1);
        }
        // Only a phase 1 routine was counted. Decrementing for phase 0 as well could leave -1, and
        // then two routines would get past the test for a count above 0.
        if (r.phase == 1) --m_secondPhase;
        if (SWTransCallReqLogout(r.playerId, 0)) return 1;
        Log(" PlayerTrans failed,buffer overflow!", 4);
        return EndLogout(r, 0, now);
    }
    if (r.phase == 0) {
        // Logouts take turns while their deadlines run on. With ids 5 and 9 both in phase 0, 5
        // enters and 9 waits; on the pass where 5 ends, 9 comes later in the map and can enter at
        // once.
        if (m_secondPhase > 0) return 0;
        // The second phase begins only once the final save is queued (or there is nothing to save).
        if (p && !(p->CanExcLogout() && p->Offline())) return 0;
        r.phase = 1;
        ++m_secondPhase;
        return 0;
    }
    i32 kind = 0;
    if (p) {
        if (!p->CanExcRemved()) return 0;
        // Read before Destroy, after which the player must not be touched. Without a player the
        // kind stays 0.
        kind = static_cast<i32>(p->GetLogoutKind());
        set->Destroy(p->GetPoolIndex());
    }
    // Given back before the report is tried, so a full queue delays this report but not the next
    // player's logout.
    --m_secondPhase;
    if (SWTransCallReqLogout(r.playerId, kind)) return 1;
    Log("PlayerTrans failed due to buff overflow!", 4);
    return EndLogout(r, kind, now);
}

u32 SWorldPlayerTransport::EndLogout(SWPlayerLogoutRoutine& r, i32 kind, u32 now) {
    // The player is gone already; the report gets a deadline of its own.
    r.phase = 2;
    r.kind = kind;
    // A fresh deadline is needed: a forced logout arrives with its old one expired, and phase 2
    // would give up after a single failed retry.
    r.deadline = now + kLogoutSeconds;
    return 0;
}
SWorldPlayerTransport* SGetWorldPlayerTransport() { return SGetWorldModuleAs<SWorldPlayerTransport>(SWM_PLAYERTRANSPORT); }
