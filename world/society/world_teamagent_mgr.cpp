/*
 * Routes the center's team traffic to the players and team registries of this world.
 * ProcessCenterMsg picks a handler by the message's second byte; the handler checks the length,
 * then finds one player or looks up a registry by team id. The registries live in m_regs, which
 * CrtReg and DtyReg fill and empty and a one-second tick walks. The named calls at the end go from
 * a player id straight to that player's objects and do nothing when the player is not found.
 */
#include "world/society/world_teamagent_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_core.h"
#include "logging/logic_loger.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"

namespace {

constexpr i32 kEvDebug = 11;

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kEvDebug, 3);
}

// Copied with memcpy because message fields sit at unaligned offsets such as 2, 7 and 9; the bytes
// are taken in the machine's own order.
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

SPlayer* FindPlayer(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

// The timer hands back the untyped pointer given to SRegTimeTask, so Init must pass a
// SWorldTeamAgentMgr pointer for this cast to hold.
void TickInvoker(void* self) { static_cast<SWorldTeamAgentMgr*>(self)->Active(); }

// A malformed center message is dropped with one line naming its kind and length.
void Refuse(u32 kind, int len) {
    char line[96];
    std::snprintf(line, sizeof line, "TeamMgr dropped a team message of kind %u and %d bytes", kind, len);
    Log(line);
}

// The player a message of one recipient (bytes 2-5) is for, when its length is right and he is here.
SPlayer* Recipient(u32 kind, bool lengthOk, const u8* msg, int len) {
    if (lengthOk) return FindPlayer(Get32(msg + 2));
    Refuse(kind, len);
    return nullptr;
}

}  // namespace

u32 SWorldTeamAgentMgr::Init() {
    // Publication comes first, so when it fails no tick is registered.
    if (!SPublishScriptGlobal(this, "SWorldTeamAgentMgr", "TeamMgr")) return 0;
    return SRegTimeTask(STTL_1000MS, TickInvoker, this) ? 1 : 0;
}

void SWorldTeamAgentMgr::ProcessCenterMsg(const u8* msg, int len) {
    using Handler = void (SWorldTeamAgentMgr::*)(const u8*, int);
    // The position in this table is the kind number on the wire: moving an entry reroutes
    // messages, and a new kind goes at the end.
    static constexpr Handler kHandlers[] = {
        &SWorldTeamAgentMgr::ProcessAddMember,       &SWorldTeamAgentMgr::ProcessJoin,
        &SWorldTeamAgentMgr::ProcessMembRuntimeInfo, &SWorldTeamAgentMgr::ProcessUpdateReg,
        &SWorldTeamAgentMgr::ProcessMembChgGroup,    &SWorldTeamAgentMgr::ProcessEdit,
        &SWorldTeamAgentMgr::ProcessSumary,          &SWorldTeamAgentMgr::ProcessMemInfo,
        &SWorldTeamAgentMgr::ProcessTeamActivity,
    };
    if (!msg || len < 2) return;
    const u32 kind = msg[1];
    // An unknown kind is dropped without a log line, unlike a known kind that is too short.
    if (kind >= sizeof kHandlers / sizeof kHandlers[0]) return;
    // Every kind names a player or team in bytes 2-5.
    if (len < 6) {
        Refuse(kind, len);
        return;
    }
    (this->*kHandlers[kind])(msg, len);
}

// ---- registries ----

SWorldTeamRegestry* SWorldTeamAgentMgr::FindTeamRegistry(u32 teamId) {
    auto it = m_regs.find(teamId);
    return it == m_regs.end() ? nullptr : &it->second;
}

void SWorldTeamAgentMgr::RegTeamMember(i32 playerIndex, u32 teamId) {
    // Without a registry the member is not recorded, so CrtReg has to run for the team first.
    if (SWorldTeamRegestry* r = FindTeamRegistry(teamId)) r->Reg(playerIndex);
}

void SWorldTeamAgentMgr::UnregTeamMember(i32 playerIndex, u32 teamId) {
    if (SWorldTeamRegestry* r = FindTeamRegistry(teamId)) r->Unreg(playerIndex);
}

void SWorldTeamAgentMgr::CrtReg(u32 teamId) {
    // Init runs only on a fresh entry, so a repeated call leaves the registry and its members as
    // they are. A std::map does not move its entries, so pointers to other registries survive the
    // insertion.
    auto [it, fresh] = m_regs.try_emplace(teamId);
    if (fresh) it->second.Init(teamId);
}

void SWorldTeamAgentMgr::DtyReg(u32 teamId) {
    auto it = m_regs.find(teamId);
    if (it == m_regs.end()) return;
    SWorldTeamRegestry& reg = it->second;
    // The order matters: settling and the walk below both need the registry still filled, so they
    // come before Unit, and the erase comes last because it destroys the object reg refers to.
    reg.SettleAll();
    // The agents still pointing at it forget it before it goes.
    for (SPlayer* p = reg.BeginIter(); p; p = reg.NextIter()) p->GetTeam().ForgetRegestry(&reg);
    reg.Unit();
    m_regs.erase(it);
}

void SWorldTeamAgentMgr::Active() {
    // Erasing a registry from inside its own Active would invalidate this loop's iterator, so
    // DtyReg must not be reached for the team being ticked.
    for (auto& [id, reg] : m_regs) reg.Active();
}

// ---- family 6 ----

void SWorldTeamAgentMgr::ProcessAddMember(const u8* msg, int len) {
    if (SPlayer* p = Recipient(0, len >= 32, msg, len)) p->GetTeam().ProcessAddMemb(msg, len);
}

void SWorldTeamAgentMgr::ProcessJoin(const u8* msg, int len) {
    // A 14-byte head followed by whole 26-byte records: 14, 40 and 66 bytes pass, 50 does not.
    if (SPlayer* p = Recipient(1, len >= 14 && (len - 14) % 26 == 0, msg, len)) p->GetTeam().ProcessJoin(msg, len);
}

void SWorldTeamAgentMgr::ProcessMembRuntimeInfo(const u8* msg, int len) {
    if (len < 41) {
        Refuse(2, len);
        return;
    }
    SWorldTeamRegestry* reg = FindTeamRegistry(Get32(msg + 6));
    if (!reg) return;
    // The client message is the center's without the team id in bytes 6-9, which served only to
    // find the registry: 2 head bytes, 4 bytes from offset 2 and 31 from offset 10 make 37.
    u8 out[37];
    out[0] = 0x7E, out[1] = 0x02;
    std::memcpy(out + 2, msg + 2, 4);
    std::memcpy(out + 6, msg + 10, 31);
    reg->BroadcastPack(out, sizeof out);
}

void SWorldTeamAgentMgr::ProcessUpdateReg(const u8* msg, int len) {
    if (len < 13) {
        Refuse(3, len);
        return;
    }
    SWorldTeamRegestry* reg = FindTeamRegistry(Get32(msg + 2));
    if (!reg) return;
    // Byte 7 packs two values, the low four bits passed before the high four: 0x53 gives 3, then
    // 5.
    reg->Update(msg[6], static_cast<i32>(Get32(msg + 9)), msg[7] & 0x0F, msg[7] >> 4, msg[8]);
}

void SWorldTeamAgentMgr::ProcessMembChgGroup(const u8* msg, int len) {
    if (SPlayer* p = Recipient(4, len >= 15, msg, len)) p->GetTeam().ProcessChgGroup(msg, len);
}

void SWorldTeamAgentMgr::ProcessEdit(const u8* msg, int len) {
    if (len < 79) {
        Refuse(5, len);
        return;
    }
    SWorldTeamRegestry* reg = FindTeamRegistry(Get32(msg + 2));
    if (!reg) return;
    char desc[64];
    // The text field is the 64 bytes 12-75. Only 63 are copied and the last is set to zero, so the
    // text ends even when the center filled the whole field.
    std::memcpy(desc, msg + 12, 63);
    desc[63] = 0;
    reg->Edit(static_cast<i8>(msg[6]), static_cast<i32>(Get32(msg + 7)), msg[11], desc, msg[76], msg[77], msg[78]);
}

void SWorldTeamAgentMgr::ProcessSumary(const u8* msg, int len) {
    // The head is 75 bytes and each record 19, so 75, 94 and 113 bytes pass.
    if (SPlayer* p = Recipient(6, len >= 75 && (len - 75) % 19 == 0, msg, len)) p->GetTeam().ProcessSummary(msg, len);
}

void SWorldTeamAgentMgr::ProcessMemInfo(const u8* msg, int len) {
    if (SPlayer* p = Recipient(7, len >= 11 && (len - 11) % 5 == 0, msg, len)) p->GetTeam().ProcessMemInfo(msg, len);
}

void SWorldTeamAgentMgr::ProcessTeamActivity(const u8* msg, int len) {
    constexpr u32 kRec = 91, kMax = 32;
    // The length test comes before msg[6] is read. The message must hold every record it
    // announces, even those beyond the cap below; extra bytes at the end are accepted.
    SPlayer* p = Recipient(8, len >= 7 && static_cast<u32>(len) >= 7 + kRec * msg[6], msg, len);
    if (!p) return;
    // The cap keeps the copy inside the stack buffer: 40 announced records are sent as 32, which
    // is 3 + 91 * 32 = 2915 bytes.
    const u32 n = msg[6] < kMax ? msg[6] : kMax;
    u8 out[3 + kRec * kMax];
    out[0] = 0x7E, out[1] = 0x0B, out[2] = static_cast<u8>(n);
    std::memcpy(out + 3, msg + 7, kRec * n);
    p->SendMsgToClient(out, 3 + kRec * n, 0);
}

// ---- named calls ----

void SWorldTeamAgentMgr::Create(u32 playerId, u32 teamId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Create(teamId);
}
void SWorldTeamAgentMgr::Destroy(u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Destroy();
}
void SWorldTeamAgentMgr::Kicked(u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Kicked();
}
// The addressed player comes last here but first in calls such as Create and Invite. Both ids are
// u32, so swapped arguments would compile.
void SWorldTeamAgentMgr::Kick(u32 memberId, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Kick(memberId);
}
void SWorldTeamAgentMgr::Leaved(u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Leaved();
}
void SWorldTeamAgentMgr::Leave(u32 memberId, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Leave(memberId);
}
void SWorldTeamAgentMgr::SwtCap(u32 captainId, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().SwitchCaptain(captainId);
}
void SWorldTeamAgentMgr::SwtMod(u32 mode, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().SwitchMode(mode);
}
void SWorldTeamAgentMgr::SwtPMod(u32 mode, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().SwitchPickMode(mode);
}
void SWorldTeamAgentMgr::SwtPLine(i32 line, u32 playerId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().SwitchPickLine(line);
}
void SWorldTeamAgentMgr::ResCode(u32 playerId, i32 code) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().SendOPResult(code);
}
void SWorldTeamAgentMgr::Invite(u32 playerId, const char* captainName, u32 teamId, const char* memberName) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Invited(captainName, teamId, memberName);
}
void SWorldTeamAgentMgr::ReqJoin(u32 playerId, u32 applicantId, const char* applicantName, const char* memberName) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().NotiReqJoin(applicantName, applicantId, memberName);
}
void SWorldTeamAgentMgr::Event(u32 code, u32 playerId, u32 value) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTeam().Event(code, value);
}
void SWorldTeamAgentMgr::Mark(u32 memberId, i32 mark, u32 playerId) {
    // Goes out as a "TMark" call on the player, without passing through the team agent.
    if (SPlayer* p = FindPlayer(playerId)) SPlayerCompCall(*p, "TMark", memberId, mark);
}
void SWorldTeamAgentMgr::ReqTaskRcv(u32 a, u32 b, u32 c, u32 playerId) {
    SPlayer* p = FindPlayer(playerId);
    // Passed on only while the player is in a team, since the center's call may arrive after he
    // left.
    if (p && p->GetTeamId() != 0)
        p->GetTask().ProcTaskRcv(a, static_cast<i32>(b), static_cast<i32>(c), 1);
}
void SWorldTeamAgentMgr::InvTTrans(u32 teamId, u32 mapId, i32 x, i32 y, i32 z, u32 instanceId, u32 playerId) {
    SPlayer* p = FindPlayer(playerId);
    // The player must still be in the inviting team, and its captain gets no invitation.
    if (!p || p->GetTeamId() != teamId || p->GetTeam().IsCaptain()) return;
    SWorldPos pos;
    pos.mapId = mapId, pos.instanceId = instanceId, pos.x = x, pos.y = y, pos.z = z;
    p->GetComInviter().AddTeamTransInvite(teamId, pos, 10000);
}
