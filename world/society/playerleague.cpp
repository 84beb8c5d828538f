/*
 * Handles one player's side of his league. Client requests are tested against the league copy this
 * world holds, then mostly forwarded to the center by call name; its answers and events come back
 * to change the membership. The shared state is m_copy, m_league and m_position: the copy supplies
 * attributes, powers and texts, and the position selects which powers apply. Requests that cost
 * gold take it last, after the free checks, and give it back when the center call cannot be
 * queued. Contribution lives in a task value and a rank score, and is mirrored to the shared data
 * after a change. The league list goes to the database instead and returns through ProcessDbRet.
 */
#include "world/society/playerleague.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "core/text_filter.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/cplayer_shrdata.h"
#include "records/league_cfgs.h"
#include "records/league_shrdata.h"
#include "records/owed_store.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_svruistate.h"
#include "world/player/wplayer_trans.h"
#include "world/society/leaguemgr.h"
#include "world/society/player_society_parts.h"
#include "world/society/society_msg.h"
#include "world/statistic/world_statistic.h"
#include "world/task/playertask.h"
#include "world/task/task_center_call.h"

namespace {

// Task value 24 is the contribution a player can spend; rank score 43 is his total, which spending
// does not lower.
constexpr u32 kContribValue = 24, kContribScore = 43;
constexpr u32 kLeagueMap = 146;
// Column of the skill template that RspDiscussSkill reads as the highest level a skill can reach.
constexpr i32 kSkillMaxLvCol = 250;
// kClientMax limits the relayed messages counted in bytes. The two offline lists, answers 24 and
// 25, are limited by entry count instead, since 101 entries of 53 bytes already exceed 4096.
constexpr u32 kClientMax = 4096, kOflOpMaxEntries = 101;
constexpr i32 kPayCreate = 141, kPayPosName = 142, kPayStore = 143, kIBStoreReason = 144, kPayCounter = 28;
// A list row is two 17-byte names, two 2-byte numbers and a 256-byte text: 17 + 17 + 2 + 2 + 256 =
// 294. Thirteen rows and the 6-byte head make 3828 bytes.
constexpr u32 kListRow = 294, kListMax = 13;
// The refund kinds of the league module's RevertPlyGold; society message 1 for a call the center never got.
constexpr i32 kBackCreate = 0, kBackPosName = 1, kBackStore = 2, kSocNotQueued = 1;

u32 DefaultMs() { return SGetMilliSecondes(); }
// One clock serves the throttles of all players, so replacing it through SetClock changes every
// SPlayerLeague at once.
u32 (*g_ms)() = DefaultMs;

bool Empty(const char* t) { return !t || !*t; }

const SLeagueCfg* Cfg() { return SGetLeagueCfg(); }
// Gives -1 when the league configuration is not there. Callers that take money test for a negative
// price, so a lacking table refuses the request instead of making it free.
i32 Common(i32 key) {
    const SLeagueCfg* c = Cfg();
    return c ? c->Common(key) : -1;
}

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

}  // namespace

void SPlayerLeague::SetClock(u32 (*clockMs)()) { g_ms = clockMs ? clockMs : DefaultMs; }

// Both stamps start at the current time, so a request made within kThrottleMs of Init is refused
// like a repeated one.
void SPlayerLeague::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_position = -1;
    m_praySlot = -1;
    m_sync[0] = m_sync[1] = 0;
    m_copy = nullptr;
    m_league = SLUUID();
    m_warMapLeague = SLUUID();
    m_opStamp = m_searchStamp = g_ms();
}

// Forgets the copy without telling the league manager; DettachWolrd is the call that does so, and
// it needs m_copy still set.
void SPlayerLeague::Unit() {
    m_copy = nullptr;
    m_league = SLUUID();
}

// Resolves the pool index again on each call, so no player pointer is kept between calls. Null
// stands for no owner or a slot that is not valid, and callers must test for it.
SPlayer* SPlayerLeague::Player() const {
    SPlayer* p = m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

// ---- links ----

void SPlayerLeague::AttachWolrd() {
    SLeagueMgr* mgr = SGetLeagueMgr();
    SPlayer* p = Player();
    // The copy is looked up by the id kept in m_league. DettachWolrd leaves that id in place, so a
    // detached member can be attached again.
    if (mgr && p) m_copy = mgr->AttachWorld(p, m_league.m_text);
}

void SPlayerLeague::DettachWolrd() {
    SLeagueMgr* mgr = SGetLeagueMgr();
    if (mgr && m_copy) mgr->DettachWorld(Player(), m_copy);
    m_copy = nullptr;
}

// Does nothing while a copy is held: moving to another league needs DettachLeague or
// ClearMembership first. The position argument is not used; ProcessC2WAnswer sets m_position
// itself before calling. When no copy is found, m_league keeps its old value.
void SPlayerLeague::AttachLeague(const SLUUID& id, i32) {
    if (m_copy) return;
    SLeagueMgr* mgr = SGetLeagueMgr();
    SPlayer* p = Player();
    SLeagueObj* copy = mgr && p ? mgr->GetLeagueQueryer(p, id) : nullptr;
    if (!copy) return;
    m_copy = copy;
    m_league = copy->GetLeagueUUID();
}

// Resets the local state without telling the manager. Position -1 means no member, which matters
// because 0 is the highest position and must not be left behind.
void SPlayerLeague::ClearMembership() {
    m_copy = nullptr;
    m_league = SLUUID();
    m_praySlot = -1;
    m_position = -1;
    m_sync[0] = m_sync[1] = 0;
}

// The manager is told first, because it needs the copy that ClearMembership then drops. A player
// standing on a league map is sent out last, when he no longer belongs to the league.
void SPlayerLeague::DettachLeague() {
    SPlayer* p = Player();
    if (!m_copy) return;
    if (SLeagueMgr* mgr = SGetLeagueMgr()) mgr->NotifyPlyLeave(p, m_copy);
    ClearMembership();
    if (p && p->GetMap() && p->GetMap()->GetTemplateID() == kLeagueMap) p->ChangeOutMap();
}

// Attribute 8 is the league's state: 1 is active, 0 is still being founded (see FounderAt). A
// result of 1 also proves that m_copy is set, and many callers use the copy on the strength of it.
u32 SPlayerLeague::IsActive() const { return m_copy && m_copy->GetUnaryAttr(8) == 1 ? 1 : 0; }

// Does not ask for an active league, so requests test Active before Power.
u32 SPlayerLeague::HavePower(u32 bits) const { return m_copy && m_copy->HavePower(m_position, bits) ? 1 : 0; }

// ---- queries ----

u32 SPlayerLeague::IsMapSameLeague() const {
    SPlayer* p = Player();
    const SLeagueObj* owner = p && p->GetMap() ? p->GetMap()->GetOwnerLeague() : nullptr;
    // Leagues are compared by name, not by id; a map without an owner league gives 0.
    return owner && m_copy && std::strcmp(owner->GetLeagueName(), m_copy->GetLeagueName()) == 0 ? 1 : 0;
}

i32 SPlayerLeague::GetLeagueLevel() const { return IsActive() ? m_copy->GetUnaryAttr(0) : 0; }
i32 SPlayerLeague::GetLeagueMemCnt() const { return IsActive() ? m_copy->GetUnaryAttr(1) : 0; }
const char* SPlayerLeague::GetLeagueName() const { return IsActive() ? m_copy->GetLeagueName() : ""; }
i32 SPlayerLeague::GetLeagueSkillLv(u32 skill) const { return IsActive() ? m_copy->GetSkillLv(skill) : 0; }
// The limit is -1 without an active league, while the level is 0, so a level compared with its
// limit is already above it.
i32 SPlayerLeague::GetLeagueSkillLvLmt(u32 skill) const { return IsActive() ? m_copy->GetSkillLvLmt(skill) : -1; }
u32 SPlayerLeague::CanPray(u32 skill) const { return IsActive() ? m_copy->GetPrayData().CanPray(skill) : 0; }

u32 SPlayerLeague::GetLgUnaryAttr(i32 i, i32* out) const {
    // Needs a copy but no active state, so attributes of a league still being founded can be read
    // here.
    if (!m_copy || !out) return 0;
    *out = m_copy->GetUnaryAttr(i);
    return 1;
}

// ---- contribution ----

i32 SPlayerLeague::GetCurContribute() const {
    SPlayer* p = Player();
    return p ? static_cast<i32>(p->GetTask().GetTaskVal(kContribValue)) : 0;
}

i32 SPlayerLeague::GetAllContribute() const {
    SPlayer* p = Player();
    return p ? p->GetRankAgent().GetScore(kContribScore) : 0;
}

// Bit 2 stands for the current contribution and bit 4 for the total; 6 marks both. The current
// value is written whatever the bits say, the total only with bit 4, so a caller that changed the
// total must pass it.
void SPlayerLeague::MirrorContribute(i32 bits) {
    SPlayer* p = Player();
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh) return;
    sh->ChgWorldShrIData(SPSW_CUR_CONTRIBUTE, GetCurContribute());
    if (bits & 4) sh->ChgWorldShrIData(SPSW_ALL_CONTRIBUTE, GetAllContribute());
    sh->SetChangeBits(bits);
}

void SPlayerLeague::Online() { MirrorContribute(6); }

void SPlayerLeague::SetContribute(i32 value) {
    SPlayer* p = Player();
    if (!p) return;
    p->GetTask().ChgTaskVal(kContribValue, value);
    MirrorContribute(2);
}

// Lowers the current value and leaves the total alone. A result of 1 says that there was a player
// with a league copy, not that the balance covered the amount, which is not compared here.
u32 SPlayerLeague::CostContribute(i32 amount) {
    SPlayer* p = Player();
    if (!p || !m_copy) return 0;
    p->GetTask().ModTaskVal(kContribValue, -amount);
    MirrorContribute(2);
    return 1;
}

// Moves the current value and the total together. The amount may be negative: RevertIB takes a
// deposit's contribution back this way.
void SPlayerLeague::GainedContribute(i32 amount) {
    SPlayer* p = Player();
    if (!p || !m_copy) return;
    p->GetTask().ModTaskVal(kContribValue, amount);
    p->GetRankAgent().ModScore(kContribScore, amount);
    MirrorContribute(6);
}

// ---- shop ----

u32 SPlayerLeague::ChkSaleItemCnt(i32 slot, i32 count) const {
    // A slot below 1 means an item without league stock, so the answer is yes even without a
    // league. Real slots count from 1 and the shared counters from 0: slot 1 reads counter 0.
    if (slot < 1) return 1;
    SCWLeagueShrData* shr = IsActive() ? m_copy->GetShrData() : nullptr;
    if (!shr || count < 1 || slot > static_cast<i32>(SCWLeagueShrData::kShopSlots)) return 0;
    return shr->GetWorldShrIData(static_cast<u32>(slot - 1)) >= count ? 1 : 0;
}

void SPlayerLeague::CostSaleItemCnt(i32 slot, i32 count) {
    SCWLeagueShrData* shr = IsActive() ? m_copy->GetShrData() : nullptr;
    // Slots below 1 are skipped, matching the free pass ChkSaleItemCnt gives them. The stock is
    // not tested again, so that check has to come first.
    if (!shr || slot < 1 || slot > static_cast<i32>(SCWLeagueShrData::kShopSlots)) return;
    shr->CostWorldShrIData(static_cast<u32>(slot - 1), count);
}

void SPlayerLeague::CompleteLgTask(u32 task) {
    SPlayer* p = Player();
    if (!p) return;
    if (IsActive()) STaskCallCenter("CLeagueMgr:RspCompLgTask", p->GetID(), task);
    else Refuse(45);
}

// ---- center answers and events ----

void SPlayerLeague::SyncAttr(i32 attr, i32 value) {
    SPlayer* p = Player();
    // The attribute indexes the two-element m_sync, so anything but 0 or 1 is dropped before the
    // write.
    if (!p || attr < 0 || attr > 1) return;
    m_sync[attr] = value;
    SPlayerCompCall(*p, "LgSyncA", attr, value);
}

void SPlayerLeague::RecvInvite(const char* a, const char* b) {
    if (SPlayer* p = Player()) SPlayerCompCall(*p, "LgRecvInvite", a ? a : "", b ? b : "");
}

void SPlayerLeague::RecvInviteRsp(const char* a, const char* b) {
    if (SPlayer* p = Player()) SPlayerCompCall(*p, "LgRecvInviteRsp", a ? a : "", b ? b : "");
}

// A key of 0 or more names a player variable that holds the status id; a negative key picks the
// league-switch status of the league configuration. An id of 0 or less adds nothing, which also
// covers a lacking configuration (-1).
void SPlayerLeague::AddStatus(i32 pcvKey) {
    SPlayer* p = Player();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    const i32 status = pcvKey >= 0 ? SGetPlayerComVar(pcvKey) : Common(LCV_league_switch_buffid);
    if (avatar && status > 0) avatar->AddStatusTo(avatar, static_cast<u32>(status), 0, 0, -2, 0, 0);
}

void SPlayerLeague::AddSwitchStatus() { AddStatus(-1); }

// Takes the player as an argument because invitations test the invited player, not the owner of
// this part.
u32 SPlayerLeague::HasSwitchStatus(SPlayer* p) const {
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    const i32 status = Common(LCV_league_switch_buffid);
    return avatar && status > 0 && avatar->GetStatusList()->HasStatus(static_cast<u32>(status)) ? 1 : 0;
}

// Applies a league event from the center to the local state, then passes it to the client script.
// The state changes first, so whatever the script asks for in response sees the new membership.
void SPlayerLeague::NtyBaseEvent(i32 event, i32 value) {
    SPlayer* p = Player();
    switch (event) {
        case 0:
            // The copy is already going: the module is not told.
            ClearMembership();
            break;
        // These events end the membership and start the league-switch status, which blocks
        // applying, responding and being invited while it lasts.
        case 1:
        case 4:
        case 12:
            DettachLeague();
            AddSwitchStatus();
            break;
        case 2:
            m_position = value;
            break;
        // This way of leaving also halves the current contribution, rounding down: 101 becomes 50.
        // The total in the rank score is untouched.
        case 7:
            SetContribute(GetCurContribute() / 2);
            DettachLeague();
            AddSwitchStatus();
            break;
        case 16:
            AddStatus(PCV_PLAYER_COMMON_LEAGUE_JOIN);
            break;
        default:
            break;
    }
    // Events without a case above are still reported to the client.
    if (p) SPlayerCompCall(*p, "LgNtyBaseEvent", event, value);
}

// Rebuilds a center answer as a client message: bytes 0 and 1 are replaced, the player id in bytes
// 2 to 5 is dropped, and the rest is copied unchanged. The entry count is the last byte of the
// head. The caller must have checked that msg[1] is 24 to 35, as it indexes the table directly.
void SPlayerLeague::RelayAnswer(const u8* msg, u32 len) {
    SPlayer* p = Player();
    if (!p) return;
    // The answer's head after the player id (its own fields and the count byte), its entry size, its sub.
    struct Shape {
        u32 head, entry, sub;
    };
    // One row for each answer from 24 to 35, in order. A new answer needs its row here and a wider
    // range in ProcessC2WAnswer.
    static constexpr Shape kShapes[] = {
        {7, 53, 20}, {7, 36, 21},                                                  // 24, 25
        {5, 33, 24}, {1, 21, 25}, {3, 49, 26}, {3, 37, 27}, {3, 55, 28}, {3, 53, 29},  // 26..31
        {3, 36, 30}, {5, 17, 31}, {5, 21, 32}, {2, 22, 33},                        // 32..35
    };
    const u32 which = msg[1];
    const Shape s = kShapes[which - 24];
    // Makes sure that the count byte read next lies inside the message, and that the subtraction
    // after it cannot wrap below zero.
    if (len < 6 + s.head) return;
    const u32 n = msg[6 + s.head - 1];
    if (len - 6 - s.head < n * s.entry) return;
    // Answer 32 with two entries: head 3, entry 36, so 2 + 3 + 72 = 77 bytes go out. Bytes after
    // the last counted entry are not relayed.
    const u32 total = 2 + s.head + n * s.entry;
    // Too long a list is dropped whole, not cut. Answer 26 passes with 123 entries (7 + 4059 =
    // 4066 bytes) and is dropped with 124 (4099).
    if (which <= 25 ? n > kOflOpMaxEntries : total > kClientMax) return;
    // Sized for the largest case, answer 24 with 101 entries: 2 + 7 + 5353 = 5362 bytes. This also
    // covers the 4096 bytes allowed to the others.
    u8 out[9 + 53 * kOflOpMaxEntries];
    out[0] = 0x84, out[1] = static_cast<u8>(s.sub);
    std::memcpy(out + 2, msg + 6, total - 2);
    p->SendMsgToClient(out, total, 0);
}

// Answer 22 makes the player a member, 23 is passed on as a bare notice, and 24 to 35 are lists
// for RelayAnswer.
void SPlayerLeague::ProcessC2WAnswer(const u8* msg, u32 len) {
    SPlayer* p = Player();
    if (!p) return;
    const u32 sub = msg[1];
    if (sub == 22) {
        // The position is in byte 56, so 57 bytes are the least that can be read; the league id
        // starts at byte 6.
        if (len < 57) return;
        m_position = msg[56];
        const u8 out[3] = {0x84, 19, msg[56]};
        p->SendMsgToClient(out, sizeof out, 0);
        SLUUID id;
        std::memcpy(id.m_text, msg + 6, SLUUID::kSize);
        // The id is used as text later, so its end is forced whatever bytes the message held.
        id.m_text[SLUUID::kSize - 1] = 0;
        AttachLeague(id, m_position);
    } else if (sub == 23) {
        const u8 out[2] = {0x84, 22};
        p->SendMsgToClient(out, sizeof out, 0);
    } else if (sub >= 24 && sub <= 35) {
        RelayAnswer(msg, len);
    }
}

// Turns the database's answer to RspSrhLgLs into the client's league list. The context is the 11
// bytes built there: byte 1 must be 2, byte 6 starts the page and byte 10 is the k value, both
// echoed so that the client can match the answer to its request.
void SPlayerLeague::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    SPlayer* p = Player();
    if (!ctx || len < 11 || ctx[1] != 2 || !p) return;
    const i32 ret = result->GetRetCode();
    if (ret == -1) return;
    const u32 rows = result->GetRowCount();
    // The buffer holds 13 records. A larger result is dropped here, before the row loop could
    // write past it.
    if (rows > kListMax) return;
    u8 out[6 + kListRow * kListMax] = {};
    out[0] = 0x84, out[1] = 23, out[2] = static_cast<u8>(ret), out[3] = ctx[6], out[4] = ctx[10];
    out[5] = static_cast<u8>(rows);
    for (u32 r = 0; r < rows; ++r) {
        u8* rec = out + 6 + kListRow * r;
        char text[256];
        result->GetData(r, 0, text, 17);
        std::memcpy(rec, text, 17);
        // The last byte of each text field is set to 0, so a value that fills its column still
        // ends inside the field. The fields start at 0, 17 and 38, hence bytes 16, 33 and 293.
        rec[16] = 0;
        result->GetData(r, 1, text, 17);
        std::memcpy(rec + 17, text, 17);
        rec[33] = 0;
        short v = 0;
        result->GetData(r, 2, v);
        std::memcpy(rec + 34, &v, 2);
        // Column 3 of the result is not sent; the record goes on with column 4.
        result->GetData(r, 4, v);
        std::memcpy(rec + 36, &v, 2);
        result->GetData(r, 5, text, 256);
        std::memcpy(rec + 38, text, 256);
        rec[293] = 0;
    }
    p->SendMsgToClient(out, 6 + kListRow * rows, 0);
}

// ---- request frame ----

u32 SPlayerLeague::Refuse(i32 msg) const {
    // Returns 0 so that a check can send its message and fail in one expression, as Active and
    // Power do.
    SWorldSendSocietyMsg(m_owner, msg, 0);
    return 0;
}

// The result reads opposite to the name: 1 means the request may go on, 0 that this server is
// limited and message 124 was sent.
u32 SPlayerLeague::DataLimit() const { return SIsCurSvrDataLimit() ? Refuse(124) : 1; }

// The clock wraps every 49 days; the difference in unsigned arithmetic keeps the gate working across it.
u32 SPlayerLeague::Throttle() {
    const u32 now = g_ms();
    // A stamp of 0xFFFFFF00 and a clock of 0x100 give 512 ms, as they should. A refused request
    // leaves the stamp alone, so repeated clicks do not lengthen the wait.
    if (static_cast<u32>(now - m_opStamp) <= kThrottleMs) return Refuse(2);
    m_opStamp = now;
    return 1;
}

// Uses a stamp of its own, so paging through lists does not block operations, nor the other way
// round.
u32 SPlayerLeague::SearchThrottle() {
    const u32 now = g_ms();
    if (static_cast<u32>(now - m_searchStamp) <= kThrottleMs) return Refuse(2);
    m_searchStamp = now;
    return 1;
}

u32 SPlayerLeague::Active(i32 msg) const { return IsActive() ? 1 : Refuse(msg); }
u32 SPlayerLeague::Power(u32 bits) const { return HavePower(bits) ? 1 : Refuse(31); }

// Asks for a league still being founded (state 0) and the given position. Position 0 is its
// founder; 4 is a player who responded to it, which is what RspCancelResp takes back. A result of
// 1 proves that m_copy is set.
u32 SPlayerLeague::FounderAt(i32 position) const {
    return m_copy && m_copy->GetUnaryAttr(8) == 0 && m_position == position ? 1 : 0;
}

// Returns 0 when allowed, else the message to send; the order of the tests decides which message
// wins. CanApply and CanRespond follow the same rule.
i32 SPlayerLeague::CanCreate() const {
    SPlayer* p = Player();
    if (!p || p->GetLevel() < Common(LCV_league_create_lv)) return 17;
    if (IsActive()) return 8;
    return FounderAt(0) ? 24 : 0;
}

i32 SPlayerLeague::CanApply() const {
    SPlayer* p = Player();
    if (!p || p->GetLevel() < Common(LCV_league_use_lv)) return 23;
    if (FounderAt(0)) return 24;
    return IsActive() ? 8 : 0;
}

i32 SPlayerLeague::CanRespond() const {
    SPlayer* p = Player();
    if (!p || p->GetLevel() < Common(LCV_league_use_lv)) return 23;
    if (IsActive()) return 8;
    if (FounderAt(0)) return 24;
    // Stricter than CanCreate and CanApply: a player who already responded to a league being
    // founded is refused with 25.
    return FounderAt(4) ? 25 : 0;
}

// ---- payments ----

void SPlayerLeague::CountPaid(i32 gold) const {
    if (gold >= 1)
        if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(kPayCounter, gold);
}

// The world-to-center batch refused the call the money paid for: the money goes back at once.
void SPlayerLeague::GiveBack(i32 gold, i32 kind) const {
    SPlayer* p = Player();
    SLeagueMgr* mgr = SGetLeagueMgr();
    // The kind tells the manager which payment is undone; kBackStore also takes contribution back.
    // With a price of 0 there is nothing to return, but the player still gets the message.
    if (p && mgr && gold > 0) mgr->RevertPlyGold(p->GetID(), gold, kind);
    Refuse(kSocNotQueued);
}

// ---- membership ----

void SPlayerLeague::RspCrt(const char* name, const char* declaration) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(name)) return (void)Refuse(19);
    if (Empty(declaration)) return (void)Refuse(20);
    // Founding is accepted only while the server has the league window as the player's current
    // one.
    if (p->GetSvrUIState().GetCurUIType() != SPSUI_LEAGUE) return (void)Refuse(1);
    if (!Throttle()) return;
    // The league's name field keeps 16 bytes: a longer name is refused, never stored cut.
    if (std::strlen(name) > 16 || !SIsRoleNamePass(name)) return (void)Refuse(49);
    if (const i32 why = CanCreate()) return (void)Refuse(why);
    const i32 gold = Common(LCV_league_create_gold);
    // Payment follows the free checks, so a refused name or level costs nothing. The test for a
    // negative price comes before Pay and stops a price that could not be read.
    if (gold < 0 || !p->Pay(gold, kPayCreate)) return (void)Refuse(22);
    if (!STaskCallCenter("CLeagueMgr:RspCrt", p->GetID(), name, declaration)) return GiveBack(gold, kBackCreate);
    CountPaid(gold);
}

// Founds a league without payment, throttle or window check, so it is refused inside a client's
// script call. The rules of CanCreate still hold.
void SPlayerLeague::GMRspCrtLeague(const char* name) {
    SPlayer* p = Player();
    if (!p || Empty(name) || SIsInClientCall()) return;
    if (const i32 why = CanCreate()) return (void)Refuse(why);
    STaskCallCenter("CLeagueMgr:GMRspCrt", p->GetID(), name);
}

void SPlayerLeague::RspApply(const char* league, const char* text) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(league)) return (void)Refuse(9);
    if (Empty(text)) return (void)Refuse(28);
    if (!Throttle()) return;
    if (const i32 why = CanApply()) return (void)Refuse(why);
    // A player who recently left a league carries this status and cannot apply until it ends.
    if (HasSwitchStatus(p)) return (void)Refuse(73);
    STaskCallCenter("CLeagueMgr:RspApply", p->GetID(), league, text);
}

void SPlayerLeague::RspRespond(const char* league) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(league)) return (void)Refuse(9);
    if (!Throttle()) return;
    if (const i32 why = CanRespond()) return (void)Refuse(why);
    if (HasSwitchStatus(p)) return (void)Refuse(73);
    STaskCallCenter("CLeagueMgr:RspRespond", p->GetID(), league);
}

void SPlayerLeague::RspCancelResp() {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Throttle()) return;
    if (!FounderAt(4)) return (void)Refuse(47);
    STaskCallCenter("CLeagueMgr:RspCancelResp", p->GetID());
}

void SPlayerLeague::RspInvite(const char* invitee, const char* leagueName) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(invitee)) return (void)Refuse(1);
    if (Empty(leagueName)) return (void)Refuse(9);
    if (!Throttle() || !Active(10)) return;
    // The league name the client sends must be the player's own league; an invitation in another
    // league's name is refused.
    if (std::strcmp(leagueName, m_copy->GetLeagueName()) != 0) return (void)Refuse(9);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* other = set ? set->FindPlayerByName(invitee) : nullptr;
    // The invited player has to be found on this world. Not found and still under the switch
    // status give the same message.
    if (!other || HasSwitchStatus(other)) return (void)Refuse(72);
    STaskCallCenter("CLeagueMgr:RspInvite", p->GetID(), invitee, m_copy->GetUUIDStr());
}

void SPlayerLeague::RspInviteRespond(const char* invitee) {
    SPlayer* p = Player();
    if (!p) return;
    if (Empty(invitee)) return (void)Refuse(1);
    if (!Throttle()) return;
    // Invites to a league still being founded, where RspInvite needs an active one. The founder
    // test also guarantees the copy used in the last line.
    if (!FounderAt(0)) return (void)Refuse(1);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* other = set ? set->FindPlayerByName(invitee) : nullptr;
    if (!other || HasSwitchStatus(other)) return (void)Refuse(72);
    STaskCallCenter("CLeagueMgr:RspInviteRsp", p->GetID(), invitee, m_copy->GetUUIDStr());
}

void SPlayerLeague::RspReplyInvite(u32 accept, const char* inviter, const char* text) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(inviter)) return (void)Refuse(1);
    if (Empty(text)) return (void)Refuse(9);
    if (!Throttle()) return;
    // A refusal ends on this world: the inviter gets message 6 if he is found here, and the center
    // is not asked. An acceptance goes to the center.
    if (accept == 0) {
        SPlayerSet* set = SGetPlayerSet();
        if (SPlayer* other = set ? set->FindPlayerByName(inviter) : nullptr)
            SWorldSendSocietyMsg(other->GetIndex(), 6, 0);
        return;
    }
    STaskCallCenter("CLeagueMgr:RspReplyInvite", p->GetID(), text);
}

void SPlayerLeague::RspQuit(const char* text) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(text)) return (void)Refuse(30);
    if (!Throttle() || !Active()) return;
    // Position 0 cannot quit; he has to hand over with RspTrfLeader first. RspResign holds to the
    // same rule.
    if (m_position == 0) return (void)Refuse(48);
    STaskCallCenter("CLeagueMgr:RspQuit", p->GetID(), text);
}

void SPlayerLeague::RspKick(const char* name, i32 v) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(name)) return (void)Refuse(1);
    if (!Throttle()) return;
    if (std::strcmp(name, p->GetName()) == 0) return (void)Refuse(1);
    if (!Active() || !Power(4)) return;
    STaskCallCenter("CLeagueMgr:RspKick", p->GetID(), name, v);
}

void SPlayerLeague::RspApplyLand(u32 land) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Throttle() || !Active()) return;
    // Compares the total contribution, not the spendable one, so shopping does not cost a member
    // his claim to land.
    if (GetAllContribute() < Common(LCV_league_applyland_need_val)) return (void)Refuse(46);
    STaskCallCenter("CLeagueMgr:RspApplyLand", p->GetID(), land);
}

void SPlayerLeague::RspReplyApplyIn(u32 a, i32 b, const char* name) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || Empty(name) || !Throttle() || !Active() || !Power(2)) return;
    STaskCallCenter("CLeagueMgr:RspReplyApplyIn", p->GetID(), a, b, name);
}

void SPlayerLeague::RspReplyApplyLand(u32 a, i32 b, const char* name) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || Empty(name) || !Throttle() || !Active() || !Power(128)) return;
    STaskCallCenter("CLeagueMgr:RspReplyApplyLand", p->GetID(), a, b, name);
}

void SPlayerLeague::RspCleanAppIn() {
    SPlayer* p = Player();
    if (!p || !Throttle() || !Active() || !Power(2)) return;
    STaskCallCenter("CLeagueMgr:RspCleanAppIn", p->GetID());
}

void SPlayerLeague::RspCleanAppLand() {
    SPlayer* p = Player();
    if (!p || !Throttle() || !Active() || !Power(2)) return;
    STaskCallCenter("CLeagueMgr:RspCleanAppLand", p->GetID());
}

// ---- management ----

void SPlayerLeague::RspTrfLeader(const char* name, i32 v) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(name)) return (void)Refuse(1);
    if (!Throttle() || !Active()) return;
    // Tests the position itself, not a power bit: the leadership cannot be handed over through
    // powers given to another position.
    if (m_position != 0) return (void)Refuse(31);
    STaskCallCenter("CLeagueMgr:RspTrfLeader", p->GetID(), name, v);
}

void SPlayerLeague::RspResign(i32 v) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Active()) return;
    if (m_position == 0) return (void)Refuse(48);
    // Position 4 is the lowest, with nothing to resign from.
    if (m_position > 3) return (void)Refuse(37);
    STaskCallCenter("CLeagueMgr:RspResign", p->GetID(), v);
}

// Shared by promotion and demotion, which differ in the center call alone; power bit 8 covers
// both.
void SPlayerLeague::ChgMemberPosition(const char* call, const char* name, i32 v) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(name)) return (void)Refuse(1);
    if (!Active() || !Power(8)) return;
    STaskCallCenter(call, p->GetID(), name, v);
}

void SPlayerLeague::RspPromotMem(const char* name, i32 v) { ChgMemberPosition("CLeagueMgr:RspPromotMem", name, v); }
void SPlayerLeague::RspDemotMem(const char* name, i32 v) { ChgMemberPosition("CLeagueMgr:RspDemotMem", name, v); }

void SPlayerLeague::RspModPosPower(i32 position, u32 powers) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    // Positions run from 0 to 4, matching the five names RspChgPosName takes.
    if (position < 0 || position > 4) return (void)Refuse(1);
    if (!Active() || !Power(2048)) return;
    STaskCallCenter("CLeagueMgr:RspModPosPower", p->GetID(), position, powers);
}

void SPlayerLeague::RspChgPosName(const char* a, const char* b, const char* c, const char* d, const char* e) {
    SPlayer* p = Player();
    SLeagueMgr* mgr = SGetLeagueMgr();
    if (!p || !mgr || !DataLimit() || !Throttle()) return;
    // The names and the power are checked before Pay, so neither a bad name nor a lacking right
    // costs gold.
    if (const i32 why = mgr->ChkLgPosName(a, b, c, d, e)) return (void)Refuse(why);
    if (!Active() || !Power(1024)) return;
    const i32 gold = Common(LCV_league_chg_posname_gold);
    if (gold < 0 || !p->Pay(gold, kPayPosName)) return (void)Refuse(22);
    if (!STaskCallCenter("CLeagueMgr:RspModPosName", p->GetID(), m_copy->GetUUIDStr(), a, b, c, d, e))
        return GiveBack(gold, kBackPosName);
    CountPaid(gold);
}

void SPlayerLeague::RspChgLeagueName(const char* name) {
    SPlayer* p = Player();
    if (!p) return;
    if (Empty(name)) return (void)Refuse(9);
    if (!Throttle() || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspModLgName", p->GetID(), m_copy->GetUUIDStr(), name);
}

// Serves the bulletin (event 8, power 512) and the declaration (event 9, power 256). The price is
// compared with the league's funds, attribute 2, but nothing is deducted here.
void SPlayerLeague::ModText(const char* text, u32 bulletin) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    const i32 event = bulletin ? 8 : 9;
    // For some refusals the client also gets the text's own event with value 0, besides the
    // society message.
    auto refuseWithEvent = [&](i32 msg) {
        SPlayerCompCall(*p, "LgNtyBaseEvent", event, 0);
        Refuse(msg);
    };
    if (Empty(text)) return (void)Refuse(1);
    // The throttle is written out instead of calling Throttle, because this refusal has to send
    // the event too. It shares m_opStamp with the other operations.
    if (static_cast<u32>(g_ms() - m_opStamp) <= kThrottleMs) return refuseWithEvent(2);
    m_opStamp = g_ms();
    if (!m_copy) return (void)Refuse(45);
    // An unchanged text is refused before the power and the funds are looked at.
    if (std::strcmp(text, bulletin ? m_copy->GetBulletin() : m_copy->GetDeclaration()) == 0) return (void)Refuse(94);
    if (!IsActive()) return (void)Refuse(45);
    if (!HavePower(bulletin ? 512 : 256)) return refuseWithEvent(31);
    // The funds must be above the price, not equal to it: with a price of 100, funds of 100 are
    // refused and 101 pass.
    if (m_copy->GetUnaryAttr(2) <= Common(bulletin ? LCV_league_chg_bulletin_gold : LCV_league_chg_decla_gold))
        return refuseWithEvent(21);
    STaskCallCenter(bulletin ? "CLeagueMgr:RspModBulletin" : "CLeagueMgr:RspModDeclaration", p->GetID(),
                    m_copy->GetUUIDStr(), text);
}

void SPlayerLeague::RspModDeclaration(const char* text) { ModText(text, 0); }
void SPlayerLeague::RspModBulletin(const char* text) { ModText(text, 1); }

void SPlayerLeague::RspSetTax(i32 a, i32 b, i32 c) {
    SPlayer* p = Player();
    if (!p || !Throttle()) return;
    if (m_position != 0) return (void)Refuse(1);
    STaskCallCenter("CLeagueMgr:RspSetTax", p->GetID(), a, b, c);
}

void SPlayerLeague::RspPubTask(u32 task) {
    SPlayer* p = Player();
    if (p && Throttle()) STaskCallCenter("CLeagueMgr:RspPubTask", p->GetID(), task);
}

void SPlayerLeague::RspChgTaskPos(u32 task, i32 other) {
    SPlayer* p = Player();
    if (p && Throttle()) STaskCallCenter("CLeagueMgr:RspChgTaskPos", p->GetID(), task, other);
}

void SPlayerLeague::RspToLgMap(const char* leagueName) {
    SPlayer* p = Player();
    if (p && Throttle()) STaskCallCenter("CLeagueMgr:RspToLgMap", p->GetID(), leagueName ? leagueName : "");
}

void SPlayerLeague::RspToSelfLgMap() {
    SPlayer* p = Player();
    if (!p || !Active()) return;
    // A dead player is revived on the spot before the move is requested.
    if (p->IsDead()) p->ExcReviveLocal();
    RspToLgMap(m_copy->GetLeagueName());
}

// Returns 0 when the upgrade may start, else the society message. Building 0 is the league's scale
// and has rules of its own; 1 to 5 are bounded by it.
i32 SPlayerLeague::ChkBuild(i32 building) const {
    if (building < 0 || building > 5) return 1;
    if (!IsActive()) return 45;
    if (!HavePower(16)) return 31;
    // Attribute 13 is the building under construction, 0 to 5. The unsigned cast turns -1 into a
    // huge number, so a negative value counts as none running.
    if (static_cast<u32>(m_copy->GetUnaryAttr(13)) < 6) return 38;
    const SLeagueBuildUpgradeSet* up = SGetLeagueBuildUpgradeSet();
    const i32 level = m_copy->GetLeagueBuildLv(building);
    if (!up || !up->CanBuUpgradeBuild(building, level)) return 39;
    if (building != 0) {
        if (level >= Common(LCV_league_build_maxlv)) return 39;
        // A building may reach twice the scale's level: with scale 2, a building at 3 can still go
        // to 4, but one at 4 is refused.
        if (level >= 2 * m_copy->GetLeagueBuildLv(0)) return 41;
    } else {
        if (level >= Common(LCV_league_scale_maxlv)) return 39;
        // The next scale needs a number of buildings at a given level, and building 0 itself
        // counts. With need 3 at level 2 and levels 1, 2, 2, 0, 2, the loop stops at building 4
        // with three found.
        const i32 need = up->GetScaleNeedBuildCnt(level), needLv = up->GetScaleNeedBuildLv(level);
        i32 found = 0;
        for (i32 b = 0; b < 6 && found < need; ++b)
            if (m_copy->GetLeagueBuildLv(b) >= needLv) ++found;
        if (found < need) return 40;
    }
    const i64 gold = m_copy->GetUnaryAttr(2);
    const i32 prosperityCost = up->GetLgBuildUpCostProsperity(building, level);
    // After paying, the league must keep 48 times its normal maintenance: with 1000 maintenance
    // and a cost of 20000 it needs 68000. The 48LL makes the product 64-bit, so it cannot
    // overflow.
    if (gold < 48LL * m_copy->GetNormalMaintainGold() + up->GetLgBuildUpCostGold(building, level)) return 42;
    // The popularity check compares with the prosperity cost, as the league table intends.
    if (static_cast<i64>(m_copy->GetUnaryAttr(11)) < static_cast<i64>(prosperityCost) + 100) return 43;
    if (m_copy->GetUnaryAttr(10) < prosperityCost) return 44;
    return 0;
}

void SPlayerLeague::RspBuild(i32 building) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (const i32 why = ChkBuild(building)) {
        // Reason 40, too few buildings of the needed level, ends the request without a society
        // message.
        if (why != 40) Refuse(why);
        return;
    }
    STaskCallCenter("CLeagueMgr:RspBuild", p->GetID(), building);
}

void SPlayerLeague::RspCancelBuild() {
    SPlayer* p = Player();
    // The reverse of the test in ChkBuild: there is something to cancel when attribute 13 is 0 to
    // 5. Failures other than the data limit are silent.
    if (!p || !DataLimit() || !IsActive() || !HavePower(16) || static_cast<u32>(m_copy->GetUnaryAttr(13)) >= 6) return;
    STaskCallCenter("CLeagueMgr:RspCancelBuild", p->GetID());
}

void SPlayerLeague::RspDiscussSkill(u32 skill) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Active() || !Power(32)) return;
    const i32 running = m_copy->GetUnaryAttr(16);
    // Attribute 16 is the skill under discussion; an id from 1 to 4000 means one is running, and a
    // second is refused.
    if (running >= 1 && running <= 4000) return (void)Refuse(69);
    const SSkillTemplateSet* tpl = SGetSkillTemplateSet();
    // Skill ids count from 1 and template rows from 0, so skill 1 reads row 0. Skill 0 or a
    // lacking template gives -1, which the next test refuses for a level of 0 or more.
    const i32 max = tpl && skill >= 1 ? static_cast<i32>(tpl->GetInt(static_cast<i32>(skill) - 1, kSkillMaxLvCol)) : -1;
    if (max <= m_copy->GetSkillLv(skill)) return (void)Refuse(70);
    STaskCallCenter("CLeagueMgr:RspDisSkill", p->GetID(), skill);
}

void SPlayerLeague::RspCancelDiscussSkill() {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Active() || !Power(32)) return;
    if (m_copy->GetUnaryAttr(16) <= 0) return (void)Refuse(71);
    STaskCallCenter("CLeagueMgr:RspCalDisSkill", p->GetID());
}

void SPlayerLeague::RspStoreGold(i32 amount) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Throttle() || !Active()) return;
    if (amount < Common(LCV_league_gold_min_convert_num)) return (void)Refuse(60);
    if (amount < 0 || !p->Pay(amount, kPayStore)) return (void)Refuse(21);
    // Contribution is given for whole thousands: a deposit of 2999 counts as 2. It is granted
    // before the center call because the refund below takes it back and must find it there.
    GainedContribute(Common(LCV_league_gold_convert_conb_num) * (amount / 1000));
    // The refund of a deposit takes back the contribution it granted.
    if (!STaskCallCenter("CLeagueMgr:RspStoreGold", p->GetID(), amount)) return GiveBack(amount, kBackStore);
    CountPaid(amount);
    AddStatus(PCV_PLAYER_LEAGUE_CONTRIBUTE_BUFFID);
}

// First half of the deposit: it checks the balance and starts the order. Contribution and the
// center call wait for StoreIBCallback.
void SPlayerLeague::RspStoreIB(i32 amount) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Throttle() || !IsActive()) return;
    if (p->GetIB() < amount) return (void)Refuse(108);
    p->GetIBAgent().ReqLeagueOp(p, static_cast<u32>(amount), 0);
}

// Runs when the order is answered; ok is 0 when the payment failed, and then nothing was taken.
void SPlayerLeague::StoreIBCallback(unsigned int amount, int ok) {
    SPlayer* p = Player();
    if (!p) return;
    if (!ok) return (void)Refuse(21);
    // The currency is already off the account: a deposit the center cannot hear of goes back to it, and so
    // does one of a player on his way to another world, where the center's give-back would miss the order
    // this world keeps.
    const SWorldPlayerTransport* trans = SGetWorldPlayerTransport();
    if ((trans && trans->TransState(p->GetID()) == 1) ||
        !STaskCallCenter("CLeagueMgr:RspStoreIB", p->GetID(), static_cast<i32>(amount))) {
        p->GetIBAgent().RefundLastPaid(amount);
        return (void)Refuse(kSocNotQueued);
    }
    // The world keeps the order, not the player: the give-back may come after he left for another world.
    if (SLeagueMgr* mgr = SGetLeagueMgr()) mgr->KeepIBDeposit(p, p->GetIBAgent().GetLastOrder(), amount);
    SPlayerEventRows::Money(p->GetIndex(), static_cast<i32>(amount), kIBStoreReason, 0);
    // Granted once the center call is queued, unlike in RspStoreGold, because the refund above
    // does not touch contribution. The factor applies to each unit, without the division by 1000.
    GainedContribute(Common(LCV_league_ib_convert_conb_num) * static_cast<i32>(amount));
    AddStatus(PCV_PLAYER_LEAGUE_CONTRIBUTE_BUFFID);
}

// Undoes the grant of StoreIBCallback with the same factor. GainedContribute needs a league copy,
// so a player who has left his league keeps his values.
void SPlayerLeague::RevertIB(i32 amount) {
    if (Player() && amount > 0) GainedContribute(-(Common(LCV_league_ib_convert_conb_num) * amount));
}

void SPlayerLeague::RspStoreSilver(i32) { Throttle(); }

// ---- content-script changes ----

void SPlayerLeague::ModStatistic(i32 kind, i32 v) {
    SPlayer* p = Player();
    if (p && IsActive()) STaskCallCenter("CLeagueMgr:ModStatistic", p->GetID(), kind, v);
}

void SPlayerLeague::SetLgState(i32 v) {
    // Writes attribute 8, the state IsActive reads. It needs an active league, so it cannot
    // activate one that is still being founded.
    if (IsActive() && !SIsInClientCall()) STaskCallCenter("CLeagueMgr:SetLgUnaryAttr", m_copy->GetUUIDStr(), 8, v);
}

void SPlayerLeague::ModLgByScript(i32 attr, i32 delta) {
    // The entry for scripts: it refuses a client's script call, a test that ModLgUnaryAttr itself
    // does not make.
    if (!SIsInClientCall()) ModLgUnaryAttr(attr, delta);
}

void SPlayerLeague::ModLgUnaryAttr(i32 attr, i32 delta) {
    if (IsActive()) STaskCallCenter("CLeagueMgr:ModLgUnaryAttr", m_copy->GetUUIDStr(), attr, delta);
}

// ---- searches ----

void SPlayerLeague::RspSrhMem(i32 start, u32 flag, i32 key, i32 direction) {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !SearchThrottle() || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspSrhMem", p->GetID(), m_copy->GetLeagueName(), 1u, flag,
                    static_cast<i32>(kPageSize), start, key, direction);
}

// Takes a league name, so it also works for leagues the player does not belong to; hence no
// membership test. The three -1 values stand where RspSrhMem passes start, key and direction.
void SPlayerLeague::RspSrhCoreMem(const char* leagueName) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (Empty(leagueName)) return (void)Refuse(9);
    STaskCallCenter("CLeagueMgr:RspSrhMem", p->GetID(), leagueName, 0u, 1u, static_cast<i32>(kPageSize), -1, -1, -1);
}

void SPlayerLeague::RspSrhQuitMem(i32 start, i32 key, i32 direction) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle() || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspSrhQuitMem", p->GetID(), m_copy->GetUUIDStr(), static_cast<i32>(kPageSize), start,
                    key, direction);
}

// Shared by the lists of join and land applications; both need power bit 2.
void SPlayerLeague::SrhApplications(const char* call, i32 start, i32 key, i32 direction) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle() || !Active() || !Power(2)) return;
    STaskCallCenter(call, p->GetID(), m_copy->GetUUIDStr(), static_cast<i32>(kPageSize), start, key, direction);
}

void SPlayerLeague::RspSrhAppIn(i32 start, i32 key, i32 direction) {
    SrhApplications("CLeagueMgr:RspSrhAppIn", start, key, direction);
}

void SPlayerLeague::RspSrhAppLand(i32 start, i32 key, i32 direction) {
    SrhApplications("CLeagueMgr:RspSrhAppLand", start, key, direction);
}

void SPlayerLeague::RspSrhLandApplyPly(i32 land) {
    SPlayer* p = Player();
    if (!p || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspSrhLandAppPly", p->GetID(), m_copy->GetUUIDStr(), land);
}

void SPlayerLeague::RspSrhStatistic(i32 start, i32 key, i32 direction, i32 period) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle() || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspSrhStatistic", p->GetID(), m_copy->GetUUIDStr(), static_cast<i32>(kPageSize),
                    start, key, direction, period);
}

void SPlayerLeague::RspSrhCourse(i32 start) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle() || !Active()) return;
    STaskCallCenter("CLeagueMgr:RspSrhCourse", p->GetID(), m_copy->GetUUIDStr(), static_cast<i32>(kPageSize), start);
}

void SPlayerLeague::RspSrhLgLs(i32 page, const char* t1, const char* t2, i32 k, i32 a, i32 b, i32 c, i32 d) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle()) return;
    // The context comes back with the answer: 5 and 2, the player id at byte 2, the page at 6 and
    // k at 10. ProcessDbRet reads these positions, so the two must change together.
    u8 ctx[11] = {5, 2};
    Put32(ctx + 2, p->GetID());
    Put32(ctx + 6, static_cast<u32>(page));
    ctx[10] = static_cast<u8>(k);
    const SCWPlayerShrData* sh = p->GetShrData();
    // The database index is taken from the data the center shares about this player; without that
    // data, -1 is passed.
    const i32 db = sh ? sh->GetCenterShrIData(SPSC_DB_INDEX) : -1;
    SDBSearchSociety(t1 ? t1 : "", t2 ? t2 : "", a, b, static_cast<char>(k), 6, page, c, d, ctx, sizeof ctx, db);
}
