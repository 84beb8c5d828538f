/*
 * Answers the worlds' friend calls and the friend system's database results. A call turns its ids
 * and names into online players, lets the list of one of them do the work, and passes the number
 * that list answers to Tell, where 0 means there is nothing to report. Exchanges between two
 * players look at the asker's list, which holds the pending request. Database answers enter
 * through ProcessDbRet, whose context bytes pick the player and the handler. Both friends' lists
 * point at one intimacy record inside m_store, so a record has to stay in place while either list
 * links it.
 */
#include "center/society/center_friendmgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_friends.h"
#include "center/society/cplayer_society.h"
#include "core/center_module_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/uuid.h"
#include "records/friend_defs.h"

namespace {

// Null covers both a missing directory and a player who is not online, so callers need a single
// test.
ICPlayer* ById(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d ? d->FindCPlayer(id) : nullptr;
}
ICPlayer* ByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
}
// The friend list of an online player. A record made before the society set was installed has none: it
// gets a list that never loads, so every operation on it answers 13 and changes nothing.
SCPlayerFriends& ListOf(ICPlayer* p) {
    // Shared by all players without a society set and alive until the process ends, so the
    // reference returned stays valid.
    static SCPlayerFriends unloaded;
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? s->GetFriends() : unloaded;
}

template <class... A>
void Call(ICPlayer* to, const char* name, A... args) {
    // A null receiver is skipped here. A build length of 0 means no call was made up, and nothing
    // is sent.
    if (!to) return;
    u8 buf[8192];
    if (u32 len = SBuildWorldCall(buf, sizeof buf, name, args...)) to->SendMsgToPlayerWorld(buf, len);
}

// k is the outcome of an operation that has already run, so notify = 0 silences the message
// without undoing anything.
void Tell(ICPlayer* p, u32 k, u32 notify) {
    if (k && notify) SCenterSendFriendMsg(p, k);
}

void ClearTBowlOp(ICPlayer* p, int done) {
    char text[64];
    std::snprintf(text, sizeof text, "Me:GetTreasureBowl():ClearTBowlOp( %d )", done);
    p->WorldExcScript(text);
}

// The field is zeroed first because strncpy writes no end mark when the source has 16 bytes or
// more. A name of 20 bytes keeps its first 16, and byte 17 stays 0.
void CopyName(char (&to)[17], const char* from) {
    std::memset(to, 0, sizeof to);
    if (from) std::strncpy(to, from, 16);
}

// Pulls a time stamp from the future back to now: with now = 400, 500 becomes 400, while 300 and
// the unset value 0 stay as they are.
u32 NotLater(u32 t, u32 now) { return t > now ? now : t; }

}  // namespace

// The message goes through the chat part of the player's society set, so a player without one gets
// nothing. Without string resources it still goes out, with string id 0 and the kind k.
void SCenterSendFriendMsg(ICPlayer* player, u32 k) {
    if (!player || !k) return;
    SStringRes* res = SGetStringRes();
    if (SCPlayerSociety* s = SCPlayerSociety::Of(player))
        s->GetChater().SysMsgID(res ? res->FriendResStringID(static_cast<int>(k)) : 0, static_cast<i32>(k), 2, 0, 0);
}

u32 SCenterFriendMgr::Init() { return SPublishScriptGlobal(this, "SCenterFriendMgr", "CFrdMgr"); }

void SCenterFriendMgr::Unit() {
    // The lists' links die with their players; the store goes with the module.
    m_store.clear();
}

// ---- Calls ----

void SCenterFriendMgr::GainDta(u32 id) {
    if (ICPlayer* p = ById(id)) ListOf(p).SyncAllData();
}

void SCenterFriendMgr::ReqAddFrd(u32 id, const char* name, u32 group, u32 notify) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).ReqAddFrd(name, group), notify);
}

// A is the one who asked and B the one who answers. Both must be online, since the request is kept
// in A's list under B's name.
void SCenterFriendMgr::ReplyReqAddFrd(u32 replierId, u32 accept, const char* requester, u32 group, u32 notify) {
    if (SIsCurSvrDataLimit()) return;
    ICPlayer* a = ByName(requester);
    ICPlayer* b = ById(replierId);
    if (!a || !b) return;
    // Only a request that A really sent to B, and only once.
    if (!ListOf(a).HasAddReq(b->GetRoleName(), 1)) return;
    // A's list carries out both answers, accepted and refused. B's own list is touched only
    // through CreateIntimity below.
    const u32 k = ListOf(a).ReplyReqAddFrd(accept, b->GetRoleName(), group);
    // A refusal is reported to A alone; when an acceptance fails, B hears the reason instead.
    if (!accept) return Tell(a, k ? friend_op_failed : friend_req_refused, notify);
    if (k) return Tell(b, k, notify);
    // Reached only after A's list took the friend without an error. Other groups get no intimacy
    // record.
    if (group == kFriendGroupDefault) CreateIntimity(a, b);
}

void SCenterFriendMgr::AddFrd(u32 id, const char* name, u32 group, u32 notify) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).AddFriend(name, group, 0), notify);
}

void SCenterFriendMgr::RmvFrd(u32 id, const char* name) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).ReqRmvFriend(name), 1);
}

void SCenterFriendMgr::CrtGrp(u32 id, const char* name) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).CreateGroup(name), 1);
}

void SCenterFriendMgr::RenGrp(u32 id, u32 group, const char* name) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).RenameGroup(group, name), 1);
}

void SCenterFriendMgr::DelGrp(u32 id, u32 group) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).DestroyGroup(group), 1);
}

void SCenterFriendMgr::ChgF(u32 id, const char* text) {
    if (ICPlayer* p = ById(id)) ListOf(p).SetFeel(text);
}

void SCenterFriendMgr::ReqAddContacter(u32 id, const char* name) {
    if (ICPlayer* p = ById(id)) ListOf(p).ReqAddContacter(name);
}

// The list is changed first and the world is then told the same flag, whatever its value.
void SCenterFriendMgr::SetPreventUnFam(u32 id, u32 flag) {
    ICPlayer* p = ById(id);
    if (!p) return;
    ListOf(p).SetRefuseStrangers(flag);
    Call(p, "FrdMgr:SetPreventSuc", id, flag);
}

void SCenterFriendMgr::ReqImtAction(u32 id, const char* name, u32 notify) {
    if (ICPlayer* p = ById(id)) Tell(p, ListOf(p).ReqImtAction(name), notify);
}

void SCenterFriendMgr::ReplyReqImtAction(u32 replierId, u32 accept, const char*, u32 requesterId, u32 notify) {
    // A declined action changes nothing and tells nobody.
    if (!accept) return;
    ICPlayer* b = ById(replierId);
    ICPlayer* a = ById(requesterId);
    if (!a || !b) return;
    // The action runs on the asker's list, but its outcome is told to the player who accepted.
    Tell(b, ListOf(a).RecvReqImtAction(accept, b->GetRoleName(), replierId), notify);
}

// Both failures go through CancelSummon with reason 0, which resets the summoner's world. A target
// that cannot be found is passed as id 0, and the reason k is told only after the cancel. On
// success nothing is sent from here; the next step is ReplyReqSummon.
void SCenterFriendMgr::ReqSummon(u32 summonerId, const char* target, u32 notify) {
    ICPlayer* s = ById(summonerId);
    if (!s) return;
    ICPlayer* t = ByName(target);
    if (!t) return CancelSummon(summonerId, 0, 0);
    if (const u32 k = ListOf(s).ReqSummon(t)) {
        CancelSummon(summonerId, t->GetPlayerId(), 0);
        Tell(s, k, notify);
    }
}

void SCenterFriendMgr::ReplyReqSummon(u32 targetId, u32 accept, const char*, u32 summonerId, u32) {
    if (!accept) return;
    ICPlayer* s = ById(summonerId);
    ICPlayer* t = ById(targetId);
    const u32 pending = s ? ListOf(s).IsReqSummonExist(targetId, 1) : 0;
    // The place is read when the target accepts, not when the summon was asked, so the target goes
    // to where the summoner stands now. An offline summoner gives a default position, but pending
    // is then 0 and the summon is cancelled anyway.
    const SWorldPos pos = s ? s->GetWorldPos() : SWorldPos{};
    // A transfer needs a pending request, the target online, a map and instance other than 0 and
    // no negative coordinate. With x = -1, for example, the summon ends with reason 3.
    if (!pending || !t || pos.mapId == 0 || pos.instanceId == 0 || pos.x < 0 || pos.y < 0 || pos.z < 0)
        return CancelSummon(summonerId, targetId, 3);
    Call(t, "FrdMgr:DoTransTo", targetId, summonerId, pos.mapId, pos.x, pos.y, pos.z, 0);
}

void SCenterFriendMgr::CancelSummon(u32 summonerId, u32 targetId, u32 reason) {
    if (reason > 3) return;
    ICPlayer* s = ById(summonerId);
    // Called for its effect on the summoner's list; the answer is not used.
    if (s) ListOf(s).IsReqSummonExist(targetId, 1);
    // Reason 3 is the one that also resets the target's world, because the target had already
    // accepted. Reasons 0 to 2 reach the summoner only.
    if (reason == 3)
        if (ICPlayer* t = ById(targetId)) Call(t, "FrdMgr:ChgSumSta", targetId, 0u, 0u);
    if (s) Call(s, "FrdMgr:ChgSumSta", summonerId, 1u, 0u);
}

// An empty name or a refusal clears the world's pending bowl operation at once. When the list
// answers 0 the operation stays open until OnTBowlRet clears it.
void SCenterFriendMgr::ReqTBowlFrd(u32 id, const char* name) {
    ICPlayer* p = ById(id);
    if (!p) return;
    if (!name || !name[0]) return ClearTBowlOp(p, 0);
    if (const u32 k = ListOf(p).ReqTBowlFrd(name)) {
        ClearTBowlOp(p, 0);
        SCenterSendFriendMsg(p, k);
    }
}

// ---- Intimacy store ----

SFrdIntimityInfo* SCenterFriendMgr::CreateIntimity(ICPlayer* first, ICPlayer* second) {
    if (!first || !second) return nullptr;
    SFrdIntimityInfo rec;
    SUUID u;
    SUUID::Generate(u);
    rec.id = SLUUID(u);
    CopyName(rec.name1, first->GetRoleName());
    CopyName(rec.name2, second->GetRoleName());
    rec.createTime = static_cast<u32>(SUnixTimeStamp());
    rec.appellation = 1;
    // The reference is to the map's own copy, not to rec. Nodes of a std::map do not move when
    // others are inserted, so both lists can keep this pointer until the record is erased.
    SFrdIntimityInfo& stored = m_store[rec.id] = rec;
    DBSetIntimity(stored);
    ListOf(first).CreateIntimity(second->GetRoleName(), stored.id, &stored);
    ListOf(second).CreateIntimity(first->GetRoleName(), stored.id, &stored);
    return &stored;
}

// The query carries no context, so ProcessDbRet would drop an answer to it.
void SCenterFriendMgr::DBSetIntimity(const SFrdIntimityInfo& r) {
    if (SIsCurSvrDataLimit()) return;
    SDBSetFrdIntimity(r.id.Text(), r.name1, r.name2, r.intimity, r.createTime, r.appellation, r.lastActTime,
                      static_cast<i32>(r.relations), r.divorceTime, r.divorceReq, nullptr, 0, -1);
}

// Erasing frees the record that the lists point at; a link left behind would dangle. An unknown id
// changes nothing.
void SCenterFriendMgr::RmvIntimityImp(const SLUUID& id) { m_store.erase(id); }

SFrdIntimityInfo* SCenterFriendMgr::FindIntimity(const SLUUID& id) {
    auto it = m_store.find(id);
    return it == m_store.end() ? nullptr : &it->second;
}

void SCenterFriendMgr::OnDBLoadIntimityAll(ICPlayer* p, IProcResult* r) {
    // Columns 0 to 9 are read below, so a result with fewer than ten is not used at all.
    if (r->GetExeCode() != 0 || r->GetColCount() < 10) return;
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    for (u32 i = 0; i < r->GetRowCount(); ++i) {
        char key[51] = {};
        r->GetData(i, 0, key, sizeof key);
        if (!key[0]) continue;
        SFrdIntimityInfo rec;
        rec.id = SLUUID(key);
        r->GetData(i, 1, rec.name1, sizeof rec.name1);
        r->GetData(i, 2, rec.name2, sizeof rec.name2);
        r->GetData(i, 3, rec.intimity);
        r->GetData(i, 4, rec.createTime);
        r->GetData(i, 5, rec.appellation);
        r->GetData(i, 6, rec.lastActTime);
        r->GetData(i, 7, rec.relations);
        r->GetData(i, 8, rec.divorceTime);
        r->GetData(i, 9, rec.divorceReq, sizeof rec.divorceReq);
        rec.createTime = NotLater(rec.createTime, now);
        rec.lastActTime = NotLater(rec.lastActTime, now);
        rec.divorceTime = NotLater(rec.divorceTime, now);
        // 4 is engaged and 5 married; the player's list learns of the couple before the record is
        // linked.
        if (rec.appellation == 4 || rec.appellation == 5)
            ListOf(p).OnAppellationChg(rec.appellation, rec.divorceTime, rec.divorceReq);
        // When the partner loaded the record earlier, the stored one wins over this row, since it
        // may hold intimacy not yet saved. Both lists then share one record.
        auto [it, fresh] = m_store.try_emplace(rec.id, rec);
        (void)fresh;
        // The friend is whichever of the two names is not the player's own, as the player may
        // stand on either side of the record.
        const char* other = std::strcmp(p->GetRoleName(), rec.name1) == 0 ? rec.name2 : rec.name1;
        ListOf(p).CreateIntimity(other, it->first, &it->second);
    }
}

void SCenterFriendMgr::OnDBLoadIntimity(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len) {
    // The context is 6 leading bytes, a name field of 17 and a key field of 50, together 73. The
    // copies leave out each field's last byte, and the zeroed buffers supply the end mark.
    if (len < 73) return;
    char name[17] = {}, key[51] = {};
    std::memcpy(name, ctx + 6, 16);
    std::memcpy(key, ctx + 23, 49);
    // Anything but exactly one row means there is no usable record, so the player's link to that
    // friend is dropped.
    if (r->GetExeCode() != 0 || r->GetRowCount() != 1) return ListOf(p).DeleteIntimity(name);
    const SLUUID id(key);
    auto it = m_store.find(id);
    // A record already in the store is linked as it is and the row is ignored. The key comes from
    // the context, so the columns start at the first name, one lower than in OnDBLoadIntimityAll.
    if (it == m_store.end()) {
        SFrdIntimityInfo rec;
        rec.id = id;
        r->GetData(0, 0, rec.name1, sizeof rec.name1);
        r->GetData(0, 1, rec.name2, sizeof rec.name2);
        r->GetData(0, 2, rec.intimity);
        r->GetData(0, 3, rec.createTime);
        r->GetData(0, 4, rec.appellation);
        r->GetData(0, 5, rec.lastActTime);
        r->GetData(0, 6, rec.relations);
        it = m_store.emplace(id, rec).first;
    }
    ListOf(p).CreateIntimity(name, it->first, &it->second);
}

void SCenterFriendMgr::OnOfflineMsgStored(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len) {
    // The line itself waits with the chat service, under the number after the receiver's name.
    SCenterChatMgr* chat = SGetCenterChatMgr();
    // The number sits in bytes 23 to 26, hence the length of 27. The line is fetched before the
    // switch, so this happens for each return code, not just for a stored message.
    const std::string text = chat && len >= 27 ? chat->TakeOflEcho(frd_wire::GetU32(ctx + 23)) : std::string();
    switch (r->GetRetCode()) {
        case 1: {
            if (len < 27 || text.empty()) return;
            char receiver[17] = {};
            std::memcpy(receiver, ctx + 6, 16);
            chat->ToSenderP2PMsg(p, receiver, text.c_str(), 0);
            return;
        }
        case 2: return SCenterSendFriendMsg(p, friend_oflmsg_failed_2);
        case 3: return SCenterSendFriendMsg(p, friend_oflmsg_failed_3);
        case 4: return SCenterSendFriendMsg(p, friend_oflmsg_failed_4);
        default: return SCenterSendFriendMsg(p, friend_op_failed);
    }
}

void SCenterFriendMgr::OnTBowlRet(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len) {
    if (len < 23) return;
    char name[17] = {};
    std::memcpy(name, ctx + 6, 16);
    const i32 ret = r->GetRetCode();
    // Only a stored fill keeps the filler's daily count; a refused one gives it back.
    ClearTBowlOp(p, ret == 1 ? 1 : 0);
    // Stays 0 when the result has no row, and that 0 is then what the worlds are told.
    i32 count = 0;
    if (r->GetRowCount() > 0) r->GetData(0, 0, count);
    SFriendInfo* f = ListOf(p).FindFriend(name);
    if (ret == 1) {
        // An online friend's world gets the new count itself; for an offline friend only the
        // player's list entry is updated.
        if (ICPlayer* friendP = ByName(name)) Call(friendP, "FrdMgr:FrdTBowl", friendP->GetPlayerId(), p->GetRoleName(), count);
        else if (f) f->tbowl = static_cast<u16>(count);
        Call(p, "FrdMgr:TBowlFrdSuc", p->GetPlayerId(), static_cast<const char*>(name));
    } else {
        if (f) f->tbowl = static_cast<u16>(count);
        if (ret == 2) SCenterSendFriendMsg(p, friend_tbowl_full);
        else if (ret == 3) SCenterSendFriendMsg(p, friend_tbowl_failed_3);
    }
    // Sent after success and refusal alike, so the player's view of the friend's bowl follows the
    // count the database gave.
    Call(p, "FrdMgr:RefFrdTBowl", p->GetPlayerId(), static_cast<const char*>(name), count);
}

void SCenterFriendMgr::ProcessDbRet(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    // Byte 1 is the kind, 0 to 5, and bytes 2 to 5 the player id, so six bytes are the least that
    // can be read. An answer for a player who has left meanwhile is dropped below.
    if (!ctx || len < 6 || ctx[1] > 5) return;
    ICPlayer* p = ById(frd_wire::GetU32(ctx + 2));
    if (!p) return;
    switch (ctx[1]) {
        case 0: return ListOf(p).OnRoleFindResult(r);
        case 1: return OnDBLoadIntimity(p, r, ctx, len);
        case 2: return ListOf(p).OnLoadPrivateMsg(r);
        case 3: return OnOfflineMsgStored(p, r, ctx, len);
        case 4: return OnTBowlRet(p, r, ctx, len);
        default: return OnDBLoadIntimityAll(p, r);
    }
}
