/*
 * Keeps a player's ranking scores in arrays indexed by score type and turns database and center
 * answers into client messages. A change made through SetScore raises a save flag and a sync flag,
 * which Active works off at its own pace; SaveScore(1) empties the save flags at once. A list
 * request is answered from the world's cache if the list is there and goes to the center
 * otherwise, whose reply returns through ProcessResult. The own position travels separately, and
 * m_ownRank remembers for which score types it was sent. Init must run first, since the player is
 * found through m_owner.
 */
#include "world/society/wplayer_rankagent.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/cplayer_shrdata.h"
#include "records/rank_cfgs.h"
#include "records/ranking_recs.h"
#include "world/item/item.h"
#include "world/item/itemmgr.h"
#include "world/item/itemtemplate.h"
#include "world/map/inst_rwd_cfg.h"
#include "world/map/map_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_exp.h"
#include "world/player/player_clientcall.h"
#include "world/society/playerleague.h"
#include "world/society/society_msg.h"
#include "world/society/world_ranking_mgr.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_center_call.h"

namespace {

// Society messages of the rankings.
constexpr int kMsgFailed = 1, kMsgTooFast = 2, kMsgNotOpen = 5;
// Gaps are compared as unsigned differences, so a wrap of the 32-bit clock does no harm: from
// 4294967000 to 704 counts as 1000 ms, which is still too soon because the tests want more than
// the gap.
constexpr u32 kReqGapMs = 1000, kSyncGapMs = 1000, kSaveGapMs = 60000;
constexpr u32 kBattleScore = 5, kPremiumScore = 11, kContribution = 43;
// Score types loaded at login; the other types start from the zeros that Init writes.
constexpr u32 kLoginPoints[] = {5, 39, 40, 41, 42, 43};
constexpr u32 kRankFuncUse = 11;
constexpr u8 kClientFamily = 0x82;
// Thirteen header bytes, then one rank record from byte 13 on; both own-rank senders fill this
// shape.
constexpr u32 kOwnRankBytes = 69;

u32 DefaultMs() { return SGetMilliSecondes(); }
// One clock serves all agents, so SetMsClock changes the time for every player at once.
SWPlayerRankAgent::SMsClockFn g_ms = DefaultMs;

void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
// Copying bytes allows offsets that are not aligned, such as 14 in the query context.
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The league name that goes with a saved point; empty without a league.
const char* LeagueName(SPlayer& p) {
    const char* name = p.GetLeague().GetLeagueName();
    return name ? name : "";
}

}  // namespace

void SWPlayerRankAgent::SetMsClock(SMsClockFn clock) { g_ms = clock ? clock : DefaultMs; }

// The agent keeps a pool index instead of a pointer, so the player is looked up on each use and a
// slot whose player is not valid counts as no owner.
SPlayer* SWPlayerRankAgent::Owner() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

void SWPlayerRankAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    // The clocks start at the present: the first periodic save comes more than a minute after
    // Init, and a full list asked for within the first second is refused as too fast.
    m_lastReq = m_lastSave = m_lastSync = g_ms();
    m_cursor = 0;
    m_ownRank.clear();
    std::memset(m_scores, 0, sizeof m_scores);
    std::memset(m_ext, 0, sizeof m_ext);
    std::memset(m_save, 0, sizeof m_save);
    std::memset(m_sync, 0, sizeof m_sync);
}

void SWPlayerRankAgent::SetScore(u32 type, int value, int, int) {
    // An equal value returns before the flags are raised, so repeating a score causes neither a
    // save nor a message.
    if (!Valid(type) || m_scores[type] == value) return;
    m_scores[type] = value;
    // Must follow the store, because the hook reads the new value out of m_scores.
    OnScoreChg(type);
    m_save[type] = 1;
    m_sync[type] = 1;
}

void SWPlayerRankAgent::ModScore(u32 type, int delta, int reason, int extra) {
    if (!Valid(type)) return;
    if (reason == 2) SLogicLogHelper::LogPlayerReputaion(m_owner, delta, 2, static_cast<unsigned>(extra));
    // Added as u32 since signed overflow is undefined: 2147483647 plus 1 becomes -2147483648.
    SetScore(type, static_cast<i32>(static_cast<u32>(m_scores[type]) + static_cast<u32>(delta)));
}

void SWPlayerRankAgent::SetExtScore(u32 type, int value) {
    if (!Valid(type) || m_ext[type] == value) return;
    m_ext[type] = value;
    // No sync flag here, as the sync message carries the plain score alone.
    m_save[type] = 1;
}

void SWPlayerRankAgent::OnScoreChg(u32 type) {
    if (type != kBattleScore) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (SCWPlayerShrData* shr = p ? p->GetShrData() : nullptr) shr->ChgWorldShrIData(SPSW_RANK_SCORE, m_scores[type]);
}

// ---- login, saving, sync ----

void SWPlayerRankAgent::Online() {
    SPlayer* p = Owner();
    if (!p) return;
    if (SWorldRankingMgr* mgr = SGetWorldRankingMgr()) mgr->ChkPlayerIsFirst(p->GetName());
    for (u32 type : kLoginPoints) {
        SProcContext ctx(static_cast<u8>(kRankDbCategory));
        ctx.Put(static_cast<u8>(SRDK_POINT));
        ctx.Put(p->GetPlayerId());
        SDBGetPoint(static_cast<i32>(type), p->GetUUIDStr(), ctx.Data(), ctx.Size(), p->GetDBIndex());
    }
}

void SWPlayerRankAgent::OnDBLoadPoint(IProcResult* r) {
    // A failed load or an empty result leaves the scores and flags as they are.
    if (!r || r->GetRetCode() == 0 || r->GetRowCount() == 0) return;
    u32 type = 0;
    i32 score = 0, ext = 0;
    r->GetData(0, 0, type);
    r->GetData(0, 1, score);
    r->GetData(0, 2, ext);
    if (!Valid(type)) return;
    // Loaded values take the normal path, so one that differs from the current score is also
    // flagged for saving and for the client.
    SetScore(type, score);
    SetExtScore(type, ext);
    if (type != kContribution) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (SCWPlayerShrData* shr = p ? p->GetShrData() : nullptr) {
        // Type 43 is published here from the loaded row, since OnScoreChg passes on type 5 alone.
        shr->ChgWorldShrIData(SPSW_ALL_CONTRIBUTE, score);
        shr->SetChangeBits(4);
    }
}

void SWPlayerRankAgent::SaveOne(SPlayer& p, u32 type) {
    // Ten digits and the terminating zero fit. The buffer stands outside the if because text
    // points into it until SDBSetPoint is called.
    char extra[16];
    const char* text = nullptr;
    if (type == kPremiumScore) {
        const SCWPlayerShrData* shr = p.GetShrData();
        std::snprintf(extra, sizeof extra, "%u",
                      static_cast<u32>(shr ? shr->GetCenterShrIData(static_cast<SPlayerShrCenterWIData>(2)) : 0));
        text = extra;
    }
    SDBSetPoint(static_cast<i32>(type), p.GetUUIDStr(), p.GetName(), LeagueName(p), text, m_scores[type], m_ext[type],
                static_cast<char>(p.GetProf()), p.GetLevel(), nullptr, 0, p.GetDBIndex());
}

void SWPlayerRankAgent::SaveScore(u32 final) {
    SPlayer* p = Owner();
    if (!p) return;
    // The cursor runs over 48 slots, 0 to 47, and slot 0 is skipped as no valid type. It moves on
    // before the save, so the next call resumes behind the saved type: with flags on 3 and 7 and
    // the cursor at 5, one call saves 7 and the next wraps round to save 3. A final call visits
    // each slot once and leaves the cursor where it began.
    for (u32 step = 0; step < kScoreKinds + 1; ++step) {
        const u32 type = static_cast<u32>(m_cursor);
        m_cursor = (m_cursor + 1) % static_cast<i32>(kScoreKinds + 1);
        if (!Valid(type) || !m_save[type]) continue;
        m_save[type] = 0;
        SaveOne(*p, type);
        if (!final) return;
    }
}

void SWPlayerRankAgent::Active() {
    const u32 now = g_ms();
    if (now - m_lastSave > kSaveGapMs) {
        SaveScore(0);
        // Restarted even if nothing was flagged, so a score changed right after this waits for the
        // next minute.
        m_lastSave = now;
    }
    if (now - m_lastSync > kSyncGapMs) {
        SyncScores();
        m_lastSync = now;
    }
}

void SWPlayerRankAgent::SyncScores() {
    SPlayer* p = Owner();
    const SScoreSet* scores = SGetScoreSet();
    for (u32 type = 1; type <= kScoreKinds; ++type) {
        if (!m_sync[type]) continue;
        // Lowered before the checks: a change that cannot be sent or whose type is not synced is
        // dropped, and the type is looked at again after its next change.
        m_sync[type] = 0;
        if (!p || !scores || !scores->IsSync(type)) continue;
        u8 msg[7] = {kClientFamily, 2, static_cast<u8>(type)};
        Put32(msg + 3, static_cast<u32>(m_scores[type]));
        p->SendMsgToClient(msg, sizeof msg, 0);
    }
}

// ---- requests ----

void SWPlayerRankAgent::RspReqRkLs(u32 rankListId, u32 scoreType, u16 version, u32 useVersion, i32 label) {
    SPlayer* p = Owner();
    if (!p) return;
    const SRankListSet* lists = SGetRankListSet();
    if (!lists || !lists->IsRankListEnable(rankListId)) {
        SWorldSendSocietyMsg(m_owner, kMsgNotOpen, 0);
        return;
    }
    const bool needOwn = !m_ownRank.count(scoreType);
    SWorldRankingMgr* mgr = SGetWorldRankingMgr();
    // Without a cached list the center is asked, and needOwn tells it whether the own position is
    // still outstanding.
    if (!mgr || !mgr->HaveCacheRkLsData(scoreType)) {
        STaskCallCenter("InstRank:ReqRkLs", p->GetPlayerId(), rankListId, scoreType, static_cast<i32>(version),
                        useVersion, static_cast<u32>(needOwn ? 1 : 0), label);
        if (SWorldStatisticMgr* stat = SGetWorldStatistic()) stat->UseFunc(kRankFuncUse, p->GetLevel());
        return;
    }
    // The client's version matches the cache, so a short script call replaces the whole list.
    if (useVersion && mgr->ComparCacheVersion(scoreType, version)) {
        ResRkLs(scoreType, label);
        if (needOwn) SendOwnRankReq(*p, rankListId, scoreType);
        return;
    }
    const u32 now = g_ms();
    // Pacing covers the full list alone; the shorter answers above have returned by now without
    // touching m_lastReq.
    if (now - m_lastReq <= kReqGapMs) {
        SWorldSendSocietyMsg(m_owner, kMsgTooFast, 0);
        return;
    }
    m_lastReq = now;
    const SSCacheRkLsRecSet* set = mgr->GetCacheRecSet(scoreType);
    if (!set) {
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
        return;
    }
    // Header: family, sub 0, version at 2, data type at 4, list id at 5, count at 7, score type at
    // 8, label at 12. Records start at 16, and the send is cut to the number in use.
    u8 msg[16 + kRankRecSize * kRankListMax] = {kClientFamily, 0};
    Put16(msg + 2, set->version);
    msg[4] = set->dataType;
    Put16(msg + 5, set->rankListId);
    msg[7] = set->count;
    Put32(msg + 8, scoreType);
    Put32(msg + 12, static_cast<u32>(label));
    for (u32 i = 0; i < set->count; ++i) std::memcpy(msg + 16 + kRankRecSize * i, &set->recs[i], kRankRecSize);
    SSendMsgToPlayer(m_owner, msg, static_cast<int>(16 + kRankRecSize * set->count), 1);
    SendOwnRankReq(*p, rankListId, scoreType);
}

void SWPlayerRankAgent::SendOwnRankReq(SPlayer& p, u32 rankListId, u32 scoreType) {
    const SRankListSet* lists = SGetRankListSet();
    // The order and widths put here are what OnDBReqSelfRkLs reads back: category at 0, kind at 1,
    // player id at 2, list id at 6, data type at 10, score type at 14, 18 bytes together. Change
    // both sides together.
    SProcContext ctx(static_cast<u8>(kRankDbCategory));
    ctx.Put(static_cast<u8>(SRDK_SELF));
    ctx.Put(p.GetPlayerId());
    ctx.Put(rankListId);
    ctx.Put(static_cast<u32>(lists ? lists->GetRankListDataType(rankListId) : 0));
    ctx.Put(scoreType);
    SDBGetPointRankSelf(nullptr, p.GetName(), static_cast<i32>(scoreType), ctx.Data(), ctx.Size(), p.GetDBIndex());
}

void SWPlayerRankAgent::OnDBReqSelfRkLs(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (!ctx || len < 18) return;
    // Return code 0 is failure; m_ownRank stays unmarked, so a later request asks again.
    if (r->GetRetCode() == 0) {
        SWorldSendSocietyMsg(m_owner, kMsgFailed, 0);
        return;
    }
    const u32 scoreType = Get32(ctx + 14);
    u8 msg[kOwnRankBytes] = {kClientFamily, 4};
    msg[2] = static_cast<u8>(Get32(ctx + 10));
    Put16(msg + 3, static_cast<u16>(Get32(ctx + 6)));
    Put32(msg + 5, scoreType);
    // Without a row the record stays zeroed, yet the message is still sent and the score type
    // marked as answered.
    if (r->GetRowCount() > 0) {
        SRankingRecDescCom rec{};
        i32 pos = 0, prof = 0;
        short s = 0;
        unsigned long long value = 0;
        rec.rank = static_cast<u16>(r->GetData(0, 7, pos));
        r->GetData(0, 1, rec.name, sizeof rec.name);
        r->GetData(0, 2, rec.league, sizeof rec.league);
        rec.value = r->GetData(0, 4, value);
        rec.prof = static_cast<u16>(r->GetData(0, 5, prof));
        rec.extra = r->GetData(0, 6, s);
        rec.offset = r->GetData(0, 8, s);
        std::memcpy(msg + 13, &rec, kRankRecSize);
    }
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 1);
    m_ownRank[scoreType] = 1;
}

void SWPlayerRankAgent::ReqFirstKill(u32 mapTemplateId, i32 choice) {
    if (SPlayer* p = Owner()) STaskCallCenter("InstRank:ReqFirstK", p->GetPlayerId(), mapTemplateId, choice);
}

void SWPlayerRankAgent::ReqInstTime(u32 mapTemplateId, i32 choice) {
    if (SPlayer* p = Owner()) STaskCallCenter("InstRank:ReqInstT", p->GetPlayerId(), mapTemplateId, choice);
}

void SWPlayerRankAgent::ResRkLs(u32 scoreType, i32 label) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "NyRankEnab", scoreType, label);
}

// ---- the center's instance rankings ----

void SWPlayerRankAgent::ProcessResult(const u8* in, u32) {
    // The count is one byte at 10 and records begin at 19; both it and the length must have been
    // checked by the caller.
    const u32 n = in[10];
    u8 msg[16 + kRankRecSize * kRankListMax] = {kClientFamily, 0};
    std::memcpy(msg + 2, in + 6, 2);     // version
    msg[4] = 0;                          // data type
    std::memcpy(msg + 5, in + 8, 2);     // list id
    msg[7] = static_cast<u8>(n);
    std::memcpy(msg + 8, in + 11, 8);    // score type, label
    std::memcpy(msg + 16, in + 19, kRankRecSize * n);
    SSendMsgToPlayer(m_owner, msg, static_cast<int>(16 + kRankRecSize * n), 1);
}

void SWPlayerRankAgent::RelayInstList(const u8* in, u32, u8 sub) {
    const u32 n = Get32(in + 10);
    u8 msg[14 + kRankHolderEntry * kRankHolderMax] = {kClientFamily, sub};
    std::memcpy(msg + 2, in + 6, 4);
    // Copies the count, the four bytes after it and the entries in one piece, so client bytes 6
    // onward equal center bytes 10 onward.
    std::memcpy(msg + 6, in + 10, 8 + kRankHolderEntry * n);
    SSendMsgToPlayer(m_owner, msg, static_cast<int>(14 + kRankHolderEntry * n), 1);
}

void SWPlayerRankAgent::ProcessSelfResult(const u8* in, u32) {
    u8 msg[kOwnRankBytes] = {kClientFamily, 4};
    msg[2] = 0;
    std::memcpy(msg + 3, in + 6, 2);              // list id
    // Bytes 9 to 12 carry the position here, while the database answer leaves them zero.
    std::memcpy(msg + 5, in + 8, 8);              // score type, own position
    std::memcpy(msg + 13, in + 16, kRankRecSize);
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 1);
    m_ownRank[Get32(in + 8)] = 1;
}

// ---- rank gifts ----

namespace {
constexpr i32 kGiftPlaces = 12;
// A place's weight: the row's, at least 1 (a row the table lacks reads -1).
i32 Weight(const i32* weights, i32 rows, i32 place) {
    const i32 w = rows > 0 ? weights[place % rows] : -1;
    return w > 1 ? w : 1;
}
}  // namespace

u32 SWPlayerRankAgent::GiftTotalOf(const i32* weights, i32 rows) {
    u32 total = 0;
    // Places beyond the table's rows weigh 1 each in the total; the walk reuses the rows in turn.
    for (i32 i = 0; i < kGiftPlaces; ++i) total += i < rows ? static_cast<u32>(Weight(weights, rows, i)) : 1u;
    return total;
}

// Finds the first place whose running sum exceeds r. With weights 5, 0, 2 the sums run 5, 6, 8,
// 13, 14, 16, 21, so r = 5 gives row 1 and r = 16 gives row 0 at the seventh place. Needs rows
// above 0, because places are taken modulo rows.
i32 SWPlayerRankAgent::GiftRowOf(const i32* weights, i32 rows, u32 r) {
    u32 acc = 0;
    for (i32 i = 0; i < kGiftPlaces; ++i) {
        acc += static_cast<u32>(Weight(weights, rows, i));
        if (r < acc) return i % rows;
    }
    return (kGiftPlaces - 1) % rows;
}

void SWPlayerRankAgent::DoRkGift(i32 scoreRow, i32, u32 reason) {
    if (SIsInClientCall()) return;
    SPlayer* p = Owner();
    const SScoreSet* scores = SGetScoreSet();
    const i32 rwd = scores ? scores->GetRwd(scoreRow) : 0;
    const SInstRwdMgr* mgr = SGetInstRwdMgr();
    const SInstRwdCfg* table = p && rwd && mgr ? mgr->GetRwdCfg(rwd) : nullptr;
    // A missing player, reward id, manager or table all end up as 0 rows, and nothing is given.
    const i32 rows = table ? table->GetRowNum() : 0;
    if (rows <= 0) return;
    i32 weights[kGiftPlaces];
    for (i32 i = 0; i < kGiftPlaces && i < rows; ++i)
        weights[i] = static_cast<i32>(table->GetInt(i, SIRC_ATTR_ITEM_WEIGHT));
    // Keeps the modulo inside the filled part of weights: of 20 rows the first 12 can be drawn.
    const i32 used = rows < kGiftPlaces ? rows : kGiftPlaces;
    const i32 row = GiftRowOf(weights, used, SLogicRand(static_cast<i32>(GiftTotalOf(weights, rows))));
    const i32 money = static_cast<i32>(table->GetInt(row, SIRC_ATTR_BIND_MONEY));
    if (money != 0) p->DropBindEarn(money);
    const i32 exp = static_cast<i32>(table->GetInt(row, SIRC_ATTR_EXP));
    if (exp != 0) p->GetExpComp().AddExp(exp, SPEAR_TASK, reason, 1);
    const char* text = table->GetStr(row, SIRC_ATTR_ITEM);
    SItemTemplateId id;
    // Money and experience have been given by now; a row without a usable item simply ends here.
    if (!text || !*text || !SItemTemplateStr2Id(text, id) || !SGetItemTemplate(id).IsValid()) return;
    i32 color = static_cast<i32>(table->GetInt(row, SIRC_ATTR_ITEM_COLOR));
    // Colors 0 to 5 are kept as written; 6 and values outside the range are drawn at random.
    if (color == 6 || color < 0 || color > 6) color = SItemMgr::RandColor(id);
    p->DoGiftItem(id.genre, id.detailType, id.particular, id.level, 1, static_cast<i32>(reason), 1, 1, color, 2);
}
