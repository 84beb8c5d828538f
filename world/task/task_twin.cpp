// Twin tasks: the two members of a two-player team accept one task together, and a failure on one side fails
// the other side's task, on this world directly or through the centre.
#include "core/server_core.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/player_society_parts.h"
#include "world/society/wplayer_teamagent.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_mgr.h"

namespace {

// Temporary value 6 bit 4: the player is being asked or started as the partner of a twin task.
constexpr u32 kPartnerTmp = 6;
constexpr i32 kPartnerBit = 4;
// Temporary value 16: the side of the twin task (0 the player who started it, 1 the partner).
constexpr u32 kSideTmp = 16;
constexpr u32 kTwinStatus = 2075;
constexpr i64 kTwinRange2 = 1000001;
constexpr u32 kMsgNoTeam = 2127, kMsgNoPartner = 2128, kMsgCannot = 2132, kMsgPartnerCannot = 2133,
              kMsgTeamState = 2399;
constexpr u32 kAbandonMsgs[3] = {2657, 2658, 2659};

void TwinMsg(SPlayer* p, u32 row) { p->GetChater().SysMsgID(row, 0, 0, "", "", "", "", 0, 2000, 1, 0); }

u32 IsPartnerCall(SPlayer* p) { return p->GetTask().GetTaskTmpValBit(kPartnerTmp, kPartnerBit); }

// The other member of the player's two-player team on this world; null with the refusal's string in *msg
// (0 for a team agent not in its joined state when stateMsg is 0).
SPlayer* TwinPartner(SPlayer* p, u32 stateMsg, u32* msg) {
    SWPlayerTeamAgent& team = p->GetTeam();
    const SWorldTeamRegestry* reg = team.GetRegestry();
    *msg = 0;
    if (!p->GetTeamId() || !reg || reg->GetMemberCnt() != 2) {
        *msg = kMsgNoTeam;
        return nullptr;
    }
    if (team.GetMemberType() != 2) {
        *msg = stateMsg;
        return nullptr;
    }
    for (SPlayer* partner = reg->BeginIter(); partner; partner = reg->NextIter())
        if (partner != p) return partner;
    *msg = kMsgNoPartner;
    return nullptr;
}

// What the partner's task book answers while it is marked as the partner.
template <class F>
i32 AsPartner(SPlayer* partner, F f) {
    SPlayerTask& t = partner->GetTask();
    t.ChgTaskTmpValBit(kPartnerTmp, kPartnerBit, 1);
    const i32 r = f(t);
    t.ChgTaskTmpValBit(kPartnerTmp, kPartnerBit, 0);
    return r;
}

void TwinStatus(SPlayer* p, u32 task, u32 otherId) {
    if (SNpc* avatar = p->GetNpc())
        avatar->GetStatusList()->AddStatus(avatar->GetIndex(), kTwinStatus, 0, task, 0, 0, nullptr, 0, otherId, -1);
}

}  // namespace

u32 STaskMgr::CanTwinGain(SPlayer* p, u32 id) {
    if (!p) return 0;
    if (IsPartnerCall(p)) return 1;
    u32 msg = 0;
    SPlayer* partner = TwinPartner(p, kMsgTeamState, &msg);
    if (!partner) {
        TwinMsg(p, msg);
        return 0;
    }
    SNpc* a = p->GetNpc();
    SNpc* b = partner->GetNpc();
    if (!a || !b || a->DistanceSquareTo(b->GetIndex()) >= kTwinRange2) {
        TwinMsg(p, kMsgNoPartner);
        return 0;
    }
    if (p->GetTask().IsTaskProc(id)) return 0;
    if (!p->GetTask().CanRcv(id)) {
        TwinMsg(p, kMsgCannot);
        return 0;
    }
    if (!AsPartner(partner, [&](SPlayerTask& t) { return static_cast<i32>(t.CanRcv(id)); })) {
        TwinMsg(p, kMsgPartnerCannot);
        return 0;
    }
    return 1;
}

u32 STaskMgr::TwinGain(SPlayer* p, u32 id, u32 rangeId, u32 withStatus) {
    if (!p) return 0;
    if (IsPartnerCall(p)) return 1;
    u32 msg = 0;
    SPlayer* partner = TwinPartner(p, 0, &msg);
    if (!partner) {
        if (msg) TwinMsg(p, msg);
        return 0;
    }
    p->GetTask().AcptRcvTask(id);
    AsPartner(partner, [&](SPlayerTask& t) { return t.AcptRcvTask(id); });
    p->GetTask().ChgTmpVal(kSideTmp, 0);
    partner->GetTask().ChgTmpVal(kSideTmp, 1);
    if (rangeId == 0) return 1;
    const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg();
    u32 second = ranges ? ranges->SelectId(rangeId, p) : 0;
    if (!second && ranges) second = ranges->SelectId(rangeId, partner);
    p->GetTask().AcptRcvTask(second);
    if (!withStatus) {
        AsPartner(partner, [&](SPlayerTask& t) { return t.AcptRcvTask(second); });
        return 1;
    }
    TwinStatus(p, second, partner->GetID());
    AsPartner(partner, [&](SPlayerTask& t) { return t.AcptRcvTask(second); });
    TwinStatus(partner, second, p->GetID());
    return 1;
}

u32 STaskMgr::CanTwinRwd(SPlayer* p, u32) { return p ? 1 : 0; }

u32 STaskMgr::TwinRwd(SPlayer* p, u32, u32 id) {
    if (!p) return 0;
    p->GetTask().RwdTask(id, 0);
    return 1;
}

void STaskMgr::TwinDrop(SPlayer* p, u32 id) {
    if (!p) return;
    SPlayerTask& t = p->GetTask();
    t.ReqAbandon(id);
    if (!t.IsTaskProc(id)) t.ModTaskDoneCnt(id, 1);
}

void STaskMgr::NotiTwin(u32 playerId, u32 partnerId, u32 id, i32 reason) {
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->GetTask().OnTwinAbandon(partnerId, id, reason);
}

void SPlayerTask::NotiTwinAbandon(u32 partnerId, u32 id, i32 reason) {
    SPlayer* p = Owner();
    if (!p) return;
    if (SProcTaskQueryer* q = GetProcTaskQuery(id)) q->ChgParam(0, -1);
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* partner = set ? set->FindPlayer(partnerId) : nullptr) {
        partner->GetTask().OnTwinAbandon(p->GetID(), id, reason);
        return;
    }
    u8 buf[10240];
    const i32 head = SW2CRPCPackHeader("CPlayerMgr:NotiTwinTask", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (packer.PushVal(partnerId) && packer.PushVal(p->GetID()) && packer.PushVal(id) && packer.PushVal(reason))
        SSendMsgToCenter(buf, static_cast<u32>(head + packer.GetPackedSize()));
}

void SPlayerTask::OnTwinAbandon(u32, u32 id, i32 reason) {
    SProcTaskQueryer* q = GetProcTaskQuery(id);
    SPlayer* p = Owner();
    if (!q || !p) return;
    q->ChgParam(0, -1);
    if (reason >= 0 && reason <= 2) TwinMsg(p, kAbandonMsgs[reason]);
}
