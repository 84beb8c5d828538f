/*
 * Takes chat arriving from the worlds, resolves the sender and the recipients, and builds byte
 * records that go back to the worlds for delivery. Room chat fans out to all worlds or to a team's
 * worlds, while whispers go to one world or, for an absent receiver, into the database. System
 * messages share one packer, and banner and league notices travel as script calls. The kept
 * whisper lines tie a database request to its later result: a line is stored under a number before
 * the request and taken out once by that number.
 */
#include "center/society/center_chatmgr.h"

#include <cstdio>
#include <cstring>

#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_leagueobj.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/center_shrdata.h"
#include "core/content_text.h"
#include "core/global_services.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/svr_startup_cfg.h"
#include "core/time_task.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/utility.h"
#include "script/script_helper.h"

namespace {

// 16 characters and a terminating zero.
constexpr u32 kName = 17;
constexpr i32 kLeagueFormal = 1;
constexpr u32 kChatErrPreventRecv = 2;
constexpr u32 kOflMsgPrivateChat = 4;
// The blob is 1 + 17 + 17 + 256 = 291 bytes: a lead byte, two name fields and the text. The
// context is 2 + 4 + 17 + 4 = 27 bytes: two lead bytes, sender id, receiver name and echo key.
constexpr u32 kOflBlob = 291, kOflContext = 27;
// A cross-server script call's header: [1][0][name length][name][0].
constexpr u8 kCrossRpc = 1;
// Upper limit for header and packed values together.
constexpr u32 kCrossPacket = 32764;

// Copies bytewise because the record fields sit at unaligned offsets such as 7 or 23; the byte
// order is the machine's own.
void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }
u32 Get32(const u8* at) {
    u32 v = 0;
    std::memcpy(&v, at, 4);
    return v;
}

// A 17-byte name field: at most 16 characters, last byte 0.
void PutName(u8* at, const char* name) {
    // Clearing first leaves byte 16 zero whatever the name's length, and makes a null name an
    // empty field.
    std::memset(at, 0, kName);
    if (name) std::strncpy(reinterpret_cast<char*>(at), name, kName - 1);
}

// The incoming field need not be terminated: byte 16 is set here and not read from the message.
void TakeName(char (&out)[kName], const u8* at) {
    std::memcpy(out, at, kName - 1);
    out[kName - 1] = 0;
}

// Being found in the directory is not enough: a player with an offline time set counts as absent
// for all lookups below.
ICPlayer* Online(ICPlayer* p) { return p && p->GetOfflineTime() == 0 ? p : nullptr; }
ICPlayer* FindById(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return Online(d ? d->FindCPlayer(id) : nullptr);
}
ICPlayer* FindByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return Online(d && name && *name ? d->FindCPlayerByName(name) : nullptr);
}

u32 ProfOf(ICPlayer* p) { return static_cast<u32>(p->GetShrData().GetWorldShrIData(SPSW_PROF)); }
// Profession in the high four bits, GM flag in the low four: profession 3 with GM flag 1 gives
// 0x31. Whisper flags are laid out differently, with the profession in the low bits.
u8 Descriptor(ICPlayer* p) { return static_cast<u8>(((ProfOf(p) & 15) << 4) | (p->GetGMFlag() & 15)); }

// The target's own friend data decides; without a society part nothing is blocked.
u32 Prevents(ICPlayer* target, const char* senderName) {
    SCPlayerSociety* s = SCPlayerSociety::Of(target);
    return s && s->GetFriends().IsMsgPrevent(senderName) ? 1 : 0;
}

void AddContact(ICPlayer* owner, const char* name) {
    if (SCPlayerSociety* s = SCPlayerSociety::Of(owner)) s->GetFriends().ReqAddContacter(name);
}

// A text read from byte `at` to the record's end, which must be its terminating byte; null otherwise.
const char* TextAt(const u8* m, int len, int at) {
    // The check on the last byte is what allows strlen on the result later: a terminator is sure
    // to lie inside the record.
    if (len <= at || m[len - 1] != 0) return nullptr;
    return reinterpret_cast<const char*>(m + at);
}

// Refuses a record shorter than its layout with one line.
bool Fits(const u8* m, int len, int need) {
    // Reads m[1] for the log line, so at least two bytes must exist; ProcessWorldMsg has checked
    // that.
    if (len >= need) return true;
    char line[96];
    std::snprintf(line, sizeof line, "Chat message 4/%u of %d bytes refused", static_cast<unsigned>(m[1]), len);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 2, 3);
    return false;
}

// Sizes include the terminating byte, so a lower bound of 2 refuses an empty text.
bool SizeIn(u32 bytes, u32 lo, u32 hi) { return bytes >= lo && bytes <= hi; }

// The whisper record (family 5 sub 1) to world worldId.
void SendPrivate(u32 worldId, u32 receiverId, u8 flags, u32 time, const char* name, const char* text) {
    // The text must be at most 255 characters, or it would overrun rec; nothing here checks this,
    // so each caller limits the length before calling.
    const size_t n = std::strlen(text) + 1;
    u8 rec[28 + SCenterChatMgr::kMaxText];
    rec[0] = 5, rec[1] = 1;
    Put32(rec + 2, receiverId);
    rec[6] = flags;
    Put32(rec + 7, time);
    PutName(rec + 11, name);
    std::memcpy(rec + 28, text, n);
    SSendMsgToWorld(worldId, rec, static_cast<i32>(28 + n));
}

template <class... V>
void CallChild(i32 child, const char* name, V... vals) {
    // The static buffer keeps a large packet off the stack. It is shared by all calls with the
    // same value types, so such calls must not overlap.
    static u8 buf[kCrossPacket];
    const size_t nameLen = std::strlen(name);
    buf[0] = kCrossRpc, buf[1] = 0, buf[2] = static_cast<u8>(nameLen);
    std::memcpy(buf + 3, name, nameLen + 1);
    // Three lead bytes, the name and its zero: "CChatMgr:GlobalMsg" has 18 characters, so the
    // values start at byte 22. The name's length has to fit into one byte.
    const u32 head = static_cast<u32>(4 + nameLen);
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf - head));
    if (!login_calls::Pack(packer, vals...)) return;
    SSendMsgToChildSvr(child, buf, static_cast<i32>(head + packer.GetPackedSize()));
}

// Keeps null pointers out of the script calls, where a missing text travels as an empty one.
const char* Or(const char* t) { return t ? t : ""; }

// State of one walk over a team, shared by the TeamMember calls. The record is changed in place in
// perMember mode, so it has to be writable and live until the walk ends.
struct STeamSend {
    u8* rec;
    u32 len;
    u64 sent;  // world flags, bit w - 1; 0 when every member gets its own record
    u32 perMember;
};

void TeamMember(SCTeam*, SCTeam::STeamMembData& m, void* ctx) {
    STeamSend& s = *static_cast<STeamSend*>(ctx);
    ICPlayer* p = Online(m.player);
    const u32 w = p ? p->GetWorldID() : 0;
    // Skips members who are offline or have no world, and keeps the shift below within 0 to 63.
    if (w < 1 || w > 64) return;
    if (s.perMember) {
        // Bytes 2 to 5 hold the receiving player's id in this kind of record, so they are
        // rewritten before each send.
        Put32(s.rec + 2, p->GetPlayerId());
    } else {
        // One record per world is enough here. With members on worlds 3, 3 and 5, the first sets
        // bit 2, the second is skipped and the third sets bit 4, which makes two sends.
        if (s.sent & (u64{1} << (w - 1))) return;
        s.sent |= u64{1} << (w - 1);
    }
    SSendMsgToWorld(w, s.rec, static_cast<i32>(s.len));
}

}  // namespace

SCenterChatMgr* SGetCenterChatMgr() { return SGetCenterModuleAs<SCenterChatMgr>(SCM_CHAT); }

u32 SCenterChatMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterChatMgr", "CChatMgr")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterChatMgr*>(self)->ChkClean(); }, this))
        return 0;
    SChgCenterComShrData(SCSD_CHAT_CHANNEL2, 1);
    m_spyLv = 1;
    // The map manager tells a team that its instance is being recycled.
    SCenterMapPlayerHooks hooks = SGetCenterMapPlayerHooks();
    // The modules and the team are looked up when the hook runs, not captured now, so a team that
    // has gone by then gives 0.
    hooks.teamSysMsg = [](u32 teamId, const char* text) -> u32 {
        SCenterChatMgr* chat = SGetCenterChatMgr();
        SCenterTeamMgr* teams = SGetCenterTeamMgr();
        SCTeam* team = teams ? teams->FindTeam(teamId) : nullptr;
        return chat && team ? chat->SysMsgToTeam(team, text, 5, 0) : 0;
    };
    // The hooks were read, changed in one member and written back, which keeps the other modules'
    // entries in place.
    SSetCenterMapPlayerHooks(hooks);
    return 1;
}

void SCenterChatMgr::ProcessWorldMsg(u32, const u8* msg, int len) {
    if (!msg || len < 2) return;
    switch (msg[1]) {
        case 0: ProcessRoomChat(msg, len); break;
        case 1: ProcessPrivateChat(msg, len); break;
        case 2: ProcessSysChat(msg, len); break;
        case 3: ProcessPrivateTyping(msg, len); break;
        default: break;
    }
}

// ---- family 4 ----

void SCenterChatMgr::ProcessRoomChat(const u8* m, int len) {
    // 14 bytes of header and at least the text's terminator.
    if (!Fits(m, len, 15)) return;
    const char* text = TextAt(m, len, 14);
    ICPlayer* sender = FindById(Get32(m + 2));
    if (!text || !sender) return;
    const u32 room = Get32(m + 6), extra = Get32(m + 10);
    const u32 bytes = static_cast<u32>(len - 14);
    u8 rec[71 + kMaxText];
    switch (room) {
        case 2:  // global
            // A size outside the range only skips the send: the break still leads to LogChat
            // below.
            if (!SizeIn(bytes, 2, 255)) break;
            rec[0] = 5, rec[1] = 0, rec[2] = Descriptor(sender);
            PutName(rec + 3, sender->GetRoleName());
            std::memcpy(rec + 20, text, bytes);
            SSendMsgToWorld(SWORLD_ID_ALL, rec, static_cast<i32>(20 + bytes));
            break;
        case 5: {  // team
            SCPlayerSociety* s = SCPlayerSociety::Of(sender);
            // The team comes from the sender's own society part, not from the message, so a sender
            // reaches no team but its own.
            SCTeam* team = s ? s->GetTeam().GetTeam() : nullptr;
            if (!team || !SizeIn(bytes, 2, kMaxText)) break;
            rec[0] = 5, rec[1] = 2;
            Put32(rec + 2, team->GetId());
            rec[6] = Descriptor(sender);
            PutName(rec + 7, sender->GetRoleName());
            std::memcpy(rec + 24, text, bytes);
            // The record names the team in bytes 2 to 5, so ToTeam sends it once per world.
            ToTeam(team, rec, 24 + bytes);
            break;
        }
        case 8:  // speaker
            if (!SizeIn(bytes, 2, 255)) break;
            // This is the one room that uses the extra value, and only its low byte is passed on.
            rec[0] = 5, rec[1] = 7, rec[2] = Descriptor(sender), rec[3] = static_cast<u8>(extra);
            PutName(rec + 4, sender->GetRoleName());
            std::memcpy(rec + 21, text, bytes);
            SSendMsgToWorld(SWORLD_ID_ALL, rec, static_cast<i32>(21 + bytes));
            break;
        case 7: {  // league: every world hands it to the members it holds
            SCPlayerSociety* s = SCPlayerSociety::Of(sender);
            SCLeagueObj* league = s ? s->GetLeague().GetLeague() : nullptr;
            // The header takes 70 bytes, so the longest text makes a record of 70 + 256 = 326
            // bytes, which fits rec with one byte to spare.
            if (!league || !SizeIn(bytes, 2, kMaxText)) break;
            rec[0] = 5, rec[1] = 5;
            std::memset(rec + 2, 0, 50);
            SStrPadCopy(reinterpret_cast<char*>(rec + 2), league->GetLeagueUUID().Text(), 49);
            rec[52] = Descriptor(sender);
            PutName(rec + 53, sender->GetRoleName());
            std::memcpy(rec + 70, text, bytes);
            SSendMsgToWorld(SWORLD_ID_ALL, rec, static_cast<i32>(70 + bytes));
            break;
        }
        default:  // the other rooms are the worlds' own
            break;
    }
    // Reached for each room number, including those the center does not forward; only a missing
    // sender or a badly ended text has returned earlier.
    LogChat(sender, room, text);
}

void SCenterChatMgr::LogChat(ICPlayer* sender, u32 room, const char* text) {
    // Level 1 writes to the chat log; level 2 also passes the line to the global service.
    if (m_spyLv <= 0 || !Online(sender)) return;
    SDBLogChat(static_cast<int>(room), sender->GetRoleName(), sender->GetAccount().account, "", text, nullptr, 0,
               -1);
    if (m_spyLv >= 2)
        if (SGlobalServices* gs = SGetGlobalService())
            gs->SendCommon(0, sender->GetRoleName(), sender->GetAccount().account, text, 0);
}

void SCenterChatMgr::ProcessPrivateChat(const u8* m, int len) {
    if (!Fits(m, len, 24)) return;
    const char* text = TextAt(m, len, 23);
    if (!text) return;
    char target[kName];
    TakeName(target, m + 6);
    // The sender may be null here; PrivateChat checks it before anything else.
    PrivateChat(FindById(Get32(m + 2)), target, text);
}

void SCenterChatMgr::PrivateChat(ICPlayer* sender, const char* target, const char* text) {
    // The upper limit of 255 bytes, terminator included, stays inside SendPrivate's buffer.
    if (!sender || !SizeIn(static_cast<u32>(std::strlen(text) + 1), 2, 255)) return;
    ICPlayer* to = FindByName(target);
    if (!to) {
        ReqSendOflMsg(sender, target, text);
        return;
    }
    // The sender is told of the block by an error string and gets no copy of the line, so the
    // whisper does not look delivered.
    if (Prevents(to, sender->GetRoleName())) {
        const SStringRes* res = SGetStringRes();
        if (SCPlayerSociety* s = SCPlayerSociety::Of(sender))
            s->GetChater().SysMsgID(res ? res->ChatErrorStringID(kChatErrPreventRecv) : 0, 0, 0, 0, 0);
        return;
    }
    if (to->GetWorldID() > 0) {
        // 0x40 marks the receiver's side, 0x80 a GM sender, and the low four bits hold the
        // sender's profession: a GM of profession 5 gives 0xC5.
        const u8 flags = static_cast<u8>((sender->GetGMFlag() ? 0x80 : 0) | 0x40 | (ProfOf(sender) & 15));
        SendPrivate(to->GetWorldID(), to->GetPlayerId(), flags, 0xFFFFFFFFu, sender->GetRoleName(), text);
        AddContact(to, sender->GetRoleName());
    }
    // Uses the role name from the found player instead of the name typed in the request.
    ToSenderP2PMsg(sender, to->GetRoleName(), text, ProfOf(to));
}

void SCenterChatMgr::ToSenderP2PMsg(ICPlayer* sender, const char* other, const char* text, u32 otherProf) {
    if (!sender || !other || !text) return;
    if (sender->GetWorldID() > 0 && std::strlen(text) < kMaxText) {
        // The flags describe the other party's profession but the sender's own GM state, and 0x40
        // stays clear, which sets this copy apart from the one the receiver gets.
        const u8 flags = static_cast<u8>((otherProf & 15) | (sender->GetGMFlag() ? 0x80 : 0));
        SendPrivate(sender->GetWorldID(), sender->GetPlayerId(), flags, 0xFFFFFFFFu, other, text);
    }
    // Done even when no copy was sent, so the contact entry does not depend on the sender having a
    // world.
    AddContact(sender, other);
}

void SCenterChatMgr::ReqSendOflMsg(ICPlayer* sender, const char* receiver, const char* text) {
    if (!sender || !receiver || !text || SIsCurSvrDataLimit()) return;
    u8 blob[kOflBlob] = {1};
    PutName(blob + 1, sender->GetRoleName());
    PutName(blob + 18, receiver);
    // Copies at most 255 characters into a zeroed blob, so a longer text is cut and the last byte
    // remains zero.
    std::strncpy(reinterpret_cast<char*>(blob + 35), text, kMaxText - 1);
    u8 ctx[kOflContext] = {3, 3};
    Put32(ctx + 2, sender->GetPlayerId());
    PutName(ctx + 6, receiver);
    const u32 key = ++m_oflEchoKey;
    // The key closes the context at bytes 23 to 26, behind the 17-byte receiver name that starts
    // at byte 6.
    Put32(ctx + 23, key);
    // Kept before the request is made and removed again if the request fails. The line is read
    // back from the blob, so the echo shows the text as stored, cut included. Keys rise, so the
    // map's first entry is the oldest: the 257th line pushes out the one with the smallest key.
    m_oflEchoes[key] = std::string(reinterpret_cast<const char*>(blob + 35));
    while (m_oflEchoes.size() > kMaxOflEchoes) m_oflEchoes.erase(m_oflEchoes.begin());
    // The result goes to the friend service, which tells the sender how it went.
    if (!SDBAddOfflineOp(sender->GetRoleName(), receiver, kOflMsgPrivateChat, 20, SBinary{blob, kOflBlob}, 500, 500,
                         ctx, kOflContext, -1))
        m_oflEchoes.erase(key);
}

std::string SCenterChatMgr::TakeOflEcho(u32 key) {
    auto it = m_oflEchoes.find(key);
    if (it == m_oflEchoes.end()) return std::string();
    // The string is moved out before erase destroys the entry; a second call with the same key
    // finds nothing and returns an empty line.
    std::string line = std::move(it->second);
    m_oflEchoes.erase(it);
    return line;
}

void SCenterChatMgr::PrivateOflMsgTo(const char* senderName, ICPlayer* receiver, const char* text, u32 time) {
    // The block is tested at delivery too, because the receiver may have blocked the sender after
    // the whisper was stored.
    if (!receiver || !senderName || !text || receiver->GetWorldID() < 1 || Prevents(receiver, senderName)) return;
    if (!SizeIn(static_cast<u32>(std::strlen(text) + 1), 2, 255)) return;
    // The 0x40 of a received whisper plus 0x20, which live whispers never carry. Profession and GM
    // bits can be added only while the sender is online: 0x60 without the sender, 0x65 for one of
    // profession 5.
    u8 flags = 0x60;
    if (ICPlayer* s = FindByName(senderName))
        flags = static_cast<u8>(flags | (ProfOf(s) & 15) | (s->GetGMFlag() ? 0x80 : 0));
    // Passes the stored time; live whispers send 0xFFFFFFFF in this field.
    SendPrivate(receiver->GetWorldID(), receiver->GetPlayerId(), flags, time, senderName, text);
}

void SCenterChatMgr::ProcessSysChat(const u8* m, int len) {
    if (!Fits(m, len, 8)) return;
    const u32 id = Get32(m + 2);
    // A non-zero string id wins and any text behind it is ignored. With id 0 the text must start
    // at byte 8, so a record of exactly 8 bytes sends nothing.
    if (id) {
        SysMsgIDToAll(id, m[6], m[7]);
        return;
    }
    if (const char* text = TextAt(m, len, 8)) SysMsgToAll(text, m[6], m[7]);
}

void SCenterChatMgr::ProcessPrivateTyping(const u8* m, int len) {
    if (!Fits(m, len, 27)) return;
    ICPlayer* sender = FindById(Get32(m + 2));
    char target[kName];
    TakeName(target, m + 6);
    ICPlayer* to = FindByName(target);
    // A blocked typing notice ends silently, unlike a blocked whisper, and an absent target stores
    // nothing.
    if (!sender || !to || to->GetWorldID() < 1 || Prevents(to, sender->GetRoleName())) return;
    u8 rec[27] = {5, 4};
    Put32(rec + 2, to->GetPlayerId());
    PutName(rec + 6, sender->GetRoleName());
    // The last four bytes are relayed unchanged.
    std::memcpy(rec + 23, m + 23, 4);
    SSendMsgToWorld(to->GetWorldID(), rec, sizeof rec);
}

// ---- system messages ----

u32 SCenterChatMgr::PackSys(u8* out, u32 stringId, const char* text, u32 index, u32 category) {
    // Layout: two type bytes, player id, string id, index, category, flag, then the text from byte
    // 13. Player id 0 stays in broadcasts; team sends replace it for each member.
    out[0] = 5, out[1] = 3;
    Put32(out + 2, 0);
    Put32(out + 6, stringId);
    out[10] = static_cast<u8>(index), out[11] = static_cast<u8>(category), out[12] = 0;
    // With a string id the record ends here and the text is not looked at, so a 13-byte buffer is
    // enough for callers that pass an id.
    if (stringId) return 13;
    const u32 bytes = text ? static_cast<u32>(std::strlen(text) + 1) : 0;
    if (!SizeIn(bytes, 2, kMaxText)) return 0;
    std::memcpy(out + 13, text, bytes);
    // "hi" takes 3 bytes with its terminator and gives a length of 16.
    return 13 + bytes;
}

void SCenterChatMgr::SysMsgToAll(const char* text, u32 index, u32 category) {
    u8 rec[13 + kMaxText];
    if (const u32 n = PackSys(rec, 0, text, index, category)) SSendMsgToWorld(SWORLD_ID_ALL, rec, static_cast<i32>(n));
}

void SCenterChatMgr::SysMsgIDToAll(u32 stringId, u32 index, u32 category) {
    u8 rec[13];
    // The test for id 0 keeps PackSys off its text branch, for which this buffer has no room.
    if (stringId && PackSys(rec, stringId, nullptr, index, category)) SSendMsgToWorld(SWORLD_ID_ALL, rec, 13);
}

u32 SCenterChatMgr::ToTeam(SCTeam* team, u8* rec, u32 len) {
    // Sub 3 records address a single player and need one send per member; other subs hold
    // different data in bytes 2 to 5 that must not be overwritten.
    STeamSend s{rec, len, 0, rec[1] == 3 ? 1u : 0u};
    team->ForEach(TeamMember, &s);
    // Returns 1 even when no member could be reached: it reports a packed record, not a delivery.
    return 1;
}

u32 SCenterChatMgr::SysMsgToTeam(SCTeam* team, const char* text, u32 index, u32 category) {
    u8 rec[13 + kMaxText];
    const u32 n = team ? PackSys(rec, 0, text, index, category) : 0;
    return n ? ToTeam(team, rec, n) : 0;
}

u32 SCenterChatMgr::SysMsgIDToTeam(SCTeam* team, u32 stringId, u32 index, u32 category) {
    u8 rec[13];
    // PackSys runs as an argument, so rec is filled before ToTeam reads its sub-id.
    return team && stringId ? ToTeam(team, rec, PackSys(rec, stringId, nullptr, index, category)) : 0;
}

u32 SCenterChatMgr::SysMsgToLeague(const char* leagueId, const char* text, u32 index, u32 category) {
    const u32 bytes = text ? static_cast<u32>(std::strlen(text) + 1) : 0;
    if (!leagueId || !*leagueId || !SizeIn(bytes, 2, kMaxText)) return 0;
    // The rest of the array starts zeroed, and at most 49 characters are copied into the 50-byte
    // id field, so byte 51 ends it.
    u8 rec[58 + kMaxText] = {5, 6};
    std::strncpy(reinterpret_cast<char*>(rec + 2), leagueId, 49);
    Put32(rec + 52, 0);
    rec[56] = static_cast<u8>(index), rec[57] = static_cast<u8>(category);
    std::memcpy(rec + 58, text, bytes);
    SSendMsgToWorld(SWORLD_ID_ALL, rec, static_cast<i32>(58 + bytes));
    return 1;
}

void SCenterChatMgr::SysMsgToPlayer(const char* roleName, const char* text, u32 index, u32 category, u32 flag) {
    if (SCPlayerSociety* s = SCPlayerSociety::Of(FindByName(roleName)))
        s->GetChater().SysMsg(text, static_cast<i32>(index), static_cast<i32>(category), 0, static_cast<i32>(flag));
}

void SCenterChatMgr::SysMsgToChildSvrPlayer(i32 child, const char* roleName, const char* text, u32 index,
                                            u32 category, u32 flag) {
    // The role name is looked up on the child server, so this side does not learn whether the
    // player was online.
    CallChild(child, "CChatMgr:SysMsgToPlayer", Or(roleName), Or(text), index, category, flag);
}

// ---- script calls to the worlds ----

u32 SCenterChatMgr::ShowBannerToAll(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2,
                                    const char* t3, const char* t4, i32 byteA, i32 byteB) {
    SCallWorldByName(SWORLD_ID_ALL, "ChatMgr:ShowBannerToAll", stringId, showSec, value, Or(t1), Or(t2), Or(t3),
                     Or(t4), byteA, byteB);
    return 1;
}

void SCenterChatMgr::GlobalMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2,
                               const char* t3, const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType,
                               i32 flag) {
    SCallWorldByName(SWORLD_ID_ALL, "ChatMgr:GMsg", stringId, showMs, bannerValue, Or(t1), Or(t2), Or(t3), Or(t4),
                     byteA, byteB, value, showType, flag);
}

void SCenterChatMgr::CrossSvrMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2,
                                 const char* t3, const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType,
                                 i32 flag) {
    GlobalMsg(stringId, showMs, bannerValue, t1, t2, t3, t4, byteA, byteB, value, showType, flag);
    // Server type 0 has no child servers to inform; its own worlds have been served by the call
    // above.
    if (SGetSvrType() == 0) return;
    const SIniConfigHelper* cfg = GetGlobalServerStartupCfg();
    // Without a configuration the count is 0 and the loop does nothing. Children are addressed as
    // 0 to count - 1.
    const i32 children = cfg ? static_cast<i32>(cfg->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT)) : 0;
    for (i32 i = 0; i < children; ++i)
        CallChild(i, "CChatMgr:GlobalMsg", stringId, showMs, bannerValue, Or(t1), Or(t2), Or(t3), Or(t4), byteA,
                  byteB, value, showType, flag);
}

void SCenterChatMgr::LeagueMsg(const char* leagueId, u32 stringId, u32 showMs, i32 showType, const char* t1,
                               const char* t2, const char* t3, const char* t4, const char* t5, const char* t6,
                               const char* t7) {
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    const SCLeagueObj* league = leagues && leagueId && *leagueId ? leagues->FindLeagueById(leagueId) : nullptr;
    // Only a formal league talks to its members; one still being founded or dissolving says nothing.
    if (!league || league->GetUnaryAttr(league_unary_state) != kLeagueFormal) return;
    SCallWorldByName(SWORLD_ID_ALL, "ChatMgr:LgMsg", leagueId, stringId, showMs, showType, Or(t1), Or(t2), Or(t3),
                     Or(t4), Or(t5), Or(t6), Or(t7));
}

const char* SCenterChatMgr::GetPlayerLinkStr(const char* roleName) {
    // Emptied first, so an empty name does not return the previous call's link.
    m_link[0] = 0;
    if (!roleName || !*roleName) return m_link;
    ICPlayer* p = FindByName(roleName);
    const char delim[2] = {static_cast<char>(0xFF), 0};
    const SContentArg args[] = {delim, p ? static_cast<i32>(ProfOf(p)) : 100, roleName, delim};
    SFormatContentText(SIdToString(2825), args, 4, m_link, sizeof m_link);
    return m_link;
}
