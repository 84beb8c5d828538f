// The player's steps of changing maps and servers. No map instance runs yet, so attaching gives the player
// its place in the world without a map, and the schedule it was given ends at once.
#include <cstring>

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
