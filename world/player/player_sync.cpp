// What the player object itself writes to its client and to the center: the mirrored attributes, the
// identity, base, experience and map messages, and the client script calls.
#include <cstring>
#include <optional>

#include "core/c2w_messager.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"

namespace {

// Message fields sit at unaligned offsets, so numbers are copied by bytes instead of through a u32
// pointer, and go out in the machine's own byte order.
void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

// The task value that holds the second set of new-role flags.
constexpr u32 kNewRoleExTaskVal = 45;
constexpr i32 kNewRoleEvent = 223;

}  // namespace

// ---- the mirrored attributes ----

void SPlayer::SetSyncAttr(u32 attr, i32 value) {
    // Stores without sending; ChgSyncAttr is the one that also tells the client. A number outside
    // the table is dropped.
    if (attr < kPlayerAttrNum) m_attrs[attr] = static_cast<u32>(value);
}

void SPlayer::ChgSyncAttr(u32 attr, i32 value) {
    // Values are compared as 32-bit patterns and an equal one sends nothing, so callers may set an
    // attribute again without causing traffic.
    if (attr >= kPlayerAttrNum || m_attrs[attr] == static_cast<u32>(value)) return;
    m_attrs[attr] = static_cast<u32>(value);
    SyncAttr(attr);
}

void SPlayer::SyncAttr(u32 attr) {
    if (attr >= kPlayerAttrNum) return;
    u8 msg[6] = {19, static_cast<u8>(attr)};
    Put32(msg + 2, m_attrs[attr]);
    SendMsgToClient(msg, sizeof msg, 0);
}

void SPlayer::ChgFlags(u32 flags, u32 on) {
    u32 old = m_attrs[SPAA_FLAGS];
    // With old 5 and flags 4, switching on keeps 5 and sends nothing, while switching off stores 1
    // and sends it.
    ChgSyncAttr(SPAA_FLAGS, static_cast<i32>(on ? (old | flags) : (old & ~flags)));
}

void SPlayer::ChgNewRoleFlags(u32 bits, i32 on) {
    u32 old = m_attrs[SPAA_NEWROLE];
    u32 v = on ? (old | bits) : (old & ~bits);
    // Ends here when no bit changes, so that repeated calls neither log nor mark the block dirty.
    if (v == old) return;
    ChgSyncAttr(SPAA_NEWROLE, static_cast<i32>(v));
    if (ILogicLoger* log = SGetLoger())
        log->CommonLog(kNewRoleEvent, &m_uuid, nullptr, nullptr, 0, static_cast<int>(bits), nullptr, 0,
                       GetDBIndex());
    m_dbMgr.SetDirtyFlag(SPDB_RESERVE, 1);
}

void SPlayer::ChgNewRoleFlagsEx(u32 bits, u32 on) {
    u32 old = m_task.GetTaskVal(kNewRoleExTaskVal);
    // These flags live in a task value, not in a mirrored attribute, so the sending, logging and
    // dirty marking of ChgNewRoleFlags are not done here; what follows a change is up to
    // ChgTaskVal.
    m_task.ChgTaskVal(kNewRoleExTaskVal, static_cast<int>(on ? (old | bits) : (old & ~bits)));
}

u32 SPlayer::ChkNewroleFlagEx(u32 bits) const { return (m_task.GetTaskVal(kNewRoleExTaskVal) & bits) != 0 ? 1 : 0; }

void SPlayer::ChgSeries(i32 series) {
    if (series == 0) ChgSyncAttr(SPAA_SERIES, 0);
}

// ---- client messages ----

u32 SPlayer::SyncCurPlayer() {
    // The zeroed array supplies the terminators: the UUID takes at most bytes 5 to 53 and leaves
    // 54 at 0, the name fills 55 to 70 and leaves 71 at 0.
    u8 msg[77] = {4};
    Put32(msg + 1, m_playerId);
    const char* uuid = m_uuid.Text();
    std::memcpy(msg + 5, uuid, strnlen(uuid, 49));
    std::memcpy(msg + 55, m_name, 16);
    msg[72] = m_shared && m_shared->GetCenterShrIData(SPSC_AUTH) == 0 ? 1 : 0;
    Put32(msg + 73, static_cast<u32>(SUnixTimeStamp()));
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SyncBaseInfo() {
    // The offsets are fixed and have gaps: bytes 21 to 24 and byte 57 are not written and stay 0
    // from the initializer. A new field must not shift those after it, since the message carries
    // nothing but positions.
    u8 msg[62] = {5};
    u64 exp = m_exp.GetExp();
    std::memcpy(msg + 1, &exp, 8);
    Put32(msg + 9, static_cast<u32>(m_fatigue.GetTotal()));
    msg[13] = static_cast<u8>(m_gmFlag);
    msg[14] = static_cast<u8>(m_attrs[SPAA_SERIES]);
    u16 flags = static_cast<u16>(m_attrs[SPAA_FLAGS]);
    std::memcpy(msg + 15, &flags, 2);
    Put32(msg + 17, m_attrs[SPAA_NEWROLE]);
    Put32(msg + 25, m_ip);
    Put32(msg + 29, IsFirstLogin());
    Put32(msg + 33, m_itemList.GetMoney(0));
    Put32(msg + 37, m_itemList.GetMoney(1));
    Put32(msg + 41, m_itemList.GetBindMoney(0));
    Put32(msg + 45, m_itemList.GetBindMoney(1));
    Put32(msg + 49, m_attrs[SPAA_IB]);
    Put32(msg + 53, m_attrs[SPAA_BINDIB]);
    Put32(msg + 58, m_chatBanEnd);
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SyncExp() {
    u8 msg[9] = {6};
    u64 exp = m_exp.GetExp();
    std::memcpy(msg + 1, &exp, 8);
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SyncCurMap() {
    SMap* map = GetMap();
    SNpc* npc = GetNpc();
    if (!map || !npc) return 0;
    // Moves and being shown wait until the client has loaded the map (CMapReady).
    if (m_counters[SPC_MAPLOADING] == 0) {
        EnableAction(SPAT_SHOW, 0);
        EnableAction(SPAT_MOVE, 0);
    }
    // Raised after the test above, so only the first of several pending loads takes the two
    // actions away; a second map change before the client is ready makes the counter 2 and
    // disables nothing again.
    IncCounter(SPC_MAPLOADING, 1);
    m_mapReadyWait = SGetMilliSecondes();
    // 22 bytes of fields and 256 of text: at most 255 characters are copied, so the last byte
    // stays 0. Without an extra text the whole tail is zero.
    u8 msg[278] = {11};
    u16 tpl = static_cast<u16>(map->GetTemplateID());
    std::memcpy(msg + 1, &tpl, 2);
    Put32(msg + 3, map->GetInstanceId());
    msg[7] = IsFirstLogin() && GetOnlineTime() <= 299 ? 1 : 0;
    Put32(msg + 8, static_cast<u32>(npc->GetX()));
    Put32(msg + 12, static_cast<u32>(npc->GetY()));
    Put32(msg + 16, static_cast<u32>(npc->GetZ()));
    msg[20] = static_cast<u8>(map->GetLevel());
    msg[21] = static_cast<u8>(map->GetCreateVal2());
    if (const char* text = map->GetExtraText()) std::memcpy(msg + 22, text, strnlen(text, 255));
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SyncLeaveMap() {
    m_syncMgr.OnLeaveMap();
    u8 msg[1] = {13};
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SyncEnd() {
    u8 msg[1] = {24};
    return SendMsgToClient(msg, sizeof msg, 0);
}

u32 SPlayer::SendDialogueOpened(u32 npcId) {
    u8 msg[5] = {22};
    Put32(msg + 1, npcId);
    return SendMsgToClient(msg, sizeof msg, 0);
}

// ---- center messages ----

void SPlayer::SendCenterData() {
    SNpc* npc = GetNpc();
    SMap* map = GetMap();
    if (!npc || !map) return;
    // The second byte tells the two center messages apart: 0 here, 1 in SendCenterPos, which lays
    // out the next 18 bytes in the same way and adds the instance id at 20.
    u8 msg[20] = {3, 0};
    Put32(msg + 2, m_playerId);
    u16 tpl = static_cast<u16>(map->GetTemplateID());
    std::memcpy(msg + 6, &tpl, 2);
    i32 pos[3] = {npc->GetX(), npc->GetY(), npc->GetZ()};
    std::memcpy(msg + 8, pos, sizeof pos);
    SSendMsgToCenter(msg, sizeof msg);
}

void SPlayer::SendCenterPos() {
    SNpc* npc = GetNpc();
    SMap* map = GetMap();
    if (!npc || !map) return;
    u8 msg[24] = {3, 1};
    Put32(msg + 2, m_playerId);
    u16 tpl = static_cast<u16>(map->GetTemplateID());
    std::memcpy(msg + 6, &tpl, 2);
    i32 pos[3] = {npc->GetX(), npc->GetY(), npc->GetZ()};
    std::memcpy(msg + 8, pos, sizeof pos);
    Put32(msg + 20, map->GetInstanceId());
    SSendMsgToCenter(msg, sizeof msg);
}

// ---- client script calls ----

u32 SPlayer::SendClientScript(const char* name) { return SPlayerClientCall(name).SendTo(*this); }

u32 SPlayer::ReqUserInput(i32 type, u32 minInterval) {
    // The request is noted before the client is asked: the type, a cleared second word, the start
    // time in milliseconds and the least interval. A new request overwrites the one before.
    m_userInput[0] = static_cast<u32>(type);
    m_userInput[1] = 0;
    m_userInput[2] = SGetMilliSecondes();
    m_userInput[3] = minInterval;
    return SPlayerClientCall("ReqUserInput").Val(type).Val(minInterval).SendTo(*this);
}
u32 SPlayer::StopUserInput() {
    m_userInput[0] = 0;
    return SPlayerClientCall("StopUserInput").Nil().SendTo(*this);
}
u32 SPlayer::NotifyClientInput(i32 input) { return SPlayerClientCall("NotiyInput").Val(input).SendTo(*this); }
u32 SPlayer::PlayAudio(u32 a, u32 b) { return SPlayerClientCall("PlayAudio").Val(a).Val(b).SendTo(*this); }
u32 SPlayer::StopAudio(u32 a) { return SPlayerClientCall("StopAudio").Val(a).SendTo(*this); }
u32 SPlayer::ForceAutoPath(u32 a, u32 b) { return SPlayerClientCall("ForceAutoRun").Val(a).Val(b).SendTo(*this); }
u32 SPlayer::ShowGuide(i32 guide) { return SPlayerClientCall("Guide").Val(guide).SendTo(*this); }

u32 SPlayer::ShowGameVS(u32 a, const char* s1, const char* s2, i32 b, i32 c, const char* s3, const char* s4) {
    // A null text becomes an empty one, so the client script still gets all seven arguments in
    // their places.
    auto t = [](const char* s) { return s ? s : ""; };
    return SPlayerClientCall("ShowVs").Val(a).Val(t(s1)).Val(t(s2)).Val(b).Val(c).Val(t(s3)).Val(t(s4)).SendTo(*this);
}

u32 SPlayer::ShowGameBillboard(u32 a, i32 b, const char* const* texts) {
    SPlayerClientCall call("ShowBib");
    call.Val(a).Val(b);
    // The loop adds 20 texts whatever is given, so the client gets 22 arguments in all. A non-null
    // array must have 20 readable entries; a null entry or a null array is sent as empty text.
    for (int i = 0; i < 20; ++i) call.Val(texts && texts[i] ? texts[i] : "");
    return call.SendTo(*this);
}
