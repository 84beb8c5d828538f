/*
 * Keeps one league's live state on the center and passes its changes on to the worlds, the leader
 * and the save step. Attribute changes go through SetUnaryAttr, which corrects the value, stores
 * it, marks it and runs what follows from it; the one-second step later sends the marked values.
 * Names, texts, powers and war limits are sent at once by their own Sync methods instead.
 * Messages, mail and stored commands leave through one replaceable port. Init must come before
 * use, since a pooled record still carries its former league's values, and Unit must release
 * instances and member links before the record is reused.
 */
#include "center/society/center_leagueobj.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_society.h"
#include "center/society/league_msg_writer.h"
#include "center/task/center_firstgiftmgr.h"
#include "core/center_communication.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "logging/logic_loger.h"
#include "platform/time.h"
#include "records/league_cfgs.h"
#include "script/script_quote.h"

namespace {

// 180000 ms is three minutes: how long a league stays registered after Init, or after RefUnRegTime
// last found nobody online.
constexpr u32 kWithdrawDelayMs = 180000;
constexpr u32 kTextGateMs = 300000;
// Stands for a moment that never comes, both for the withdrawal time, which is in milliseconds,
// and for the recycle time, which is in Unix seconds.
constexpr u32 kNever = 0xFFFFFFFFu;
// The starting powers by position, as bit masks: 4094 sets bits 1 to 11, 766 sets bits 1 to 7 and
// bit 9, 14 sets bits 1 to 3, and the last two positions start with none. The table is copied with
// the size of m_power, so the two must have the same shape.
constexpr u32 kDefaultPowers[5] = {4094, 766, 14, 0, 0};
// The save slot each unary attribute marks; -1 none.
constexpr i32 kUnarySlot[league_unary_count] = {lgsave_level,    -1, lgsave_gold,     lgsave_buildlv,    lgsave_buildlv,
                                                 lgsave_buildlv,  lgsave_buildlv,    lgsave_buildlv,  -1, -1,
                                                 lgsave_prosperity, lgsave_prosperity, lgsave_resource, lgsave_curbuild,
                                                 lgsave_curprogress, lgsave_data,   lgsave_data,       -1, -1};
// The unary attribute of each building.
constexpr i32 kBuildAttr[6] = {league_unary_level, league_unary_coffers, league_unary_shop,
                               league_unary_house, league_unary_store,   league_unary_college};
// playercfg.ini, section PlayerCommonVar: the statuses of the server-opening league events.
constexpr i32 kPcvSocialLvUpBuff = 257, kPcvSocialMembAddBuff = 258, kPcvSocialSkillLvUpBuff = 259;
// Skill tables of the center list: the runtime table's research need, the template's highest level.
constexpr i32 kRtNeedCol = 14, kTplMaxLvCol = 250;

// Score sums are made in 64 bits and end here, so they stop at the limit instead of wrapping:
// 3000000000 becomes 2147483647.
i32 Saturate(i64 v) {
    if (v > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
    if (v < std::numeric_limits<i32>::min()) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// Writes the common start of a league message: type 11, the sub-code that tells what follows, and
// the league id. The buffer sizes and the comparisons with 52 further down count on this head
// being 52 bytes, so a change here must reach them too.
void Head(SLeagueMsgWriter& w, u8 sub, const SLUUID& id) {
    w.U8(11);
    w.U8(sub);
    w.Raw(id.m_text, SLUUID::kSize);
}

const SLeagueCfg* Cfg() { return SGetLeagueCfg(); }
// Gives -1 without a config. The skill loop in Init drops that as out of range, and ChkCostMoney
// refuses it as a negative cost.
i32 CfgInt(i32 section, i32 key) {
    const SLeagueCfg* c = Cfg();
    return c ? c->Get(section, key) : -1;
}
// Gives an empty text without a config, which WarAwardMail takes as no award.
const char* CfgStr(i32 section, i32 key) {
    const SLeagueCfg* c = Cfg();
    return c ? c->GetStr(section, key) : "";
}

i32 PlayerCommonVar(i32 key) { return SLeaguePlayerCommonVar(key); }

// The whole field is zeroed first, so no tail of a longer old name stays behind a shorter new one,
// and a null source leaves it empty. At most size - 1 bytes are copied, which keeps the last byte
// as the terminator. src must not point into dst, because the zeroing would wipe it before the
// copy.
void CopyName(char* dst, const char* src, u32 size) {
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, SLeagueMsgWriter::Cut(src, size - 1));
}

// Lets a player through only while his offline time is 0, so the lookups below treat one who is
// still in the directory but logged out like one who is not there.
ICPlayer* Online(ICPlayer* p) { return p && p->GetOfflineTime() == 0 ? p : nullptr; }

}  // namespace

// Reads from section 0 of the player config; -1 when the config cannot be had.
i32 SLeaguePlayerCommonVar(i32 key) {
    auto* cfg = SGetCoreCfgChecked<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    return cfg ? static_cast<i32>(cfg->GetInt(0, key)) : -1;
}

namespace {

// The center's players and worlds.
class SDefaultLeaguePort final : public ICLeaguePort {
public:
    i32 SendToWorld(u32 worldId, const void* msg, u32 len) override {
        return SSendMsgToWorld(worldId, msg, static_cast<i32>(len)) > 0 ? 1 : 0;
    }
    // 0 means there is no world to send to, because the role is unknown or offline; SendLeader
    // tests for it before sending.
    u32 WorldOfRole(const SLUUID& roleId) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? Online(d->FindCPlayerByUUID(roleId)) : nullptr;
        return p ? p->GetWorldID() : 0;
    }
    u32 PlayerOfRole(const SLUUID& roleId) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? Online(d->FindCPlayerByUUID(roleId)) : nullptr;
        return p ? p->GetPlayerId() : 0;
    }
    u32 WorldOfPlayer(u32 playerId) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? Online(d->FindCPlayer(playerId)) : nullptr;
        return p ? p->GetWorldID() : 0;
    }
    // Unlike the lookups above, a player who is not online gives -1 here and not 0.
    i32 DbIndexOfPlayer(u32 playerId) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? Online(d->FindCPlayer(playerId)) : nullptr;
        return p ? p->GetAccount().dbIndex : -1;
    }
    u32 IsOnlineByName(const char* name) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        return d && name && Online(d->FindCPlayerByName(name)) ? 1 : 0;
    }
    void SocietyMsgToRole(const SLUUID& roleId, i32 type) override { SocietyMsgToRoleFlag(roleId, type, 0); }
    // An absent or offline player reaches SCPlayerSociety::Of as null, and a null answer from it
    // drops the message.
    void SysMsgToRole(const SLUUID& roleId, const char* text, i32 b1) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        SCPlayerSociety* s = SCPlayerSociety::Of(d ? Online(d->FindCPlayerByUUID(roleId)) : nullptr);
        if (s) s->GetChater().SysMsg(text, b1, 11, 0, 0);
    }
    void SocietyMsgToRoleFlag(const SLUUID& roleId, i32 type, i32 flag) override {
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? Online(d->FindCPlayerByUUID(roleId)) : nullptr;
        if (p) SCenterSendSocietyMsg(p, type, flag);
    }
    void LeagueMsg(const SLUUID& league, u32 stringId, const char* t1, const char* t2) override {
        LeagueMsgShown(league, stringId, 4, t1, t2);
    }
    void LeagueMsgShown(const SLUUID& league, u32 stringId, i32 showType, const char* t1, const char* t2) override {
        if (SCenterChatMgr* chat = SGetCenterChatMgr())
            chat->LeagueMsg(league, stringId, 2000, showType, t1, t2, "", "", "", "", "");
    }
    void LeagueMsgTexts(const SLUUID& league, u32 stringId, const char* const t[7]) override {
        if (SCenterChatMgr* chat = SGetCenterChatMgr())
            chat->LeagueMsg(league, stringId, 2000, 4, t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    }
    void SendMail(const char* to, const char* title, const char* text, const i32 item[4]) override {
        if (SCenterGMCmd* gm = SGetCenterGMCmd())
            gm->SendMailToPlayer(to, title, text, 0, 0, 0, item[0], item[1], item[2], item[3], 1, 1, -1, -1);
    }
    void SaveGMCmd(const char* name, const char* text) override {
        if (SCenterGMCmd* gm = SGetCenterGMCmd()) gm->Save(name, text);
    }
    u32 IsInSOTTime(u32 taskId) override { return SCenterFirstGiftMGr::IsInSOTTime(taskId); }
};

SDefaultLeaguePort g_defaultPort;
// One port serves all leagues. It starts at the default and SetPort turns null back into the
// default, so it is never null and Port can return a reference.
ICLeaguePort* g_port = &g_defaultPort;

}  // namespace

// The port is kept by pointer and not owned, so it must live until another call replaces it.
void SCLeagueObj::SetPort(ICLeaguePort* port) { g_port = port ? port : &g_defaultPort; }
ICLeaguePort& SCLeagueObj::Port() { return *g_port; }

// Init copies the same defaults again, because a pooled record is constructed once but may serve
// many leagues.
SCLeagueObj::SCLeagueObj() { std::memcpy(m_power, kDefaultPowers, sizeof m_power); }

// Resets the record first and asks for the league's data last, so nothing of an earlier league
// shows through and nothing that the load sets is wiped again. Fields are assigned directly and
// not through SetUnaryAttr, which would mark them for saving and raise the league events. The
// result is that of StartLoad. The one-second step does nothing for this record until m_loaded is
// set.
u32 SCLeagueObj::Init(const SLUUID& id, const char* name, u32 regIndex, i32 purpose, u32 playerId, const u8* extra,
                      u32 extraLen) {
    for (u32& d : m_saveDirty) d = 0;
    m_nameDirty = 0;
    m_loaded = 0;
    m_tick = 0;
    m_createTime = static_cast<u32>(SUnixTimeStamp());
    m_activityReset = 0;
    m_activityDueValid = 0;
    // This allows the load three minutes. Even after that, IsTimeToUnReg holds back a league whose
    // state is still 0.
    m_unregTime = SGetMilliSecondes() + kWithdrawDelayMs;
    m_unregAnnounced = 0;
    // Without a recycle date IsTimeToDelete answers no for the state 0 set below.
    m_recycleTime = kNever;
    m_id = id;
    m_leaderId = SLUUID();
    CopyName(m_name, name, kNameSize);
    std::memset(m_leaderName, 0, kNameSize);
    m_leaderProf = 0;
    m_regIndex = regIndex;
    for (i32 i = 0; i < league_unary_count; ++i) {
        m_unary[i] = 0;
        m_unaryChg[i] = 0;
    }
    // Building 0 is a real one, the league level, so -1 has to stand for nothing under
    // construction.
    m_unary[league_unary_curbuild] = -1;
    for (i32 i = 0; i < league_compound_count; ++i) {
        m_rate[i] = SCompoundVar();
        m_rateChg[i] = 0;
    }
    std::memcpy(m_power, kDefaultPowers, sizeof m_power);
    std::memset(m_posName, 0, sizeof m_posName);
    for (u32 p = 0; p < kPositions; ++p) CopyName(m_posName[p], CfgStr(SLCS_POSITION, static_cast<i32>(p)), kPosNameSize);
    m_warLimit[0] = 4;
    m_warLimit[1] = 0;
    m_warLimit[2] = 1;
    m_skills.clear();
    for (i32 k = 0; k < LSKILL_COUNT; ++k) {
        const i32 s = CfgInt(SLCS_SKILL, k);
        // Skills 1 to 4000 enter at level 0, the same range that ChkDiscussExp accepts. emplace
        // keeps the first entry, so a skill listed twice counts once.
        if (s >= 1 && s <= 4000) m_skills.emplace(static_cast<u32>(s), 0);
    }
    m_tasks.clear();
    m_curTask = -1;
    m_status.Init(this);
    m_tickets.Init();
    m_shr.Init();
    m_pray.Init();
    m_prayChg = 0;
    m_bullTime = m_declTime = 0;
    m_bullStamped = m_declStamped = 0;
    m_scores[0] = m_scores[1] = SScore();
    m_scoreCache = 0;
    m_bonusScore = 0;
    m_warSignMoney = 0;
    m_flags = 0;
    for (u32& a : m_warAward) a = 0;
    m_memCache.clear();
    m_quits.clear();
    m_course.clear();
    m_applyIn.clear();
    m_applyLand.clear();
    return StartLoad(purpose, playerId, extra, extraLen);
}

void SCLeagueObj::Unit() {
    // No member keeps a link to a record that goes back to the pool.
    DettachAllMember();
    // Map templates 1 to 512 are tried. This must run before m_tickets.Unit, because ResetInstance
    // reads the instance numbers from the tickets. A template above 512 would need a wider loop
    // for its instance to be destroyed.
    for (u32 t = 1; t <= 512; ++t) {
        if (m_tickets.GetInstanceID(t)) ResetInstance(t);
    }
    m_tickets.Unit();
    m_pray.Unit();
    m_shr.Unit();
    m_status.Unit();
    m_tasks.clear();
    m_curTask = -1;
    m_memCache.clear();
    m_quits.clear();
    m_course.clear();
    m_applyIn.clear();
    m_applyLand.clear();
    m_skills.clear();
}

// ---- attributes ----

u32 SCLeagueObj::ChkChgUnaryAttr(i32 index, i32& value) const {
    // Answers 0 to refuse a change and 1 to accept it, with value corrected in place: a prosperity
    // of 6200 is accepted as 5000. Nothing is stored here; SetUnaryAttr does that with the
    // corrected value.
    if (index < 0 || index >= league_unary_count) return 0;
    // Both use -1 for nothing chosen, so they must pass before the rule below that turns negative
    // values into 0.
    if (index == league_unary_curbuild || index == league_unary_discussskill) return 1;
    if (value < 0) {
        value = 0;
        return 1;
    }
    switch (index) {
        case league_unary_level:
            if (value == 0) value = 1;
            return 1;
        case league_unary_gold: {
            // The ceiling for gold follows from the level of the coffers. Without the building
            // table it is 0, and any gold value is cut to 0.
            const SLeagueBuildSet* b = SGetLeagueBuildSet();
            const i32 lmt = b ? b->GetGoldLmt(m_unary[league_unary_coffers]) : 0;
            if (value > lmt) value = lmt;
            return 1;
        }
        case league_unary_prosperity:
        case league_unary_popularity:
            if (value > 5000) value = 5000;
            return 1;
        case league_unary_curprogress: {
            // Progress counts only while one of the buildings 0 to 5 is under construction;
            // otherwise the change is refused.
            const i32 b = m_unary[league_unary_curbuild];
            return b >= 0 && b <= 5 ? 1 : 0;
        }
        default:
            return 1;
    }
}

void SCLeagueObj::SetUnaryAttr(i32 index, i32 value) {
    // The value is compared twice, before and after the correction. The second test means that
    // gold already at its ceiling does not count as changed when more is offered, so nothing is
    // sent or saved for it.
    if (index < 0 || index >= league_unary_count || m_unary[index] == value) return;
    i32 v = value;
    if (!ChkChgUnaryAttr(index, v) || v == m_unary[index]) return;
    // Stored before DoChgUnaryAttr runs, because the handlers there read the attributes back, for
    // example the building levels for the score. They may also call SetUnaryAttr again for the
    // same or another attribute.
    m_unary[index] = v;
    m_unaryChg[index] = 1;
    DoChgUnaryAttr(index, v);
    if (kUnarySlot[index] >= 0) MakeSaveDirtyFlag(kUnarySlot[index]);
    if (index == league_unary_level) SSOTLeagueLvUp();
    if (index == league_unary_memcnt) SSOTLeagueMemAdd();
}

void SCLeagueObj::DoChgUnaryAttr(i32 index, i32 value) {
    switch (index) {
        case league_unary_level:
        case league_unary_coffers:
        case league_unary_shop:
        case league_unary_house:
        case league_unary_store:
        case league_unary_college:
            // The cache must be renewed before GetScoreValue is asked, which would otherwise
            // answer with the sum of the old levels.
            m_scoreCache = CalScoreValue();
            SetScore(0, GetScoreValue(), 0);
            break;
        case league_unary_gold:
            SetScore(1, value, 0);
            break;
        case league_unary_online:
            // The withdrawal time depends on whether anybody is online, so it follows each change
            // of this count.
            RefUnRegTime();
            break;
        case league_unary_curprogress: {
            const i32 b = m_unary[league_unary_curbuild];
            const i32 lv = GetBuildLevel(b);
            const SLeagueBuildUpgradeSet* up = SGetLeagueBuildUpgradeSet();
            const i32 need = up ? up->GetLgBuildUpNeedProgress(b, lv) : -1;
            // A need below 1, such as the -1 of a missing table, never finishes a building. With a
            // need of 500, a progress of 480 waits, while 500 or more raises a building from level
            // 3 to 4. Any surplus is lost, because OnBuildFinished sets the progress back to 0.
            if (need >= 1 && value >= need) OnBuildFinished(b, lv + 1);
            break;
        }
        default:
            break;
    }
}

// DoChgUnaryAttr calls this while SetUnaryAttr is still handling the progress that completed the
// building. The nested reset to 0 ends there, since 0 cannot reach a need of at least 1.
void SCLeagueObj::OnBuildFinished(i32 build, i32 newLevel) {
    SetBuildLevel(build, newLevel);
    // Progress must be reset before the building is cleared. With curbuild at -1, ChkChgUnaryAttr
    // would refuse the 0 and the old progress would count towards the next building.
    SetUnaryAttr(league_unary_curprogress, 0);
    SetUnaryAttr(league_unary_curbuild, -1);
    const char* name = CfgStr(SLCS_BUILD, LBUILD_NAME0 + build);
    // Building 0, the league level itself, enters the course as kind 1 without a name; the others
    // enter as kind 2 with the building's name.
    if (build > 0) {
        PushCacheCourseData("", 2, name, newLevel);
    } else {
        PushCacheCourseData("", 1, nullptr, newLevel);
    }
    LeagueMsg(91, name, name);
    if (ILogicLoger* log = SGetLoger()) log->CommonLog(208, &m_id, nullptr, nullptr, build, newLevel, nullptr, 0, -1);
}

i32 SCLeagueObj::GetCompound(i32 attr, i32 member) const {
    if (attr < 0 || attr >= league_compound_count || member < 0 || member >= static_cast<i32>(compound_memnum)) return 0;
    return m_rate[attr].m[member];
}

void SCLeagueObj::SetCompoundAttr(i32 attr, i32 member, i32 value) {
    if (attr < 0 || attr >= league_compound_count || member < 0 || member >= static_cast<i32>(compound_memnum)) return;
    if (m_rate[attr].m[member] == value) return;
    m_rate[attr].Set(static_cast<u32>(member), value);
    // The current value may not stay negative. It is also the one member that SyncCompoundAttr
    // sends to the worlds.
    if (m_rate[attr].m[compound_current_idx] < 0) m_rate[attr].m[compound_current_idx] = 0;
    m_rateChg[attr] = 1;
    MakeSaveDirtyFlag(lgsave_rate);
}

i32 SCLeagueObj::GetBuildLevel(i32 build) const { return build >= 0 && build <= 5 ? m_unary[kBuildAttr[build]] : 0; }

void SCLeagueObj::SetBuildLevel(i32 build, i32 level) {
    if (build >= 0 && build <= 5) SetUnaryAttr(kBuildAttr[build], level);
}

i32 SCLeagueObj::GetMemCntLmt() const {
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    return b ? b->GetMemCntLmt(m_unary[league_unary_house]) : 0;
}

// Returns the requested bits that the position holds, and none unless the league's state is 1.
// With a mask of 14, asking for 6 gives 6, but asking for 18 gives 2, so a caller that needs all
// the bits must compare the answer with what it asked for.
u32 SCLeagueObj::HavePower(i32 position, u32 bits) const {
    if (m_unary[league_unary_state] != 1 || position < 0 || position > 4) return 0;
    return bits & m_power[position];
}

// Checks and pays in one step: after a 1 for a positive cost the gold is gone, so ask only when
// all other conditions are met, as AddPrayable does. A negative cost is refused because
// subtracting it would add gold.
u32 SCLeagueObj::ChkCostMoney(i32 cost) {
    if (cost < 0) return 0;
    if (cost == 0) return 1;
    if (cost > m_unary[league_unary_gold]) return 0;
    SetUnaryAttr(league_unary_gold, m_unary[league_unary_gold] - cost);
    return 1;
}

void SCLeagueObj::SetWarSignupMoney(i32 value) {
    if (value == m_warSignMoney) return;
    m_warSignMoney = value;
    MakeSaveDirtyFlag(lgsave_warsignmoney);
}

namespace {
// Null means the server's own millisecond clock.
u32 (*g_textGateClock)() = nullptr;

// A change is accepted when none was accepted before or more than 300000 ms passed since the last one.
u32 TextGate(u32& stamp, u32& stamped) {
    const u32 now = g_textGateClock ? g_textGateClock() : SGetMilliSecondes();
    // stamped is needed because 0 is a possible clock reading and cannot mean never. The unsigned
    // difference stays right when the counter wraps: a stamp of 4294967000 and a now of 704 are
    // 1000 ms apart.
    if (stamped && static_cast<u32>(now - stamp) <= kTextGateMs) return 0;
    stamp = now;
    stamped = 1;
    return 1;
}
}  // namespace

void SCLeagueObj::SetTextGateClock(u32 (*clockMs)()) { g_textGateClock = clockMs; }
// A 1 also starts the next five-minute wait, so ask only for a change that will then be made.
// Declaration and bulletin have their own stamps and do not hold each other up.
u32 SCLeagueObj::ChkModDeclOptime() { return TextGate(m_declTime, m_declStamped); }
u32 SCLeagueObj::ChkModBullOpTime() { return TextGate(m_bullTime, m_bullStamped); }

i32 SCLeagueObj::GetSkillLv(u32 skill) const {
    auto it = m_skills.find(skill);
    return it == m_skills.end() ? 0 : it->second;
}

// Only the number of online members is kept, not who they are, so every RegMemb needs exactly one
// UnregMemb. The first member online sets the withdrawal time to never, and the last one leaving
// starts the three minutes.
void SCLeagueObj::RegMemb(const ICPlayer* player) {
    if (player) SetUnaryAttr(league_unary_online, m_unary[league_unary_online] + 1);
}
void SCLeagueObj::UnregMemb(const ICPlayer* player) {
    if (player) SetUnaryAttr(league_unary_online, m_unary[league_unary_online] - 1);
}

// State 1 is never due and states 2 to 4 are due at once. Any other state, such as the 0 after
// Init, goes by the recycle time in Unix seconds, where both 0 and kNever mean no date.
u32 SCLeagueObj::IsTimeToDelete() const {
    const i32 state = m_unary[league_unary_state];
    if (state == 1) return 0;
    if (state >= 2 && state <= 4) return 1;
    return m_recycleTime != 0 && m_recycleTime != kNever && static_cast<u32>(SUnixTimeStamp()) >= m_recycleTime ? 1 : 0;
}

// Once the withdrawal is announced the time is frozen, so the league cannot go back to being kept
// after the worlds were told it is leaving.
void SCLeagueObj::SetUnRegTime(u32 ms) {
    if (!m_unregAnnounced) m_unregTime = ms;
}

u32 SCLeagueObj::IsTimeToUnReg() const {
    if (m_unary[league_unary_state] == 0 || m_unregTime == kNever) return 0;
    // The signed difference also works across the wrap of the millisecond counter, as long as the
    // two times lie less than about 24 days apart.
    return static_cast<i32>(SGetMilliSecondes() - m_unregTime) >= 0 ? 1 : 0;
}

// With somebody online the league is kept without limit; with nobody online it has three minutes
// from now. A member who comes back in time raises the count and so cancels the withdrawal. A
// league that is announced or due for deletion keeps the time it has.
void SCLeagueObj::RefUnRegTime() {
    if (m_unregAnnounced || IsTimeToDelete()) return;
    m_unregTime = m_unary[league_unary_online] >= 1 ? kNever : SGetMilliSecondes() + kWithdrawDelayMs;
}

// ---- scores ----

void SCLeagueObj::SetScore(i32 index, i32 value, u32 force) {
    // Index 0 is the building score with the bonus, index 1 the gold.
    if (index != 0 && index != 1) return;
    SScore& s = m_scores[index];
    // An unchanged value keeps its old time and does not become dirty, unless force is set.
    if (!force && s.value == value) return;
    s.value = value;
    s.time = static_cast<u32>(SUnixTimeStamp());
    s.dirty = 1;
}

i32 SCLeagueObj::CalScoreValue() const {
    i64 sum = 0;
    // Each building's level counts with its weight from the config: a weight of 10 at level 3 and
    // one of 5 at level 2 add up to 40. The weight is widened before the product, so the product
    // cannot overflow.
    for (i32 b = 0; b <= 5; ++b) sum += static_cast<i64>(CfgInt(SLCS_SCORE, b)) * GetBuildLevel(b);
    return Saturate(sum);
}

i32 SCLeagueObj::GetScoreValue() {
    // A cached 0 means not computed yet. A league whose sum really is 0 is simply computed again
    // each time.
    if (m_scoreCache == 0) m_scoreCache = CalScoreValue();
    return Saturate(static_cast<i64>(m_scoreCache) + m_bonusScore);
}

void SCLeagueObj::ModScoreValue(i32 delta) {
    if (delta == 0) return;
    // Bonus points are kept apart from the building sum, so they survive when a level change
    // computes that sum anew.
    m_bonusScore = Saturate(static_cast<i64>(m_bonusScore) + delta);
    MakeSaveDirtyFlag(lgsave_data);
    SetScore(0, GetScoreValue(), 0);
}

// ---- league-war awards ----

void SCLeagueObj::WarAwardScore(i32 level, i32 rank) {
    if (level < 0 || level > 7 || rank < 0 || rank > 7) return;
    // The level's award times the rank's factor, plus a fixed part for the rank. Each rank takes
    // two neighbouring config entries, so rank 2 reads entries 4 and 5. An award of 100 with a
    // factor of 3 and a fixed part of 50 gives 350.
    const i64 bonus = static_cast<i64>(CfgInt(SLCS_WARLEVELCFG, LWLV_AWARDSCORE0 + level)) *
                          CfgInt(SLCS_WARSCORECFG, rank * 2) +
                      CfgInt(SLCS_WARSCORECFG, rank * 2 + 1);
    ModScoreValue(Saturate(bonus));
}

void SCLeagueObj::WarAwardMail(const char* item, const char* to, u32 titleRow, u32 textRow) {
    if (!item || !item[0]) return;
    // Zeroed first because sscanf leaves alone what it cannot fill: the text "7,1" gives 7, 1, 0,
    // 0.
    i32 n[4] = {0, 0, 0, 0};
    std::sscanf(item, "%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3]);
    const char* title = SIdToString(titleRow);
    const char* text = SIdToString(textRow);
    if (to) {
        Port().SendMail(to, title, text, n);
        return;
    }
    // A null recipient stands for the whole league: one mail for each name in the member cache,
    // online or not.
    for (const auto& m : m_memCache) Port().SendMail(m.first.c_str(), title, text, n);
}

void SCLeagueObj::WarAwardItem(i32 rank) {
    if (rank < 0 || rank > 7) return;
    WarAwardMail(CfgStr(SLCS_WARAWARDITEM, LWAI_RANK0 + rank), nullptr, 2798, 2799);
}

void SCLeagueObj::WarAwardLeader(i32 level) {
    // The leader items are declared for levels 0..6 only.
    if (level < 0 || level >= LWAI_LEADER_COUNT) return;
    WarAwardMail(CfgStr(SLCS_WARAWARDITEM, LWAI_LEADER0 + level), m_leaderName, 3021, 3022);
}

// ---- prayer ----

u32 SCLeagueObj::AddPrayable(u32 group, u32 skill) {
    // A skill that is already open succeeds without being charged again.
    if (m_pray.CanPray(skill)) return 1;
    // A group may hold as many open skills as the league has levels: at level 3 a fourth one is
    // refused. The payment comes after this test because ChkCostMoney takes the gold at once.
    if (static_cast<i64>(m_pray.GetGroupCnt(group)) >= m_unary[league_unary_level]) return 0;
    if (!ChkCostMoney(CfgInt(SLCS_COMMONVAR, LCV_league_praysettings_cost))) return 0;
    m_pray.AddPrayable(group, skill);
    m_prayChg = 1;
    return 1;
}

void SCLeagueObj::RmvPrayable(u32 group, u32 skill) {
    if (!m_pray.CanPray(skill)) return;
    m_pray.RmvPrayable(group, skill);
    m_prayChg = 1;
}

void SCLeagueObj::SyncPray() {
    if (!m_prayChg) return;
    u8 buf[kDataBlobMax];
    const u32 n = m_pray.SaveToBuff(buf, sizeof buf);
    // The whole set is sent, so several changes within one step cost a single message. The last
    // argument also marks the data slot for saving.
    if (n) SyncPrayData(buf, n, 1);
    m_prayChg = 0;
}

// ---- research ----

void SCLeagueObj::ChkDiscussExp() {
    // Raises the skill under research by at most one level per call. With 130 points and a need of
    // 100 it goes up one level and 30 points stay for the next. An unknown skill, or one without a
    // positive need, ends the research by setting the choice to -1.
    const i32 s = m_unary[league_unary_discussskill];
    if (s < 1 || s > 4000) return;
    auto it = m_skills.find(static_cast<u32>(s));
    if (it == m_skills.end()) {
        SetUnaryAttr(league_unary_discussskill, -1);
        return;
    }
    const auto* rt = SGetCoreCfgChecked<STabConfigHelper>(SCFG_NO_POS, SCCP_SkillRtCfg);
    // The row is the level held now and not the skill, so all skills share one list of costs: any
    // skill at level 4 reads row 4.
    const i32 need = rt ? static_cast<i32>(rt->GetInt(it->second, kRtNeedCol)) : -1;
    if (need <= 0) {
        SetUnaryAttr(league_unary_discussskill, -1);
        return;
    }
    if (need > m_unary[league_unary_research]) return;
    SetUnaryAttr(league_unary_research, m_unary[league_unary_research] - need);
    const i32 level = ++it->second;
    SSOTLeagueSkillLvUp();
    SyncLeagusSkill(static_cast<u32>(s), level, 1);
    const auto* tpl = SGetCoreCfgChecked<STabConfigHelper>(SCFG_NO_POS, SCCP_SkillTemplate);
    // Template rows count from 0 and skills from 1, so skill 1 is in row 0.
    const i32 max = tpl ? static_cast<i32>(tpl->GetInt(s - 1, kTplMaxLvCol)) : -1;
    // Below a known highest level the research goes on with the points left. At the highest level,
    // or when none is known, it ends and the remaining points are dropped.
    if (max >= 1 && max > level) return;
    SetUnaryAttr(league_unary_discussskill, -1);
    SetUnaryAttr(league_unary_research, 0);
}

// ---- task queue ----

i32 SCLeagueObj::FindTask(u32 leagueTaskId) const {
    // The answer is a place in the queue, or -1. Swaps move tasks to other places, so do not keep
    // the number across one.
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].id == leagueTaskId) return static_cast<i32>(i);
    return -1;
}

void SCLeagueObj::LoadTaskCfg() {
    // The queue starts anew in the order of the table, with default state and progress for each
    // task. The leader is told only once the queue is complete.
    m_tasks.clear();
    m_curTask = -1;
    if (const SLeagueTaskSet* t = SGetLeagueTaskSet()) {
        for (const SLeagueTaskRow& r : t->GetEnabledTasks()) {
            SLgTaskInfo info;
            info.id = r.leagueTaskId;
            info.taskId = r.taskId;
            m_tasks.push_back(info);
        }
    }
    SyncTaskBaseToLeader();
}

u32 SCLeagueObj::ProcTaskToWaitExec(size_t index) {
    SLgTaskInfo& e = m_tasks[index];
    // State 3 waits for its turn and state 2 is running. Both have already been paid for, so
    // publishing them again is refused before any gold is taken.
    if (e.state == 2 || e.state == 3) return 0;
    const SLeagueTaskSet* t = SGetLeagueTaskSet();
    const i32 cost = t ? t->CalcTaskCostMoney(static_cast<i32>(e.id), static_cast<i32>(e.cost)) : 0;
    if (cost > m_unary[league_unary_gold]) {
        Port().SocietyMsgToRole(m_leaderId, 15);
        return 0;
    }
    if (cost > 0) SetUnaryAttr(league_unary_gold, m_unary[league_unary_gold] - cost);
    // State and message come before the swap below, because e refers to a slot in the queue and
    // may name another task afterwards.
    e.state = 3;
    SyncTaskStateToLeader(e);
    // Move it forward past the tasks already executing or waiting.
    size_t walk = m_curTask >= 0 ? static_cast<size_t>(m_curTask) : 0;
    while (walk < m_tasks.size() && walk != index && (m_tasks[walk].state == 2 || m_tasks[walk].state == 3)) ++walk;
    // With A running and B and C idle, publishing C stops the walk at B and swaps the two, so
    // waiting tasks line up behind the running one in the order they were published. Neither of
    // the swapped tasks was running, so m_curTask stays right.
    if (walk < m_tasks.size() && walk != index) {
        std::swap(m_tasks[walk], m_tasks[index]);
        SyncTaskPosSwitchToLeader(m_tasks[walk], m_tasks[index]);
    }
    return 1;
}

void SCLeagueObj::RspPubTask(u32 leagueTaskId) {
    const i32 i = FindTask(leagueTaskId);
    if (i < 0) return;
    if (ProcTaskToWaitExec(static_cast<size_t>(i))) {
        MakeSaveDirtyFlag(lgsave_data);
        // Starts the new task at once when nothing is running; otherwise it stays waiting.
        ActiveExecTask();
    } else {
        Port().SocietyMsgToRole(m_leaderId, 1);
    }
}

void SCLeagueObj::ActiveExecTask() {
    // Does nothing while a task is marked as current. Otherwise the first waiting task in queue
    // order begins, which is why the order of the queue matters.
    if (m_curTask >= 0) return;
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].state == 3) {
            ProcTaskToExec(i);
            return;
        }
    }
}

void SCLeagueObj::ProcTaskToExec(size_t index) {
    SLgTaskInfo& e = m_tasks[index];
    e.state = 2;
    SyncTaskStateToLeader(e);
    m_curTask = static_cast<i32>(index);
    // An entry has two numbers: taskId is the task the worlds hand to the members, while id is the
    // league's own number, used by FindTask and in the short messages to the leader.
    AddTaskToAll(e.taskId);
    MakeSaveDirtyFlag(lgsave_data);
}

void SCLeagueObj::RspChgTaskPos(u32 taskA, u32 taskB) {
    const i32 a = FindTask(taskA), b = FindTask(taskB);
    // Only two waiting tasks may change places. This keeps the running task where m_curTask
    // points.
    if (a < 0 || b < 0 || m_tasks[a].state != 3 || m_tasks[b].state != 3) return;
    std::swap(m_tasks[a], m_tasks[b]);
    SyncTaskPosSwitchToLeader(m_tasks[a], m_tasks[b]);
    MakeSaveDirtyFlag(lgsave_data);
}

void SCLeagueObj::OnPlyCompleteTask(u32 playerId, u32 leagueTaskId) {
    const i32 i = FindTask(leagueTaskId);
    if (i < 0) return;
    SLgTaskInfo& e = m_tasks[i];
    ++e.progress;
    SyncTaskProcToLeader(e);
    MakeSaveDirtyFlag(lgsave_data);
    const SLeagueTaskSet* t = SGetLeagueTaskSet();
    const i32 lmt = t ? t->CalcTaskFinCntLmt(static_cast<i32>(e.id), static_cast<i32>(e.cost)) : 0;
    // With a limit of 3, the first two completions give the task back to the player who finished
    // it, and the third ends it for the whole league. Without the task table the limit is 0 and
    // the first completion ends it.
    if (static_cast<i64>(e.progress) < lmt) {
        AddTaskToPly(playerId, e.taskId);
        return;
    }
    e.state = 0;
    SyncTaskStateToLeader(e);
    DelTaskToAll(e.taskId);
    if (static_cast<size_t>(i) + 1 < m_tasks.size()) {
        ProcTaskToExec(static_cast<size_t>(i) + 1);
    } else {
        m_curTask = -1;
        ActiveExecTask();
    }
}

// ---- the league map ----

u32 SCLeagueObj::TransPlayerToMap(u32 playerId) {
    const u32 world = Port().WorldOfPlayer(playerId);
    if (!world) return 0;
    // The instance is made on the first visit and its number kept in the tickets, so members who
    // come later join the same map. No ticket is written when it cannot be created, and the next
    // request tries again.
    u32 inst = m_tickets.GetInstanceID(kLeagueMap);
    if (!inst) {
        SCenterMapMgr* maps = SGetCenterMapMgr();
        inst = maps ? maps->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, &m_id, nullptr, 0) : 0;
        if (!inst) return 0;
        m_tickets.SetInstanceID(kLeagueMap, inst);
    }
    u8 buf[256];
    const u32 len = SBuildWorldCall(buf, sizeof buf, "LeagueMgr:RecvToLgMap", playerId, inst);
    return len ? static_cast<u32>(Port().SendToWorld(world, buf, len)) : 0;
}

void SCLeagueObj::ResetInstance(u32 mapTemplate) {
    const u32 inst = m_tickets.GetInstanceID(mapTemplate);
    if (!inst) return;
    if (SCenterMapMgr* maps = SGetCenterMapMgr()) maps->DestroyInstance(mapTemplate, inst);
    m_tickets.SetInstanceID(mapTemplate, 0);
}

// For an instance that is already gone: it only forgets the number, without asking the map manager
// to destroy anything. The next visit then creates a new one.
void SCLeagueObj::OnInstanceDestroy(u32 mapTemplate) { m_tickets.SetInstanceID(mapTemplate, 0); }

// ---- the one-second step ----

void SCLeagueObj::TimeTrigger1FPS() {
    // A record that is not loaded, is in a state above 1 or sits on a server with limited data
    // writes is left alone, and its tick does not advance either.
    if (SIsCurSvrDataLimit() || !m_loaded || m_unary[league_unary_state] > 1) return;
    ++m_tick;
    // Sending comes first, so an attribute changed further down in this step goes out with the
    // next one. Likewise, save marks set after SaveStrategy wait at least until its next call.
    SyncUnaryAttr();
    SyncCompoundAttr();
    SyncPray();
    SaveStrategy();
    ChkShrDataFlag();
    // The rarer jobs count steps and not clock time. At one step per second they come every 100
    // seconds, every hour and every minute.
    if (m_tick % 100 == 0) DoChkStatisticAndPrayCnt(SUnixTimeStamp());
    ActiveLmtCntReset();
    if (m_tick % 3600 == 0) DoMaintain();
    if (m_tick % 60 == 0) SaveScore();
}

void SCLeagueObj::ChkShrDataFlag() {
    if (!(m_shr.GetCWShrIData(SLCW_FLAGS) & 2)) return;
    MakeSaveDirtyFlag(lgsave_data);
    // Clears the whole flag word and not just the tested bit. The shared activity count is then
    // copied into the attribute, through which the worlds get to know it.
    m_shr.ChgCWShrIData(SLCW_FLAGS, 0);
    SetUnaryAttr(league_unary_activity, m_shr.GetCWShrIData(SLCW_ACTIVITIES));
}

void SCLeagueObj::ActiveLmtCntReset() {
    // The next reset moment changes only with the reset time, so the calendar is asked once per reset.
    if (!m_activityDueValid || m_activityDueFor != m_activityReset) {
        _ORV_DATETIME at{};
        // 604800 is seven days in seconds, added to the weekly point worked out from the last
        // reset.
        m_activityDue = SFixPointWeakTime(m_activityReset, 1, 0, at) + 604800;
        m_activityDueFor = m_activityReset;
        m_activityDueValid = 1;
    }
    const i64 now = SUnixTimeStamp();
    if (m_activityDue > now) return;
    m_shr.ChgCWShrIData(SLCW_ACTIVITIES, 2);
    // Moving the reset time also outdates the cached due moment, since m_activityDueFor no longer
    // matches, so the next call works out the following one.
    m_activityReset = static_cast<u32>(now);
    MakeSaveDirtyFlag(lgsave_data);
    SetUnaryAttr(league_unary_activity, 2);
}

// ---- server-opening events ----

void SCLeagueObj::DelayStatusToOffline(i32 statusKey) {
    if (!Port().IsInSOTTime(5)) return;
    const i32 status = PlayerCommonVar(statusKey);
    for (const auto& m : m_memCache) {
        // Online members are skipped here; each of the others gets a stored command that adds the
        // status.
        if (Port().IsOnlineByName(m.first.c_str())) continue;
        std::string text = "GM:AddStatusToPlayer(";
        // The name becomes part of a script text, so it has to be quoted to arrive as one string
        // argument.
        SScriptQuote(text, m.first.c_str());
        text += ", " + std::to_string(status) + ")";
        Port().SaveGMCmd(m.first.c_str(), text.c_str());
    }
}

void SCLeagueObj::SSOTLeagueLvUp() { DelayStatusToOffline(kPcvSocialLvUpBuff); }
void SCLeagueObj::SSOTLeagueMemAdd() { DelayStatusToOffline(kPcvSocialMembAddBuff); }
void SCLeagueObj::SSOTLeagueSkillLvUp() { DelayStatusToOffline(kPcvSocialSkillLvUpBuff); }

// Turns a society message number into the string id that league messages use; 0 without the string
// table.
u32 SCLeagueObj::SocietyString(i32 code) {
    const SStringRes* res = SGetStringRes();
    return res ? res->SocietyStringID(code) : 0;
}

void SCLeagueObj::LeagueMsg(i32 code, const char* t1, const char* t2) {
    Port().LeagueMsg(m_id, SocietyString(code), t1, t2);
}

// ---- messages to the worlds ----

u32 SCLeagueObj::SendAll(const void* msg, u32 len) {
    // A length of 0 stands for a message that was not built, so callers can hand in the result of
    // SBuildWorldCall unchecked.
    return len ? static_cast<u32>(Port().SendToWorld(SWORLD_ID_ALL, msg, len)) : 0;
}

u32 SCLeagueObj::SendLeader(const void* msg, u32 len) {
    // The world is looked up for each message, because the leader may have changed worlds or gone
    // offline since the last one.
    const u32 world = Port().WorldOfRole(m_leaderId);
    return world && len ? static_cast<u32>(Port().SendToWorld(world, msg, len)) : 0;
}

u32 SCLeagueObj::SyncAllInfo(const char* bulletin, const char* declaration, const char* const names[5], i32 a,
                             i32 b, i32 c) {
    // Sends the complete league: a part of fixed length, then the skills, the prayer data and the
    // two texts. It goes out whole or not at all.
    u8 buf[kSyncAllFixed + kSyncAllVarMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 2, m_id);
    w.Field(m_name, kNameSize);
    w.Raw(m_leaderId.m_text, SLUUID::kSize);
    w.Field(m_leaderName, kNameSize);
    w.U8(static_cast<u32>(m_leaderProf));
    w.U8(static_cast<u32>(m_unary[league_unary_level]));
    w.U8(static_cast<u32>(m_unary[league_unary_state]));
    w.U16(static_cast<u32>(m_unary[league_unary_memcnt]));
    // This loop and the one over curprogress to freeland rely on the order of the enum. The values
    // carry no index, so an attribute inserted between them would shift everything behind it.
    for (i32 k = league_unary_coffers; k <= league_unary_college; ++k) w.U8(static_cast<u32>(m_unary[k]));
    w.I32(m_unary[league_unary_gold]);
    w.I32(m_unary[league_unary_prosperity]);
    w.I32(m_unary[league_unary_popularity]);
    w.I32(m_unary[league_unary_resource]);
    w.U8(static_cast<u32>(m_unary[league_unary_curbuild]));
    for (i32 k = league_unary_curprogress; k <= league_unary_freeland; ++k) w.I32(m_unary[k]);
    w.U8(static_cast<u32>(m_shr.GetCWShrIData(SLCW_ACTIVITIES)));
    w.U8(static_cast<u32>(a));
    w.I32(b);
    w.U16(static_cast<u32>(c));
    for (u32 p = 0; p < kPositions; ++p) {
        // A missing array or a missing entry falls back on the name the record holds.
        w.Field(names && names[p] ? names[p] : m_posName[p], kPosNameSize);
        w.U32(m_power[p]);
    }
    w.U8(static_cast<u32>(m_skills.size()));
    // The length of the prayer data is not known yet, so four bytes are reserved here and filled
    // in after SaveToBuff.
    u8* prayLen = w.Tail();
    w.U32(0);
    // A field added or resized above must be counted in kSyncAllFixed as well; otherwise the
    // message stops here.
    if (w.Len() != kSyncAllFixed) return 0;
    for (const auto& s : m_skills) {
        w.U32(s.first);
        w.U16(static_cast<u32>(s.second));
    }
    const u32 p = w.Left() ? m_pray.SaveToBuff(w.Tail(), static_cast<int>(w.Left())) : 0;
    // No room left, or no bytes from SaveToBuff, gives up the whole message.
    if (!p) return 0;
    w.Skip(p);
    // Low byte first: a length of 300 is written as 44, 1, 0, 0.
    prayLen[0] = static_cast<u8>(p);
    prayLen[1] = static_cast<u8>(p >> 8);
    prayLen[2] = static_cast<u8>(p >> 16);
    prayLen[3] = static_cast<u8>(p >> 24);
    w.Text(bulletin, kMaxText);
    w.Text(declaration, kMaxText);
    return w.Ok() ? SendAll(buf, w.Len()) : 0;
}

u32 SCLeagueObj::SendTextSub(u8 sub, const char* text, u32 maxLen) {
    u8 buf[64 + kMaxText];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, sub, m_id);
    w.Text(text, maxLen);
    return w.Ok() ? SendAll(buf, w.Len()) : 0;
}

// The result tells only about the sending; saving, when asked for, happens whatever the send
// returned. SyncDeclaration and SyncLeagueName do the same.
u32 SCLeagueObj::SyncBulletin(const char* text, u32 save) {
    const u32 sent = SendTextSub(3, text, kMaxText);
    if (save) SaveBulletin(text);
    return sent;
}

u32 SCLeagueObj::SyncDeclaration(const char* text, u32 save) {
    const u32 sent = SendTextSub(4, text, kMaxText);
    if (save) SaveDeclaration(text);
    return sent;
}

u32 SCLeagueObj::SyncInfoBase() {
    u8 buf[137];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 5, m_id);
    w.Raw(m_leaderId.m_text, SLUUID::kSize);
    w.Field(m_name, kNameSize);
    w.Field(m_leaderName, kNameSize);
    w.U8(static_cast<u32>(m_leaderProf));
    return w.Ok() ? SendAll(buf, w.Len()) : 0;
}

// Each changed attribute takes five bytes, its index and its value, so three changes make a
// message of 67 bytes. Several changes of one attribute within a step go out as one, with the last
// value. A length of 52 is the bare head and is not sent.
u32 SCLeagueObj::SyncUnaryAttr() {
    u8 buf[52 + 5 * league_unary_count];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 6, m_id);
    for (i32 i = 0; i < league_unary_count; ++i) {
        if (!m_unaryChg[i]) continue;
        w.U8(static_cast<u32>(i));
        w.I32(m_unary[i]);
        m_unaryChg[i] = 0;
    }
    return w.Len() > 52 ? SendAll(buf, w.Len()) : 0;
}

u32 SCLeagueObj::SyncCompoundAttr() {
    u8 buf[52 + 5 * league_compound_count];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 7, m_id);
    for (i32 i = 0; i < league_compound_count; ++i) {
        if (!m_rateChg[i]) continue;
        w.U8(static_cast<u32>(i));
        // Only the current value goes out, even when it was another member of the rate that
        // changed.
        w.I32(m_rate[i].m[compound_current_idx]);
        m_rateChg[i] = 0;
    }
    return w.Len() > 52 ? SendAll(buf, w.Len()) : 0;
}

u32 SCLeagueObj::SyncLeagueName(const char* name, u32 save) {
    // The shortened copy in the record is what is sent and saved, so a name that is too long ends
    // up the same everywhere.
    CopyName(m_name, name, kNameSize);
    const u32 sent = SendTextSub(8, m_name, kNameSize - 1);
    if (save) SaveLgName(m_name);
    return sent;
}

u32 SCLeagueObj::SyncPositionName(const char* const names[5], u32 save) {
    // All five names are replaced: unlike in SyncAllInfo, a missing entry empties the name instead
    // of keeping the old one.
    for (u32 p = 0; p < kPositions; ++p) CopyName(m_posName[p], names ? names[p] : nullptr, kPosNameSize);
    u8 buf[97];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 9, m_id);
    for (u32 p = 0; p < kPositions; ++p) w.Field(m_posName[p], kPosNameSize);
    const u32 sent = w.Ok() ? SendAll(buf, w.Len()) : 0;
    if (save) {
        const char* held[5] = {m_posName[0], m_posName[1], m_posName[2], m_posName[3], m_posName[4]};
        SavePosName(held);
    }
    return sent;
}

u32 SCLeagueObj::SyncPositionPower(i32 position, u32 bits, u32 save) {
    if (position < 0 || position > 4) return 0;
    // The head of 52 bytes, one for the position and four for the mask. The other short messages
    // have equally tight buffers, so an added field needs a larger one.
    u8 buf[57];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 10, m_id);
    w.U8(static_cast<u32>(position));
    w.U32(bits);
    const u32 sent = SendAll(buf, w.Len());
    m_power[position] = bits;
    if (save) SavePosPower(position, bits);
    return sent;
}

u32 SCLeagueObj::SyncLeagusSkill(u32 skill, i32 level, u32 save) {
    // The level is only sent here, not entered in m_skills. A caller must change the skill first,
    // as ChkDiscussExp does, for SaveData to find the new level.
    u8 buf[60];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 11, m_id);
    w.U32(skill);
    w.I32(level);
    const u32 sent = SendAll(buf, w.Len());
    if (save) SaveData();
    return sent;
}

u32 SCLeagueObj::SyncPrayData(const u8* data, u32 length, u32 save) {
    // 56 is the head plus the four bytes of the length. A block that would not fit is neither sent
    // nor marked for saving.
    if (length + 56 > kMsgMax) return 0;
    u8 buf[kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 12, m_id);
    w.U32(length);
    w.Raw(data, length);
    const u32 sent = w.Ok() ? SendAll(buf, w.Len()) : 0;
    if (save) MakeSaveDirtyFlag(lgsave_data);
    return sent;
}

u32 SCLeagueObj::SendOflResult(u32 opId, i32 result, u8 kind) {
    u8 buf[61];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 15, m_id);
    w.U32(opId);
    w.U8(kind);
    w.I32(result);
    return SendAll(buf, w.Len());
}

u32 SCLeagueObj::BroadcastPower(u32 event, u32 bits, u32 skipPlayer, i32 value) {
    u8 buf[68];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 16, m_id);
    w.U32(event);
    w.U32(bits);
    w.U32(skipPlayer);
    w.I32(value);
    return SendAll(buf, w.Len());
}

// Messages to the leader carry his player id in place of the league id, so while he is offline
// nothing is built and the answer is 0.
u32 SCLeagueObj::SyncTaskBaseToLeader() {
    const u32 player = Port().PlayerOfRole(m_leaderId);
    if (!player) return 0;
    // The count is a single byte, hence at most 255 tasks. The start takes seven bytes and each
    // task another seven, so ten tasks make 77.
    const u32 n = m_tasks.size() > 255 ? 255 : static_cast<u32>(m_tasks.size());
    std::vector<u8> buf(7 + 7 * n);
    SLeagueMsgWriter w(buf.data(), static_cast<u32>(buf.size()));
    w.U8(11);
    w.U8(17);
    w.U32(player);
    w.U8(n);
    for (u32 i = 0; i < n; ++i) {
        w.U16(m_tasks[i].id);
        w.U8(m_tasks[i].state);
        w.U32(m_tasks[i].taskId);
    }
    return SendLeader(buf.data(), w.Len());
}

namespace {
// Builds the three short task messages to the leader. The second value takes one byte for a state
// and two for a task number or a progress, which gives 9 or 10 bytes, exactly the size of the
// callers' buffers.
u32 LeaderTaskMsg(u8* buf, u32 cap, u8 sub, u32 player, u32 a, u32 b, u32 bWidth) {
    SLeagueMsgWriter w(buf, cap);
    w.U8(11);
    w.U8(sub);
    w.U32(player);
    w.U16(a);
    if (bWidth == 1) {
        w.U8(b);
    } else {
        w.U16(b);
    }
    return w.Len();
}
}  // namespace

u32 SCLeagueObj::SyncTaskPosSwitchToLeader(const SLgTaskInfo& a, const SLgTaskInfo& b) {
    const u32 player = Port().PlayerOfRole(m_leaderId);
    u8 buf[10];
    return player ? SendLeader(buf, LeaderTaskMsg(buf, sizeof buf, 18, player, a.id, b.id, 2)) : 0;
}

u32 SCLeagueObj::SyncTaskProcToLeader(const SLgTaskInfo& t) {
    const u32 player = Port().PlayerOfRole(m_leaderId);
    u8 buf[10];
    return player ? SendLeader(buf, LeaderTaskMsg(buf, sizeof buf, 19, player, t.id, t.progress, 2)) : 0;
}

u32 SCLeagueObj::SyncTaskStateToLeader(const SLgTaskInfo& t) {
    const u32 player = Port().PlayerOfRole(m_leaderId);
    u8 buf[9];
    return player ? SendLeader(buf, LeaderTaskMsg(buf, sizeof buf, 20, player, t.id, t.state, 1)) : 0;
}

u32 SCLeagueObj::SyncWarLimit(i32 a, i32 b, i32 c, u32 save) {
    m_warLimit[0] = a;
    m_warLimit[1] = b;
    m_warLimit[2] = c;
    u8 buf[64];
    SLeagueMsgWriter w(buf, sizeof buf);
    Head(w, 21, m_id);
    w.I32(a);
    w.I32(b);
    w.I32(c);
    const u32 sent = SendAll(buf, w.Len());
    if (save) SaveWarLimit(a, b, c);
    return sent;
}

u32 SCLeagueObj::AddTaskToAll(u32 taskId) {
    u8 buf[256];
    return SendAll(buf, SBuildWorldCall(buf, sizeof buf, "LeagueMgr:AddTaskToAll", m_id.Text(), taskId));
}
u32 SCLeagueObj::DelTaskToAll(u32 taskId) {
    u8 buf[256];
    return SendAll(buf, SBuildWorldCall(buf, sizeof buf, "LeagueMgr:DelTaskToAll", m_id.Text(), taskId));
}

namespace {
// A player who is not online has world 0, which leaves the length at 0, so nothing is sent and the
// answer is 0.
u32 ToPlayerWorld(const char* call, u32 playerId, u32 taskId) {
    const u32 world = SCLeagueObj::Port().WorldOfPlayer(playerId);
    u8 buf[256];
    const u32 len = world ? SBuildWorldCall(buf, sizeof buf, call, playerId, taskId) : 0;
    return len ? static_cast<u32>(SCLeagueObj::Port().SendToWorld(world, buf, len)) : 0;
}
}  // namespace

u32 SCLeagueObj::AddTaskToPly(u32 playerId, u32 taskId) { return ToPlayerWorld("LeagueMgr:AddTaskToPly", playerId, taskId); }
u32 SCLeagueObj::DelTaskToPly(u32 playerId, u32 taskId) { return ToPlayerWorld("LeagueMgr:DelTaskToPly", playerId, taskId); }
