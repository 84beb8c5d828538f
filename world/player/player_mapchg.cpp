// The player's steps of changing maps and servers. No map instance runs yet, so attaching gives the player
// its place in the world without a map, and every destination of a schedule lies with another world.
#include <cstdio>
#include <cstring>

#include "core/world_core.h"
#include "logging/logic_loger.h"
#include "world/map/map.h"
#include "world/player/wplayer_trans.h"

#include "core/server_core.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/player/player.h"

u32 SPlayer::AttachMap() {
    m_scheduleType = 0;
    ResetTransTasks();
    m_enterMapTime = SGetMilliSecondes();
    m_transTries = 0;
    return 1;
}

void SPlayer::DettachMap() {}

void SPlayer::OnLeaveMap() {
    m_returnPos = m_transTarget;
    ChgFlags(64, 0);
}

u32 SPlayer::ReqExchgBackSvr(u32 flag) {
    u8 buf[10240];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:ReqExchgBackSvr", buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(m_playerId) || !packer.PushVal(flag)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

void SPlayer::CMapReady() {
    if (m_counters[SPC_MAPLOADING] == 0) return;
    if (--m_counters[SPC_MAPLOADING] != 0) return;
    EnableAction(SPAT_SHOW, 1);
    EnableAction(SPAT_MOVE, 1);
    m_mapReadyWait = 0;
}

// ---- transfer schedules ----

namespace {

constexpr u32 kNoMap = 4294967295u;
constexpr int kTransLogLevel = 4;

void TransLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, kTransLogLevel);
}

bool PosValid(const SWorldPos& p) { return p.mapId >= 1 && p.x >= 0 && p.y >= 0 && p.z >= 0; }

}  // namespace

void SPlayer::BeginScheduleTrans(u32 type) {
    m_scheduleType = type;
    ResetTransTasks();
}

void SPlayer::AddScheduleTrans(u32 point) {
    SPlayerTransPoint t;
    t.kind = point;
    m_transTasks.push_back(t);
}

void SPlayer::EndScheduleTrans() {
    m_scheduleType = 0;
    ResetTransTasks();
}

void SPlayer::GetRevivePos(SWorldPos& out) const {
    out = SWorldPos();
    SMap* map = GetMap();
    if (map && m_localRevive.x >= 0 && m_localRevive.y >= 0 && m_localRevive.z >= 0) {
        out.mapId = map->GetTemplateID();
        out.instanceId = map->GetInstanceId();
        out.x = m_localRevive.x;
        out.y = m_localRevive.y;
        out.z = m_localRevive.z;
    }
    // The revive preset's table comes with the maps; until then a preset gives no position.
}

void SPlayer::ExcScheduleTrans() {
    char line[512];
    while (!m_transTasks.empty()) {
        SPlayerTransPoint t = m_transTasks.front();
        m_transTasks.pop_front();
        SWorldPos d;
        switch (t.kind) {
            case 0: d = m_transTarget; break;
            case 1: d = m_returnPos; break;
            case 2: d = m_instRemPos; break;
            case 3: GetRevivePos(d); break;
            case 4: {
                SWorldPos rev;
                GetRevivePos(rev);
                std::snprintf(line, sizeof line,
                              "%s Trans attach failed! To:%u Inst:%u  RevP:%u LeavePos:%u Rem:%u TryTimes:%u", m_name,
                              m_transTarget.mapId, m_transTarget.instanceId, rev.mapId, m_returnPos.mapId,
                              m_instRemPos.mapId, m_transTries);
                TransLog(line);
                OnAttachFailed();
                return;
            }
            default: d.mapId = 0; break;
        }
        if (!PosValid(d)) continue;
        u32 r = GoToMap(d.mapId, d.x, d.y, d.z, d.instanceId);
        if (r == 1) {
            std::snprintf(line, sizeof line, "%s ChgMap failed! To:%u", m_name, d.mapId);
            TransLog(line);
            continue;
        }
        // Handed to the transport: the player leaves the world with its schedule.
        if (r == 2) return;
        EndScheduleTrans();
        return;
    }
}

u32 SPlayer::GoToMap(u32 map, i32 x, i32 y, i32 z, u32 instance) {
    if (map < 1 || x < 0 || y < 0 || z < 0) return 1;
    // No map instance runs in a world yet, so every destination lies with another world.
    SWorldPos pos;
    pos.mapId = map;
    pos.instanceId = instance;
    pos.x = x;
    pos.y = y;
    pos.z = z;
    if (ToExchangeWorld(pos)) return 2;
    char line[256];
    std::snprintf(line, sizeof line, "%s GoToMap FindMapIdx failed! To:%u Inst:%u", m_name, map, instance);
    TransLog(line);
    return 1;
}

u32 SPlayer::ToExchangeWorld(const SWorldPos& pos) {
    if (pos.mapId < 1 || pos.x < 0 || pos.y < 0 || pos.z < 0) return 0;
    if (std::memcmp(&pos, &m_savedPos, sizeof pos) == 0) return 1;
    if (m_state == SPS_LEAVING) return 0;
    SWorldPlayerTransport* trans = SGetWorldPlayerTransport();
    if (trans && trans->ReqTransToMap(m_poolIndex, pos.mapId, pos.instanceId)) m_savedPos = pos;
    return 1;
}

void SPlayer::ChangeMap(u32 map, i32 x, i32 y, i32 z, u32 instance, u32 mode) {
    (void)mode;
    SMap* cur = GetMap();
    if (!cur || !GetNpc()) return;
    if (m_scheduleType == 1) return;
    m_transTarget.mapId = map;
    m_transTarget.instanceId = instance;
    m_transTarget.x = x;
    m_transTarget.y = y;
    m_transTarget.z = z;
    BeginScheduleTrans(1);
    for (u32 point : {0u, 1u, 3u, 4u}) AddScheduleTrans(point);
    ExcScheduleTrans();
}

void SPlayer::ChangeOutMap() {
    if (m_scheduleType != 0) return;
    ++m_transTries;
    SMap* map = GetMap();
    if (!map) return;
    BeginScheduleTrans(4);
    u32 queued = 0;
    if (map->IsInstance()) {
        m_transTarget = m_instRemPos;
        if (PosValid(m_transTarget)) {
            AddScheduleTrans(0);
            ++queued;
        }
    }
    SWorldPos rev;
    GetRevivePos(rev);
    if (rev.mapId != map->GetTemplateID()) {
        AddScheduleTrans(3);
        ++queued;
    }
    SWorldCore* core = SGetWorldCore();
    if (queued || (core && core->IsShutdownPreparing()) || m_transTries > 10) {
        AddScheduleTrans(4);
        ExcScheduleTrans();
        return;
    }
    // Nothing to try yet: the change ends, so the next call tries again (its tries still count).
    EndScheduleTrans();
}

void SPlayer::ChangeToRevivePos() {
    if (m_scheduleType == 5) return;
    BeginScheduleTrans(5);
    AddScheduleTrans(3);
    AddScheduleTrans(4);
    ExcScheduleTrans();
}
