/*
 * Keeps one player's instance choice: a small window state machine, the selection made in it, and
 * a map of entry and completion counters keyed by (map, level). Client requests pass the window
 * and captain checks first; a player in a team is then handed to the team agent, while a solo
 * player changes the selection here or enters directly. ChkEnterCond reads the counters, the map
 * template and the choice table, and OnEnterMap and OnGameEnd move the counters. A counter change
 * made through the setters is sent to the client and marks the role data block dirty, and
 * SaveToBuff later packs that block. Init has to bind the pool index before anything else, because
 * each lookup of the player goes through it.
 */
#include "world/player/player_inst_choicer.h"

#include <vector>

#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_dbman.h"
#include "world/society/wplayer_teamagent.h"

namespace {

constexpr u32 kChooserUI = 8;
constexpr u8 kCounterMsg = 8;
constexpr i32 kReplayRefusedMsg = 32;

SPlayer* Owner(i32 idx) { return SGetPlayerByIndex(idx); }

// The template's level column of the limit triple (limit 0, type 1, player limit 2); -1 without a row.
i32 LimitCol(u32 mapId, i32 level, i32 which) {
    // The three values of a level lie side by side, so level 1 with which 2 reads column LV_0 + 3
    // * 1 + 2 = LV_0 + 5. The level test keeps the index inside the nine columns.
    SMapTemplateQueryer row(mapId);
    if (!row.IsValid() || level < 0 || level > 2) return -1;
    return row.GetInt(SMTC_INSTANCE_TIMESLIMIT_LV_0 + 3 * level + which);
}

// Little-endian by explicit shifts, so the blob and the messages have the same bytes on any host
// and the pointers need no alignment.
u32 Get16(const u8* p) { return static_cast<u32>(p[0] | (p[1] << 8)); }
u32 Get32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
void Put16(u8* p, u32 v) { p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8); }
void Put32(u8* p, u32 v) {
    for (i32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// Null stands for both no player and no team, and callers take it as the solo case.
const SWorldTeamRegestry* TeamOf(SPlayer* p) { return p ? p->GetTeam().GetRegestry() : nullptr; }
bool IsCaptain(SPlayer* p, const SWorldTeamRegestry* team) { return team && team->FindCaptain() == p; }

}  // namespace

void SPlayerInstanceChoicer::Init(i32 ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_choice = 0;
    m_slot = -1;
    m_level = m_mode = 0;
    m_window = m_openTime = 0;
}

// Drops the records without marking the block dirty, so unbinding does not cause an empty blob to
// be saved. The choice, selection and window fields keep their values until the next Init.
void SPlayerInstanceChoicer::Unit() {
    m_recs.clear();
    m_owner = -1;
}

// ---- stored counters ----

u32 SPlayerInstanceChoicer::Load(u8* ctx, u32 len) {
    SPlayer* p = Owner(m_owner);
    char key[] = "InstLimit";
    return p && SDBGetRoleData(p->GetName(), key, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerInstanceChoicer::OnLoadRet(IProcResult* r) {
    // A failed query gives 0, while a successful one without a row gives 1: a player who has
    // nothing stored yet simply starts with no counters.
    if (!r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    if (r->GetRowCount() == 0) return 1;
    const unsigned char* data = nullptr;
    const u32 n = r->GetData(0, 0, data);
    return LoadFromBuff(data, data ? n : 0);
}

u32 SPlayerInstanceChoicer::LoadFromBuff(const u8* data, u32 len) {
    if (len == 0 || !data) return 1;
    // The header takes 5 bytes, one for the version and four for the count, so anything shorter
    // cannot be read.
    if (len < 5) return 0;
    const u32 version = data[0];
    // Read as signed, so a count with its top bit set falls under the test below and loads
    // nothing.
    const i32 count = static_cast<i32>(Get32(data + 1));
    if (count <= 0) return 1;
    if (version != 1 && version != 2) return 1;
    // An entry is map (2 bytes), level (1) and entries (2); version 2 adds completions (2). A
    // version 2 blob of 20 bytes that promises 5 entries gives min(5, 15 / 7) = 2.
    const u32 size = version == 2 ? 7 : 5;
    // A count that promises more than the blob holds loads what it holds.
    const u32 n = std::min(static_cast<u32>(count), (len - 5) / size);
    for (u32 k = 0; k < n; ++k) {
        const u8* e = data + 5 + size * k;
        const SInstanceTemplateKey key{Get16(e), static_cast<i32>(e[2])};
        // Loading uses the ordinary setters, so a loaded value that differs from the record in
        // place also goes to the client and marks the block dirty. Records the blob does not name
        // stay as they are.
        ChgEnterTimes(key, Get16(e + 3));
        if (version == 2) ChgCmpTimes(key, Get16(e + 5));
    }
    return 1;
}

// Writes version 2 whatever version was loaded, which moves old blobs to the format with
// completions.
u32 SPlayerInstanceChoicer::SaveToBuff(u8* out) const {
    out[0] = 2;
    u32 n = 0;
    for (const auto& [key, rec] : m_recs) {
        // Stops at 512 records, the first ones in key order, so the length never passes 5 + 7 *
        // 512 = 3589 bytes, the size of the buffer Save provides.
        if (n == kMaxSaved) break;
        u8* e = out + 5 + 7 * n;
        Put16(e, key.mapId);
        e[2] = static_cast<u8>(key.level);
        Put16(e + 3, rec.enter);
        Put16(e + 5, rec.cmp);
        ++n;
    }
    // The count goes in last, since the number of entries written is known only after the loop.
    Put32(out + 1, n);
    return 5 + 7 * n;
}

u32 SPlayerInstanceChoicer::Save(u8* ctx, u32 len) {
    SPlayer* p = Owner(m_owner);
    if (!p) return 0;
    // One buffer per thread, used by every player saved on it, so its content holds only until the
    // next Save on that thread.
    static thread_local u8 buf[kSaveBuffer];
    const u32 n = SaveToBuff(buf);
    return SDBSetRoleData(p->GetName(), "InstLimit", SBinary{buf, n}, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

// ---- counters ----

u32 SPlayerInstanceChoicer::GetEnterTimes(u32 mapId, i32 level) const {
    // Uses find and not operator[], so that asking for a counter never creates a record that would
    // then be saved.
    auto it = m_recs.find({mapId, level});
    return it == m_recs.end() ? 0 : it->second.enter;
}

u32 SPlayerInstanceChoicer::GetCmpTimes(u32 mapId, i32 level) const {
    auto it = m_recs.find({mapId, level});
    return it == m_recs.end() ? 0 : it->second.cmp;
}

i32 SPlayerInstanceChoicer::GetEnterTimesLimit(u32 mapId, i32 level) const {
    const i32 v = LimitCol(mapId, level, 0);
    return v < 0 ? 0 : v;
}

i32 SPlayerInstanceChoicer::GetAvalbleTimes(u32 mapId, i32 level) const {
    // A level without a limit gives 0 here although ChkEnterCond lets it through, so 0 alone does
    // not mean that entry is refused. The result turns negative when the count is above the limit:
    // limit 3 with 5 entries gives -2.
    const i32 limit = GetEnterTimesLimit(mapId, level);
    return limit < 1 ? 0 : limit - static_cast<i32>(GetEnterTimes(mapId, level));
}

u32 SPlayerInstanceChoicer::HasEntered(u32 mapId, i32 level) const {
    // Despite the name this looks at completions; a player who entered but never finished gets 0.
    if (level != -1) return GetCmpTimes(mapId, level) > 0 ? 1 : 0;
    for (const auto& [key, rec] : m_recs)
        if (key.mapId == mapId && rec.cmp > 0) return 1;
    return 0;
}

i32 SPlayerInstanceChoicer::GetFailedEnterCondLv(u32 mapId, i32 level) const {
    // Runs the same lookup as GetFaildEnterCondMapId and keeps the level half of the answer; 0
    // without a choice table.
    const SInstanceChoice* t = SGetInstanceChoice();
    u32 m = 0;
    i32 l = 0;
    if (t) t->GetCondMap(mapId, level, m, l);
    return l;
}

u32 SPlayerInstanceChoicer::GetFaildEnterCondMapId(u32 mapId, i32 level) const {
    const SInstanceChoice* t = SGetInstanceChoice();
    u32 m = 0;
    i32 l = 0;
    if (t) t->GetCondMap(mapId, level, m, l);
    return m;
}

void SPlayerInstanceChoicer::Changed(const SInstanceTemplateKey& key, const SInsRec& rec) {
    SPlayer* p = Owner(m_owner);
    // Without a player nothing is sent and nothing is marked dirty, though the caller has already
    // changed the record.
    if (!p) return;
    // Seven bytes: message id, map (2, low byte first), level (1), entries (1), completions (2).
    // Both counters travel together, whichever of them changed.
    u8 m[7] = {kCounterMsg};
    Put16(m + 1, key.mapId);
    m[3] = static_cast<u8>(key.level);
    m[4] = static_cast<u8>(rec.enter);
    Put16(m + 5, rec.cmp);
    p->SendMsgToClient(m, sizeof m, 0);
    p->GetDBMgr().SetDirtyFlag(SPDB_INSTLIMIT, 1);
}

void SPlayerInstanceChoicer::ChgEnterTimes(const SInstanceTemplateKey& key, u32 value) {
    auto it = m_recs.find(key);
    // Only an existing record with the same value ends here. Setting 0 on an absent record still
    // creates it and reports it.
    if (it != m_recs.end() && it->second.enter == value) return;
    SInsRec& rec = m_recs[key];
    rec.enter = value;
    Changed(key, rec);
}

void SPlayerInstanceChoicer::ChgCmpTimes(const SInstanceTemplateKey& key, u32 value) {
    auto it = m_recs.find(key);
    if (it != m_recs.end() && it->second.cmp == value) return;
    SInsRec& rec = m_recs[key];
    rec.cmp = value;
    Changed(key, rec);
}

void SPlayerInstanceChoicer::ModEnterTimes(const SInstanceTemplateKey& key, i32 delta) {
    auto it = m_recs.find(key);
    const u32 cur = it == m_recs.end() ? 0 : it->second.enter;
    // The cast makes a negative delta subtract by unsigned wrap-around: 3 entries and delta -1
    // give 2.
    ChgEnterTimes(key, cur + static_cast<u32>(delta));
}

void SPlayerInstanceChoicer::CleanByType(i32 type) {
    // Writes the records directly and not through ChgEnterTimes, so the reset sends no counter
    // messages and marks the block dirty once at most.
    u32 changed = 0;
    for (auto& [key, rec] : m_recs) {
        // Counts that are already 0 are skipped so that they cannot set changed and cause a
        // needless write.
        if (rec.enter == 0 || !SMapTemplateQueryer(key.mapId).IsValid()) continue;
        if (LimitCol(key.mapId, key.level, 1) != type) continue;
        rec.enter = 0;
        changed = 1;
    }
    // A reset that zeroed nothing leaves the stored blob as it is: no write for it.
    if (!changed) return;
    if (SPlayer* p = Owner(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_INSTLIMIT, 1);
}

// ---- selection ----

u32 SPlayerInstanceChoicer::GetCurSelInstanceMap() const {
    const SInstanceChoice* t = SGetInstanceChoice();
    if (!t || !t->HasGroup(m_choice) || m_level < 0 || m_level > 2 || m_mode < 0 || m_mode > 1) return 0;
    const i32 map = t->GetSlotInt(m_choice, m_slot, SICC_MAP_ID);
    return map > 0 ? static_cast<u32>(map) : 0;
}

u32 SPlayerInstanceChoicer::GetCurSelInstanceEnterMap() const {
    const u32 map = GetCurSelInstanceMap();
    SMapTemplateQueryer row(map);
    if (!row.IsValid() || m_level < 0 || m_level > 2) return map;
    // Each level has its own trans id column. If map 100 has 205 there for level 1, the player
    // enters 205; a value of 0 or less means the slot's map is entered itself.
    const i32 to = row.GetInt(SMTC_INSTANCE_TRANS_ID_0 + m_level);
    return to > 0 ? static_cast<u32>(to) : map;
}

u32 SPlayerInstanceChoicer::GetCurSelInstanceMapEnterPos() const {
    const SInstanceChoice* t = SGetInstanceChoice();
    if (!t || !t->HasGroup(m_choice) || m_level < 0 || m_level > 2 || m_mode < 0 || m_mode > 1) return 0;
    const i32 pos = t->GetSlotInt(m_choice, m_slot, SICC_MAP_ENTERPOS);
    // The slot's own position wins. The fallback is the default of the map really entered, which
    // may be the trans map and not the slot's map.
    if (pos > 0) return static_cast<u32>(pos);
    SMapTemplateQueryer row(GetCurSelInstanceEnterMap());
    const i32 def = row.IsValid() ? row.GetInt(SMTC_DEF_ENTERPOS) : 0;
    return def > 0 ? static_cast<u32>(def) : 0;
}

u32 SPlayerInstanceChoicer::SelInstance(i32 slot) {
    const SInstanceChoice* t = SGetInstanceChoice();
    // The return value tells whether the request was in range, not whether anything changed: the
    // same slot and a missing choice both give 1 without an echo.
    if (slot == m_slot) return 1;
    if (!t || !t->HasGroup(m_choice)) return 1;
    if (slot < 0 || slot >= t->GetMapCount(m_choice) || slot >= ORV_INSTANCE_GROUP_MAXMAP_NUM) return 0;
    m_slot = slot;
    SPlayerClientCall("SelIns").Val(slot).SendTo(Owner(m_owner));
    return 1;
}

u32 SPlayerInstanceChoicer::SelLv(i32 level) {
    const SInstanceChoice* t = SGetInstanceChoice();
    // Open has already set level 0, so choosing level 0 right after it changes nothing and is not
    // echoed.
    if (level == m_level) return 1;
    if (level < 0 || level > 2) return 0;
    if (!t || !t->HasGroup(m_choice)) return 1;
    m_level = level;
    SPlayerClientCall("SelInsLv").Val(level).SendTo(Owner(m_owner));
    return 1;
}

u32 SPlayerInstanceChoicer::SelMode(i32 mode) {
    // Unlike the slot and the level, the mode is not tied to the choice table and can change
    // without a valid group.
    if (mode == m_mode) return 1;
    if (mode < 0 || mode > 1) return 0;
    m_mode = mode;
    SPlayerClientCall("SelInsMod").Val(mode).SendTo(Owner(m_owner));
    return 1;
}

// ---- entry conditions ----

u32 SPlayerInstanceChoicer::ChkEnterCond(u32 mapId, i32 level) const {
    SPlayer* p = Owner(m_owner);
    const SInstanceChoice* t = SGetInstanceChoice();
    // The checks run in a fixed order and the first failure is returned, so moving one changes
    // which reason the client sees.
    if (!p || !t) return map_enter_cond_basic;
    if (mapId == 0) {
        if (!t->HasGroup(m_choice)) return map_enter_cond_basic;
        const i32 sel = t->GetSlotInt(m_choice, m_slot, SICC_MAP_ID);
        mapId = sel > 0 ? static_cast<u32>(sel) : 0;
    }
    if (!p->CanEnterGameInstance()) return map_enter_cond_busy;
    if (!SMapTemplateQueryer(mapId).IsValid()) return map_enter_cond_basic;
    // Must come before the checks below, which use the level as a column index and as part of the
    // record key.
    if (level == -1) level = m_level;
    if (level < 0) return map_enter_cond_basic;
    const SMapSet* set = SGetMapSet();
    if (set)
        if (const u32 r = set->BasicChkCanEnter(mapId, m_owner, level, 1023)) return r;
    const i32 limit = LimitCol(mapId, level, 0);
    // A limit of 0 or less means unlimited. Entries are counted when an entry is asked for, so
    // with limit 3 the third entry passes at count 2 and a fourth is refused at count 3.
    if (limit > 0 && GetEnterTimes(mapId, level) >= static_cast<u32>(limit)) return map_enter_cond_timeslimit;
    const i32 need = LimitCol(mapId, level, 2);
    if (need > 0 && p->GetRltPlayerCnt() < need) return map_enter_cond_minplayer_limit;
    const i32 first = t->GetFirstLv(mapId);
    // A level above the map's first one needs the level below completed: with first 0, level 2
    // needs level 1. In a team the captain's completions decide for every member, and a team
    // without a captain is refused.
    if (first < level) {
        const SPlayerInstanceChoicer* judge = this;
        if (const SWorldTeamRegestry* team = TeamOf(p)) {
            SPlayer* captain = team->FindCaptain();
            if (!captain) return map_enter_cond_introlimit;
            judge = &captain->GetInstanceChoicer();
        }
        if (!judge->HasEntered(mapId, level - 1)) return map_enter_cond_introlimit;
    }
    u32 condMap = 0;
    i32 condLv = 0;
    // The required other map is looked up for the first level, not the requested one, and is
    // judged by this player's own records even in a team. A condMap of 0 means there is no such
    // requirement.
    t->GetCondMap(mapId, first, condMap, condLv);
    if (condMap < 1 || HasEntered(condMap, condLv)) return 0;
    return map_enter_cond_introlimit;
}

// ---- window ----

u32 SPlayerInstanceChoicer::CanChoice() const {
    SPlayer* p = Owner(m_owner);
    // A window opened silently (state 1) accepts no choice. Otherwise a solo player or the team's
    // captain may choose, and a non-zero result also proves that the player exists.
    if (!p || m_window == 1) return 0;
    const SWorldTeamRegestry* team = TeamOf(p);
    return !team || IsCaptain(p, team) ? 1 : 0;
}

u32 SPlayerInstanceChoicer::InChooserUI() const {
    SPlayer* p = Owner(m_owner);
    return p && p->GetSvrUIState().GetCurUIType() == static_cast<SPlayerSvrUIType>(kChooserUI) ? 1 : 0;
}

void SPlayerInstanceChoicer::Open(u32 choice, u32 silent) {
    const SInstanceChoice* t = SGetInstanceChoice();
    SPlayer* p = Owner(m_owner);
    if (!t || !t->HasGroup(choice) || !p) return;
    m_choice = choice;
    // Starts every opening from level 0, mode 0 and no slot. Because the slot is -1, choosing slot
    // 0 counts as a change and is echoed.
    m_level = m_mode = 0;
    m_slot = -1;
    if (SCWPlayerShrData* sh = p->GetShrData()) sh->ChgWorldShrIData(SPSW_INST_CHOOSER, 1);
    // The silent path sends no client call and leaves m_openTime alone; the shared chooser flag
    // above is set in both cases.
    if (silent) {
        m_window = 1;
        return;
    }
    m_window = 2;
    m_openTime = static_cast<u32>(SUnixTimeStamp());
    SPlayerClientCall("OpenInsCho").Val(choice).SendTo(p);
}

void SPlayerInstanceChoicer::Close(u32 keepSilent) {
    SPlayer* p = Owner(m_owner);
    if (p)
        if (SCWPlayerShrData* sh = p->GetShrData()) sh->ChgWorldShrIData(SPSW_INST_CHOOSER, 0);
    // Only a window shown in the client is closed there and returned to 0. A silent one stays in
    // state 1 until a non-silent Open or Init replaces it.
    if (m_window == 2) {
        m_window = 0;
        m_openTime = 0;
        SPlayerClientCall("CloseInsCho").SendTo(p);
    }
    // Comes after the block above, so a shown window is first closed in the client and then
    // becomes silent.
    if (keepSilent) m_window = 1;
}

void SPlayerInstanceChoicer::SendFaildCond(u32 cond, u32 playerId) {
    SPlayerClientCall("SelInsRes").Val(static_cast<i32>(cond)).Val(playerId).SendTo(Owner(m_owner));
}

// ---- requests ----

void SPlayerInstanceChoicer::ReqSelInstance(i32 slot) {
    if (!CanChoice() || !InChooserUI() || m_window != 2) return;
    SPlayer* p = Owner(m_owner);
    // In a team the agent takes over and the captain's own selection is not touched here.
    if (TeamOf(p)) return p->GetTeam().ReqSelInstance(slot);
    SelInstance(slot);
}

void SPlayerInstanceChoicer::ReqSelLv(i32 level) {
    if (!CanChoice() || !InChooserUI() || m_window != 2) return;
    SPlayer* p = Owner(m_owner);
    if (TeamOf(p)) return p->GetTeam().ReqSelInstanceLv(level);
    if (!SelLv(level)) return;
    // The new level stays selected even when it cannot be entered; the client is just told the
    // reason. Choosing the current level again repeats the check.
    if (const u32 r = ChkEnterCond(0, -1)) SendFaildCond(r, p->GetPlayerId());
}

void SPlayerInstanceChoicer::ReqSelMode(i32 mode) {
    if (!CanChoice() || !InChooserUI() || m_window != 2) return;
    SPlayer* p = Owner(m_owner);
    if (TeamOf(p)) return p->GetTeam().ReqSelInstanceMode(mode);
    SelMode(mode);
}

void SPlayerInstanceChoicer::ReqCanEnter() {
    SPlayer* p = Owner(m_owner);
    const SInstanceChoice* t = SGetInstanceChoice();
    // Asks neither for the right to choose nor for state 2, because the answer changes nothing.
    if (!p || !t || !InChooserUI()) return;
    if (TeamOf(p)) return p->GetTeam().ReqInstanceCanEnter();
    if (!t->HasGroup(m_choice)) return;
    SPlayerClientCall call("InsCanE");
    const i32 n = std::min(t->GetMapCount(m_choice), ORV_INSTANCE_GROUP_MAXMAP_NUM);
    for (i32 s = 0; s < n; ++s) {
        const i32 map = t->GetSlotInt(m_choice, s, SICC_MAP_ID);
        // One row for each slot and level, so 4 slots give 12 rows; Cd is the result of
        // ChkEnterCond, with 0 for allowed.
        for (i32 l = 0; l < 3; ++l)
            call.BeginTable()
                .Val("sl").Val(s)
                .Val("lv").Val(l)
                .Val("Cd").Val(ChkEnterCond(map > 0 ? static_cast<u32>(map) : 0, l))
                .EndTable();
    }
    call.SendTo(p);
}

void SPlayerInstanceChoicer::ReqOpen(u32 choice) {
    SPlayer* p = Owner(m_owner);
    if (!p || InChooserUI()) return;
    if (TeamOf(p)) return p->GetTeam().ReqChooseInstance(choice);
    // Goes through the server UI and does not call Open itself, since InChooserUI tests that UI's
    // state and the later requests depend on it.
    p->GetSvrUIState().OpenInstanceChoicer(choice, 0);
}

void SPlayerInstanceChoicer::ReqClose() {
    SPlayer* p = Owner(m_owner);
    if (!p || !InChooserUI()) return;
    const SWorldTeamRegestry* team = TeamOf(p);
    // A window shown to a team is closed through the team, and only on the captain's request;
    // other members' requests are dropped. A solo player or a silent window closes just the
    // player's own UI.
    if (m_window == 2 && team) {
        if (IsCaptain(p, team)) p->GetTeam().ReqSelInstanceClose();
        return;
    }
    p->GetSvrUIState().Close(SPSUI_NONE);
}

void SPlayerInstanceChoicer::ReqEnter() {
    SPlayer* p = Owner(m_owner);
    const SInstanceChoice* t = SGetInstanceChoice();
    if (!p || !t || !CanChoice() || !InChooserUI() || m_window != 2) return;
    // Everything the calls below use as an index is checked here, including the slot, which is
    // still -1 when none was chosen.
    if (!t->HasGroup(m_choice) || m_level < 0 || m_level > 2 || m_mode < 0 || m_mode > 1 || m_slot < 0 ||
        m_slot >= ORV_INSTANCE_GROUP_MAXMAP_NUM)
        return;
    const SMapSet* set = SGetMapSet();
    if (!set || !set->IsInstanceGroupMapSubLvEnabled(m_choice, m_slot, m_level)) return;
    if (TeamOf(p)) return p->GetTeam().ReqEnterInstance();
    if (ChkEnterCond(0, -1) != 0) return;
    // Map, position, level and mode are copied before the UI is closed, so the entry uses the
    // values that were checked, whatever closing does to the selection.
    const u32 map = GetCurSelInstanceEnterMap();
    const u32 pos = GetCurSelInstanceMapEnterPos();
    const i32 level = m_level, mode = m_mode;
    // Counted after ChkEnterCond, so that an entry is not held against its own limit: with limit 1
    // the check sees 0 and the count then becomes 1.
    OnEnterMap(map, level);
    p->GetSvrUIState().Close(SPSUI_NONE);
    p->GetInstanceAgent().ReqResetInstance(map);
    p->GetInstanceAgent().EnterInstance(map, level, mode, 1, pos, 0, 0, 0, 0, 0, 0);
}

void SPlayerInstanceChoicer::ReCreateInst() {
    SPlayer* p = Owner(m_owner);
    SMap* map = p ? p->GetMap() : nullptr;
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!map || !avatar || !map->CanReplay()) return;
    if (const SWorldTeamRegestry* team = TeamOf(p)) {
        if (!IsCaptain(p, team)) return p->GetTeam().SendOPResult(SWPlayerTeamAgent::kCodePrivilege);
        return p->GetTeam().ReqReCreateInst();
    }
    // Map and level come from the instance the player stands in and not from the selection, so a
    // replay needs no open window.
    const u32 parent = map->GetParentTemplateId();
    const i32 level = map->GetInstanceLv();
    // Checked before the revive, the refill and the count, so a refused replay leaves the player
    // unchanged.
    if (ChkEnterCond(parent, level) != 0) {
        SWorldSendPlayerMsg(p->GetPlayerId(), kReplayRefusedMsg);
        return;
    }
    // The revive comes before life and mana are filled, so the filling works on a living
    // character.
    if (p->IsDead()) p->ExcRevive(player_revive_local, 1);
    avatar->SetLifePercent(100);
    avatar->SetManaPercent(100);
    OnEnterMap(parent, level);
    // Stays 0 when no choice offers this map or its slot has no position. Unlike
    // GetCurSelInstanceMapEnterPos, there is no fallback to the template's default here.
    u32 pos = 0;
    const SInstanceChoice* t = SGetInstanceChoice();
    u32 choice = 0, slot = 0;
    if (t && t->GetChoice(parent, choice, slot)) {
        const i32 v = t->GetSlotInt(choice, static_cast<i32>(slot), SICC_MAP_ENTERPOS);
        pos = v > 0 ? static_cast<u32>(v) : 0;
    }
    p->GetInstanceAgent().ReqResetInstance(parent);
    p->GetInstanceAgent().EnterInstance(parent, level, 0, 1, pos, 0, 0, 0, 0, 0, 0);
}

// ---- entries and completions ----

void SPlayerInstanceChoicer::OnEnterMap(u32 mapId, i32 level) {
    const SInstanceChoice* t = SGetInstanceChoice();
    if (!t || !t->IsChoiceMap(mapId)) return;
    // Unlimited levels are not counted, so their entry count does not grow here.
    if (LimitCol(mapId, level, 0) <= 0) return;
    ModEnterTimes({mapId, level}, 1);
}

void SPlayerInstanceChoicer::OnGameEnd(u32 mapId, i32 level) {
    const SInstanceChoice* t = SGetInstanceChoice();
    if (!t || !t->IsChoiceMap(mapId)) return;
    const SInstanceTemplateKey key{mapId, level};
    // From the second completion on only the counter moves; the unlock report below belongs to the
    // first.
    if (HasEntered(mapId, level)) {
        ChgCmpTimes(key, GetCmpTimes(mapId, level) + 1);
        return;
    }
    std::vector<std::pair<u32, i32>> opened;
    bool firstTime = true;
    // A first completion of level 2 with levels 0 and 1 offered and no records sets both to 1
    // completion and reports both. This keeps the rule of ChkEnterCond, which looks only at the
    // level directly below.
    for (i32 l = 0; l < level; ++l) {
        if (!t->IsLvEnabled(mapId, l)) continue;
        auto it = m_recs.find({mapId, l});
        if (it != m_recs.end()) {
            // Any record of a lower offered level clears the flag, even one with entries and no
            // completion.
            firstTime = false;
            if (it->second.cmp > 0) continue;
        }
        ChgCmpTimes({mapId, l}, 1);
        opened.emplace_back(mapId, l);
    }
    if (level + 1 <= 2 && t->IsLvEnabled(mapId, level + 1)) opened.emplace_back(mapId, level + 1);
    const u32 paths = t->GetTriggerMapCnt(mapId, level);
    for (u32 i = 0; i < paths; ++i) {
        u32 dep = 0;
        i32 first = 0, need = 0;
        t->GetTriggerMap(i, mapId, level, dep, first, need);
        // A need of -1 marks a map opened by any level, so it is reported only when no lower level
        // had a record. Otherwise the completed level must match exactly.
        if (need == -1) {
            if (firstTime) opened.emplace_back(dep, first);
        } else if (need == level) {
            // For level 2 the client gets 3 in place of the first level. These rows are only
            // reported; the unlock itself follows from the completion counters.
            opened.emplace_back(dep, level == 2 ? 3 : first);
        }
    }
    if (!opened.empty()) {
        SPlayerClientCall call("InstOpen");
        for (const auto& [m, l] : opened) call.BeginTable().Val("uMapId").Val(m).Val("nLv").Val(l).EndTable();
        call.SendTo(Owner(m_owner));
    }
    // Set last, after the report went out. HasEntered was false above, so the count was 0 and 1 is
    // the right value.
    ChgCmpTimes(key, 1);
}
