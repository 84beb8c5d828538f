/*
 * Keeps a player's talent sheets and turns the points spent on them into statuses on the avatar.
 * Player facts and actions come through a table of function pointers, and talents, groups and
 * settings are looked up when needed. Spending runs CanAddPoint, then PutPoints, which updates the
 * talent, group and left-over totals together and applies statuses if that sheet is current.
 * Switches end in DoSwitchStyle, which takes the old sheet's statuses back before it applies the
 * new one's. Loading rebuilds the sheets through the same add and put steps, so statuses appear as
 * a side effect, and then overwrites the computed left points with the stored ones.
 */
#include "world/combat/talent.h"

#include <cstring>

#include "core/c2w_messager.h"
#include "core/client_call.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

// One table serves every talent list in the process, so code here tests an entry for null before
// calling it.
STalentPlayerOps g_ops;
STalentSettings (*g_settings)() = nullptr;

// Without an installed reader every setting is -1, which leaves the level, money and main-talent
// thresholds with no effect and makes the cool-down zero seconds long.
STalentSettings Settings() { return g_settings ? g_settings() : STalentSettings(); }

template <class T>
void Put(u8* p, T v) {
    // Copying bytes avoids misaligned access: the blob and the client message hold 4-byte values
    // at offsets such as 2 or 1. The byte order is that of the machine.
    std::memcpy(p, &v, sizeof v);
}
template <class T>
T Get(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

i64 Now() { return static_cast<i64>(SUnixTimeStamp()); }

// The profession's two talent groups (0 where it has none).
void ProfGroups(i32 prof, u32 out[2]) {
    const SProfSkillMainSeriesRelationSet* ps = SGetProfSkillMainSeriesRelationSet();
    for (i32 k = 0; k < 2; ++k) out[k] = ps ? static_cast<u32>(ps->GetTalent(prof, 0, k)) : 0;
}

// Answers 0 for an unknown talent or one without a group. No sheet has a group 0, because
// DoAddTalentStyle skips it, so lookups with that answer fail cleanly.
u32 GroupOf(u32 talent) {
    STalentQueryer q(talent);
    const i32 g = q.IsValid() ? q.Int(talent_parent_group_id) : 0;
    return g > 0 ? static_cast<u32>(g) : 0;
}

// The add (k = 1) or remove (k = 2) status of point n (1..5) of a talent.
i32 PointStatus(const STalentQueryer& q, i32 n, i32 k) { return q.Int(talent_desc_detail_1 + 3 * (n - 1) + k); }

// Taking a point back also ends here: it adds the point's separate "remove" status rather than
// deleting the "add" one. A cell of 0 or below means the point has no status.
void AddStatusToSelf(SNpc* npc, i32 status) {
    if (npc && status > 0) npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(status));
}

}  // namespace

void SSetTalentPlayerOps(const STalentPlayerOps& ops) { g_ops = ops; }
void SSetTalentSettingsFn(STalentSettings (*fn)()) { g_settings = fn; }

// ---- life and queries ----

u32 STalentList::Init(i32 owner) {
    m_cur = -1;
    m_owner = owner;
    m_loaded = 0;
    return 1;
}

void STalentList::Unit() {
    m_styles.clear();
    m_cur = -1;
    m_owner = -1;
}

// After Unit the owner is -1, so this answers 0 and the callbacks, messages and avatar access that
// depend on it stop.
u32 STalentList::ValidPlayer() const { return m_owner >= 0 && g_ops.valid && g_ops.valid(m_owner) ? 1 : 0; }

SNpc* STalentList::Avatar() const {
    SNpc* n = ValidPlayer() && g_ops.avatar ? g_ops.avatar(m_owner) : nullptr;
    return n && n->IsValid() ? n : nullptr;
}

// The pointer goes into m_styles, so it must not be kept across the adding of a style, which can
// move the sheets. The index -1 used for "no current style" gives null.
const STalentList::STalentSheetSet* STalentList::GetStyle(i32 style) const {
    return style >= 0 && static_cast<size_t>(style) < m_styles.size() ? &m_styles[static_cast<size_t>(style)] : nullptr;
}

u32 STalentList::GetCurMainTalent() const {
    const STalentSheetSet* s = GetStyle(m_cur);
    return s ? s->mainTalent : 0;
}

const char* STalentList::GetCurTalentStyleName() const {
    const u32 main = GetCurMainTalent();
    return main ? SSkillMgr::GetTalentGroupName(main) : "";
}

i32 STalentList::GetTalentP(i32 style, u32 talent) const {
    const STalentSheetSet* s = GetStyle(style);
    if (!s) return 0;
    auto g = s->groups.find(GroupOf(talent));
    if (g == s->groups.end()) return 0;
    auto t = g->second.talents.find(talent);
    return t != g->second.talents.end() ? t->second.points : 0;
}

void STalentList::MarkDirty() const {
    if (ValidPlayer() && g_ops.markDirty) g_ops.markDirty(m_owner);
}

// Without an installed sender the flags are dropped, as the skill sender takes none.
u32 STalentList::Send(const u8* msg, u32 len, u32 flags) const {
    if (!ValidPlayer()) return 0;
    return g_ops.send ? g_ops.send(m_owner, msg, len, flags) : SSkillSendToPlayer(m_owner, msg, len);
}

void STalentList::SendCall(const char* name, const i32* vals, u32 n) const {
    SClientCall call(name);
    for (u32 i = 0; i < n; ++i) call.Val(vals[i]);
    if (call.Fits()) Send(call.Bytes(), call.Size(), 0);
}

// ---- statuses ----

void STalentList::ApplyPoints(u32 talent, i32 from, i32 count) const {
    SNpc* avatar = Avatar();
    STalentQueryer q(talent);
    if (!avatar || !q.IsValid() || count <= 0) return;
    const i64 last = static_cast<i64>(from) + count;
    // The 64-bit counter keeps from + count from overflowing when a large count is passed.
    for (i64 n = from + 1; n <= last && n <= 5; ++n)
        if (n >= 1) AddStatusToSelf(avatar, PointStatus(q, static_cast<i32>(n), 1));
}

// Mirror of ApplyPoints, going from the highest point down: points 3 with count 2 handles points 3
// and 2. A count above the points held stops at point 1.
void STalentList::TakeBackPoints(u32 talent, i32 points, i32 count) const {
    SNpc* avatar = Avatar();
    STalentQueryer q(talent);
    if (!avatar || !q.IsValid() || count <= 0) return;
    const i32 low = points - count > 0 ? points - count : 0;
    for (i32 n = points; n >= low + 1; --n)
        if (n <= 5) AddStatusToSelf(avatar, PointStatus(q, n, 2));
}

void STalentList::ApplyStyle(i32 style) const {
    const STalentSheetSet* s = GetStyle(style);
    if (!s) return;
    for (const auto& g : s->groups)
        for (const auto& t : g.second.talents) ApplyPoints(t.first, 0, t.second.points);
    // The suit follows the talents, so switching sheets also changes equipment; UnapplyStyle has
    // no matching step because the next sheet brings its own suit.
    if (ValidPlayer() && g_ops.switchSuit) g_ops.switchSuit(m_owner, s->suit);
}

void STalentList::UnapplyStyle(i32 style) const {
    const STalentSheetSet* s = GetStyle(style);
    if (!s) return;
    for (const auto& g : s->groups)
        for (const auto& t : g.second.talents) TakeBackPoints(t.first, t.second.points, t.second.points);
}

// ---- switching ----

void STalentList::DoSwitchStyle(i32 style) {
    // Leaving early for the current style matters: going on would take back and reapply its
    // statuses and request the suit again.
    if (style == m_cur || !GetStyle(style)) return;
    // Must run while m_cur still names the old sheet. On the very first switch m_cur is -1 and
    // nothing is taken back.
    UnapplyStyle(m_cur);
    m_cur = style;
    ApplyStyle(style);
    // Read after m_cur has changed, so the shared value, the avatar and the skill list's condition
    // check all see the new main talent.
    const u32 main = GetCurMainTalent();
    if (ValidPlayer() && g_ops.shareMainTalent) g_ops.shareMainTalent(m_owner, main);
    if (SNpc* avatar = Avatar()) {
        avatar->ChgMainTalentGroup(main);
        avatar->GetSkillList()->OnSkillCondChg();
    }
}

void STalentList::SwitchStyle(i32 style, u32 notify) {
    if (!GetStyle(style)) return;
    if (notify) SendCall("SwitchTalent", &style, 1);
    DoSwitchStyle(style);
}

u32 STalentList::CDApplies() const {
    if (!ValidPlayer() || !g_ops.mapIsCate) return 0;
    for (i32 c : {3, 4, 8})
        if (g_ops.mapIsCate(m_owner, c)) return 1;
    return 0;
}

// The task value holds the end time, not a duration: an end of 1000 read at time 970 leaves 30
// seconds, and a value of 0 or in the past leaves 0.
i32 STalentList::GetSwitchCDTime() const {
    if (!ValidPlayer() || !g_ops.taskVal) return 0;
    const i64 left = static_cast<i64>(g_ops.taskVal(m_owner, kCDTaskVal)) - Now();
    return left > 0 ? static_cast<i32>(left) : 0;
}

void STalentList::ClearSwitchCD() {
    if (ValidPlayer() && g_ops.setTaskVal) g_ops.setTaskVal(m_owner, kCDTaskVal, 0);
}

// The cool-down is tested and restarted only on maps where it applies; elsewhere the switch goes
// straight through. A refusal changes nothing and only reports the seconds left.
void STalentList::ReqSwitchTalentStyle(i32 style) {
    if (!ValidPlayer()) return;
    const u32 applies = CDApplies();
    if (applies) {
        const i32 left = GetSwitchCDTime();
        if (left > 0) {
            const i32 vals[3] = {0, m_cur, left};
            SendCall("TalentOpResult", vals, 3);
            return;
        }
        const i32 cd = Settings().switchCDTime;
        // A negative setting counts as 0, so the stored end is the present moment and the next
        // request is not held back.
        if (g_ops.setTaskVal) g_ops.setTaskVal(m_owner, kCDTaskVal, static_cast<u32>(Now() + (cd > 0 ? cd : 0)));
    }
    SwitchStyle(style, 0);
}

void STalentList::OnEnterMap(const void* map) {
    if (ValidPlayer() && map && !CDApplies()) ClearSwitchCD();
}

// ---- styles ----

u32 STalentList::CanAddTalentStyle(u32 mainTalent) const {
    if (!ValidPlayer() || m_styles.size() >= kMaxStyles) return 0;
    const STalentSettings set = Settings();
    const i32 level = g_ops.level ? g_ops.level(m_owner) : 0;
    if (m_styles.empty()) {
        if (level < set.firstStyleLv) return 0;
    } else {
        const i32 money = g_ops.money ? g_ops.money(m_owner) : 0;
        if (level < set.secondStyleLv || money < set.secondStyleMoney) return 0;
    }
    u32 groups[2];
    ProfGroups(g_ops.prof ? g_ops.prof(m_owner) : -1, groups);
    return mainTalent != 0 && (mainTalent == groups[0] || mainTalent == groups[1]) ? 1 : 0;
}

// Adds without checks, for both a new purchase and loading. The sheet gets an empty entry for each
// of the profession's groups, and PutPoints later refuses talents whose group has no entry.
void STalentList::DoAddTalentStyle(u32 mainTalent) {
    STalentSheetSet s;
    s.mainTalent = mainTalent;
    u32 groups[2];
    ProfGroups(ValidPlayer() && g_ops.prof ? g_ops.prof(m_owner) : -1, groups);
    for (u32 g : groups)
        if (g) s.groups[g];
    if (m_styles.empty()) {
        const i32 level = ValidPlayer() && g_ops.level ? g_ops.level(m_owner) : 0;
        i64 sum = 0;
        // Stops before the current level: a level 4 player gets the points of levels 1, 2 and 3.
        // Levels with a negative value add nothing, and the sum is capped at the largest 32-bit
        // signed value.
        for (i32 l = 1; l < level && g_ops.levelTalentPoints; ++l) {
            const i32 p = g_ops.levelTalentPoints(m_owner, l);
            if (p > 0) sum += p;
        }
        s.leftPoints = static_cast<i32>(sum > 0x7fffffff ? 0x7fffffff : sum);
    } else {
        const STalentSheetSet& first = m_styles[0];
        // A second sheet starts with everything the first one holds, spent or not: 3 left plus
        // groups of 10 and 2 gives 15. The first sheet keeps its own points.
        i64 total = first.leftPoints;
        for (const auto& g : first.groups) total += g.second.points;
        s.leftPoints = static_cast<i32>(total > 0x7fffffff ? 0x7fffffff : total);
    }
    m_styles.push_back(std::move(s));
    // The new sheet becomes current at once, still without talents. LoadFromBuff relies on this,
    // since PutPoints applies statuses only for the current sheet.
    SwitchStyle(static_cast<i32>(m_styles.size() - 1), 0);
}

u32 STalentList::AddTalentStyle(u32 mainTalent) {
    if (!CanAddTalentStyle(mainTalent)) return 0;
    // Looked up before any payment, so a player without an avatar is refused without being
    // charged.
    SNpc* avatar = Avatar();
    if (!avatar) return 0;
    u32 main = mainTalent;
    if (m_styles.size() == 1) {
        const i32 price = Settings().secondStyleMoney;
        if (price > 0) {
            // Payment comes before the sheet is added; if it fails, the list is unchanged.
            if (!g_ops.pay || !g_ops.pay(m_owner, price, 135, 0)) return 0;
            if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(16, price);
        }
        u32 groups[2];
        ProfGroups(g_ops.prof ? g_ops.prof(m_owner) : -1, groups);
        const u32 firstMain = m_styles[0].mainTalent;
        // Picks the profession's group that the first style does not use, whatever was requested:
        // with groups 7 and 9 and a first main talent of 7, the second is 9.
        main = groups[0] != firstMain ? groups[0] : groups[1] != firstMain ? groups[1] : mainTalent;
    }
    DoAddTalentStyle(main);
    STalentGroupQueryer gq(main);
    // Teaches the group's special skills. The first 0 ends the list, a negative id is passed over,
    // and a skill the avatar already has is not added again.
    for (i32 k = 0; gq.IsValid() && k < ORV_TALENT_SPECIAL_SKILL_CNT; ++k) {
        const i32 id = gq.Int(talent_group_skill_id_0 + k);
        if (id == 0) break;
        if (id > 0 && !avatar->GetSkillList()->FindSkill(static_cast<u32>(id)))
            avatar->GetSkillList()->AddSkill(static_cast<u32>(id), static_cast<u32>(SSkillMgr::GetSkillInitStatus(static_cast<u32>(id))));
    }
    const i32 level = g_ops.level ? g_ops.level(m_owner) : 0;
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->CommonTalentChoose(mainTalent, level);
    avatar->GetStatusList()->OnCommonEvent(10, static_cast<i32>(main), 0);
    MarkDirty();
    return 1;
}

// The sheet, its groups and its main talent stay; only the talents go. Emptied groups must remain,
// or no point could be spent in them again.
void STalentList::ClearTalentStyle(i32 style) {
    if (!GetStyle(style)) return;
    STalentSheetSet& s = m_styles[static_cast<size_t>(style)];
    for (auto& g : s.groups) {
        for (const auto& t : g.second.talents) {
            s.leftPoints = static_cast<i32>(static_cast<u32>(s.leftPoints) + static_cast<u32>(t.second.points));
            g.second.points -= static_cast<u32>(t.second.points);
            // Only the current sheet has statuses on the avatar, so clearing the other one leaves
            // the avatar alone. This has to happen before the talent entries are erased, as it
            // needs their point counts.
            if (style == m_cur) TakeBackPoints(t.first, t.second.points, t.second.points);
        }
        g.second.talents.clear();
    }
    SendCall("ClearTalent", &style, 1);
    // Saved with the next periodic save, not only at logout.
    MarkDirty();
}

void STalentList::SaveSuitByTalent(i32 style, i32 suit) {
    if (!ValidPlayer() || !GetStyle(style)) return;
    m_styles[static_cast<size_t>(style)].suit = suit;
    const i32 vals[2] = {style, suit};
    SendCall("SaveTSSuc", vals, 2);
    MarkDirty();
}

// ---- points ----

u32 STalentList::CanAddPoint(i32 style, u32 talent, i32 points) {
    if (!GetStyle(style) || points < 1) return 0;
    STalentSheetSet& s = m_styles[static_cast<size_t>(style)];
    if (s.leftPoints < points) return 0;
    STalentQueryer q(talent);
    if (!q.IsValid()) return 0;
    const u32 g = GroupOf(talent);
    auto git = s.groups.find(g);
    if (g == 0 || git == s.groups.end()) return 0;
    // Talents outside the main group open only once enough points are in the main group: with a
    // setting of 10, 9 points there still refuse.
    if (g != s.mainTalent) {
        const i32 need = Settings().mainTalentP;
        if (static_cast<i64>(s.groups[s.mainTalent].points) < need) return 0;
    }
    STalentGroupData& grp = git->second;
    STalentData& t = grp.talents[talent];
    // Summed in 64 bits so that a huge request cannot wrap around and pass the limit.
    if (static_cast<i64>(t.points) + points > q.Int(talent_lv_max)) return 0;
    const i32 groupCond = q.Int(talent_group_cond);
    if (groupCond > 0 && static_cast<i64>(grp.points) < groupCond) return 0;
    // Prerequisites are pairs of talent id and required points, ended by the first id below 1.
    // Each must belong to the same group as the talent, and one without an entry counts as 0
    // points.
    for (i32 k = 0; k < ORV_TALENT_MAX_COND_TALENT_CNT; ++k) {
        const i32 id = q.Int(talent_cond_id_0 + 2 * k);
        if (id < 1) break;
        const i32 need = q.Int(talent_cond_id_0 + 2 * k + 1);
        if (GroupOf(static_cast<u32>(id)) != g) return 0;
        auto c = grp.talents.find(static_cast<u32>(id));
        if ((c != grp.talents.end() ? c->second.points : 0) < need) return 0;
    }
    const i32 skill = q.Int(talent_cond_skill);
    if (skill >= 1) {
        SNpc* avatar = Avatar();
        if (!avatar || !avatar->GetSkillList()->FindSameSubSkill(static_cast<u32>(skill))) return 0;
    }
    return 1;
}

// Talent, group and left points move by the same amount, which keeps a sheet's total constant.
// Unsigned arithmetic makes overflow wrap instead of being undefined, since nothing is checked
// here.
void STalentList::PutPoints(i32 style, u32 talent, i32 points) {
    if (!GetStyle(style)) return;
    STalentSheetSet& s = m_styles[static_cast<size_t>(style)];
    auto g = s.groups.find(GroupOf(talent));
    if (g == s.groups.end()) return;
    STalentData& t = g->second.talents[talent];
    const i32 before = t.points;
    t.points = static_cast<i32>(static_cast<u32>(t.points) + static_cast<u32>(points));
    g->second.points += static_cast<u32>(points);
    s.leftPoints = static_cast<i32>(static_cast<u32>(s.leftPoints) - static_cast<u32>(points));
    // Passes the count held before the change, so only the added points get their statuses.
    if (style == m_cur) ApplyPoints(talent, before, points);
}

u32 STalentList::AddPoint(i32 style, u32 talent, i32 points) {
    if (!CanAddPoint(style, talent, points)) return 0;
    PutPoints(style, talent, points);
    MarkDirty();
    if (SWorldStatisticMgr* st = SGetWorldStatistic())
        st->CommonTalentAddP(talent, ValidPlayer() && g_ops.level ? g_ops.level(m_owner) : 0);
    return 1;
}

// Each sheet has its own pool over the same earned total, so a gain is added in full to each, not
// shared out.
void STalentList::AddTalentRes(i32 points) {
    for (STalentSheetSet& s : m_styles)
        s.leftPoints = static_cast<i32>(static_cast<u32>(s.leftPoints) + static_cast<u32>(points));
    SendCall("AddTalentRes", &points, 1);
    MarkDirty();
}

// ---- persistence ----

u32 STalentList::Load(u8* ctx, u32 ctxLen) {
    if (!ValidPlayer() || !g_ops.roleName || !g_ops.dbIndex) return 0;
    char key[] = "Talent";
    return SDBGetRoleData(g_ops.roleName(m_owner), key, ctx, ctxLen, g_ops.dbIndex(m_owner)) ? 1 : 0;
}

u32 STalentList::OnLoadRet(IProcResult* r) {
    // The loaded test also guards against duplicates, because LoadFromBuff appends sheets to those
    // present.
    if (!r || m_loaded || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    // A role that never stored the block has no row: no style.
    const unsigned char* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, data ? n : 0);
}

// Layout: 4 bytes of header, then for each sheet a 20-byte head and 3 bytes per talent (16-bit id,
// 8-bit points). One sheet with 5 talents takes 4 + 20 + 15 = 39 bytes.
u32 STalentList::SaveToBuff(u8* buf) const {
    u32 at = 4;
    for (const STalentSheetSet& s : m_styles) {
        if (kBlobMax - at < 20) return 0;
        const u32 head = at;
        at += 20;
        u32 k = 0;
        for (const auto& g : s.groups)
            for (const auto& t : g.second.talents) {
                if (kBlobMax - at < 3) return 0;
                Put<u16>(buf + at, static_cast<u16>(t.first));
                buf[at + 2] = static_cast<u8>(t.second.points);
                at += 3;
                ++k;
            }
        // The head is filled in after the talents because their number is known only then; its
        // place was reserved above.
        Put<u16>(buf + head, static_cast<u16>(k));
        Put<i32>(buf + head + 2, s.leftPoints);
        Put<u16>(buf + head + 6, static_cast<u16>(s.mainTalent));
        Put<i32>(buf + head + 8, s.suit);
        std::memset(buf + head + 12, 0, 8);
    }
    Put<u16>(buf, 2);
    // No current style (-1) is stored as 255, which the loader finds outside the sheets and
    // ignores.
    buf[2] = static_cast<u8>(m_cur);
    buf[3] = static_cast<u8>(m_styles.size());
    return at;
}

u32 STalentList::Save(u8* ctx, u32 ctxLen) {
    if (!ValidPlayer() || !g_ops.roleName || !g_ops.dbIndex) return 0;
    // One buffer per thread keeps 8192 bytes off the stack without sharing them between threads.
    static thread_local u8 buf[kBlobMax];
    const u32 len = SaveToBuff(buf);
    if (len == 0) return 0;
    return SDBSetRoleData(g_ops.roleName(m_owner), "Talent", SBinary{buf, len}, ctx, ctxLen, g_ops.dbIndex(m_owner)) ? 1
                                                                                                                  : 0;
}

u32 STalentList::LoadFromBuff(const u8* data, u32 len) {
    // An empty block is a valid result, a role without styles, and counts as loaded.
    if (len == 0) {
        m_loaded = 1;
        return 1;
    }
    if (!data || len < 4) return 0;
    const u16 version = Get<u16>(data);
    const u8 cur = data[2], n = data[3];
    if (n == 0) return 1;
    // A player never has more than two styles: a blob with more is damaged.
    if (n > kMaxStyles) return 0;
    u32 at = 4;
    for (u32 i = 0; i < n; ++i) {
        // Versions up to 1 have an 8-byte head without a suit, which then reads -1; version 2 has
        // 20 bytes, and anything higher is refused.
        const u32 headLen = version > 1 ? 20 : 8;
        if ((version > 1 && version != 2) || len - at < headLen) return 0;
        const u16 k = Get<u16>(data + at);
        const i32 left = Get<i32>(data + at + 2);
        const u16 main = Get<u16>(data + at + 6);
        const i32 suit = version > 1 ? Get<i32>(data + at + 8) : -1;
        at += headLen;
        // Makes this sheet current, so the points put next apply their statuses. Adding a second
        // sheet takes the first one's statuses back again.
        DoAddTalentStyle(main);
        const i32 style = static_cast<i32>(m_styles.size() - 1);
        for (u32 j = 0; j < k; ++j) {
            if (len - at < 3) return 0;
            PutPoints(style, Get<u16>(data + at), data[at + 2]);
            at += 3;
        }
        STalentSheetSet& s = m_styles[static_cast<size_t>(style)];
        // Replaces the figure that DoAddTalentStyle computed and PutPoints reduced; the stored
        // value wins. It must come after the talent loop.
        s.leftPoints = left;
        s.mainTalent = main;
        s.suit = suit;
    }
    // The last sheet read is current by now, so this does work only when another one was saved as
    // current.
    if (cur < m_styles.size()) SwitchStyle(cur, 0);
    u8 msg[kAllMsgLen];
    PackAll(msg);
    Send(msg, kAllMsgLen, 1);
    m_loaded = 1;
    return 1;
}

// Fixed layout: 3 bytes of header, then 307 per style, so two styles fill 3 + 614 = 617 bytes. A
// style is 10 bytes plus three groups of 99, and a group is 3 bytes plus 48 pairs of id and
// points.
void STalentList::PackAll(u8* buf) const {
    std::memset(buf, 0, kAllMsgLen);
    buf[0] = 'a';
    const u32 n = m_styles.size() < kMaxStyles ? static_cast<u32>(m_styles.size()) : kMaxStyles;
    buf[1] = static_cast<u8>(n);
    buf[2] = static_cast<u8>(m_cur);
    for (u32 i = 0; i < n; ++i) {
        const STalentSheetSet& s = m_styles[i];
        u8* b = buf + 3 + 307 * i;
        b[0] = static_cast<u8>(s.mainTalent);
        Put<i32>(b + 1, s.leftPoints);
        Put<i32>(b + 5, s.suit);
        u32 groups = 0;
        for (const auto& g : s.groups) {
            // Groups beyond three, and talents beyond 48 in the loop below, are left out, since
            // writing them would run into the next slot or past the buffer.
            if (groups == 3) break;
            u8* gb = b + 10 + 99 * groups;
            Put<u16>(gb, static_cast<u16>(g.first));
            u32 t = 0;
            for (const auto& e : g.second.talents) {
                if (t == 48) break;
                gb[3 + 2 * t] = static_cast<u8>(e.first);
                gb[4 + 2 * t] = static_cast<u8>(e.second.points);
                ++t;
            }
            gb[2] = static_cast<u8>(t);
            ++groups;
        }
        // Both counts are written after their loops, so they state what was packed, not what the
        // sheet holds.
        b[9] = static_cast<u8>(groups);
    }
}
